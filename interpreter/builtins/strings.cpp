// strings.cpp - the string primitives: length, joining, substrings and the
// conversions to and from characters, integers and symbols.
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "builtins/modules.h"
#include "builtins/primitive_table.h"
#include "eval/args.h"
#include "store/raise.h"
#include "store/store.h"

namespace kx {
namespace {

constexpr std::size_t kMaxJoined = 100;

const char* text_of(Node* str) { return str->second.text; }

// The one argument of a single-argument primitive, evaluated and kind-tested.
Node* only_arg(int32_t kind, Node* args) {
    ArgCursor arg(args);
    Node* value = arg.eval(kind);
    arg.end();
    return value;
}

Node* prim_strlen(Node* args) {
    ArgCursor arg(args);
    uint32_t total = 0;
    while (arg.more()) total += static_cast<uint32_t>(std::strlen(text_of(arg.eval(STR))));
    return make_int(static_cast<int32_t>(total));
}

Node* prim_strcat(Node* args) {
    // The result can never pass the limit, so it is joined in a buffer and
    // allocated once; the limit is still checked on the running total.
    char joined[kMaxJoined + 1];
    std::size_t have = 0;
    ArgCursor arg(args);
    while (arg.more()) {
        const char* piece = text_of(arg.eval(STR));
        const std::size_t add = std::strlen(piece);
        if (have + add > kMaxJoined) raise_error("string too long");
        std::memcpy(joined + have, piece, add);
        have += add;
    }
    joined[have] = '\0';
    return make_string(joined);
}

Node* prim_substr(Node* args) {
    ArgCursor arg(args);
    Protected s(arg.eval(STR));
    // 64-bit so that a huge count cannot wrap past the end of the text.
    int64_t i = arg.eval_int();
    const int64_t length = static_cast<int64_t>(std::strlen(text_of(s)));
    int64_t n = arg.more() ? arg.eval_int() : length;
    arg.end();
    if (i > length || i < 1) {
        i = 1;
        n = 0;
    }
    if (n < 0) n = 0;
    if (i + n > length) n = length - i + 1;
    std::string part(text_of(s) + (i - 1), static_cast<std::size_t>(n));
    return make_string(part.c_str());
}

Node* prim_ascii(Node* args) {
    Node* s = only_arg(STR, args);
    return make_int(static_cast<signed char>(text_of(s)[0]));
}

Node* prim_chr(Node* args) {
    // The result's text exists before the argument is fetched.
    Protected result(make_string(" "));
    Node* code = only_arg(INT, args);
    char* text = result->second.text;
    text[0] = static_cast<char>(static_cast<uint32_t>(code->first.value) & 0xFF);
    text[1] = '\0';
    return result.get();
}

bool is_space(unsigned char c) { return c == ' ' || (c >= 9 && c <= 13); }
bool is_digit(unsigned char c) { return c >= '0' && c <= '9'; }

Node* prim_atoi(Node* args) {
    const unsigned char* p =
        reinterpret_cast<const unsigned char*>(text_of(only_arg(STR, args)));
    while (is_space(*p)) ++p;
    bool negative = false;
    if (*p == '+' || *p == '-') negative = *p++ == '-';
    // Digits beyond the 32-bit range wrap, as integers read by the reader do.
    uint32_t value = 0;
    while (is_digit(*p)) value = value * 10u + static_cast<uint32_t>(*p++ - '0');
    if (negative) value = 0u - value;
    return make_int(static_cast<int32_t>(value));
}

Node* prim_itoa(Node* args) {
    Node* n = only_arg(INT, args);
    char buffer[16];
    const std::to_chars_result end = std::to_chars(buffer, buffer + sizeof buffer - 1, n->first.value);
    *end.ptr = '\0';
    return make_string(buffer);
}

Node* prim_symstr(Node* args) { return make_string(symbol_name(only_arg(SYM, args))); }

bool is_symbol_char(unsigned char c) {
    return c >= 33 && c <= 127 && c != '(' && c != ')' && c != '\'' && c != '"' && c != ';';
}

Node* prim_strsym(Node* args) {
    Protected s(only_arg(STR, args));
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text_of(s)); *p; ++p)
        if (!is_symbol_char(*p)) raise_error("conversion not possible");
    return intern(text_of(s));
}

const PrimitiveRow kStrings[] = {
    {"strlen", prim_strlen, {0, kMany}},
    {"strcat", prim_strcat, {0, kMany}},
    {"substr", prim_substr, {2, 3}},
    {"ascii", prim_ascii, {1, 1}},
    {"chr", prim_chr, {1, 1}},
    {"atoi", prim_atoi, {1, 1}},
    {"itoa", prim_itoa, {1, 1}},
    {"symstr", prim_symstr, {1, 1}},
    {"strsym", prim_strsym, {1, 1}},
};

}  // namespace

void register_strings() {
    register_rows(kStrings);
}

}  // namespace kx
