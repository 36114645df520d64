// equality.h - the two equalities of the system and the order of INTs and STRs.
#pragma once

#include "store/store.h"

namespace kx {

// Identity-level equality; never allocates, never fails.
int node_eq(Node* a, Node* b);
// Structural equality (order-insensitive for SET, REL, FF); takes no cell of
// the store (a long unordered chain is matched through an index outside it).
// Two integers, what searches compare most, are settled inline.
int node_equal_walk(Node* a, Node* b);
inline int node_equal(Node* a, Node* b) {
    if (a == b) return 1;
    if (a != nullptr && b != nullptr && a->kind == INT && b->kind == INT) return a->first.value == b->first.value;
    return node_equal_walk(a, b);
}

// Three-way order of two INTs or of two STRs (the caller has checked that
// both are of one of these kinds): signed integers; texts byte by byte as
// unsigned values, a proper prefix first. Negative, zero or positive.
int compare_ordered(const Node* a, const Node* b);

}  // namespace kx
