// args.h - argument access for primitives: fetch, evaluate, test, left to right.
#pragma once

#include "store/store.h"

namespace kx {

// Kind test: LIST, SET, REL and FF accept the empty collection; every other
// kind needs a node of exactly that kind. Tagged values fail every test.
inline bool kind_matches(const Node* value, int32_t kind) {
    if (value == nullptr) return kind == LIST || kind == SET || kind == REL || kind == FF;
    return value->kind == kind;
}

[[noreturn]] void raise_too_few_arguments();
[[noreturn]] void raise_too_many_arguments();
[[noreturn]] void raise_bad_argument_type();
Node* eval_arg_expression(Node* expr);             // any other argument
Node* apply_call(Node* form);

// Inline: every primitive fetches its arguments through these, and most
// arguments are symbols or literals, whose evaluation cannot collect.
inline Node* next_arg(Node** rest) {               // "too few arguments"
    Node* cell = *rest;
    if (cell == nullptr) raise_too_few_arguments();
    *rest = cell->second.node;
    return cell->first.node;
}
inline Node* typed_arg(int32_t kind, Node** rest) {  // + "bad argument type"
    Node* arg = next_arg(rest);
    if (!kind_matches(arg, kind)) raise_bad_argument_type();
    return arg;
}
inline Node* eval_arg(Node** rest) {               // evaluated
    Node* expr = next_arg(rest);
    if (expr == nullptr) return nullptr;
    // Tested in the order arguments are met most, without a jump for a symbol.
    const int32_t kind = expr->kind;
    if (kind == SYM) [[likely]] return expr->second.node;
    if (kind == LIST) return apply_call(expr);  // which keeps the form alive
    if (evaluates_to_itself(kind)) return expr;
    return eval_arg_expression(expr);
}
inline Node* typed_eval_arg(int32_t kind, Node** rest) {  // evaluated + kind test
    Node* value = eval_arg(rest);
    if (!kind_matches(value, kind)) raise_bad_argument_type();
    return value;
}
Node* eval_plain_arg(Node** rest);                 // evaluated, tags stripped
inline void no_more_args(Node* rest) {             // "too many arguments"
    if (rest != nullptr) raise_too_many_arguments();
}

// The host variants (the exports arg_number, arg_n and arg_n_opt): the
// argument count, and the n-th argument (from 1) evaluated, with "invalid
// argument" for a value of another kind (kind 0 takes any); host_arg raises
// "invalid number of arguments" where host_arg_opt answers KX_NONE.
int host_arg_count(Node* args);
Node* host_arg(int n, Node* args, int kind);
Node* host_arg_opt(int n, Node* args, int kind);

// A primitive's walk over its unevaluated argument list, through the routines
// above, so that each primitive reads as its steps: fetch, check, compute.
class ArgCursor {
public:
    explicit ArgCursor(Node* args) : rest_(args) {}

    Node* fetch() { return next_arg(&rest_); }                      // unevaluated
    Node* fetch(int32_t kind) { return typed_arg(kind, &rest_); }   // unevaluated, kind-tested
    Node* eval() { return eval_arg(&rest_); }
    Node* eval(int32_t kind) { return typed_eval_arg(kind, &rest_); }
    Node* eval_plain() { return eval_plain_arg(&rest_); }
    // The value of an argument evaluated to an INT.
    int32_t eval_int() { return typed_eval_arg(INT, &rest_)->first.value; }
    // "too many arguments" when anything is left.
    void end() const { no_more_args(rest_); }

    bool more() const { return rest_ != nullptr; }
    // The cell of the next argument (null at the end): for the forms that
    // rename or keep their argument expressions in place.
    Node* rest() const { return rest_; }

private:
    Node* rest_;
};

}  // namespace kx
