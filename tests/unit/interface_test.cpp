// interface_test.cpp - the exported C interface as a host uses it.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <sys/wait.h>
#include <unistd.h>
#include <string>
#include <vector>

#include "interp_env.h"
#include "io/loader.h"
#include "kowlix.h"
#include "store/store.h"

using namespace kx;

namespace {

// Drives the exported C functions as an embedding program would, evaluating text and host-built
// nodes and registering C++ functions as primitives. The tests share one interpreter, so symbols
// and primitives defined by one are still there for the next. The argument tests talk to their
// primitive through two globals, which they set before an evaluation and read after it. Start-up
// runs in forked children instead, and each child packs its outcome into its exit status.
class InterfaceTest : public ::testing::Test {
protected:
    void SetUp() override { kxtest::ensure_started(); }
};

// kxEval is not told the size of the buffer, so only expressions whose text fits in 4096 bytes,
// terminator included, may be passed.
std::string eval_text(const char* expr) {
    char out[4096];
    kxEval(expr, out);
    return out;
}

TEST_F(InterfaceTest, EvalStrReadsOnlyTheFirstExpression) {
    Node* v = libkxevalstr("(add 1 2) (add 3 4)");
    ASSERT_NE(v, KX_NONE);
    // KX_NONE reports an error and null is the empty collection, so both must be ruled out before
    // a field is read.
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->kind, INT);
    EXPECT_EQ(v->first.value, 3);
}

TEST_F(InterfaceTest, ErrorGivesNoneAndTheNextCallWorks) {
    EXPECT_EQ(libkxevalstr("(div 1 0)"), KX_NONE);
    // The text ends inside the list, so this failure comes from reading, whereas the one above
    // comes from applying a primitive.
    EXPECT_EQ(libkxevalstr("(add 1"), KX_NONE);
    Node* v = libkxevalstr("(sub 5 2)");
    ASSERT_NE(v, KX_NONE);
    EXPECT_EQ(v->first.value, 3);
}

TEST_F(InterfaceTest, EvalOfANodeBuiltByTheHost) {
    Node* form = l3sexp(xlenter("add"), intsexp(40), intsexp(2));
    Node* v = libkxeval(form);
    ASSERT_NE(v, KX_NONE);
    EXPECT_EQ(v->first.value, 42);
}

TEST_F(InterfaceTest, ResultTextOfKxEval) {
    // An atom is followed by a blank and elements are separated by another: "1 ", " " and "2 "
    // give "(1  2 )", while "()" adds no blank of its own. The lambda's formal is renamed with a
    // leading blank, hence "( x )". A tagged value prints without its tag, and a string gives
    // "erro".
    const struct {
        const char* expr;
        const char* text;
    } cases[] = {
        {"(quote abc)", "abc "},
        {"(quote ())", "()"},
        {"\"a string\"", "erro"},
        {"(quote (1 2))", "(1  2 )"},
        {"(quote ((1) 2))", "((1 ) 2 )"},
        {"(quote (a () b))", "(a  () b )"},
        {"(div 1 0)", ""},
        {"(lambda (x) x)", "(( x )  x )"},
        {"(makeset 1 (sub 0 5))", "(1  -5 )"},
        {"(makerel (1 2))", "((1  2 ))"},
        {"(progn (deftype KxAge INT) (list (KxAge 5) 1))", "(5  1 )"},
    };
    for (const auto& c : cases) EXPECT_EQ(eval_text(c.expr), c.text) << c.expr;
}

TEST_F(InterfaceTest, SystemSymbolsCannotBeRedefinedButPreludeNamesCan) {
    EXPECT_EQ(libkxevalstr("(def eval 1)"), KX_NONE);
    // Nothing puts these two names back, so later tests in this process must not count on their
    // prelude meaning.
    EXPECT_NE(libkxevalstr("(def bless 1)"), KX_NONE);
    EXPECT_NE(libkxevalstr("(def sort 1)"), KX_NONE);
}

