// evaluation.cpp - eval, quote, trace, and bless.
#include "builtins/modules.h"
#include "builtins/primitive_table.h"
#include "eval/args.h"
#include "eval/eval.h"
#include "io/eval_console.h"
#include "store/store.h"

namespace kx {
namespace {

Node* prim_eval(Node* args) {
    ArgCursor arg(args);
    // The argument is evaluated once here and its result again below; that result may be a fresh
    // expression nothing else holds, hence the protection.
    Protected expr(arg.eval());
    arg.end();
    return evaluate(expr.get());
}

Node* prim_quote(Node* args) {
    ArgCursor arg(args);
    // The node returned is the form's own, not a copy, so a change made to it in place also
    // changes the program text.
    Node* expr = arg.fetch();
    arg.end();
    return expr;
}

Node* prim_trace(Node* args) {
    ArgCursor(args).end();
    // Each call flips the current state, so a second trace switches watching off.
    watch_call_entries(!call_forms.watched);
    return nullptr;
}

Node* prim_bless(Node* args) {
    Protected f(host_arg(1, args, 0));
    Protected l(host_arg(2, args, LIST));
    // The argument list becomes the tail of the call form: f with (1 2) gives (f 1 2).
    Protected form(cons(f.get(), l.get()));
    return apply_call(form.get());
}

const PrimitiveRow kEvaluation[] = {
    {"eval", prim_eval, {1, 1}},
    {"quote", prim_quote, {1, 1}},
    {"trace", prim_trace, {0, 0}},
};

// Arguments after the second are not examined.
const PrimitiveRow kBless[] = {
    {"bless", prim_bless, {2, kMany}},
};

}  // namespace

void register_eval() {
    reset_eval_state();
    eval_hooks.trace_call = trace_call;
    eval_hooks.undefined_function = undefined_function_prompt;
    register_rows(kEvaluation);
}

void register_bless() { register_rows(kBless); }

}  // namespace kx
