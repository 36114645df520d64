// eval.h - evaluation and application.
#pragma once

#include <cstdint>

#include "store/store.h"

namespace kx {

// The backtrace of an error shows the forms of the outermost calls, this many.
constexpr int kCallFormSlots = 100;

// The forms of the active calls are call_forms (store.h); the trace is on
// while call_forms.watched.

// Empties the evaluator's state (the evaluation module's registration).
void reset_eval_state();

[[noreturn]] void raise_unevaluable();
Node* apply_call(Node* form);
// Inline, so that arguments that are symbols or literals cost no call.
inline Node* evaluate(Node* node) {
    if (node == nullptr) return nullptr;
    const int32_t kind = node->kind;
    if (kind == LIST) return apply_call(node);
    if (kind == SYM) return node->second.node;
    if (evaluates_to_itself(kind)) return node;
    raise_unevaluable();
}
Node* eval_plain(Node* node);
Node* apply_fun(Node* fun, Node* args);

// What the evaluator leaves to the layers above it, installed by their
// registration routines: construction and checking by a TYPE node, field
// selection by a LABEL node (each given the node and the argument list), the
// trace line of a call, and the console prompt that stands in for a function
// whose symbol has no value.
struct EvalHooks {
    Node* (*apply_type)(Node* type_node, Node* args) = nullptr;
    Node* (*apply_label)(Node* label_node, Node* args) = nullptr;
    void (*trace_call)(int32_t depth, Node* form) = nullptr;
    Node* (*undefined_function)(Node* symbol, Node* args) = nullptr;
};
extern EvalHooks eval_hooks;

}  // namespace kx
