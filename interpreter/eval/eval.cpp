// eval.cpp - evaluate, apply_call and apply_fun.
#include "eval/eval.h"

#include <new>

#include "eval/args.h"
#include "eval/binders.h"
#include "store/raise.h"
#include "store/store.h"

namespace kx {

EvalState eval_state;
EvalHooks eval_hooks;

void reset_eval_state() {
    eval_state.depth = -1;
    reset_binders();
}

namespace {

// The frame of one call on the parameter stack, popped on every exit:
// a marker, then one entry per formal with the value it was bound to.
class ParamFrame {
public:
    ParamFrame() : base_(param_entries.size()) { push({nullptr, nullptr, 0}); }
    ~ParamFrame() { param_entries.resize(base_); }
    ParamFrame(const ParamFrame&) = delete;
    ParamFrame& operator=(const ParamFrame&) = delete;

    void push(const ParamEntry& e) {
        if (param_entries.size() < param_entries.capacity()) {
            param_entries.push_back(e);
            return;
        }
        try {
            param_entries.push_back(e);
        } catch (const std::bad_alloc&) {
            raise_error("insufficient node space");
        }
    }
private:
    std::size_t base_;
};

// Every argument is evaluated before any formal takes its value.
void bind_arguments(Node* formals, Node* args, BindingScope& scope) {
    Node* f = formals;
    ArgCursor arg(args);
    while (f != nullptr && arg.more()) {
        Node* sym = f->first.node;
        scope.bind(sym, arg.eval());
        f = f->second.node;
    }
    if (f != nullptr || arg.more()) raise_error("incorrect number of arguments to a function");
    scope.activate();
}

}  // namespace

void raise_unevaluable() { raise_error("can't evaluate expression"); }

Node* eval_plain(Node* node) {
    Node* value = is_tagged(node) ? node : evaluate(node);
    return untag(value);
}

Node* apply_call(Node* form) {
    check_stack();
    poll_interrupt();
    Node* f = form->first.node;
    Node* args = form->second.node;

    EvalState& es = eval_state;
    es.depth += 1;
    if (es.depth < kCallFormSlots) es.call_forms[es.depth] = form;
    if (es.trace) eval_hooks.trace_call(es.depth, form);

    // A symbol's value is its function; evaluating it has no other effect.
    const bool by_symbol = f != nullptr && f->kind == SYM;
    Protected fn(by_symbol ? f->second.node : evaluate(f));
    Node* result = nullptr;
    if (fn.get() == nullptr) {
        if (!by_symbol) raise_error("null function");
        result = eval_hooks.undefined_function(f, args);
    } else {
        switch (fn->kind) {
            case SUBR: {
                // Nodes a host primitive made through the construction
                // exports live exactly as long as the primitive runs.
                Node* nursery_mark = host_nursery;
                result = fn->first.subr(args);
                host_nursery = nursery_mark;
                break;
            }
            case FUN:
                result = apply_fun(fn.get(), args);
                break;
            case LABEL:
                if (eval_hooks.apply_label == nullptr) raise_error("bad function");
                result = eval_hooks.apply_label(fn.get(), args);
                break;
            case TYPE:
                if (eval_hooks.apply_type == nullptr) raise_error("bad function");
                result = eval_hooks.apply_type(fn.get(), args);
                break;
            default:
                raise_error("bad function");
        }
    }
    // Seen on the way out as well, so that an interrupt arriving during a
    // primitive's work stops the evaluation it arrived in.
    poll_interrupt();
    es.depth -= 1;
    return result;
}

Node* apply_fun(Node* fun, Node* args) {
    Node* formals = fun->first.node;
    if (formals != nullptr && formals->kind != LIST) raise_error("bad formal argument list");
    BindingScope scope;
    bind_arguments(formals, args, scope);
    ParamFrame frame;
    for (Node* f = formals; f != nullptr; f = f->second.node) frame.push({f->first.node, symbol_value(f->first.node), 0});
    Node* body = fun->second.node;
    if (body == nullptr) return nullptr;
    // Only a value that later body forms may outlive needs protecting.
    if (body->second.node == nullptr) return evaluate(body->first.node);
    Protected result;
    for (Node* c = body; c != nullptr; c = c->second.node) result = evaluate(c->first.node);
    return result.get();
}

}  // namespace kx
