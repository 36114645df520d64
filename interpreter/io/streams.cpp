// streams.cpp - the record of open files and pipes.
#include "io/streams.h"

#include <cstdlib>
#include <vector>

#include "store/raise.h"

namespace kx {
namespace {

struct OpenStream {
    FILE* stream;
    bool pipe;
    bool to_command;  // a pipe the program writes into
};

// Few streams are open at a time; a vector scanned from the newest is enough.
std::vector<OpenStream>& open_streams() {
    static std::vector<OpenStream> streams;
    return streams;
}

void forget(FILE* stream) {
    std::vector<OpenStream>& streams = open_streams();
    for (auto it = streams.rbegin(); it != streams.rend(); ++it) {
        if (it->stream == stream) {
            streams.erase(std::next(it).base());
            return;
        }
    }
}

// At exit a pipe into a command is closed and waited for, so that what the
// command makes of its input is complete when the process has ended; a pipe
// from a command is left to close with the process, since waiting for a
// command that never ends would keep the process from ending.
void close_streams_at_exit() {
    std::vector<OpenStream>& streams = open_streams();
    while (!streams.empty()) {
        const OpenStream s = streams.back();
        streams.pop_back();
        if (!s.pipe) {
            std::fclose(s.stream);
        } else if (s.to_command) {
            ::pclose(s.stream);
        }
    }
}

void record(FILE* stream, bool pipe, bool to_command) {
    static bool exit_hook = false;
    if (!exit_hook) {
        std::atexit(close_streams_at_exit);
        exit_hook = true;
    }
    open_streams().push_back({stream, pipe, to_command});
}

bool is_standard(FILE* stream) { return stream == stdin || stream == stdout || stream == stderr; }

}  // namespace

FILE* open_stream(Node* fptr, const char* closed_message) {
    if (fptr->first.file == nullptr) raise_error(closed_message);
    return fptr->first.file;
}

FILE* open_file(const char* name, const char* mode) {
    FILE* stream = std::fopen(name, mode);
    if (stream != nullptr) record(stream, false, false);
    return stream;
}

FILE* open_pipe(const char* command, const char* mode) {
    // Output buffered so far must come before whatever the command writes.
    std::fflush(stdout);
    FILE* stream = ::popen(command, mode);
    if (stream != nullptr) record(stream, true, mode[0] == 'w');
    return stream;
}

int close_file(FILE* stream) {
    forget(stream);
    if (is_standard(stream)) return std::fflush(stream);
    return std::fclose(stream);
}

int close_pipe(FILE* stream) {
    forget(stream);
    if (is_standard(stream)) return std::fflush(stream);
    return ::pclose(stream);
}

void close_open_streams() {
    std::vector<OpenStream>& streams = open_streams();
    while (!streams.empty()) {
        const OpenStream s = streams.back();
        streams.pop_back();
        if (s.pipe) {
            ::pclose(s.stream);
        } else {
            std::fclose(s.stream);
        }
    }
}

}  // namespace kx
