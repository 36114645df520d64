// arith.h - state of the arithmetic module visible to tests.
#pragma once

#include <cstdint>

namespace kx {

// State of the `rand` generator: 0 until the first call, which seeds it
// from the calendar time.
extern uint32_t rand_state;

}  // namespace kx
