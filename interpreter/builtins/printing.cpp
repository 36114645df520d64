// printing.cpp - print and princ: the display form of each argument.
#include <cstdio>

#include "builtins/modules.h"
#include "builtins/primitive_table.h"
#include "eval/args.h"
#include "io/printer.h"
#include "store/store.h"

namespace kx {
namespace {

// Each value is printed before the next argument is evaluated, so output from earlier arguments
// stands even if a later one fails. With no arguments it prints nothing and still returns null.
Node* print_each(Node* args, int quoting) {
    ArgCursor arg(args);
    while (arg.more()) {
        Protected value(arg.eval_plain());
        print_node(value.get(), quoting, stdout);
    }
    return nullptr;
}

// The two primitives differ only in the quoting flag handed to print_node.
Node* prim_print(Node* args) { return print_each(args, 1); }
Node* prim_princ(Node* args) { return print_each(args, 0); }

const PrimitiveRow kPrinting[] = {
    {"print", prim_print, {0, kMany}},
    {"princ", prim_princ, {0, kMany}},
};

}  // namespace

void register_printer() { register_rows(kPrinting); }

}  // namespace kx
