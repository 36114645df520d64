// target_harness.cpp - fault reports, the private directory, output captures.
#include "target_harness.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace fuzz {

namespace {
// Null until start_harness stores the process's stderr here. fault writes through this copy, so
// its messages still reach the process's own stream after capture_interpreter_output has
// reassigned stderr.
FILE* report = nullptr;
const char* target_name = "fuzz";
std::string private_directory;

// Runs as an exit handler. The error_code overload keeps a failed removal from throwing during
// exit. std::abort runs no exit handlers, so the directory stays on disk after a fault.
void remove_private_directory() {
    std::error_code ignored;
    std::filesystem::remove_all(private_directory, ignored);
}
}  // namespace

void start_harness(const char* name) {
    report = stderr;
    target_name = name;
}

void fault(const char* what, const std::string& detail) {
    std::fprintf(report, "%s: %s%s%s\n", target_name, what, detail.empty() ? "" : ": ", detail.c_str());
    std::fflush(report);
    std::abort();
}

std::string make_private_directory(const char* stem) {
    const char* tmpdir = std::getenv("TMPDIR");
    // An empty TMPDIR counts as unset. mkdtemp overwrites the XXXXXX in place, so afterwards
    // pattern holds the real name.
    std::string pattern = std::string(tmpdir != nullptr && tmpdir[0] != '\0' ? tmpdir : "/tmp") + "/" + stem + ".XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) fault("cannot make a directory", pattern);
    private_directory = pattern;
    std::atexit(remove_private_directory);
    return private_directory;
}

void Capture::open(const std::string& path) {
    file_ = std::fopen(path.c_str(), "w+");
    if (file_ == nullptr) fault("cannot open", path);
}

void Capture::clear() {
    // Pending bytes go out before the cut, or they would land in the emptied file later. The
    // rewind makes the next write start at offset 0, which text relies on.
    std::fflush(file_);
    if (::ftruncate(::fileno(file_), 0) != 0) fault("cannot empty a capture file");
    std::rewind(file_);
}

std::string Capture::text() {
    std::fflush(file_);
    // The write position equals the length since the last clear; pread then reads without moving
    // it.
    std::string bytes(static_cast<std::size_t>(std::ftell(file_)), '\0');
    if (!bytes.empty() && ::pread(::fileno(file_), bytes.data(), bytes.size(), 0) < 0) fault("cannot read a capture");
    return bytes;
}

void capture_interpreter_output(Capture& out, Capture& err) {
    std::fflush(stdout);
    stdout = out.file();
    stderr = err.file();
}

void empty_standard_input() {
    if (std::freopen("/dev/null", "r", stdin) == nullptr) fault("cannot empty standard input");
}

std::string start_with_captured_output(const char* name, Capture& out, Capture& err) {
    start_harness(name);
    const std::string dir = make_private_directory((std::string("kx_") + name).c_str());
    empty_standard_input();
    out.open(dir + "/out");
    err.open(dir + "/err");
    capture_interpreter_output(out, err);
    return dir;
}

}  // namespace fuzz
