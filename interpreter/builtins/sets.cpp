// sets.cpp - set primitives; most also take relations and keep their kind.
#include "builtins/chain_lookup.h"
#include "builtins/collections.h"
#include "builtins/modules.h"
#include "builtins/primitive_table.h"
#include "eval/args.h"
#include "eval/comprehend.h"
#include "store/raise.h"
#include "store/store.h"

namespace kx {

namespace {

// Null is the empty collection and carries no kind, so it passes as either; a mapping is refused.
bool set_or_relation(const Node* value) {
    return value == nullptr || value->kind == SET || value->kind == REL;
}

bool set_relation_or_mapping(const Node* value) {
    return value == nullptr || value->kind == SET || value->kind == REL || value->kind == FF;
}

// The two operands of union, intersection and difference: two sets or two
// relations (the empty collection goes with either). Both are evaluated,
// then surplus, then the kinds.
struct SameKindSets {
    // Both stay protected for the life of the struct: a while b is evaluated, and the two of them
    // while callers build their result.
    Protected a, b;
    explicit SameKindSets(Node* args) {
        ArgCursor arg(args);
        a = arg.eval();
        b = arg.eval();
        arg.end();
        if (!set_or_relation(a.get()) || !set_or_relation(b.get())) raise_error("bad argument type");
        // Kinds can clash only when neither operand is empty, and a clash gets a different error
        // from an operand of the wrong type.
        if (a.get() != nullptr && b.get() != nullptr && a->kind != b->kind) raise_error("invalid argument");
    }
};

// The values gather in written order, repeats included; normalise_set then turns the chain into a
// set.
Node* prim_makeset(Node* args) {
    ChainBuilder out;
    ArgCursor arg(args);
    while (arg.more()) out.append(arg.eval());
    return normalise_set(out.head());
}

Node* prim_union(Node* args) {
    SameKindSets ops(args);
    // The first non-empty operand decides the kind: the empty collection joined with a relation
    // gives a relation. SET is the fallback when both are empty.
    const int32_t kind = ops.a.get() != nullptr ? ops.a->kind : (ops.b.get() != nullptr ? ops.b->kind : SET);
    ChainBuilder out;
    out.append_elements(ops.a.get());
    out.append_elements(ops.b.get());
    return with_head_kind(normalise_set(out.head()), kind);
}

// Elements of A kept when their presence in B is `wanted`, in A's order.
Node* filter_by_membership(Node* args, bool wanted) {
    SameKindSets ops(args);
    // Sized by A, since each element of A makes one lookup in B.
    ChainLookup in_b(ops.b.get(), KeyOf::Element, chain_length(ops.a.get()));
    ChainBuilder out;
    for (Node* c = ops.a.get(); c != nullptr; c = cdr(c)) {
        poll_interrupt();
        // With A holding 1 2 3 and B holding 2 3 4, intersection keeps 2 3 and difference keeps 1.
        // The result is a subsequence of A, so it needs no normalising.
        if ((in_b.find(car(c)) != nullptr) == wanted) out.append(car(c));
    }
    return with_head_kind(out.head(), ops.a.get() != nullptr ? ops.a->kind : SET);
}

Node* prim_intersection(Node* args) { return filter_by_membership(args, true); }
Node* prim_difference(Node* args) { return filter_by_membership(args, false); }

Node* prim_member(Node* args) {
    ArgCursor arg(args);
    Protected x(arg.eval());
    Node* s = arg.eval();
    if (!set_or_relation(s)) raise_error("bad argument type");
    arg.end();
    // Asking a non-empty relation about something that is not a pair is an error, not false. An
    // empty s has no kind to read, so any x simply gives false.
    if (s != nullptr && s->kind == REL && !is_pair(x.get())) raise_error("bad argument type");
    return truth(find_in_chain(s, KeyOf::Element, x.get()) != nullptr);
}

Node* prim_subset(Node* args) {
    ArgCursor arg(args);
    Protected a(arg.eval());
    Node* b = arg.eval();
    arg.end();
    Node* a0 = a.get();
    if (!set_or_relation(a0)) raise_error("bad argument type");
    // Since a is already known to be a set or relation, matching its kind also validates b. An
    // empty b passes here and the first lookup then gives false.
    if (a0 != nullptr && b != nullptr && b->kind != a0->kind) raise_error("bad argument type");
    // An empty a has no kind to compare, so b is checked by itself; even though the answer would
    // be true, a mapping or an integer is refused.
    if (a0 == nullptr && !set_or_relation(b)) raise_error("bad argument type");
    ChainLookup in_b(b, KeyOf::Element, chain_length(a0));
    for (Node* c = a0; c != nullptr; c = cdr(c)) {
        poll_interrupt();
        if (in_b.find(car(c)) == nullptr) return sym_false;
    }
    return sym_true;
}

Node* prim_card(Node* args) {
    ArgCursor arg(args);
    Node* s = arg.eval();
    if (!set_or_relation(s)) raise_error("bad argument type");
    arg.end();
    // The chain length is the cardinality because a set or relation holds no duplicates.
    return make_int(chain_length(s));
}

// Unlike the other tests here, this one also accepts a mapping.
Node* prim_isempty(Node* args) {
    ArgCursor arg(args);
    Node* s = arg.eval();
    arg.end();
    if (!set_relation_or_mapping(s)) raise_error("bad argument type");
    return truth(s == nullptr);
}

// Fetches the operand of `the` and `choice`: evaluated, kind, surplus.
Node* selection_operand(Node* args) {
    ArgCursor arg(args);
    Node* s = arg.eval();
    if (!set_or_relation(s)) raise_error("bad argument type");
    arg.end();
    if (s == nullptr) raise_error("invalid argument");
    // The operand is returned unprotected, so callers must read it before anything is evaluated or
    // allocated.
    return s;
}

Node* prim_the(Node* args) {
    Node* s = selection_operand(args);
    // The empty case has already been refused, so passing this test means exactly one element.
    if (cdr(s) != nullptr) raise_error("invalid argument");
    return car(s);
}

// Takes the first element in chain order, so the same chain gives the same choice each time.
Node* prim_choice(Node* args) { return car(selection_operand(args)); }

Node* prim_big_union(Node* args) { return join_members(args, SET, JoinedInto::Set); }

Node* prim_set(Node* args) { return normalise_set(comprehend(args)); }

Node* prim_inseg(Node* args) {
    ArgCursor arg(args);
    const int32_t n = arg.eval_int();
    arg.end();
    ChainBuilder out;
    // For n of zero or less the loop never runs and the result is null, the empty set.
    for (int32_t i = 1; i <= n; ++i) {
        poll_interrupt();
        // The integers arrive distinct and ascending and the chain is built as a SET, so
        // normalise_set is not called: n of 3 gives 1 2 3.
        out.append(make_int(i), SET);
        if (i == n) break;  // n may be the largest INT
    }
    return out.head();
}

const PrimitiveRow kSets[] = {
    {"makeset", prim_makeset, {0, kMany}},
    {"union", prim_union, {2, 2}},
    {"intersection", prim_intersection, {2, 2}},
    {"difference", prim_difference, {2, 2}},
    {"member", prim_member, {2, 2}},
    {"subset", prim_subset, {2, 2}},
    {"card", prim_card, {1, 1}},
    {"isempty", prim_isempty, {1, 1}},
    {"the", prim_the, {1, 1}},
    {"choice", prim_choice, {1, 1}},
    {"UNION", prim_big_union, {1, 1}},
    {"set", prim_set, {2, kMany}, BinderShape::Comprehension},
    {"inseg", prim_inseg, {1, 1}},
};

}  // namespace

void register_sets() {
    // Interned ahead of the rows, which fixes its place in the symbol list relative to this
    // module's primitives.
    intern("empty");
    register_rows(kSets);
}

}  // namespace kx
