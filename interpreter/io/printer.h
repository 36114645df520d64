// printer.h - the display form of a node on a stream.
#pragma once

#include <cstdio>

#include "store/store.h"

namespace kx {

class TextSink;

// The quoted form of a text: in double quotes, tab, newline, carriage return,
// escape and backslash written as \t \n \r \e \\, other bytes below 32 as
// a backslash and three octal digits, every other byte (a double quote too)
// unchanged.
void write_quoted(const char* text, TextSink& sink);

// Writes the display form; quoting = 1 writes strings quoted with escapes.
void print_node(Node* node, int quoting, FILE* stream);

}  // namespace kx
