// eval_console.h - the evaluator's console side: the trace line of a call
// and the prompt that stands in for an undefined function.
#pragma once

#include <cstdint>

#include "store/store.h"

namespace kx {

// "\n%d - " and the display form of the form, then a newline, on stdout.
void trace_call(int32_t depth, Node* form);
// Shows the call's arguments (each evaluated), asks for the result on the
// console and evaluates what was typed.
Node* undefined_function_prompt(Node* symbol, Node* args);

}  // namespace kx
