// loader.h - console input, nested source loading and the `read` primitive.
#pragma once

#include <cstdio>

#include "kowlix.h"

namespace kx {

constexpr int kMaxLoads = 10;

struct LoaderState {
    bool line_start = true;
    int load_depth = 0;
    FILE* load_stack[kMaxLoads] = {};
    FILE* current_file = nullptr;
    bool quiet = false;  // start-up option "-n"
};
extern LoaderState loader_state;

void reset_console_input(bool discard);
CharSource console_source();
Node* prim_load(Node* args);

}  // namespace kx
