// data_forms.h - the three text forms in which values go into data files.
#pragma once

#include <cstddef>

#include "io/notation.h"
#include "store/store.h"

namespace kx {

// The plain form (writef): lists, with sets, relations and mappings as plain
// lists, symbols and integers each followed by a newline, strings quoted.
// readf reads it back as the reader reads any text.
void write_plain(Node* value, TextSink& sink);

// The evaluable form (m2write): every collection a call of its constructor,
// symbols quoted, tagged values a call of their type; evaluating the text
// rebuilds the value. The buffer variant (sexp2str) ends symbols and integers
// with a blank instead of a newline and separates the halves of a pair.
void write_evaluable(Node* value, TextSink& sink);
void write_evaluable_to_buffer(Node* value, TextSink& sink);

// The notation for files (nwrite): the notation with commas between
// elements, unspaced arrows, quoted symbols and strings, relations in
// "[* " and " *]"; indentation 0, no line start, no final newline.
void write_file_notation(Node* value, TextSink& sink);

// Every write through it is verified: a stream that fails, or takes fewer
// bytes than asked, raises "write error" at once.
class VerifiedSink final : public TextSink {
public:
    explicit VerifiedSink(TextSink& inner) : inner_(inner) {}
    void write(const char* text, std::size_t length) override { inner_.write_checked(text, length); }
    void write_checked(const char* text, std::size_t length) override { inner_.write_checked(text, length); }
    void verify() override { inner_.verify(); }
    int display_quoting() const override { return inner_.display_quoting(); }
    using TextSink::write;
    using TextSink::write_checked;
private:
    TextSink& inner_;
};

}  // namespace kx
