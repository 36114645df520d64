// collections.h - normalisers and chain helpers shared by the sequence, set,
// mapping and relation modules.
//
// Chain layout: a non-empty collection is a chain of cells linked through the
// second field, each cell's first field one element. The head cell carries the
// collection's kind (LIST, SET, REL or FF); every later cell is a LIST. The
// empty collection is the null reference. A pair (element of a REL or FF) is a
// two-cell LIST: left value or key, then right value or value.
#pragma once

#include <cstdint>

#include "eval/args.h"
#include "kowlix.h"
#include "store/store.h"

namespace kx {

// Each changes the fresh chain it is given in place (first occurrence kept,
// chain order kept) and sets the head kind; returns the head. Only ever
// applied to a chain built for the purpose a moment before.
Node* normalise_set(Node* chain);
// Keys compared; raises "bad argument type" before changing anything when an
// element is not a pair (later readers take the key and value unexamined).
Node* normalise_ff(Node* chain);
// As normalise_set with the head kind REL; refuses non-pairs as normalise_ff.
Node* normalise_rel(Node* chain);

// True for a two-cell LIST, the shape of a relation or mapping element.
bool is_pair(const Node* value);
inline Node* pair_left(const Node* pair) { return pair->first.node; }
inline Node* pair_right(const Node* pair) { return pair->second.node->first.node; }
// A new pair (left right); both values are shared, not copied.
Node* make_pair(Node* left, Node* right);

// The chain itself with its head cell given the kind (null stays null).
inline Node* with_head_kind(Node* chain, int32_t kind) {
    if (chain != nullptr) chain->kind = kind;
    return chain;
}

// Positional update shared by `plusq` and the sequence form of `plus`: a copy
// of the sequence with element i replaced by v for every pair (i v) of the
// mapping. "bad argument type" for a key that is not an INT, "list index out
// of range" for a key that is not a position.
Node* sequence_update(Node* sequence, Node* mapping);

// The cell at position `position` (counting from 1) of a chain, or null when
// the chain is shorter or the position is below 1.
Node* chain_cell_at(Node* chain, int32_t position);
// The element at that position; "invalid argument" when there is none.
Node* element_at(Node* chain, int32_t position);

// How join_members returns the elements it gathers: normalised into a SET
// (UNION) or concatenated as they come into a LIST (CONC).
enum class JoinedInto { Set, List };

// (UNION ss) and (CONC ss): ss is evaluated and must be of `kind`, then
// surplus; the elements of every member follow in ss's order, each member
// first checked to be of `kind` too ("invalid argument" otherwise).
Node* join_members(Node* args, int32_t kind, JoinedInto result);

// Reads one pair form (left right) of makeff or makerel: the form must be a
// list ("bad argument type"); left is evaluated, then right, then surplus.
void eval_pair_form(ArgCursor& arg, Protected& left, Protected& right);

}  // namespace kx
