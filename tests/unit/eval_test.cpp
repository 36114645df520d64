// eval_test.cpp - application, the error path's resets, and interruption.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "store/raise.h"
#include "eval/eval.h"
#include "interp_env.h"
#include "store/store.h"

using namespace kx;

namespace {

class EvalTest : public ::testing::Test {
protected:
    void SetUp() override { kxtest::ensure_started(); }
};

// A FUN whose formals are plain (not renamed) symbols, so that their values
// can be looked at from outside after a call.
Node* make_fun(Node* formals, Node* body) {
    Protected f(formals), b(body);
    Protected fun(newnode(FUN));
    fun->first.node = f.get();
    fun->second.node = cons(b.get(), nullptr);
    return fun.get();
}

TEST_F(EvalTest, FormalKeepsItsValueWhenBindingFails) {
    Node* a = xlenter("mend-a");
    Node* b = xlenter("mend-b");
    set_symbol_value(a, make_int(100));
    set_symbol_value(b, make_int(200));
    Node* f_sym = xlenter("mend-f");
    Node* g_sym = xlenter("mend-g");
    Protected formals(l2sexp(a, b));
    set_symbol_value(f_sym, make_fun(formals.get(), a));
    // An error in a later argument, and a count mismatch.
    EXPECT_EQ(libkxevalstr("(mend-f 5 (div 1 0))"), KX_NONE);
    EXPECT_EQ(symbol_value(a)->first.value, 100);
    EXPECT_EQ(libkxevalstr("(mend-f 5)"), KX_NONE);
    EXPECT_EQ(symbol_value(a)->first.value, 100);
    EXPECT_EQ(libkxevalstr("(mend-f 5 6 7)"), KX_NONE);
    EXPECT_EQ(symbol_value(a)->first.value, 100);
    EXPECT_EQ(symbol_value(b)->first.value, 200);
    // An error inside the body restores both.
    Protected body(l3sexp(xlenter("div"), a, intsexp(0)));
    set_symbol_value(g_sym, make_fun(formals.get(), body.get()));
    EXPECT_EQ(libkxevalstr("(mend-g 1 2)"), KX_NONE);
    EXPECT_EQ(symbol_value(a)->first.value, 100);
    EXPECT_EQ(symbol_value(b)->first.value, 200);
    Node* ok = libkxevalstr("(mend-f 7 8)");
    ASSERT_NE(ok, KX_NONE);
    EXPECT_EQ(ok->first.value, 7);
    EXPECT_EQ(symbol_value(a)->first.value, 100);
}

TEST_F(EvalTest, EveryEntryPointStartsWithAnEmptyParameterStack) {
    Node* n = xlenter("mend-n");
    Node* h_sym = xlenter("mend-h");
    Protected formals(l1sexp(n));
    Protected body(l3sexp(xlenter("div"), n, intsexp(0)));
    set_symbol_value(h_sym, make_fun(formals.get(), body.get()));
    EXPECT_EQ(libkxevalstr("(mend-h 7)"), KX_NONE);  // abandons a frame
    EXPECT_EQ(libkxevalstr("(add 1 1)")->first.value, 2);
    EXPECT_TRUE(param_stack().empty());
    EXPECT_TRUE(binding_stack().empty());
    EXPECT_EQ(call_forms.depth, -1);
}

TEST_F(EvalTest, ParameterFrameIsPoppedAfterACall) {
    Node* x = xlenter("mend-x");
    // The body looks at the parameter stack while the call runs.
    static Node* seen_symbol = nullptr;
    static int32_t seen_value = 0;
    xlsubr("peek-params", [](Node*) -> Node* {
        seen_symbol = param_stack().back()->first.node;
        seen_value = symbol_value(seen_symbol)->first.value;
        return nullptr;
    });
    Node* p_sym = xlenter("mend-p");
    Protected formals(l1sexp(x));
    Protected body(l1sexp(xlenter("peek-params")));
    set_symbol_value(p_sym, make_fun(formals.get(), body.get()));
    ASSERT_NE(libkxevalstr("(mend-p 1)"), KX_NONE);
    EXPECT_EQ(seen_symbol, x);
    EXPECT_EQ(seen_value, 1);
    EXPECT_TRUE(param_stack().empty());
}

// The parameter stack as text, innermost call first: its formals as
// "name=value" (the symbol's value now), then "|".
std::string params_seen;
Node* show_params(Node*) {
    params_seen.clear();
    const RootStack<Node*>& stack = param_stack();
    for (std::size_t i = stack.size(); i-- > 0;) {
        for (Node* f = stack[i]; f != nullptr; f = f->second.node)
            params_seen += std::string(symbol_name(f->first.node)) + "=" +
                           std::to_string(symbol_value(f->first.node)->first.value) + " ";
        params_seen += "|";
    }
    return nullptr;
}

TEST_F(EvalTest, EachCallPushesOneFrameAndPopsIt) {
    xlsubr("show-params", show_params);
    Node* x = xlenter("frame-x");
    Node* y = xlenter("frame-y");
    Node* f = xlenter("frame-f");
    Node* g = xlenter("frame-g");
    Protected formals(l2sexp(x, y));
    Protected body(l1sexp(xlenter("show-params")));
    set_symbol_value(f, make_fun(formals.get(), body.get()));
    Protected one(l1sexp(x));
    Protected inner_body(l3sexp(f, intsexp(3), x));
    set_symbol_value(g, make_fun(one.get(), inner_body.get()));
    ASSERT_NE(libkxevalstr("(frame-f 1 2)"), KX_NONE);
    EXPECT_EQ(params_seen, "frame-x=1 frame-y=2 |");
    // frame-f rebinds frame-x inside frame-g's call, so both frames see 3.
    ASSERT_NE(libkxevalstr("(frame-g 7)"), KX_NONE);
    EXPECT_EQ(params_seen, "frame-x=3 frame-y=7 |frame-x=3 |");
    ASSERT_NE(libkxevalstr("(progn (frame-g 7) (show-params))"), KX_NONE);
    EXPECT_EQ(params_seen, "");
}

TEST_F(EvalTest, InterruptAbandonsTheEvaluation) {
    // The handler only raises the flag; the next application sees it.
    xlsubr("send-interrupt", [](Node*) -> Node* {
        std::raise(SIGINT);
        return nullptr;
    });
    EXPECT_EQ(libkxevalstr("(add (send-interrupt) 1)"), KX_NONE);
    EXPECT_EQ(interrupt_pending, 0);
    Node* v = libkxevalstr("(add 2 3)");
    ASSERT_NE(v, KX_NONE);
    EXPECT_EQ(v->first.value, 5);
    // One that arrives while nothing runs is dropped, not kept for the next.
    std::raise(SIGINT);
    v = libkxevalstr("(add 2 3)");
    ASSERT_NE(v, KX_NONE);
    EXPECT_EQ(v->first.value, 5);
}

// Chains that make the loops of primitives endless (or as good as endless)
// without any application: a set and a list whose last cell points back at
// itself, and 100 000 distinct elements too deep to hash, so that the
// normalisers and lookups compare them pairwise. Made with the stress mode
// off: it is the loops that are under test, not the building.
void define_long_chains() {
    const int32_t stress = gc_stress_period;
    gc_stress_period = 0;
    Node* previous = libkxevalstr("(alloc 1000000)");
    ASSERT_NE(previous, KX_NONE);
    const int32_t segment_size = previous->first.value;  // the node lives until the next evaluation
    for (const char* text : {
             "(def d nil)", "(repeat 100 (def d (cons d nil)))",
             "(def S (seq (cons x d) (from x (inseg 100000))))",
             "(def F (seq (pair (cons x d) x) (from x (inseg 100000))))",
         }) {
        ASSERT_NE(libkxevalstr(text), KX_NONE) << text;
    }
    ASSERT_NE(libkxevalstr(("(alloc " + std::to_string(segment_size) + ")").c_str()), KX_NONE);
    symbol_value(xlenter("S"))->kind = SET;
    symbol_value(xlenter("F"))->kind = FF;
    // The set's head, then a LIST cell that follows itself.
    Protected ring(newnode(SET));
    ring->first.node = make_int(1);
    Node* rest = newnode(LIST);
    rest->first.node = ring->first.node;
    rest->second.node = rest;
    ring->second.node = rest;
    set_symbol_value(xlenter("ring-set"), ring.get());
    Node* list_ring = newnode(LIST);
    list_ring->first.node = make_int(2);
    list_ring->second.node = list_ring;
    set_symbol_value(xlenter("ring-list"), list_ring);
    gc_stress_period = stress;
}

// Writes blanks into a pipe until stopped: an endless text for the reader.
class BlankStream {
public:
    BlankStream() {
        EXPECT_EQ(::pipe(fds_), 0);
        writer_ = std::thread([this] {
            std::string blanks(4096, ' ');
            while (!stop_) {
                pollfd p{fds_[1], POLLOUT, 0};
                if (::poll(&p, 1, 10) == 1 && ::write(fds_[1], blanks.data(), blanks.size()) < 0) break;
            }
        });
    }
    ~BlankStream() {
        stop_ = true;
        writer_.join();
        ::close(fds_[0]);
        ::close(fds_[1]);
    }
    std::string load_form() const { return "(load \"/proc/self/fd/" + std::to_string(fds_[0]) + "\")"; }
private:
    int fds_[2] = {-1, -1};
    std::atomic<bool> stop_{false};
    std::thread writer_;
};

// A text that does not poll would run on for a minute or for ever, and then
// only the poll after its primitive would end it: the process is ended
// instead, naming it on report_fd (standard error is captured meanwhile).
// With again, the interrupt comes every 10 ms after the first, for a report
// that would run long too. Answers what was written on standard error.
std::string expect_stopped_by_interrupt(const char* text, int report_fd = STDOUT_FILENO, bool again = false) {
    std::atomic<bool> done{false};
    std::thread sender([text, report_fd, again, &done] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        ::kill(::getpid(), SIGINT);
        for (int i = 0; i < 2000 && !done; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            if (again && !done) ::kill(::getpid(), SIGINT);
        }
        if (!done) {
            std::fflush(stdout);
            ::dprintf(report_fd, "not stopped by the interrupt: %s\n", text);
            std::abort();
        }
    });
    testing::internal::CaptureStderr();
    Node* result = libkxevalstr(text);
    done = true;
    const std::string err = testing::internal::GetCapturedStderr();
    sender.join();
    EXPECT_EQ(result, KX_NONE) << text;
    EXPECT_EQ(err.rfind("\nerror: Interrupt by user\n", 0), 0u) << text << ": " << err.substr(0, 300);
    Node* v = libkxevalstr("(add 2 3)");
    EXPECT_NE(v, KX_NONE) << text;
    if (v != KX_NONE) {
        EXPECT_EQ(v->first.value, 5) << text;
    }
    return err;
}

