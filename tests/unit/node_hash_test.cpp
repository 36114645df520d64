// node_hash_test.cpp - node_hash against node_equal: equal values hash
// alike, unequal ones apart, and values past the bounds have no hash.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "interp_env.h"
#include "kowlix.h"
#include "store/equality.h"
#include "store/heap_check.h"
#include "store/node_hash.h"
#include "store/store.h"

using namespace kx;

namespace {

class NodeHash : public ::testing::Test {
protected:
    void SetUp() override {
        kxtest::ensure_started();
        static bool types = [] {
            return libkxevalstr("(deftype HashBox TUP (hbv ANY))") != KX_NONE &&
                   libkxevalstr("(deftype HashAlias EQ HashBox)") != KX_NONE &&
                   libkxevalstr("(deftype HashPair TUP (hpa ANY) (hpb ANY))") != KX_NONE;
        }();
        ASSERT_TRUE(types);
    }
};

// Keeps a value alive between evaluations as the value of a symbol; the
// symbol is entered first, since entering it may collect.
Node* keep_as(const std::string& name, const std::string& text) {
    Node* sym = xlenter(name.c_str());
    Node* v = libkxevalstr(text.c_str());
    EXPECT_NE(v, KX_NONE) << text;
    kx::set_symbol_value(sym, v);
    return v;
}

// Two values evaluated into one list, which the host receives as it is; a
// value evaluated alone would arrive without its type's tag.
std::pair<Node*, Node*> keep_two(const std::string& a, const std::string& b) {
    Node* both = keep_as("hash test values", "(list " + a + " " + b + ")");
    return {car(both), car(cdr(both))};
}

struct Pair {
    const char* a;
    const char* b;
    bool equal;
};

// Pairs of values built apart, so that only their content can make them equal.
const Pair kPairs[] = {
    {"7", "(add 3 4)", true},
    {"7", "8", false},
    {"-1", "(sub 0 1)", true},
    {"\"ab\"", "(strcat \"a\" \"b\")", true},
    {"\"ab\"", "\"abc\"", false},
    {"\"\"", "(strcat \"\" \"\")", true},
    {"'a", "(quote a)", true},
    {"'a", "'b", false},
    {"nil", "(makeset)", true},
    {"nil", "(list)", true},
    {"nil", "(makeff)", true},
    {"nil", "0", false},
    {"(list 1 2 3)", "(makeseq 1 2 3)", true},
    {"(list 1 2 3)", "(list 3 2 1)", false},
    {"(list 1 2)", "(list 1 2 3)", false},
    {"(list nil)", "(list)", false},
    {"(makeset 1 2 3)", "(makeset 3 1 2 1)", true},
    {"(makeset 1 2 3)", "(list 1 2 3)", false},
    {"(makeset 1 2)", "(makeset 1 2 3)", false},
    {"(makeset (makeset 1 2) (makeset 3))", "(makeset (makeset 3) (makeset 2 1))", true},
    {"(makeset (makeset 1 2) (makeset 3))", "(makeset (makeset 1) (makeset 2 3))", false},
    {"(makeset (list 1 2) (list 2 1))", "(makeset (list 2 1) (list 1 2))", true},
    {"(makeff (1 2) (3 4))", "(makeff (3 4) (1 2))", true},
    {"(makeff (1 2) (3 4))", "(makeff (1 4) (3 2))", false},
    {"(makeff (1 2))", "(makerel (1 2))", false},
    {"(makerel (1 2))", "(makeset (list 1 2))", false},
    {"(makerel (1 2) (1 3))", "(makerel (1 3) (1 2))", true},
    {"(makerel ((makeset 1 2) 3))", "(makerel ((makeset 2 1) 3))", true},
    {"(list (makeset 1 2) (makeff (1 2)))", "(list (makeset 2 1) (makeff (1 2)))", true},
    {"(HashBox (makeset 1 2))", "(HashBox (makeset 2 1))", true},
    {"(HashBox 1)", "(HashBox 2)", false},
    {"(HashBox 1)", "(HashAlias 1)", false},
    {"(HashBox 1)", "(list 1)", false},
    {"(HashPair 1 2)", "(HashPair 1 2)", true},
    {"(HashPair 1 2)", "(HashPair 2 1)", false},
    {"(lambda (x) (add x 1))", "(lambda (x) (add x 1))", true},
    {"(lambda (x) (add x 1))", "(lambda (x) (add x 2))", false},
    {"(lambda (x) (add x 1))", "(lambda (y) (add y 1))", false},
    {"add", "add", true},
    {"add", "sub", false},
};

TEST_F(NodeHash, AgreesWithNodeEqualOnPairsBuiltApart) {
    for (const Pair& p : kPairs) {
        auto [a, b] = keep_two(p.a, p.b);
        ASSERT_EQ(node_equal(a, b) == 1, p.equal) << p.a << " vs " << p.b;
        const std::optional<uint64_t> ha = node_hash(a);
        const std::optional<uint64_t> hb = node_hash(b);
        ASSERT_TRUE(ha && hb) << p.a << " vs " << p.b;
        if (p.equal) {
            EXPECT_EQ(*ha, *hb) << p.a << " vs " << p.b;
        } else {
            EXPECT_NE(*ha, *hb) << p.a << " vs " << p.b;
        }
    }
}

// Cases the language does not build: a string without a text (equal to the
// empty string), streams by their handle, and a list whose tail is the chain
// of a set (node_equal walks a list's tail whatever its cells' kinds).
TEST_F(NodeHash, AgreesWithNodeEqualOnNodesMadeDirectly) {
    // The mixed list is what the heap check refuses, on purpose.
    kx::heap_check_enabled = false;
    // Evaluated first: an outermost evaluation starts a new protection stack.
    auto [tail, plain] = keep_two("(makeset 2 3)", "(list 1 2 3)");
    Protected mixed(cons(make_int(1), tail));
    Protected no_text(newnode(STR));
    Protected empty_text(make_string(""));
    Protected closed(newnode(FPTR)), closed2(newnode(FPTR)), out(newnode(FPTR)), out2(newnode(FPTR));
    out->first.file = stdout;
    out2->first.file = stdout;
    const struct {
        const char* what;
        Node* a;
        Node* b;
        bool equal;
    } rows[] = {
        {"no text and empty text", no_text, empty_text, true},
        {"closed streams", closed, closed2, true},
        {"one stream", out, out2, true},
        {"closed and open", closed, out, false},
        {"list with a set's tail", mixed, plain, true},
        {"set and list", tail, plain, false},
    };
    for (const auto& r : rows) {
        ASSERT_EQ(node_equal(r.a, r.b) == 1, r.equal) << r.what;
        const std::optional<uint64_t> ha = node_hash(r.a);
        const std::optional<uint64_t> hb = node_hash(r.b);
        ASSERT_TRUE(ha && hb) << r.what;
        EXPECT_EQ(*ha == *hb, r.equal) << r.what;
    }
}

// A random value as two texts built from one shape: the second lists the
// elements of every set, mapping and relation in another order, and may
// repeat set elements, so the two are equal but share no structure.
struct Twin {
    std::string first, second;
};

class TwinMaker {
public:
    explicit TwinMaker(unsigned seed) : random_(seed) {}

