// element_index.cpp - open addressing over node hashes, confirmed by node_equal.
#include "store/element_index.h"

namespace kx {

namespace {

// Slots are kept at most half full, so probe paths stay short.
std::size_t capacity_for(std::size_t n) {
    // A power of two, so that capacity - 1 serves as the probe mask; 9 entries get 32 slots, since
    // 16 is below 18.
    std::size_t capacity = 16;
    while (capacity < 2 * n) capacity *= 2;
    return capacity;
}

}  // namespace

void ElementIndex::rehash(std::size_t capacity) {
    slots_.assign(capacity, 0);
    mask_ = capacity - 1;
    room_ = capacity / 2;
    for (std::size_t i = 0; i < count_; ++i) {
        std::size_t s = entries_[i].hash & mask_;
        while (slots_[s] != 0) s = (s + 1) & mask_;
        slots_[s] = static_cast<uint32_t>(i + 1);
    }
}

void ElementIndex::reserve(std::size_t n) {
    entries_.reserve(n);
    if (slots_.size() < 2 * n) rehash(capacity_for(n));
}

void ElementIndex::add(uint64_t h, Node* key, Node* item) {
    entries_.push_back(Entry{h, key, item});
    ++count_;
    if (count_ > room_) {
        // The new entry is already counted, so rehash gives it its slot too; going on would enter
        // it twice.
        rehash(capacity_for(count_));
        return;
    }
    std::size_t s = h & mask_;
    while (slots_[s] != 0) s = (s + 1) & mask_;
    slots_[s] = static_cast<uint32_t>(count_);
}

// Counts the entry to come: with 8 entries in 16 slots, capacity_for(8) would give 16 again and no
// room.
void ElementIndex::make_room_for_one() { rehash(capacity_for(count_ + 1)); }

const ElementIndex::Entry* ElementIndex::find(uint64_t h, Node* x) const {
    return find_where(h, x, [](const Entry&) { return true; });
}

void ElementIndex::clear() {
    entries_.clear();
    slots_.clear();
    mask_ = 0;
    count_ = 0;
    // Zero room makes the next add or find_or_add rehash before it indexes the emptied slots_.
    room_ = 0;
}

}  // namespace kx
