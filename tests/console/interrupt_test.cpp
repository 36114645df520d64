// interrupt_test.cpp - Ctrl-C sent to the console host, as a person at a
// terminal sends it: at the idle prompt, in the middle of a typed line, and
// while loops that apply no function run. Each time the session must come
// back with the report and a new prompt, and go on working: at a terminal
// (the line editor reading) and on pipes in the quiet console (the library
// reading standard input, the byte 1 for a prompt).
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "session.h"

namespace {

using console::Session;

struct Mode {
    Session::Mode mode;
    std::vector<std::string> args;
    std::string prompt;
};

class ConsoleInterrupt : public testing::TestWithParam<Mode> {
protected:
    Session start() const { return Session(GetParam().mode, GetParam().args); }
    const std::string& prompt() const { return GetParam().prompt; }
};

const std::string kInterrupted = "\nerror: Interrupt by user\n";

TEST_P(ConsoleInterrupt, AtTheIdlePromptAndInATypedLine) {
    Session kx = start();
    ASSERT_TRUE(kx.wait_for(prompt()));
    kx.take();
    for (int i = 0; i < 100; ++i) {
        // A person is slower than the prompt: the read has begun.
        usleep(5000);
        kx.interrupt();
        ASSERT_TRUE(kx.wait_for(prompt())) << "round " << i << ": " << kx.take();
        EXPECT_NE(kx.take().find(kInterrupted), std::string::npos) << "round " << i;
    }
    // Half a line typed, then Ctrl-C: the half line is dropped.
    kx.type("(add 1");
    usleep(5000);
    kx.interrupt();
    ASSERT_TRUE(kx.wait_for(prompt()));
    EXPECT_NE(kx.take().find(kInterrupted), std::string::npos);
    kx.type("(add 1 2)\n");
    ASSERT_TRUE(kx.wait_for("3 \n" + prompt()));
}

TEST_P(ConsoleInterrupt, LoopsThatApplyNoFunction) {
    Session kx = start();
    ASSERT_TRUE(kx.wait_for(prompt()));
    const char* const loops[] = {"(while true 1)\n", "(while true)\n", "(repeat 2147483647 1)\n",
                                 "(card (inseg 2147483647))\n"};
    for (int round = 0; round < 5; ++round) {
        for (const char* loop : loops) {
            kx.take();
            kx.type(loop);
            usleep(20000);
            kx.interrupt();
            ASSERT_TRUE(kx.wait_for(prompt())) << loop << kx.take();
            EXPECT_NE(kx.take().find(kInterrupted), std::string::npos) << loop;
        }
    }
    kx.type("(add 40 2)\n");
    ASSERT_TRUE(kx.wait_for("42 \n" + prompt()));
}

INSTANTIATE_TEST_SUITE_P(Consoles, ConsoleInterrupt,
                         testing::Values(Mode{Session::Terminal, {}, "> "}, Mode{Session::Pipes, {"-n"}, "\x01"}),
                         [](const testing::TestParamInfo<Mode>& param) {
                             return param.param.mode == Session::Terminal ? "Terminal" : "QuietPipes";
                         });

}  // namespace
