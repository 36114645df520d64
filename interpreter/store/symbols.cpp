// symbols.cpp - the symbol list `oblist`, interning, and host primitives.
#include <cstring>
#include <new>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "store/raise.h"
#include "store/store.h"

namespace kx {

namespace {

// The primitives defined once start-up registration had ended (bless, a
// host's): a saved state holds no primitive, so LOAD gives these back.
struct LatePrimitive {
    Node* symbol;  // in the symbol list, which LOAD's cut keeps it in
    Subr routine;
};
std::vector<LatePrimitive> late_primitives;

bool is_late_primitive(const Node* symbol) {
    for (const LatePrimitive& p : late_primitives)
        if (p.symbol == symbol) return true;
    return false;
}

}  // namespace

Node* oblist_symbol = nullptr;
Node* system_symbols = nullptr;
Node* sym_true = nullptr;
Node* sym_false = nullptr;
Node* sym_NIL = nullptr;

namespace {

Node* new_symbol(const char* name) {
    Protected sym(newnode(SYM));
    sym->first.text = copystring(name);
    return sym.get();
}

}  // namespace

namespace {

// The names of the system symbols, for a test that every def makes. The
// views point into the symbols' own texts, which live as long as the store.
std::unordered_set<std::string_view>& system_names() {
    static std::unordered_set<std::string_view> names;
    return names;
}


}  // namespace

namespace {

// The symbols of the symbol list by name, so that interning does not walk
// the list. The keys point into the symbols' own texts; a symbol on the list
// is never reclaimed, and the list loses symbols only in
// cut_back_symbol_list, which makes the index again.
std::unordered_map<std::string_view, Node*>& symbol_index() {
    static std::unordered_map<std::string_view, Node*> index;
    return index;
}

void index_symbol_list() {
    symbol_index().clear();
    for (Node* c = oblist_symbol->second.node; c != nullptr; c = c->second.node)
        symbol_index().emplace(c->first.node->first.text, c->first.node);
}

}  // namespace

void forget_system_snapshot() {
    system_symbols = nullptr;
    system_names().clear();
}

void take_system_snapshot() {
    system_symbols = oblist_symbol->second.node;
    system_names().clear();
    for (Node* c = system_symbols; c != nullptr; c = c->second.node) {
        system_names().insert(c->first.node->first.text);
        c->first.node->flags |= kSystemSymbol;
    }
}

bool is_system_symbol(const char* name) { return system_names().count(name) != 0; }

void rebuild_symbol_index() {
    if (oblist_symbol != nullptr) index_symbol_list();
}

Node* find_symbol(const char* name) {
    if (oblist_symbol == nullptr) return nullptr;
    auto found = symbol_index().find(name);
    return found == symbol_index().end() ? nullptr : found->second;
}

void cut_back_symbol_list() {
    Node* kept_head = system_symbols;
    Node** kept_tail = &kept_head;
    for (Node* c = oblist_symbol->second.node; c != nullptr && c != system_symbols; c = c->second.node) {
        Node* value = symbol_value(c->first.node);
        if ((value == nullptr || value->kind != SUBR) && !is_late_primitive(c->first.node)) continue;
        *kept_tail = c;
        kept_tail = &c->second.node;
    }
    *kept_tail = system_symbols;
    oblist_symbol->second.node = kept_head;
    index_symbol_list();
    note_value_changed();  // the symbol list is a value a program can hold
    // A late primitive redefined since the save had no record: it is itself again.
    for (const LatePrimitive& p : late_primitives) {
        Node* value = symbol_value(p.symbol);
        if (value != nullptr && value->kind == SUBR) continue;
        Node* subr = newnode(SUBR);
        subr->first.subr = p.routine;
        subr->flags |= kLatePrimitive;
        set_symbol_value(p.symbol, subr);
    }
}

void forget_late_primitives() { late_primitives.clear(); }

Node* enter_self_valued(const char* name) {
    Node* sym = intern(name);
    set_symbol_value(sym, sym);
    return sym;
}

Node* blank_prefixed(Node* symbol) {
    std::string name = " ";
    name += symbol_name(symbol);
    return intern(name.c_str());
}


Node* intern(const char* name) {
    if (std::strcmp(name, "nil") == 0) return nullptr;
    if (oblist_symbol == nullptr) {
        symbol_index().clear();
        Node* sym = new_symbol("oblist");
        oblist_symbol = sym;  // a root from here on
        Node* cell = newnode(LIST);
        cell->first.node = sym;
        sym->second.node = cell;
        symbol_index().emplace(sym->first.text, sym);
    }
    auto found = symbol_index().find(name);
    if (found != symbol_index().end()) return found->second;
    // The new cell is linked in before its symbol exists, so both stay
    // reachable from the symbol list while the second allocation runs. When
    // the symbol cannot be made, the empty cell is taken out again: every
    // walk of the list relies on each cell holding a symbol.
    Node* cell = newnode(LIST);
    cell->second.node = oblist_symbol->second.node;
    oblist_symbol->second.node = cell;
    Node* sym;
    try {
        sym = new_symbol(name);
    } catch (...) {
        oblist_symbol->second.node = cell->second.node;
        throw;
    }
    cell->first.node = sym;
    try {
        symbol_index().emplace(sym->first.text, sym);
    } catch (const std::bad_alloc&) {
        oblist_symbol->second.node = cell->second.node;
        raise_error("insufficient node space");
    }
    return sym;
}

Node* define_primitive(const char* name, Subr routine) {
    Protected sym(intern(name));
    Node* subr = newnode(SUBR);
    subr->first.subr = routine;
    // "nil" names no symbol: the primitive is made but bound to nothing.
    if (sym.get() == nullptr) return subr;
    sym->second.node = subr;
    if (system_symbols != nullptr) {
        subr->flags |= kLatePrimitive;
        for (LatePrimitive& p : late_primitives) {
            if (p.symbol == sym.get()) {
                p.routine = routine;
                return subr;
            }
        }
        late_primitives.push_back({sym.get(), routine});
    }
    return subr;
}

}  // namespace kx
