// string_literal.h - checks a string literal against the interpreter's reader,
// which reads it back: the literal is passed on as written, so it must mean
// there what it says here.
#pragma once

#include <cstddef>
#include <string_view>

namespace veltra {

// The reader keeps at most this many characters, counted after escapes.
constexpr std::size_t kMaxStringLength = 100;

struct StringScan {
    std::size_t end = 0;            // just past the closing quote
    const char* error = nullptr;    // null when the literal is good
    std::size_t error_offset = 0;   // where the error lies
};

// The literal whose opening quote stands at source[start].
StringScan scan_string_literal(std::string_view source, std::size_t start);

}  // namespace veltra
