// loader.h - console input, nested source loading and the `read` primitive.
#pragma once

#include <cstdio>

#include "io/reader.h"
#include "kowlix.h"

namespace kx {

constexpr int kMaxLoads = 10;

struct LoaderState {
    bool line_start = true;  // the console has just delivered a newline: prompt next
    int load_depth = 0;      // active loads; 0 means the console is the source
    // Entry i: the load file that was current when the load at depth i began.
    FILE* load_stack[kMaxLoads] = {};
    FILE* current_file = nullptr;  // the file the load source reads
    bool quiet = false;  // start-up option "-n"
    // Every file opened by an active load, outermost first, so that loads
    // abandoned by an error can be closed.
    FILE* open_files[kMaxLoads] = {};
    int open_count = 0;
    // Bumped by abandon_loads: a load that sees it change while one of its
    // expressions ran (an error caught by a nested entry point) stops at once.
    unsigned abandons = 0;
};
extern LoaderState loader_state;

// Makes the console the source again (prompt armed, depth 0). With discard
// (the error path and the state loader) it first skips the rest of a console
// line that was being typed and abandons every active load.
void reset_console_input(bool discard);
// Ends every active load: closes their files and sets the load depth to 0.
void abandon_loads();
CharSource console_source();
Node* prim_load(Node* args);
Node* prim_read(Node* args);

}  // namespace kx
