// modules.h - the registration routines of the modules of primitives.
//
// Start-up calls them in one fixed order (embed/startup.cpp); that order is
// the order of the symbol list, which saved states and hosts observe.
#pragma once

struct Node;

namespace kx {

void register_memory();
void register_io();
void register_eval();
void register_printer();
void register_state();
void register_definitions();
void register_types();
void register_control();
void register_logic();
void register_arith();
void register_strings();
void register_files();
void register_sequences();
void register_sets();
void register_relations();
void register_mappings();

// The `load` primitive, which start-up also applies to the files it is given.
Node* prim_load(Node* args);

// Registered after the system-symbol snapshot, by the prelude step: the one
// primitive a program may redefine.
void register_bless();

}  // namespace kx
