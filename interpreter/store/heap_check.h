// heap_check.h - a check of the store's invariants for test runs, switched
// on by KOWLIX_HEAP_CHECK=1 in the environment (read when the store is
// reset at start-up). A violation is written to standard error and ends the
// process with abort(), where a debugger or a core file shows it.
#pragma once

namespace kx {

extern bool heap_check_enabled;

// Reads the switch from the environment.
void read_heap_check_switch();

// After a collection: the free list agrees with the counters and holds only
// free cells, no cell keeps its mark bit, every cell in use has a valid kind
// and reaches no free cell through a field the collector follows, and every
// chain goes on in LIST cells after its head.
void check_heap_after_collection();

// Between evaluations: the protection, binding and parameter stacks are empty.
void check_stacks_between_evaluations();

}  // namespace kx
