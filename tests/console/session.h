// session.h - kx in a child process, driven as a person or a host drives it:
// on a pseudo-terminal (line editing on, keys typed as bytes, Ctrl-C through
// the terminal), or on pipes. Standard error is merged into the output.
#pragma once

#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace console {

class Session {
public:
    enum Mode { Terminal, Pipes };
    // env: "NAME=VALUE" settings added to the child's environment; dir: the
    // child's working directory (empty: this one).
    Session(Mode mode, std::vector<std::string> args, std::vector<std::string> env = {}, std::string dir = {})
        : mode_(mode) {
        std::vector<char*> argv{const_cast<char*>(KX_PROGRAM)};
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        int in[2] = {-1, -1}, out[2] = {-1, -1};
        if (mode == Terminal) {
            pid_ = forkpty(&to_, nullptr, nullptr, nullptr);
            from_ = to_;
        } else {
            EXPECT_EQ(pipe(in), 0);
            EXPECT_EQ(pipe(out), 0);
            pid_ = fork();
        }
        if (pid_ == 0) {
            if (mode == Pipes) {
                dup2(in[0], 0);
                dup2(out[1], 1);
                dup2(out[1], 2);
                close(in[1]);
                close(out[0]);
            }
            for (std::string& e : env) putenv(e.data());
            if (!dir.empty() && chdir(dir.c_str()) != 0) _exit(126);
            execv(KX_PROGRAM, argv.data());
            _exit(127);
        }
        if (mode == Pipes) {
            close(in[0]);
            close(out[1]);
            to_ = in[1];
            from_ = out[0];
        }
    }
    ~Session() {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        if (to_ >= 0) close(to_);
        if (from_ != to_ && from_ >= 0) close(from_);
    }
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    void type(const std::string& text) {
        EXPECT_EQ(write(to_, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    }
    // End of input (pipes only).
    void close_input() {
        close(to_);
        to_ = -1;
    }
    // Ctrl-C: through the terminal, or as the signal a terminal would send.
    void interrupt() {
        if (mode_ == Terminal) {
            type("\x03");
        } else {
            kill(pid_, SIGINT);
        }
    }
    // Reads until the output so far ends with text (terminal line ends read
    // as "\n"); false after ten seconds without it.
    bool wait_for(const std::string& text) {
        const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!ends_with(seen_, text)) {
            if (!read_some(give_up)) return false;
        }
        return true;
    }
    // wait_for, then at a terminal also until kx reads: the line editor writes
    // its prompt before it takes the terminal out of line mode, and a key
    // typed in between is seen by the terminal's own line discipline (Ctrl-D
    // there becomes a NUL byte the editor ignores).
    bool wait_for_prompt(const std::string& text) {
        return wait_for(text) && (mode_ != Terminal || wait_until_reading());
    }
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
    // The processor time kx has used, in clock ticks, or -1.
    long cpu_ticks() const {
        std::ifstream stat("/proc/" + std::to_string(pid_) + "/stat");
        std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
        const auto after_name = text.rfind(')');
        if (after_name == std::string::npos) return -1;
        std::istringstream fields(text.substr(after_name + 2));
        std::string field;
        long user = -1, system = -1;
        // After the name: state is field 3, utime 14 and stime 15.
        for (int number = 3; number <= 15 && fields >> field; ++number) {
            if (number == 14) user = std::stol(field);
            if (number == 15) system = std::stol(field);
        }
        return user < 0 || system < 0 ? -1 : user + system;
    }
    // Waits until kx has used at least count ticks; false after ten seconds.
    bool wait_until_cpu(long count) const {
        return wait_until([&] { return cpu_ticks() >= count; });
    }
    // Waits until kx is blocked in a read (system call 0); false after ten seconds.
    bool wait_until_reading() const {
        return wait_until([&] {
            std::ifstream call("/proc/" + std::to_string(pid_) + "/syscall");
            std::string number;
            return call >> number && number == "0";
        });
    }
    // What was read since the last call.
    std::string take() {
        std::string text;
        text.swap(seen_);
        return text;
    }
    // Waits for the child to end, reading what it writes; its exit status,
    // or -1 when it did not end within ten seconds or ended by a signal.
    int exit_status() {
        const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (read_some(give_up)) {
        }
        int status = 0;
        for (;;) {
            const pid_t done = waitpid(pid_, &status, WNOHANG);
            if (done == pid_) break;
            if (std::chrono::steady_clock::now() > give_up) return -1;
            usleep(10000);
        }
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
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
    bool read_some(std::chrono::steady_clock::time_point give_up) {
        pollfd p{from_, POLLIN, 0};
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(give_up - std::chrono::steady_clock::now());
        if (left.count() <= 0 || poll(&p, 1, static_cast<int>(left.count())) <= 0) return false;
        char buffer[4096];
        const ssize_t n = read(from_, buffer, sizeof buffer);
        if (n <= 0) return false;
        for (ssize_t i = 0; i < n; ++i) {
            if (mode_ == Pipes || buffer[i] != '\r') seen_ += buffer[i];
        }
        return true;
    }
    Mode mode_;
    pid_t pid_ = -1;
    int to_ = -1, from_ = -1;
    std::string seen_;
};

}  // namespace console
