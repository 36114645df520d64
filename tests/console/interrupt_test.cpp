// interrupt_test.cpp - Ctrl-C sent to the console host, as a person at a
// terminal sends it: at the idle prompt, in the middle of a typed line, and
// while loops that apply no function run. Each time the session must come
// back with the report and a new prompt, and go on working.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>

namespace {

// kx in a child process, its standard input and output (errors merged) on pipes.
class Console {
public:
    Console() {
        int in[2], out[2];
        EXPECT_EQ(pipe(in), 0);
        EXPECT_EQ(pipe(out), 0);
        pid_ = fork();
        if (pid_ == 0) {
            dup2(in[0], 0);
            dup2(out[1], 1);
            dup2(out[1], 2);
            close(in[1]);
            close(out[0]);
            execl(KX_PROGRAM, KX_PROGRAM, static_cast<char*>(nullptr));
            _exit(127);
        }
        close(in[0]);
        close(out[1]);
        to_ = in[1];
        from_ = out[0];
    }
    ~Console() {
        close(to_);
        int status = 0;
        waitpid(pid_, &status, 0);
        close(from_);
    }
    void type(const std::string& text) { EXPECT_EQ(write(to_, text.data(), text.size()), static_cast<ssize_t>(text.size())); }
    void interrupt() { kill(pid_, SIGINT); }
    // Reads until the output so far ends with text; false after ten seconds
    // without it (the session is stuck).
    bool wait_for(const std::string& text) {
        const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!ends_with(seen_, text)) {
            pollfd p{from_, POLLIN, 0};
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(give_up - std::chrono::steady_clock::now());
            if (left.count() <= 0 || poll(&p, 1, static_cast<int>(left.count())) <= 0) return false;
            char buffer[4096];
            const ssize_t n = read(from_, buffer, sizeof buffer);
            if (n <= 0) return false;
            seen_.append(buffer, static_cast<std::size_t>(n));
        }
        return true;
    }
    // What was read since the last call.
    std::string take() {
        std::string text;
        text.swap(seen_);
        return text;
    }
private:
    static bool ends_with(const std::string& s, const std::string& end) {
        return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
    }
    pid_t pid_ = -1;
    int to_ = -1, from_ = -1;
    std::string seen_;
};

const std::string kInterrupted = "\nerror: Interrupt by user\n";

TEST(ConsoleInterrupt, AtTheIdlePromptAndInATypedLine) {
    Console kx;
    ASSERT_TRUE(kx.wait_for("> "));
    kx.take();
    for (int i = 0; i < 100; ++i) {
        // A person is slower than the prompt: the read has begun.
        usleep(5000);
        kx.interrupt();
        ASSERT_TRUE(kx.wait_for("> ")) << "round " << i << ": " << kx.take();
        EXPECT_NE(kx.take().find(kInterrupted), std::string::npos) << "round " << i;
    }
    // Half a line typed, then Ctrl-C: the half line is dropped.
    kx.type("(add 1");
    usleep(5000);
    kx.interrupt();
    ASSERT_TRUE(kx.wait_for("> "));
    EXPECT_NE(kx.take().find(kInterrupted), std::string::npos);
    kx.type("(add 1 2)\n");
    ASSERT_TRUE(kx.wait_for("3 \n> "));
}

TEST(ConsoleInterrupt, LoopsThatApplyNoFunction) {
    Console kx;
    ASSERT_TRUE(kx.wait_for("> "));
    const char* const loops[] = {"(while true 1)\n", "(while true)\n", "(repeat 2147483647 1)\n",
                                 "(card (inseg 2147483647))\n"};
    for (int round = 0; round < 5; ++round) {
        for (const char* loop : loops) {
            kx.take();
            kx.type(loop);
            usleep(20000);
            kx.interrupt();
            ASSERT_TRUE(kx.wait_for("> ")) << loop << kx.take();
            EXPECT_NE(kx.take().find(kInterrupted), std::string::npos) << loop;
        }
    }
    kx.type("(add 40 2)\n");
    ASSERT_TRUE(kx.wait_for("42 \n> "));
}

}  // namespace
