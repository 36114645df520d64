// safe_interpreter.h - the interpreter made fit to evaluate arbitrary text.
//
// The primitives that reach outside the process (the shell, files, pipes,
// the state file, the console, exit) or that run without bound (while,
// repeat, huge ranges and store growth) are replaced by refusals: their work
// is the text's own, not the code under test's. Anything else that runs long
// is cut by the console interrupt once its time budget is spent.
#pragma once

namespace fuzz {

// Replaces the primitives above (call after start-up); inseg keeps working
// up to a small bound.
void make_interpreter_safe();

// The alarm that sends the interrupt. Install once; arm before each
// evaluation, disarm after it. The interrupt is repeated every second; an
// evaluation still running this many seconds after its budget does not
// poll the interrupt, and the process aborts as on a fault.
constexpr int kSecondsPastBudget = 10;
void install_interrupt_budget();
void arm_interrupt(int budget_ms);
void disarm_interrupt();

}  // namespace fuzz
