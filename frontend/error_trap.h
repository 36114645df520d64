// error_trap.h - the handlers' error trap: a step that fails is skipped and
// the handler goes on with the next one. The user is told nothing; a line on
// standard error says what was skipped.
#ifndef RVZ99_ERROR_TRAP_H
#define RVZ99_ERROR_TRAP_H

#include <cstdio>
#include <exception>

namespace rvz99 {

// Runs step; true when it ran to its end.
template <class Step>
bool trapped(const char* what, Step&& step) {
    try {
        step();
        return true;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "rvz99: %s skipped: %s\n", what, error.what());
        return false;
    }
}

}  // namespace rvz99

#endif
