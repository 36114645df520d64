// equality_test.cpp - node_equal internals: order-insensitive matching, the
// match marks it writes into chains and puts back, and that it allocates nothing.
#include <gtest/gtest.h>

#include <string>

#include "store/equality.h"
#include "interp_env.h"
#include "kowlix.h"
#include "store/store.h"

using namespace kx;

namespace {

class Equality : public ::testing::Test {
protected:
    void SetUp() override { kxtest::ensure_started(); }
};

// Keeps a value alive between evaluations as the value of a symbol.
// The symbol is entered first: entering it may collect.
Node* bind(const char* name, const char* text) {
    Node* sym = xlenter(name);
    Node* v = libkxevalstr(text);
    EXPECT_NE(v, KX_NONE) << text;
    kx::set_symbol_value(sym, v);
    return v;
}

// True when every chain inside v has its proper cell kinds: the head of a
// SET, REL or FF chain keeps its kind and every later cell is LIST.
bool kinds_intact(const Node* v) {
    if (v == nullptr) return true;
    switch (v->kind) {
    case LIST: case SET: case REL: case FF:
        for (const Node* c = v; c != nullptr; c = c->second.node) {
            if (c != v && c->kind != LIST) return false;
            if (!kinds_intact(c->first.node)) return false;
        }
        return true;
    default:
        return v->kind == INT || v->kind == STR || v->kind == SYM || v->kind >= TAGGED_FIRST;
    }
}

struct Case {
    const char* a;
    const char* b;
    int equal;
};

const Case kCases[] = {
    {"(makeset 1 2 3)", "(makeset 3 1 2)", 1},
    {"(makeset 1 2 3)", "(makeset 1 2)", 0},
    {"(makeset 1 2)", "(makeset 1 2 3)", 0},
    {"(makeset 1 2)", "(makeset 1 3)", 0},
    {"(makeset (makeset 1 2) (makeset 3))", "(makeset (makeset 3) (makeset 2 1))", 1},
    {"(makeset (makeset 1 2) (makeset 3))", "(makeset (makeset 3) (makeset 2 4))", 0},
    {"(makeset (makeset (makeset 1) 2) 3)", "(makeset 3 (makeset 2 (makeset 1)))", 1},
    {"(makeff (1 2) (3 4))", "(makeff (3 4) (1 2))", 1},
    {"(makeff (1 2) (3 4))", "(makeff (3 4) (1 5))", 0},
    {"(makerel (1 2) (1 3))", "(makerel (1 3) (1 2))", 1},
    {"(makerel ((makeset 1 2) 3))", "(makerel ((makeset 2 1) 3))", 1},
    {"(list (makeset 1 2) (makeset 3 4))", "(list (makeset 2 1) (makeset 4 3))", 1},
    {"(list (makeset 1 2) (makeset 3 4))", "(list (makeset 4 3) (makeset 2 1))", 0},
    {"(makeset 1 2)", "(list 1 2)", 0},
    {"(makeset (list 1 2))", "(makerel (1 2))", 0},
};

TEST_F(Equality, OrderInsensitiveMatchingPutsEveryKindBack) {
    for (const Case& c : kCases) {
        Node* a = bind("eq test a", c.a);
        Node* b = bind("eq test b", c.b);
        EXPECT_EQ(kx::node_equal(a, b), c.equal) << c.a << " vs " << c.b;
        EXPECT_TRUE(kinds_intact(a) && kinds_intact(b)) << c.a << " vs " << c.b;
        EXPECT_EQ(kx::node_equal(b, a), c.equal) << c.b << " vs " << c.a;
        EXPECT_TRUE(kinds_intact(a) && kinds_intact(b)) << c.b << " vs " << c.a;
        EXPECT_EQ(kx::node_equal(b, b), 1);
    }
}

TEST_F(Equality, AllocatesNothing) {
    Node* a = bind("eq test a", "(set (makeset x (add x 1)) (from x (inseg 60)))");
    Node* b = bind("eq test b", "(set (makeset (add x 1) x) (from x (reverse (seq y (from y (inseg 60))))))");
    const int32_t free_before = kx::store_counters.free_nodes;
    const int32_t collections_before = kx::store_counters.collections;
    EXPECT_EQ(kx::node_equal(a, b), 1);
    EXPECT_EQ(kx::node_equal(a, nullptr), 0);
    EXPECT_EQ(kx::store_counters.free_nodes, free_before);
    EXPECT_EQ(kx::store_counters.collections, collections_before);
    EXPECT_TRUE(kinds_intact(b));
}

// A second node of the same kind holding the same two fields.
Node* twin(Node* n) {
    Node* copy = kx::newnode(n->kind);
    copy->first.bits = n->first.bits;
    copy->second.bits = n->second.bits;
    return copy;
}

TEST_F(Equality, PerKindRulesOnDistinctNodesWithTheSameContent) {
    ASSERT_NE(libkxevalstr("(deftype EqKindT TUP (eqkindl INT))"), KX_NONE);
    kx::Protected label(libkxevalstr("eqkindl"));
    kx::Protected type(libkxevalstr("EqKindT"));
    ASSERT_EQ(label->kind, LABEL);
    ASSERT_EQ(type->kind, TYPE);
    kx::Protected label2(twin(label));
    kx::Protected type2(twin(type));
    kx::Protected i7(kx::make_int(7)), i7b(kx::make_int(7)), i8(kx::make_int(8));
    kx::Protected sab(kx::make_string("ab")), sab2(kx::make_string("ab")), sabc(kx::make_string("abc"));
    kx::Protected out(kx::newnode(FPTR)), out2(kx::newnode(FPTR)), err(kx::newnode(FPTR));
    out->first.file = stdout;
    out2->first.file = stdout;
    err->first.file = stderr;
    kx::Protected add(kx::symbol_value(xlenter("add")));
    kx::Protected sub(kx::symbol_value(xlenter("sub")));
    kx::Protected add2(twin(add));
    kx::Protected list(kx::cons(i7, nullptr)), list2(kx::cons(i7b, nullptr));
    kx::Protected tag(kx::newnode(TAGGED_FIRST)), tag2(kx::newnode(TAGGED_FIRST + 1));
    tag->second.node = list;
    tag2->second.node = list2;

    struct Row {
        const char* what;
        Node* a;
        Node* b;
        int eq;
        int equal;
    };
    const Row rows[] = {
        {"ints", i7, i7b, 1, 1},          {"other int", i7, i8, 0, 0},
        {"texts", sab, sab2, 1, 1},       {"prefix", sab, sabc, 0, 0},
        {"int and text", i7, sab, 0, 0},  {"streams", out, out2, 1, 1},
        {"other stream", out, err, 0, 0}, {"routines", add, add2, 1, 1},
        {"other routine", add, sub, 0, 0}, {"lists", list, list2, 0, 1},
        {"labels", label, label2, 0, 0},  {"label itself", label, label, 1, 1},
        {"types", type, type2, 0, 0},     {"tag and untagged", tag, list, 0, 0},
        {"other tags", tag, tag2, 0, 0},  {"empty and int", nullptr, i7, 0, 0},
        {"both empty", nullptr, nullptr, 1, 1},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(kx::node_eq(r.a, r.b), r.eq) << r.what;
        EXPECT_EQ(kx::node_eq(r.b, r.a), r.eq) << r.what;
        EXPECT_EQ(kx::node_equal(r.a, r.b), r.equal) << r.what;
        EXPECT_EQ(kx::node_equal(r.b, r.a), r.equal) << r.what;
    }
}

// A set nested depth levels deep around the integer leaf, built directly.
Node* nested_set(const char* name, int depth, int leaf) {
    Node* sym = xlenter(name);
    kx::set_symbol_value(sym, kx::make_int(leaf));
    for (int i = 0; i < depth; ++i) {
        Node* cell = kx::newnode(SET);
        cell->first.node = kx::symbol_value(sym);
        kx::set_symbol_value(sym, cell);
    }
    return kx::symbol_value(sym);
}

bool nested_kinds_intact(const Node* v) {
    for (; v != nullptr && v->kind != INT; v = v->first.node)
        if (v->kind != SET || v->second.node != nullptr) return false;
    return v != nullptr;
}

TEST_F(Equality, MarksPutBackWhenTheStackRunsOut) {
    // Deep enough for the stack guard to stop the comparison part way down,
    // with marks written on every level above that point.
    const int32_t stress = kx::gc_stress_period;
    const int32_t allocate = kx::store_counters.allocate;
    kx::gc_stress_period = 0;
    kx::store_counters.allocate = 100000;
    Node* a = nested_set("eqdeepa", 200000, 1);
    Node* b = nested_set("eqdeepb", 200000, 1);
    kx::gc_stress_period = stress;
    kx::store_counters.allocate = allocate;

    EXPECT_EQ(libkxevalstr("(equal eqdeepa eqdeepb)"), KX_NONE);
    EXPECT_TRUE(nested_kinds_intact(a));
    EXPECT_TRUE(nested_kinds_intact(b));
    EXPECT_EQ(libkxevalstr("(equal (makeset (makeset 1 2)) (makeset (makeset 2 1)))"), kx::sym_true);

    kx::set_symbol_value(xlenter("eqdeepa"), nullptr);
    kx::set_symbol_value(xlenter("eqdeepb"), nullptr);
}

// A renaming walk over program text nested deeper than the stack allows
// stops with an error; the variable keeps its earlier value.
class Renaming : public ::testing::Test {
protected:
    void SetUp() override { kxtest::ensure_started(); }
};

TEST_F(Renaming, DeepProgramTextStopsTheWalk) {
    const int32_t stress = kx::gc_stress_period;
    const int32_t allocate = kx::store_counters.allocate;
    kx::gc_stress_period = 0;
    kx::store_counters.allocate = 100000;
    Node* holder = xlenter("eqdeepform");
    Node* list_sym = xlenter("list");
    kx::set_symbol_value(holder, xlenter("x"));
    for (int i = 0; i < 300000; ++i)
        kx::set_symbol_value(holder, kx::cons(list_sym, kx::cons(kx::symbol_value(holder), nullptr)));
    {
        // (let ((x 1)) deep), each piece protected while the next is made
        kx::Protected body(kx::cons(kx::symbol_value(holder), nullptr));
        kx::Protected one(kx::make_int(1));
        kx::Protected binding(kx::cons(xlenter("x"), kx::cons(one.get(), nullptr)));
        kx::Protected bindings(kx::cons(binding.get(), nullptr));
        kx::Protected rest(kx::cons(bindings.get(), body.get()));
        kx::set_symbol_value(holder, kx::cons(xlenter("let"), rest.get()));
    }
    kx::gc_stress_period = stress;
    kx::store_counters.allocate = allocate;

    ASSERT_NE(libkxevalstr("(def x 7)"), KX_NONE);
    EXPECT_EQ(libkxeval(kx::symbol_value(holder)), KX_NONE);
    Node* x = libkxevalstr("x");
    ASSERT_TRUE(x != nullptr && x != KX_NONE && x->kind == INT);
    EXPECT_EQ(x->first.value, 7);
    kx::set_symbol_value(holder, nullptr);
}

}  // namespace

