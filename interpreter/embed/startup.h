// startup.h - start-up of the interpreter.
#pragma once

namespace kx {

// Registers every module, takes the system-symbol snapshot, evaluates the
// prelude, and loads the files of the vector ("-n" in the second place
// first selects the quiet console). 1 on success, 0 when a step failed.
int start_up(int count, char** vector);
// Start-up on one model file.
int start_up_on(const char* filename);

}  // namespace kx
