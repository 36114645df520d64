// raise.h - raising an error, the stack guard and the interrupt flag.
//
// Raising only records what went wrong and throws: the report, the backtrace
// and the reset of the dynamic state are the business of the evaluation entry
// point that catches it (see embed/entry.h). Nothing is written, unwound or
// reset here, so every guard between the raise and the catch restores its own
// state on the way out and the catcher finds everything as its scope left it.
#pragma once

#include "kowlix.h"

namespace kx {

// What was raised. Messages are literal texts, so the pointer outlives the
// unwinding; the form (when there is one) is reachable by nothing but this
// record, and nothing allocates between the throw and the report.
struct RaisedError {
    const char* message;
    Node* form;     // the offending form shown as the line "0 - "
    bool has_form;
};

[[noreturn]] void raise_error(const char* message);
[[noreturn]] void raise_error_with_form(const char* message, Node* form);

// Thrown once a saved state has been loaded: the running entry point ends as
// after an error, restarting the dynamic state, with no report.
struct StateReloaded {};
[[noreturn]] void restart_after_state_load();

// Raises "evaluation too deep" when the machine stack is nearly used up.
// Every recursive walk over values or program text calls it once per level,
// so the test is inline: one load and a compare (null before any entry point).
extern const char* active_stack_limit;
[[noreturn]] void raise_too_deep();
inline const char* stack_pointer() {
#if defined(__x86_64__)
    // Read from the register: taking the frame's address would make every
    // caller set up a frame pointer.
    const char* sp;
    asm("mov %%rsp, %0" : "=r"(sp));
    return sp;
#else
    return static_cast<const char*>(__builtin_frame_address(0));
#endif
}
inline void check_stack() {
    if (stack_pointer() < active_stack_limit) raise_too_deep();
}
// Records the stack limit of the calling thread (called by entry points).
void note_stack_base();

// While one exists, check_stack lets the walk use the reserve below the
// limit: the report of an error needs room even when the stack ran out.
class StackReserve {
public:
    StackReserve();
    ~StackReserve();
    StackReserve(const StackReserve&) = delete;
    StackReserve& operator=(const StackReserve&) = delete;
private:
    bool saved_;
};

// Set by the console-interrupt handler; the evaluator polls it (a load and a
// branch) in every loop a program can make long and as each function
// returns (see apply_call), and raises "Interrupt by user" from ordinary code.
extern volatile int interrupt_pending;
[[noreturn]] void raise_interrupt();
inline void poll_interrupt() {
    if (interrupt_pending) raise_interrupt();
}

}  // namespace kx
