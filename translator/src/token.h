// token.h - the tokens of the notation, as the lexer hands them to the parser.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace veltra {

enum class TokenKind {
    End,
    Bad,  // a lexical error; the parser refuses with its message when it looks at it
    Integer,
    String,
    Name,
    QuotedName,
    // keywords
    True, False, Nil, If, Then, Else, Let, In, Forall, Exists, Exists1, Fun, Def,
    Not, And, Or, Mod, Inter, Union, Subset, Where,
    // punctuation and operators
    LeftParen, RightParen, LeftBrace, RightBrace, LeftBracket, RightBracket,
    Less, Greater, LessEqual, GreaterEqual, Equal, NotEqual,
    Plus, Minus, Star, Slash, Backslash, Concat, Arrow, DoubleArrow,
    Comma, Semicolon, Colon, Bar,
};

struct Position {
    int line = 1;
    int column = 1;
};

struct Token {
    TokenKind kind = TokenKind::End;
    std::string_view text;      // the bytes of the token in the source (a name without its quote)
    std::size_t offset = 0;     // of the token's first byte in the source
    Position where;
    bool space_before = false;  // whitespace or a comment stands right before it
    std::string message;        // a Bad token's refusal
};

// The keyword spelled by text, or Name when it is none.
TokenKind keyword_kind(std::string_view text);

// How a message names a token: 'then', a string, end of input.
std::string describe(const Token& token);

}  // namespace veltra
