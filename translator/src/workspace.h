// workspace.h - what the translator keeps between translations, so that a
// caller translating many texts reuses its storage.
#pragma once

#include <cstddef>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "refusal.h"
#include "token.h"

namespace veltra {

// What a trial reading found out about a bracketed region (a collection
// literal, parentheses, arguments) that begins at a token.
struct Region {
    enum class Outcome : unsigned char { Unknown, Read, Refused } outcome = Outcome::Unknown;
    std::size_t end = 0;  // token index after the region, when read
    int height = 0;       // nesting levels it opened, up to its end or its refusal
};

struct Workspace {
    std::deque<Token> tokens;     // lexed, not yet forgotten (a deque keeps references)
    std::vector<Region> regions;  // per token index
    std::string output;                      // the S-expression of the current statement
    std::optional<Refusal> last_refusal;
};

}  // namespace veltra
