// control.cpp - imperative control forms, the kind test `type`, and the two
// ways out to the operating system (`sh`, `!`).
#include <cstdio>
#include <cstdlib>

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

[[noreturn]] void bad_type() { raise_error("bad argument type"); }

// Evaluates every argument left in the cursor, a body; the value of the last
// one, or the empty collection for an empty body. Taken by value, so that a
// loop runs the same body again from the same cursor.
// Each value is dropped when the next form runs, and the last is returned
// at once: none needs protecting.
Node* run_body(ArgCursor body) {
    Node* last = nullptr;
    while (body.more()) last = body.eval();
    return last;
}

Node* prim_progn(Node* args) { return run_body(ArgCursor(args)); }

Node* prim_prog1(Node* args) {
    ArgCursor arg(args);
    if (!arg.more()) return nullptr;
    Protected first(arg.eval());
    run_body(arg);
    return first.get();
}

// The condition is evaluated and tested afresh before every round.
Node* prim_while(Node* args) {
    Protected kept;
    for (;;) {
        poll_interrupt();
        ArgCursor arg(args);
        Node* condition = arg.eval();
        if (!is_truth(condition)) bad_type();
        if (condition != sym_true) return kept.get();
        kept = run_body(arg);
    }
}

Node* prim_repeat(Node* args) {
    ArgCursor arg(args);
    const int32_t count = arg.eval_int();
    // A round's value is needed only if it is the last round's.
    Node* kept = nullptr;
    for (int32_t i = 0; i < count; ++i) {
        poll_interrupt();
        kept = run_body(arg);
    }
    return kept;
}

Node* prim_foreach(Node* args) {
    ArgCursor arg(args);
    Node* var = arg.fetch(SYM);
    Protected coll(untag(arg.eval()));
    if (!is_collection(coll.get())) bad_type();

    // The loop variable gets its blank-prefixed name throughout the body,
    // once: a later run of the same form finds the renamed symbol.
    if (!name_is_blank_prefixed(symbol_name(var))) {
        Protected rename_list(cons(var, nullptr));
        Node* renamed = blank_prefixed(var);
        for (Node* cell = arg.rest(); cell != nullptr; cell = cdr(cell))
            rename_bound(rename_list.get(), &cell->first.node);
        var = renamed;
    }

    // Values go straight into the symbol; only a normal end restores it.
    Protected saved(symbol_value(var));
    Node* kept = nullptr;  // needed only if it is the last element's
    for (Node* cell = coll.get(); cell != nullptr; cell = cdr(cell)) {
        poll_interrupt();
        set_symbol_value(var, car(cell));
        kept = run_body(arg);
    }
    set_symbol_value(var, saved.get());
    return kept;
}

Node* prim_type(Node* args) {
    ArgCursor arg(args);
    Node* x = arg.eval();
    arg.end();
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
    ArgCursor arg(args);
    if (!arg.more()) return make_int(-1);
    Protected command(arg.eval(STR));
    arg.end();
    // Our own buffered output must come before whatever the command writes.
    std::fflush(stdout);
    const int status = std::system(command->second.text);
    return make_int(status);
}

Node* prim_exit(Node* args) {
    ArgCursor arg(args);
    const int32_t status = arg.more() ? arg.eval_int() : 0;
    arg.end();
    end_process(status);
}

const PrimitiveRow kControl[] = {
    {"while", prim_while, {1, kMany}},
    {"repeat", prim_repeat, {1, kMany}},
    {"progn", prim_progn, {0, kMany}},
    {"prog1", prim_prog1, {0, kMany}},
    {"foreach", prim_foreach, {2, kMany}, BinderShape::Foreach},
    {"!", prim_exit, {0, 1}},
    {"sh", prim_sh, {0, 1}},
    {"type", prim_type, {1, 1}},
};

}  // namespace

void register_control() {
    for (KindName& k : kind_names) k.symbol = intern(k.name);
    register_rows(kControl);
}

}  // namespace kx
