// options.h - kx's command line.
#pragma once

#include <string>
#include <vector>

namespace kxhost {

// Something to do after start-up, in command-line order.
struct Action {
    enum Kind { Evaluate, PrintFile } kind;
    std::string text;  // the expression, or the file's name
};

struct Options {
    bool interactive = false;  // the read-evaluate-show loop after the rest
    bool quiet = false;
    bool display = false;
    bool strict_store = false;
    bool lint = false;  // check the files instead of running them
    std::vector<std::string> files;  // loaded by start-up
    std::vector<Action> actions;
};

// Reads argv into opt. --help and --version are answered here (exit 0);
// false for a faulty command line, which has been reported.
bool parse_options(int argc, char** argv, Options& opt);

}  // namespace kxhost
