// chain_lookup.h - finding the elements of a chain that equal a value: by an
// index where that pays, by walking the chain where it does not.
//
// Whichever way, the answer is the one the walk gives: the first cell in
// chain order whose key is node_equal to the value, the chain's key first.
// The chain stays the only record of order and sharing; an index only finds
// the cell sooner. A chain goes unindexed when it is short, when few
// questions will be asked, or when one of its keys has no node_hash (too
// deep or too large): such a key meets node_equal exactly as on the walk.
#pragma once

#include <cstdint>

#include "builtins/collections.h"
#include "store/element_index.h"
#include "store/store.h"

namespace kx {

// What a chain element is looked up by: itself (sets, relations), or its
// left value (the keys of a mapping).
enum class KeyOf { Element, PairLeft };

inline Node* key_of(Node* element, KeyOf key) { return key == KeyOf::Element ? element : pair_left(element); }

// Drops in place every cell whose key equals the key of an earlier cell:
// the first of equal elements stays, and the chain keeps its order.
void drop_later_duplicates(Node* chain, KeyOf key);

// Questions about one chain. The chain must not change while it is asked
// but by cells appended at its end and passed to append(); its nodes must
// stay reachable from a root meanwhile (a Protected local, an argument).
// Evaluation between the questions may change values in place: the index
// is then built again from the chain.
class ChainLookup {
public:
    // expected_queries: about how many finds will follow.
    ChainLookup(Node* chain, KeyOf key, int64_t expected_queries);
    ChainLookup(const ChainLookup&) = delete;
    ChainLookup& operator=(const ChainLookup&) = delete;

    // The first cell whose key equals x, or null.
    Node* find(Node* x);
    // cell has just been linked in at the end of the chain (the chain's
    // first cell when it was empty).
    void append(Node* cell);

private:
    enum class Mode { Walk, Indexed, WalkForGood };

    Node* head_;
    KeyOf key_;
    int64_t length_ = 0;
    Mode mode_ = Mode::Walk;
    uint64_t generation_ = 0;
    ElementIndex index_;

    Node* walk(Node* x) const;
    void build_index();
};

// The first cell of chain whose key equals x, as ChainLookup::find answers,
// for a one-off question (member, ap). A chain asked about more than once
// keeps an index between the calls, for as long as no collection has run
// and no value has been changed in place.
Node* find_in_chain(Node* chain, KeyOf key, Node* x);

}  // namespace kx
