// kx - console host of the kowlix interpreter: load files, read-evaluate-show.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "kowlix.h"
#include "lint_main.h"

namespace {

const char kUsage[] =
    "usage: kx [options] [FILE...]\n"
    "\n"
    "Loads each FILE in order (every expression evaluated, nothing shown) and\n"
    "exits with status 1 when loading failed. Without FILE, or with -i, it then\n"
    "reads expressions from the console, evaluates each and shows its value in\n"
    "the notation; errors are reported on standard error and the loop goes on.\n"
    "End of input ends the session.\n"
    "\n"
    "options:\n"
    "  -i          read-evaluate-show loop after loading the files\n"
    "  -n          quiet console: no prompts, the byte 1 marks each console read\n"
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
    "  --help      this text\n";

struct Options {
    bool interactive = false;
    bool quiet = false;
    bool display = false;
    bool strict_store = false;
    bool lint = false;
    std::vector<std::string> files;
};

bool parse(int argc, char** argv, Options& opt) {
    for (int i = 1; i < argc; ++i) {
        const char* a = argv[i];
        if (std::strcmp(a, "--help") == 0 || std::strcmp(a, "-h") == 0) {
            std::fputs(kUsage, stdout);
            std::exit(0);
        } else if (std::strcmp(a, "-i") == 0) {
            opt.interactive = true;
        } else if (std::strcmp(a, "-n") == 0) {
            opt.quiet = true;
        } else if (std::strcmp(a, "--display") == 0) {
            opt.display = true;
        } else if (std::strcmp(a, "--lint") == 0) {
            opt.lint = true;
        } else if (std::strcmp(a, "--strict-store") == 0) {
            opt.strict_store = true;
        } else if (a[0] == '-' && a[1] != '\0') {
            std::fprintf(stderr, "kx: unknown option %s\n%s", a, kUsage);
            return false;
        } else {
            opt.files.emplace_back(a);
        }
    }
    if (opt.files.empty()) opt.interactive = true;
    return true;
}

// The form that shows a value: (pp (quote v)) in the notation, or
// (print (quote v)) in the display form. It is built once and held for the
// whole session; each result is put into its quote cell, so showing
// allocates nothing up front.
struct ShowForm {
    Node* form = nullptr;
    Node* value_cell = nullptr;  // the quote cell whose element is the value shown
    bool newline_after = false;  // print, unlike pp, ends no line
};

bool has_value(const char* name) {
    Node* sym = xlenter(name);
    return sym != nullptr && sym->second.node != nullptr;
}

ShowForm build_show_form(bool display) {
    ShowForm show;
    const bool notation = !display && has_value("pp");
    Node* quoted = l2sexp(xlenter("quote"), nullptr);
    show.form = l2sexp(xlenter(notation ? "pp" : "print"), quoted);
    kxKeep(show.form);
    show.value_cell = quoted->second.node;
    show.newline_after = !notation;
    return show;
}

int repl(bool display) {
    ShowForm show = build_show_form(display);
    for (;;) {
        Node* expr = libkxevalstr("(read)");  // ends the process at end of input
        if (expr == KX_NONE) continue;
        Node* value = libkxeval(expr);
        if (value == KX_NONE) continue;
        show.value_cell->first.node = value;
        libkxeval(show.form);
        show.value_cell->first.node = nullptr;
        if (show.newline_after) std::fputc('\n', stdout);
        // The library keeps a broken pipe from ending the process; with no
        // one left to read the values, the session ends here.
        if (std::fflush(stdout) != 0 || std::ferror(stdout)) return 1;
    }
}

}  // namespace

int main(int argc, char** argv) {
    Options opt;
    if (!parse(argc, argv, opt)) return 2;
    if (opt.lint) return lint_main(opt.files);
    std::vector<char*> vector;
    std::string program = "kx", quiet = "-n";
    if (opt.quiet) {
        vector.push_back(program.data());
        vector.push_back(quiet.data());
    }
    for (std::string& f : opt.files) vector.push_back(f.data());
    // Before start-up, so that the prelude and the files loaded benefit too.
    if (!opt.strict_store) kxStoreGrowth(KX_GROWTH_ROOMY);
    const int loaded = libkxinit(static_cast<int>(vector.size()), vector.data());
    std::fflush(stdout);
    if (!loaded && !opt.interactive) return 1;
    if (!opt.interactive) return 0;
    return repl(opt.display);
}
