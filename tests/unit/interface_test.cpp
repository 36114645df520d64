// interface_test.cpp - the exported C interface as a host uses it.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "interp_env.h"
#include "kowlix.h"

namespace {

class InterfaceTest : public ::testing::Test {
protected:
    void SetUp() override { kxtest::ensure_started(); }
};

std::string eval_text(const char* expr) {
    char out[4096];
    kxEval(expr, out);
    return out;
}

TEST_F(InterfaceTest, EvalStrReadsOnlyTheFirstExpression) {
    Node* v = libkxevalstr("(add 1 2) (add 3 4)");
    ASSERT_NE(v, KX_NONE);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->kind, INT);
    EXPECT_EQ(v->first.value, 3);
}

TEST_F(InterfaceTest, ErrorGivesNoneAndTheNextCallWorks) {
    EXPECT_EQ(libkxevalstr("(div 1 0)"), KX_NONE);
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
    };
    for (const auto& c : cases) EXPECT_EQ(eval_text(c.expr), c.text) << c.expr;
}

TEST_F(InterfaceTest, SystemSymbolsCannotBeRedefinedButPreludeNamesCan) {
    EXPECT_EQ(libkxevalstr("(def eval 1)"), KX_NONE);
    EXPECT_NE(libkxevalstr("(def bless 1)"), KX_NONE);
    EXPECT_NE(libkxevalstr("(def sort 1)"), KX_NONE);
}

TEST_F(InterfaceTest, ConstructorsBuildChainsFrontToBack) {
    Node* a = intsexp(1);
    Node* list = l3sexp(a, xlenter("b"), strsexp("c"));
    ASSERT_EQ(list->kind, LIST);
    EXPECT_EQ(list->first.node, a);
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
    Node* inner = intsexp(7);
    Node tagged{1000, 0, {nullptr}, {inner}};
    Node* list = l1sexp(&tagged);
    EXPECT_EQ(getele(1, list), inner);
}

// A host primitive: (hostsum a b) with an optional third argument.
Node* host_sum(Node* args) {
    int total = arg_n(1, args, INT)->first.value + arg_n(2, args, INT)->first.value;
    Node* third = arg_n_opt(3, args, INT);
    if (third != KX_NONE) total += third->first.value;
    return intsexp(total + 0 * arg_number(args));
}

TEST_F(InterfaceTest, HostPrimitivesUseTheArgumentExports) {
    xlsubr("hostsum", host_sum);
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

}  // namespace
