// store.cpp - the node pool (segments, free list), texts, and the binding stack.
#include "store/store.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "store/heap_check.h"
#include "store/host_roots.h"
#include "store/raise.h"

namespace kx {

StoreCounters store_counters;
Node* protect_top = nullptr;
Node* host_nursery = nullptr;
Node* host_result = nullptr;
RootStack<Node*> param_entries;
CallForms call_forms;
int32_t gc_stress_period = 0;
uint64_t value_generation = 0;
uint64_t store_generation = 0;

namespace {

// A segment: a count and a link to the previously added segment, then cells.
struct Segment {
    int32_t count;
    Segment* previous;
    Node cells[1];  // really `count` cells; allocated with the header
};

Segment* last_segment = nullptr;
// Segments of an earlier start-up: out of the store's reach, never released.
Segment* retired_segments = nullptr;
int32_t stress_countdown = 0;

}  // namespace

Node* free_list = nullptr;
bool allocation_checked = false;

// Walks segments newest first; the collector's sweep needs them.
void for_each_segment(void (*visit)(Node* cells, int32_t count, void* ctx), void* ctx) {
    for (Segment* s = last_segment; s != nullptr; s = s->previous) visit(s->cells, s->count, ctx);
}

void store_reset() {
    // Segments are never returned to the heap; a second start-up puts them
    // aside and starts with an empty store.
    if (last_segment != nullptr) {
        Segment* oldest = last_segment;
        while (oldest->previous != nullptr) oldest = oldest->previous;
        oldest->previous = retired_segments;
        retired_segments = last_segment;
    }
    last_segment = nullptr;
    free_list = nullptr;
    store_counters = StoreCounters{};
    ++store_generation;
    protect_top = nullptr;
    binding_stack().clear();
    host_nursery = nullptr;
    host_result = nullptr;
    forget_roots();
    forget_late_primitives();
    const char* stress = std::getenv("KOWLIX_GC_STRESS");
    gc_stress_period = stress != nullptr ? std::atoi(stress) : 0;
    stress_countdown = gc_stress_period;
    allocation_checked = gc_stress_period > 0;
    read_heap_check_switch();
}

GrowthPolicy growth_policy = GrowthPolicy::Strict;
bool store_starved = false;

namespace {

// Roomy growth: enough for half the store to be free, and never less than
// the floor, so that a small program does not collect every few thousand
// allocations. A segment the heap refuses is asked for again at half the
// size, down to the usual size.
void grow_roomily() {
    const int64_t nodes = store_counters.nodes;
    const int64_t free = store_counters.free_nodes;
    int64_t wanted = nodes - 2 * free;
    if (kRoomyFreeFloor - free > wanted) wanted = kRoomyFreeFloor - free;
    // Never a sliver: a collection run with free cells left (gc, the stress
    // mode, text space) would otherwise add a tiny segment each time.
    if (wanted > 0 && wanted < nodes / 8) wanted = nodes / 8;
    if (wanted > 0 && wanted < store_counters.allocate) wanted = store_counters.allocate;
    if (wanted > INT32_MAX - nodes) wanted = INT32_MAX - nodes;
    bool grown = wanted <= 0;
    for (int64_t ask = wanted; !grown && ask > 0; ask = ask > store_counters.allocate ? ask / 2 : 0) {
        if (ask < store_counters.allocate) ask = store_counters.allocate;
        grown = add_segment_of(static_cast<int32_t>(ask)) != 0;
    }
    // Without room to grow, a store that the collection left nearly full
    // would be marked whole for every few cells handed out: the allocation
    // fails at once instead, and the cells left serve the next evaluation.
    store_starved = !grown && store_counters.free_nodes < store_counters.nodes / 64;
}

}  // namespace

void grow_after_collection() {
    if (growth_policy == GrowthPolicy::Roomy) {
        grow_roomily();
        return;
    }
    if (free_list == nullptr) add_segment();
    store_starved = false;
}

int add_segment() { return add_segment_of(store_counters.allocate); }

int add_segment_of(int32_t count) {
    const std::size_t bytes = offsetof(Segment, cells) + sizeof(Node) * static_cast<std::size_t>(count);
    auto* seg = static_cast<Segment*>(std::calloc(1, bytes));
    if (seg == nullptr) return 0;
    seg->count = count;
    seg->previous = last_segment;
    last_segment = seg;
    Node* cells = seg->cells;
    for (int32_t i = 0; i < count; ++i) {
        cells[i].second.node = free_list;
        free_list = &cells[i];
    }
    store_counters.nodes += count;
    store_counters.free_nodes += count;
    store_counters.segments += 1;
    return 1;
}

Node* newnode_slow(int32_t kind) {
    if (gc_stress_period > 0 && --stress_countdown <= 0) {
        stress_countdown = gc_stress_period;
        poll_interrupt();
        collect();
    }
    if (free_list == nullptr) {
        // Between collections: a primitive that allocates as it walks a long
        // chain stops here at the latest, whether or not it polls itself.
        poll_interrupt();
        collect();
        if (free_list == nullptr || store_starved) raise_error("insufficient node space");
    }
    return take_free_cell(kind);
}

char* newstring(std::size_t length) {
    auto* text = static_cast<char*>(std::malloc(length + 1));
    if (text == nullptr) {
        poll_interrupt();
        collect();
        text = static_cast<char*>(std::malloc(length + 1));
        if (text == nullptr) raise_error("insufficient string space");
    }
    return text;
}

char* copystring(const char* text) {
    const std::size_t n = std::strlen(text);
    char* copy = newstring(n);
    std::memcpy(copy, text, n + 1);
    return copy;
}

char* copystring_with_blank(const char* text) {
    const std::size_t n = std::strlen(text);
    char* copy = newstring(n + 1);
    std::memcpy(copy, text, n);
    copy[n] = ' ';
    copy[n + 1] = '\0';
    return copy;
}

void release_string(char* text) { std::free(text); }


Node* make_string(const char* text) {
    // The text is copied first: a collection started by newnode cannot
    // reclaim a block that no node owns yet, and the caller's text is its own.
    char* copy = copystring(text);
    Node* n;
    try {
        n = newnode(STR);
    } catch (...) {
        release_string(copy);
        throw;
    }
    n->second.text = copy;
    return n;
}

Node* cons_slow(Node* first, Node* rest) {
    Protected a(first), b(rest);
    Node* cell = newnode(LIST);
    cell->first.node = a.get();
    cell->second.node = b.get();
    return cell;
}

void ChainBuilder::append_slow(Node* element, int32_t head_kind) {
    Protected e(element);
    Node* cell = newnode(head_.get() == nullptr ? head_kind : LIST);
    cell->first.node = e.get();
    if (head_.get() == nullptr) {
        head_ = cell;
    } else {
        tail_->second.node = cell;
    }
    tail_ = cell;
}

namespace {

// A LIST cell off the head of a free list known to hold it.
inline Node* take_list_cell(Node*& free, Node* first, Node* second) {
    Node* cell = free;
    free = cell->second.node;
    cell->kind = LIST;
    cell->flags = 0;
    cell->first.node = first;
    cell->second.node = second;
    return cell;
}

}  // namespace

// Runs of elements, Cells new cells each, come off the free list with the
// list and the tail in registers; nothing in a run can collect. take builds
// an element's cells off the list and answers its chain cell; slow appends
// one element the ordinary way (the first, or when the list runs short).
template <int32_t Cells, class Take, class Slow>
void ChainBuilder::append_in_runs(Node* chain, int32_t head_kind, Take take, Slow slow) {
    constexpr int32_t kRun = 1024;
    while (chain != nullptr) {
        poll_interrupt();
        if (!can_allocate_without_collecting() || head_.get() == nullptr || store_counters.free_nodes < Cells) {
            slow(chain->first.node, head_kind);
            chain = chain->second.node;
            continue;
        }
        // The free count says how many cells the list holds.
        const int32_t fits = store_counters.free_nodes / Cells;
        const int32_t run = fits < kRun ? fits : kRun;
        Node* free = free_list;
        Node* tail = tail_;
        int32_t taken = 0;
        for (; chain != nullptr && taken < run; ++taken) {
            Node* link = take(chain->first.node, free);
            tail->second.node = link;
            tail = link;
            chain = chain->second.node;
        }
        free_list = free;
        store_counters.free_nodes -= Cells * taken;
        tail_ = tail;
    }
}

void ChainBuilder::append_elements(Node* chain, int32_t head_kind) {
    append_in_runs<1>(
        chain, head_kind, [](Node* element, Node*& free) { return take_list_cell(free, element, nullptr); },
        [this](Node* element, int32_t kind) { append(element, kind); });
}

void ChainBuilder::append_pair_copies(Node* chain, int32_t head_kind) {
    append_in_runs<3>(
        chain, head_kind,
        [](Node* pair, Node*& free) {
            Node* right = take_list_cell(free, pair->second.node->first.node, nullptr);
            Node* left = take_list_cell(free, pair->first.node, right);
            return take_list_cell(free, left, nullptr);
        },
        [this](Node* pair, int32_t kind) {
            // The chain, and so the pair's parts, stay reachable through the caller.
            Protected right(cons(pair->second.node->first.node, nullptr));
            append(cons(pair->first.node, right.get()), kind);
        });
}

RootStack<BindingEntry> binding_entries;

void grow_call_forms() {
    const int32_t wanted = call_forms.capacity == 0 ? 256 : call_forms.capacity * 2;
    auto* grown = static_cast<Node**>(std::realloc(call_forms.forms, sizeof(Node*) * static_cast<std::size_t>(wanted)));
    if (grown == nullptr) raise_error("insufficient node space");
    call_forms.forms = grown;
    call_forms.capacity = wanted;
    watch_call_entries(call_forms.watched);
}

void watch_call_entries(bool on) {
    call_forms.watched = on;
    call_forms.quick_limit = on ? 0 : call_forms.capacity;
}

void push_binding_slow(Node* symbol, Node* value) {
    try {
        binding_entries.push_back({symbol, value, false});
    } catch (const std::bad_alloc&) {
        raise_error("insufficient node space");
    }
}

}  // namespace kx

namespace kx {

void end_process(int status) { std::exit(status); }

}  // namespace kx
