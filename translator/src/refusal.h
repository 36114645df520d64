// refusal.h - why and where a text is not translated.
#pragma once

#include <string>
#include <utility>

#include "token.h"

namespace veltra {

struct Refusal {
    std::string message;
    Position where;
};

// Thrown inside the parser and caught by the drivers; the whole text is
// refused. A fatal one also ends a trial reading (nesting too deep).
struct RefusalError {
    Refusal refusal;
    bool fatal = false;
    RefusalError(std::string message, Position where, bool is_fatal = false)
        : refusal{std::move(message), where}, fatal(is_fatal) {}
};

}  // namespace veltra
