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
std::optional<uint64_t> node_hash(Node* value);

constexpr int kHashDepthLimit = 64;
constexpr int32_t kHashNodeBudget = 1 << 14;

}  // namespace kx
