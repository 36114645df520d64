// comprehend.cpp - the comprehension engine: generator records and the odometer.
//
// Every collection is evaluated once, in clause order, before any variable
// is bound; then the records are stepped like an odometer, the first clause
// outermost, without recursion over clauses.
#include "eval/comprehend.h"

#include <vector>

#include "builtins/equality.h"
#include "eval/args.h"
#include "eval/define.h"
#include "eval/error.h"
#include "eval/eval.h"
#include "store/store.h"

namespace kx {

namespace {

// One clause. Lives outside the node store: the collection is kept alive by
// the protected chain of collections, the variable is a symbol and the
// filter is program text (or the symbol true).
struct Generator {
    Node* variable;
    Node* mark;        // binding-stack top before this clause's current binding
    Node* collection;
    Node* cursor;      // cell bound next; null when exhausted
    Node* filter;
};

bool is_collection(Node* v) {
    return v == nullptr || v->kind == LIST || v->kind == SET || v->kind == REL;
}

}  // namespace

Node* comprehend(Node* args) {
    Node* rest = args;
    Node* head_cell = rest;
    next_arg(&rest);

    std::vector<Generator> gens;
    ChainBuilder collections;   // keeps every collection value alive
    ChainBuilder rename_tail;   // the rename list, in clause order
    bool last_renaming = false;

    do {
        Node* clause = typed_arg(LIST, &rest);
        Node* parts = clause;
        if (typed_arg(SYM, &parts) != sym_from) raise_error("invalid argument");
        Node* var = typed_arg(SYM, &parts);

        const bool renaming = !name_is_blank_prefixed(symbol_name(var));
        Node* binder = renaming ? blank_prefixed(var) : var;
        for (const Generator& g : gens)
            if (g.variable == binder) raise_error("invalid argument");

        if (renaming) {
            if (parts == nullptr) raise_error("too few arguments");
            rename_bound(rename_tail.head(), &parts->first.node);
            rename_tail.append(var, LIST);
        }

        Protected coll(eval_arg(&parts));
        if (!is_collection(coll.get())) raise_error("bad argument type");
        collections.append(coll.get(), LIST);

        Node* filter = sym_true;
        if (parts != nullptr) {
            Node* filter_cell = parts;
            next_arg(&parts);
            no_more_args(parts);
            if (renaming) rename_bound(rename_tail.head(), &filter_cell->first.node);
            filter = filter_cell->first.node;
        }
        gens.push_back(Generator{binder, nullptr, coll.get(), coll.get(), filter});
        last_renaming = renaming;
    } while (rest != nullptr);

    if (last_renaming) rename_bound(rename_tail.head(), &head_cell->first.node);
    Node* const expression = head_cell->first.node;

    ChainBuilder result;
    const int last = static_cast<int>(gens.size()) - 1;
    gens[0].mark = binding_top;
    int r = 0;
    while (r >= 0) {
        Generator& g = gens[r];
        if (g.cursor == nullptr) {
            g.cursor = g.collection;
            --r;
            if (r >= 0) unwind_bindings(gens[r].mark);
            continue;
        }
        g.mark = binding_top;
        push_binding(g.variable, car(g.cursor));
        activate_bindings(g.mark);
        g.cursor = cdr(g.cursor);
        Node* admitted = evaluate(g.filter);
        if (admitted == sym_true) {
            if (r < last) {
                ++r;
                continue;
            }
            Protected value(evaluate(expression));
            result.append(value.get(), LIST);
            unwind_bindings(g.mark);
        } else if (admitted == sym_false) {
            unwind_bindings(g.mark);
        } else {
            raise_error("bad argument type");
        }
    }
    unwind_bindings(gens[0].mark);
    return result.head();
}

}  // namespace kx
