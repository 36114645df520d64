// prelude.cpp - the prelude's text, built in from prelude.kx, cut into its
// top-level expressions.
#include "embed/prelude.h"

#include <cstring>

namespace kx {
namespace {

const char kPreludeText[] =
#include "prelude_text.inc"
    ;

// The end of the list that opens at text[i]. Strings may hold parentheses
// and escaped quotes; the prelude has no other kind of token that could.
std::size_t list_end(const char* text, std::size_t i) {
    int depth = 0;
    bool in_string = false;
    for (; text[i] != '\0'; ++i) {
        const char c = text[i];
        if (in_string) {
            if (c == '\\' && text[i + 1] != '\0') ++i;
            else if (c == '"') in_string = false;
        } else if (c == '"') {
            in_string = true;
        } else if (c == '(') {
            ++depth;
        } else if (c == ')' && --depth == 0) {
            return i + 1;
        }
    }
    return i;
}

std::vector<std::string> split_expressions(const char* text) {
    std::vector<std::string> expressions;
    std::size_t i = 0;
    while (text[i] != '\0') {
        if (text[i] == ';') {
            while (text[i] != '\0' && text[i] != '\n') ++i;
        } else if (text[i] == '(') {
            const std::size_t end = list_end(text, i);
            expressions.emplace_back(text + i, end - i);
            i = end;
        } else {
            ++i;
        }
    }
    return expressions;
}

}  // namespace

const std::vector<std::string>& prelude_texts() {
    static const std::vector<std::string> texts = split_expressions(kPreludeText);
    return texts;
}

}  // namespace kx
