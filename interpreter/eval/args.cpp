// args.cpp - argument routines of primitives, and the variants for host primitives.
#include "eval/args.h"

#include "store/host_roots.h"
#include "store/raise.h"
#include "eval/eval.h"
#include "store/store.h"

namespace kx {

// These routines work on unevaluated argument chains, and evaluate an argument only when it is
// asked for. Primitives consume their chain through a moving pointer, whereas the host variants
// search from the head by position and leave the chain as it was. Asking the host variants twice
// for one position therefore evaluates its expression twice, side effects included.
void raise_too_few_arguments() { raise_error("too few arguments"); }
void raise_too_many_arguments() { raise_error("too many arguments"); }
void raise_bad_argument_type() { raise_error("bad argument type"); }

Node* eval_arg_expression(Node* expr) {
    Protected held(expr);
    return evaluate(expr);
}

Node* eval_plain_arg(Node** rest) {
    // The caller's pointer is already past this argument when evaluation starts, even if that
    // raises.
    Protected expr(next_arg(rest));
    return eval_plain(expr.get());
}

namespace {

// A null result is ambiguous, so found tells a null expression from a missing one: with two cells,
// n = 2 sets it and n = 3 runs off the end.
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
    // The test follows evaluation, so side effects have already happened when it raises.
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
    // Only absence is excused here; an argument that is present with the wrong kind still raises.
    if (!found) return KX_NONE;
    return keep_for_host(checked_value(expr, kind));
}

}  // namespace kx
