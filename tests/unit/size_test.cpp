// size_test.cpp - structures too large for recursion: the collector marks a
// long chain and a deep nesting through first fields with no stack, and every
// recursive walk over values ends a million-deep one with an error, on any
// stack. Their point is sheer size, so they get no run under the stress mode.
#include <gtest/gtest.h>
#include <pthread.h>

#include <string>
#include <vector>

#include "interp_env.h"
#include "kowlix.h"
#include "store/store.h"

using namespace kx;

namespace {

class SizeTest : public ::testing::Test {
protected:
    void SetUp() override { kxtest::ensure_started(); }
};

TEST_F(SizeTest, LongListIsMarkedWithoutRecursion) {
    ChainBuilder chain;
    for (int i = 0; i < 100000; ++i) chain.append(make_int(i));
    collect();
    int i = 0;
    for (Node* c = chain.head(); c != nullptr; c = c->second.node, ++i) {
        ASSERT_EQ(c->kind, LIST);
        ASSERT_EQ(c->first.node->first.value, i);
        ASSERT_EQ(c->flags & 1, 0);
    }
    EXPECT_EQ(i, 100000);
}

TEST_F(SizeTest, DeepFirstFieldNestingIsMarked) {
    Protected deep;
    for (int i = 0; i < 100000; ++i) deep = cons(deep.get(), nullptr);
    collect();
    int depth = 0;
    for (Node* c = deep.get(); c != nullptr; c = c->first.node) ++depth;
    EXPECT_EQ(depth, 100000);
}

// Values nested a million deep, far deeper than any stack: a list (two of
// them, built apart), a set of sets, and a type whose membership recurses
// with the value; and tuples nested ten thousand deep. Made once, with large segments, so that building them does
// not collect every few hundred cells.
void define_deep_values() {
    static bool done = false;
    if (done) return;
    done = true;
    Node* previous = libkxevalstr("(alloc 1000000)");
    ASSERT_NE(previous, KX_NONE);
    const int32_t segment_size = previous->first.value;  // the node lives until the next evaluation
    for (const char* text : {
             "(def x nil)", "(repeat 1000000 (def x (cons x nil)))",
             "(def y nil)", "(repeat 1000000 (def y (cons y nil)))",
             "(def s nil)", "(repeat 1000000 (def s (makeset s)))",
             "(def t nil)", "(repeat 1000000 (def t (makeset t)))",
             "(deftype Deep LIST Deep)",
             "(def words (cons (quote INT) nil))", "(repeat 1000000 (def words (cons (quote LIST) words)))",
             "(def endless lambda (n) (endless n))",
             // Tuples, each of which the notation writes a line deeper: ten
             // thousand of them would take it 150 MB of blanks.
             "(deftype Box TUP (inner ANY))", "(def u (Box 1))", "(repeat 10000 (def u (Box u)))",
         }) {
        ASSERT_NE(libkxevalstr(text), KX_NONE) << text;
    }
    ASSERT_NE(libkxevalstr(("(alloc " + std::to_string(segment_size) + ")").c_str()), KX_NONE);
}

struct DeepCase {
    const char* walker;
    std::string expression;
};

std::vector<DeepCase> deep_cases() {
    return {
        {"equality", "(equal x y)"},
        {"equality of sets", "(equal s t)"},
        {"hashing and equality", "(card (makeset s t))"},
        {"printer", "(print x)"},
        {"notation writer", "(pp x)"},
        {"plain data writer", "(writef (fopen \"/dev/null\" \"w\") x)"},
        {"evaluable writer", "(m2write (fopen \"/dev/null\" \"w\") s)"},
        {"notation file writer", "(nwrite (fopen \"/dev/null\" \"w\") x)"},
        {"notation writer on tuples", "(pp u)"},
        {"notation file writer on tuples", "(nwrite (fopen \"/dev/null\" \"w\") u)"},
        {"renaming", "(eval (cons (quote lambda) (cons (cons (quote q) nil) (cons x nil))))"},
        {"state file writer", "(SAVE \"/dev/null\")"},
        {"type membership", "(is Deep x)"},
        {"type expressions", "(eval (cons (quote deftype) (cons (quote Deeper) words)))"},
        {"reader", std::string(1000000, '(') + std::string(1000000, ')')},
        {"evaluation", "(endless 1)"},
    };
}

// Each walk ends with the error, and the interpreter goes on.
void run_deep_cases() {
    for (const DeepCase& c : deep_cases()) {
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        Node* result = libkxevalstr(c.expression.c_str());
        const std::string err = testing::internal::GetCapturedStderr();
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(result, KX_NONE) << c.walker;
        EXPECT_EQ(err.rfind("\nerror: evaluation too deep\n", 0), 0u) << c.walker << ": " << err.substr(0, 200);
        Node* v = libkxevalstr("(add 2 3)");
        ASSERT_NE(v, KX_NONE) << c.walker;
        EXPECT_EQ(v->first.value, 5) << c.walker;
    }
}

TEST_F(SizeTest, DeepValuesEndEveryWalkWithAnError) {
    define_deep_values();
    run_deep_cases();
}

// The same on a thread of a small stack: the guard follows the stack it runs on.
TEST_F(SizeTest, DeepValuesEndEveryWalkWithAnErrorOnASmallStack) {
    define_deep_values();
    pthread_attr_t attr;
    ASSERT_EQ(pthread_attr_init(&attr), 0);
    ASSERT_EQ(pthread_attr_setstacksize(&attr, 256 * 1024), 0);
    pthread_t thread;
    ASSERT_EQ(pthread_create(&thread, &attr, [](void*) -> void* {
        run_deep_cases();
        return nullptr;
    }, nullptr), 0);
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attr);
}

}  // namespace
