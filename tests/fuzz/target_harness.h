// target_harness.h - what every target that runs the interpreter needs around
// it: faults reported on the process's own standard error, a private
// directory, and the interpreter's output caught in files of it.
#pragma once

#include <cstdio>
#include <string>

namespace fuzz {

// Keeps the process's standard error for fault reports (call first, before
// the interpreter's streams are reassigned); name prefixes every report.
void start_harness(const char* name);

// Reports a fault of the code under test and aborts, so that libFuzzer
// keeps the input.
[[noreturn]] void fault(const char* what, const std::string& detail = "");

// A new directory under TMPDIR (or /tmp), removed with all it holds at exit.
std::string make_private_directory(const char* stem);

// A file that takes one of the interpreter's output streams, emptied before
// each evaluation whose output is checked.
class Capture {
public:
    void open(const std::string& path);
    void clear();
    std::string text();
    FILE* file() const { return file_; }
private:
    FILE* file_ = nullptr;
};

// stdout and stderr are plain variables in the C library: the interpreter's
// writes go to out and err, while libFuzzer and the sanitizers keep the
// process's own streams. Call before start-up, which takes the streams.
void capture_interpreter_output(Capture& out, Capture& err);

// The interpreter's standard input reads from /dev/null: no evaluation waits
// for a console line.
void empty_standard_input();

// The usual start of a target: start_harness(name), a private directory
// (returned), standard input emptied, and the interpreter's output caught in
// its files out and err.
std::string start_with_captured_output(const char* name, Capture& out, Capture& err);

}  // namespace fuzz
