// eval.cpp - evaluate, apply_call, apply_fun and the primitives eval, quote, trace, bless.
#include "eval/eval.h"

#include <cstdio>

#include "embed/registry.h"
#include "eval/args.h"
#include "eval/error.h"
#include "io/printer.h"
#include "io/reader.h"
#include "store/store.h"

namespace kx {

EvalState eval_state;
Node param_cell = {LIST, 0, {nullptr}, {nullptr}};
Node* (*apply_type_hook)(Node* type_node, Node* args) = nullptr;
Node* (*apply_label_hook)(Node* label_node, Node* args) = nullptr;

namespace {

// Pushes one element (a frame marker or a parameter record) on the
// parameter-record stack.
void push_param(Node* element) {
    Protected e(element);
    Node* cell = newnode(LIST);
    cell->first.node = e.get();
    cell->second.node = param_cell.first.node;
    param_cell.first.node = cell;
}

void push_param_frame(Node* formals) {
    push_param(newnode(PARAM_FRAME));
    for (Node* f = formals; f != nullptr; f = f->second.node) {
        Node* sym = f->first.node;
        char* name = copystring(symbol_name(sym));
        Node* record;
        try {
            record = newnode(PARAM_RECORD);
        } catch (...) {
            release_string(name);
            throw;
        }
        record->first.text = name;
        record->second.node = symbol_value(sym);
        push_param(record);
    }
}

// Popped records become symbols so that the sweep releases their name copies.
void pop_param_frame() {
    Node* cell = param_cell.first.node;
    while (cell != nullptr && cell->first.node->kind != PARAM_FRAME) {
        cell->first.node->kind = SYM;
        cell = cell->second.node;
    }
    if (cell != nullptr) param_cell.first.node = cell->second.node;
}

void bind_arguments(Node* formals, Node* args) {
    Node* f = formals;
    Node* rest = args;
    while (f != nullptr && rest != nullptr) {
        Node* sym = f->first.node;
        Protected value(eval_arg(&rest));
        push_binding(sym, value.get());
        f = f->second.node;
    }
    if (f != nullptr || rest != nullptr) raise_error("incorrect number of arguments to a function");
}

Node* undefined_function_prompt(Node* symbol, Node* args) {
    const char* name = symbol_name(symbol);
    std::printf("\nundefined function %s :", name);
    int i = 1;
    for (Node* a = args; a != nullptr; a = a->second.node, ++i) {
        std::printf(" \n    argument %d of %s : ", i, name);
        Node* value = eval_plain(a->first.node);
        print_node(value, 1, stdout);
    }
    std::printf("\nresult for %s : ", name);
    std::fflush(stdout);
    Protected expr(read_from_stream(stdin));
    return evaluate(expr.get());
}

}  // namespace

Node* evaluate(Node* node) {
    if (node == nullptr) return nullptr;
    switch (node->kind) {
        case LIST:
            return apply_call(node);
        case SYM:
            return node->second.node;
        case SUBR: case INT: case STR: case FPTR: case SET: case REL: case FF: case FUN:
            return node;
        default:
            raise_error("can't evaluate expression");
    }
}

Node* eval_plain(Node* node) {
    Node* value = is_tagged(node) ? node : evaluate(node);
    return untag(value);
}

Node* apply_call(Node* form) {
    check_stack();
    poll_interrupt();
    Node* f = form->first.node;
    Node* args = form->second.node;
    const bool undefined = f != nullptr && f->kind == SYM && f->second.node == nullptr;

    EvalState& es = eval_state;
    es.depth += 1;
    if (es.depth < kCallFormSlots) es.call_forms[es.depth] = form;
    if (es.trace) {
        std::printf("\n%d - ", static_cast<int>(es.depth));
        print_node(form, 1, stdout);
        std::printf("\n");
    }

    Protected fn(evaluate(f));
    Node* result = nullptr;
    if (fn.get() == nullptr) {
        if (!undefined) raise_error("null function");
        result = undefined_function_prompt(f, args);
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
                if (apply_label_hook == nullptr) raise_error("bad function");
                result = apply_label_hook(fn.get(), args);
                break;
            case TYPE:
                if (apply_type_hook == nullptr) raise_error("bad function");
                result = apply_type_hook(fn.get(), args);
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
    Node* mark = binding_top;
    bind_arguments(formals, args);
    activate_bindings(mark);
    push_param_frame(formals);
    Protected result;
    for (Node* c = fun->second.node; c != nullptr; c = c->second.node) result = evaluate(c->first.node);
    pop_param_frame();
    unwind_bindings(mark);
    return result.get();
}

namespace {

Node* prim_eval(Node* args) {
    Node* rest = args;
    Protected expr(eval_arg(&rest));
    no_more_args(rest);
    return evaluate(expr.get());
}

Node* prim_quote(Node* args) {
    Node* rest = args;
    Node* expr = next_arg(&rest);
    no_more_args(rest);
    return expr;
}

Node* prim_trace(Node* args) {
    no_more_args(args);
    eval_state.trace = !eval_state.trace;
    return nullptr;
}

Node* prim_bless(Node* args) {
    Protected f(arg_n(1, args, 0));
    Protected l(arg_n(2, args, LIST));
    Protected form(cons(f.get(), l.get()));
    return apply_call(form.get());
}

}  // namespace

void register_eval() {
    eval_state.depth = -1;
    xlsubr("eval", prim_eval);
    xlsubr("quote", prim_quote);
    xlsubr("trace", prim_trace);
}

void register_bless() { xlsubr("bless", prim_bless); }

}  // namespace kx
