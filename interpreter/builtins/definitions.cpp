// definitions.cpp - lambda, def, defexp, let, PACK and UNPACK.
#include <cstdio>
#include <cstring>

#include "builtins/modules.h"
#include "builtins/primitive_table.h"
#include "eval/args.h"
#include "eval/define.h"
#include "eval/eval.h"
#include "store/raise.h"
#include "store/store.h"

namespace kx {
namespace {

constexpr std::size_t kNameBuffer = 100;

bool blank_named(Node* sym) { return name_is_blank_prefixed(symbol_name(sym)); }

// The word lambda after a def's name: the listed symbol, or a detached one
// of that name.
bool is_lambda_word(const Node* second) {
    static Node* listed_lambda = nullptr;
    if (second == nullptr || second->kind != SYM) return false;
    if (!(second->flags & kDetachedSymbol)) {
        // The listed symbol is the same for the life of a start-up; a new
        // start-up's is found again by name once.
        if (second == listed_lambda) return true;
        if (std::strcmp(symbol_name(second), "lambda") != 0) return false;
        listed_lambda = const_cast<Node*>(second);
        return true;
    }
    return std::strcmp(symbol_name(second), "lambda") == 0;
}

// def and defexp after the name: the system-symbol check, then the value.
Node* define_name(Node* name, ArgCursor& arg) {
    if (is_system_symbol(name)) raise_error("may not redefine symbol");
    Node* second = arg.fetch();
    if (is_lambda_word(second)) {
        set_symbol_value(name, make_function(arg.rest()));
        record_definition(name, sym_ops, sym_obs);
    } else {
        // Nothing allocates before the symbol holds the value.
        Node* value = evaluate(second);
        arg.end();
        set_symbol_value(name, value);
        record_value_definition(name);
    }
    return name;
}

Node* prim_lambda(Node* args) { return make_function(args); }

Node* prim_def(Node* args) {
    ArgCursor arg(args);
    Node* name = arg.fetch(SYM);
    return define_name(name, arg);
}

Node* prim_defexp(Node* args) {
    ArgCursor arg(args);
    // A computed name may be a symbol nothing else holds.
    Protected name(arg.eval(SYM));
    return define_name(name.get(), arg);
}

// Sequential binding; renames only while some variable is still unprefixed,
// which happens only for a let evaluated outside every function body.
Node* prim_let(Node* args) {
    ArgCursor arg(args);
    Node* bindings = arg.fetch(LIST);
    BindingScope scope;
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
            note_value_changed();
        }
        // Each variable is visible to the initialisers after it.
        scope.bind_now(var, value.get());
    }

    Protected result;
    for (Node* c = arg.rest(); c != nullptr; c = cdr(c)) {
        if (renaming) rename_bound(rename_list.get(), &c->first.node);
        result = evaluate(car(c));
    }
    return result.get();
}

Node* prim_pack(Node* args) {
    ArgCursor arg(args);
    ArgCursor element(arg.eval(LIST));
    arg.end();

    char name[kNameBuffer];
    std::size_t length = 0;
    do {
        Node* e = element.fetch();
        char digits[16];
        const char* text;
        if (e != nullptr && e->kind == SYM) {
            text = symbol_name(e);
        } else if (e != nullptr && e->kind == INT) {
            if (e->first.value < 0) raise_error("invalid argument");
            std::snprintf(digits, sizeof digits, "%d", static_cast<int>(e->first.value));
            text = digits;
        } else {
            raise_error("bad argument type");
        }
        const std::size_t piece = std::strlen(text);
        if (length + piece >= kNameBuffer) raise_error("name too long");
        std::memcpy(name + length, text, piece);
        length += piece;
    } while (element.more());
    name[length] = '\0';
    return intern(name);
}

Node* prim_unpack(Node* args) {
    ArgCursor arg(args);
    Node* sym = arg.eval(SYM);
    arg.end();

    ChainBuilder chars;
    for (const char* p = symbol_name(sym); *p != '\0'; ++p) {
        const unsigned char ch = static_cast<unsigned char>(*p);
        Protected element;
        if (ch >= '0' && ch <= '9') {
            element = make_int(ch);
        } else {
            const char one[2] = {static_cast<char>(ch), '\0'};
            element = intern(one);
        }
        chars.append(element.get(), LIST);
    }
    return chars.head();
}

const PrimitiveRow kDefinitions[] = {
    {"lambda", prim_lambda, {2, 2}, BinderShape::Lambda},
    {"def", prim_def, {2, 4}},
    {"defexp", prim_defexp, {2, 4}},
    {"let", prim_let, {1, kMany}, BinderShape::Let},
    {"PACK", prim_pack, {1, 1}},
    {"UNPACK", prim_unpack, {1, 1}},
};

}  // namespace

void register_definitions() {
    reset_definition_registers();
    sym_from = intern("from");
    register_rows(kDefinitions);
}

}  // namespace kx
