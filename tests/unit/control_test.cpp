// control_test.cpp - what foreach leaves in its loop variable (the element it
// held when the body failed, the earlier value after a normal end), and
// `type` of nodes that scripts cannot make.
#include <gtest/gtest.h>

#include <string>

#include "interp_env.h"
#include "kowlix.h"
#include "store/store.h"

using namespace kx;

namespace {

class ControlTest : public ::testing::Test {
protected:
    void SetUp() override { kxtest::ensure_started(); }
};

TEST_F(ControlTest, ForeachRestoresOnlyAfterANormalEnd) {
    Node* loop_var = xlenter(" fe_v");
    Node* earlier = strsexp("earlier");
    kx::set_symbol_value(loop_var, earlier);

    Node* v = libkxevalstr("(foreach fe_v '(1 2 3) fe_v)");
    ASSERT_NE(v, KX_NONE);
    EXPECT_EQ(v->first.value, 3);
    EXPECT_EQ(kx::symbol_value(loop_var), earlier);

    // The error unwinds the binding stack; the loop variable was never on it.
    EXPECT_EQ(libkxevalstr("(foreach fe_v '(1 2 3) (div 6 (sub 2 fe_v)))"), KX_NONE);
    Node* held = kx::symbol_value(loop_var);
    ASSERT_NE(held, nullptr);
    ASSERT_EQ(held->kind, INT);
    EXPECT_EQ(held->first.value, 2);
    // The unprefixed symbol is never touched.
    EXPECT_EQ(kx::symbol_value(xlenter("fe_v")), nullptr);
}

TEST_F(ControlTest, TypeOfAStreamAndOfAnUnknownTag) {
    Node* v = libkxeval(l2sexp(xlenter("type"), fpsexp(stdout)));
    ASSERT_NE(v, KX_NONE);
    EXPECT_EQ(v, xlenter("FPTR"));

    // A tag whose number no type carries has no name to answer with.
    Node* stray = kx::newnode(1499);
    Node* form = l2sexp(xlenter("type"), l2sexp(xlenter("quote"), stray));
    testing::internal::CaptureStderr();
    Node* result = libkxeval(form);
    std::string report = testing::internal::GetCapturedStderr();
    EXPECT_EQ(result, KX_NONE);
    EXPECT_EQ(report.rfind("\nerror: Bad node\n", 0), 0u) << report;
}

}  // namespace