TEST_F(InterfaceTest, ConstructorsBuildChainsFrontToBack) {
    Node* a = intsexp(1);
    Node* list = l3sexp(a, xlenter("b"), strsexp("c"));
    ASSERT_EQ(list->kind, LIST);
    EXPECT_EQ(list->first.node, a);
    // Positions count from 1. Position 0, a position past the end and a missing list all answer
    // KX_NONE.
    EXPECT_EQ(getele(2, list), xlenter("b"));
    EXPECT_STREQ(getele(3, list)->second.text, "c");
    EXPECT_EQ(getele(4, list), KX_NONE);
    EXPECT_EQ(getele(0, list), KX_NONE);
    EXPECT_EQ(getele(1, nullptr), KX_NONE);
    EXPECT_EQ(getele(1, KX_NONE), KX_NONE);
    Node* pair = conssexp(nullptr, nullptr);
    EXPECT_EQ(getele(1, pair), nullptr);  // an empty element is not "none"
}

TEST_F(InterfaceTest, StrsexpCopiesItsText) {
    char buffer[] = "host text";
    Node* s = strsexp(buffer);
    buffer[0] = 'X';
    EXPECT_STREQ(s->second.text, "host text");
}

TEST_F(InterfaceTest, GeteleStripsTags) {
    // A value tagged twice, built as the store builds tagged values.
    Node* inner = intsexp(7);
    // Protected because the newnode below may collect, and nothing points at this node until twice
    // does.
    kx::Protected tagged(kx::newnode(1000));
    tagged->second.node = inner;
    Node* twice = kx::newnode(1001);
    twice->second.node = tagged.get();
    Node* list = l1sexp(twice);
    EXPECT_EQ(getele(1, list), inner);
}

// A host primitive: (hostsum a b) with an optional third argument.
Node* host_sum(Node* args) {
    int total = arg_n(1, args, INT)->first.value + arg_n(2, args, INT)->first.value;
    Node* third = arg_n_opt(3, args, INT);
    // The test is against KX_NONE, not null, because an omitted optional argument is reported that
    // way.
    if (third != KX_NONE) total += third->first.value;
    // The last term is always zero; it is there to run arg_number inside a primitive.
    return intsexp(total + 0 * arg_number(args));
}

TEST_F(InterfaceTest, HostPrimitivesUseTheArgumentExports) {
    xlsubr("hostsum", host_sum);
    // The primitive receives unevaluated forms: arg_n turns (add 1 1) into 2, and the sum is 3.
    Node* v = libkxevalstr("(hostsum 1 (add 1 1))");
    ASSERT_NE(v, KX_NONE);
    EXPECT_EQ(v->first.value, 3);
    v = libkxevalstr("(hostsum 1 2 3)");
    EXPECT_EQ(v->first.value, 6);
    EXPECT_EQ(libkxevalstr("(hostsum 1)"), KX_NONE);       // invalid number of arguments
    EXPECT_EQ(libkxevalstr("(hostsum 1 \"x\")"), KX_NONE);  // invalid argument
    Node* two = l2sexp(intsexp(1), intsexp(2));
    EXPECT_EQ(arg_number(two), 2);
    EXPECT_EQ(arg_number(nullptr), 0);
    EXPECT_EQ(arg_number(KX_NONE), 0);
}

// What a host primitive's first call of arg_n / arg_n_opt gave (noted at
// once: the node is no root once the next allocation runs): -1 for KX_NONE,
// 0 for the empty collection, else the INT's value.
struct ArgProbe {
    // These go straight to the export under test. Kind 0 accepts an INT without naming a kind.
    int n = 1, kind = 0;
    bool optional = false, twice = false;
    // An INT of 0 would look like the empty collection here, so the cases use nonzero integers.
    int got = 0;
} probe;
int ticks = 0;

