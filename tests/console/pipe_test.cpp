// pipe_test.cpp - kx driven by a program: input from a pipe, no terminal.
// Only values, what the program writes and the error reports come out; the
// exit status tells whether anything failed; -n keeps the quiet console's
// marker bytes; -e, -p, --version; "in FILE:LINE" after a failed load.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "session.h"

namespace {

using console::Session;

struct Case {
    const char* label;
    std::vector<std::string> args;
    std::string input;
    std::string output;  // standard output and error, merged
    int status;
};

const std::string kDivision = "\nerror: division by zero\n0 - (div 1 0)\n";
const std::string kInLoad = "\nerror: division by zero\n1 - (div 1 0)\n0 - (load \"kx/bad.kx\")\n";

TEST(Pipes, OutputAndExitStatus) {
    const Case cases[] = {
        {"values only", {}, "(add 1 2)\n(princ \"hi\")\n", "3 \nhi {}\n", 0},
        {"a failure gives status 1", {}, "(div 1 0)\n(add 1 1)\n", kDivision + "2 \n", 1},
        {"unfinished at the end", {}, "(add 1 2)\n(add 1", "3 \n\nerror: input aborted\n0 - (read)\n", 1},
        {"a program reads to the end", {}, "(div 1 0)\n(read)\n", kDivision, 1},
        {"undefined function", {}, "(nofun 2)\n7\n",
         "\nundefined function nofun : \n    argument 1 of nofun : 2\n7 \n", 0},
        {"a load fails at the console", {}, "(load \"kx/bad.kx\")\n",
         kInLoad + "in kx/bad.kx:2\n", 1},
        {"quiet console as before", {"-n"}, "(add 1 2)\n(load \"kx/bad.kx\")\n",
         "\x01" "3 \n\x01" + kInLoad + "\x01\n", 0},
        {"kx FILE says where it failed", {"kx/bad.kx"}, "", kDivision + "in kx/bad.kx:2\n", 1},
        {"-e", {"-e", "(add 40 2)"}, "", "42 \n", 0},
        {"-e after a file", {"kx/good.kx", "-e", "answer"}, "", "4242 \n", 0},
        {"-e fails", {"-e", "(div 1 0)"}, "", kDivision, 1},
        {"-p", {"-p", "kx/print.kx"}, "",
         "3 \n< 1  2 >\n" + kDivision + "in kx/print.kx:4\n"
         "\nerror: division by zero\n1 - (div nested 0)\n0 - (load \"kx/nested.kx\")\nin kx/nested.kx:3\n10 \n",
         1},
        {"--print then the console", {"--print", "kx/good.kx", "-i"}, "(add answer 1)\n", "answer \n42 {}\n43 \n", 0},
        {"-p of a missing file", {"-p", "kx/absent.kx"}, "", "kx: cannot open kx/absent.kx\n", 1},
        {"--version", {"--version"}, "", "kx (kowlix) " KX_VERSION "\n", 0},
    };
    for (const Case& c : cases) {
        Session kx(Session::Pipes, c.args, {}, KX_FIXTURES);
        kx.type(c.input);
        kx.close_input();
        EXPECT_EQ(kx.exit_status(), c.status) << c.label;
        EXPECT_EQ(kx.take(), c.output) << c.label;
    }
}

}  // namespace
