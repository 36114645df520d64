// safe_interpreter.cpp - refusals for the primitives a fuzzed text must not
// reach, and the interrupt that ends a long evaluation.
#include "safe_interpreter.h"

#include <signal.h>
#include <sys/time.h>
#include <unistd.h>

#include <cstdlib>
#include <initializer_list>

#include "kowlix.h"

namespace fuzz {

namespace {

// A refusal: asking for an argument that is not there raises an error
// through the running evaluation.
Node* refuse(Node* args) { return arg_n(arg_number(args) + 1, args, 0); }

constexpr int kInsegBound = 300;
KxSubr original_inseg = nullptr;

Node* small_inseg(Node* args) {
    Node* n = arg_n(1, args, KX_INT);
    if (n->first.value > kInsegBound) return refuse(args);
    return original_inseg(args);
}

// Only while an evaluation runs: libFuzzer's own alarm may reach the
// handler between inputs, which must not count against the next one.
volatile sig_atomic_t armed = 0;
volatile sig_atomic_t alarms = 0;

void on_alarm(int) {
    if (!armed) return;
    alarms = alarms + 1;
    if (alarms > kSecondsPastBudget) {
        static const char message[] = "fuzz: the evaluation does not stop at the interrupt\n";
        // The process's own standard error: the C library's stderr is the
        // interpreter's capture by now.
        (void)!::write(STDERR_FILENO, message, sizeof message - 1);
        std::abort();
    }
    ::kill(::getpid(), SIGINT);
}

}  // namespace

void make_interpreter_safe() {
    original_inseg = xlenter("inseg")->second.node->first.subr;
    for (const char* name : {"sh", "popen", "pclose", "fopen", "fclose", "getc", "fgets", "putc", "fputs",
                             "load", "LOAD", "SAVE", "!", "read", "readf", "writef", "m2read", "m2write",
                             "nwrite", "while", "repeat", "alloc", "expand", "trace", "ed", "nload", "getas"})
        xlsubr(name, refuse);
    xlsubr("inseg", small_inseg);
}

void install_interrupt_budget() {
    struct sigaction action {};
    action.sa_handler = on_alarm;
    sigemptyset(&action.sa_mask);
    sigaction(SIGALRM, &action, nullptr);
}

void arm_interrupt(int budget_ms) {
    alarms = 0;
    armed = 1;
    itimerval timer{};
    timer.it_value.tv_sec = budget_ms / 1000;
    timer.it_value.tv_usec = (budget_ms % 1000) * 1000;
    timer.it_interval.tv_sec = 1;
    ::setitimer(ITIMER_REAL, &timer, nullptr);
}

void disarm_interrupt() {
    itimerval timer{};
    ::setitimer(ITIMER_REAL, &timer, nullptr);
    armed = 0;
}

}  // namespace fuzz
