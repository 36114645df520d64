// bridge_fuzz.cpp - libFuzzer target: any bytes to the bridge's text entry
// points. Every out buffer keeps a guard behind its promised size, every text
// is zero-terminated inside it, and the bridge goes on answering.
//
// The interpreter behind the bridge evaluates what it is given, so the
// primitives that reach outside the process (the shell, files, pipes, the
// state file, the console, exit) or that run without bound (while, repeat,
// huge ranges and store growth) are replaced by refusals first: their work is
// the text's own, not the bridge's. Anything else that runs long is cut by
// an interrupt after a second.
#include <signal.h>
#include <sys/time.h>
#include <unistd.h>
#include <velapi.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "kowlix.h"

namespace {

FILE* report = nullptr;  // the process's own standard error, for faults
FILE* sink = nullptr;    // what the interpreter writes
std::string dir;

[[noreturn]] void fault(const char* what, const std::string& detail = "") {
    std::fprintf(report, "bridge_fuzz: %s%s%s\n", what, detail.empty() ? "" : ": ", detail.c_str());
    std::fflush(report);
    std::abort();
}

constexpr std::size_t kGuard = 32;

struct Out {
    std::vector<char> bytes = std::vector<char>(VEL_TEXT_SIZE + kGuard, '#');
    char* data() { return bytes.data(); }
    void check(const char* where) {
        for (std::size_t i = VEL_TEXT_SIZE; i < bytes.size(); ++i)
            if (bytes[i] != '#') fault("written past the buffer", where);
        if (std::memchr(bytes.data(), '\0', VEL_TEXT_SIZE) == nullptr) fault("text not terminated", where);
    }
};

// A refusal: asking for an argument that is not there raises an error
// through the running evaluation.
Node* refuse(Node* args) { return arg_n(arg_number(args) + 1, args, 0); }

KxSubr original_inseg = nullptr;
// inseg within a small bound.
Node* small_inseg(Node* args) {
    Node* n = arg_n(1, args, KX_INT);
    if (n->first.value > 300) return refuse(args);
    return original_inseg(args);
}

void on_alarm(int) { ::kill(::getpid(), SIGINT); }

void arm_interrupt() {
    itimerval timer{};
    timer.it_value.tv_sec = 1;
    ::setitimer(ITIMER_REAL, &timer, nullptr);
}

void disarm_interrupt() {
    itimerval timer{};
    ::setitimer(ITIMER_REAL, &timer, nullptr);
}

void remove_directory() {
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
}

void start_bridge() {
    const std::string model = dir + "/model.kx";
    FILE* f = std::fopen(model.c_str(), "w");
    if (f == nullptr) fault("cannot write the model");
    std::fputs("(def names (makeset \"a\" \"b\" 3))\n"
               "(def table (makeff (\"k\" \"v\") (1 (makeset 2))))\n"
               "(def links (makerel (\"x\" \"y\") (\"x\" \"z\")))\n",
               f);
    std::fclose(f);
    velInit(model.c_str());
    original_inseg = xlenter("inseg")->second.node->first.subr;
    for (const char* name : {"sh", "popen", "pclose", "fopen", "fclose", "getc", "fgets", "putc", "fputs",
                             "load", "LOAD", "SAVE", "!", "read", "readf", "writef", "m2read", "m2write",
                             "nwrite", "while", "repeat", "alloc", "expand", "trace", "ed", "nload", "getas"})
        xlsubr(name, refuse);
    xlsubr("inseg", small_inseg);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    report = stderr;
    const char* tmpdir = std::getenv("TMPDIR");
    std::string pattern = std::string(tmpdir != nullptr && tmpdir[0] != '\0' ? tmpdir : "/tmp") + "/kx_bridge_fuzz.XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) fault("cannot make a directory", pattern);
    dir = pattern;
    std::atexit(remove_directory);
    if (std::freopen("/dev/null", "r", stdin) == nullptr) fault("cannot empty standard input");
    // The interpreter's reports go to a file of the directory, emptied now
    // and then; libFuzzer and the sanitizers keep the process's own streams.
    sink = std::fopen((dir + "/out").c_str(), "w");
    if (sink == nullptr) fault("cannot open the output file");
    std::fflush(stdout);
    stdout = sink;
    stderr = sink;
    struct sigaction action {};
    action.sa_handler = on_alarm;
    sigaction(SIGALRM, &action, nullptr);
    start_bridge();
    return 0;
}

// The first byte chooses the entry point and how far a walk goes; the rest,
// zero-terminated, is the text.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static unsigned inputs = 0;
    if (size == 0) return 0;
    const std::uint8_t choice = data[0];
    const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    Out out, out2;
    arm_interrupt();
    switch (choice % 5) {
        case 0:
            if (velEval(text.c_str(), out.data()) != VEL_DONE) fault("velEval status");
            out.check("velEval");
            break;
        case 1:
            if (kxtEval(text.c_str(), out.data()) != VEL_DONE) fault("kxtEval status");
            out.check("kxtEval");
            break;
        case 2:
        case 3: {
            const bool pairs = choice % 5 == 3;
            int status = pairs ? kxtPair(text.c_str(), out.data(), out2.data(), VEL_FIRST)
                               : kxtList(text.c_str(), out.data(), VEL_FIRST);
            for (int step = 0; status == VEL_DONE && step < (choice >> 4); ++step) {
                out.check("walk");
                if (pairs) out2.check("pair walk");
                // Evaluation between two steps must not lose the walked value.
                if (step % 2 == 1) kxtEval("(gc)", out.data());
                status = pairs ? kxtPair("", out.data(), out2.data(), VEL_NEXT) : kxtList("", out.data(), VEL_NEXT);
            }
            if (status != VEL_DONE && status != VEL_NO_ELEMENT && status != VEL_FAILED) fault("walk status");
            break;
        }
        default:
            if (kxtList(text.c_str(), out.data(), choice) != VEL_DONE && choice != VEL_NEXT &&
                choice != VEL_FIRST)
                fault("a mode that does nothing answered otherwise");
            break;
    }
    disarm_interrupt();
    // The bridge still answers (mul is a system name: no text can change it).
    if (kxtEval("(mul 12 12)", out.data()) != VEL_DONE || std::strcmp(out.data(), "144 \n") != 0)
        fault("the bridge stopped answering", out.data());
    if (++inputs % 256 == 0) {
        std::fflush(sink);
        if (::ftruncate(::fileno(sink), 0) != 0) fault("cannot empty the output file");
        std::rewind(sink);
    }
    return 0;
}
