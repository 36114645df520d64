// store.h - the node store: pool, texts, protection and binding stacks, symbols.
#pragma once

#include <cstddef>
#include <cstdint>

#include "kowlix.h"

namespace kx {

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
// Top of the binding stack: a LIST chain of entries (element = pair cell).
extern Node* binding_top;
// Nodes made by the construction exports, kept alive for the host: a LIST
// chain, a root of the collector. Entries made by a host primitive are
// dropped when the primitive returns; entries made outside any evaluation
// when the next outermost evaluation entry point returns.
extern Node* host_nursery;

// Empties the store state kept between start-ups (memory registration).
void store_reset();

// Cell and text allocation. Both may collect; both raise on exhaustion.
Node* newnode(int32_t kind);
char* newstring(std::size_t length);
char* copystring(const char* text);
char* copystring_blank(const char* text);
void release_string(char* text);
int add_segment();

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

Node* make_int(int32_t value);
Node* make_string(const char* text);         // copies the text
Node* cons(Node* first, Node* rest);         // a LIST cell; protects its arguments

// One protected local (a protection-stack cell in the caller's frame).
// Guards nest strictly: destruction restores the top saved at construction,
// so every exit path, an error included, leaves the stack as it found it.
class Protected {
public:
    explicit Protected(Node* value = nullptr) : saved_top_(protect_top) {
        cell_.kind = LIST;
        cell_.flags = 0;
        cell_.first.node = value;
        cell_.second.node = protect_top;
        protect_top = &cell_;
    }
    ~Protected() { protect_top = saved_top_; }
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
    Node* saved_top_;
};

// Appends cells to a chain under construction; keeps the chain protected.
class ChainBuilder {
public:
    ChainBuilder() = default;
    // Appends a new cell holding element; the first cell gets head_kind.
    void append(Node* element, int32_t head_kind = LIST);
    Node* head() const { return head_.get(); }
    Node* tail() const { return tail_; }
private:
    Protected head_;
    Node* tail_ = nullptr;
};

// Binding stack (shallow binding through symbol value fields).
void push_binding(Node* symbol, Node* value);
void activate_bindings(Node* mark);
void unwind_bindings(Node* mark);

// Symbols.
bool is_system_symbol(const char* name);
Node* blank_prefixed(Node* symbol);  // the symbol named " " + name (interned)

// Collector: one full mark-and-sweep collection.
void collect();

// Debug switch: when non-zero, every n-th allocation collects first.
extern int32_t gc_stress_period;

}  // namespace kx
