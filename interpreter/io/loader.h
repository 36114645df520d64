// loader.h - console input and nested source loading.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

#include "io/reader.h"
#include "kowlix.h"
#include "store/store.h"

namespace kx {

constexpr int kMaxLoads = 10;

// Where one active load stands: its file's name as given to load, the line
// the reader is on, and the line on which the expression being read began.
struct LoadPlace {
    std::string name;
    int line = 1;
    int start_line = 1;
};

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
    LoadPlace places[kMaxLoads];  // entry i: where the load of open_files[i] stands
    // Where the last reported failure came, when it came during a load.
    bool failed_in_load = false;
    LoadPlace failure_place;
    // A host's console line source (null: the console reads standard input)
    // and the rest of the line it gave last, newline included.
    KxConsoleLineFn line_source = nullptr;
    void* line_context = nullptr;
    std::string line;
    std::size_t line_pos = 0;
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
// Reads the answer to one of the evaluator's own prompts (prompt holds no
// newline): written to standard output and read from standard input, or
// handed to the host's line source.
Node* read_prompted_answer(const char* prompt);
// Installs (or, with null, removes) the host's console line source.
void set_console_line_source(KxConsoleLineFn source, void* context);
// Notes whether the failure being reported came during a load, and where.
void note_failure_place();

}  // namespace kx
