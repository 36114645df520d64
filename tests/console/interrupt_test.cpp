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
#include <cstring>
#include <fstream>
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
    // The bytes kx has read so far (its rchar), or -1.
    long bytes_read() const {
        std::ifstream io("/proc/" + std::to_string(pid_) + "/io");
        std::string key;
        long value = -1;
        while (io >> key >> value) {
            if (key == "rchar:") return value;
        }
        return -1;
    }
    // Waits until kx has read at least count bytes; false after ten seconds.
    bool wait_until_read(long count) const {
        return wait_until([&] { return bytes_read() >= count; });
    }
    // Waits until kx is blocked in a read (system call 0); false after ten seconds.
    bool wait_until_reading() const {
        return wait_until([&] {
            std::ifstream call("/proc/" + std::to_string(pid_) + "/syscall");
            std::string number;
            return call >> number && number == "0";
        });
    }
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
    template <class Condition>
    static bool wait_until(Condition condition) {
        const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!condition()) {
            if (std::chrono::steady_clock::now() > give_up) return false;
            usleep(200);
        }
        return true;
    }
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

// The cells still in use once a collection has run: what the session keeps.
long live_cells(Console& kx) {
    kx.take();
    kx.type("(gc)\n");
    if (!kx.wait_for("> ")) return -1;
    kx.take();
    kx.type("(mem)\n");
    if (!kx.wait_for("> ")) return -1;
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
TEST(ConsoleInterrupt, AHundredInterruptsOfEachKind) {
    Console kx;
    ASSERT_TRUE(kx.wait_for("> "));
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
                kx.type(loop);
                // Once kx has read the line, it is evaluating it.
                ASSERT_TRUE(kx.wait_until_read(before + static_cast<long>(std::strlen(loop)))) << "round " << round;
                usleep(2000);  // well into the loop
            }
            kx.interrupt();
            ASSERT_TRUE(kx.wait_for("> ")) << "round " << round << ", " << kind << kx.take();
            EXPECT_NE(kx.take().find(kInterrupted), std::string::npos) << "round " << round << ", " << kind;
        }
        if (round == 0) after_first = live_cells(kx);
    }
    ASSERT_GT(after_first, 0);
    EXPECT_EQ(live_cells(kx), after_first);
    kx.type("(add 40 2)\n");
    ASSERT_TRUE(kx.wait_for("42 \n> "));
}

}  // namespace
