// stack_room.cpp - the stack left to the parser, from the thread's own bounds.
#include "stack_room.h"

#include <pthread.h>

#include <cstddef>

namespace veltra {

namespace {

// Room kept below the deepest level for the refusal's unwinding and the frames
// between two levels (several times larger in instrumented builds); a quarter
// of a small stack.
constexpr std::size_t kMargin = 64 * 1024;

// The lowest address the parser may reach on this thread, or null when the
// thread's stack cannot be read (the nesting bound alone holds then). Finding
// it is slow for the main thread, so each thread looks once.
const char* stack_floor() {
    thread_local bool known = false;
    thread_local const char* floor = nullptr;
    if (!known) {
        known = true;
        pthread_attr_t attr;
        if (pthread_getattr_np(pthread_self(), &attr) == 0) {
            void* low = nullptr;
            std::size_t size = 0;
            if (pthread_attr_getstack(&attr, &low, &size) == 0 && low != nullptr && size != 0) {
                const std::size_t margin = kMargin < size / 4 ? kMargin : size / 4;
                floor = static_cast<const char*>(low) + margin;
            }
            pthread_attr_destroy(&attr);
        }
    }
    return floor;
}

}  // namespace

bool stack_has_room() {
    const char* here = static_cast<const char*>(__builtin_frame_address(0));
    const char* floor = stack_floor();
    return floor == nullptr || here > floor;
}

}  // namespace veltra
