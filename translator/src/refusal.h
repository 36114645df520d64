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

// Thrown inside the parser and caught by the drivers; the whole text is refused.
struct RefusalError {
    Refusal refusal;
    RefusalError(std::string message, Position where) : refusal{std::move(message), where} {}
};

}  // namespace veltra
