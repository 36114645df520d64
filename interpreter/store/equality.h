// equality.h - the two equalities of the system and the order of INTs and STRs.
#pragma once

#include "store/store.h"

namespace kx {

// Identity-level equality; never allocates, never fails.
int node_eq(Node* a, Node* b);
// Structural equality (order-insensitive for SET, REL, FF); never allocates.
int node_equal(Node* a, Node* b);

// Three-way order of two INTs or of two STRs (the caller has checked that
// both are of one of these kinds): signed integers; texts byte by byte as
// unsigned values, a proper prefix first. Negative, zero or positive.
int compare_ordered(const Node* a, const Node* b);

}  // namespace kx
