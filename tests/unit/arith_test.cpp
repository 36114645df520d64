// arith_test.cpp - the rand generator's exact sequence and seeding, and the
// identity of the node chosen by min and max.
#include <gtest/gtest.h>

#include <cstdint>
#include <ctime>

#include "builtins/arith.h"
#include "interp_env.h"
#include "kowlix.h"
#include "store/store.h"

using namespace kx;

namespace {

class ArithTest : public ::testing::Test {
protected:
    void SetUp() override { kxtest::ensure_started(); }
};

int32_t eval_int(const char* text) {
    Node* v = libkxevalstr(text);
    EXPECT_NE(v, KX_NONE) << text;
    EXPECT_NE(v, nullptr) << text;
    if (v == KX_NONE || v == nullptr) return INT32_MIN;
    EXPECT_EQ(v->kind, INT) << text;
    return v->first.value;
}

TEST_F(ArithTest, RandFollowsTheLinearCongruentialSequence) {
    // From state 1: state <- state * 214013 + 2531011, draw bits 16..30.
    kx::rand_state = 1;
    EXPECT_EQ(eval_int("(rand 32768)"), 41);
    EXPECT_EQ(eval_int("(rand 32768)"), 18467);
    EXPECT_EQ(eval_int("(rand 1000)"), 334);
    EXPECT_EQ(eval_int("(rand -7)"), 26500 % 7);
    EXPECT_EQ(kx::rand_state, 0xE7847115u);
}

TEST_F(ArithTest, RandOfZeroDrawsNothing) {
    kx::rand_state = 12345;
    EXPECT_EQ(eval_int("(rand 0)"), 0);
    EXPECT_EQ(kx::rand_state, 12345u);
}

TEST_F(ArithTest, FirstUseSeedsFromTheClock) {
    kx::rand_state = 0;
    const auto before = static_cast<uint32_t>(std::time(nullptr));
    EXPECT_EQ(eval_int("(rand 0)"), 0);
    const auto after = static_cast<uint32_t>(std::time(nullptr));
    EXPECT_GE(kx::rand_state, before);
    EXPECT_LE(kx::rand_state, after);
}

TEST_F(ArithTest, MinAndMaxKeepTheFirstOfEqualNodes) {
    // The forms come out of the reader, so the two arguments are distinct
    // nodes; evaluating a string or an integer gives the node itself.
    const char* forms[] = {"(quote (min 7 7))", "(quote (max 7 7))",
                           "(quote (min \"same\" \"same\"))",
                           "(quote (max \"same\" \"same\"))"};
    for (const char* text : forms) {
        Node* form = libkxevalstr(text);
        ASSERT_NE(form, KX_NONE) << text;
        Node* first = form->second.node->first.node;
        ASSERT_NE(first, form->second.node->second.node->first.node) << text;
        EXPECT_EQ(libkxeval(form), first) << text;
    }
}

}  // namespace
