// lexer.h - splits notation text into tokens, one at a time, keeping the line
// and column (counted in bytes from 1) of each.
#pragma once

#include <cstddef>
#include <string_view>

#include "token.h"

namespace veltra {

// The interpreter's reader refuses longer names.
constexpr std::size_t kMaxNameLength = 99;

class Lexer {
public:
    explicit Lexer(std::string_view source) : source_(source) {}

    // The next token; End (again and again) once the text is used up. A byte
    // sequence that is no token gives a Bad token, and the text after it is
    // not looked at.
    Token next();

private:
    bool skip_blanks_and_comments();  // true when it skipped anything
    void advance(std::size_t count);
    Position here() const { return {line_, static_cast<int>(at_ - line_start_) + 1}; }
    Token make(TokenKind kind, std::size_t length);
    Token bad(std::string message, Position where);
    Token lex_number();
    Token lex_name(TokenKind quoted_or_name);
    Token lex_string();
    Token lex_punctuation();

    std::string_view source_;
    std::size_t at_ = 0;
    std::size_t line_start_ = 0;
    int line_ = 1;
    bool stopped_ = false;  // a Bad token was given
    bool space_before_ = false;
    Position token_start_;
    std::size_t token_offset_ = 0;
};

}  // namespace veltra