    Twin make(int depth) {
        // Leaves only at the bottom; above it, mostly collections.
        const int choice = depth > 0 ? 4 + pick(8) : pick(4);
        switch (choice) {
        case 0: return same(std::to_string(pick(4)));
        case 1: return same("\"" + std::string(pick(3), 'q') + "\"");
        case 2: return same(pick(2) ? "'hs" : "'ht");
        case 3: return same("nil");
        case 4: return make(0);
        case 5: return sequence("list", depth);
        case 6:
        case 7: return unordered("makeset", depth, true);
        case 8: return mapping(depth);
        case 9:
        case 10: return unordered("makerel", depth, false);
        default: {
            Twin v = make(depth - 1);
            return {"(HashBox " + v.first + ")", "(HashBox " + v.second + ")"};
        }
        }
    }

private:
    std::mt19937 random_;

    int pick(int n) { return static_cast<int>(random_() % static_cast<unsigned>(n)); }
    static Twin same(const std::string& text) { return {text, text}; }

    Twin sequence(const char* op, int depth) {
        Twin t{std::string("(") + op, std::string("(") + op};
        for (int n = pick(4); n > 0; --n) {
            Twin e = make(depth - 1);
            t.first += " " + e.first;
            t.second += " " + e.second;
        }
        return {t.first + ")", t.second + ")"};
    }

