// host_support.h - what the host test binaries share: the notation of a node
// as a string, and the standard streams of a call captured or fed.
#pragma once

#include <gtest/gtest.h>
#include <kowlix.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#if defined(KOWLIX_BUILDING)
#error "the host tests must compile as a host does, without KOWLIX_BUILDING"
#endif

namespace host {

// sexp2vel's buffer must hold this many bytes.
constexpr std::size_t kNotationBuffer = 10000;

inline std::string notation(Node* node) {
    std::string text(kNotationBuffer, '\0');
    EXPECT_EQ(sexp2vel(text.data(), node), 0);
    text.resize(std::strlen(text.c_str()));
    return text;
}

// The notation of what evaluating text gives, or "NONE" for KX_NONE.
inline std::string value_text(const char* text) {
    Node* value = libkxevalstr(text);
    return value == KX_NONE ? "NONE" : notation(value);
}

struct Output {
    std::string out;
    std::string err;
};

// Standard output and standard error while f runs, each on its own. The
// capture flushes every stream when it starts and before it is read, so the
// library's buffered standard output lands inside it.
template <class F>
Output capture(F&& f) {
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    f();
    Output o;
    o.out = testing::internal::GetCapturedStdout();
    o.err = testing::internal::GetCapturedStderr();
    return o;
}

inline std::string read_all(FILE* file) {
    std::string text;
    std::rewind(file);
    for (int c = std::getc(file); c != EOF; c = std::getc(file)) text += static_cast<char>(c);
    return text;
}

// Both standard streams while f runs, into one file in the order written:
// shows whether buffered output came out before the error report. Nothing
// is flushed between the start and the end of f.
template <class F>
std::string merged_output(F&& f) {
    std::fflush(nullptr);
    FILE* file = std::tmpfile();
    const int saved_out = dup(1);
    const int saved_err = dup(2);
    dup2(fileno(file), 1);
    dup2(fileno(file), 2);
    f();
    std::fflush(nullptr);
    dup2(saved_out, 1);
    dup2(saved_err, 2);
    close(saved_out);
    close(saved_err);
    std::string text = read_all(file);
    std::fclose(file);
    return text;
}

// Standard input reads text while f runs. The text must end at a line start
// and be read to its end: stdin keeps what it buffered, and the console must
// stay at a line start for the next case.
template <class F>
void with_console_input(const std::string& text, F&& f) {
    FILE* file = std::tmpfile();
    std::fputs(text.c_str(), file);
    std::fflush(file);
    std::rewind(file);
    const int saved_in = dup(0);
    dup2(fileno(file), 0);
    std::clearerr(stdin);
    f();
    dup2(saved_in, 0);
    close(saved_in);
    std::clearerr(stdin);
    std::fclose(file);
}

// The console's behaviour on one input: what (read) wrote on standard output
// while it read each expression, and the value of the first one.
struct ConsoleCase {
    const char* input;   // expressions; the last line a lone symbol
    int reads;           // how many (read) calls consume the input
    const char* prompts; // standard output meanwhile
    const char* value;   // notation of the value of the first expression
};

inline void check_console(const ConsoleCase& c) {
    std::string value;
    Output o;
    with_console_input(c.input, [&] {
        o = capture([&] {
            Node* first = libkxevalstr("(read)");
            ASSERT_NE(first, KX_NONE);
            // What the console read is a form: evaluate it as the console host does.
            Node* v = libkxeval(first);
            value = v == KX_NONE ? "NONE" : notation(v);
            for (int i = 1; i < c.reads; ++i) ASSERT_NE(libkxevalstr("(read)"), KX_NONE);
        });
    });
    EXPECT_EQ(o.out, c.prompts) << c.input;
    EXPECT_EQ(o.err, "") << c.input;
    EXPECT_EQ(value, c.value) << c.input;
}

}  // namespace host
