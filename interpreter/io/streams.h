// streams.h - the files and pipes that programs open, and closing what they
// leave open.
#pragma once

#include <cstdio>

#include "store/store.h"

namespace kx {

// The stream an FPTR node holds; closed_message ("file not open" unless
// given) once it has been closed.
FILE* open_stream(Node* fptr, const char* closed_message = "file not open");

// Opens a file (fopen modes) or a pipe to a command run by the command
// processor (popen modes) and keeps a record of it; null when refused.
FILE* open_file(const char* name, const char* mode);
FILE* open_pipe(const char* command, const char* mode);

// Closes a stream as fclose or pclose (the latter waits for the command) and
// returns their result. The record of the stream is dropped first: the
// platform releases the stream whether or not the close succeeds. A standard
// stream of the process is only flushed, since the interpreter and its host
// go on using it.
int close_file(FILE* stream);
int close_pipe(FILE* stream);

// Closes every stream a program opened and did not close (pipes waiting for
// their commands): start-up runs it for the streams of an earlier start-up.
// At process exit they are closed too, pipes from a command without the wait.
void close_open_streams();

}  // namespace kx