    // Sets take their elements; relations take pair forms (a b).
    Twin unordered(const char* op, int depth, bool elements) {
        std::vector<Twin> members;
        for (int n = pick(5); n > 0; --n) {
            if (elements) {
                members.push_back(make(depth - 1));
            } else {
                Twin l = make(depth - 1), r = make(depth - 1);
                members.push_back({"(" + l.first + " " + r.first + ")", "(" + l.second + " " + r.second + ")"});
            }
        }
        return render(op, members, elements);
    }

    // Keys are distinct integers, so that makeff accepts both orders.
    Twin mapping(int depth) {
        std::vector<Twin> members;
        for (int k = pick(4); k > 0; --k) {
            Twin v = make(depth - 1);
            members.push_back({"(" + std::to_string(k) + " " + v.first + ")", "(" + std::to_string(k) + " " + v.second + ")"});
        }
        return render("makeff", members, false);
    }

    Twin render(const char* op, std::vector<Twin> members, bool may_repeat) {
        Twin t{std::string("(") + op, std::string("(") + op};
        for (const Twin& m : members) t.first += " " + m.first;
        if (may_repeat && !members.empty() && pick(2)) members.push_back(members[pick(static_cast<int>(members.size()))]);
        std::shuffle(members.begin(), members.end(), random_);
        for (const Twin& m : members) t.second += " " + m.second;
        return {t.first + ")", t.second + ")"};
    }
};

TEST_F(NodeHash, EqualRandomValuesHashAlike) {
    TwinMaker maker(20240611);
    std::vector<Node*> values;
    Node* keep = xlenter("hash test kept");
    kx::set_symbol_value(keep, nullptr);
    for (int i = 0; i < 60; ++i) {
        const Twin t = maker.make(3);
        auto [a, b] = keep_two(t.first, t.second);
        ASSERT_EQ(node_equal(a, b), 1) << t.first << " vs " << t.second;
        const std::optional<uint64_t> ha = node_hash(a);
        const std::optional<uint64_t> hb = node_hash(b);
        ASSERT_TRUE(ha && hb) << t.first;
        EXPECT_EQ(*ha, *hb) << t.first << " vs " << t.second;
        kx::set_symbol_value(keep, cons(a, cons(b, kx::symbol_value(keep))));
    }
    // Across the values too: whatever node_equal pairs hashes alike.
    for (Node* c = kx::symbol_value(keep); c != nullptr; c = cdr(c)) values.push_back(car(c));
    for (Node* x : values) {
        for (Node* y : values) {
            if (node_equal(x, y)) {
                EXPECT_EQ(*node_hash(x), *node_hash(y));
            }
        }
    }
    kx::set_symbol_value(keep, nullptr);
}

std::string nested_list(int depth) {
    std::string text = "1";
    for (int i = 0; i < depth; ++i) text = "(list " + text + ")";
    return text;
}

TEST_F(NodeHash, NoHashForValuesPastTheBounds) {
    EXPECT_TRUE(node_hash(keep_as("hash test a", nested_list(kHashDepthLimit))));
    EXPECT_FALSE(node_hash(keep_as("hash test a", nested_list(kHashDepthLimit + 1))));
    // Shared halves: few cells, but each level doubles what a walk meets,
    // and no walk of the hash meets more than kHashNodeBudget nodes.
    Node* doubled = keep_as("hashdag", "(list 1 2)");
    int64_t walked = 4;
    for (int level = 1; walked <= kHashNodeBudget; ++level) {
        EXPECT_TRUE(node_hash(doubled)) << level;
        doubled = keep_as("hashdag", "(list hashdag hashdag)");
        walked = 2 + 2 * walked;
    }
    EXPECT_FALSE(node_hash(doubled));
    // A tuple that deffield has made hold itself.
    ASSERT_EQ(libkxevalstr("(null (def hashcyc (HashBox 1)))"), sym_false);
    ASSERT_EQ(libkxevalstr("(null (deffield hashcyc hbv hashcyc))"), sym_false);
    Node* cyclic = kx::symbol_value(xlenter("hashcyc"));
    ASSERT_TRUE(is_tagged(cyclic));
    EXPECT_FALSE(node_hash(cyclic));
    kx::set_symbol_value(xlenter("hashcyc"), nullptr);
}

}  // namespace
