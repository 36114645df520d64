// lint_fuzz.cpp - libFuzzer target: any bytes through the lint, as one file
// and cut in two files. The lint answers findings at positions inside the
// text, in order, and its reading agrees with loading: the library's reader,
// fed the same bytes as a loaded file is, reads as many expressions before it
// stops, and stops with the same message.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "embed/entry.h"
#include "embed/lint.h"
#include "embed/lint_scan.h"
#include "io/loader.h"
#include "io/reader.h"
#include "kowlix.h"
#include "store/store.h"
#include "target_harness.h"

namespace {

using fuzz::fault;

constexpr char kErrorStart[] = "\nerror: ";

fuzz::Capture out, err;
Node* symbols_at_start = nullptr;
FILE* loaded = nullptr;

int loaded_next(void*) {
    const int c = std::getc(loaded);
    return c == EOF ? -1 : c;
}

// What loading does before the first expression: a '#' line of up to 80
// bytes is skipped.
void skip_header_line(FILE* file) {
    int c = std::getc(file);
    if (c != '#') {
        std::ungetc(c, file);
        return;
    }
    for (int i = 0; i < 79; ++i) {
        c = std::getc(file);
        if (c == '\n' || c == EOF) break;
    }
}

struct Loading {
    std::size_t expressions = 0;
    std::string error;  // the message, empty when the whole text was read
};

// The text read as load_file reads it, without evaluating anything.
Loading read_as_loaded(const std::string& text) {
    Loading result;
    loaded = fmemopen(const_cast<char*>(text.data()), text.size(), "r");
    if (loaded == nullptr) fault("cannot open a memory stream");
    skip_header_line(loaded);
    out.clear();
    err.clear();
    Node* status = kx::run_entry([&]() -> Node* {
        kx::loader_state.load_depth = 1;
        kx::reader_state.char_source = kx::CharSource{loaded_next, nullptr};
        for (;;) {
            Node* expr = kx::read_expr(loaded);
            if (expr == kx::reader_state.eof_marker) break;
            ++result.expressions;
        }
        kx::loader_state.load_depth = 0;
        kx::reset_console_input(false);
        return nullptr;
    });
    std::fclose(loaded);
    loaded = nullptr;
    if (status == KX_NONE) {
        const std::string report = err.text();
        if (report.rfind(kErrorStart, 0) != 0) fault("the reader failed without a report");
        const std::size_t start = sizeof kErrorStart - 1;
        result.error = report.substr(start, report.find('\n', start) - start);
    }
    return result;
}

int line_count(const std::string& text) {
    int lines = 1;
    for (char c : text) lines += c == '\n';
    return lines;
}

void check_findings(const std::vector<kx::LintFinding>& findings, const std::vector<kx::LintSource>& sources) {
    std::size_t source = 0;
    const kx::LintFinding* previous = nullptr;
    for (const kx::LintFinding& f : findings) {
        while (source < sources.size() && sources[source].name != f.file) {
            ++source;
            previous = nullptr;
        }
        if (source == sources.size()) fault("a finding out of file order", f.file + ": " + f.message);
        if (f.line < 1 || f.column < 1 || f.line > line_count(sources[source].text))
            fault("a finding outside its text", f.message);
        if (previous != nullptr &&
            (f.line < previous->line || (f.line == previous->line && f.column < previous->column)))
            fault("findings out of order", f.message);
        if (f.message.empty()) fault("a finding without a message");
        previous = &f;
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::start_with_captured_output("lint_fuzz", out, err);
    if (libkxinit(0, nullptr) != 1) fault("start-up failed");
    symbols_at_start = kx::oblist_symbol->second.node;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);

    const std::vector<kx::LintSource> whole{{"whole", text}};
    check_findings(kx::lint_sources(whole), whole);
    const std::vector<kx::LintSource> halves{{"first", text.substr(0, size / 2)}, {"second", text.substr(size / 2)}};
    check_findings(kx::lint_sources(halves), halves);

    const kx::lint::Scanned scanned = kx::lint::scan_source(text);
    const std::string lint_error = scanned.error ? scanned.error->message : "";
    // Below its own depth limit, the lint reads what loading reads.
    if (lint_error != "expression nested too deeply for the lint") {
        const Loading loading = read_as_loaded(text);
        const std::string reader_message = lint_error.substr(0, lint_error.find(" ("));
        if (loading.error != reader_message)
            fault("the lint and the reader stop differently", "lint: \"" + lint_error + "\", reader: \"" + loading.error + "\"");
        if (loading.expressions != scanned.forms.size())
            fault("the lint and the reader read different numbers of expressions");
    }

    // Nothing refers to the names the reader entered.
    kx::oblist_symbol->second.node = symbols_at_start;
    kx::rebuild_symbol_index();
    return 0;
}
