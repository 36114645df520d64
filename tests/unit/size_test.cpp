// size_test.cpp - the collector on structures too large for recursion: a long
// chain and a deep nesting through first fields are marked with no stack.
// Their point is sheer size, so they get no run under the stress mode.
#include <gtest/gtest.h>

#include "interp_env.h"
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

}  // namespace
