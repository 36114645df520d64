// heap_check.cpp - walks the store after a collection and the dynamic stacks
// between evaluations, and aborts on the first broken invariant.
#include "store/heap_check.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "store/store.h"

namespace kx {

// Recounts the node pool cell by cell and compares the totals with the counters and the free list
// that allocation keeps. check_segment handles one segment and adds to a Tally passed through the
// untyped ctx pointer; the totals are compared after the last segment. The free list is then
// walked separately, since a cell can be marked free without being linked. Nothing here changes a
// cell or allocates a node, and neither check consults heap_check_enabled itself.
void for_each_segment(void (*visit)(Node* cells, int32_t count, void* ctx), void* ctx);

bool heap_check_enabled = false;

namespace {

// Flushes stdout first because abort() need not write out buffered output, which would hide how
// far the program got.
[[noreturn]] void violated(const char* what, const Node* cell) {
    std::fflush(stdout);
    if (cell != nullptr) {
        std::fprintf(stderr, "heap check: %s (cell %p, kind %d, flags %d)\n", what, static_cast<const void*>(cell),
                     static_cast<int>(cell->kind), static_cast<int>(cell->flags));
    } else {
        std::fprintf(stderr, "heap check: %s\n", what);
    }
    std::abort();
}

bool valid_kind(int32_t k) {
    return (k >= SUBR && k <= FUN) || k == LABEL || k == TYPE || k == MACTYPE || (k >= TAGGED_FIRST && k < TAGGED_LIMIT);
}

bool is_chain_kind(int32_t k) { return k == LIST || k == SET || k == REL || k == FF; }

// The fields the collector follows for a kind (its traversal table).
bool follows_first(int32_t k) { return k == LIST || k == SET || k == REL || k == FF || k == FUN; }
// STR is absent because its second field holds a text pointer, which must not be read as a node.
bool follows_second(int32_t k) { return follows_first(k) || k == SYM || k == MACTYPE || k >= TAGGED_FIRST; }

struct Tally {
    int64_t cells = 0;
    int64_t free_cells = 0;
};

void check_segment(Node* cells, int32_t count, void* ctx) {
    auto* tally = static_cast<Tally*>(ctx);
    tally->cells += count;
    for (int32_t i = 0; i < count; ++i) {
        const Node* n = &cells[i];
        if (n->flags & 1) violated("mark bit left set", n);
        // A free cell's second field links to the next free cell, so the field checks below would
        // reject a sound free list.
        if (n->kind == FREE) {
            ++tally->free_cells;
            continue;
        }
        if (!valid_kind(n->kind)) violated("cell of an invalid kind", n);
        // Both fields are loaded for every kind, but dereferenced only where the kind says they
        // hold nodes.
        const Node* first = n->first.node;
        const Node* second = n->second.node;
        if (follows_first(n->kind) && first != nullptr && first->kind == FREE) violated("first field reaches a free cell", n);
        if (follows_second(n->kind) && second != nullptr && second->kind == FREE) {
            violated("second field reaches a free cell", n);
        }
        // A chain's head carries its kind; every cell after it is LIST.
        if (is_chain_kind(n->kind) && second != nullptr && second->kind != LIST) {
            std::fprintf(stderr, "heap check: the cell after is of kind %d\n", static_cast<int>(second->kind));
            violated("chain goes on in a cell that is not LIST", n);
        }
    }
}

}  // namespace

void read_heap_check_switch() {
    const char* value = std::getenv("KOWLIX_HEAP_CHECK");
    // Unset, empty or "true" all leave the check off.
    heap_check_enabled = value != nullptr && std::strcmp(value, "1") == 0;
}

void check_heap_after_collection() {
    Tally tally;
    for_each_segment(check_segment, &tally);
    if (tally.cells != store_counters.nodes) violated("segments do not hold \"Nodes\" cells", nullptr);
    if (tally.free_cells != store_counters.free_nodes) violated("free cells differ from \"Free nodes\"", nullptr);
    int64_t listed = 0;
    for (const Node* c = free_list; c != nullptr; c = c->second.node) {
        if (c->kind != FREE) violated("free list holds a cell in use", c);
        // The bound also ends a cyclic list: with 3 free nodes counted, a fourth step aborts
        // instead of looping forever.
        if (++listed > store_counters.free_nodes) violated("free list longer than \"Free nodes\"", nullptr);
    }
    if (listed != store_counters.free_nodes) violated("free list shorter than \"Free nodes\"", nullptr);
}

void check_stacks_between_evaluations() {
    if (protect_top != nullptr) violated("protection stack not empty between evaluations", protect_top);
    if (!binding_stack().empty()) violated("binding stack not empty between evaluations", nullptr);
    if (!param_stack().empty()) violated("parameter stack not empty between evaluations", nullptr);
    // An empty record of call forms has depth -1, not 0.
    if (call_forms.depth != -1) violated("call forms left between evaluations", nullptr);
}

}  // namespace kx
