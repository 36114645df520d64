// comprehend.h - the comprehension engine behind seq, set, ff1 and rel.
#pragma once

#include "kowlix.h"

namespace kx {

// Takes (e clause...) unevaluated; returns the LIST chain of e's values.
Node* comprehend(Node* args);

}  // namespace kx
