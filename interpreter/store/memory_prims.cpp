// memory_prims.cpp - gc, expand, alloc, mem: observing and steering the store.
#include <cstdio>

#include "embed/registry.h"
#include "eval/args.h"
#include "eval/error.h"
#include "store/store.h"

namespace kx {
namespace {

// Lets a program run the collector, add segments, set the segment size and print the counters.
// Each primitive receives its arguments unevaluated and rejects extras before touching the store.
// The size set by alloc is the one expand uses for each segment it adds.
Node* prim_gc(Node* args) {
    no_more_args(args);
    collect();
    return nullptr;
}

Node* prim_expand(Node* args) {
    Node* rest = args;
    int32_t n = 1;
    if (rest != nullptr) n = typed_eval_arg(INT, &rest)->first.value;
    no_more_args(rest);
    // Stops at the first segment the heap refuses: asked for 5 with the third refused, it returns
    // 2. Zero or a negative count adds none.
    int32_t added = 0;
    while (added < n && add_segment()) ++added;
    return make_int(added);
}

Node* prim_alloc(Node* args) {
    Node* rest = args;
    const int32_t n = typed_eval_arg(INT, &rest)->first.value;
    if (n <= 0) raise_error("invalid argument");
    no_more_args(rest);
    const int32_t previous = store_counters.allocate;
    store_counters.allocate = n;
    return make_int(previous);
}

Node* prim_mem(Node* args) {
    no_more_args(args);
    const StoreCounters& c = store_counters;
    std::printf("\nNodes:       %d\n", static_cast<int>(c.nodes));
    std::printf("Free nodes:  %d\n", static_cast<int>(c.free_nodes));
    std::printf("Segments:    %d\n", static_cast<int>(c.segments));
    std::printf("Allocate:    %d\n", static_cast<int>(c.allocate));
    std::printf("Collections: %d\n", static_cast<int>(c.collections));
    return nullptr;
}

}  // namespace

void register_memory() {
    // The reset comes first because it empties the free list and drops the segments, abandoning
    // any node made earlier.
    store_reset();
    xlsubr("gc", prim_gc);
    xlsubr("expand", prim_expand);
    xlsubr("alloc", prim_alloc);
    xlsubr("mem", prim_mem);
}

}  // namespace kx
