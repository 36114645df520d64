// define.cpp - functions made from lambda forms, and the registers ops/obs.
#include "eval/define.h"

#include <cstdint>
#include <cstring>

#include "eval/args.h"
#include "eval/symbol_counts.h"
#include "store/raise.h"
#include "store/store.h"

namespace kx {

Node* sym_ops = nullptr;
Node* sym_obs = nullptr;

namespace {

bool blank_named(Node* sym) { return name_is_blank_prefixed(symbol_name(sym)); }

// A register can be rebound to any value (ff binds its variable unrenamed),
// so its walks follow chain cells only and stop at anything else.
bool is_chain_cell(const Node* c) {
    return c != nullptr && (c->kind == LIST || c->kind == SET || c->kind == REL || c->kind == FF);
}

// Whether a register's element is a symbol called name. Listed symbols are
// unique per name, so only a detached one needs its name compared; listed is
// the listed symbol of that name, or null.
bool is_named(const Node* sym, const Node* listed, const char* name) {
    if (sym == nullptr || sym->kind != SYM) return false;
    if (sym == listed) return true;
    return (sym->flags & kDetachedSymbol) && std::strcmp(symbol_name(sym), name) == 0;
}

// How often each listed symbol stands in a register's chain, so that a def
// need not walk the chain to learn that its name is not there. It describes
// the chain it was made from (the register's value then) and holds while the
// chain is changed only here; any other value, or a collection (which may
// reuse the cells of a chain dropped meanwhile), makes it again.
// Beside the counts, a few symbols lately found in this register and not in
// the other one: a name defined again as what it was is then settled by one
// compare. Any change to either index forgets them.
struct RegisterIndex {
    static constexpr std::size_t kConfirmed = 8;
    Node* head = nullptr;
    int32_t collections = -1;
    bool has_detached = false;  // names that only a walk can compare
    SymbolCounts counts;
    const Node* confirmed[kConfirmed] = {};

