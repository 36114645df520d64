// translator_support.h - what the translator suites share: seca through
// veltra.h, and values through the interpreter's public header only.
#pragma once

#include <gtest/gtest.h>
#include <kowlix.h>
#include <veltra.h>

#include <cstring>
#include <string>

#if defined(VELTRA_BUILDING) || defined(KOWLIX_BUILDING)
#error "the translator tests use the libraries as a host does"
#endif

namespace translator_test {

struct Translation {
    int status = -1;
    std::string text;
};

// seca on text; the buffer starts dirty, so that an empty refusal is seen to be written.
inline Translation translate(const std::string& text) {
    static char buffer[VELTRA_OUTPUT_SIZE];
    std::memset(buffer, 'x', sizeof buffer);
    Translation t;
    t.status = seca(text.c_str(), buffer);
    const void* zero = std::memchr(buffer, '\0', sizeof buffer);
    EXPECT_NE(zero, nullptr) << "output not terminated within the buffer";
    if (zero != nullptr) t.text = buffer;
    return t;
}

// The notation of a value, as the interpreter writes it.
inline std::string notation(Node* node) {
    static char buffer[10000];
    sexp2vel(buffer, node);
    return buffer;
}

// Whether evaluating the interpreter text gives the symbol true.
inline bool holds(const std::string& text) {
    Node* value = libkxevalstr(text.c_str());
    return value != KX_NONE && notation(value) == "true \n";
}

// One interpreter for the whole binary.
class Interpreter : public testing::Environment {
public:
    void SetUp() override { libkxinit(0, nullptr); }
};

}  // namespace translator_test
