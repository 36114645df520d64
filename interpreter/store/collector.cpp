// collector.cpp - mark-and-sweep collection.
//
// Marking follows first fields and keeps the second fields still to visit on
// a stack of its own, grown as needed and kept between collections. When the
// stack cannot grow, the rest of that part of the graph is marked by pointer
// reversal (Deutsch-Schorr-Waite), which threads the path back to the root
// through the very fields it follows and so needs no memory: bit 0 of a cell
// says "reached in this marking", bit 1 says "the reversal went down this
// cell's first field" and is meaningful only while the cell is on its return
// path. Every reversed field is restored on the way back.
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "store/heap_check.h"
#include "store/host_roots.h"
#include "store/store.h"

namespace kx {

std::size_t mark_stack_limit = std::numeric_limits<std::size_t>::max();

void for_each_segment(void (*visit)(Node* cells, int32_t count, void* ctx), void* ctx);

namespace {

constexpr uint8_t kMarked = 1;
constexpr uint8_t kWentFirst = 2;

[[noreturn]] void corrupt(int32_t kind, const char* scan) {
    std::printf("bad node type (%d) found during %s scan\n", static_cast<int>(kind), scan);
    end_process(0);
}

// Which fields of a cell of a kind are followed (the traversal table), and
// which scans find the kind impossible. Kinds 0..10 come from a table, since
// nearly every cell the marking reaches is one of them.
enum : uint8_t { kFirst = 1, kSecond = 2, kBadLeft = 4, kBadRight = 8 };

constexpr uint8_t kSmallKinds[11] = {
    kBadLeft,          // free cell: reaching one means the store is corrupt
    0,                 // SUBR
    kFirst | kSecond,  // LIST
    kSecond,           // SYM
    0,                 // INT
    0,                 // STR
    0,                 // FPTR
    kFirst | kSecond,  // SET
    kFirst | kSecond,  // REL
    kFirst | kSecond,  // FF
    kFirst | kSecond,  // FUN
};

inline uint8_t traversal(int32_t k) {
    if (static_cast<uint32_t>(k) <= static_cast<uint32_t>(FUN)) return kSmallKinds[k];
    if (k < 0 || k >= TAGGED_FIRST || k == MACTYPE) return kSecond;
    if (k == LABEL || k == TYPE) return 0;
    return kBadLeft | kBadRight;
}

// Whether the first field of a cell is followed (decided before it is reversed).
inline bool follows_first(const Node* n) {
    const uint8_t t = traversal(n->kind);
    if (t & kBadLeft) corrupt(n->kind, "left");
    return (t & kFirst) && n->first.node != nullptr;
}

inline bool follows_second(const Node* n) {
    const uint8_t t = traversal(n->kind);
    if (t & kBadRight) corrupt(n->kind, "right");
    return (t & kSecond) && n->second.node != nullptr;
}

void mark_by_reversal(Node* root) {
    if (root == nullptr) return;
    Node* prev = nullptr;  // head of the reversed return path
    Node* cur = root;
    for (;;) {
        // Descend from cur as far as possible.
        if (cur != nullptr && !(cur->flags & kMarked)) {
            cur->flags |= kMarked;
            if (follows_first(cur)) {
                cur->flags |= kWentFirst;
                Node* next = cur->first.node;
                cur->first.node = prev;
                prev = cur;
                cur = next;
                continue;
            }
            if (follows_second(cur)) {
                cur->flags &= static_cast<uint8_t>(~kWentFirst);
                Node* next = cur->second.node;
                cur->second.node = prev;
                prev = cur;
                cur = next;
                continue;
            }
        }
        // Go back up until a cell offers an unvisited second field.
        for (;;) {
            if (prev == nullptr) return;
            Node* p = prev;
            if (p->flags & kWentFirst) {
                prev = p->first.node;
                p->first.node = cur;
                cur = p;
                if (follows_second(p)) {
                    p->flags &= static_cast<uint8_t>(~kWentFirst);
                    Node* next = p->second.node;
                    p->second.node = prev;
                    prev = p;
                    cur = next;
                    break;
                }
            } else {
                prev = p->second.node;
                p->second.node = cur;
                cur = p;
            }
        }
    }
}

// The cells whose second field is still to be marked.
struct MarkStack {
    Node** cells = nullptr;
    std::size_t capacity = 0;
    std::size_t top = 0;

