// any2sexp - a command's plain text output as one value for the interpreter's readf.
#include <cstdio>
#include <span>
#include <new>
#include <string>
#include <string_view>

#include "converter.h"
#include "options.h"

namespace {

// Runs one conversion from standard input to standard output and turns the failures it catches
// into a line on standard error and an exit status. main parses the arguments, then either prints
// the usage text or passes the options to convert_standard_input, which feeds the converter block
// by block and writes only once finish() has returned. Wrong arguments and malformed input reach
// main as exceptions, while read and write failures come back as a status from fail.
constexpr int kExitInput = 1;  // malformed input, or reading or writing failed
constexpr int kExitUsage = 2;  // the command line is wrong

// Keep this in step with parse_command_line and kMaxStringBytes: the option forms and the limit of
// 100 are spelled out here by hand.
const char kUsage[] =
    "usage: any2sexp [-sep=C [-header=yes|no]] < TEXT\n"
    "       any2sexp --help\n"
    "\n"
    "Reads plain text on standard input and writes one value that the\n"
    "interpreter's readf reads back, then a newline. The prelude's getas runs\n"
    "a command piped into any2sexp, one -key=\"value\" option for each key of\n"
    "its mapping.\n"
    "\n"
    "Without options the value is the list of the input's lines as strings,\n"
    "without their line ends: a last line without a newline counts, an empty\n"
    "input gives (). A carriage return just before a newline is dropped, so\n"
    "CR LF ends a line as LF does; any other carriage return stays in the text.\n"
    "\n"
    "options:\n"
    "  -sep=C        C is one byte (not the newline; an empty or longer value\n"
    "                is an error). Each line becomes the list of its fields:\n"
    "                every C ends a field, so k separators make k + 1 fields\n"
    "                and an empty line is one empty field; there is no quoting.\n"
    "                A field that is an optional minus and decimal digits within\n"
    "                -2147483648..2147483647 becomes that integer (007 gives 7),\n"
    "                every other field a string.\n"
    "  -header=yes   with -sep: the first line names the fields and each further\n"
    "                line becomes the list of its (name field) pairs, the names\n"
    "                as strings, so (ff1 p (from p row)) makes a row a mapping.\n"
    "                Every line must have as many fields as the header, and the\n"
    "                names must differ. -header=no (the default) is as without.\n"
    "  --help        this text\n"
    "\n"
    "Limits: the reader takes at most 100 bytes in one string, so a line (or a\n"
    "field, or a name) longer than 100 bytes is written as the list of its\n"
    "pieces of 100 bytes, in order, in place of one string; the pieces are cut\n"
    "at byte counts, which may split a multi-byte character. Bytes below 32, the\n"
    "backslash and the double quote are escaped (\\t \\n \\r \\e \\\\ \\\" and \\ooo).\n"
    "A NUL byte cannot be held by a string: a line with one is malformed input.\n"
    "\n"
    "Errors go to standard error as \"any2sexp: ...\", with the line number for\n"
    "malformed input, and nothing is written to standard output. Exit status:\n"
    "0 done, 1 malformed input or a read or write failure, 2 a wrong command\n"
    "line.\n";

// Returns the status it was given, so a caller can report and leave in one statement. The message
// is an argument to %s, so a percent sign quoted from the command line prints as it stands.
int fail(int status, const std::string& message) {
    std::fprintf(stderr, "any2sexp: %s\n", message.c_str());
    return status;
}

// The whole input goes through the converter before anything is written.
int convert_standard_input(const any2sexp::Options& options) {
    any2sexp::Converter converter(options);
    // The view given to feed points into this buffer, which the next fread overwrites. A block may
    // end in the middle of a line.
    static char chunk[1 << 16];
    for (;;) {
        const std::size_t count = std::fread(chunk, 1, sizeof chunk, stdin);
        // fread gives 0 at the end of input and on an error alike; ferror below tells them apart.
        if (count == 0) break;
        converter.feed(std::string_view(chunk, count));
    }
    // Tested before finish(), so that input cut short by a read error is not written as if it were
    // complete.
    if (std::ferror(stdin)) return fail(kExitInput, "error reading standard input");
    const std::string out = converter.finish();
    // fwrite may only fill the stdio buffer, so a full disk can first show at the flush.
    if (std::fwrite(out.data(), 1, out.size(), stdout) != out.size() || std::fflush(stdout) != 0) {
        return fail(kExitInput, "error writing standard output");
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    try {
        // With no arguments the span is empty and the default options stand: no separator, hence
        // whole lines.
        const auto command = any2sexp::parse_command_line(std::span<char* const>(argv + 1, argc - 1));
        if (command.help) {
            std::fputs(kUsage, stdout);
            return std::fflush(stdout) == 0 ? 0 : kExitInput;
        }
        return convert_standard_input(command.options);
    } catch (const any2sexp::UsageError& error) {
        return fail(kExitUsage, std::string(error.what()) + " (see any2sexp --help)");
    } catch (const any2sexp::InputError& error) {
        return fail(kExitInput, error.what());
    } catch (const std::bad_alloc&) {
        // The output is held in memory until finish(), so a very large input can end here with
        // nothing written.
        return fail(kExitInput, "out of memory");
    }
}
