// startup_test.cpp - start-up as a host does it. A start-up happens once in a
// process, so each case runs in a child of its own; this process starts no
// interpreter at all.
#include <gtest/gtest.h>
#include <kowlix.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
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

TEST(StartUp, NullPointersLoadNothing) {
    const struct {
        const char* label;
        int (*start)();
    } cases[] = {
        {"kxInit(NULL)", [] { return kxInit(nullptr); }},
        {"libkxinit with no vector", [] { return libkxinit(3, nullptr); }},
        {"null names skipped", [] {
             static std::string model = kModel;
             char* vector[] = {nullptr, model.data(), nullptr};
             return libkxinit(3, vector);
         }},
    };
    for (const auto& c : cases) {
        const Started s = start_in_child(c.start);
        EXPECT_EQ(s.result, 1) << c.label;
        EXPECT_TRUE(s.usable) << c.label;
        EXPECT_EQ(s.output.err, "") << c.label;
    }
    EXPECT_EQ(start_in_child(cases[2].start).defined, "model-square ");
}

// A fresh directory for the files a case writes, removed with them.
class ScratchDirectory {
public:
    ScratchDirectory() {
        char name[] = "/tmp/kx-host-XXXXXX";
        EXPECT_NE(mkdtemp(name), nullptr);
        path_ = name;
    }
    ~ScratchDirectory() { std::system(("rm -rf " + path_).c_str()); }
    std::string file(const char* name) const { return path_ + "/" + name; }
private:
    std::string path_;
};

std::string file_text(const std::string& path) {
    FILE* file = std::fopen(path.c_str(), "r");
    if (file == nullptr) return "(absent)";
    std::string text = host::read_all(file);
    std::fclose(file);
    return text;
}

// What a program leaves open, written and unflushed, in a file and in a pipe
// to a command that writes what it reads into a file.
void leave_streams_open(const ScratchDirectory& dir, const char* pipe_command_prefix) {
    const std::string file = "(fputs \"file text\" (fopen \"" + dir.file("file") + "\" \"w\"))";
    const std::string pipe = std::string("(fputs \"pipe text\" (popen \"") + pipe_command_prefix + "cat > " +
                             dir.file("pipe") + "\" \"w\"))";
    EXPECT_NE(libkxevalstr(file.c_str()), KX_NONE);
    EXPECT_NE(libkxevalstr(pipe.c_str()), KX_NONE);
}

// The exit status of a child that runs body and ends with _exit, which
// flushes and closes nothing.
template <class Body>
int status_of_child(Body body) {
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) _exit(body());
    int status = 0;
    EXPECT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status)) << "the child ended by signal " << WTERMSIG(status);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(StartUp, StreamsLeftOpenAreClosedByTheNextStartUp) {
    const ScratchDirectory dir;
    // The files are looked at by the child itself, right after the second
    // start-up: nothing else can have written the texts out by then.
    const int findings = status_of_child([&] {
        if (libkxinit(0, nullptr) != 1) return 0x80;
        leave_streams_open(dir, "");
        int found = libkxinit(0, nullptr) == 1 ? 1 : 0;
        if (file_text(dir.file("file")) == "file text") found |= 2;
        if (file_text(dir.file("pipe")) == "pipe text") found |= 4;
        return found;
    });
    EXPECT_EQ(findings & 1, 1) << "the second start-up failed";
    EXPECT_EQ(findings & 2, 2) << "the file left open was not closed";
    EXPECT_EQ(findings & 4, 4) << "the pipe left open was not closed and waited for";
}

TEST(StartUp, StreamsLeftOpenAreClosedAtExit) {
    const ScratchDirectory dir;
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        if (libkxinit(0, nullptr) != 1) _exit(3);
        // The command writes its file late: only a close that waits for it
        // finds the file written when the process has ended.
        leave_streams_open(dir, "sleep 0.2; ");
        libkxevalstr("(! 0)");
        _exit(4);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(file_text(dir.file("file")), "file text");
    EXPECT_EQ(file_text(dir.file("pipe")), "pipe text");
}

}  // namespace
