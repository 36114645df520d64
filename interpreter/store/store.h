// store.h - the node store: pool, texts, protection and binding stacks, symbols.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "kowlix.h"
#include "store/root_stack.h"

namespace kx {

// The kind codes under their short names, for the interpreter's own use.
enum : int32_t {
    FREE = KX_FREE,
    SUBR = KX_SUBR,
    LIST = KX_LIST,
    SYM = KX_SYM,
    INT = KX_INT,
    STR = KX_STR,
    FPTR = KX_FPTR,
    SET = KX_SET,
    REL = KX_REL,
    FF = KX_FF,
    FUN = KX_FUN,
    LABEL = KX_LABEL,
    TYPE = KX_TYPE,
    MACTYPE = KX_MACTYPE,
    TAGGED_FIRST = KX_TAGGED_FIRST,
    TAGGED_LIMIT = KX_TAGGED_LIMIT,
    PARAM_FRAME = KX_PARAM_FRAME,
    PARAM_RECORD = KX_PARAM_RECORD,
};

// The kinds that evaluate to themselves: SUBR, INT, STR, FPTR, SET, REL, FF
// and FUN, the codes 1 to 10 but LIST and SYM (which the evaluator tests
// first). One compare where a switch would take several.
static_assert(SUBR == 1 && LIST == 2 && SYM == 3 && FUN == 10, "the evaluating kinds sit at 2 and 3");
inline bool evaluates_to_itself(int32_t kind_other_than_list_or_sym) {
    return static_cast<uint32_t>(kind_other_than_list_or_sym - SUBR) <= static_cast<uint32_t>(FUN - SUBR);
}

using Subr = KxSubr;

// The second field of a LABEL node that owns its text (see the table below).
constexpr uintptr_t kLabelOwnsText = 1;
// A bit of a node's flags beside the collector's two: a symbol made outside
// the symbol list (type and label items), which may share a name with a
// listed symbol. Every other symbol is the one symbol of its name.
constexpr uint8_t kDetachedSymbol = 4;
// And a system symbol, marked when the snapshot is taken.
constexpr uint8_t kSystemSymbol = 8;
// A primitive defined once start-up registration had ended: a host's (or
// bless). Only such a routine makes nodes through the construction exports,
// which live as long as it runs.
constexpr uint8_t kLatePrimitive = 16;

// Kinds, their fields, and how the collector treats them. The collector
// follows a field only when the row says so and the field is not null.
//
//   kind            first                 second                   followed
//   FREE            null                  next free cell           (never reached)
//   SUBR            routine               null                     neither
//   LIST            element               next cell                both
//   SYM             name (owned)          value                    second
//   INT             value                 null                     neither
//   STR             null                  text (owned)             neither
//   FPTR            stream                null                     neither
//   SET, REL, FF    head cell: element    next cell                both
//   FUN             formal list           body cell                both
//   LABEL           label name            null                     neither
//   TYPE            type record           null                     neither
//   MACTYPE         (unused)              value                    second
//   1000..1499      (unused)              tagged value             second
//
// (The kinds PARAM_FRAME and PARAM_RECORD name no cell of the store: calls
// keep their parameters on the parameter stack below.)
//
// Transient meanings: a kind or field borrowed for a while, by one module.
//   PARAM_RECORD on a chain cell: the match mark of node_equal, written
//       into the cells of the second chain of an unordered comparison and
//       put back before node_equal returns or unwinds. node_equal never
//       allocates, so the collector never meets the mark.
//   STR with a non-null first field: a string that does not own its text
//       (the sweep releases the text only when the first field is null).
//   LABEL with kLabelOwnsText in its second field: a label node that owns a
//       copy of its text (those gettype makes); the sweep releases it. Other
//       label nodes hold the text of their field and own nothing.

// Values changed in place. Values are shared, never copied, so a value
// changed where it stands changes every set, mapping and relation holding
// it. The places that do it: replacing a field of a tuple (deffield),
// retagging a value by an EQ type's application, closing a stream (the FPTR
// is emptied), renaming program text (binding forms, lambda formals, the
// capture walk; quoted program text is a value too), unlinking from a
// definition register, and cutting back the symbol list. Each calls
// note_value_changed(), so that what was worked out from values before
// (hashes in an index) is known to be stale. A new place must call it too.
extern uint64_t value_generation;
inline void note_value_changed() { ++value_generation; }

// Counts every collection and every reset of the store, and never goes
// back. A collection may free any cell that no root reaches and hand it out
// again, so an address remembered from before one may name another node.
extern uint64_t store_generation;

// Store counters, reported by `mem` under the labels in the comments.
struct StoreCounters {
    int32_t nodes = 0;        // "Nodes": cells in all segments
    int32_t free_nodes = 0;   // "Free nodes": cells on the free list
    int32_t segments = 0;     // "Segments": segments added
    int32_t allocate = 200;   // "Allocate": cells per new segment
    int32_t collections = 0;  // "Collections": collections run
};

extern StoreCounters store_counters;

// The `oblist` symbol: root of every symbol and, through them, every definition.
extern Node* oblist_symbol;
// Symbol-list chain as it stood when start-up registration ended.
extern Node* system_symbols;
// Top of the protection stack: a chain of LIST-shaped cells outside the pool.
extern Node* protect_top;
// Nodes made by the construction exports, kept alive for the host: a LIST
// chain, a root of the collector. Entries made by a host primitive are
// dropped when the primitive returns; entries made outside any evaluation
// when the next outermost evaluation entry point returns.
extern Node* host_nursery;
// The result of the last outermost evaluation entry point, a root until the
// next one returns (the nursery's rule, without a cell).
extern Node* host_result;

// Empties the store state kept between start-ups (memory registration).
void store_reset();

// Cell and text allocation. Both may collect; both raise on exhaustion.
// A cell comes off the free list inline; the slow path collects (and the
// stress mode routes every allocation through it).
extern Node* free_list;
extern bool allocation_checked;  // the stress mode is on
Node* newnode_slow(int32_t kind);
inline bool can_allocate_without_collecting() { return free_list != nullptr && !allocation_checked; }
inline Node* take_free_cell(int32_t kind) {
    Node* n = free_list;
    free_list = n->second.node;
    store_counters.free_nodes -= 1;
    n->kind = kind;
    n->flags = 0;
    n->first.bits = 0;
    n->second.bits = 0;
    return n;
}
inline Node* newnode(int32_t kind) {
    if (!can_allocate_without_collecting()) return newnode_slow(kind);
    return take_free_cell(kind);
}
char* newstring(std::size_t length);
char* copystring(const char* text);
// A copy with one blank appended: the reader needs a delimiter after the last token.
char* copystring_with_blank(const char* text);
void release_string(char* text);
// A new segment of the size "Allocate" names, or of count cells; 0 when the
// heap refuses.
int add_segment();
int add_segment_of(int32_t count);

// When a collection adds cells. Strict: only when it freed none (a store
// whose live part nearly fills it then collects every few allocations).
// Roomy: also whenever less than half the store (or fewer than
// kRoomyFreeFloor cells) is free, one segment large enough to make it so, so
// that marking stays proportional to allocation.
// A setting of the process, kept across start-ups.
enum class GrowthPolicy { Strict, Roomy };
extern GrowthPolicy growth_policy;
// Set by a roomy collection that could not grow the store and left it
// nearly full: the allocation that asked for it fails.
extern bool store_starved;
// Grows the store after a sweep, by the policy (the collector's last step).
void grow_after_collection();
// Set by a roomy collection that could not grow the store and left it
// nearly full: the allocation that asked for it fails.
extern bool store_starved;
// Roomy growth also keeps at least this many cells free.
constexpr int64_t kRoomyFreeFloor = 65536;

// Shorthands used everywhere.
inline Node* car(const Node* n) { return n->first.node; }
inline Node* cdr(const Node* n) { return n->second.node; }
inline bool is_tagged(const Node* n) { return n != nullptr && n->kind >= TAGGED_FIRST; }
inline Node* untag(Node* n) {
    while (is_tagged(n)) n = n->second.node;
    return n;
}
inline const char* symbol_name(const Node* sym) { return sym->first.text; }
inline Node* symbol_value(const Node* sym) { return sym->second.node; }
inline void set_symbol_value(Node* sym, Node* v) { sym->second.node = v; }
inline bool name_is_blank_prefixed(const char* name) { return name[0] == ' '; }

inline Node* make_int(int32_t value) {
    Node* n = newnode(INT);
    n->first.value = value;
    return n;
}
Node* make_string(const char* text);         // copies the text
Node* cons_slow(Node* first, Node* rest);
// A LIST cell; protects its arguments when the allocation may collect.
inline Node* cons(Node* first, Node* rest) {
    if (!can_allocate_without_collecting()) return cons_slow(first, rest);
    Node* cell = take_free_cell(LIST);
    cell->first.node = first;
    cell->second.node = rest;
    return cell;
}

// One protected local (a protection-stack cell in the caller's frame).
// Guards nest strictly: destruction restores the top saved at construction,
// so every exit path, an error included, leaves the stack as it found it.
class Protected {
public:
    // The cell's link is the top it found, restored when it goes.
    explicit Protected(Node* value = nullptr) {
        cell_.kind = LIST;
        cell_.flags = 0;
        cell_.first.node = value;
        cell_.second.node = protect_top;
        protect_top = &cell_;
    }
    ~Protected() { protect_top = cell_.second.node; }
    Protected(const Protected&) = delete;
    Protected& operator=(const Protected&) = delete;