Node* probe_prim(Node* args) {
    Node* got = (probe.optional ? arg_n_opt : arg_n)(probe.n, args, probe.kind);
    probe.got = got == KX_NONE ? -1 : got == nullptr ? 0 : got->first.value;
    if (probe.twice) (probe.optional ? arg_n_opt : arg_n)(probe.n, args, probe.kind);
    return nullptr;
}

TEST_F(InterfaceTest, ArgumentExportsOnEveryEdge) {
    xlsubr("probe", probe_prim);
    xlsubr("tick", [](Node*) -> Node* { return intsexp(++ticks); });
    // A position outside the list is an error for arg_n but KX_NONE for arg_n_opt. A present
    // argument of the wrong kind is an error for both, and the empty collection passes as LIST and
    // as SET.
    const struct {
        const char* call;
        int n, kind;
        bool optional;
        const char* error;  // null: no error
        int value;          // expected INT, 0 for the empty collection, -1 for KX_NONE
    } cases[] = {
        {"(probe 1 2)", 3, 0, false, "invalid number of arguments", 0},
        {"(probe 1 2)", 3, 0, true, nullptr, -1},
        {"(probe 1 2)", 0, 0, false, "invalid number of arguments", 0},
        {"(probe 1 2)", 0, 0, true, nullptr, -1},
        {"(probe)", 1, 0, true, nullptr, -1},
        {"(probe 1 (add 40 2))", 2, INT, false, nullptr, 42},
        {"(probe 1 (add 40 2))", 2, INT, true, nullptr, 42},
        {"(probe ())", 1, LIST, false, nullptr, 0},
        {"(probe ())", 1, SET, true, nullptr, 0},
        {"(probe (makeset 1))", 1, LIST, false, "invalid argument", 0},
        {"(probe \"x\")", 1, INT, true, "invalid argument", 0},
        {"(probe (quote a))", 1, STR, false, "invalid argument", 0},
    };
    for (const auto& c : cases) {
        // No case expects 99, so a probe that never stored a result cannot pass by accident.
        probe = ArgProbe{c.n, c.kind, c.optional, false, 99};
        testing::internal::CaptureStderr();
        Node* result = libkxevalstr(c.call);
        const std::string err = testing::internal::GetCapturedStderr();
        if (c.error != nullptr) {
            EXPECT_EQ(result, KX_NONE) << c.call;
            // The call text doubles as the expected backtrace line, so a failing case must be
            // spelled exactly as the report prints it.
            EXPECT_EQ(err, std::string("\nerror: ") + c.error + "\n0 - " + c.call + "\n") << c.call;
            continue;
        }
        EXPECT_EQ(err, "") << c.call;
        EXPECT_EQ(probe.got, c.value) << c.call;
    }
    // Every call evaluates its argument anew; surplus arguments are never looked at.
    probe = ArgProbe{1, INT, false, true, 99};
    ticks = 0;
    ASSERT_NE(libkxevalstr("(probe (tick) (tick))"), KX_NONE);
    // Two requests for argument 1 run the first (tick) twice, giving 1 and then 2. A remembered
    // value would leave 1, and evaluating the surplus argument would go past 2.
    EXPECT_EQ(ticks, 2);
    EXPECT_EQ(probe.got, 1);
    // Tags are stripped from the expression before it is evaluated; the
    // list meaning "no list" has no argument at all.
    Node* inner = intsexp(9);
    kx::Protected once(kx::newnode(1000));
    once->second.node = inner;
    Node* twice = kx::newnode(1001);
    twice->second.node = once.get();
    Node* list = l1sexp(twice);
    EXPECT_EQ(arg_n(1, list, INT), inner);
    EXPECT_EQ(arg_n_opt(1, list, 0), inner);
    EXPECT_EQ(arg_n_opt(1, KX_NONE, 0), KX_NONE);
}