// Loops that apply no function, and long single primitives: the interrupt
// stops each of them, and the interpreter goes on.
TEST_F(EvalTest, InterruptStopsLoopsThatApplyNoFunction) {
    define_long_chains();
    BlankStream blanks;
    const std::string endless_text = blanks.load_form();
    const char* const loops[] = {
        "(while true 1)",
        "(while true)",
        "(repeat 2147483647 1)",
        "(card (inseg 2147483647))",
        "(foreach x (makeset 1 2) (while true))",
        "(seq 1 (from x (inseg 4000)) (from y (inseg 4000)) (from z (inseg 4000)))",
        "(ALL x (makeset 1 2) (while true))",
        // ff's own loop, on a set without end, with nothing admitted.
        "(ff x ring-set 1 false)",
        // The normalisers of sets, mappings and relations.
        "(card (set (cons x d) (from x (inseg 100000))))",
        "(ff1 (pair (cons x d) x) (from x (inseg 100000)))",
        "(rel (pair (cons x d) x) (from x (inseg 100000)))",
        // Set, mapping and relation operations walking long chains.
        "(card (union S S))",
        "(card (intersection S S))",
        "(subset S S)",
        "(plus F F)",
        "(dr F S)",
        // The reader on a text without end.
        endless_text.c_str(),
        // A primitive allocating as it walks without end: the allocation
        // slow path polls between collections.
        "(reverse ring-list)",
    };
    for (const char* loop : loops) expect_stopped_by_interrupt(loop);
    for (const char* name : {"ring-set", "ring-list", "S", "F"}) set_symbol_value(xlenter(name), nullptr);
}

