// lexer.cpp - tokens by longest match; "--" starts a comment to the end of the line.
#include "lexer.h"

#include <cstdio>
#include <string>

#include "string_literal.h"

namespace veltra {
namespace {

// Each call of next skips blanks and comments, notes where the token starts and picks a reader by
// its first byte. The readers find the token's end without moving, then make cuts out the text and
// steps past it, counting lines on the way. A failure goes through bad, which stops the lexer for
// good. Token texts are views into the source, so the source must outlive them.
bool is_blank(unsigned char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }
bool is_digit(unsigned char c) { return c >= '0' && c <= '9'; }
bool is_letter(unsigned char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
bool is_name_char(unsigned char c) { return is_letter(c) || is_digit(c); }

// Space, control bytes and bytes from 127 up are shown in hexadecimal: a tab becomes '\x09'.
std::string show_byte(unsigned char c) {
    if (c > ' ' && c < 127) return std::string("'") + static_cast<char>(c) + "'";
    char text[16];
    std::snprintf(text, sizeof text, "'\\x%02x'", c);
    return text;
}

struct Spelling {
    std::string_view text;
    TokenKind kind;
};

// Longer spellings first, so that the longest match wins.
constexpr Spelling kPunctuation[] = {
    {"<->", TokenKind::DoubleArrow}, {"->", TokenKind::Arrow}, {"<=", TokenKind::LessEqual},
    {">=", TokenKind::GreaterEqual}, {"/=", TokenKind::NotEqual}, {"++", TokenKind::Concat},
    {"(", TokenKind::LeftParen}, {")", TokenKind::RightParen}, {"{", TokenKind::LeftBrace},
    {"}", TokenKind::RightBrace}, {"[", TokenKind::LeftBracket}, {"]", TokenKind::RightBracket},
    {"<", TokenKind::Less}, {">", TokenKind::Greater}, {"=", TokenKind::Equal},
    {"+", TokenKind::Plus}, {"-", TokenKind::Minus}, {"*", TokenKind::Star},
    {"/", TokenKind::Slash}, {"\\", TokenKind::Backslash}, {",", TokenKind::Comma},
    {";", TokenKind::Semicolon}, {":", TokenKind::Colon}, {"|", TokenKind::Bar},
};

}  // namespace

// Goes byte by byte so that newlines within the span are counted. After a newline at offset 9,
// line_start_ is 10, and the byte at offset 12 is in column 3.
void Lexer::advance(std::size_t count) {
    for (std::size_t end = at_ + count; at_ < end; ++at_) {
        if (source_[at_] == '\n') {
            ++line_;
            line_start_ = at_ + 1;
        }
    }
}

// A comment is skipped up to its newline but not over it; the next round takes the newline as a
// blank through advance, which counts the line.
bool Lexer::skip_blanks_and_comments() {
    const std::size_t start = at_;
    while (at_ < source_.size()) {
        const unsigned char c = static_cast<unsigned char>(source_[at_]);
        if (is_blank(c)) {
            advance(1);
        } else if (c == '-' && at_ + 1 < source_.size() && source_[at_ + 1] == '-') {
            while (at_ < source_.size() && source_[at_] != '\n') ++at_;
        } else {
            break;
        }
    }
    return at_ != start;
}

// The length is counted from token_offset_, not from token_start_; the two differ for a quoted
// name.
Token Lexer::make(TokenKind kind, std::size_t length) {
    Token token;
    token.kind = kind;
    token.text = source_.substr(token_offset_, length);
    token.offset = token_offset_;
    token.where = token_start_;
    token.space_before = space_before_;
    advance(token_offset_ + length - at_);
    return token;
}

// The position is a parameter because an error in a string is reported where it lies inside the
// literal, not at the literal's start.
Token Lexer::bad(std::string message, Position where) {
    stopped_ = true;
    Token token;
    token.kind = TokenKind::Bad;
    token.offset = token_offset_;
    token.where = where;
    token.space_before = space_before_;
    token.message = std::move(message);
    return token;
}

Token Lexer::next() {
    if (stopped_) return bad("", token_start_);  // never looked at: the parser stops at the first
    // The start of the text counts as space before the first token.
    space_before_ = skip_blanks_and_comments() || at_ == 0;
    token_start_ = here();
    token_offset_ = at_;
    if (at_ >= source_.size()) return make(TokenKind::End, 0);
    const unsigned char c = static_cast<unsigned char>(source_[at_]);
    if (is_digit(c)) return lex_number();
    if (is_letter(c)) return lex_name(TokenKind::Name);
    if (c == '\'') {
        if (at_ + 1 < source_.size() && is_letter(static_cast<unsigned char>(source_[at_ + 1]))) {
            // Steps over the quote mark so that the text and offset are those of the bare name,
            // while token_start_ still points at the mark for messages.
            advance(1);
            token_offset_ = at_;
            return lex_name(TokenKind::QuotedName);
        }
        return bad("expected a name after the quote mark", token_start_);
    }
    if (c == '"') return lex_string();
    return lex_punctuation();
}

Token Lexer::lex_number() {
    std::size_t end = at_;
    while (end < source_.size() && is_digit(static_cast<unsigned char>(source_[end]))) ++end;
    // "12ab" is refused instead of being split into 12 and ab; as '_' counts as a letter, so is
    // "1_000".
    if (end < source_.size() && is_letter(static_cast<unsigned char>(source_[end]))) {
        return bad("badly formed number", token_start_);
    }
    return make(TokenKind::Integer, end - at_);
}

Token Lexer::lex_name(TokenKind quoted_or_name) {
    std::size_t end = at_;
    while (end < source_.size() && is_name_char(static_cast<unsigned char>(source_[end]))) ++end;
    // A name of 99 bytes passes and one of 100 is refused.
    if (end - at_ > kMaxNameLength) return bad("name too long", token_start_);
    const std::string_view text = source_.substr(at_, end - at_);
    // After a quote mark the keyword lookup is skipped, so a quoted keyword stays a QuotedName.
    const TokenKind kind = quoted_or_name == TokenKind::Name ? keyword_kind(text) : quoted_or_name;
    return make(kind, end - at_);
}

Token Lexer::lex_string() {
    const StringScan scan = scan_string_literal(source_, at_);
    if (scan.error != nullptr) {
        // Moving to the error first makes here() give its line and column, even when the literal
        // began on an earlier line.
        advance(scan.error_offset - at_);
        return bad(scan.error, here());
    }
    return make(TokenKind::String, scan.end - at_);
}

Token Lexer::lex_punctuation() {
    const std::string_view rest = source_.substr(at_);
    for (const Spelling& s : kPunctuation) {
        // The first match in table order wins, so "<->" is found before "<", while "<-2" gives "<"
        // and then "-". Near the end of the text substr returns fewer bytes, and a longer spelling
        // just fails to match.
        if (rest.substr(0, s.text.size()) == s.text) return make(s.kind, s.text.size());
    }
    return bad("unexpected character " + show_byte(static_cast<unsigned char>(source_[at_])), token_start_);
}

}  // namespace veltra
