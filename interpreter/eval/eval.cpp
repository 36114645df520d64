// eval.cpp - evaluate, apply_call and apply_fun.
#include "eval/eval.h"

#include <new>

#include "eval/args.h"
#include "eval/binders.h"
#include "store/raise.h"
#include "store/store.h"

namespace kx {

EvalHooks eval_hooks;

void reset_eval_state() {
    call_forms.depth = -1;
    reset_binders();
}

namespace {

// The frame of one call on the parameter stack: its formal list, popped on
// every exit.
class ParamFrame {
public:
    explicit ParamFrame(Node* formals) : base_(param_entries.size()) {
        if (param_entries.has_room()) {
            param_entries.push_back(formals);
            return;
        }
        try {
            param_entries.push_back(formals);
        } catch (const std::bad_alloc&) {
            raise_error("insufficient node space");
        }
    }
    ~ParamFrame() { param_entries.cut_to(base_); }
    ParamFrame(const ParamFrame&) = delete;
    ParamFrame& operator=(const ParamFrame&) = delete;
private:
    std::size_t base_;
};

// Every argument is evaluated before any formal takes its value.
void bind_arguments(Node* formals, Node* args, BindingScope& scope) {
    Node* f = formals;
    ArgCursor arg(args);
    // One formal, one argument: nothing to keep pending.
    if (f != nullptr && f->second.node == nullptr && args != nullptr && args->second.node == nullptr) {
        scope.bind_now(f->first.node, arg.eval());
        return;
    }
    while (f != nullptr && arg.more()) {
        Node* sym = f->first.node;
        scope.bind(sym, arg.eval());
        f = f->second.node;
    }
    if (f != nullptr || arg.more()) raise_error("incorrect number of arguments to a function");
    scope.activate();
}

// Application of anything but a primitive or a function: the console prompt
// for a symbol without value, field selection, construction, or an error.
[[gnu::noinline, gnu::cold]] Node* apply_other(Node* fn, Node* f, bool by_symbol, Node* args) {
    if (fn == nullptr) {
        if (!by_symbol) raise_error("null function");
        return eval_hooks.undefined_function(f, args);
    }
    switch (fn->kind) {
        case LABEL:
            if (eval_hooks.apply_label == nullptr) raise_error("bad function");
            return eval_hooks.apply_label(fn, args);
        case TYPE:
            if (eval_hooks.apply_type == nullptr) raise_error("bad function");
            return eval_hooks.apply_type(fn, args);
        default:
            raise_error("bad function");
    }
}

// A form's entry that must grow the stack of forms, or that the trace shows.
[[gnu::noinline]] void enter_form_slowly(Node* form) {
    if (call_forms.depth + 1 == call_forms.capacity) grow_call_forms();
    const int32_t depth = ++call_forms.depth;
    call_forms.forms[depth] = form;
    if (call_forms.watched) eval_hooks.trace_call(depth, form);
}

// Nodes a host primitive made through the construction exports live exactly
// as long as the primitive runs.
[[gnu::noinline]] Node* apply_late_primitive(Subr routine, Node* args) {
    Node* nursery_mark = host_nursery;
    Node* result = routine(args);
    host_nursery = nursery_mark;
    poll_interrupt();
    return result;
}

// Anything applied but a primitive or a function, kept while it is applied.
[[gnu::noinline, gnu::cold]] Node* apply_kept_other(Node* fn, Node* f, bool by_symbol, Node* args) {
    Protected kept(fn);
    Node* result = apply_other(fn, f, by_symbol, args);
    poll_interrupt();
    return result;
}

}  // namespace

void raise_unevaluable() { raise_error("can't evaluate expression"); }

Node* eval_plain(Node* node) {
    Node* value = is_tagged(node) ? node : evaluate(node);
    return untag(value);
}

// Where the interrupt is polled: every loop a program can make long polls it,
// and so does every primitive that can run long by itself, and every function
// and host primitive on its way out; a descent that never returns meets the
// stack guard within milliseconds. A built-in primitive's application, short
// unless it polls, needs no poll of its own.
Node* apply_call(Node* form) {
    check_stack();
    const int32_t next = call_forms.depth + 1;
    if (next < call_forms.quick_limit) [[likely]] {
        call_forms.depth = next;
        call_forms.forms[next] = form;
    } else {
        enter_form_slowly(form);
    }
    Node* f = form->first.node;
    Node* args = form->second.node;

    // A symbol's value is its function; evaluating it has no other effect.
    const bool by_symbol = f != nullptr && f->kind == SYM;
    Node* value;
    if (by_symbol) [[likely]]
        value = f->second.node;
    else
        value = evaluate(f);
    Node* result;
    if (value != nullptr && value->kind == SUBR) [[likely]] {
        // The routine is taken before it runs and its node is not looked at
        // again, so the node needs no protection even if the call rebinds
        // its symbol.
        if (value->flags & kLatePrimitive) [[unlikely]]
            result = apply_late_primitive(value->first.subr, args);
        else
            result = value->first.subr(args);
    } else if (value != nullptr && value->kind == FUN) {
        result = apply_fun(value, args);
    } else {
        result = apply_kept_other(value, f, by_symbol, args);
    }
    call_forms.depth -= 1;
    return result;
}

Node* apply_fun(Node* fun, Node* args) {
    // The function's body and formals are used throughout the call, whatever
    // it does to the symbol it came from.
    Protected kept(fun);
    Node* formals = fun->first.node;
    if (formals != nullptr && formals->kind != LIST) raise_error("bad formal argument list");
    BindingScope scope;
    bind_arguments(formals, args, scope);
    ParamFrame frame(formals);
    // Each body form's value is dropped when the next runs; the last is returned.
    Node* result = nullptr;
    for (Node* c = fun->second.node; c != nullptr; c = c->second.node) result = evaluate(c->first.node);
    poll_interrupt();  // every function, on its way out
    return result;
}

}  // namespace kx
