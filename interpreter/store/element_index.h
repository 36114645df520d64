// element_index.h - an index of nodes by node_hash, kept outside the store.
//
// The index holds addresses and nothing else: it is no root, it takes no
// cell of the store, and (mem) never sees it. Whoever fills one keeps every
// node it holds reachable from a root for as long as it asks the index (the
// nodes of a chain held by a Protected local, say); a collection moves no
// node, so an address stays good while its node lives. A hash taken from a
// value goes stale when the value is changed in place (store.h lists where):
// an index kept across evaluation compares value_generation first.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "store/equality.h"
#include "store/store.h"

namespace kx {

class ElementIndex {
public:
    struct Entry {
        uint64_t hash;
        Node* key;   // what lookups compare with node_equal
        Node* item;  // what the owner wants back (a chain cell, a pair)
    };

    // Room for n entries without rehashing. Both reserve and add may throw
    // std::bad_alloc; the index is then to be cleared or dropped.
    void reserve(std::size_t n);
    // Adds an entry; key has the hash h.
    void add(uint64_t h, Node* key, Node* item);
    // The earliest added entry whose key is node_equal to x (h being x's
    // hash), the entry's key compared first; null when there is none.
    const Entry* find(uint64_t h, Node* x) const;
    // The same among the entries that accept takes (in the order added).
    template <class Accept>
    const Entry* find_where(uint64_t h, Node* x, Accept accept) const {
        if (slots_.empty()) return nullptr;
        for (std::size_t s = h & mask_; slots_[s] != 0; s = (s + 1) & mask_) {
            const Entry& e = entries_[slots_[s] - 1];
            if (e.hash == h && accept(e) && node_equal(e.key, x)) return &e;
        }
        return nullptr;
    }

    // find(h, key) when it finds an entry; otherwise adds (h, key, item) and
    // answers null. One probe path for both.
    // Inline: the normalisers call it once per element.
    const Entry* find_or_add(uint64_t h, Node* key, Node* item) {
        // Room first, so that the slot the probe ends on is the one to fill.
        if (count_ >= room_) make_room_for_one();
        std::size_t s = h & mask_;
        for (uint32_t at; (at = slots_[s]) != 0; s = (s + 1) & mask_) {
            const Entry& e = entries_[at - 1];
            if (e.hash == h && node_equal(e.key, key)) return &e;
        }
        entries_.push_back(Entry{h, key, item});
        slots_[s] = static_cast<uint32_t>(++count_);
        return nullptr;
    }

    std::size_t size() const { return count_; }
    void clear();

private:
    // Linear probing over slots holding an entry's position plus one (zero:
    // empty). Entries are never removed, so of entries with equal keys (and
    // so equal hashes) the one added first comes first on its probe path;
    // rehashing adds them again in the order they came.
    std::vector<Entry> entries_;
    std::vector<uint32_t> slots_;
    std::size_t mask_ = 0;
    std::size_t count_ = 0;  // entries_.size(), kept at hand
    std::size_t room_ = 0;   // the entries the slots take at most half full

    void rehash(std::size_t capacity);
    [[gnu::noinline]] void make_room_for_one();
};

}  // namespace kx
