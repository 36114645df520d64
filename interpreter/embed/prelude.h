// prelude.h - the prelude texts, in evaluation order.
#pragma once

#include <string>
#include <vector>

namespace kx {

const std::vector<std::string>& prelude_texts();

}  // namespace kx
