// options.cpp - parsing and checking the -key=value options.
#include "options.h"

#include <string>
#include <string_view>

namespace any2sexp {
namespace {

// Turns the arguments into a CommandLine, or throws UsageError at the first one that does not fit.
// parse_command_line splits each argument into key and value, refuses unknown and repeated keys,
// and leaves the value to parse_separator or parse_header; quoted serves their messages.
std::string quoted(std::string_view text) { return "\"" + std::string(text) + "\""; }

char parse_separator(std::string_view value) {
    if (value.size() != 1) {
        throw UsageError("-sep takes exactly one byte, not " + quoted(value) + " (" +
                         std::to_string(value.size()) + " bytes)");
    }
    if (value[0] == '\n') throw UsageError("-sep cannot be the newline, which ends the lines");
    return value[0];
}

bool parse_header(std::string_view value) {
    if (value == "yes") return true;
    if (value == "no") return false;
    throw UsageError("-header takes yes or no, not " + quoted(value));
}

}  // namespace

CommandLine parse_command_line(std::span<char* const> arguments) {
    CommandLine command;
    bool have_separator = false;
    bool have_header = false;
    for (const char* argument : arguments) {
        const std::string_view text(argument);
        if (text == "--help") {
            // The loop goes on, so a wrong argument after --help is still an error.
            command.help = true;
            continue;
        }
        // The first equals sign splits: -sep== has it at index 4, giving the key sep and the value
        // "=".
        const std::size_t equals = text.find('=');
        // The size test comes first because text[1] is read after it.
        if (text.size() < 2 || text[0] != '-' || text[1] == '-' || equals == std::string_view::npos) {
            throw UsageError("argument " + quoted(text) + " is not of the form -key=value");
        }
        const std::string_view key = text.substr(1, equals - 1);
        const std::string_view value = text.substr(equals + 1);
        if (key != "sep" && key != "header") {
            throw UsageError("unknown option -" + std::string(key) + " (the options are -sep and -header)");
        }
        // A reference, so one test and one assignment serve both options.
        bool& seen = key == "sep" ? have_separator : have_header;
        if (seen) throw UsageError("option -" + std::string(key) + " given twice");
        seen = true;
        if (key == "sep") {
            command.options.separator = parse_separator(value);
        } else {
            command.options.header = parse_header(value);
        }
    }
    // Checked after the loop, so the two options may come in either order; -header=no needs -sep
    // too.
    if (have_header && !have_separator) throw UsageError("-header needs -sep");
    return command;
}

}  // namespace any2sexp
