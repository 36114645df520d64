// error.cpp - raising errors: the report, the backtrace, and the reset.
#include "eval/error.h"

#include <pthread.h>

#include <cstdio>

#include "embed/entry.h"
#include "eval/eval.h"
#include "io/loader.h"
#include "io/printer.h"
#include "store/store.h"

namespace kx {

volatile int interrupt_pending = 0;

namespace {

// Set while the backtrace is written: a fault met there (a form that cannot
// be displayed, the stack running out) ends the report instead of starting
// another one.
bool reporting = false;

void reset_dynamic_state() {
    unwind_bindings(entry_binding_floor());
    reset_console_input(true);
    loader_state.load_depth = 0;
}

void write_backtrace() {
    if (eval_state.depth >= kCallFormSlots) eval_state.depth = kCallFormSlots - 1;
    for (int32_t d = eval_state.depth; d >= 0; --d) {
        std::fprintf(stderr, "%d - ", static_cast<int>(d));
        print_node(eval_state.call_forms[d], 1, stderr);
        std::fputc('\n', stderr);
    }
}

[[noreturn]] void finish() {
    eval_state.depth = -1;
    reporting = false;
    throw RaisedError{};
}

}  // namespace

namespace {

// Writes the message, resets the dynamic state, then the lines of the report
// (the offending form first, when there is one) and unwinds.
[[noreturn]] void report_and_unwind(const char* message, Node* form, bool with_form) {
    // Output already written by the program comes before the report.
    std::fflush(stdout);
    std::fprintf(stderr, "\nerror: %s\n", message);
    if (reporting) finish();
    reporting = true;
    reset_dynamic_state();
    try {
        if (with_form) {
            std::fputs("0 - ", stderr);
            print_node(form, 1, stderr);
            std::fputc('\n', stderr);
        }
        write_backtrace();
    } catch (const RaisedError&) {
    }
    finish();
}

}  // namespace

void raise_error(const char* message) { report_and_unwind(message, nullptr, false); }

void raise_error_with_form(const char* message, Node* form) { report_and_unwind(message, form, true); }

// Stack guard. The limit leaves room below it for the error report and the
// unwinding, and for the larger frames of instrumented builds.
namespace {
const char* stack_limit = nullptr;
// One interpreter, driven by one thread at a time: the limits belong to the
// thread of the outermost entry point.
// While the report of an error is written, the reserve below the limit may
// be used; the hard limit keeps a last margin for unwinding.
const char* hard_stack_limit = nullptr;
}

void note_stack_base() {
    pthread_attr_t attr;
    if (pthread_getattr_np(pthread_self(), &attr) != 0) return;
    void* low = nullptr;
    std::size_t size = 0;
    if (pthread_attr_getstack(&attr, &low, &size) == 0 && low != nullptr) {
        std::size_t margin = 256 * 1024 + size / 8;
        if (margin > size / 2) margin = size / 2;
        stack_limit = static_cast<const char*>(low) + margin;
        hard_stack_limit = static_cast<const char*>(low) + margin / 4;
    }
    pthread_attr_destroy(&attr);
}

void check_stack() {
    const char* here = static_cast<const char*>(__builtin_frame_address(0));
    const char* limit = reporting ? hard_stack_limit : stack_limit;
    if (limit != nullptr && here < limit) raise_error("evaluation too deep");
}

void poll_interrupt() {
    if (interrupt_pending) {
        interrupt_pending = 0;
        raise_error("Interrupt by user");
    }
}

}  // namespace kx
