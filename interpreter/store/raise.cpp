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
const char* active_stack_limit = nullptr;
namespace {
const char* stack_limit = nullptr;
// The last margin, kept for unwinding while a report uses the reserve.
const char* hard_stack_limit = nullptr;
bool use_reserve = false;
}  // namespace

namespace {

// The most stack an evaluation may use, whatever the limit says: with no
// limit (or one of terabytes) the guard would never fire and endless
// recursion would eat the memory instead. A thread whose stack cannot be
// read gets the same budget.
constexpr std::size_t kStackCeiling = std::size_t{64} * 1024 * 1024;

// The usable part of a stack whose lowest address is low, of size bytes,
// seen from here: a margin below for the report and the unwinding.
void set_limits(const char* here, const char* low, std::size_t size, const char** limit, const char** hard) {
    std::size_t margin = 256 * 1024 + size / 8;
    if (margin > size / 2) margin = size / 2;
    const char* floor = low + margin;
    if (here > floor && static_cast<std::size_t>(here - floor) > kStackCeiling) {
        // Within the ceiling, with the same margin below it.
        floor = here - kStackCeiling;
        margin = 256 * 1024 + kStackCeiling / 8;
    }
    *limit = floor;
    *hard = floor - margin + margin / 4;
}

}  // namespace

// A thread's stack stays where it is, and finding it is slow (for the main
// thread the C library reads /proc/self/maps): each thread looks once.
void note_stack_base() {
    thread_local bool noted = false;
    thread_local const char* thread_limit = nullptr;
    thread_local const char* thread_hard_limit = nullptr;
    if (!noted) {
        noted = true;
        const char* here = static_cast<const char*>(__builtin_frame_address(0));
        bool known = false;
        pthread_attr_t attr;
        if (pthread_getattr_np(pthread_self(), &attr) == 0) {
            void* low = nullptr;
            std::size_t size = 0;
            if (pthread_attr_getstack(&attr, &low, &size) == 0 && low != nullptr && size != 0) {
                set_limits(here, static_cast<const char*>(low), size, &thread_limit, &thread_hard_limit);
                known = true;
            }
            pthread_attr_destroy(&attr);
        }
        if (!known) {
            const std::size_t size = kStackCeiling + kStackCeiling / 4;
            set_limits(here, here - size, size, &thread_limit, &thread_hard_limit);
        }
    }
    stack_limit = thread_limit;
    hard_stack_limit = thread_hard_limit;
    active_stack_limit = use_reserve ? hard_stack_limit : stack_limit;
}

void raise_too_deep() { raise_error("evaluation too deep"); }

StackReserve::StackReserve() : saved_(use_reserve) {
    use_reserve = true;
    active_stack_limit = hard_stack_limit;
}
StackReserve::~StackReserve() {
    use_reserve = saved_;
    active_stack_limit = use_reserve ? hard_stack_limit : stack_limit;
}

void raise_interrupt() {
    interrupt_pending = 0;
    raise_error("Interrupt by user");
}

}  // namespace kx
