// error.h - the one error path: raise, report, unwind to the running entry point.
#pragma once

#include "kowlix.h"

namespace kx {

// Thrown by raise_error; caught only by the evaluation entry points (and the
// few exports that must not let it cross into a host). Carries nothing: the
// report has been written and the dynamic state reset before the throw.
struct RaisedError {};

// Writes "\nerror: %s\n" and the backtrace to standard error, unwinds the
// binding stack, resets console input and loading, and unwinds to the entry point.
[[noreturn]] void raise_error(const char* message);
// The same with one offending form written first, as the line "0 - ".
[[noreturn]] void raise_error_with_form(const char* message, Node* form);

// Raises "evaluation too deep" when the machine stack is nearly used up.
// Every recursive walk over values or program text calls it once per level.
void check_stack();
// Records the stack limit of the calling thread (called by entry points).
void note_stack_base();

// Set by the console-interrupt handler; the evaluator polls it.
extern volatile int interrupt_pending;
void poll_interrupt();

}  // namespace kx

namespace kx {
// True while an evaluation entry point is running (errors have a place to go).
bool evaluation_active();
}  // namespace kx
