// collections.cpp - the normalisers of sets, mappings and relations, and the
// chain helpers the collection primitives share.
#include "builtins/collections.h"

#include "builtins/chain_lookup.h"
#include "eval/args.h"
#include "store/raise.h"
#include "store/store.h"

namespace kx {

namespace {

// The whole chain is checked before the caller writes to it, so a non-pair at the end raises with
// the head kind and every link still as they were.
void require_pairs(Node* chain) {
    for (Node* c = chain; c != nullptr; c = cdr(c)) {
        poll_interrupt();
        if (!is_pair(car(c))) raise_error("bad argument type");
    }
}

}  // namespace

// The head is the first occurrence of its own key and is never dropped, so the pointer passed in
// is still the head afterwards: a, b, a becomes a, b.
Node* normalise_set(Node* chain) {
    if (chain == nullptr) return nullptr;
    chain->kind = SET;
    drop_later_duplicates(chain, KeyOf::Element);
    return chain;
}

Node* normalise_ff(Node* chain) {
    if (chain == nullptr) return nullptr;
    require_pairs(chain);
    chain->kind = FF;
    drop_later_duplicates(chain, KeyOf::PairLeft);
    return chain;
}

// Whole pairs are compared, so (1 2) and (1 3) both stay, where normalise_ff would keep only (1
// 2).
Node* normalise_rel(Node* chain) {
    if (chain == nullptr) return nullptr;
    require_pairs(chain);
    normalise_set(chain);
    // Must follow normalise_set, which leaves the head marked SET.
    chain->kind = REL;
    return chain;
}

// The kind test on the head cell means a two-element SET is not a pair.
bool is_pair(const Node* value) {
    if (value == nullptr || value->kind != LIST) return false;
    const Node* second = cdr(value);
    return second != nullptr && second->kind == LIST && cdr(second) == nullptr;
}

Node* make_pair(Node* left, Node* right) {
    // With two free cells at hand neither take needs a collection, so left and right can go
    // unprotected here; otherwise left must be held while the tail is allocated.
    if (free_list != nullptr && free_list->second.node != nullptr && !allocation_checked) {
        Node* tail = take_free_cell(LIST);
        tail->first.node = right;
        Node* pair = take_free_cell(LIST);
        pair->first.node = left;
        pair->second.node = tail;
        return pair;
    }
    Protected l(left);
    Protected tail(cons(right, nullptr));
    return cons(l.get(), tail.get());
}

Node* chain_cell_at(Node* chain, int32_t position) {
    // Without this test a position of 0 would skip the loop and answer the first cell.
    if (position < 1) return nullptr;
    Node* cell = chain;
    while (cell != nullptr && position > 1) {
        cell = cdr(cell);
        --position;
    }
    return cell;
}

Node* element_at(Node* chain, int32_t position) {
    Node* cell = chain_cell_at(chain, position);
    if (cell == nullptr) raise_error("invalid argument");
    return car(cell);
}

Node* join_members(Node* args, int32_t kind, JoinedInto result) {
    ArgCursor arg(args);
    Protected members(arg.eval(kind));
    arg.end();
    ChainBuilder out;
    for (Node* c = members.get(); c != nullptr; c = cdr(c)) {
        Node* member = car(c);
        // A null member is the empty collection of whichever kind and adds nothing.
        if (member != nullptr && member->kind != kind) raise_error("invalid argument");
        out.append_elements(member);
    }
    // For UNION, members {1 2} and {2 3} gather as 1, 2, 2, 3 and normalise to 1, 2, 3; CONC keeps
    // the repeat.
    return result == JoinedInto::Set ? normalise_set(out.head()) : out.head();
}

void eval_pair_form(ArgCursor& arg, Protected& left, Protected& right) {
    ArgCursor form(arg.fetch(LIST));
    left = form.eval();
    right = form.eval();
    form.end();
}

Node* sequence_update(Node* sequence, Node* mapping) {
    Protected s(sequence), m(mapping);
    ChainBuilder copy;
    for (Node* c = s.get(); c != nullptr; c = cdr(c)) copy.append(car(c));
    // No allocation below: the copy's cells are written in place.
    for (Node* c = m.get(); c != nullptr; c = cdr(c)) {
        Node* key = pair_left(car(c));
        if (key == nullptr || key->kind != INT) raise_error("bad argument type");
        // Positions refer to the copy: (a b c) with the pair (2 x) gives (a x c), and key 0 or 4
        // raises, leaving the original sequence unchanged.
        Node* cell = chain_cell_at(copy.head(), key->first.value);
        if (cell == nullptr) raise_error("list index out of range");
        cell->first.node = pair_right(car(c));
    }
    return copy.head();
}

}  // namespace kx