    static std::size_t slot(const Node* sym) {
        return (reinterpret_cast<std::uintptr_t>(sym) >> 4) & (kConfirmed - 1);
    }
    bool fresh(Node* reg) const {
        return symbol_value(reg) == head && collections == store_counters.collections;
    }
    void refresh(Node* reg) {
        if (fresh(reg)) [[likely]] return;
        rebuild(symbol_value(reg));
    }
    [[gnu::noinline]] void rebuild(Node* value);
    static void forget_confirmed();  // of both registers
    bool may_hold(const Node* listed) const {
        return has_detached || counts.contains(listed);
    }
    void removed(const Node* sym) { counts.remove_one(sym); }
};

RegisterIndex register_indexes[2];  // ops, obs

void RegisterIndex::forget_confirmed() {
    for (RegisterIndex& index : register_indexes)
        for (const Node*& c : index.confirmed) c = nullptr;
}

void RegisterIndex::rebuild(Node* value) {
    forget_confirmed();
    head = value;
    collections = store_counters.collections;
    has_detached = false;
    counts.clear();
    for (Node* c = value; is_chain_cell(c); c = cdr(c)) {
        const Node* sym = car(c);
        if (sym == nullptr || sym->kind != SYM) continue;
        if (sym->flags & kDetachedSymbol)
            has_detached = true;
        else
            counts.add(sym);
    }
}

// A register's chain that a collection still reaches keeps its cells, and
// its index holds after it.
void keep_reached_registers() {
    for (RegisterIndex& index : register_indexes) {
        if (index.collections == store_counters.collections && survives_collection(index.head))
            index.collections = store_counters.collections + 1;
    }
}

RegisterIndex& index_of(Node* reg) { return register_indexes[reg == sym_ops ? 0 : 1]; }

// Unlinks the first symbol called name from the register's chain; true when
// one was there.
bool unlink_name(Node* reg, const Node* listed, const char* name) {
    RegisterIndex& index = index_of(reg);
    index.refresh(reg);
    if (!index.may_hold(listed)) return false;
    Node* prev = nullptr;
    for (Node* c = symbol_value(reg); is_chain_cell(c); prev = c, c = cdr(c)) {
        Node* sym = car(c);
        if (!is_named(sym, listed, name)) continue;
        if (prev == nullptr) {
            set_symbol_value(reg, cdr(c));
            index.head = cdr(c);
        } else {
            prev->second.node = cdr(c);
        }
        index.forget_confirmed();
        if (!(sym->flags & kDetachedSymbol)) index.removed(sym);
        note_value_changed();
        return true;
    }
    return false;
}

bool holds_name(Node* reg, const Node* listed, const char* name) {
    RegisterIndex& index = index_of(reg);
    index.refresh(reg);
    if (!index.has_detached) return index.counts.contains(listed);
    for (Node* c = symbol_value(reg); is_chain_cell(c); c = cdr(c))
        if (is_named(car(c), listed, name)) return true;
    return false;
}

// A symbol put in front of a register's chain.
void prepend(Node* reg, Node* sym) {
    RegisterIndex& index = index_of(reg);
    index.refresh(reg);
    Node* chain = cons(sym, symbol_value(reg));
    set_symbol_value(reg, chain);
    // cons may have collected: the index is then made again on next use.
    if (index.collections == store_counters.collections) {
        index.forget_confirmed();
        index.head = chain;
        if (sym->flags & kDetachedSymbol)
            index.has_detached = true;
        else
            index.counts.add(sym);
    }
}

// Whether a def of a listed symbol into the register `adding` (0 ops, 1 obs)
// changes nothing: it was lately confirmed there and neither register moved.
bool settled_by_memo(const Node* sym, int adding, Node* add_register, Node* remove_register) {
    return register_indexes[adding].confirmed[RegisterIndex::slot(sym)] == sym &&
           register_indexes[adding].fresh(add_register) && register_indexes[1 - adding].fresh(remove_register);
}

[[gnu::noinline]] void record_changed_definition(Node* sym, Node* add_register, Node* remove_register) {
    RegisterIndex& removing = index_of(remove_register);
    RegisterIndex& adding = index_of(add_register);
    removing.refresh(remove_register);
    adding.refresh(add_register);
    if (!removing.may_hold(sym) && !adding.has_detached && adding.counts.contains(sym)) {
        adding.confirmed[RegisterIndex::slot(sym)] = sym;
        return;
    }
    Protected kept(sym);
    const char* name = symbol_name(sym);
    unlink_name(remove_register, sym, name);
    if (holds_name(add_register, sym, name)) return;
    prepend(add_register, sym);
}

}  // namespace

Node* make_function(Node* rest) {
    ArgCursor arg(rest);
    Node* formals = arg.fetch(LIST);
    Node* body_cell = arg.rest();
    arg.fetch();
    arg.end();

    Protected rename_list;
    bool renamed_before = false;
    for (Node* f = formals; f != nullptr; f = cdr(f)) {
        Node* sym = car(f);
        if (sym == nullptr || sym->kind != SYM) raise_error("invalid argument");
        if (blank_named(sym)) {
            renamed_before = true;
            break;
        }
        rename_list = cons(sym, rename_list.get());
        f->first.node = blank_prefixed(sym);
        note_value_changed();
    }
    if (!renamed_before) rename_bound(rename_list.get(), &body_cell->first.node);

    Protected body(body_cell->first.node);
    if (!param_stack().empty()) {
        ShadowParams shadow(formals);
        body = copy_tree(body.get());
        capture_params(body.ref());
    }
    Protected body_list(cons(body.get(), nullptr));
    Node* fun = newnode(FUN);
    fun->first.node = formals;
    fun->second.node = body_list.get();
    return fun;
}

void record_definition(const char* name, Node* add_register, Node* remove_register) {
    if (std::strcmp(name, "nil") == 0) return;
    Protected sym(intern(name));
    unlink_name(remove_register, sym.get(), name);
    if (holds_name(add_register, sym.get(), name)) return;
    prepend(add_register, sym.get());
}

void record_definition(Node* sym, Node* add_register, Node* remove_register) {
    if (sym->flags & kDetachedSymbol) {
        record_definition(symbol_name(sym), add_register, remove_register);
        return;
    }
    // The common case, a name defined again as what it was: nothing to
    // unlink, already listed.
    if (settled_by_memo(sym, add_register == sym_ops ? 0 : 1, add_register, remove_register)) [[likely]] return;
    record_changed_definition(sym, add_register, remove_register);
}

void record_value_definition(Node* sym) {
    // The registers known: most often the name was defined as a value before.
    if (sym->flags & kDetachedSymbol) {
        record_definition(sym, sym_obs, sym_ops);
        return;
    }
    if (settled_by_memo(sym, 1, sym_obs, sym_ops)) [[likely]] return;
    record_changed_definition(sym, sym_obs, sym_ops);
}

void forget_definition(const char* name) {
    const Node* listed = find_symbol(name);
    if (!unlink_name(sym_ops, listed, name)) unlink_name(sym_obs, listed, name);
}

void reset_definition_registers() {
    watch_collections(keep_reached_registers);
    for (RegisterIndex& index : register_indexes) index = RegisterIndex{};
    sym_ops = intern("ops");
    sym_obs = intern("obs");
    set_symbol_value(sym_ops, nullptr);
    set_symbol_value(sym_obs, nullptr);
    set_symbol_value(sym_obs, cons(sym_obs, nullptr));
    set_symbol_value(sym_obs, cons(sym_ops, symbol_value(sym_obs)));
}

}  // namespace kx
