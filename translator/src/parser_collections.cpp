// parser_collections.cpp - { }, < > and [ ] literals and their comprehensions.
// The head of a literal (makeset or set, list or seq, ...) is known only
// after its first element, so it is put in front of that element then.
#include "parser.h"

namespace veltra {

void Parser::set_literal() {
    advance();
    if (at(TokenKind::RightBrace)) {
        advance();
        out_.open("makeset");
        out_.close();
        return;
    }
    const Context element{true, true, NextElement::InSet};
    const std::size_t mark = out_.mark();
    expression(element);
    if (at(TokenKind::Bar)) {
        advance();
        out_.insert(mark, "(set ");
        generators(Context{});
    } else {
        out_.insert(mark, "(makeset ");
        more_elements(TokenKind::RightBrace, "'}'", element);
    }
    expect(TokenKind::RightBrace, "'}'");
    out_.close();
}

void Parser::sequence_literal() {
    advance();
    if (at(TokenKind::Greater)) {
        advance();
        out_.open("list");
        out_.close();
        return;
    }
    // At its own level '>' closes the literal, so no comparison is read there.
    const Context element{false, true, NextElement::InSequence};
    const std::size_t mark = out_.mark();
    expression(element);
    if (at(TokenKind::Bar)) {
        advance();
        out_.insert(mark, "(seq ");
        generators(Context{false, true, NextElement::No});
    } else {
        out_.insert(mark, "(list ");
        more_elements(TokenKind::Greater, "'>'", element);
    }
    expect(TokenKind::Greater, "'>'");
    out_.close();
}

void Parser::bracket_literal() {
    advance();
    if (at(TokenKind::RightBracket)) {
        advance();
        out_.open("makeff");
        out_.close();
        return;
    }
    const Context key{};
    const Context value{true, true, NextElement::AfterPairValue};
    const std::size_t mark = out_.mark();
    expression(key);
    if (!at(TokenKind::Arrow) && !at(TokenKind::DoubleArrow)) fail_expected("'->' or '<->'");
    const TokenKind arrow = current().kind;
    const bool mapping = arrow == TokenKind::Arrow;
    advance();
    expression(value);
    out_.close();
    if (at(TokenKind::Bar)) {
        advance();
        out_.insert(mark, mapping ? "(ff1 (list " : "(rel (list ");
        generators(Context{});
    } else {
        out_.insert(mark, mapping ? "(makeff (" : "(makerel (");
        while (true) {
            if (at(TokenKind::Comma)) {
                advance();
            } else if (at(TokenKind::RightBracket) || !starts_operand(current().kind)) {
                break;
            }
            out_.open();
            expression(key);
            // One literal is a mapping or a relation, never both.
            if (!at(arrow)) fail_expected(mapping ? "'->'" : "'<->'");
            advance();
            expression(value);
            out_.close();
        }
    }
    expect(TokenKind::RightBracket, "']'");
    out_.close();
}

void Parser::more_elements(TokenKind closer, const char* closer_text, const Context& context) {
    while (true) {
        if (at(TokenKind::Comma)) {
            advance();
        } else if (at(closer)) {
            return;
        } else if (!starts_operand(current().kind)) {
            fail_expected(closer_text);
        }
        expression(context);
    }
}

void Parser::generators(const Context& context) {
    // The set of a generator is read above the comparisons, so 'where', ',' and the closer end it.
    while (true) {
        const std::string variable = expect_name();
        out_.open("from");
        out_.atom(variable);
        expect(TokenKind::In, "'in'");
        sum(context);
        if (at(TokenKind::Where)) {
            advance();
            expression(context);
        }
        out_.close();
        if (!at(TokenKind::Comma)) return;
        advance();
    }
}

}  // namespace veltra
