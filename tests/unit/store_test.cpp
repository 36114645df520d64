// store_test.cpp - the node store, the collector and the binding stack.
#include <gtest/gtest.h>

#include <cstring>

#include "interp_env.h"
#include "store/store.h"

using namespace kx;

namespace {

class StoreTest : public ::testing::Test {
protected:
    void SetUp() override { kxtest::ensure_started(); }
};

TEST_F(StoreTest, InterningIsUniqueAndNilIsNoSymbol) {
    EXPECT_EQ(xlenter("nil"), nullptr);
    Node* a = xlenter("some-name");
    EXPECT_EQ(a, xlenter("some-name"));
    EXPECT_EQ(a->kind, SYM);
    EXPECT_NE(xlenter("NIL"), nullptr);
    EXPECT_EQ(xlenter("oblist"), oblist_symbol);
    // oblist itself is the last symbol of the list.
    Node* c = oblist_symbol->second.node;
    while (c->second.node != nullptr) c = c->second.node;
    EXPECT_EQ(c->first.node, oblist_symbol);
}

TEST_F(StoreTest, StartUpLeavesASegmentAndACollection) {
    EXPECT_GE(store_counters.segments, 1);
    EXPECT_GE(store_counters.collections, 1);
}

TEST_F(StoreTest, XlsubrReplacesTheValue) {
    Node* sym = xlenter("host-prim");
    sym->second.node = make_int(3);
    Node* subr = xlsubr("host-prim", [](Node*) -> Node* { return nullptr; });
    EXPECT_EQ(subr->kind, SUBR);
    EXPECT_EQ(sym->second.node, subr);
}

TEST_F(StoreTest, CollectionKeepsRootsAndFreesTheRest) {
    collect();
    const int32_t free_before = store_counters.free_nodes;
    {
        Protected kept(cons(make_int(1), nullptr));
        for (int i = 0; i < 50; ++i) cons(make_int(i), nullptr);  // garbage
        collect();
        EXPECT_EQ(store_counters.free_nodes, free_before - 2);
        EXPECT_EQ(kept->kind, LIST);
        EXPECT_EQ(car(kept.get())->first.value, 1);
    }
    collect();
    EXPECT_EQ(store_counters.free_nodes, free_before);
}

TEST_F(StoreTest, LongListIsMarkedWithoutRecursion) {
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

TEST_F(StoreTest, DeepFirstFieldNestingIsMarked) {
    Protected deep;
    for (int i = 0; i < 100000; ++i) deep = cons(deep.get(), nullptr);
    collect();
    int depth = 0;
    for (Node* c = deep.get(); c != nullptr; c = c->first.node) ++depth;
    EXPECT_EQ(depth, 100000);
}

TEST_F(StoreTest, BindingsAreSimultaneousAndUnwindRestores) {
    Node* x = xlenter("bx");
    Node* y = xlenter("by");
    set_symbol_value(x, make_int(1));
    set_symbol_value(y, make_int(2));
    Node* mark = binding_top;
    push_binding(x, make_int(10));
    push_binding(y, make_int(20));
    EXPECT_EQ(symbol_value(x)->first.value, 1);  // pushed, not yet active
    activate_bindings(mark);
    EXPECT_EQ(symbol_value(x)->first.value, 10);
    EXPECT_EQ(symbol_value(y)->first.value, 20);
    collect();  // saved values live on the binding stack
    unwind_bindings(mark);
    EXPECT_EQ(symbol_value(x)->first.value, 1);
    EXPECT_EQ(symbol_value(y)->first.value, 2);
}

TEST_F(StoreTest, UnwindingAnInactiveEntryLeavesTheSymbolAlone) {
    Node* x = xlenter("bz");
    set_symbol_value(x, make_int(7));
    Node* mark = binding_top;
    push_binding(x, make_int(70));
    unwind_bindings(mark);
    EXPECT_EQ(symbol_value(x)->first.value, 7);
}

TEST_F(StoreTest, StringsOfUnreachedNodesAreReleased) {
    // Under the sanitizer build a missed release shows up as a leak and a
    // double release as an error; here the node is reclaimed and reused.
    collect();
    const int32_t free_before = store_counters.free_nodes;
    make_string("garbage text");
    EXPECT_EQ(store_counters.free_nodes, free_before - 1);
    collect();
    EXPECT_EQ(store_counters.free_nodes, free_before);
}

}  // namespace
