// parser_forms.cpp - statements and the keyword forms. A keyword form ends
// with an expression that extends as far right as it can; its inner parts
// (a condition, a binding, a generator's set) never end an element.
#include "parser.h"

namespace veltra {

// Reads a statement, either a definition or a bare expression, and the keyword forms, writing
// S-expression text as tokens are consumed. primary() picks a form while its keyword is still
// current, so the form first steps over it. A form's last part takes the caller's context, while
// its earlier parts take one from inner().
void Parser::statement() {
    if (at(TokenKind::Def)) {
        definition();
    } else {
        expression(Context{});
    }
}

void Parser::definition() {
    advance();
    const std::string name = expect_name();
    out_.open("def");
    out_.atom(name);
    // def f(x, y) = x writes (def f lambda (x y) x): the lambda opens no list, so one close() is
    // enough.
    if (at(TokenKind::LeftParen)) {
        out_.atom("lambda");
        parameters();
    }
    expect(TokenKind::Equal, "'='");
    expression(Context{});
    out_.close();
}

void Parser::parameters() {
    expect(TokenKind::LeftParen, "'('");
    out_.open();
    if (!at(TokenKind::RightParen)) {
        while (true) {
            out_.atom(expect_name());
            if (!at(TokenKind::Comma)) break;
            advance();
        }
    }
    expect(TokenKind::RightParen, "')'");
    out_.close();
}

void Parser::if_form(const Context& context) {
    advance();
    out_.open("if");
    expression(context.inner());
    expect(TokenKind::Then, "'then'");
    expression(context.inner());
    // A nested if in the then part looks for else first, so an else goes to the nearest if.
    if (at(TokenKind::Else)) {
        advance();
        expression(context);
    }
    out_.close();
}

void Parser::let_form(const Context& context) {
    advance();
    out_.open("let");
    out_.open();
    // let a = 1, b = 2 in a writes (let ((a 1) (b 2)) a).
    Context binding = context.inner();
    binding.membership = false;  // 'in' ends the binding
    while (true) {
        const std::string name = expect_name();
        out_.open();
        out_.atom(name);
        expect(TokenKind::Equal, "'='");
        expression(binding);
        out_.close();
        if (!at(TokenKind::Comma)) break;
        advance();
    }
    out_.close();
    expect(TokenKind::In, "'in'");
    expression(context);
    out_.close();
}

void Parser::quantifier(const Context& context, const char* head) {
    advance();
    out_.open(head);
    out_.atom(expect_name());
    expect(TokenKind::In, "'in'");
    sum(context.inner());
    expect(TokenKind::Colon, "':'");
    expression(context);
    out_.close();
}

void Parser::fun_form(const Context& context) {
    advance();
    out_.open("lambda");
    parameters();
    expect(TokenKind::Arrow, "'->'");
    expression(context);
    out_.close();
}

}  // namespace veltra
