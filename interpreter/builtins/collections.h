// collections.h - normalisers shared by the set, mapping and relation modules.
#pragma once

#include "kowlix.h"

namespace kx {

// Each changes the fresh chain it is given in place (first occurrence kept,
// chain order kept) and sets the head kind; returns the head.
Node* normalise_set(Node* chain);
Node* normalise_ff(Node* chain);
Node* normalise_rel(Node* chain);

}  // namespace kx
