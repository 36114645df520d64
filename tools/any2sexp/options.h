// options.h - the command line of any2sexp: -key=value options and --help.
#pragma once

#include <optional>
#include <span>
#include <stdexcept>

namespace any2sexp {

struct Options {
    std::optional<char> separator;  // fields mode when set
    bool header = false;            // the first line names the fields
};

struct CommandLine {
    bool help = false;
    Options options;
};

// A command line that is not one of the accepted forms.
struct UsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The arguments after the program name.
CommandLine parse_command_line(std::span<char* const> arguments);

}  // namespace any2sexp
