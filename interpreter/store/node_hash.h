// node_hash.h - a hash of values that agrees with node_equal.
#pragma once

#include <cstdint>
#include <optional>

#include "store/store.h"

namespace kx {

// A hash under which node_equal values hash alike: INTs by value, STRs by
// their bytes (no text reads as ""), FPTRs and SUBRs by stream and routine,
// LISTs by an ordered fold of their elements, SETs, RELs and FFs by an
// order-insensitive sum, FUNs by formals and body, tagged values by type
// number and value, every other node by its identity; the empty collection
// has one hash of its own.
//
// Nothing if the value nests deeper than kHashDepthLimit or holds more than
// kHashNodeBudget nodes: such a value is left to node_equal alone, so that a
// deep value (or a cyclic one, which deffield can make) meets the same
// comparisons, and the same stack guard, as it would without any hash.
// Allocates nothing; calls check_stack once per level, as node_equal does.
// Integers, most of what sets hold, are hashed inline.
std::optional<uint64_t> node_hash_walk(Node* value);

namespace hashing {
// The finaliser of MurmurHash3: every input bit reaches every output bit.
inline uint64_t mix(uint64_t x) {
    x ^= x >> 33;
    x *= 0xff51afd7ed558ccdULL;
    x ^= x >> 33;
    x *= 0xc4ceb9fe1a85ec53ULL;
    x ^= x >> 33;
    return x;
}
// Order-sensitive combination: fold(fold(s, a), b) differs from fold(fold(s, b), a).
inline uint64_t fold(uint64_t seed, uint64_t value) {
    return mix(seed ^ (value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2)));
}
inline uint64_t kind_seed(int32_t kind) {
    return mix(static_cast<uint64_t>(static_cast<uint32_t>(kind)) + 0x2545f4914f6cdd1dULL);
}
}  // namespace hashing

// An integer standing by itself; within a collection the walk folds it in
// as it does every element.
inline uint64_t int_hash(int32_t value) {
    return hashing::mix(static_cast<uint32_t>(value) ^ 0x94d049bb133111ebULL);
}
inline std::optional<uint64_t> node_hash(Node* value) {
    if (value != nullptr && value->kind == INT) return int_hash(value->first.value);
    return node_hash_walk(value);
}

constexpr int kHashDepthLimit = 64;
constexpr int32_t kHashNodeBudget = 1 << 14;

}  // namespace kx
