// notation.h - the mathematical notation of values (buffer and stream sinks).
#pragma once

#include <cstddef>
#include <cstdio>

#include "kowlix.h"

namespace kx {

// Writes the notation of node into buffer (capacity bytes, always
// zero-terminated, never written past). Returns the length written.
std::size_t notation_to_buffer(char* buffer, std::size_t capacity, Node* node);

}  // namespace kx
