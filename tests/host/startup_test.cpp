// startup_test.cpp - start-up as a host does it. A start-up happens once in a
// process, so each case runs in a child of its own; this process starts no
// interpreter at all.
#include <gtest/gtest.h>
#include <kowlix.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "host_support.h"

namespace {

const std::string kData = KX_HOST_DATA;
const std::string kModel = kData + "/model.kx";
const std::string kSecond = kData + "/second.kx";
const std::string kBroken = kData + "/broken.kx";
const std::string kAbsent = kData + "/absent.kx";

// Names that the data files define, in the bits of the child's exit status.
const char* const kProbes[] = {"model-square", "second-loaded", "broken-end"};
constexpr int kUsable = 1 << 6;  // an evaluation after the start-up worked

struct Started {
    int result = -1;
    std::string defined;  // the probes with a value, each followed by a blank
    bool usable = false;
    host::Output output;
};

// One start-up in a fresh child process: its findings come back in the exit
// status, its standard output and error through files.
template <class Start>
Started start_in_child(Start start) {
    FILE* out = std::tmpfile();
    FILE* err = std::tmpfile();
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(fileno(out), 1);
        dup2(fileno(err), 2);
        const int result = start();
        int status = result == 0 || result == 1 ? result : 0x80;
        for (int i = 0; i < 3; ++i) {
            Node* sym = xlenter(kProbes[i]);
            if (sym != nullptr && sym->second.node != nullptr) status |= 2 << i;
        }
        Node* v = libkxevalstr("(add 2 3)");
        if (v != KX_NONE && v != nullptr && v->kind == KX_INT && v->first.value == 5) status |= kUsable;
        std::fflush(nullptr);
        _exit(status);
    }
    Started s;
    int status = 0;
    EXPECT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status)) << "the child ended by signal " << WTERMSIG(status);
    const int code = WIFEXITED(status) ? WEXITSTATUS(status) : 0x80;
    s.result = (code & 0x80) != 0 ? -1 : code & 1;
    for (int i = 0; i < 3; ++i)
        if ((code & (2 << i)) != 0) s.defined += std::string(kProbes[i]) + " ";
    s.usable = (code & kUsable) != 0;
    s.output.out = host::read_all(out);
    s.output.err = host::read_all(err);
    std::fclose(out);
    std::fclose(err);
    return s;
}

struct Case {
    const char* label;
    std::vector<std::string> vector;  // for libkxinit; for kxInit its one file
    bool kx_init;
    int result;
    const char* defined;
    const char* out;
    const char* err;
};

TEST(StartUp, VectorsAndModelFiles) {
    const char* const kDivision = "\nerror: division by zero\n0 - (div 1 0)\n";
    const char* const kCannotOpen = "\nerror: cannot open file for input\n";
    const Case cases[] = {
        {"no files", {}, false, 1, "", "", ""},
        {"one file", {kModel}, false, 1, "model-square ", "model loaded;", ""},
        {"files in order", {kModel, kSecond}, false, 1, "model-square second-loaded ",
         "model loaded;second loaded;", ""},
        // Without "-n" in the second place the first element is a file too.
        {"program name first", {"host-program", kModel}, false, 0, "", "", kCannotOpen},
        {"-n first", {"-n", kModel}, false, 0, "", "", kCannotOpen},
        // A failing file ends the start-up: what came before it stays loaded.
        {"a file fails", {kModel, kBroken, kSecond}, false, 0, "model-square ",
         "model loaded;broken begins;", kDivision},
        {"a file is missing", {kModel, kAbsent, kSecond}, false, 0, "model-square ", "model loaded;",
         kCannotOpen},
        {"kxInit", {kModel}, true, 1, "model-square ", "model loaded;", ""},
        {"kxInit, the file fails", {kBroken}, true, 0, "", "broken begins;", kDivision},
        {"kxInit, the file is missing", {kAbsent}, true, 0, "", "", kCannotOpen},
    };
    for (const Case& c : cases) {
        std::vector<std::string> texts = c.vector;
        std::vector<char*> vector;
        for (std::string& t : texts) vector.push_back(t.data());
        const Started s = start_in_child([&] {
            return c.kx_init ? kxInit(vector[0]) : libkxinit(static_cast<int>(vector.size()), vector.data());
        });
        EXPECT_EQ(s.result, c.result) << c.label;
        EXPECT_EQ(s.defined, c.defined) << c.label;
        EXPECT_TRUE(s.usable) << c.label;
        EXPECT_EQ(s.output.out, c.out) << c.label;
        EXPECT_EQ(s.output.err, c.err) << c.label;
    }
}

}  // namespace