// Start-up on a vector of options and files, in a child process so that
// this binary's interpreter is left alone. Each child reports through its
// exit status: the result of the start-up, then which files were loaded.
int start_up_in_child(const std::vector<std::string>& args, bool use_kxinit) {
    // Output still buffered at the fork would be copied into the child and written a second time
    // by its own flush.
    std::fflush(stdout);
    std::fflush(stderr);
    const pid_t pid = fork();
    if (pid == 0) {
        std::vector<char*> vector;
        for (const std::string& a : args) vector.push_back(const_cast<char*>(a.c_str()));
        const int status = use_kxinit ? kxInit(vector[0]) : libkxinit(static_cast<int>(vector.size()), vector.data());
        // An undefined symbol evaluates to null. The parent never loads these files, so a non-null
        // value comes from this child's start-up.
        auto loaded = [](const char* name) { return libkxevalstr(name) != nullptr; };
        // Bit 1 is the start-up result, 2 quiet, 4 prog, 8 a and 16 b; a successful start that
        // loads prog and a gives 1 + 4 + 8 = 13.
        int code = status | (kx::loader_state.quiet ? 2 : 0) | (loaded("from-prog") ? 4 : 0) |
                   (loaded("from-a") ? 8 : 0) | (loaded("from-b") ? 16 : 0);
        std::fflush(stdout);
        // _exit skips the exit handlers and static destructors inherited from the test process. It
        // does not flush stdio either, hence the flush before it.
        _exit(code);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    // A child ended by a signal gives -1, which matches no expected code.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST_F(InterfaceTest, StartUpOptionsAndFiles) {
    // mkdtemp writes the final name over the X's, so this must be a writable array.
    char dir_template[] = "/tmp/kxinitXXXXXX";
    const std::string dir = mkdtemp(dir_template);
    auto write = [&](const char* name, const char* text) {
        const std::string path = dir + "/" + name;
        FILE* f = std::fopen(path.c_str(), "w");
        std::fputs(text, f);
        std::fclose(f);
        return path;
    };
    const std::string prog = write("prog", "(def from-prog 1)\n");
    const std::string a = write("a", "(def from-a 1)\n");
    const std::string b = write("b", "(def from-b 1)\n");
    // The error comes first, so from-b stays undefined if loading stops there.
    const std::string bad = write("bad", "(div 1 0)\n(def from-b 1)\n");
    const std::string missing = dir + "/missing";
    // The first element is loaded as a file too, unless "-n" follows it: {prog, "-n", a} loads
    // only a and sets quiet, 1 + 2 + 8 = 11. Loading ends at the first failure, so {a, bad, b}
    // keeps a's definition and gives 8.
    const struct {
        std::vector<std::string> args;
        bool use_kxinit;
        int code;
    } cases[] = {
        {{a}, false, 1 | 8},
        {{prog, "-n", a}, false, 1 | 2 | 8},
        {{prog, "-n"}, false, 1 | 2},
        {{prog, a}, false, 1 | 4 | 8},
        {{"-n", a}, false, 0},  // "-n" first is a file name: it fails, a is not loaded
        {{a, bad, b}, false, 0 | 8},
        {{a, missing, b}, false, 0 | 8},
        {{a}, true, 1 | 8},
        {{bad}, true, 0},
    };
    for (const auto& c : cases) {
        // The child inherits the redirected descriptors, so its start-up messages and error
        // reports stay out of the test output.
        testing::internal::CaptureStderr();
        testing::internal::CaptureStdout();
        EXPECT_EQ(start_up_in_child(c.args, c.use_kxinit), c.code) << c.args.size() << " " << c.args.back();
        testing::internal::GetCapturedStdout();
        testing::internal::GetCapturedStderr();
    }
    // The files go first because rmdir removes only an empty directory; missing was never created.
    for (const char* name : {"prog", "a", "b", "bad"}) std::remove((dir + "/" + name).c_str());
    rmdir(dir.c_str());
}

}  // namespace
