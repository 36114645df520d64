// mappings.cpp - finite-mapping primitives: construction, application with a
// lazy default, and override (also positional, on sequences).
#include "builtins/chain_lookup.h"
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

// The operands `ap` and `plus` take as their first: a mapping or a sequence.
bool mapping_or_sequence(const Node* value) {
    return value == nullptr || value->kind == FF || value->kind == LIST;
}

Node* prim_makeff(Node* args) {
    ChainBuilder out;
    ChainLookup keys(nullptr, KeyOf::PairLeft, chain_length(args));
    ArgCursor arg(args);
    while (arg.more()) {
        Protected key, value;
        eval_pair_form(arg, key, value);
        if (Node* earlier = keys.find(key.get())) {
            // A tagged key has no display form of its own: show its plain value.
            raise_error_with_form("invalid argument (duplicated key in mapping)", untag(pair_left(car(earlier))));
        }
        out.append(make_pair(key.get(), value.get()));
        keys.append(out.tail());
    }
    return with_head_kind(out.head(), FF);
}

// (ff x s e [p]): x itself is bound to each element of s in turn; nothing in
// e or p is renamed. The key of each pair is the element.
Node* prim_ff(Node* args) {
    ArgCursor arg(args);
    Node* x = arg.fetch(SYM);
    Protected s(arg.eval(SET));
    Node* e = arg.fetch();
    Node* p = arg.more() ? arg.fetch() : sym_true;
    arg.end();
    ChainBuilder out;
    BindingScope scope;
    for (Node* c = s.get(); c != nullptr; c = cdr(c)) {
        // Neither e nor p need apply anything: the loop polls for itself.
        poll_interrupt();
        Node* a = car(c);
        scope.rebind(x, a);
        Node* admitted = evaluate(p);
        if (!is_truth(admitted)) raise_error("bad argument type");
        if (admitted == sym_true) {
            Protected value(evaluate(e));
            out.append(make_pair(a, value.get()));
        }
    }
    return with_head_kind(out.head(), FF);
}

Node* prim_ff1(Node* args) { return normalise_ff(comprehend(args)); }

// Mapping application, or positional access when f is a non-empty sequence.
Node* prim_ap(Node* args) {
    ArgCursor arg(args);
    Protected f(arg.eval());
    Node* f0 = f.get();
    if (!mapping_or_sequence(f0)) raise_error("invalid argument");
    if (f0 == nullptr || f0->kind == FF) {
        Node* k = arg.eval();
        Node* d = nullptr;
        if (arg.more()) {
            d = arg.fetch();
            arg.end();
        }
        if (Node* cell = find_in_chain(f.get(), KeyOf::PairLeft, k)) return pair_right(car(cell));
        return evaluate(d);
    }
    const int32_t position = arg.eval_int();
    if (position < 1) raise_error("invalid argument");
    arg.end();
    return element_at(f.get(), position);
}

// f overridden by g: keys of both take g's value at f's position; keys only
// in g follow in g's order.
Node* override(Node* f, Node* g) {
    ChainBuilder out;
    out.append_pair_copies(f);
    ChainLookup copied(out.head(), KeyOf::PairLeft, chain_length(g));
    for (Node* c = g; c != nullptr; c = cdr(c)) {
        poll_interrupt();
        Node* pair = car(c);
        if (Node* cell = copied.find(pair_left(pair))) {
            cdr(car(cell))->first.node = pair_right(pair);
        } else {
            out.append(make_pair(pair_left(pair), pair_right(pair)));
            copied.append(out.tail());
        }
    }
    return with_head_kind(out.head(), FF);
}

Node* prim_plus(Node* args) {
    ArgCursor arg(args);
    Protected f(arg.eval());
    if (!mapping_or_sequence(f.get())) raise_error("invalid argument");
    Protected g(arg.eval(FF));
    arg.end();
    if (f.get() == nullptr || f->kind == FF) return override(f.get(), g.get());
    return sequence_update(f.get(), g.get());
}

const PrimitiveRow kMappings[] = {
    {"makeff", prim_makeff, {0, kMany}},
    {"ff", prim_ff, {3, 4}, BinderShape::Ff},
    {"ff1", prim_ff1, {2, kMany}, BinderShape::Comprehension},
    {"ap", prim_ap, {2, 3}},
    {"plus", prim_plus, {2, 2}},
};

}  // namespace

void register_mappings() {
    register_rows(kMappings);
}

}  // namespace kx
