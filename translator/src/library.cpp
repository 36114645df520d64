// library.cpp - the C entries of libveltra.so. Each thread keeps its own
// workspace, so translations in different threads do not meet.
#include <veltra.h>

#include <cstring>
#include <memory>

#include "translate.h"

namespace {

thread_local std::unique_ptr<veltra::Workspace> kept;

veltra::Workspace& workspace() {
    if (!kept) kept = std::make_unique<veltra::Workspace>();
    return *kept;
}

}  // namespace

extern "C" int seca(const char* input, char* output) {
    if (output == nullptr) return 1;
    output[0] = '\0';
    try {
        veltra::Workspace& work = workspace();
        if (input == nullptr) {
            work.last_refusal = veltra::Refusal{"no input", veltra::Position{}};
            return 1;
        }
        veltra::Refusal refusal;
        if (!veltra::translate_statement(input, VELTRA_OUTPUT_SIZE - 1, work, refusal)) {
            work.last_refusal = refusal;
            return 1;
        }
        work.last_refusal.reset();
        std::memcpy(output, work.output.c_str(), work.output.size() + 1);
        return 0;
    } catch (...) {
        // Only storage for the workspace itself can fail here.
        output[0] = '\0';
        return 1;
    }
}

extern "C" int clear_owlixbuf(void) {
    kept.reset();
    return 0;
}
