// printer.h - the display form of a node on a stream.
#pragma once

#include <cstdio>

#include "store/store.h"

namespace kx {

// Writes the display form; quoting = 1 writes strings quoted with escapes.
void print_node(Node* node, int quoting, FILE* stream);

}  // namespace kx
