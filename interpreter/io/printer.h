// printer.h - the display form of a node on a stream.
#pragma once

#include <cstdio>

#include "kowlix.h"

namespace kx {

// Writes the display form; quoting = 1 writes strings quoted with escapes.
void print_node(Node* node, int quoting, FILE* stream);
// The quoted string form alone.
void print_quoted_string(const char* text, FILE* stream);

}  // namespace kx
