// seca_fuzz.cpp - libFuzzer target: any bytes to seca (a zero-terminated
// copy) and to the file-mode driver. Each answers whole: an empty output on
// refusal; on success S-expression text the interpreter's reader takes as
// meant (balanced parentheses outside strings, atoms that are names or
// 32-bit decimal integers), one expression from seca, one per line from the
// driver, and the same text from both for a single statement.
#include <veltra.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "refusal.h"
#include "translate.h"
#include "workspace.h"

namespace {

[[noreturn]] void fault() { std::abort(); }

bool is_name_byte(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// An atom outside strings: a name, or a decimal integer the reader keeps as is.
void check_atom(std::string_view atom) {
    if (atom.empty()) fault();
    const bool negative = atom[0] == '-';
    const std::string_view digits = negative ? atom.substr(1) : atom;
    if (!digits.empty() && digits[0] >= '0' && digits[0] <= '9') {
        if (digits.size() > 10 || (digits.size() > 1 && digits[0] == '0')) fault();
        for (char c : digits) {
            if (c < '0' || c > '9') fault();
        }
        const long long value = std::stoll(std::string(atom));
        if (value < INT32_MIN || value > INT32_MAX || (negative && value == 0)) fault();
        return;
    }
    if (negative) fault();
    for (char c : atom) {
        if (!is_name_byte(static_cast<unsigned char>(c))) fault();
    }
}

// Walks S-expression text. With lines, every expression ends with a newline
// (the driver's statements); without, the text is one expression (seca's).
void check_sexp_text(std::string_view text, bool lines) {
    int depth = 0;
    bool expression_done = false;
    std::size_t at = 0;
    while (at < text.size()) {
        const unsigned char c = static_cast<unsigned char>(text[at]);
        if (c == '\0') fault();
        if (c == '\n') {
            if (!lines || depth != 0 || !expression_done) fault();
            expression_done = false;
            ++at;
            continue;
        }
        if (expression_done) fault();  // one expression per seca output or per line
        if (c == ' ') {
            if (depth == 0) fault();
            ++at;
        } else if (c == '(') {
            ++depth;
            ++at;
        } else if (c == ')') {
            if (--depth < 0) fault();
            ++at;
        } else if (c == '"') {
            for (++at;; ++at) {
                if (at >= text.size() || text[at] == '\n') fault();  // only an escaped newline may stand in a string
                if (text[at] == '\\') {
                    ++at;
                } else if (text[at] == '"') {
                    break;
                }
            }
            ++at;
        } else {
            const std::size_t start = at;
            while (at < text.size() && std::strchr(" ()\"\n", text[at]) == nullptr) ++at;
            check_atom(text.substr(start, at - start));
        }
        if (depth == 0) expression_done = true;
    }
    if (depth != 0) fault();
    if (lines ? expression_done : !expression_done) fault();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static std::size_t inputs = 0;
    if (++inputs % 64 == 0 && clear_owlixbuf() != 0) fault();

    const std::string bytes(reinterpret_cast<const char*>(data), size);
    std::vector<char> output(VELTRA_OUTPUT_SIZE, 'x');
    const int status = seca(bytes.c_str(), output.data());
    const void* zero = std::memchr(output.data(), '\0', output.size());
    if (zero == nullptr) fault();
    const std::string single(output.data());
    if (status != 0 && !single.empty()) fault();
    if (status == 0) check_sexp_text(single, false);

    veltra::Workspace workspace;
    veltra::Refusal refusal;
    std::string source;
    const bool translated = veltra::translate_source(bytes, workspace, source, refusal);
    if (!translated && (!source.empty() || refusal.message.empty())) fault();
    if (translated) check_sexp_text(source, true);
    // One statement without a zero byte: the driver writes seca's text and a newline.
    if (status == 0 && bytes.find('\0') == std::string::npos && source != single + "\n") fault();
    return 0;
}
