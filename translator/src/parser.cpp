// parser.cpp - the token window, refusals, and the two statement entries.
#include "parser.h"

#include "parser_regions.h"
#include "refusal.h"
#include "stack_room.h"

namespace veltra {

// Tokens are fetched from the lexer on demand and kept in the workspace, with pos_ as an index
// into them, so the parser can look ahead or go back without lexing again. Refusals are exceptions
// thrown from any depth; only a trial reading catches them here, and it passes fatal ones on.
// Construction clears the tokens and regions of an earlier text, whose indexes would mean nothing
// in the new one.
Parser::Parser(std::string_view source, Workspace& workspace, std::size_t limit)
    : lexer_(source), workspace_(workspace), out_(workspace.output), limit_(limit) {
    workspace_.tokens.clear();
    workspace_.regions.clear();
}

Parser::Nest::Nest(Parser& parser) : parser_(parser) {
    // Fatal, trials included: so a region's reading never depends on the depth it is met at.
    if (parser_.depth_ >= kMaxNesting || !stack_has_room()) {
        // Thrown before depth_ is raised: a constructor that throws gets no destructor call, so a
        // level counted earlier would never be given back. Levels 1 to 200 pass and the next is
        // refused.
        throw RefusalError("nesting too deep", parser_.current().where, true);
    }
    if (++parser_.depth_ > parser_.peak_) parser_.peak_ = parser_.depth_;
}

const Token& Parser::token_at(std::size_t index) {
    auto& tokens = workspace_.tokens;
    while (tokens.size() <= index) tokens.push_back(lexer_.next());
    return tokens[index];
}

// A Bad token is refused only when it becomes the current one; looking at it through ahead raises
// nothing.
const Token& Parser::current() {
    const Token& token = token_at(pos_);
    if (token.kind == TokenKind::Bad) throw RefusalError(token.message, token.where);
    return token;
}

void Parser::advance() {
    // Output only grows, so a statement too long is refused at the first token that overflows.
    if (limit_ != 0 && out_.length() > limit_) fail("translation too long");
    ++pos_;
}

void Parser::expect(TokenKind kind, const char* what) {
    if (!at(kind)) fail_expected(what);
    advance();
}

std::string Parser::expect_name() {
    if (!at(TokenKind::Name)) fail_expected("a name");
    std::string name(current().text);
    advance();
    return name;
}

void Parser::fail(std::string message) { throw RefusalError(std::move(message), current().where); }

void Parser::fail_expected(const char* what) {
    fail(std::string("expected ") + what + " but found " + describe(current()));
}

void Parser::forget_consumed_tokens() {
    auto& tokens = workspace_.tokens;
    // Tokens already fetched beyond pos_ are kept, since the lexer will not give them again.
    // Regions are found by token index, so they go when the indexes shift.
    tokens.erase(tokens.begin(), tokens.begin() + static_cast<std::ptrdiff_t>(pos_));
    pos_ = 0;
    workspace_.regions.clear();
}

bool Parser::negative_literal_here() {
    if (!at(TokenKind::Minus)) return false;
    const Token& minus = current();
    // Copied before ahead(1), which may add a token to the same container, so nothing relies on
    // the reference afterwards.
    const std::size_t after_minus = minus.offset + 1;
    const Token& next = ahead(1);
    // The digits must touch the sign: "-2" is a literal, "- 2" is not.
    return next.kind == TokenKind::Integer && next.offset == after_minus;
}

// Lets element lists go on without a comma: a token of one of these kinds may begin the next
// element.
bool Parser::starts_operand(TokenKind kind) const {
    switch (kind) {
        case TokenKind::Integer: case TokenKind::String: case TokenKind::Name:
        case TokenKind::QuotedName: case TokenKind::True: case TokenKind::False:
        case TokenKind::Nil: case TokenKind::LeftParen: case TokenKind::LeftBrace:
        case TokenKind::Less: case TokenKind::LeftBracket: case TokenKind::Minus:
        case TokenKind::Not: case TokenKind::If: case TokenKind::Let:
        case TokenKind::Forall: case TokenKind::Exists: case TokenKind::Exists1:
        case TokenKind::Fun:
            return true;
        default:
            return false;
    }
}

Region& Parser::region_at(std::size_t index, RegionKind kind) {
    auto& regions = workspace_.regions;
    // Each token has two slots: token 3 uses 6 for a bracketed region and 7 for arguments.
    const std::size_t slot = 2 * index + (kind == RegionKind::Arguments ? 1 : 0);
    if (regions.size() <= slot) regions.resize(slot + 1);
    return regions[slot];
}

bool Parser::sequence_literal_at(std::size_t index) {
    // A trial reading, written nowhere; a refusal inside it is no refusal of the text.
    const std::size_t saved = pos_;
    pos_ = index;
    out_.mute();
    bool readable = true;
    try {
        Nest nest(*this);
        remembered(RegionKind::Bracketed, [this] { sequence_literal(); });
    } catch (const RefusalError& error) {
        // A fatal refusal ends the whole statement, so it leaves without restoring pos_ or the
        // output.
        if (error.fatal) throw;
        readable = false;
    }
    out_.unmute();
    pos_ = saved;
    return readable;
}

void Parser::only_statement() {
    out_.restart();
    statement();
    if (at(TokenKind::Semicolon)) advance();
    if (!at(TokenKind::End)) fail_expected("end of input");
    // advance tests the limit only as it steps over a token, so what was written after the last
    // step is tested here.
    if (limit_ != 0 && out_.length() > limit_) fail("translation too long");
}

bool Parser::next_statement() {
    while (at(TokenKind::Semicolon)) advance();
    if (at(TokenKind::End)) return false;
    // Drops the previous statement's output, so the caller must have taken it before this call.
    out_.restart();
    statement();
    if (at(TokenKind::Semicolon)) {
        advance();
    } else if (!at(TokenKind::End)) {
        fail_expected("';'");
    }
    forget_consumed_tokens();
    return true;
}

}  // namespace veltra
