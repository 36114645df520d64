// console_test.cpp - the console lines a host supplies (kxConsoleSource) and
// where a failed load stood (kxLoadLocation), used as a host uses them.
#include <gtest/gtest.h>
#include <kowlix.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fstream>
#include <string>
#include <vector>

#include "host_support.h"

namespace {

// Lines handed out in order, each prompt it was asked with noted; null once
// the lines run out. A line "INTERRUPT" sends Ctrl-C's signal to the process
// while the source waits, then answers a line all the same.
struct Lines {
    std::deque<const char*> lines;
    std::vector<std::string> prompts;
};

char* next_line(const char* prompt, void* context) {
    Lines& s = *static_cast<Lines*>(context);
    s.prompts.emplace_back(prompt);
    if (s.lines.empty()) return nullptr;
    const char* line = s.lines.front();
    s.lines.pop_front();
    if (std::strcmp(line, "INTERRUPT") == 0) {
        raise(SIGINT);
        return strdup("(add 1 1)");
    }
    return strdup(line);
}

class ConsoleSource : public testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_EQ(libkxinit(0, nullptr), 1); }
    void SetUp() override { kxConsoleSource(next_line, &lines_); }
    void TearDown() override { kxConsoleSource(nullptr, nullptr); }
    // The value of text, its notation, while the console reads lines.
    std::string value_with(std::deque<const char*> lines, const char* text) {
        lines_.lines = std::move(lines);
        lines_.prompts.clear();
        last_ = host::capture([&] { value_ = host::value_text(text); });
        return value_;
    }
    Lines lines_;
    std::string value_;
    host::Output last_;
};

TEST_F(ConsoleSource, ReadTakesLinesAndHandsThePrompts) {
    EXPECT_EQ(value_with({"(a", "  b) c"}, "(list (read) (read))"), host::value_text("'((a b) c)"));
    EXPECT_EQ(lines_.prompts, (std::vector<std::string>{"> ", "1> "}));
    EXPECT_EQ(last_.out, "");  // the prompts were not written
    // What is left of a line is read before the source is asked again.
    EXPECT_EQ(value_with({"x y", "z"}, "(list (read) (read) (read))"), host::value_text("'(x y z)"));
    EXPECT_EQ(lines_.prompts, (std::vector<std::string>{"> ", "> "}));
}

TEST_F(ConsoleSource, UndefinedFunctionAsksTheSource) {
    EXPECT_EQ(value_with({"(add 3", " 4)"}, "(nofun 5)"), "7 \n");
    EXPECT_EQ(lines_.prompts, (std::vector<std::string>{"result for nofun : ", "1> "}));
    EXPECT_EQ(last_.out, "\nundefined function nofun : \n    argument 1 of nofun : 5\n");
}

TEST_F(ConsoleSource, EndOfLinesAndInterrupt) {
    // Null inside an expression: it is dropped, and the next read asks anew.
    EXPECT_EQ(value_with({"(a b"}, "(read)"), "NONE");
    EXPECT_EQ(last_.err, "\nerror: input aborted\n0 - (read)\n");
    EXPECT_EQ(value_with({"q"}, "(read)"), host::value_text("'q"));
    EXPECT_EQ(value_with({}, "(nofun)"), "NONE");
    EXPECT_NE(last_.err.find("\nerror: end of file\n"), std::string::npos);
    // An interrupt while the source waits wins over its line.
    EXPECT_EQ(value_with({"INTERRUPT", "(add 2 2)"}, "(list (read) (read))"), "NONE");
    EXPECT_EQ(last_.err.rfind("\nerror: Interrupt by user\n1 - (read)\n", 0), 0u) << last_.err;
    EXPECT_EQ(value_with({"(add 2 2)"}, "(eval (read))"), "4 \n");
}

TEST_F(ConsoleSource, NullBetweenExpressionsEndsTheSession) {
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        libkxevalstr("(read)");
        _exit(3);  // not reached: the session ends inside the read
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

// A directory of source files for the loads, removed with them.
class LoadFiles {
public:
    LoadFiles() {
        char pattern[] = "/tmp/kx-load-XXXXXX";
        EXPECT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
    }
    ~LoadFiles() { EXPECT_EQ(std::system(("rm -rf " + dir_).c_str()), 0); }
    std::string write(const std::string& name, const std::string& text) {
        const std::string path = dir_ + "/" + name;
        std::ofstream(path) << text;
        return path;
    }
private:
    std::string dir_;
};

TEST_F(ConsoleSource, LoadLocation) {
    LoadFiles files;
    const std::string inner = files.write("inner.kx", "(def x 1)\n; a comment\n\n  (add\n x (div 1 0))\n");
    const std::string outer =
        files.write("outer.kx", "#!header\n(def y 1) (load \"" + inner + "\")\n");
    const std::string unclosed = files.write("unclosed.kx", "(def z 1)\n\n(list 1\n 2\n");
    const std::string deep = files.write("deep.kx", "(load \"" + outer + "\")\n");
    const std::string asks = files.write("asks.kx", "\n(load \"/nonexistent.kx\")\n");
    const std::string fine = files.write("fine.kx", "(def w 1)\n");
    const std::string header = files.write("header.kx", "#!kx\n(div 1 0)\n");
    const struct {
        std::string expr;
        std::string file;
        int line;
    } cases[] = {
        {"(load \"" + inner + "\")", inner, 4},
        {"(load \"" + deep + "\")", inner, 4},  // the innermost file
        {"(load \"" + unclosed + "\")", unclosed, 3},
        // The file that could not be opened is not being loaded: the one
        // whose expression asked for it is.
        {"(load \"" + asks + "\")", asks, 2},
        {"(load \"" + header + "\")", header, 2},  // the header line counts
    };
    for (const auto& c : cases) {
        EXPECT_EQ(value_with({}, c.expr.c_str()), "NONE") << c.expr;
        const char* file = nullptr;
        int line = 0;
        ASSERT_EQ(kxLoadLocation(&file, &line), 1) << c.expr;
        EXPECT_EQ(file, c.file) << c.expr;
        EXPECT_EQ(line, c.line) << c.expr;
        EXPECT_EQ(kxLoadLocation(nullptr, nullptr), 1);
        // A failure during no load.
        EXPECT_EQ(value_with({}, "(div 1 0)"), "NONE");
        file = "untouched";
        EXPECT_EQ(kxLoadLocation(&file, &line), 0);
        EXPECT_STREQ(file, "untouched");
    }
    // A load that succeeds leaves the last failure's answer as it was.
    EXPECT_NE(value_with({}, ("(load \"" + fine + "\")").c_str()), "NONE");
    EXPECT_EQ(kxLoadLocation(nullptr, nullptr), 0);
}

}  // namespace
