// args.cpp - argument routines of primitives, and the exported host variants.
#include "eval/args.h"

#include "eval/error.h"
#include "eval/eval.h"
#include "store/store.h"

namespace kx {

bool kind_matches(Node* value, int32_t kind) {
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

}  // namespace kx

using namespace kx;

namespace {

Node* nth_arg_expression(int n, Node* args, bool* found) {
    *found = false;
    if (args == KX_NONE || n <= 0) return nullptr;
    Node* cell = args;
    for (int i = 1; cell != nullptr; ++i, cell = cell->second.node) {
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

extern "C" KX_API int arg_number(Node* args) {
    if (args == KX_NONE) return 0;
    int count = 0;
    for (Node* c = args; c != nullptr; c = c->second.node) ++count;
    return count;
}

extern "C" KX_API Node* arg_n(int n, Node* args, int kind) {
    bool found = false;
    Node* expr = nth_arg_expression(n, args, &found);
    if (!found) raise_error("invalid number of arguments");
    return checked_value(expr, kind);
}

extern "C" KX_API Node* arg_n_opt(int n, Node* args, int kind) {
    bool found = false;
    Node* expr = nth_arg_expression(n, args, &found);
    if (!found) return KX_NONE;
    return checked_value(expr, kind);
}
