// chain_lookup.cpp - indexed and walked searches of chains, and the indexes
// kept for chains that member and ap are asked about again and again.
#include "builtins/chain_lookup.h"

#include <array>
#include <memory>
#include <new>
#include <vector>

#include "store/equality.h"
#include "store/node_hash.h"
#include "store/raise.h"

namespace kx {

namespace {

// Below these an index costs more than it saves (bench/collections_bench.cpp):
// a chain this long, and this many questions about it.
constexpr int64_t kIndexedLength = 16;
constexpr int64_t kIndexedQueries = 8;

Node* walk_chain(Node* chain, KeyOf key, Node* x) {
    for (Node* c = chain; c != nullptr; c = cdr(c)) {
        poll_interrupt();
        if (node_equal(key_of(car(c), key), x)) return c;
    }
    return nullptr;
}

void drop_by_walk(Node* chain, KeyOf key) {
    for (Node* a = chain; a != nullptr; a = cdr(a)) {
        Node* trailing = a;
        for (Node* d = cdr(a); d != nullptr; d = cdr(d)) {
            poll_interrupt();
            if (node_equal(key_of(car(a), key), key_of(car(d), key))) {
                trailing->second.node = cdr(d);
            } else {
                trailing = d;
            }
        }
    }
}

// The hashes of every key of the chain, in chain order; false (and hashes
// left incomplete) when a key has none. The kind of key is a template
// argument, so that the loop does not test it at every element.
template <KeyOf Key>
bool hash_keys(Node* chain, uint64_t* hashes) {
    for (Node* c = chain; c != nullptr; c = cdr(c)) {
        poll_interrupt();
        const std::optional<uint64_t> h = node_hash(key_of(car(c), Key));
        if (!h) return false;
        *hashes++ = *h;
    }
    return true;
}

template <KeyOf Key>
void drop_indexed(Node* chain, std::size_t length) {
    // Every hash first: a chain with a key that has none is left to the
    // walk whole, so that it meets the comparisons it always met.
    const auto hashes = std::make_unique_for_overwrite<uint64_t[]>(length);
    if (!hash_keys<Key>(chain, hashes.get())) return drop_by_walk(chain, Key);
    ElementIndex kept;
    kept.reserve(length);
    Node* trailing = nullptr;  // the last kept cell; the first cell is always kept
    std::size_t i = 0;
    for (Node* c = chain; c != nullptr; c = cdr(c), ++i) {
        poll_interrupt();
        if (kept.find_or_add(hashes[i], key_of(car(c), Key), c) != nullptr) {
            trailing->second.node = cdr(c);
        } else {
            trailing = c;
        }
    }
}

// Fills index with every key of the chain; false when a key has no hash.
bool index_chain(ElementIndex& index, Node* chain, KeyOf key, int64_t length) {
    index.reserve(static_cast<std::size_t>(length));
    for (Node* c = chain; c != nullptr; c = cdr(c)) {
        poll_interrupt();
        Node* k = key_of(car(c), key);
        const std::optional<uint64_t> h = node_hash(k);
        if (!h) return false;
        index.add(*h, k, c);
    }
    return true;
}

}  // namespace

void drop_later_duplicates(Node* chain, KeyOf key) {
    const int64_t length = chain_length(chain);
    if (length < kIndexedLength) return drop_by_walk(chain, key);
    try {
        if (key == KeyOf::Element)
            drop_indexed<KeyOf::Element>(chain, static_cast<std::size_t>(length));
        else
            drop_indexed<KeyOf::PairLeft>(chain, static_cast<std::size_t>(length));
    } catch (const std::bad_alloc&) {
        // What was dropped so far would have been dropped anyway.
        drop_by_walk(chain, key);
    }
}

ChainLookup::ChainLookup(Node* chain, KeyOf key, int64_t expected_queries) : head_(chain), key_(key) {
    // A few questions are answered by the walk; the length is not even needed.
    if (expected_queries < kIndexedQueries) {
        mode_ = Mode::WalkForGood;
        return;
    }
    length_ = chain_length(chain);
    if (length_ >= kIndexedLength) build_index();
}

void ChainLookup::build_index() {
    index_.clear();
    mode_ = Mode::WalkForGood;
    try {
        if (!index_chain(index_, head_, key_, length_)) {
            index_.clear();
            return;
        }
    } catch (const std::bad_alloc&) {
        index_.clear();
        return;
    }
    generation_ = value_generation;
    mode_ = Mode::Indexed;
}

Node* ChainLookup::walk(Node* x) const { return walk_chain(head_, key_, x); }

Node* ChainLookup::find(Node* x) {
    // Evaluation since the index was made may have changed a key in place.
    if (mode_ == Mode::Indexed && generation_ != value_generation) build_index();
    if (mode_ == Mode::Indexed) {
        if (const std::optional<uint64_t> h = node_hash(x)) {
            const ElementIndex::Entry* e = index_.find(*h, x);
            return e != nullptr ? e->item : nullptr;
        }
    }
    return walk(x);
}

void ChainLookup::append(Node* cell) {
    if (head_ == nullptr) head_ = cell;
    ++length_;
    if (mode_ == Mode::Walk) {
        if (length_ >= kIndexedLength) build_index();
        return;
    }
    // A stale index is made again from the whole chain at the next find.
    if (mode_ != Mode::Indexed || generation_ != value_generation) return;
    Node* k = key_of(car(cell), key_);
    const std::optional<uint64_t> h = node_hash(k);
    try {
        if (h) {
            index_.add(*h, k, cell);
            return;
        }
    } catch (const std::bad_alloc&) {
    }
    index_.clear();
    mode_ = Mode::WalkForGood;
}

namespace {

// An index kept between calls for one chain. Valid while both generations
// are those it was made under: no collection can have freed the chain and
// handed its cells out again, and no value can have changed in place.
struct RememberedIndex {
    Node* head = nullptr;
    KeyOf key = KeyOf::Element;
    uint64_t store_at = 0;
    uint64_t values_at = 0;
    uint64_t last_use = 0;
    enum class State { Free, AskedOnce, Indexed, Unindexable } state = State::Free;
    ElementIndex index;

