// sexp_output.cpp - writing and inserting S-expression text.
#include "sexp_output.h"

namespace veltra {

// Appends items to the text, holding each separating blank back until another item follows, so
// none lands before ')'. While muted, the writing calls change nothing.
void SexpOutput::separate() {
    if (need_blank_) text_ += ' ';
    need_blank_ = false;
}

void SexpOutput::open(std::string_view head) {
    if (!writing()) return;
    separate();
    text_ += '(';
    text_ += head;
    // An empty head leaves no blank due, so nested lists start as "((".
    need_blank_ = !head.empty();
}

void SexpOutput::close() {
    if (!writing()) return;
    text_ += ')';
    need_blank_ = true;
}

void SexpOutput::atom(std::string_view word) {
    if (!writing()) return;
    separate();
    text_ += word;
    need_blank_ = true;
}

std::size_t SexpOutput::mark() {
    if (!writing()) return 0;
    // The pending blank goes in first; otherwise a later insert would land before it.
    separate();
    return text_.size();
}

void SexpOutput::insert(std::size_t mark, std::string_view prefix) {
    if (!writing()) return;
    text_.insert(mark, prefix);
}

void SexpOutput::insert_expected(std::size_t mark, std::string_view prefix) {
    if (!writing()) return;
    text_.insert(mark, prefix);
    expected_ -= prefix.size();
}

void SexpOutput::expect(std::size_t bytes) {
    if (writing()) expected_ += bytes;
}

}  // namespace veltra
