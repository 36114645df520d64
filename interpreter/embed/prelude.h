// prelude.h - the prelude's definitions, in evaluation order.
#pragma once

#include <string>
#include <vector>

namespace kx {

// The top-level expressions of prelude.kx (built into the library), each
// as the text start-up evaluates.
const std::vector<std::string>& prelude_texts();

}  // namespace kx