    bool push(Node* n) {
        if (top >= mark_stack_limit || (top == capacity && !grow())) return false;
        cells[top++] = n;
        return true;
    }
    bool grow() {
        const std::size_t wanted = capacity == 0 ? 1024 : capacity * 2;
        auto* grown = static_cast<Node**>(std::realloc(cells, wanted * sizeof(Node*)));
        if (grown == nullptr) return false;
        cells = grown;
        capacity = wanted;
        return true;
    }
};
MarkStack mark_stack;

// A cell whose fields lead nowhere is marked where it is met.
inline bool is_leaf(const Node* n) { return traversal(n->kind) == 0; }

void mark(Node* root) {
    MarkStack& stack = mark_stack;
    const std::size_t bottom = stack.top;
    Node* cur = root;
    for (;;) {
        while (cur != nullptr && !(cur->flags & kMarked)) {
            cur->flags |= kMarked;
            Node* first = follows_first(cur) ? cur->first.node : nullptr;
            Node* second = follows_second(cur) ? cur->second.node : nullptr;
            if (first != nullptr && !(first->flags & kMarked) && is_leaf(first)) {
                first->flags |= kMarked;
                first = nullptr;
            }
            if (first == nullptr) {
                cur = second;
                continue;
            }
            if (second != nullptr && !(second->flags & kMarked) && !stack.push(second))
                mark_by_reversal(second);
            cur = first;
        }
        if (stack.top == bottom) return;
        cur = stack.cells[--stack.top];
    }
}

struct SweepContext {
    Node* free_list = nullptr;
    int32_t free_count = 0;
};

// Releases the text an unreached cell owns, if any.
void release_texts(Node* n) {
    if (n->kind == SYM && n->first.text != nullptr) release_string(n->first.text);
    if (n->kind == STR && n->first.bits == 0 && n->second.text != nullptr) release_string(n->second.text);
    if (n->kind == LABEL && n->second.bits == kLabelOwnsText && n->first.text != nullptr)
        release_string(n->first.text);
}

void sweep_segment(Node* cells, int32_t count, void* ctx) {
    auto* sc = static_cast<SweepContext*>(ctx);
    // Locals, so that the loop keeps them in registers.
    Node* free = sc->free_list;
    int32_t kept = 0;  // counted on the side most collections see less of
    for (Node* n = cells; n != cells + count; ++n) {
        const uint8_t flags = n->flags;
        if (flags & kMarked) {
            n->flags = static_cast<uint8_t>(flags & ~kMarked);
            ++kept;
            continue;
        }
        const int32_t kind = n->kind;
        // Only a text owner's first field is cleared: the allocation clears
        // every field again, and a freed text is never pointed at.
        if (kind == SYM || kind == STR || kind == LABEL) [[unlikely]] {
            release_texts(n);
            n->first.bits = 0;
        }
        n->kind = FREE;
        n->second.node = free;
        free = n;
    }
    sc->free_list = free;
    sc->free_count += count - kept;
}

// Every root of the collector. Whatever is reachable from none of them is
// reclaimed by the sweep.
void mark_roots() {
    // Every symbol, and through the symbols' values every definition.
    mark(oblist_symbol);
    // The locals of running routines (cells in their frames, outside the pool).
    mark(protect_top);
    // The formal lists of running calls, and the forms being applied.
    for (Node* formals : param_stack()) mark(formals);
    for (int32_t d = 0; d <= call_forms.depth; ++d) mark(call_forms.forms[d]);
    // Nodes made by the construction exports for a host.
    mark(host_nursery);
    mark(host_result);
    // Nodes a host holds until it releases them.
    for_each_root(mark);
    // Values saved by bindings, and the values of pending ones.
    for (const BindingEntry& e : binding_stack()) {
        mark(e.symbol);
        mark(e.value);
    }
}

constexpr int kMaxWatchers = 4;
CollectionWatcher watchers[kMaxWatchers];
int watcher_count = 0;

}  // namespace

void watch_collections(CollectionWatcher watcher) {
    for (int i = 0; i < watcher_count; ++i)
        if (watchers[i] == watcher) return;
    if (watcher_count == kMaxWatchers) std::abort();  // a fixed set of modules watches
    watchers[watcher_count++] = watcher;
}

bool survives_collection(const Node* cell) { return cell == nullptr || (cell->flags & kMarked); }

void collect() {
    // Cells outside the pool are never cleared by the sweep: clear them here.
    for (Node* c = protect_top; c != nullptr; c = c->second.node) c->flags = 0;

    mark_roots();
    for (int i = 0; i < watcher_count; ++i) watchers[i]();

    SweepContext sc;
    for_each_segment(sweep_segment, &sc);
    free_list = sc.free_list;
    store_counters.free_nodes = sc.free_count;

    grow_after_collection();
    store_counters.collections += 1;
    ++store_generation;
    if (heap_check_enabled) check_heap_after_collection();
}

}  // namespace kx
