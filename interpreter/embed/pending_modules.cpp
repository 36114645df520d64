// pending_modules.cpp - registration routines of modules not written yet.
// Each module that gets written deletes its line here and defines its own.
#include "embed/registry.h"

namespace kx {
void register_state() {}            // state file: no primitives yet
void register_files() {}            // files and pipes: no primitives yet
void register_data_file_prims() {}  // data files: no primitives yet
}  // namespace kx
