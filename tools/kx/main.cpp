// kx - console host of the kowlix interpreter: load files, read-evaluate-show.
#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "console.h"
#include "kowlix.h"
#include "line_feed.h"
#include "lint_main.h"
#include "options.h"

using namespace kxhost;

namespace {

std::string history_file() {
    const char* home = std::getenv("HOME");
    if (home == nullptr || *home == '\0') return {};
    return std::string(home) + "/.kx_history";
}

// -p: the console reads the file's lines for the time of the loop.
bool print_file(Console& console, const std::string& name, LineFeed* input) {
    FILE* file = std::fopen(name.c_str(), "r");
    if (file == nullptr) {
        std::fprintf(stderr, "kx: cannot open %s\n", name.c_str());
        console.failure();
        return true;
    }
    StreamFeed feed(file, true);
    console.attach(&feed, name.c_str());
    const bool ok = console.run();
    console.attach(input, nullptr);
    std::fclose(file);
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    Options opt;
    if (!parse_options(argc, argv, opt)) return 2;
    if (opt.lint) return lint_main(opt.files);
    // The quiet console is the library's own: standard input, no editing.
    const bool terminal = !opt.quiet && isatty(0) && isatty(1);
    // The editor reads characters of the user's encoding; in the plain C
    // locale it would drop every byte above 127, so UTF-8 stands in there.
    if (terminal) {
        const char* ctype = std::setlocale(LC_CTYPE, "");
        if (ctype == nullptr || std::strcmp(ctype, "C") == 0 || std::strcmp(ctype, "POSIX") == 0) {
            std::setlocale(LC_CTYPE, "C.UTF-8");
        }
    }

    Console console(terminal);
    std::unique_ptr<LineFeed> input;
    if (terminal) {
        input = std::make_unique<LineEditor>(argv[0], history_file());
    } else if (!opt.quiet) {
        input = std::make_unique<StreamFeed>(stdin, false);
    }
    // Before start-up, so that a file loaded there reads the console so too.
    console.attach(input.get(), nullptr);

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
    if (!loaded) console.failure();
    if (!loaded && !opt.interactive) return 1;

    console.prepare_show(opt.display);
    for (const Action& action : opt.actions) {
        const bool ok = action.kind == Action::Evaluate ? console.evaluate(action.text.c_str())
                                                        : print_file(console, action.text, input.get());
        if (!ok) return 1;
    }
    if (!opt.interactive) return console.failed() ? 1 : 0;

    if (terminal) std::fprintf(stderr, "kowlix %s; leave with (!) or Ctrl-D\n", KX_VERSION);
    console.tell_places(!opt.quiet);
    if (!console.run()) return 1;
    if (terminal) {
        std::fputc('\n', stdout);
        return 0;
    }
    return console.failed() ? 1 : 0;
}
