// control.cpp - imperative control forms, the kind test `type`, and the two
// ways out to the operating system (`sh`, `!`).
#include <cstdio>
#include <cstdlib>

#include "store/equality.h"
#include "builtins/modules.h"
#include "builtins/primitive_table.h"
#include "eval/args.h"
#include "eval/define.h"
#include "store/raise.h"
#include "store/store.h"
#include "types/type_table.h"

namespace kx {
namespace {

// The kind-name symbols `type` answers with, interned at registration in
// this order.
struct KindName {
    int32_t kind;
    const char* name;
    Node* symbol;
};

KindName kind_names[] = {
    {SUBR, "SUBR", nullptr},   {LIST, "LIST", nullptr},     {SYM, "SYM", nullptr},
    {INT, "INT", nullptr},     {STR, "STR", nullptr},       {FPTR, "FPTR", nullptr},
    {TYPE, "TYPE", nullptr},   {LABEL, "LABEL", nullptr},   {MACTYPE, "MACTYPE", nullptr},
    {SET, "SET", nullptr},     {REL, "REL", nullptr},       {FF, "FF", nullptr},
    {FUN, "FUN", nullptr},
};

bool is_truth(Node* v) { return v == sym_true || v == sym_false; }

// Evaluates every expression of a body; the value of the last one, or the
// empty collection for an empty body.
Node* run_body(Node* body) {
    Protected last;
    while (body != nullptr) last = eval_arg(&body);
    return last.get();
}

Node* prim_progn(Node* args) { return run_body(args); }

Node* prim_prog1(Node* args) {
    Node* rest = args;
    if (rest == nullptr) return nullptr;
    Protected first(eval_arg(&rest));
    run_body(rest);
    return first.get();
}

Node* prim_while(Node* args) {
    Protected kept;
    Node* rest = args;
    Node* condition = eval_arg(&rest);
    if (!is_truth(condition)) raise_error("bad argument type");
    while (condition == sym_true) {
        kept = run_body(rest);
        rest = args;
        condition = eval_arg(&rest);
        if (!is_truth(condition)) raise_error("bad argument type");
    }
    return kept.get();
}

Node* prim_repeat(Node* args) {
    Node* rest = args;
    int32_t count = typed_eval_arg(INT, &rest)->first.value;
    Protected kept;
    for (int32_t i = 0; i < count; ++i) kept = run_body(rest);
    return kept.get();
}

Node* prim_foreach(Node* args) {
    Node* rest = args;
    Node* var = typed_arg(SYM, &rest);
    Protected coll(untag(eval_arg(&rest)));
    Node* c = coll.get();
    if (c != nullptr && c->kind != SET && c->kind != REL && c->kind != FF && c->kind != LIST)
        raise_error("bad argument type");

    // The loop variable gets its blank-prefixed name throughout the body,
    // once: a later run of the same form finds the renamed symbol.
    Node* body = rest;
    if (!name_is_blank_prefixed(symbol_name(var))) {
        Protected rename_list(cons(var, nullptr));
        Node* renamed = blank_prefixed(var);
        for (Node* cell = body; cell != nullptr; cell = cdr(cell))
            rename_bound(rename_list.get(), &cell->first.node);
        var = renamed;
    }

    // Values go straight into the symbol; only a normal end restores it.
    Protected saved(symbol_value(var));
    Protected kept;
    for (Node* cell = coll.get(); cell != nullptr; cell = cdr(cell)) {
        set_symbol_value(var, car(cell));
        kept = run_body(body);
    }
    set_symbol_value(var, saved.get());
    return kept.get();
}

Node* prim_type(Node* args) {
    Node* rest = args;
    Node* x = eval_arg(&rest);
    no_more_args(rest);
    if (x == nullptr) return nullptr;
    if (x->kind >= TAGGED_FIRST) {
        TypeRecord* record = type_by_number(x->kind);
        if (record == nullptr) raise_error("Bad node");
        return intern(record->name);
    }
    for (const KindName& k : kind_names)
        if (k.kind == x->kind) return k.symbol;
    raise_error("Bad node");
}

Node* prim_sh(Node* args) {
    Node* rest = args;
    if (rest == nullptr) return make_int(-1);
    Protected command(typed_eval_arg(STR, &rest));
    no_more_args(rest);
    // Our own buffered output must come before whatever the command writes.
    std::fflush(stdout);
    int status = std::system(command->second.text);
    return make_int(status);
}

Node* prim_exit(Node* args) {
    Node* rest = args;
    int status = 0;
    if (rest != nullptr) {
        status = typed_eval_arg(INT, &rest)->first.value;
        no_more_args(rest);
    }
    std::exit(status);
}

const PrimitiveRow kControl[] = {
    {"while", prim_while},
    {"repeat", prim_repeat},
    {"progn", prim_progn},
    {"prog1", prim_prog1},
    {"foreach", prim_foreach, BinderShape::Foreach},
    {"!", prim_exit},
    {"sh", prim_sh},
    {"type", prim_type},
};

}  // namespace

void register_control() {
    for (KindName& k : kind_names) k.symbol = intern(k.name);
    register_rows(kControl);
}

}  // namespace kx
