// sexp_text.h - texts and integers written in the syntax the interpreter's reader reads.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace any2sexp {

// The reader keeps at most this many bytes of one string token (reader.cpp).
constexpr std::size_t kMaxStringBytes = 100;

// A quoted string; longer texts become the list of their pieces of at most
// kMaxStringBytes bytes, in order. The text must not hold a NUL byte.
void append_text(std::string& out, std::string_view text);

// A field: the integer it spells as a 32-bit decimal, otherwise its text.
void append_field(std::string& out, std::string_view field);

}  // namespace any2sexp
