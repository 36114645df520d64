// notation.cpp - the notation writer: sets in braces, sequences in angle
// brackets, mappings and relations in square brackets with arrows.
#include "io/notation.h"

#include <cstdio>
#include <cstring>

#include "store/raise.h"
#include "store/store.h"
#include "types/type_table.h"

namespace kx {

BufferSink::BufferSink(char* buffer, std::size_t capacity) : buffer_(buffer), capacity_(capacity) {
    if (capacity_ > 0) buffer_[0] = '\0';
}

void BufferSink::write(const char* text, std::size_t length) {
    if (capacity_ == 0) return;
    std::size_t room = capacity_ - 1 - length_;
    if (length > room) length = room;
    std::memcpy(buffer_ + length_, text, length);
    length_ += length;
    buffer_[length_] = '\0';
}

void StreamSink::write(const char* text, std::size_t length) {
    poll_interrupt();
    std::fwrite(text, 1, length, stream_);
}

void StreamSink::write_checked(const char* text, std::size_t length) {
    poll_interrupt();
    std::size_t written = std::fwrite(text, 1, length, stream_);
    if (written != length) raise_error("write error");
    verify();
}

void StreamSink::verify() {
    if (std::ferror(stream_)) raise_error("write error");
}

// A line indented this far shows nothing a reader could follow, and every
// level deeper would write a longer one (a tuple holding itself would fill
// gigabytes before the stack ran out): such a value ends the writer with
// the stack guard's error, only sooner.
constexpr int kDeepestIndent = 4096;

void new_notation_line(int indent, TextSink& sink) {
    if (indent > kDeepestIndent) raise_error("evaluation too deep");
    sink.write("\n", 1);
    for (int i = 0; i < indent; ++i) sink.write(" ", 1);
}

namespace {

// A value asked to start a line gets its own line at the indentation.
void new_line_if(bool line_start, int indent, TextSink& sink) {
    if (line_start) new_notation_line(indent, sink);
}

// One element after another, a blank between them (sets and sequences).
void write_elements(Node* chain, int indent, TextSink& sink) {
    for (Node* cell = chain; cell != nullptr; cell = cdr(cell)) {
        if (cell != chain) sink.write(" ", 1);
        write_notation(car(cell), indent, false, sink);
    }
}

// A relation or mapping pair is a LIST of at least two cells.
void split_pair(Node* pair, Node** left, Node** right) {
    if (pair == nullptr || pair->kind != LIST || cdr(pair) == nullptr || cdr(pair)->kind != LIST)
        raise_error("bad node type");
    *left = car(pair);
    *right = car(cdr(pair));
}

// Pairs with their arrow: the first stays on the bracket's line, every later
// one starts a line of its own at the left indentation.
void write_pairs(Node* chain, int indent, const char* arrow, int left_step, int right_step,
                 TextSink& sink) {
    for (Node* cell = chain; cell != nullptr; cell = cdr(cell)) {
        Node* left;
        Node* right;
        split_pair(car(cell), &left, &right);
        write_notation(left, indent + left_step, cell != chain, sink);
        sink.write(arrow);
        write_notation(right, indent + right_step, false, sink);
    }
}

void write_function(Node* fun, int indent, TextSink& sink) {
    sink.write("lambda");
    write_display(fun->first.node, sink.display_quoting(), sink);
    new_notation_line(indent + 2, sink);
    Node* body_cell = fun->second.node;
    write_display(body_cell == nullptr ? nullptr : car(body_cell), sink.display_quoting(), sink);
}

void write_tagged(Node* node, int indent, TextSink& sink) {
    new_notation_line(indent, sink);
    const TypeRecord* type = type_by_number(node->kind);
    if (type == nullptr || type->name == nullptr) raise_error("bad node type");
    sink.write(type->name);
    sink.write("( ", 2);
    Node* value = node->second.node;
    if (type->ctor == CTOR_TUP) {
        if (value != nullptr && value->kind != LIST) raise_error("type mismatch");
        const FieldEntry* field = first_field(type);
        Node* cell = value;
        for (; field != nullptr && cell != nullptr; field = field->next, cell = cdr(cell)) {
            write_notation(car(cell), indent + 3, true, sink);
            if (cdr(cell) != nullptr) sink.write(",", 1);
            sink.verify();
        }
        if (field != nullptr || cell != nullptr) raise_error("type mismatch");
    } else {
        write_notation(value, indent + 3, false, sink);
    }
    sink.write_checked(")", 1);
}

}  // namespace

void write_notation(Node* node, int indent, bool line_start, TextSink& sink) {
    check_stack();
    if (node == nullptr) {
        sink.write_checked(" {}", 3);
        return;
    }
    switch (node->kind) {
    case SUBR:
    case FPTR:
    case LABEL:
    case TYPE:
    case MACTYPE:
        write_display(node, sink.display_quoting(), sink);
        return;
    case LIST:
    case SET: {
        const bool set = node->kind == SET;
        new_line_if(line_start, indent, sink);
        sink.write_checked(set ? "{ " : "< ", 2);
        write_elements(node, indent + 2, sink);
        sink.write_checked(set ? "}" : ">", 1);
        return;
    }
    case REL:
        new_line_if(line_start, indent, sink);
        sink.write_checked("[ ", 2);
        write_pairs(node, indent, "<-> ", 3, 6, sink);
        sink.write_checked(" ]", 2);
        return;
    case FF:
        new_line_if(line_start, indent, sink);
        sink.write_checked("[ ", 2);
        write_pairs(node, indent, "-> ", 2, 5, sink);
        sink.write_checked("]", 1);
        return;
    case SYM: {
        new_line_if(line_start, indent, sink);
        // Name and blank in one verified write.
        const char* name = symbol_name(node);
        std::size_t length = std::strlen(name);
        sink.write_checked(name, length);
        sink.write_checked(" ", 1);
        return;
    }
    case INT: {
        new_line_if(line_start, indent, sink);
        char int_text[16];
        int length = std::snprintf(int_text, sizeof int_text, "%d ", static_cast<int>(node->first.value));
        sink.write_checked(int_text, static_cast<std::size_t>(length));
        return;
    }
    case STR:
        new_line_if(line_start, indent, sink);
        sink.write(node->second.text);
        sink.write(" ", 1);
        return;
    case FUN:
        new_line_if(line_start, indent, sink);
        write_function(node, indent, sink);
        return;
    default:
        if (node->kind >= TAGGED_FIRST) {
            write_tagged(node, indent, sink);
            return;
        }
        new_notation_line(indent, sink);
        raise_error("bad node type");
    }
}

std::size_t notation_to_buffer(char* buffer, std::size_t capacity, Node* node) {
    BufferSink sink(buffer, capacity);
    write_notation(node, 0, false, sink);
    sink.write("\n", 1);
    return sink.length();
}

}  // namespace kx
