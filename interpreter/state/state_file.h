// state_file.h - the state file: the whole user state in a byte format of
// its own.
//
// The file is a word 128, the symbol section (symbol records, then 128) and
// the type section (type records, then 128). A word is a signed 32-bit
// integer, least significant byte first; a line is a name and a newline; a
// text is a string's bytes and a zero byte. Value records start with the
// node's kind (254 for the empty collection); chains and pairs end with 128;
// tuple fields and alternatives each start with 129.
#pragma once

namespace kx {

// Writes every symbol made after start-up (newest first; those whose value is
// a primitive are left out), then ops and obs, then the user part of the type
// list. The file is written under a temporary name beside it and renamed into
// place once complete, so a failed save leaves an earlier file as it was; a
// link is followed to the file it names, and a device or a pipe is written
// directly.
void save_state(const char* path);

// Cuts the symbol list and the type list back to start-up, then reads the
// file's symbols and types. Failures leave the state cut back with whatever
// was read so far.
void load_state(const char* path);

}  // namespace kx
