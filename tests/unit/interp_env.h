// interp_env.h - one interpreter per test binary, started on first use.
#pragma once

#include <string>

#include "kowlix.h"

namespace kxtest {

// Starts the interpreter once (no files, no quiet mode).
inline void ensure_started() {
    static bool started = [] {
        libkxinit(0, nullptr);
        return true;
    }();
    (void)started;
}

}  // namespace kxtest