// Printing a value shared many times over, or a ring, would write for ever:
// every writer stops at the interrupt, the report of an error too.
TEST_F(EvalTest, InterruptStopsAPrintThatWouldRunLong) {
    define_long_chains();
    ASSERT_NE(libkxevalstr("(progn (def dag 1) (repeat 40 (def dag (list dag dag))))"), KX_NONE);
    ASSERT_NE(libkxevalstr("(def sink (fopen \"/dev/null\" \"w\"))"), KX_NONE);
    // What reaches standard output goes nowhere meanwhile.
    std::fflush(stdout);
    const int saved_stdout = ::dup(1);
    const int null_fd = ::open("/dev/null", O_WRONLY);
    ASSERT_GE(null_fd, 0);
    ::dup2(null_fd, 1);
    for (const char* text : {"(print dag)", "(princ ring-list)", "(pp dag)", "(writef sink dag)",
                             "(m2write sink dag)", "(nwrite sink ring-list)"})
        expect_stopped_by_interrupt(text, saved_stdout);
    // The value itself in the form being applied: the backtrace would show
    // it without end, and the next interrupt ends the report. Without the
    // stress mode's collections, so that the first interrupt finds pp
    // printing rather than the form still being read and built.
    // On a loaded machine the first may still come early: a few tries.
    const int32_t stress = gc_stress_period;
    gc_stress_period = 0;
    std::string err;
    for (int attempt = 0; attempt < 5 && err.find("\n1 - (pp (quote (((((((") == std::string::npos; ++attempt)
        err = expect_stopped_by_interrupt("(eval (list 'pp (list 'quote dag)))", saved_stdout, true);
    gc_stress_period = stress;
    EXPECT_NE(err.find("\n1 - (pp (quote ((((((("), std::string::npos) << err.substr(0, 300);
    const std::string last = "\nerror: Interrupt by user\n";
    EXPECT_GT(err.size(), 2 * last.size());
    EXPECT_EQ(err.compare(err.size() - last.size(), last.size(), last), 0) << err.substr(err.size() - 300);
    std::fflush(stdout);
    ::dup2(saved_stdout, 1);
    ::close(saved_stdout);
    ::close(null_fd);
    ASSERT_NE(libkxevalstr("(fclose sink)"), KX_NONE);
    for (const char* name : {"ring-set", "ring-list", "S", "F", "dag", "sink"}) set_symbol_value(xlenter(name), nullptr);
}

TEST_F(EvalTest, BacktraceKeepsTheOutermostHundredCalls) {
    testing::internal::CaptureStderr();
    EXPECT_EQ(libkxevalstr("(div 1 0)"), KX_NONE);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "\nerror: division by zero\n0 - (div 1 0)\n");
    testing::internal::CaptureStderr();
    EXPECT_EQ(libkxevalstr("nosuchsymbol-at-top"), nullptr);
    EXPECT_EQ(libkxevalstr("(quote)"), KX_NONE);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "\nerror: too few arguments\n0 - (quote)\n");
}

}  // namespace
