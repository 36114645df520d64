// exhaustion_test.cpp - a program that allocates without end, in a process
// whose address space is limited: it fails with the store's own message in
// good time, under either growth rule, and the next evaluations work.
#include <gtest/gtest.h>
#include <kowlix.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

namespace {

constexpr rlim_t kAddressSpace = rlim_t{512} * 1024 * 1024;

struct Case {
    int growth;         // KX_GROWTH_STRICT or KX_GROWTH_ROOMY
    const char* setup;  // evaluated first, or null
    const char* program;
    const char* message;      // the report expected
    const char* alternative;  // another report that is right too, or null
};

// Whether the report starts with the error line of message. The heap may be
// full here (the store keeps what it grew), so nothing is allocated.
bool reports(FILE* report, const char* message) {
    if (message == nullptr) return false;
    char line[200];
    std::snprintf(line, sizeof line, "\nerror: %s\n", message);
    char start[sizeof line] = {};
    std::rewind(report);
    const std::size_t n = std::fread(start, 1, std::strlen(line), report);
    return n == std::strlen(line) && std::memcmp(start, line, n) == 0;
}

// Runs in the child: 0 when all went as expected, else a code naming the step.
int run_case(const Case& c) {
    alarm(120);  // a run that hangs ends with SIGALRM
    rlimit limit{kAddressSpace, kAddressSpace};
    if (setrlimit(RLIMIT_AS, &limit) != 0) return 10;
    libkxinit(0, nullptr);
    kxStoreGrowth(c.growth);
    if (c.setup != nullptr && libkxevalstr(c.setup) == KX_NONE) return 11;
    FILE* report = std::tmpfile();
    if (report == nullptr) return 12;
    std::fflush(stderr);
    const int saved = dup(2);
    dup2(fileno(report), 2);
    Node* result = libkxevalstr(c.program);
    std::fflush(stderr);
    dup2(saved, 2);
    if (result != KX_NONE) return 1;
    if (!reports(report, c.message) && !reports(report, c.alternative)) {
        char start[200] = {};
        std::rewind(report);
        std::printf("report: %.*s\n", static_cast<int>(std::fread(start, 1, sizeof start - 1, report)), start);
        return 2;
    }
    Node* v = libkxevalstr("(add 40 2)");
    if (v == KX_NONE || v == nullptr || v->kind != KX_INT || v->first.value != 42) return 3;
    // What the failed program held is free again.
    v = libkxevalstr("(card (inseg 100000))");
    if (v == KX_NONE || v == nullptr || v->kind != KX_INT || v->first.value != 100000) return 4;
    return 0;
}

TEST(Exhaustion, EndlessAllocationFailsWithTheStoresMessage) {
    const char* const cells = "(let ((x nil)) (while true (def x (cons 1 x))))";
    // Texts of 100 bytes (the longest strcat makes), each in two cells.
    const char* const texts =
        "(let ((s \"abcdefghijklmnopqrstuvwxy\") (x nil))"
        " (progn (def s (strcat s s)) (while true (def x (cons (strcat s s) x)))))";
    // Short texts: the cells or the texts, whichever runs out first.
    const char* const strings =
        "(let ((x nil)) (while true (def x (cons (strcat \"abcdefghijklmnopqrstuvwxyz\" \"0123456789\") x))))";
    const char* const types = "(while true (deftype Big TUP (a INT) (b LIST SET INT)))";
    const Case cases[] = {
        {KX_GROWTH_ROOMY, nullptr, cells, "insufficient node space", nullptr},
        {KX_GROWTH_ROOMY, nullptr, texts, "insufficient string space", nullptr},
        {KX_GROWTH_ROOMY, nullptr, strings, "insufficient string space", "insufficient node space"},
        {KX_GROWTH_ROOMY, nullptr, types, "out of heap space", nullptr},
        {KX_GROWTH_STRICT, "(alloc 1000000)", cells, "insufficient node space", nullptr},
        {KX_GROWTH_STRICT, "(alloc 1000000)", texts, "insufficient string space", nullptr},
        {KX_GROWTH_STRICT, "(alloc 1000000)", strings, "insufficient string space", "insufficient node space"},
        {KX_GROWTH_STRICT, "(alloc 1000000)", types, "out of heap space", nullptr},
    };
    for (const Case& c : cases) {
        std::fflush(nullptr);
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            const int code = run_case(c);
            std::fflush(stdout);
            _exit(code);
        }
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        const char* growth = c.growth == KX_GROWTH_ROOMY ? "roomy" : "strict";
        ASSERT_TRUE(WIFEXITED(status)) << growth << " " << c.program << ": ended by signal " << WTERMSIG(status);
        EXPECT_EQ(WEXITSTATUS(status), 0) << growth << " " << c.program;
    }
}

}  // namespace
