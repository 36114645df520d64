// define.cpp - functions made from lambda forms, and the registers ops/obs.
#include "eval/define.h"

#include <cstring>

#include "eval/args.h"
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

// Unlinks the first symbol called name from the register's chain; true when
// one was there.
bool unlink_name(Node* reg, const char* name) {
    Node* prev = nullptr;
    for (Node* c = symbol_value(reg); is_chain_cell(c); prev = c, c = cdr(c)) {
        Node* sym = car(c);
        if (sym == nullptr || sym->kind != SYM || std::strcmp(symbol_name(sym), name) != 0)
            continue;
        if (prev == nullptr)
            set_symbol_value(reg, cdr(c));
        else
            prev->second.node = cdr(c);
        note_value_changed();
        return true;
    }
    return false;
}

bool holds_name(Node* reg, const char* name) {
    for (Node* c = symbol_value(reg); is_chain_cell(c); c = cdr(c)) {
        Node* sym = car(c);
        if (sym != nullptr && sym->kind == SYM && std::strcmp(symbol_name(sym), name) == 0)
            return true;
    }
    return false;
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
    if (param_stack() != nullptr) {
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
    unlink_name(remove_register, name);
    if (holds_name(add_register, name)) return;
    Node* sym = intern(name);
    set_symbol_value(add_register, cons(sym, symbol_value(add_register)));
}

void forget_definition(const char* name) {
    if (!unlink_name(sym_ops, name)) unlink_name(sym_obs, name);
}

void reset_definition_registers() {
    sym_ops = intern("ops");
    sym_obs = intern("obs");
    set_symbol_value(sym_ops, nullptr);
    set_symbol_value(sym_obs, nullptr);
    set_symbol_value(sym_obs, cons(sym_obs, nullptr));
    set_symbol_value(sym_obs, cons(sym_ops, symbol_value(sym_obs)));
}

}  // namespace kx
