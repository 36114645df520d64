// registry.h - the registration routine of every module, in start-up order.
#pragma once

namespace kx {

void register_memory();       // store: gc expand alloc mem (also resets the store)
void register_io();           // load read, data files, pp ppn setpp
void register_eval();         // eval quote trace (also sets the call depth to -1)
void register_printer();      // print princ
void register_state();        // SAVE LOAD
void register_definitions();  // lambda def defexp let PACK UNPACK
void register_types();        // deftype is mactype ignlab gettype deffield tplus
void register_control();      // while repeat progn prog1 foreach ! sh type
void register_logic();        // and or not eq ... if cond
void register_arith();        // add sub mul div rem min max abs rand
void register_strings();      // strlen strcat substr ascii chr atoi itoa symstr strsym
void register_files();        // fopen fclose popen pclose getc putc fgets fputs
void register_sequences();    // list makeseq ... p7
void register_sets();         // makeset ... inseg
void register_relations();    // makerel dom ran dr rel ds
void register_mappings();     // makeff ff ff1 ap plus

// Pieces of register_io owned by other modules, called in its order.
void register_data_file_prims();  // readf writef m2read m2write nwrite
void register_notation_prims();   // pp ppn setpp

}  // namespace kx
