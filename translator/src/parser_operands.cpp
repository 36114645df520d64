// parser_operands.cpp - what an operand can be: literals, names, quoted
// names, parentheses, collection literals and the keyword forms.
#include <cstdint>
#include <string>
#include <string_view>

#include "parser.h"
#include "parser_regions.h"

namespace veltra {

void Parser::primary(const Context& context) {
    const Token& token = current();
    switch (token.kind) {
        case TokenKind::Integer:
        case TokenKind::Minus:  // only before a digit here: unary() took every other minus
            integer_literal();
            return;
        case TokenKind::String:
        case TokenKind::Name:
        case TokenKind::True:
        case TokenKind::False:
        case TokenKind::Nil:
            // A string goes through as written: the reader reads its escapes as checked.
            out_.atom(token.text);
            advance();
            return;
        case TokenKind::QuotedName:
            out_.open("quote");
            out_.atom(token.text);
            out_.close();
            advance();
            return;
        default:
            break;
    }
    Nest nest(*this);
    switch (token.kind) {
        case TokenKind::LeftParen: remembered(RegionKind::Bracketed, [this] { parenthesised(); }); return;
        case TokenKind::LeftBrace: remembered(RegionKind::Bracketed, [this] { set_literal(); }); return;
        case TokenKind::Less: remembered(RegionKind::Bracketed, [this] { sequence_literal(); }); return;
        case TokenKind::LeftBracket: remembered(RegionKind::Bracketed, [this] { bracket_literal(); }); return;
        case TokenKind::If: if_form(context); return;
        case TokenKind::Let: let_form(context); return;
        case TokenKind::Forall: quantifier(context, "ALL"); return;
        case TokenKind::Exists: quantifier(context, "EXIST"); return;
        case TokenKind::Exists1: quantifier(context, "EXIST1"); return;
        case TokenKind::Fun: fun_form(context); return;
        default: fail_expected("an expression");
    }
}

void Parser::integer_literal() {
    // A literal out of range is refused at its first byte, the sign included.
    const bool negative = at(TokenKind::Minus);
    const std::string_view digits = negative ? ahead(1).text : current().text;
    const std::uint64_t bound = negative ? 2147483648u : 2147483647u;
    std::uint64_t value = 0;
    for (char c : digits) {
        value = value * 10 + static_cast<unsigned>(c - '0');
        if (value > bound) fail("integer out of range");
    }
    std::string text = negative && value != 0 ? std::string(1, '-') : std::string();
    text += std::to_string(value);
    out_.atom(text);
    if (negative) advance();
    advance();
}

void Parser::parenthesised() {
    advance();
    if (at(TokenKind::RightParen)) fail_expected("an expression");
    const std::size_t mark = out_.mark();
    expression(Context{});
    if (at(TokenKind::Comma)) {
        // Two or more, separated by commas: a tuple.
        out_.insert(mark, "(list ");
        while (at(TokenKind::Comma)) {
            advance();
            expression(Context{});
        }
        expect(TokenKind::RightParen, "')'");
        out_.close();
        return;
    }
    expect(TokenKind::RightParen, "')'");
}

}  // namespace veltra
