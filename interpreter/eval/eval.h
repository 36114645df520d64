// eval.h - evaluation and application.
#pragma once

#include <cstdint>

#include "kowlix.h"

namespace kx {

constexpr int kCallFormSlots = 100;

struct EvalState {
    Node* call_forms[kCallFormSlots] = {};
    int32_t depth = -1;  // -1 when no call is active
    bool trace = false;
};
extern EvalState eval_state;

// Global protection cell whose first field holds the parameter-record stack
// (a LIST chain of PARAM_FRAME / PARAM_RECORD nodes, top first). The
// collector marks it as a root after the protection stack.
extern Node param_cell;
inline Node* param_stack() { return param_cell.first.node; }

Node* evaluate(Node* node);
Node* eval_plain(Node* node);
Node* apply_call(Node* form);
Node* apply_fun(Node* fun, Node* args);

// Hooks filled by the types module: construction/checking by a TYPE node and
// field selection by a LABEL node (the node itself and the argument list).
extern Node* (*apply_type_hook)(Node* type_node, Node* args);
extern Node* (*apply_label_hook)(Node* label_node, Node* args);

void register_bless();  // registered by the prelude loader

}  // namespace kx