    Node* get() const { return cell_.first.node; }
    void set(Node* v) { cell_.first.node = v; }
    Protected& operator=(Node* v) { cell_.first.node = v; return *this; }
    operator Node*() const { return cell_.first.node; }
    Node* operator->() const { return cell_.first.node; }
    // Address of the protected variable, for routines that advance a list.
    Node** ref() { return &cell_.first.node; }

private:
    Node cell_;
};

// Appends cells to a chain under construction; keeps the chain protected.
class ChainBuilder {
public:
    ChainBuilder() = default;
    // Appends a new cell holding element; the first cell gets head_kind.
    void append(Node* element, int32_t head_kind = LIST) {
        if (!can_allocate_without_collecting()) {
            append_slow(element, head_kind);
            return;
        }
        Node* cell = take_free_cell(head_.get() == nullptr ? head_kind : LIST);
        cell->first.node = element;
        if (head_.get() == nullptr)
            head_ = cell;
        else
            tail_->second.node = cell;
        tail_ = cell;
    }
    // Appends a new LIST cell for every element of chain, in its order (the
    // first cell gets head_kind); the interrupt is polled along the way. The
    // chain must stay reachable meanwhile.
    void append_elements(Node* chain, int32_t head_kind = LIST);
    // The same with a new two-element list (left right) for every element of
    // chain, each of which must be one: a mapping's pairs, copied.
    void append_pair_copies(Node* chain, int32_t head_kind = LIST);
    Node* head() const { return head_.get(); }
    Node* tail() const { return tail_; }
private:
    void append_slow(Node* element, int32_t head_kind);
    template <int32_t Cells, class Take, class Slow>
    void append_in_runs(Node* chain, int32_t head_kind, Take take, Slow slow);
    Protected head_;
    Node* tail_ = nullptr;
};

// Binding stack (shallow binding through symbol value fields), outside the
// store so that binding costs no cells. Entries are pushed pending, then
// activated together (so that a group of bindings is simultaneous), and
// unwound to a mark, restoring the saved values. An entry's value is the
// value to give while pending, the value to restore once active; symbols and
// values are roots of the collector.
struct BindingEntry {
    Node* symbol;
    Node* value;
    bool active;
};
extern RootStack<BindingEntry> binding_entries;
inline RootStack<BindingEntry>& binding_stack() { return binding_entries; }
// A position on the binding stack: its height.
using BindingMark = std::size_t;
inline BindingMark binding_mark() { return binding_entries.size(); }
// Growing the stack is the only step that can fail.
void push_binding_slow(Node* symbol, Node* value);
inline void push_binding(Node* symbol, Node* value) {
    if (binding_entries.has_room())
        binding_entries.push_back({symbol, value, false});
    else
        push_binding_slow(symbol, value);
}
inline void activate_bindings(BindingMark mark) {
    BindingEntry* const bottom = binding_entries.begin() + mark;
    for (BindingEntry* p = binding_entries.end(); p != bottom;) {
        BindingEntry& e = *--p;
        if (e.active) continue;
        Node* saved = e.symbol->second.node;
        e.symbol->second.node = e.value;
        e.value = saved;
        e.active = true;
    }
}
inline void unwind_bindings(BindingMark mark) {
    if (!binding_entries.above(mark)) return;
    BindingEntry* const bottom = binding_entries.begin() + mark;
    for (BindingEntry* p = binding_entries.end(); p != bottom;) {
        const BindingEntry& e = *--p;
        if (e.active) e.symbol->second.node = e.value;
    }
    binding_entries.cut_to(mark);
}

// The bindings of one binding form: everything bound through it is unwound
// when the scope ends, on every exit path (an error included), unless the
// form unwound it earlier itself.
class BindingScope {
public:
    BindingScope() : mark_(binding_mark()) {}
    ~BindingScope() { unwind_bindings(mark_); }
    BindingScope(const BindingScope&) = delete;
    BindingScope& operator=(const BindingScope&) = delete;

