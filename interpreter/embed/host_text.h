// host_text.h - values to and from the evaluable text, for hosts.
#pragma once

#include "store/store.h"

namespace kx {

// The evaluable buffer form of a value into buffer (kNotationBufferSize
// bytes); the position of the terminating zero.
int evaluable_text(char* buffer, Node* node);
// Reads one expression from the text as it stands and evaluates it.
Node* eval_evaluable_text(const char* text);

}  // namespace kx
