// host_nodes.h - nodes made for a host and read by it.
#pragma once

#include <cstdint>
#include <cstdio>

#include "store/store.h"

namespace kx {

// Each constructor keeps its result alive for the host (see host_nursery);
// outside any evaluation a failure is reported and answered with KX_NONE.
Node* host_cons(Node* first, Node* rest);
// A list of one to five elements (count of them taken from elements).
Node* host_list(Node* const* elements, int count);
Node* host_int(int32_t value);
Node* host_string(const char* text);
Node* host_file(FILE* stream);
// The n-th element (from 1) of a chain, tags stripped; KX_NONE when none.
Node* host_element(int n, Node* list);

// kxKeep and kxRelease: one hold more or less on a node (null needs none;
// KX_NONE is refused).
bool host_hold(Node* node);
bool host_release(Node* node);

}  // namespace kx
