// loader.h - console input and nested source loading.
#pragma once

#include <cstdio>

#include "io/reader.h"
#include "store/store.h"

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
};
extern LoaderState loader_state;

// Makes the console the source again (prompt armed, depth 0). With discard
// (the error path and the state loader) it first skips the rest of a console
// line that was being typed and abandons every active load.
void reset_console_input(bool discard);
// Ends every active load: closes their files and sets the load depth to 0.
void abandon_loads();
CharSource console_source();
// Empties the loader's state (the loading module's registration).
void reset_loader();
// Loads the file named by a (protected) STR: every expression read and
// evaluated in order, nested up to kMaxLoads deep.
void load_file(Node* name);
// Reads one expression from the console, whatever the current source.
Node* read_console_expr();

}  // namespace kx
