// sexp_text.cpp - quoting, piece splitting and integer recognition for the output.
#include "sexp_text.h"

#include <charconv>
#include <cstdint>

namespace any2sexp {
namespace {

// The escapes of the writers' quoted form, and \" which the reader takes
// back as a double quote (any other escaped byte stands for itself).
void append_quoted(std::string& out, std::string_view text) {
    static constexpr char kOctal[] = "01234567";
    out += '"';
    for (char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        switch (byte) {
        case '\t': out += "\\t"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case 27: out += "\\e"; break;
        case '\\': out += "\\\\"; break;
        case '"': out += "\\\""; break;
        default:
            if (byte < 32) {
                out += '\\';
                out += kOctal[byte >> 6];
                out += kOctal[(byte >> 3) & 7];
                out += kOctal[byte & 7];
            } else {
                out += c;
            }
        }
    }
    out += '"';
}

}  // namespace

void append_text(std::string& out, std::string_view text) {
    if (text.size() <= kMaxStringBytes) {
        append_quoted(out, text);
        return;
    }
    out += '(';
    for (std::size_t at = 0; at < text.size(); at += kMaxStringBytes) {
        if (at != 0) out += ' ';
        append_quoted(out, text.substr(at, kMaxStringBytes));
    }
    out += ')';
}

// from_chars takes an optional minus and digits only, and refuses values out
// of range: exactly the fields that become integers.
void append_field(std::string& out, std::string_view field) {
    if (!field.empty()) {
        std::int32_t value = 0;
        const char* end = field.data() + field.size();
        const auto [stop, error] = std::from_chars(field.data(), end, value);
        if (error == std::errc() && stop == end) {
            out += std::to_string(value);
            return;
        }
    }
    append_text(out, field);
}

}  // namespace any2sexp