    // Pushes a pending binding; activate() gives every pending one its value.
    void bind(Node* symbol, Node* value) { push_binding(symbol, value); }
    void activate() { activate_bindings(mark_); }
    // bind + activate: one variable takes its value at once.
    void bind_now(Node* symbol, Node* value) {
        // Pushed already active: the entry keeps the value to restore.
        push_binding(symbol, symbol->second.node);
        binding_entries.back().active = true;
        symbol->second.node = value;
    }
    // A loop's one variable: the first value binds it through this scope,
    // each later one goes into the same binding (nothing else may be bound
    // through the scope meanwhile).
    void rebind(Node* symbol, Node* value) {
        if (binding_entries.above(mark_))
            symbol->second.node = value;
        else
            bind_now(symbol, value);
    }
    // Restores every symbol bound through this scope; it can be bound again.
    void unwind() { unwind_bindings(mark_); }

private:
    BindingMark mark_;
};

// The parameter stack of running calls, outside the store so that a call
// costs no cells for it: one entry per call of a function, its formal list
// (a root of the collector). Only lambda reads it: a function made inside a
// call captures the current values of that call's parameters.
extern RootStack<Node*> param_entries;
inline RootStack<Node*>& param_stack() { return param_entries; }

// The forms of the running applications by depth, outermost first: a root of
// the collector up to the depth, so that a form outlives its application
// whatever the program does meanwhile to the text it came from, and its
// argument evaluation needs no protection of its own.
struct CallForms {
    Node** forms = nullptr;
    int32_t capacity = 0;
    int32_t depth = -1;  // -1 when no application runs
    // Depths below it are entered inline: the capacity, or 0 while every
    // entry is watched (one compare for both reasons to take the long way).
    int32_t quick_limit = 0;
    bool watched = false;  // the trace shows every entry
};
extern CallForms call_forms;
// Room for one level more; "insufficient node space" when the heap refuses.
void grow_call_forms();
void watch_call_entries(bool on);

// Symbols. intern gives the one symbol of a name, entering it in the symbol
// list when new (the name "nil" gives the null reference, the empty
// collection); define_primitive makes a primitive and binds the named symbol
// to it. The exports xlenter and xlsubr are these two.
Node* intern(const char* name);
Node* define_primitive(const char* name, Subr routine);
bool is_system_symbol(const char* name);
// The same test for a symbol, without looking at its name unless detached.
inline bool is_system_symbol(const Node* sym) {
    if (sym->flags & kDetachedSymbol) return is_system_symbol(sym->first.text);
    return (sym->flags & kSystemSymbol) != 0;
}
// The listed symbol of a name, or null; never makes one.
Node* find_symbol(const char* name);
// Makes the index of the symbol list again, for code that relinked the list
// itself (the fuzz harnesses set symbols aside that way).
void rebuild_symbol_index();
// Takes the symbol list as it stands as the system symbols (end of start-up).
void take_system_snapshot();
// No system symbols: start-up registration is about to begin again.
void forget_system_snapshot();
// Drops from the symbol list every symbol made after start-up but those
// whose value is a primitive, which a saved state cannot hold, and those
// defined as primitives after start-up (bless, a host's), which get their
// primitive back; the kept ones stay in order in front of the system symbols.
void cut_back_symbol_list();
// Forgets the primitives defined after start-up (a new start-up).
void forget_late_primitives();
Node* blank_prefixed(Node* symbol);  // the symbol named " " + name (interned)
// Interns name and makes the symbol its own value.
Node* enter_self_valued(const char* name);

// The self-valued symbols every layer tests for: the truth values (entered
// by the logic module's registration) and NIL (by the type module's).
extern Node* sym_true;
extern Node* sym_false;
extern Node* sym_NIL;
inline Node* truth(bool b) { return b ? sym_true : sym_false; }
inline bool is_truth(const Node* v) { return v == sym_true || v == sym_false; }

// True for the empty collection and for a LIST, SET, REL or FF: the values
// whose chain a walk over elements may follow.
inline bool is_collection(const Node* v) {
    return v == nullptr || v->kind == LIST || v->kind == SET || v->kind == REL || v->kind == FF;
}
// The number of cells of a chain.
inline int32_t chain_length(const Node* chain) {
    int32_t n = 0;
    for (; chain != nullptr; chain = chain->second.node) ++n;
    return n;
}

// Collector: one full mark-and-sweep collection.
void collect();
// The most entries the marking's own stack may grow to (tests lower it to
// make the marking fall back on pointer reversal, which needs no memory).
extern std::size_t mark_stack_limit;
// A watcher runs in every collection after the marking and before the sweep,
// while survives_collection tells which cells the sweep will keep: code that
// remembers cell addresses across collections keeps what is still reached.
using CollectionWatcher = void (*)();
void watch_collections(CollectionWatcher watcher);  // once per watcher; never dropped
bool survives_collection(const Node* cell);          // inside a watcher only

// Ends the process with a status: the one way out, for the console running
// dry, the `!` primitive and a corrupt store.
[[noreturn]] void end_process(int status);

// Debug switch: when non-zero, every n-th allocation collects first.
extern int32_t gc_stress_period;

}  // namespace kx
