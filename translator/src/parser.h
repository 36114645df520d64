// parser.h - recursive descent over the notation, writing the S-expression
// as it goes. Every nesting of the text (brackets, arguments, keyword forms,
// prefix operators) counts against a depth bound, and a level is refused
// too when the thread's stack runs low, so no input can exhaust the stack. Where a '<' may begin a sequence or be a comparison, the
// sequence is tried first without writing; a trial remembers how each
// bracketed region it read ended, so no region is tried twice and the work
// stays linear in the text.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "lexer.h"
#include "sexp_output.h"
#include "workspace.h"

namespace veltra {

// Deeper nesting is refused with "nesting too deep", as is any level that
// finds too little stack left (a thread of a small stack).
constexpr int kMaxNesting = 200;

class Parser {
public:
    // limit: the longest output accepted for a statement, 0 for none.
    Parser(std::string_view source, Workspace& workspace, std::size_t limit);

    // The text is one statement, with an optional ';' after it; its
    // S-expression is left in the workspace's output.
    void only_statement();
    // The next statement of a source text (statements separated by ';') into
    // the workspace's output; false at the end of the text.
    bool next_statement();

private:
    // Where, in a collection literal's element list, a new element may begin
    // right after the expression being parsed; there "x -2", "x (y)" and
    // "x < y >" end the element instead of continuing it.
    enum class NextElement { No, InSet, InSequence, AfterPairValue };

    struct Context {
        bool comparisons = true;  // false at the own level of < >, where '>' closes
        bool membership = true;   // false in a let binding, where 'in' ends it
        NextElement next_element = NextElement::No;

        Context inner() const { return {comparisons, membership, NextElement::No}; }
    };

    // Counts one level of nesting for as long as it lives.
    class Nest {
    public:
        explicit Nest(Parser& parser);
        ~Nest() { --parser_.depth_; }
        Nest(const Nest&) = delete;
        Nest& operator=(const Nest&) = delete;

    private:
        Parser& parser_;
    };

    // tokens
    const Token& token_at(std::size_t index);
    const Token& current();  // refuses with the lexer's message at a bad token
    const Token& ahead(std::size_t distance) { return token_at(pos_ + distance); }
    bool at(TokenKind kind) { return current().kind == kind; }
    void advance();
    void expect(TokenKind kind, const char* what);
    std::string expect_name();
    [[noreturn]] void fail(std::string message);
    [[noreturn]] void fail_expected(const char* what);
    void forget_consumed_tokens();
    bool negative_literal_here();
    bool starts_operand(TokenKind kind) const;

    // statements (parser_forms.cpp)
    void statement();
    void definition();
    void parameters();
    void if_form(const Context& context);
    void let_form(const Context& context);
    void quantifier(const Context& context, const char* head);
    void fun_form(const Context& context);

    // operators (parser_expressions.cpp)
    void expression(const Context& context);
    void conjunction(const Context& context);
    void negation(const Context& context);
    void comparison(const Context& context);
    void sum(const Context& context);
    void product(const Context& context);
    void unary(const Context& context);
    void postfix(const Context& context);
    void arguments();
    const char* comparison_here(const Context& context);

    // operands (parser_operands.cpp)
    void primary(const Context& context);
    void integer_literal();
    void parenthesised();

    // collection literals (parser_collections.cpp)
    void set_literal();
    void sequence_literal();
    void bracket_literal();
    void more_elements(TokenKind closer, const char* closer_text, const Context& context);
    void generators(const Context& context);
    bool sequence_literal_at(std::size_t index);
    // A '(' is read as a group or as arguments, each remembered apart.
    enum class RegionKind { Bracketed, Arguments };
    template <class Read>
    void remembered(RegionKind kind, Read&& read);
    Region& region_at(std::size_t index, RegionKind kind);

    Lexer lexer_;
    Workspace& workspace_;
    SexpOutput out_;
    std::size_t limit_;
    std::size_t pos_ = 0;  // index of the current token in workspace_.tokens
    int depth_ = 0;
    int peak_ = 0;  // the deepest level reached since the innermost remembered region began
};

}  // namespace veltra
