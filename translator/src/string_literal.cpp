// string_literal.cpp - the reader's escapes: \n \r \t \e, \ddd with three
// octal digits, and \x for x itself (a backslash before a newline included).
#include "string_literal.h"

namespace veltra {
namespace {

// Checks a quoted literal byte by byte without building its value. The scan stops at the first
// error or at an unescaped closing quote, and only a good literal sets the end offset.
bool is_octal(unsigned char c) { return c >= '0' && c <= '7'; }

}  // namespace

// source[start] is taken to be the opening quote and is not checked. For "a\101" at offset 0, the
// scan steps from 1 to 2 to 6, finds the quote there and returns end 7 with two characters
// counted.
StringScan scan_string_literal(std::string_view source, std::size_t start) {
    StringScan scan;
    std::size_t at = start + 1;
    std::size_t count = 0;
    while (true) {
        if (at >= source.size()) {
            scan.error = "unterminated string";
            scan.error_offset = start;
            return scan;
        }
        const unsigned char c = static_cast<unsigned char>(source[at]);
        if (c == '"') break;
        if (c == '\n') {
            scan.error = "unterminated string";
            scan.error_offset = start;
            return scan;
        }
        if (c == '\0') {
            // A loaded file would cut the string's value here without a word.
            scan.error = "unexpected character '\\x00'";
            scan.error_offset = at;
            return scan;
        }
        if (c == '\\') {
            if (at + 1 >= source.size()) {
                scan.error = "unterminated string";
                scan.error_offset = start;
                return scan;
            }
            const unsigned char e = static_cast<unsigned char>(source[at + 1]);
            if (e == '\0') {
                scan.error = "unexpected character '\\x00'";
                scan.error_offset = at + 1;
                return scan;
            }
            if (is_octal(e)) {
                // The bounds test comes first, so a literal cut off inside the digits is also an
                // invalid escape.
                if (at + 3 >= source.size() || !is_octal(static_cast<unsigned char>(source[at + 2])) ||
                    !is_octal(static_cast<unsigned char>(source[at + 3]))) {
                    scan.error = "invalid octal escape";
                    scan.error_offset = at;
                    return scan;
                }
                at += 4;
            } else {
                // Stepping over both bytes keeps an escaped quote from ending the literal.
                at += 2;
            }
        } else {
            at += 1;
        }
        // An escape counts once, but each byte of a multibyte character counts. The 101st is
        // refused, at the opening quote.
        if (++count > kMaxStringLength) {
            scan.error = "string too long";
            scan.error_offset = start;
            return scan;
        }
    }
    scan.end = at + 1;
    return scan;
}

}  // namespace veltra
