// define.cpp - def, defexp, lambda, let, PACK, UNPACK and the registers ops/obs.
#include "eval/define.h"

#include <cstdio>
#include <cstring>

#include "embed/registry.h"
#include "eval/args.h"
#include "eval/error.h"
#include "eval/eval.h"
#include "store/store.h"

namespace kx {

Node* sym_ops = nullptr;
Node* sym_obs = nullptr;
Node* sym_from = nullptr;

namespace {

constexpr std::size_t kNameBuffer = 100;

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

// The rest of a lambda form, (formals body), made into a FUN. Renames the
// form in place the first time, and captures the running call's parameters.
Node* make_function(Node* rest) {
    Node* formals = typed_arg(LIST, &rest);
    Node* body_cell = rest;
    next_arg(&rest);
    no_more_args(rest);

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

// def and defexp after the name: the system-symbol check, then the value.
Node* define_name(Node* name, Node* rest) {
    if (is_system_symbol(symbol_name(name))) raise_error("may not redefine symbol");
    Node* second = next_arg(&rest);
    if (second != nullptr && second->kind == SYM && std::strcmp(symbol_name(second), "lambda") == 0) {
        set_symbol_value(name, make_function(rest));
        record_definition(symbol_name(name), sym_ops, sym_obs);
    } else {
        Protected value(evaluate(second));
        no_more_args(rest);
        set_symbol_value(name, value.get());
        record_definition(symbol_name(name), sym_obs, sym_ops);
    }
    return name;
}

Node* prim_lambda(Node* args) { return make_function(args); }

Node* prim_def(Node* args) {
    Node* rest = args;
    Node* name = typed_arg(SYM, &rest);
    return define_name(name, rest);
}

Node* prim_defexp(Node* args) {
    Node* rest = args;
    Node* name = typed_eval_arg(SYM, &rest);
    return define_name(name, rest);
}

// Sequential binding; renames only while some variable is still unprefixed,
// which happens only for a let evaluated outside every function body.
Node* prim_let(Node* args) {
    Node* rest = args;
    Node* bindings = typed_arg(LIST, &rest);
    Node* const mark = binding_top;
    bool renaming = false;
    Protected rename_list;

    for (Node* b = bindings; b != nullptr; b = cdr(b)) {
        Node* binding = car(b);
        if (binding == nullptr || binding->kind != LIST || car(binding) == nullptr ||
            car(binding)->kind != SYM || cdr(binding) == nullptr || cdr(cdr(binding)) != nullptr)
            raise_error("invalid argument");
        Node* var = car(binding);
        Node** init = &cdr(binding)->first.node;
        if (!blank_named(var)) renaming = true;
        if (renaming) rename_bound(rename_list.get(), init);
        Protected value(evaluate(*init));
        if (renaming && !blank_named(var)) {
            rename_list = cons(var, rename_list.get());
            var = blank_prefixed(var);
            binding->first.node = var;
        }
        Node* before = binding_top;
        push_binding(var, value.get());
        activate_bindings(before);
    }

    Protected result;
    for (Node* c = rest; c != nullptr; c = cdr(c)) {
        if (renaming) rename_bound(rename_list.get(), &c->first.node);
        result = evaluate(car(c));
    }
    unwind_bindings(mark);
    return result.get();
}

Node* prim_pack(Node* args) {
    Node* rest = args;
    Node* list = typed_eval_arg(LIST, &rest);
    no_more_args(rest);

    char name[kNameBuffer];
    std::size_t length = 0;
    do {
        Node* element = next_arg(&list);
        char digits[16];
        const char* text;
        if (element != nullptr && element->kind == SYM) {
            text = symbol_name(element);
        } else if (element != nullptr && element->kind == INT) {
            if (element->first.value < 0) raise_error("invalid argument");
            std::snprintf(digits, sizeof digits, "%d", static_cast<int>(element->first.value));
            text = digits;
        } else {
            raise_error("bad argument type");
        }
        const std::size_t piece = std::strlen(text);
        if (length + piece >= kNameBuffer) raise_error("name too long");
        std::memcpy(name + length, text, piece);
        length += piece;
    } while (list != nullptr);
    name[length] = '\0';
    return xlenter(name);
}

Node* prim_unpack(Node* args) {
    Node* rest = args;
    Node* sym = typed_eval_arg(SYM, &rest);
    no_more_args(rest);

    ChainBuilder chars;
    for (const char* p = symbol_name(sym); *p != '\0'; ++p) {
        const unsigned char ch = static_cast<unsigned char>(*p);
        Protected element;
        if (ch >= '0' && ch <= '9') {
            element = make_int(ch);
        } else {
            const char one[2] = {static_cast<char>(ch), '\0'};
            element = xlenter(one);
        }
        chars.append(element.get(), LIST);
    }
    return chars.head();
}

}  // namespace

void record_definition(const char* name, Node* add_register, Node* remove_register) {
    if (std::strcmp(name, "nil") == 0) return;
    unlink_name(remove_register, name);
    if (holds_name(add_register, name)) return;
    Node* sym = xlenter(name);
    set_symbol_value(add_register, cons(sym, symbol_value(add_register)));
}

void forget_definition(const char* name) {
    if (!unlink_name(sym_ops, name)) unlink_name(sym_obs, name);
}

void register_definitions() {
    sym_ops = xlenter("ops");
    sym_obs = xlenter("obs");
    sym_from = xlenter("from");
    set_symbol_value(sym_ops, nullptr);
    set_symbol_value(sym_obs, nullptr);
    set_symbol_value(sym_obs, cons(sym_obs, nullptr));
    set_symbol_value(sym_obs, cons(sym_ops, symbol_value(sym_obs)));

    xlsubr("lambda", prim_lambda);
    xlsubr("def", prim_def);
    xlsubr("defexp", prim_defexp);
    xlsubr("let", prim_let);
    xlsubr("PACK", prim_pack);
    xlsubr("UNPACK", prim_unpack);
}

}  // namespace kx
