// logic.cpp - truth values, connectives, comparisons, conditionals, quantifiers.
//
// The only truth values are the symbols true and false, compared by
// identity; every test below that wants one refuses anything else.
#include <cstring>

#include "builtins/equality.h"
#include "embed/registry.h"
#include "eval/args.h"
#include "eval/define.h"
#include "eval/error.h"
#include "eval/eval.h"
#include "store/store.h"

namespace kx {

namespace {

inline bool is_truth(Node* v) { return v == sym_true || v == sym_false; }

[[noreturn]] void bad_type() { raise_error("bad argument type"); }

// The symbol NIL (self-valued, entered by the type registration, which runs
// before this module's).
Node* nil_symbol = nullptr;
inline Node* sym_nil() { return nil_symbol; }

// and / or: a evaluated, b fetched, surplus, then a tested; b only when needed.
Node* connective(Node* args, Node* deciding) {
    Node* rest = args;
    Node* a = eval_arg(&rest);
    Node* b = next_arg(&rest);
    no_more_args(rest);
    if (!is_truth(a)) bad_type();
    if (a == deciding) return deciding;
    Node* value = evaluate(b);
    if (!is_truth(value)) bad_type();
    return value;
}

Node* prim_and(Node* args) { return connective(args, sym_false); }
Node* prim_or(Node* args) { return connective(args, sym_true); }

Node* prim_not(Node* args) {
    Node* rest = args;
    Node* a = eval_arg(&rest);
    no_more_args(rest);
    if (!is_truth(a)) bad_type();
    return truth(a == sym_false);
}

// Both operands of a binary comparison, evaluated left to right.
struct Operands {
    Protected a;
    Node* b = nullptr;
    explicit Operands(Node* args) {
        Node* rest = args;
        a = eval_arg(&rest);
        b = eval_arg(&rest);
        no_more_args(rest);
    }
};

Node* prim_eq(Node* args) {
    Operands o(args);
    return truth(node_eq(o.a.get(), o.b) != 0);
}
Node* prim_neq(Node* args) {
    Operands o(args);
    return truth(node_eq(o.a.get(), o.b) == 0);
}
Node* prim_equal(Node* args) {
    Operands o(args);
    return truth(node_equal(o.a.get(), o.b) != 0);
}
Node* prim_nequal(Node* args) {
    Operands o(args);
    return truth(node_equal(o.a.get(), o.b) == 0);
}

// Three-way order of two INTs or two STRs (bytes unsigned, prefix first);
// a is checked before b is fetched.
int order(Node* args) {
    Node* rest = args;
    Protected a(eval_arg(&rest));
    if (a.get() == nullptr || (a->kind != INT && a->kind != STR)) bad_type();
    Node* b = eval_arg(&rest);
    if (b == nullptr || b->kind != a->kind) bad_type();
    no_more_args(rest);
    if (a->kind == INT) {
        const int32_t x = a->first.value;
        const int32_t y = b->first.value;
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    const int c = std::strcmp(a->second.text ? a->second.text : "", b->second.text ? b->second.text : "");
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

Node* prim_leq(Node* args) { return truth(order(args) <= 0); }
Node* prim_lt(Node* args) { return truth(order(args) < 0); }
Node* prim_geq(Node* args) { return truth(order(args) >= 0); }
Node* prim_gt(Node* args) { return truth(order(args) > 0); }

enum class Quantifier { All, Exist, Exist1 };

// (Q variable collection body): the body is renamed once, then evaluated
// with the variable bound to each element in chain order.
Node* quantify(Node* args, Quantifier q) {
    Node* rest = args;
    Node* var = typed_arg(SYM, &rest);
    Protected coll(untag(eval_arg(&rest)));
    Node* c = coll.get();
    if (c != nullptr && c->kind != SET && c->kind != REL && c->kind != FF && c->kind != LIST)
        bad_type();
    Node* body_cell = rest;
    next_arg(&rest);
    no_more_args(rest);

    if (!name_is_blank_prefixed(symbol_name(var))) {
        Node* renamed = blank_prefixed(var);
        Protected list(cons(var, nullptr));
        rename_bound(list.get(), &body_cell->first.node);
        var = renamed;
    }
    Node* const body = body_cell->first.node;

    if (q == Quantifier::Exist1) {
        int count = 0;
        for (; c != nullptr && count < 2; c = cdr(c)) {
            Node* const mark = binding_top;
            push_binding(var, car(c));
            activate_bindings(mark);
            Node* value = evaluate(body);
            if (!is_truth(value)) bad_type();
            unwind_bindings(mark);
            if (value == sym_true) ++count;
        }
        return truth(count == 1);
    }

    Node* const keep_going = q == Quantifier::All ? sym_true : sym_false;
    Node* value = keep_going;
    for (; c != nullptr; c = cdr(c)) {
        Node* const mark = binding_top;
        push_binding(var, car(c));
        activate_bindings(mark);
        value = evaluate(body);
        unwind_bindings(mark);
        if (value != keep_going) break;
    }
    if (!is_truth(value)) bad_type();
    return value;
}

Node* prim_all(Node* args) { return quantify(args, Quantifier::All); }
Node* prim_exist(Node* args) { return quantify(args, Quantifier::Exist); }
Node* prim_exist1(Node* args) { return quantify(args, Quantifier::Exist1); }

Node* prim_atom(Node* args) {
    Node* rest = args;
    Node* a = eval_arg(&rest);
    no_more_args(rest);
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
    Node* rest = args;
    Node* condition = eval_arg(&rest);
    if (!is_truth(condition)) bad_type();
    Node* then_expr = next_arg(&rest);
    Node* else_expr = rest != nullptr ? next_arg(&rest) : sym_nil();
    no_more_args(rest);
    return evaluate(condition == sym_true ? then_expr : else_expr);
}

Node* prim_cond(Node* args) {
    Node* rest = args;
    Node* result = sym_nil();
    while (rest != nullptr) {
        Node* clause = typed_arg(LIST, &rest);
        Node* parts = clause;
        Node* condition = eval_arg(&parts);
        if (condition == sym_true) {
            while (parts != nullptr) result = eval_arg(&parts);
            break;
        }
        if (condition != sym_false) raise_error("invalid boolean expression");
    }
    return result;
}

}  // namespace

void register_logic() {
    sym_true = xlenter("true");
    set_symbol_value(sym_true, sym_true);
    sym_false = xlenter("false");
    set_symbol_value(sym_false, sym_false);
    nil_symbol = xlenter("NIL");

    xlsubr("and", prim_and);
    xlsubr("or", prim_or);
    xlsubr("not", prim_not);
    xlsubr("eq", prim_eq);
    xlsubr("neq", prim_neq);
    xlsubr("equal", prim_equal);
    xlsubr("nequal", prim_nequal);
    xlsubr("leq", prim_leq);
    xlsubr("lt", prim_lt);
    xlsubr("geq", prim_geq);
    xlsubr("gt", prim_gt);
    xlsubr("ALL", prim_all);
    xlsubr("EXIST", prim_exist);
    xlsubr("EXIST1", prim_exist1);
    xlsubr("atom", prim_atom);
    xlsubr("if", prim_if);
    xlsubr("cond", prim_cond);
}

}  // namespace kx
