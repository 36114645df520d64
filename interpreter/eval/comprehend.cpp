// comprehend.cpp - the comprehension engine: generator records and the odometer.
//
// Every collection is evaluated once, in clause order, before any variable
// is bound; then the records are stepped like an odometer, the first clause
// outermost, without recursion over clauses.
#include "eval/comprehend.h"

#include <vector>

#include "eval/args.h"
#include "eval/binders.h"
#include "eval/define.h"
#include "eval/eval.h"
#include "store/raise.h"
#include "store/store.h"

namespace kx {

namespace {

// One clause. Lives outside the node store: the collection is kept alive by
// the protected chain of collections, the variable is a symbol and the
// filter is program text (or the symbol true).
// While a clause runs through its collection its variable keeps one binding,
// which takes each element in turn and goes when the clause is exhausted.
struct Generator {
    Node* variable;
    BindingMark mark;  // binding-stack height before this clause's binding
    Node* collection;
    Node* cursor;      // cell bound next; null when exhausted
    Node* filter;
    bool bound;        // the binding is on the stack
};

// The collections a clause may range over: no mapping.
bool is_range(Node* v) {
    return v == nullptr || v->kind == LIST || v->kind == SET || v->kind == REL;
}

}  // namespace

Node* comprehend(Node* args) {
    ArgCursor arg(args);
    Node* head_cell = arg.rest();
    arg.fetch();

    std::vector<Generator> gens;
    ChainBuilder collections;   // keeps every collection value alive
    ChainBuilder rename_tail;   // the rename list, in clause order
    bool last_renaming = false;

    do {
        FromClause clause(arg.fetch(LIST));
        Node* var = *clause.variable();

        const bool renaming = !name_is_blank_prefixed(symbol_name(var));
        Node* binder = renaming ? blank_prefixed(var) : var;
        for (const Generator& g : gens)
            if (g.variable == binder) raise_error("invalid argument");

        Node** collection = clause.collection();
        if (renaming) {
            rename_bound(rename_tail.head(), collection);
            rename_tail.append(var, LIST);
        }

        Protected coll(evaluate(*collection));
        if (!is_range(coll.get())) raise_error("bad argument type");
        collections.append(coll.get(), LIST);

        Node* filter = sym_true;
        if (Node** filter_slot = clause.filter()) {
            if (renaming) rename_bound(rename_tail.head(), filter_slot);
            filter = *filter_slot;
        }
        gens.push_back(Generator{binder, 0, coll.get(), coll.get(), filter, false});
        last_renaming = renaming;
    } while (arg.more());

    if (last_renaming) rename_bound(rename_tail.head(), &head_cell->first.node);
    Node* const expression = head_cell->first.node;

    ChainBuilder result;
    const int last = static_cast<int>(gens.size()) - 1;
    BindingScope scope;  // every clause's binding, on every way out
    int r = 0;
    while (r >= 0) {
        poll_interrupt();
        Generator& g = gens[r];
        if (g.cursor == nullptr) {
            g.cursor = g.collection;
            if (g.bound) unwind_bindings(g.mark);
            g.bound = false;
            --r;
            continue;
        }
        if (g.bound) {
            set_symbol_value(g.variable, car(g.cursor));
        } else {
            g.mark = binding_mark();
            scope.bind_now(g.variable, car(g.cursor));
            g.bound = true;
        }
        g.cursor = cdr(g.cursor);
        Node* admitted = evaluate(g.filter);
        if (admitted == sym_true) {
            if (r < last) {
                ++r;
                continue;
            }
            Protected value(evaluate(expression));
            result.append(value.get(), LIST);
        } else if (admitted != sym_false) {
            raise_error("bad argument type");
        }
    }
    return result.head();
}

}  // namespace kx
