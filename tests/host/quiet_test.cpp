// quiet_test.cpp - an interpreter started with "-n" in the second place of
// its vector: the first element is the host's name, the quiet console marks
// each line it reads with byte 1 instead of a prompt.
#include <gtest/gtest.h>
#include <kowlix.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "host_support.h"

namespace {

struct {
    int result = -1;
    host::Output output;
} start_up;

// Quiet start-up gives standard output a buffer of its own; setvbuf is only
// allowed before anything else is done with the stream, so the streams are
// redirected by descriptor alone until the start-up is over.
void start_quiet() {
    static std::string program = "host-program";
    static std::string quiet = "-n";
    static std::string model = KX_HOST_DATA "/model.kx";
    static std::string second = KX_HOST_DATA "/second.kx";
    static char* vector[] = {program.data(), quiet.data(), model.data(), second.data()};
    FILE* out = std::tmpfile();
    FILE* err = std::tmpfile();
    const int saved_out = dup(1);
    const int saved_err = dup(2);
    dup2(fileno(out), 1);
    dup2(fileno(err), 2);
    start_up.result = libkxinit(4, vector);
    std::fflush(stdout);
    dup2(saved_out, 1);
    dup2(saved_err, 2);
    close(saved_out);
    close(saved_err);
    start_up.output.out = host::read_all(out);
    start_up.output.err = host::read_all(err);
    std::fclose(out);
    std::fclose(err);
}

TEST(QuietStartUp, SkipsTheFirstElementAndLoadsTheRest) {
    EXPECT_EQ(start_up.result, 1);
    EXPECT_EQ(start_up.output.out, "model loaded;second loaded;");
    EXPECT_EQ(start_up.output.err, "");
    EXPECT_EQ(host::value_text("(list (model-square 3) second-loaded)"), "< 9  yes >\n");
}

TEST(QuietStartUp, ConsoleReadsWriteByteOneInsteadOfPrompts) {
    const host::ConsoleCase cases[] = {
        {"(add 1 2)\nend\n", 2, "\x01\x01", "3 \n"},
        {"(add 1\n2)\nend\n", 2, "\x01\x01\x01", "3 \n"},
        {"(model-square\n(add\n1 2))\nend\n", 2, "\x01\x01\x01\x01", "9 \n"},
    };
    for (const auto& c : cases) host::check_console(c);
}

}  // namespace

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    // Listing the tests needs no interpreter.
    if (!GTEST_FLAG_GET(list_tests)) start_quiet();
    return RUN_ALL_TESTS();
}
