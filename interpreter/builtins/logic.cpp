// logic.cpp - truth values, connectives, comparisons, conditionals, quantifiers.
//
// The only truth values are the symbols true and false, compared by
// identity; every test below that wants one refuses anything else.
#include "builtins/modules.h"
#include "builtins/primitive_table.h"
#include "eval/args.h"
#include "eval/define.h"
#include "eval/eval.h"
#include "store/equality.h"
#include "store/raise.h"
#include "store/store.h"

namespace kx {

namespace {

// and / or: a evaluated, b fetched, surplus, then a tested; b only when needed.
Node* connective(Node* args, Node* deciding) {
    ArgCursor arg(args);
    Node* a = arg.eval();
    Node* b = arg.fetch();
    arg.end();
    if (!is_truth(a)) raise_error("bad argument type");
    if (a == deciding) return deciding;
    Node* value = evaluate(b);
    if (!is_truth(value)) raise_error("bad argument type");
    return value;
}

Node* prim_and(Node* args) { return connective(args, sym_false); }
Node* prim_or(Node* args) { return connective(args, sym_true); }

Node* prim_not(Node* args) {
    ArgCursor arg(args);
    Node* a = arg.eval();
    arg.end();
    if (!is_truth(a)) raise_error("bad argument type");
    return truth(a == sym_false);
}

// Both operands of a binary comparison, evaluated left to right.
struct ComparedPair {
    Protected a;
    Node* b = nullptr;
    explicit ComparedPair(Node* args) {
        ArgCursor arg(args);
        a = arg.eval();
        b = arg.eval();
        arg.end();
    }
};

// node_eq of the two operands. An integer operand is equal exactly to the
// integers of its value, so only its value is kept while b is evaluated.
bool operands_eq(Node* args) {
    ArgCursor arg(args);
    Node* a = arg.eval();
    if (a != nullptr && a->kind == INT) {
        const int32_t x = a->first.value;
        Node* b = arg.eval();
        arg.end();
        return b != nullptr && b->kind == INT && b->first.value == x;
    }
    Protected held(a);
    Node* b = arg.eval();
    arg.end();
    return node_eq(held.get(), b) != 0;
}

Node* prim_eq(Node* args) { return truth(operands_eq(args)); }
Node* prim_neq(Node* args) { return truth(!operands_eq(args)); }
Node* prim_equal(Node* args) {
    ComparedPair o(args);
    return truth(node_equal(o.a.get(), o.b) != 0);
}
Node* prim_nequal(Node* args) {
    ComparedPair o(args);
    return truth(node_equal(o.a.get(), o.b) == 0);
}

// Three-way order of two INTs or two STRs; a is checked before b is fetched.
// Of an integer a only its value is kept while b is evaluated.
int order(Node* args) {
    ArgCursor arg(args);
    Node* first = arg.eval();
    if (first != nullptr && first->kind == INT) {
        const int32_t x = first->first.value;
        Node* b = arg.eval();
        if (b == nullptr || b->kind != INT) raise_error("bad argument type");
        arg.end();
        const int32_t y = b->first.value;
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    Protected a(first);
    if (a.get() == nullptr || a->kind != STR) raise_error("bad argument type");
    Node* b = arg.eval();
    if (b == nullptr || b->kind != STR) raise_error("bad argument type");
    arg.end();
    return compare_ordered(a.get(), b);
}

Node* prim_leq(Node* args) { return truth(order(args) <= 0); }
Node* prim_lt(Node* args) { return truth(order(args) < 0); }
Node* prim_geq(Node* args) { return truth(order(args) >= 0); }
Node* prim_gt(Node* args) { return truth(order(args) > 0); }

enum class Quantifier { All, Exist, Exist1 };

// (Q variable collection body): the body is renamed once, then evaluated
// with the variable bound to each element in chain order.
Node* quantify(Node* args, Quantifier q) {
    ArgCursor arg(args);
    Node* var = arg.fetch(SYM);
    Protected coll(untag(arg.eval()));
    Node* c = coll.get();
    if (!is_collection(c)) raise_error("bad argument type");
    Node* body_cell = arg.rest();
    arg.fetch();
    arg.end();

    if (!name_is_blank_prefixed(symbol_name(var))) {
        Node* renamed = blank_prefixed(var);
        Protected list(cons(var, nullptr));
        rename_bound(list.get(), &body_cell->first.node);
        var = renamed;
    }
    Node* const body = body_cell->first.node;

    BindingScope scope;
    if (q == Quantifier::Exist1) {
        int count = 0;
        for (; c != nullptr && count < 2; c = cdr(c)) {
            poll_interrupt();
            scope.rebind(var, car(c));
            Node* value = evaluate(body);
            if (!is_truth(value)) raise_error("bad argument type");
            if (value == sym_true) ++count;
        }
        return truth(count == 1);
    }

    Node* const keep_going = q == Quantifier::All ? sym_true : sym_false;
    Node* value = keep_going;
    for (; c != nullptr; c = cdr(c)) {
        poll_interrupt();
        scope.rebind(var, car(c));
        value = evaluate(body);
        if (value != keep_going) break;
    }
    if (!is_truth(value)) raise_error("bad argument type");
    return value;
}

Node* prim_all(Node* args) { return quantify(args, Quantifier::All); }
Node* prim_exist(Node* args) { return quantify(args, Quantifier::Exist); }
Node* prim_exist1(Node* args) { return quantify(args, Quantifier::Exist1); }

Node* prim_atom(Node* args) {
    ArgCursor arg(args);
    Node* a = arg.eval();
    arg.end();
    if (a == nullptr) return sym_true;
    switch (a->kind) {
    case SUBR:
    case SYM:
    case INT:
    case STR:
    case FPTR:
        return sym_true;
    default:
        return sym_false;
    }
}

Node* prim_if(Node* args) {
    ArgCursor arg(args);
    Node* condition = arg.eval();
    if (!is_truth(condition)) raise_error("bad argument type");
    Node* then_expr = arg.fetch();
    Node* else_expr = arg.more() ? arg.fetch() : sym_NIL;
    arg.end();
    return evaluate(condition == sym_true ? then_expr : else_expr);
}

Node* prim_cond(Node* args) {
    ArgCursor clauses(args);
    Node* result = sym_NIL;
    while (clauses.more()) {
        ArgCursor parts(clauses.fetch(LIST));
        Node* condition = parts.eval();
        if (condition == sym_true) {
            while (parts.more()) result = parts.eval();
            break;
        }
        if (condition != sym_false) raise_error("invalid boolean expression");
    }
    return result;
}

const PrimitiveRow kLogic[] = {
    {"and", prim_and, {2, 2}},
    {"or", prim_or, {2, 2}},
    {"not", prim_not, {1, 1}},
    {"eq", prim_eq, {2, 2}},
    {"neq", prim_neq, {2, 2}},
    {"equal", prim_equal, {2, 2}},
    {"nequal", prim_nequal, {2, 2}},
    {"leq", prim_leq, {2, 2}},
    {"lt", prim_lt, {2, 2}},
    {"geq", prim_geq, {2, 2}},
    {"gt", prim_gt, {2, 2}},
    {"ALL", prim_all, {3, 3}, BinderShape::Quantifier},
    {"EXIST", prim_exist, {3, 3}, BinderShape::Quantifier},
    {"EXIST1", prim_exist1, {3, 3}, BinderShape::Quantifier},
    {"atom", prim_atom, {1, 1}},
    {"if", prim_if, {2, 3}},
    {"cond", prim_cond, {0, kMany}},
};

}  // namespace

void register_logic() {
    sym_true = enter_self_valued("true");
    sym_false = enter_self_valued("false");
    // NIL is the type module's, entered before this one; cond and if answer it.
    register_rows(kLogic);
}

}  // namespace kx
