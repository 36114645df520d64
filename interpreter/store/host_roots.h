// host_roots.h - nodes a host asked to keep alive, roots of the collector
// until the host lets them go.
#pragma once

#include "store/store.h"

namespace kx {

// Puts node into the host nursery (see host_nursery) and returns it: alive
// until the host primitive running now returns, or, outside any primitive,
// until the next outermost evaluation entry point returns.
Node* keep_for_host(Node* node);

// Registers one more hold on node; false when the registry cannot grow.
bool hold_root(Node* node);
// Drops one hold on node; false when the host held it not at all.
bool release_root(Node* node);
// Calls mark on every held node (the collector's use).
void for_each_root(void (*mark)(Node*));
// Forgets every hold: a new start-up makes a new store.
void forget_roots();

}  // namespace kx