    bool holds(Node* chain, KeyOf k) const {
        return state != State::Free && head == chain && key == k && store_at == store_generation &&
               values_at == value_generation;
    }
};

// A chain is indexed the second time it is asked about: one question is
// answered faster by the walk than by making an index.
std::array<RememberedIndex, 4> remembered;
uint64_t use_clock = 0;

// A chain that a collection still reaches keeps every cell, so its index
// holds in the store the collection leaves.
void keep_reached_indexes() {
    for (RememberedIndex& r : remembered) {
        if (r.state != RememberedIndex::State::Free && r.store_at == store_generation &&
            survives_collection(r.head))
            r.store_at = store_generation + 1;
    }
}

RememberedIndex& slot_to_reuse() {
    RememberedIndex* oldest = &remembered[0];
    for (RememberedIndex& r : remembered) {
        if (r.state == RememberedIndex::State::Free || !r.holds(r.head, r.key)) return r;
        if (r.last_use < oldest->last_use) oldest = &r;
    }
    return *oldest;
}

}  // namespace

Node* find_in_chain(Node* chain, KeyOf key, Node* x) {
    RememberedIndex* r = nullptr;
    for (RememberedIndex& candidate : remembered) {
        if (candidate.holds(chain, key)) r = &candidate;
    }
    if (r == nullptr) {
        if (chain_length(chain) >= kIndexedLength) {
            watch_collections(keep_reached_indexes);
            RememberedIndex& fresh = slot_to_reuse();
            fresh.index = ElementIndex{};  // gives back what an earlier chain took
            fresh.head = chain;
            fresh.key = key;
            fresh.store_at = store_generation;
            fresh.values_at = value_generation;
            fresh.last_use = ++use_clock;
            fresh.state = RememberedIndex::State::AskedOnce;
        }
        return walk_chain(chain, key, x);
    }
    r->last_use = ++use_clock;
    if (r->state == RememberedIndex::State::AskedOnce) {
        r->state = RememberedIndex::State::Unindexable;
        try {
            if (index_chain(r->index, chain, key, chain_length(chain))) r->state = RememberedIndex::State::Indexed;
        } catch (const std::bad_alloc&) {
        }
        if (r->state != RememberedIndex::State::Indexed) r->index = ElementIndex{};
    }
    if (r->state == RememberedIndex::State::Indexed) {
        if (const std::optional<uint64_t> h = node_hash(x)) {
            const ElementIndex::Entry* e = r->index.find(*h, x);
            return e != nullptr ? e->item : nullptr;
        }
    }
    return walk_chain(chain, key, x);
}

}  // namespace kx
