// eval_console.cpp - the trace line of a call and the undefined-function prompt.
#include "io/eval_console.h"

#include <cstdio>
#include <string>

#include "eval/eval.h"
#include "io/loader.h"
#include "io/printer.h"
#include "io/reader.h"

namespace kx {

void trace_call(int32_t depth, Node* form) {
    std::printf("\n%d - ", static_cast<int>(depth));
    print_node(form, 1, stdout);
    std::printf("\n");
}

Node* undefined_function_prompt(Node* symbol, Node* args) {
    const char* name = symbol_name(symbol);
    std::printf("\nundefined function %s :", name);
    int i = 1;
    for (Node* a = args; a != nullptr; a = a->second.node, ++i) {
        std::printf(" \n    argument %d of %s : ", i, name);
        // The arguments arrive as forms and are evaluated here, one by one, just before printing.
        // Their side effects therefore happen even though no function is called.
        Node* value = eval_plain(a->first.node);
        print_node(value, 1, stdout);
    }
    const std::string prompt = std::string("result for ") + name + " : ";
    // The typed expression stays protected while it is evaluated; its value stands as the result
    // of the undefined call.
    Protected expr(read_prompted_answer(prompt.c_str()));
    return evaluate(expr.get());
}

}  // namespace kx
