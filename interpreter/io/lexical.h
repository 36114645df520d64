// lexical.h - the character classes and length limits of program text,
// shared by the reader and by the lint's position-keeping scanner, which
// must split a text exactly as the reader does.
#pragma once

namespace kx::lexical {

constexpr int kMaxStringLength = 100;
constexpr int kMaxNameLength = 99;
// A first line starting with '#' is skipped by loading, up to this many bytes.
constexpr int kHeaderLength = 80;

// Character classes of the "C" locale; negative tokens belong to none.
inline bool is_whitespace(int c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
inline bool is_delimiter(int c) { return c == '(' || c == ')' || c == '\'' || c == '"' || c == ';'; }
inline bool is_digit(int c) { return c >= '0' && c <= '9'; }
inline bool is_octal_digit(int c) { return c >= '0' && c <= '7'; }
inline bool is_constituent(int c) { return c >= 32 && c <= 255 && !is_whitespace(c) && !is_delimiter(c); }

}  // namespace kx::lexical
