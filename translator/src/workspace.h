// workspace.h - what the translator keeps between translations, so that a
// caller translating many texts reuses its storage.
#pragma once

#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "refusal.h"
#include "token.h"

namespace veltra {

struct Workspace {
    std::deque<Token> tokens;                // lexed, not yet forgotten (a deque keeps references)
    std::vector<signed char> sequence_memo;  // per token: can a sequence literal be read there
    std::string output;                      // the S-expression of the current statement
    std::optional<Refusal> last_refusal;
};

}  // namespace veltra
