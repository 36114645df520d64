// options.cpp - kx's command line and its help text.
#include "options.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace kxhost {
namespace {

// Turns the command line into an Options value in one pass from left to right. Each argument is
// matched against the known options; what matches none and does not look like an option is taken
// as a file to load. Flags set a field, while -e and -p also take the argument after them and join
// one list in the order given. Because arguments are handled as they are met, the first one that
// prints and exits, or is refused, decides the outcome.
const char kUsage[] =
    "usage: kx [options] [FILE...]\n"
    "\n"
    "Loads each FILE in order (every expression evaluated, nothing shown) and\n"
    "exits with status 1 when loading failed; an error while loading is followed\n"
    "by a line \"in FILE:LINE\" naming the innermost file and the line where its\n"
    "expression began. Without FILE, -e or -p, or with -i, it then reads\n"
    "expressions from the console, evaluates each and shows its value in the\n"
    "notation; errors are reported on standard error and the loop goes on.\n"
    "\n"
    "At a terminal the console has line editing and a history (kept in\n"
    "~/.kx_history); Ctrl-C drops the line being typed (or abandons the running\n"
    "evaluation), Ctrl-D drops an unfinished expression, and on an empty line,\n"
    "like (!), ends the session.\n"
    "Otherwise (input from a pipe or a file) nothing but the values and what the\n"
    "program writes is written, and the exit status is 1 when any evaluation\n"
    "failed.\n"
    "\n"
    "By design a name with no value evaluates to the empty collection, and a\n"
    "call of an undefined function asks the console for its result, so a\n"
    "mistyped name does not fail. `kx --lint FILE...` finds such names before\n"
    "a program runs.\n"
    "\n"
    "options:\n"
    "  -e EXPR     evaluate EXPR and show its value (exit status 1 on failure)\n"
    "  -p FILE, --print FILE\n"
    "              evaluate each expression of FILE and show its value, as the\n"
    "              console does (exit status 1 when any failed)\n"
    "  -i          read-evaluate-show loop after the files, -e and -p\n"
    "  -n          quiet console as hosts that drive kx expect it: no prompts,\n"
    "              the byte 1 marks each console read, no line editing, and no\n"
    "              \"in FILE:LINE\" after an error in the loop\n"
    "  --display   show values in the display form of `print` instead\n"
    "  --strict-store\n"
    "              grow the store only when a collection frees nothing (the\n"
    "              library's own rule; (mem) then shows its exact figures);\n"
    "              by default kx adds room whenever less than half is free\n"
    "  --lint      check the FILEs together without running them: undefined\n"
    "              functions and variables, primitives called with a wrong\n"
    "              number of arguments, def of system symbols; files that\n"
    "              the program loads itself are not followed. Status 0: no\n"
    "              findings, 1: findings, 2: a file could not be read\n"
    "  --version   the version\n"
    "  --help      this text\n";

// Matches the whole argument, so forms such as "-eEXPR" or "--print=FILE" are not recognised and
// end up as unknown options.
bool is(const char* a, const char* name) { return std::strcmp(a, name) == 0; }

}  // namespace

bool parse_options(int argc, char** argv, Options& opt) {
    for (int i = 1; i < argc; ++i) {
        const char* a = argv[i];
        if (is(a, "--help") || is(a, "-h")) {
            std::fputs(kUsage, stdout);
            std::exit(0);
        } else if (is(a, "--version")) {
            std::printf("kx (kowlix) %s\n", KX_VERSION);
            std::exit(0);
        } else if (is(a, "-e") || is(a, "-p") || is(a, "--print")) {
            // Tested before argv[++i] is read below: past the last argument lies argv[argc], a
            // null pointer, which must not become a std::string.
            if (i + 1 == argc) {
                std::fprintf(stderr, "kx: %s needs an argument\n%s", a, kUsage);
                return false;
            }
            // The next argument is taken whatever it looks like, so `-e -i` evaluates the text
            // "-i" and does not set interactive. Stepping i here keeps the loop from reading it
            // again.
            opt.actions.push_back({is(a, "-e") ? Action::Evaluate : Action::PrintFile, argv[++i]});
        } else if (is(a, "-i")) {
            opt.interactive = true;
        } else if (is(a, "-n")) {
            opt.quiet = true;
        } else if (is(a, "--display")) {
            opt.display = true;
        } else if (is(a, "--strict-store")) {
            opt.strict_store = true;
        } else if (is(a, "--lint")) {
            opt.lint = true;
        } else if (a[0] == '-' && a[1] != '\0') {
            std::fprintf(stderr, "kx: unknown option %s\n%s", a, kUsage);
            return false;
        } else {
            // A lone "-" and an empty argument also land here, since an option needs a dash with
            // something after it. "--" is no end-of-options mark but an unknown option, so a file
            // whose name begins with a dash is given as ./-name.
            opt.files.emplace_back(a);
        }
    }
    // Flags do not count as work: `kx --display` alone still gets the loop, while `kx --display
    // FILE` gets it only with -i.
    if (opt.files.empty() && opt.actions.empty()) opt.interactive = true;
    return true;
}

}  // namespace kxhost
