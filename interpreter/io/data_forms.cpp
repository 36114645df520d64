// data_forms.cpp - the plain, evaluable and file-notation forms of values.
//
// All three refuse the kinds that have no text a reader could turn back into
// the value, at any depth, after writing what precedes them.
#include "io/data_forms.h"

#include <cstdio>
#include <cstring>

#include "io/printer.h"
#include "store/raise.h"
#include "store/store.h"
#include "types/type_table.h"

namespace kx {
namespace {

// The message for a kind without a data form; null for the other kinds.
const char* unwritable_message(int32_t kind) {
    switch (kind) {
    case SUBR: return "SUBR cannot be written into a file";
    case FPTR: return "FPTR cannot be written into a file";
    case FUN: return "FUN cannot be written into a file";
    case LABEL: return "LABEL cannot be written into a file";
    case TYPE: return "TYPE cannot be written into a file";
    case MACTYPE: return "MACTYPE cannot be written into a file";
    default: return nullptr;
    }
}

// Raises on both paths, so callers need no return after it. A kind without its own message gets
// "bad node type"; in the plain form that includes tagged values.
void refuse(int32_t kind) {
    if (const char* message = unwritable_message(kind)) raise_error(message);
    raise_error("bad node type");
}

// A relation or mapping element: a LIST of at least two cells.
void split_pair(Node* pair, Node** left, Node** right) {
    // The tests run left to right, so no null is followed. Cells after the second are ignored: (a
    // b c) splits into a and b.
    if (pair == nullptr || pair->kind != LIST || cdr(pair) == nullptr || cdr(pair)->kind != LIST)
        raise_error("bad node type");
    *left = car(pair);
    *right = car(cdr(pair));
}

// The format must hold exactly one %s and no other conversion, because the fallback below cuts it
// at that mark without interpreting the rest.
void write_formatted(TextSink& sink, const char* format, const char* text) {
    char small[64];
    const int length = std::snprintf(small, sizeof small, format, text);
    // snprintf returns the length the whole text needs, so a cut result shows here. With "%s\n", a
    // 62-character name makes 63 characters and fits; one of 63 takes the slow path.
    if (length >= 0 && static_cast<std::size_t>(length) < sizeof small) {
        sink.write(small, static_cast<std::size_t>(length));
        return;
    }
    // A long symbol name: the pieces around it, then the name itself.
    const char* mark = std::strstr(format, "%s");
    // For "(%s " this writes the "(", then the name, then the blank found two characters past the
    // mark.
    sink.write(format, static_cast<std::size_t>(mark - format));
    sink.write(text);
    sink.write(mark + 2);
}

// The longest value, -2147483648, takes 11 characters, which leaves room for an end of at most 12
// and the terminator. The length is not checked, so end must stay short.
void write_int(TextSink& sink, int32_t value, const char* end) {
    char text[24];
    const int length = std::snprintf(text, sizeof text, "%d%s", static_cast<int>(value), end);
    sink.write(text, static_cast<std::size_t>(length));
}

// Each nested value brings its own newline, so a list of 1 and 2 comes out as "(1\n 2\n)\n". A set
// gives the same text, which means its kind is lost.
void write_plain_node(Node* node, TextSink& sink) {
    // Each level of nesting is one C++ call, so the guard has to run before anything is written at
    // that level.
    check_stack();
    if (node == nullptr) {
        sink.write("()\n");
        return;
    }
    switch (node->kind) {
    case LIST:
    case SET:
        sink.write("(");
        for (Node* c = node; c != nullptr; c = cdr(c)) {
            if (c != node) sink.write(" ");
            write_plain_node(car(c), sink);
        }
        sink.write(")\n");
        return;
    case REL:
    case FF:
        sink.write("(");
        for (Node* c = node; c != nullptr; c = cdr(c)) {
            Node* left;
            Node* right;
            split_pair(car(c), &left, &right);
            if (c != node) sink.write(" ");
            sink.write("(");
            // No blank goes between the halves: a number, symbol or list on the left has already
            // ended its line. Mapping 1 to 2 gives "((1\n2\n))\n".
            write_plain_node(left, sink);
            write_plain_node(right, sink);
            sink.write(")");
        }
        sink.write(")\n");
        return;
    case SYM:
        write_formatted(sink, "%s\n", symbol_name(node));
        return;
    case INT:
        write_int(sink, node->first.value, "\n");
        return;
    case STR:
        write_quoted(node->second.text, sink);
        return;
    default:
        refuse(node->kind);
    }
}

// The evaluable form; `buffer` selects the variant of sexp2str.
void write_evaluable_node(Node* node, TextSink& sink, bool buffer) {
    check_stack();
    // An empty collection is a null node and has no kind left to show, so it is "()" here and not
    // a constructor call. The newline stays in the buffer variant too.
    if (node == nullptr) {
        sink.write("()\n");
        return;
    }
    switch (node->kind) {
    case LIST:
    case SET:
        sink.write(node->kind == LIST ? "(list " : "(makeset ");
        for (Node* c = node; c != nullptr; c = cdr(c)) {
            if (c != node) sink.write(" ");
            write_evaluable_node(car(c), sink, buffer);
        }
        sink.write(")\n");
        return;
    case REL:
    case FF:
        sink.write(node->kind == REL ? "(makerel " : "(makeff ");
        for (Node* c = node; c != nullptr; c = cdr(c)) {
            Node* left;
            Node* right;
            split_pair(car(c), &left, &right);
            if (c != node) sink.write(" ");
            sink.write("(");
            write_evaluable_node(left, sink, buffer);
            // Comes on top of the blank that ends a symbol or integer: the pair 1, 2 is "(1  2 )"
            // in the buffer variant and "(1\n2\n)" otherwise.
            if (buffer) sink.write(" ");
            write_evaluable_node(right, sink, buffer);
            sink.write(")");
        }
        sink.write(")\n");
        return;
    case SYM:
        write_formatted(sink, buffer ? "'%s " : "'%s\n", symbol_name(node));
        return;
    case INT:
        write_int(sink, node->first.value, buffer ? " " : "\n");
        return;
    case STR:
        write_quoted(node->second.text, sink);
        return;
    default:
        break;
    }
    // From TAGGED_FIRST upwards the kind is itself the number of the value's type; below it no
    // type may be looked up.
    if (node->kind < TAGGED_FIRST) refuse(node->kind);
    const TypeRecord* type = type_by_number(node->kind);
    if (type == nullptr || type->name == nullptr) raise_error("bad node type");
    write_formatted(sink, "(%s ", type->name);
    Node* value = node->second.node;
    if (type->ctor == CTOR_TUP) {
        if (value != nullptr && value->kind != LIST) raise_error("type mismatch");
        const FieldEntry* field = first_field(type);
        // Fields and cells advance in step and the loop stops at the shorter chain. Whatever is
        // left on either side is a mismatch, so three cells for two fields raise, after two values
        // have been written.
        Node* cell = value;
        for (; field != nullptr && cell != nullptr; field = field->next, cell = cdr(cell))
            write_evaluable_node(car(cell), sink, buffer);
        if (field != nullptr || cell != nullptr) raise_error("type mismatch");
    } else {
        write_evaluable_node(value, sink, buffer);
    }
    sink.write(")\n");
}

// Declared early because the helpers below and this function call each other. With line_start the
// value first moves to a new line at indent; null ignores the request, and a tagged value moves in
// any case.
void write_file_notation_node(Node* node, int indent, bool line_start, TextSink& sink);

// Elements of a set or sequence, a comma between them.
void write_file_elements(Node* chain, int indent, TextSink& sink) {
    for (Node* c = chain; c != nullptr; c = cdr(c)) {
        if (c != chain) sink.write(",");
        write_file_notation_node(car(c), indent, false, sink);
    }
}

// Pairs with their unspaced arrow; every pair after the first on a new line.
void write_file_pairs(Node* chain, int indent, int left_step, int right_step, TextSink& sink) {
    // The left step equals the width of the opening bracket, so later pairs line up under the
    // first. A mapping of 1 to 2 and 3 to 4 at indent 0 gives "[ 1 ->2 ,\n  3 ->4  ]".
    for (Node* c = chain; c != nullptr; c = cdr(c)) {
        Node* left;
        Node* right;
        split_pair(car(c), &left, &right);
        if (c != chain) sink.write(",");
        write_file_notation_node(left, indent + left_step, c != chain, sink);
        sink.write("->");
        write_file_notation_node(right, indent + right_step, false, sink);
    }
}

void write_file_tagged(Node* node, int indent, TextSink& sink) {
    new_notation_line(indent, sink);
    const TypeRecord* type = type_by_number(node->kind);
    if (type == nullptr || type->name == nullptr) raise_error("bad node type");
    write_formatted(sink, "%s( ", type->name);
    Node* value = node->second.node;
    if (type->ctor == CTOR_TUP) {
        if (value != nullptr && value->kind != LIST) raise_error("type mismatch");
        const FieldEntry* field = first_field(type);
        Node* cell = value;
        for (; field != nullptr && cell != nullptr; field = field->next, cell = cdr(cell)) {
            write_file_notation_node(car(cell), indent + 3, true, sink);
            // The comma depends on a following cell, not on a following field, so a surplus cell
            // gets its comma before the mismatch is raised.
            if (cdr(cell) != nullptr) sink.write(",");
        }
        if (field != nullptr || cell != nullptr) raise_error("type mismatch");
    } else {
        write_file_notation_node(value, indent + 3, false, sink);
    }
    sink.write(")");
}

void write_file_notation_node(Node* node, int indent, bool line_start, TextSink& sink) {
    check_stack();
    if (node == nullptr) {
        sink.write(" {}");
        return;
    }
    const int32_t kind = node->kind;
    // Must come before the line_start test: write_file_tagged starts its own line, and a second
    // break would leave an empty one.
    if (kind >= TAGGED_FIRST) {
        write_file_tagged(node, indent, sink);
        return;
    }
    if (kind != LIST && kind != SET && kind != REL && kind != FF && kind != SYM && kind != INT &&
        kind != STR) {
        // A kind without its own message ends the current line before the error; the kinds named
        // in unwritable_message raise with nothing more written.
        if (unwritable_message(kind) == nullptr) new_notation_line(indent, sink);
        refuse(kind);
    }
    if (line_start) new_notation_line(indent, sink);
    switch (kind) {
    case LIST:
    case SET:
        sink.write(kind == LIST ? "< " : "{ ");
        write_file_elements(node, indent + 2, sink);
        sink.write(kind == LIST ? ">" : "}");
        return;
    case REL:
        sink.write("[* ");
        write_file_pairs(node, indent, 3, 6, sink);
        sink.write(" *]");
        return;
    case FF:
        sink.write("[ ");
        write_file_pairs(node, indent, 2, 5, sink);
        sink.write(" ]");
        return;
    case SYM:
        write_formatted(sink, "'%s ", symbol_name(node));
        return;
    case INT:
        write_int(sink, node->first.value, " ");
        return;
    default:  // STR
        write_quoted(node->second.text, sink);
        return;
    }
}

}  // namespace

// Wrapping once here is enough: the recursion hands the wrapper down, so its plain writes are
// checked as well.
void write_plain(Node* value, TextSink& sink) {
    VerifiedSink verified(sink);
    write_plain_node(value, verified);
}

void write_evaluable(Node* value, TextSink& sink) {
    VerifiedSink verified(sink);
    write_evaluable_node(value, verified, false);
}

// Not wrapped, so the sink's own write decides what happens when space runs out; a BufferSink cuts
// the text silently.
void write_evaluable_to_buffer(Node* value, TextSink& sink) { write_evaluable_node(value, sink, true); }

// A tagged value at the top still begins with a newline, since it ignores the false passed for
// line_start.
void write_file_notation(Node* value, TextSink& sink) {
    VerifiedSink verified(sink);
    write_file_notation_node(value, 0, false, verified);
}

}  // namespace kx
