// texts.h - the texts the bridge hands to its caller, each fitted to the
// caller's buffer.
#pragma once

#include <cstddef>
#include <string>

#include <kowlix.h>

namespace vel {

// Copies text into out (VEL_TEXT_SIZE bytes), cut at a character boundary
// when it is longer; a null out is left alone.
void put_text(char* out, const char* text);

// The notation of a value as sexp2vel writes it.
std::string notation_text(Node* value);

// The text of an element of a walk: a string's own text, else its notation
// without the blanks and line end around it.
std::string element_text(Node* element);

}  // namespace vel
