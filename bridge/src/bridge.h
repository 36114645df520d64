// bridge.h - the state the bridge's exports share.
#pragma once

#include <kowlix.h>

namespace vel {

// True once velInit has run; every other export serves only then.
bool initialised();

// The value of one S-expression text of fewer than VEL_INPUT_SIZE bytes
// (copied into the input buffer first), or KX_NONE when the text is null,
// too long, or its evaluation failed.
Node* evaluate(const char* text);

}  // namespace vel
