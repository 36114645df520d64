// raise.cpp - raising errors, the stack guard and the interrupt poll.
#include "store/raise.h"

#include <pthread.h>

#include <cstddef>

namespace kx {

volatile int interrupt_pending = 0;

void raise_error(const char* message) { throw RaisedError{message, nullptr, false}; }

void raise_error_with_form(const char* message, Node* form) { throw RaisedError{message, form, true}; }

void restart_after_state_load() { throw StateReloaded{}; }

// The limit leaves room below it for the error report and the unwinding,
// and for the larger frames of instrumented builds. One interpreter, driven
// by one thread at a time: the limits belong to the thread of the outermost
// entry point.
namespace {
const char* stack_limit = nullptr;
// The last margin, kept for unwinding while a report uses the reserve.
const char* hard_stack_limit = nullptr;
bool use_reserve = false;
}  // namespace

// A thread's stack stays where it is, and finding it is slow (for the main
// thread the C library reads /proc/self/maps): each thread looks once.
void note_stack_base() {
    thread_local bool noted = false;
    thread_local const char* thread_limit = nullptr;
    thread_local const char* thread_hard_limit = nullptr;
    if (!noted) {
        noted = true;
        pthread_attr_t attr;
        if (pthread_getattr_np(pthread_self(), &attr) == 0) {
            void* low = nullptr;
            std::size_t size = 0;
            if (pthread_attr_getstack(&attr, &low, &size) == 0 && low != nullptr) {
                std::size_t margin = 256 * 1024 + size / 8;
                if (margin > size / 2) margin = size / 2;
                thread_limit = static_cast<const char*>(low) + margin;
                thread_hard_limit = static_cast<const char*>(low) + margin / 4;
            }
            pthread_attr_destroy(&attr);
        }
    }
    stack_limit = thread_limit;
    hard_stack_limit = thread_hard_limit;
}

void check_stack() {
    const char* here = static_cast<const char*>(__builtin_frame_address(0));
    const char* limit = use_reserve ? hard_stack_limit : stack_limit;
    if (limit != nullptr && here < limit) raise_error("evaluation too deep");
}

StackReserve::StackReserve() : saved_(use_reserve) { use_reserve = true; }
StackReserve::~StackReserve() { use_reserve = saved_; }

void poll_interrupt() {
    if (interrupt_pending) {
        interrupt_pending = 0;
        raise_error("Interrupt by user");
    }
}

}  // namespace kx
