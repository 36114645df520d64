// printer.cpp - the display form: the parenthesised list form of a node.
#include "io/printer.h"

#include <cinttypes>
#include <cstdio>

#include "io/notation.h"
#include "store/raise.h"
#include "store/store.h"

namespace kx {

namespace {

// "<Subr: #%o>" and "<File: #%o>": the node's address identifies it for the run.
void write_node_id(const char* label, const Node* node, TextSink& sink) {
    // The longest label used is four characters and a 64-bit address takes at most 22 octal
    // digits, so the text stays under 48 bytes and the returned length is what was really stored.
    char text[48];
    int length = std::snprintf(text, sizeof text, "<%s: #%" PRIoPTR ">", label,
                               reinterpret_cast<std::uintptr_t>(node));
    sink.write(text, static_cast<std::size_t>(length));
}

}  // namespace

// Bytes are read as unsigned: with a signed char, bytes from 128 up would be negative and fall
// into the octal escapes. A null text comes out as an empty pair of quotes.
void write_quoted(const char* text, TextSink& sink) {
    sink.write("\"", 1);
    if (text == nullptr) text = "";
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p != 0; ++p) {
        unsigned char byte = *p;
        switch (byte) {
        case '\t': sink.write("\\t", 2); break;
        case '\n': sink.write("\\n", 2); break;
        case '\r': sink.write("\\r", 2); break;
        case 27: sink.write("\\e", 2); break;
        case '\\': sink.write("\\\\", 2); break;
        default:
            if (byte < 32) {
                char escape[8];
                std::snprintf(escape, sizeof escape, "\\%03o", static_cast<unsigned>(byte));
                // Three padded digits make the escape four characters for each such byte: 1
                // becomes \001, 31 becomes \037.
                sink.write(escape, 4);
            } else {
                sink.write(reinterpret_cast<const char*>(p), 1);
            }
        }
    }
    sink.write("\"", 1);
}

// Recurses into elements but loops along a chain, so the stack check bounds nesting, not length.
// On a stream sink, a chain that runs in a ring ends only by the interrupt polled in each write.
void write_display(Node* node, int quoting, TextSink& sink) {
    check_stack();
    if (node == nullptr) {
        sink.write("()", 2);
        return;
    }
    switch (node->kind) {
    case SUBR:
        write_node_id("Subr", node, sink);
        return;
    case FPTR:
        write_node_id("File", node, sink);
        return;
    case LIST:
    case SET:
    case REL:
    case FF:
    case FUN:
        // A function is the chain of its parameter list and its body cell.
        sink.write("(", 1);
        for (Node* cell = node; cell != nullptr; cell = cdr(cell)) {
            if (cell != node) sink.write(" ", 1);
            write_display(untag(car(cell)), quoting, sink);
        }
        sink.write(")", 1);
        return;
    case SYM:
        sink.write(symbol_name(node));
        return;
    case INT: {
        // Room for the longest value, -2147483648: eleven characters and the zero.
        char text[16];
        int length = std::snprintf(text, sizeof text, "%d", static_cast<int>(node->first.value));
        sink.write(text, static_cast<std::size_t>(length));
        return;
    }
    case STR:
        if (quoting)
            write_quoted(node->second.text, sink);
        else
            sink.write(node->second.text);
        return;
    case LABEL:
        sink.write("<Label>");
        return;
    case TYPE:
        // A TYPE node read from a state file that no type record relinked
        // stands for no type.
        sink.write("<Type: ");
        // write_type_text raises "bad type" on null, so the guard is what lets such a node show as
        // "<Type: >".
        if (node->first.type != nullptr) write_type_text(static_cast<const TypeRecord*>(node->first.type), sink);
        sink.write(">");
        return;
    case MACTYPE:
        sink.write("<Mactype: ");
        for (Node* cell = node->second.node; cell != nullptr; cell = cdr(cell)) {
            if (cell != node->second.node) sink.write(" ", 1);
            write_display(car(cell), quoting, sink);
        }
        sink.write(">");
        return;
    default:
        // Text written before this point, such as the opening of an enclosing list, has already
        // reached the sink.
        raise_error("bad node type");
    }
}

// Plain writes lose a stream failure silently, but a type inside the node is written with verified
// writes and can raise "write error".
void print_node(Node* node, int quoting, FILE* stream) {
    StreamSink sink(stream);
    write_display(node, quoting, sink);
}

}  // namespace kx
