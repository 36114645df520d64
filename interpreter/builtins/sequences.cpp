// sequences.cpp - sequence primitives: construction, positional access,
// projections of tuples, concatenation, update by position and the right fold.
#include <new>
#include <vector>

#include "builtins/collections.h"
#include "builtins/modules.h"
#include "builtins/primitive_table.h"
#include "eval/args.h"
#include "eval/comprehend.h"
#include "eval/eval.h"
#include "store/raise.h"
#include "store/store.h"

namespace kx {

namespace {

// The fold symbols bound by `reduce`: the accumulator (one blank) and the
// element (two blanks). The reader never makes such names.
Node* fold_accumulator = nullptr;
Node* fold_element = nullptr;

// A fresh LIST chain of the chain's elements in reverse order.
Node* reversed(Node* chain) {
    Protected source(chain), result;
    for (Node* c = source.get(); c != nullptr; c = cdr(c)) result = cons(car(c), result.get());
    return result.get();
}

// The collections `reduce` folds: every kind but the mapping.
bool sequence_set_or_relation(const Node* value) {
    return value == nullptr || value->kind == LIST || value->kind == SET || value->kind == REL;
}

Node* list_of_values(Node* args) {
    ChainBuilder out;
    ArgCursor arg(args);
    while (arg.more()) out.append(arg.eval());
    return out.head();
}

Node* prim_null(Node* args) {
    ArgCursor arg(args);
    Node* x = arg.eval();
    arg.end();
    return truth(x == nullptr);
}

Node* prim_length(Node* args) {
    ArgCursor arg(args);
    Node* s = arg.eval(LIST);
    arg.end();
    return make_int(chain_length(s));
}

Node* prim_append(Node* args) {
    if (args == nullptr || cdr(args) == nullptr) raise_error("too few arguments");
    ChainBuilder out;
    ArgCursor arg(args);
    while (arg.more()) {
        Protected s(arg.eval(LIST));
        out.append_elements(s.get());
    }
    return out.head();
}

Node* prim_reverse(Node* args) {
    ArgCursor arg(args);
    Protected s(arg.eval(LIST));
    arg.end();
    return reversed(s.get());
}

Node* prim_cons(Node* args) {
    ArgCursor arg(args);
    Protected x(arg.eval());
    Protected s(arg.eval(LIST));
    arg.end();
    return cons(x.get(), s.get());
}

// `hd` and `tl` accept a FUN: its formal list and its body cell.
Node* head_or_tail_argument(Node* args) {
    ArgCursor arg(args);
    Node* s = arg.eval();
    if (s != nullptr && s->kind != LIST && s->kind != FUN) raise_error("bad argument type");
    arg.end();
    if (s == nullptr) raise_error("invalid argument");
    return s;
}

Node* prim_hd(Node* args) { return car(head_or_tail_argument(args)); }
Node* prim_tl(Node* args) { return cdr(head_or_tail_argument(args)); }

Node* prim_elems(Node* args) {
    ArgCursor arg(args);
    Protected s(arg.eval(LIST));
    arg.end();
    ChainBuilder out;
    out.append_elements(s.get());
    return normalise_set(out.head());
}

Node* prim_inds(Node* args) {
    ArgCursor arg(args);
    Node* s = arg.eval(LIST);
    arg.end();
    const int32_t n = chain_length(s);
    ChainBuilder out;
    for (int32_t i = 1; i <= n; ++i) out.append(make_int(i));
    return out.head();
}

Node* prim_nth(Node* args) {
    ArgCursor arg(args);
    const int32_t position = arg.eval_int();
    if (position <= 0) raise_error("invalid argument");
    Node* s = arg.eval(LIST);
    arg.end();
    return element_at(s, position);
}

template <int32_t Position>
Node* prim_ordinal(Node* args) {
    ArgCursor arg(args);
    Node* s = arg.eval(LIST);
    arg.end();
    return element_at(s, Position);
}

// The empty tuple is a sequence too short for any projection, so it gives
// "invalid argument" like `first` does; other non-sequences are "wrong type".
template <int32_t Position>
Node* prim_projection(Node* args) {
    ArgCursor arg(args);
    Node* t = untag(arg.eval_plain());
    arg.end();
    if (t != nullptr && t->kind != LIST) raise_error("wrong type");
    return element_at(t, Position);
}

Node* prim_pair(Node* args) {
    ArgCursor arg(args);
    Protected a(arg.eval());
    Protected b(arg.eval());
    arg.end();
    return make_pair(a.get(), b.get());
}

Node* prim_plusq(Node* args) {
    ArgCursor arg(args);
    Protected s(arg.eval(LIST));
    Protected m(arg.eval(FF));
    arg.end();
    return sequence_update(s.get(), m.get());
}

Node* prim_conc(Node* args) { return join_members(args, LIST, JoinedInto::List); }

// (reduce e f coll): the right fold f(x1, f(x2, ... f(xn, e))) in coll's
// chain order. Each step evaluates the one call form (f element accumulator),
// its two fold symbols bound to the step's element and to the value so far.
Node* prim_reduce(Node* args) {
    ArgCursor arg(args);
    Protected accumulator(arg.eval());
    Node* f = arg.fetch(SYM);
    Protected coll(arg.eval());
    arg.end();
    Node* c0 = coll.get();
    if (!sequence_set_or_relation(c0)) raise_error("bad argument type");
    if (c0 == nullptr) return accumulator.get();
    // The elements from the last, outside the store: the collection, which
    // no program changes in place, keeps them alive.
    std::vector<Node*> elements;
    try {
        elements.reserve(static_cast<std::size_t>(chain_length(c0)));
        for (Node* c = c0; c != nullptr; c = cdr(c)) elements.push_back(car(c));
    } catch (const std::bad_alloc&) {
        raise_error("insufficient node space");
    }
    Protected call(cons(f, cons(fold_element, cons(fold_accumulator, nullptr))));
    // Bound once for the whole fold; each step gives the bindings its values.
    BindingScope steps;
    steps.bind(fold_element, elements.back());
    steps.bind(fold_accumulator, accumulator.get());
    steps.activate();
    for (auto e = elements.rbegin(); e != elements.rend(); ++e) {
        poll_interrupt();  // f may be a primitive, whose application does not poll
        set_symbol_value(fold_element, *e);
        set_symbol_value(fold_accumulator, accumulator.get());
        accumulator = evaluate(call.get());
    }
    return accumulator.get();
}

const PrimitiveRow kSequences[] = {
    {"list", list_of_values, {0, kMany}},
    {"makeseq", list_of_values, {0, kMany}},
    {"null", prim_null, {1, 1}},
    {"length", prim_length, {1, 1}},
    {"append", prim_append, {2, kMany}},
    {"reverse", prim_reverse, {1, 1}},
    {"cons", prim_cons, {2, 2}},
    {"hd", prim_hd, {1, 1}},
    {"head", prim_hd, {1, 1}},
    {"tl", prim_tl, {1, 1}},
    {"tail", prim_tl, {1, 1}},
    {"elems", prim_elems, {1, 1}},
    {"inds", prim_inds, {1, 1}},
    {"nth", prim_nth, {2, 2}},
    {"el", prim_nth, {2, 2}},
    {"plusq", prim_plusq, {2, 2}},
    {"CONC", prim_conc, {1, 1}},
    {"seq", comprehend, {2, kMany}, BinderShape::Comprehension},
    {"reduce", prim_reduce, {3, 3}},
    {"pair", prim_pair, {2, 2}},
    {"first", prim_ordinal<1>, {1, 1}},
    {"second", prim_ordinal<2>, {1, 1}},
    {"third", prim_ordinal<3>, {1, 1}},
    {"fourth", prim_ordinal<4>, {1, 1}},
    {"fifth", prim_ordinal<5>, {1, 1}},
    {"p1", prim_projection<1>, {1, 1}},
    {"p2", prim_projection<2>, {1, 1}},
    {"p3", prim_projection<3>, {1, 1}},
    {"p4", prim_projection<4>, {1, 1}},
    {"p5", prim_projection<5>, {1, 1}},
    {"p6", prim_projection<6>, {1, 1}},
    {"p7", prim_projection<7>, {1, 1}},
};

}  // namespace

void register_sequences() {
    fold_accumulator = intern(" ");
    fold_element = intern("  ");
    register_rows(kSequences);
}

}  // namespace kx