namespace {

// The one order of INTs and of STRs that lt, leq, gt, geq, min and max share:
// bytes unsigned, a proper prefix first, and a string without a text (which no
// primitive makes, but a host's node may carry) as the empty text.
TEST_F(Equality, OrderOfIntegersAndTexts) {
    Node ints[2] = {{INT, 0, {}, {}}, {INT, 0, {}, {}}};
    ints[0].first.value = -5;
    ints[1].first.value = 3;
    EXPECT_LT(compare_ordered(&ints[0], &ints[1]), 0);
    EXPECT_GT(compare_ordered(&ints[1], &ints[0]), 0);
    EXPECT_EQ(compare_ordered(&ints[0], &ints[0]), 0);

    struct TextCase {
        const char* a;
        const char* b;
        int sign;
    };
    const TextCase cases[] = {
        {"ab", "abc", -1}, {"abc", "ab", 1}, {"b", "a", 1}, {"\x80", "z", 1},
        {nullptr, "", 0},  {nullptr, "a", -1}, {"a", nullptr, 1}, {"", "", 0},
    };
    for (const TextCase& c : cases) {
        Node a{STR, 0, {}, {}};
        Node b{STR, 0, {}, {}};
        a.second.text = const_cast<char*>(c.a);
        b.second.text = const_cast<char*>(c.b);
        const int got = compare_ordered(&a, &b);
        EXPECT_EQ((got > 0) - (got < 0), c.sign) << (c.a ? c.a : "(none)") << " vs " << (c.b ? c.b : "(none)");
    }
}

}  // namespace
