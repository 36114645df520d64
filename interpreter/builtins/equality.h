// equality.h - the two equalities of the system and the truth symbols.
#pragma once

#include "kowlix.h"

namespace kx {

// Identity-level equality; never allocates, never fails.
int node_eq(Node* a, Node* b);
// Structural equality (order-insensitive for SET, REL, FF); never allocates.
int node_equal(Node* a, Node* b);

// The self-valued Boolean symbols, interned by the logic registration.
extern Node* sym_true;
extern Node* sym_false;
inline Node* truth(bool b) { return b ? sym_true : sym_false; }

}  // namespace kx
