// pending_modules.cpp - registration routines of modules not written yet.
// Each module that gets written deletes its line here and defines its own.
#include "embed/registry.h"

namespace kx {
void register_state() {}            // state file: no primitives yet
void register_files() {}            // files and pipes: no primitives yet
void register_data_file_prims() {}  // data files: no primitives yet
void register_definitions() {}
void register_types() {}
void register_control() {}
void register_logic() {}
void register_arith() {}
void register_strings() {}
void register_sequences() {}
void register_sets() {}
void register_relations() {}
void register_mappings() {}
void register_notation_prims() {}
}  // namespace kx
