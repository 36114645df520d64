// stress_test.cpp - nodes a host makes, run under KOWLIX_GC_STRESS=1: every
// allocation collects first, so a node the store fails to keep alive is
// reclaimed at once and shows up in the value.
#include <gtest/gtest.h>
#include <kowlix.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "host_support.h"

namespace {

using host::notation;
using host::value_text;

class PlainInterpreter : public testing::Environment {
public:
    void SetUp() override { ASSERT_EQ(libkxinit(0, nullptr), 1); }
};

[[maybe_unused]] testing::Environment* const environment =
    testing::AddGlobalTestEnvironment(new PlainInterpreter);

// The store's count of collections so far, from (mem).
long collections() {
    const host::Output o = host::capture([] { libkxevalstr("(mem)"); });
    const char* const label = "Collections:";
    const std::size_t at = o.out.find(label);
    if (at == std::string::npos) {
        ADD_FAILURE() << "no collection count in: " << o.out;
        return 0;
    }
    return std::strtol(o.out.c_str() + at + std::strlen(label), nullptr, 10);
}

constexpr int kCallsPerRow = 7;

// (rows N): a sequence of N rows, each (I "row I" (I*I end)), built from the
// back with a constructor call for every node.
Node* rows(Node* args) {
    const int32_t count = arg_n(1, args, KX_INT)->first.value;
    Node* chain = nullptr;
    for (int32_t i = count - 1; i >= 0; --i) {
        const std::string label = "row " + std::to_string(i);
        Node* tail = conssexp(intsexp(i * i), l1sexp(xlenter("end")));
        Node* row = l3sexp(intsexp(i), strsexp(label.c_str()), tail);
        chain = conssexp(row, chain);
    }
    return chain;
}

// The same value written as a program, for the language to build.
std::string rows_program(int count) {
    std::string text = "(list";
    for (int i = 0; i < count; ++i) {
        const std::string n = std::to_string(i);
        text += " (list " + n + " \"row " + n + "\" (list " + std::to_string(i * i) + " (quote end)))";
    }
    return text + ")";
}

TEST(Stress, HostPrimitiveBuildsAValueFromManyConstructorCalls) {
    xlsubr("rows", rows);
    constexpr int kRows = 40;
    const long before = collections();
    const std::string built = value_text("(rows 40)");
    const long after = collections();
    EXPECT_EQ(built, value_text(rows_program(kRows).c_str()));
    EXPECT_NE(built.find("< 39  row 39  < 1521  end >>"), std::string::npos) << built;
    EXPECT_GE(after - before, kRows * kCallsPerRow)
        << "every allocation should collect: run with KOWLIX_GC_STRESS=1";
}

TEST(Stress, NodesMadeOutsideEvaluationLiveUntilTheNextEntryPoint) {
    constexpr int kCount = 60;
    Node* arguments = nullptr;
    for (int i = kCount - 1; i >= 0; --i) arguments = conssexp(intsexp(i), arguments);
    Node* form = conssexp(xlenter("list"), arguments);
    std::string program = "(list";
    for (int i = 0; i < kCount; ++i) program += " " + std::to_string(i);
    program += ")";
    Node* value = libkxeval(form);
    ASSERT_NE(value, KX_NONE);
    // The result lives on while the host builds more (each call collects)...
    Node* wrapped = l2sexp(value, strsexp("after"));
    for (int i = 0; i < 30; ++i) intsexp(i);
    const std::string got = notation(value);
    EXPECT_EQ(notation(wrapped), "< " + got.substr(0, got.size() - 1) + " after >\n");
    // ...and may be handed to the next entry point.
    EXPECT_EQ(got, value_text(program.c_str()));
}

// (pair-of A B): both arguments fetched before the result is built, the
// first held only by the host's local while the second is evaluated.
Node* pair_of(Node* args) {
    Node* first = arg_n(1, args, 0);
    Node* second = arg_n(2, args, 0);
    return l2sexp(first, second);
}

TEST(Stress, ArgumentValuesLiveWhileThePrimitiveRuns) {
    xlsubr("pair-of", pair_of);
    EXPECT_EQ(value_text("(pair-of (makeset 1 2 3) (inseg 40))"),
              value_text("(list (makeset 1 2 3) (inseg 40))"));
}

TEST(Stress, HeldValueOutlivesEvaluationsUntilReleased) {
    // A large value built outside any evaluation, one constructor per node.
    constexpr int kCount = 400;
    Node* chain = nullptr;
    for (int i = kCount - 1; i >= 0; --i) {
        const std::string label = "item " + std::to_string(i);
        chain = conssexp(l2sexp(intsexp(i), strsexp(label.c_str())), chain);
    }
    ASSERT_EQ(kxKeep(chain), 1);
    ASSERT_EQ(kxKeep(chain), 1);  // a second, independent hold
    const std::string text = notation(chain);
    for (int round = 0; round < 3; ++round) {
        ASSERT_NE(libkxevalstr("(progn (gc) (inseg 300))"), KX_NONE);
        ASSERT_NE(libkxevalstr("(card (makeset 1 2 3))"), KX_NONE);
    }
    EXPECT_EQ(notation(chain), text);
    EXPECT_EQ(getele(kCount, chain)->first.node->first.value, kCount - 1);
    EXPECT_EQ(kxRelease(chain), 1);
    ASSERT_NE(libkxevalstr("(gc)"), KX_NONE);
    ASSERT_NE(libkxevalstr("(gc)"), KX_NONE);
    EXPECT_EQ(notation(chain), text) << "one hold is left";
    EXPECT_EQ(kxRelease(chain), 1);
    EXPECT_EQ(kxRelease(chain), 0) << "no hold is left";
}

TEST(Stress, NodeKeptThroughASymbolOutlivesEntryPoints) {
    Node* value = l2sexp(strsexp("kept"), l3sexp(intsexp(1), intsexp(2), xlenter("three")));
    ASSERT_NE(libkxeval(l3sexp(xlenter("def"), xlenter("host-kept"), l2sexp(xlenter("quote"), value))), KX_NONE);
    // Entry points, explicit and forced collections, allocations outside them.
    ASSERT_NE(libkxevalstr("(progn (gc) (list 4 5 6))"), KX_NONE);
    for (int i = 0; i < 20; ++i) intsexp(i);
    Node* kept = xlenter("host-kept")->second.node;
    EXPECT_EQ(kept, value);
    EXPECT_EQ(notation(kept), "< kept  < 1  2  three >>\n");
}

}  // namespace
