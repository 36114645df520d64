// console.cpp - kx's side of the console.
#include "console.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace kxhost {
namespace {

// The line a feed's end gives the loop's own read: a string no program text
// holds, so the loop knows it for the end and not for an expression.
constexpr char kEndText[] = "\x01kx: end of lines\x01";
constexpr char kEndLine[] = "\"\x01kx: end of lines\x01\"\n";

bool is_end(Node* expr) {
    return expr != nullptr && expr->kind == KX_STR && std::strcmp(expr->second.text, kEndText) == 0;
}

bool has_value(const char* name) {
    Node* sym = xlenter(name);
    return sym != nullptr && sym != KX_NONE && sym->second.node != nullptr;
}

}  // namespace

void Console::attach(LineFeed* feed, const char* name) {
    feed_ = feed;
    name_ = name;
    kxConsoleSource(feed != nullptr ? &Console::line_for_library : nullptr, this);
}

char* Console::line_for_library(const char* prompt, void* context) {
    Console& self = *static_cast<Console*>(context);
    // "> " asks for a line between expressions; the others, inside one or
    // for an answer.
    const bool between = std::strcmp(prompt, "> ") == 0;
    bool broken = false;
    char* line = self.feed_->next_line(prompt, broken);
    if (line == nullptr && !broken && between) {
        if (self.own_read_) return strdup(kEndLine);
        // A program read the console to its end: the session is over.
        self.end_session();
    }
    if (line != nullptr && between && self.own_read_) self.start_line_ = self.feed_->lines();
    return line;
}

void Console::end_session() {
    if (terminal_) std::fputc('\n', stdout);
    std::fflush(stdout);
    std::exit(!terminal_ && failed_ ? 1 : 0);
}

// The form that shows a value: (pp (quote v)) in the notation, or
// (print (quote v)) in the display form. It is built once and held for the
// whole session; each result is put into its quote cell, so showing
// allocates nothing up front.
void Console::prepare_show(bool display) {
    const bool notation = !display && has_value("pp");
    Node* quoted = l2sexp(xlenter("quote"), nullptr);
    show_form_ = l2sexp(xlenter(notation ? "pp" : "print"), quoted);
    kxKeep(show_form_);
    show_cell_ = quoted->second.node;
    newline_after_ = !notation;
}

bool Console::show(Node* value) {
    show_cell_->first.node = value;
    if (libkxeval(show_form_) == KX_NONE) failure();
    show_cell_->first.node = nullptr;
    if (newline_after_) std::fputc('\n', stdout);
    // The library keeps a broken pipe from ending the process; with no one
    // left to read the values, the session ends here.
    return std::fflush(stdout) == 0 && !std::ferror(stdout);
}

void Console::failure() {
    failed_ = true;
    const char* file = nullptr;
    int line = 0;
    if (kxLoadLocation(&file, &line)) {
        if (tell_places_ || name_ != nullptr) std::fprintf(stderr, "in %s:%d\n", file, line);
    } else if (name_ != nullptr) {
        std::fprintf(stderr, "in %s:%d\n", name_, start_line_);
    }
}

bool Console::evaluate(const char* text) {
    Node* value = libkxevalstr(text);
    if (value == KX_NONE) {
        failure();
        return true;
    }
    return show(value);
}

bool Console::run() {
    for (;;) {
        own_read_ = true;
        // The expression may begin on what is left of the last line.
        start_line_ = feed_ != nullptr ? feed_->lines() : 0;
        Node* expr = libkxevalstr("(read)");
        own_read_ = false;
        if (expr == KX_NONE) {
            failure();
            continue;
        }
        if (is_end(expr)) return true;
        Node* value = libkxeval(expr);
        if (value == KX_NONE) {
            failure();
            continue;
        }
        if (!show(value)) return false;
    }
}

}  // namespace kxhost
