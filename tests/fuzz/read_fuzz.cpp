// read_fuzz.cpp - libFuzzer target: any bytes through the reader alone, as
// the first expression of a text (read_text, the reader of every evaluation
// entry point) and as the quoted datum of a text read as it stands
// (str2sexp, which appends nothing). Each answers a node or a report; a node
// read both ways is the same, and its printed form reads back to it.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "embed/entry.h"
#include "io/printer.h"
#include "io/reader.h"
#include "kowlix.h"
#include "store/equality.h"
#include "store/store.h"
#include "target_harness.h"

namespace {

using fuzz::fault;

constexpr char kErrorStart[] = "\nerror: ";

fuzz::Capture out, err;
// The symbol list as start-up left it.
Node* symbols_at_start = nullptr;

// A node and no output, or KX_NONE and a report on standard error.
void expect_node_or_report(Node* answer, const char* reader) {
    const std::string written = out.text();
    const std::string reported = err.text();
    if (!written.empty()) fault("the reader wrote on standard output", reader);
    if (answer == KX_NONE) {
        if (reported.rfind(kErrorStart, 0) != 0) fault("failed without a report", reader);
    } else if (!reported.empty()) {
        fault("read a node after a report", reader);
    }
}

Node* read_first_expression(const std::string& text) {
    out.clear();
    err.clear();
    Node* node = kx::run_entry([&] { return kx::read_text(text.c_str()); });
    expect_node_or_report(node, "read_text");
    return node;
}

Node* read_quoted_datum(const std::string& text) {
    out.clear();
    err.clear();
    Node* node = str2sexp(("'" + text).c_str());
    expect_node_or_report(node, "str2sexp");
    return node;
}

// The printed form reads back unless a string holds a double quote, which
// the quoted form writes as it stands.
bool printed_form_reads_back(Node* node) {
    std::vector<Node*> pending{node};
    while (!pending.empty()) {
        Node* n = pending.back();
        pending.pop_back();
        if (n == nullptr) continue;
        if (n->kind == KX_STR && n->second.text != nullptr && std::strchr(n->second.text, '"') != nullptr) return false;
        if (n->kind == KX_LIST) {
            pending.push_back(n->first.node);
            pending.push_back(n->second.node);
        }
    }
    return true;
}

std::string printed_form(Node* node) {
    char* text = nullptr;
    std::size_t length = 0;
    FILE* stream = open_memstream(&text, &length);
    if (stream == nullptr) fault("cannot open a memory stream");
    err.clear();
    Node* status = kx::run_entry([&] {
        kx::print_node(node, 1, stream);
        return static_cast<Node*>(nullptr);
    });
    std::fclose(stream);
    std::string printed(text, length);
    std::free(text);
    if (status == KX_NONE) fault("a node that was read cannot be printed", err.text());
    return printed;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::start_with_captured_output("read_fuzz", out, err);
    if (libkxinit(0, nullptr) != 1) fault("start-up failed");
    symbols_at_start = kx::oblist_symbol->second.node;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    Node* node = read_first_expression(text);
    if (node != KX_NONE && kxKeep(node) != 1) fault("cannot hold the node read");

    // The same expression without a blank after it: when that reads, it is
    // the node read_text gave.
    Node* datum = read_quoted_datum(text);
    if (datum != KX_NONE && (node == KX_NONE || !kx::node_equal(node, datum)))
        fault("str2sexp read another node than read_text", text);

    if (node != KX_NONE && printed_form_reads_back(node)) {
        const std::string printed = printed_form(node);
        Node* again = read_first_expression(printed);
        if (again == KX_NONE || !kx::node_equal(node, again)) fault("the printed form does not read back", printed);
    }
    if (node != KX_NONE) kxRelease(node);

    // The reader enters every name it meets, and nothing else refers to
    // them: the list goes back to start-up's, so that a lookup stays short.
    kx::oblist_symbol->second.node = symbols_at_start;
    kx::rebuild_symbol_index();
    return 0;
}
