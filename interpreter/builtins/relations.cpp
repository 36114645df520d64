// relations.cpp - relation primitives: explicit and comprehended relations,
// domain, range, and restriction and subtraction of the domain by a set.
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

bool relation_or_mapping(const Node* value) {
    return value == nullptr || value->kind == REL || value->kind == FF;
}

Node* prim_makerel(Node* args) {
    ChainBuilder out;
    ArgCursor arg(args);
    while (arg.more()) {
        Protected left, right;
        eval_pair_form(arg, left, right);
        out.append(make_pair(left.get(), right.get()));
    }
    return with_head_kind(normalise_set(out.head()), REL);
}

Node* prim_rel(Node* args) { return normalise_rel(comprehend(args)); }

// The set of the left (or right) values of a relation's pairs.
Node* projected_set(Node* args, bool left) {
    ArgCursor arg(args);
    Protected r(arg.eval());
    arg.end();
    if (!relation_or_mapping(r.get())) raise_error("bad argument type");
    ChainBuilder out;
    for (Node* c = r.get(); c != nullptr; c = cdr(c)) {
        poll_interrupt();
        out.append(left ? pair_left(car(c)) : pair_right(car(c)));
    }
    return normalise_set(out.head());
}

Node* prim_dom(Node* args) { return projected_set(args, true); }
Node* prim_ran(Node* args) { return projected_set(args, false); }

// New pairs of R whose left value's presence in S is `wanted`; R's kind.
Node* restricted(Node* args, bool wanted) {
    ArgCursor arg(args);
    Protected r(arg.eval());
    Protected s(arg.eval(SET));
    arg.end();
    if (!relation_or_mapping(r.get())) raise_error("bad argument type");
    ChainLookup in_s(s.get(), KeyOf::Element, chain_length(r.get()));
    ChainBuilder out;
    for (Node* c = r.get(); c != nullptr; c = cdr(c)) {
        poll_interrupt();
        Node* pair = car(c);
        if ((in_s.find(pair_left(pair)) != nullptr) == wanted) {
            out.append(make_pair(pair_left(pair), pair_right(pair)));
        }
    }
    // Only a non-empty R gives pairs, so only then is its kind read.
    if (out.head() != nullptr) out.head()->kind = r->kind;
    return out.head();
}

Node* prim_dr(Node* args) { return restricted(args, true); }
Node* prim_ds(Node* args) { return restricted(args, false); }

const PrimitiveRow kRelations[] = {
    {"makerel", prim_makerel, {0, kMany}},
    {"dom", prim_dom, {1, 1}},
    {"ran", prim_ran, {1, 1}},
    {"dr", prim_dr, {2, 2}},
    {"rel", prim_rel, {2, kMany}, BinderShape::Comprehension},
    {"ds", prim_ds, {2, 2}},
};

}  // namespace

void register_relations() {
    register_rows(kRelations);
}

}  // namespace kx
