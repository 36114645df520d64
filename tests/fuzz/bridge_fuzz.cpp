// bridge_fuzz.cpp - libFuzzer target: any bytes to the bridge's text entry
// points. Every out buffer keeps a guard behind its promised size, every text
// is zero-terminated inside it, and the bridge goes on answering.
//
// The interpreter behind the bridge evaluates what it is given, so it is
// made safe first (see safe_interpreter.h): the text's work is its own, not
// the bridge's.
#include <velapi.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "kowlix.h"
#include "safe_interpreter.h"
#include "target_harness.h"

namespace {

using fuzz::fault;

fuzz::Capture sink;  // what the interpreter writes, standard output and error
std::string dir;
constexpr int kBudgetMs = 1000;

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
    fuzz::make_interpreter_safe();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::start_harness("bridge_fuzz");
    dir = fuzz::make_private_directory("kx_bridge_fuzz");
    fuzz::empty_standard_input();
    // The interpreter's reports go to a file of the directory, emptied now
    // and then.
    sink.open(dir + "/out");
    fuzz::capture_interpreter_output(sink, sink);
    fuzz::install_interrupt_budget();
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
    fuzz::arm_interrupt(kBudgetMs);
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
    fuzz::disarm_interrupt();
    // The bridge still answers (mul is a system name: no text can change it).
    if (kxtEval("(mul 12 12)", out.data()) != VEL_DONE || std::strcmp(out.data(), "144 \n") != 0)
        fault("the bridge stopped answering", out.data());
    if (++inputs % 256 == 0) sink.clear();
    return 0;
}
