// interrupt_test.cpp - Ctrl-C sent to the console host, as a person at a
// terminal sends it: at the idle prompt, in the middle of a typed line, and
// while loops that apply no function run. Each time the session must come
// back with the report and a new prompt, and go on working: at a terminal
// (the line editor reading) and on pipes in the quiet console (the library
// reading standard input, the byte 1 for a prompt).
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>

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

// The cells still in use once a collection has run: what the session keeps.
long live_cells(Session& kx, const std::string& prompt) {
    kx.take();
    kx.type("(gc)\n");
    if (!kx.wait_for(prompt)) return -1;
    kx.take();
    kx.type("(mem)\n");
    if (!kx.wait_for(prompt)) return -1;
    const std::string report = kx.take();
    const auto nodes_at = report.find("Nodes:");
    const auto free_at = report.find("Free nodes:");
    if (nodes_at == std::string::npos || free_at == std::string::npos) return -1;
    return std::stol(report.substr(nodes_at + 6)) - std::stol(report.substr(free_at + 11));
}

// A hundred interrupts in a row of each kind: at the idle prompt and in each
// of the loops that apply no function. Each time the session comes back, and
// what it keeps in the store is the same after the last round as after the
// first.
TEST_P(ConsoleInterrupt, AHundredInterruptsOfEachKind) {
    Session kx = start();
    ASSERT_TRUE(kx.wait_for(prompt()));
    const char* const kinds[] = {nullptr, "(while true 1)\n", "(while true)\n", "(repeat 2147483647 1)\n",
                                 "(card (inseg 2147483647))\n"};
    long after_first = -1;
    for (int round = 0; round < 100; ++round) {
        for (const char* loop : kinds) {
            const std::string kind = loop != nullptr ? loop : "the idle prompt\n";
            kx.take();
            if (loop == nullptr) {
                // At the prompt: kx waits in its read.
                ASSERT_TRUE(kx.wait_until_reading()) << "round " << round;
            } else {
                const long before = kx.bytes_read();
                const long busy = kx.cpu_ticks();
                kx.type(loop);
                ASSERT_TRUE(kx.wait_until_read(before + static_cast<long>(std::strlen(loop)))) << "round " << round;
                // Two ticks of work after the line: the evaluation has begun
                // (an interrupt before it would be one at no evaluation,
                // which the next one must not take for its own).
                ASSERT_TRUE(kx.wait_until_cpu(busy + 2)) << "round " << round;
            }
            kx.interrupt();
            ASSERT_TRUE(kx.wait_for(prompt())) << "round " << round << ", " << kind << kx.take();
            EXPECT_NE(kx.take().find(kInterrupted), std::string::npos) << "round " << round << ", " << kind;
        }
        if (round == 0) after_first = live_cells(kx, prompt());
    }
    ASSERT_GT(after_first, 0);
    EXPECT_EQ(live_cells(kx, prompt()), after_first);
    kx.type("(add 40 2)\n");
    ASSERT_TRUE(kx.wait_for("42 \n" + prompt()));
}

INSTANTIATE_TEST_SUITE_P(Consoles, ConsoleInterrupt,
                         testing::Values(Mode{Session::Terminal, {}, "> "}, Mode{Session::Pipes, {"-n"}, "\x01"}),
                         [](const testing::TestParamInfo<Mode>& param) {
                             return param.param.mode == Session::Terminal ? "Terminal" : "QuietPipes";
                         });

}  // namespace
