// memory.cpp - gc, expand, alloc, mem: observing and steering the store.
#include <cstdio>

#include "builtins/modules.h"
#include "builtins/primitive_table.h"
#include "eval/args.h"
#include "store/raise.h"
#include "store/store.h"

namespace kx {
namespace {

// Takes no arguments: end() runs on a fresh cursor, so a surplus one is refused before the
// collection starts.
Node* prim_gc(Node* args) {
    ArgCursor(args).end();
    collect();
    return nullptr;
}

Node* prim_expand(Node* args) {
    ArgCursor arg(args);
    const int32_t n = arg.more() ? arg.eval_int() : 1;
    arg.end();
    // Counts only the segments obtained, so the answer can fall short of n: asked for 3 with the
    // second add failing, it is 1. A zero or negative n adds none.
    int32_t added = 0;
    while (added < n && add_segment()) ++added;
    return make_int(added);
}

Node* prim_alloc(Node* args) {
    ArgCursor arg(args);
    const int32_t n = arg.eval_int();
    if (n <= 0) raise_error("invalid argument");
    arg.end();
    // Both checks come first, so a refused call leaves the setting alone. The old value is read
    // before the overwrite and returned, letting a program restore it later.
    const int32_t previous = store_counters.allocate;
    store_counters.allocate = n;
    return make_int(previous);
}

Node* prim_mem(Node* args) {
    ArgCursor(args).end();
    const StoreCounters& c = store_counters;
    std::printf("\nNodes:       %d\n", static_cast<int>(c.nodes));
    std::printf("Free nodes:  %d\n", static_cast<int>(c.free_nodes));
    std::printf("Segments:    %d\n", static_cast<int>(c.segments));
    std::printf("Allocate:    %d\n", static_cast<int>(c.allocate));
    std::printf("Collections: %d\n", static_cast<int>(c.collections));
    return nullptr;
}

const PrimitiveRow kMemory[] = {
    {"gc", prim_gc, {0, 0}},
    {"expand", prim_expand, {0, 1}},
    {"alloc", prim_alloc, {1, 1}},
    {"mem", prim_mem, {0, 0}},
};

}  // namespace

void register_memory() {
    // The reset must precede the rows, whose symbols are entered in the store.
    store_reset();
    register_rows(kMemory);
}

}  // namespace kx
