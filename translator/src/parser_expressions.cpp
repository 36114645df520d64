// parser_expressions.cpp - the operator levels, lowest first: or, and, not,
// comparisons (which do not chain), + - union \ ++, * / mod inter, unary
// minus, application. The left-associative levels loop; the prefixes of a
// chain of operators are put in front of its first operand once it ends.
#include <string>
#include <vector>

#include "parser.h"
#include "parser_regions.h"

namespace veltra {
namespace {

// Each operator level calls the next tighter one for its operands, from 'or' down to application.
// Operands are written as they are read; an opening such as "(add " is inserted at a mark taken
// before the first operand, once the operator is known. Until then out_.expect announces its
// length, which must agree with what insert_expected later puts in. The Context handed down
// decides which tokens may continue an expression and which end it or begin a new element.
struct BinaryOperator {
    TokenKind kind;
    const char* head;
};

constexpr BinaryOperator kSumOperators[] = {
    {TokenKind::Plus, "add"},           {TokenKind::Minus, "sub"},   {TokenKind::Union, "union"},
    {TokenKind::Backslash, "difference"}, {TokenKind::Concat, "append"},
};

constexpr BinaryOperator kProductOperators[] = {
    {TokenKind::Star, "mul"}, {TokenKind::Slash, "div"}, {TokenKind::Mod, "rem"},
    {TokenKind::Inter, "intersection"},
};

// The null result for a kind outside the table is what ends the loops in sum and product.
template <std::size_t N>
const char* head_of(const BinaryOperator (&table)[N], TokenKind kind) {
    for (const BinaryOperator& op : table) {
        if (op.kind == kind) return op.head;
    }
    return nullptr;
}

// "(h3 (h2 (h1 " for the heads h1, h2, h3 met in that order.
std::string chain_prefix(const std::vector<const char*>& heads) {
    std::string prefix;
    // Runs backwards because the last operator met is the outermost form: for a + b - c the heads
    // are add, sub, and the prefix "(sub (add " gives "(sub (add a b) c)".
    for (auto h = heads.rbegin(); h != heads.rend(); ++h) {
        prefix += '(';
        prefix += *h;
        prefix += ' ';
    }
    return prefix;
}

}  // namespace

void Parser::expression(const Context& context) {
    const std::size_t mark = out_.mark();
    conjunction(context);
    std::vector<const char*> heads;
    while (at(TokenKind::Or)) {
        advance();
        heads.push_back("or");
        // 4 is the length of "(or ", as chain_prefix will write it; the 5 in conjunction stands
        // for "(and ".
        out_.expect(4);
        conjunction(context);
        out_.close();
    }
    if (!heads.empty()) out_.insert_expected(mark, chain_prefix(heads));
}

void Parser::conjunction(const Context& context) {
    const std::size_t mark = out_.mark();
    negation(context);
    std::vector<const char*> heads;
    while (at(TokenKind::And)) {
        advance();
        heads.push_back("and");
        out_.expect(5);
        negation(context);
        out_.close();
    }
    if (!heads.empty()) out_.insert_expected(mark, chain_prefix(heads));
}

void Parser::negation(const Context& context) {
    if (!at(TokenKind::Not)) {
        comparison(context);
        return;
    }
    // Each 'not' recurses, so each counts as a level. Comparisons bind tighter: not a = b becomes
    // "(not (equal a b))".
    Nest nest(*this);
    advance();
    out_.open("not");
    negation(context);
    out_.close();
}

// Gives the opening text for the comparison at the current token, or null when the expression does
// not go on here. It consumes nothing, so comparison can also use it to detect a second operator.
const char* Parser::comparison_here(const Context& context) {
    if (!context.comparisons) return nullptr;
    switch (current().kind) {
        case TokenKind::Equal: return "(equal ";
        case TokenKind::NotEqual: return "(nequal ";
        case TokenKind::LessEqual: return "(leq ";
        case TokenKind::Greater: return "(gt ";
        case TokenKind::GreaterEqual: return "(geq ";
        case TokenKind::Subset: return "(subset ";
        case TokenKind::In: return context.membership ? "(member " : nullptr;
        case TokenKind::Not:
            return context.membership && ahead(1).kind == TokenKind::In ? "(not (member " : nullptr;
        case TokenKind::Less: {
            // Where an element may begin, "< ... >" is the next element when it reads as one.
            const bool element_may_begin = context.next_element == NextElement::InSet ||
                                           context.next_element == NextElement::AfterPairValue;
            // In a set, {x < y >} holds x and the sequence <y>, while in {x < y} the trial finds
            // no '>' and the '<' compares.
            if (element_may_begin && sequence_literal_at(pos_)) return nullptr;
            return "(lt ";
        }
        default: return nullptr;
    }
}

void Parser::comparison(const Context& context) {
    const std::size_t mark = out_.mark();
    sum(context);
    const char* found = comparison_here(context);
    if (found == nullptr) return;
    const std::string prefix = found;
    const bool negated = at(TokenKind::Not);
    advance();
    if (negated) advance();  // the 'in' of 'not in'
    out_.expect(prefix.size());
    sum(context);
    out_.close();
    // 'not in' opened two forms, so two are closed: "(not (member a S))".
    if (negated) out_.close();
    out_.insert_expected(mark, prefix);
    // Uses the same context, so a '<' that begins the next element after a finished comparison is
    // not mistaken for a chain.
    if (comparison_here(context) != nullptr) fail("comparisons do not chain");
}

void Parser::sum(const Context& context) {
    const std::size_t mark = out_.mark();
    product(context);
    std::vector<const char*> heads;
    // {a -2} has two elements, while {a - 2} and {a-2} each hold one subtraction.
    while (const char* head = head_of(kSumOperators, current().kind)) {
        // In an element list, " -2" begins the next element.
        if (context.next_element != NextElement::No && current().space_before && negative_literal_here()) break;
        advance();
        heads.push_back(head);
        // The 2 is for the parenthesis and the blank: "union" takes 7 bytes as "(union ".
        out_.expect(std::string(head).size() + 2);
        product(context);
        out_.close();
    }
    if (!heads.empty()) out_.insert_expected(mark, chain_prefix(heads));
}

void Parser::product(const Context& context) {
    const std::size_t mark = out_.mark();
    unary(context);
    std::vector<const char*> heads;
    // Needs no test for a next element, because none of these operators can begin an operand.
    while (const char* head = head_of(kProductOperators, current().kind)) {
        advance();
        heads.push_back(head);
        out_.expect(std::string(head).size() + 2);
        unary(context);
        out_.close();
    }
    if (!heads.empty()) out_.insert_expected(mark, chain_prefix(heads));
}

void Parser::unary(const Context& context) {
    // "-2" goes on whole as a literal, while "-x" becomes "(sub 0 x)" and "- 2" becomes "(sub 0
    // 2)".
    if (!at(TokenKind::Minus) || negative_literal_here()) {
        postfix(context);
        return;
    }
    Nest nest(*this);
    advance();
    out_.open("sub");
    out_.atom("0");
    unary(context);
    out_.close();
}

void Parser::postfix(const Context& context) {
    const std::size_t mark = out_.mark();
    primary(context);
    std::size_t applications = 0;
    while (at(TokenKind::LeftParen)) {
        // In an element list, " (" begins the next element.
        if (context.next_element != NextElement::No && current().space_before) break;
        // Lives for one round of the loop, so f(a)(b)(c) stays one level deep while f(g(h(x)))
        // goes three deep.
        Nest nest(*this);
        ++applications;
        out_.expect(1);
        remembered(RegionKind::Arguments, [this] {
            advance();
            arguments();
        });
    }
    // Each argument list closed one form, so the same number of openings goes in front: f(a)(b)
    // gives "((f a) b)".
    if (applications != 0) out_.insert_expected(mark, std::string(applications, '('));
}

void Parser::arguments() {
    if (!at(TokenKind::RightParen)) {
        while (true) {
            // A fresh Context, because inside parentheses '>' compares again and a blank no longer
            // separates elements.
            expression(Context{});
            if (!at(TokenKind::Comma)) break;
            advance();
        }
    }
    expect(TokenKind::RightParen, "')'");
    // Closes the form whose opening postfix inserts only after the last application.
    out_.close();
}

}  // namespace veltra
