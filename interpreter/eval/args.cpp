// args.cpp - argument routines of primitives, and the variants for host primitives.
#include "eval/args.h"

#include "store/host_roots.h"
#include "store/raise.h"
#include "eval/eval.h"
#include "store/store.h"

namespace kx {

bool kind_matches(const Node* value, int32_t kind) {
    if (value == nullptr) return kind == LIST || kind == SET || kind == REL || kind == FF;
    return value->kind == kind;
}

Node* next_arg(Node** rest) {
    Node* cell = *rest;
    if (cell == nullptr) raise_error("too few arguments");
    *rest = cell->second.node;
    return cell->first.node;
}

Node* typed_arg(int32_t kind, Node** rest) {
    Node* arg = next_arg(rest);
    if (!kind_matches(arg, kind)) raise_error("bad argument type");
    return arg;
}

Node* eval_arg(Node** rest) {
    Protected expr(next_arg(rest));
    return evaluate(expr.get());
}

Node* typed_eval_arg(int32_t kind, Node** rest) {
    Node* value = eval_arg(rest);
    if (!kind_matches(value, kind)) raise_error("bad argument type");
    return value;
}

Node* eval_plain_arg(Node** rest) {
    Protected expr(next_arg(rest));
    return eval_plain(expr.get());
}

void no_more_args(Node* rest) {
    if (rest != nullptr) raise_error("too many arguments");
}

namespace {

Node* nth_arg_expression(int n, Node* args, bool* found) {
    *found = false;
    if (args == KX_NONE || n <= 0) return nullptr;
    Node* cell = args;
    for (int i = 1; cell != nullptr && is_collection(cell); ++i, cell = cell->second.node) {
        if (i == n) {
            *found = true;
            return untag(cell->first.node);
        }
    }
    return nullptr;
}

Node* checked_value(Node* expr, int kind) {
    Node* value = evaluate(expr);
    if (kind != 0 && !kind_matches(value, kind)) raise_error("invalid argument");
    return value;
}

}  // namespace

int host_arg_count(Node* args) {
    if (args == KX_NONE) return 0;
    int count = 0;
    for (Node* cell = args; cell != nullptr && is_collection(cell); cell = cell->second.node) ++count;
    return count;
}

Node* host_arg(int n, Node* args, int kind) {
    bool found = false;
    Node* expr = nth_arg_expression(n, args, &found);
    if (!found) raise_error("invalid number of arguments");
    // The host holds the value in a local of its own while it fetches the
    // next argument, which may collect.
    return keep_for_host(checked_value(expr, kind));
}

Node* host_arg_opt(int n, Node* args, int kind) {
    bool found = false;
    Node* expr = nth_arg_expression(n, args, &found);
    if (!found) return KX_NONE;
    return keep_for_host(checked_value(expr, kind));
}

}  // namespace kx
