// chain_lookup_test.cpp - the set, relation and mapping primitives against
// walks written here with node_equal alone: the same elements, the very same
// nodes, in the same order, on chains short and long, with and without
// elements too deep for a hash; and the indexes kept between calls of
// member and ap, across a collection that hands a chain's cells out again.
#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

#include "interp_env.h"
#include "kowlix.h"
#include "store/equality.h"
#include "store/node_hash.h"
#include "store/store.h"

using namespace kx;

namespace {

using Nodes = std::vector<Node*>;

class IndexedResults : public ::testing::Test {
protected:
    void SetUp() override {
        kxtest::ensure_started();
        static bool types = libkxevalstr("(deftype LookBox TUP (lbv ANY))") != KX_NONE;
        ASSERT_TRUE(types);
    }
};

// The value of an expression, kept as the value of the symbol name (which
// later expressions can use) until the next keep under that name.
Node* keep(const char* name, const std::string& text) {
    Node* sym = xlenter(name);  // entered first: entering may collect
    Node* v = libkxevalstr(text.c_str());
    if (v == KX_NONE) {
        ADD_FAILURE() << "failed: " << text;
        v = nullptr;
    }
    kx::set_symbol_value(sym, v);
    return v;
}

Nodes elements(Node* chain) {
    Nodes out;
    for (Node* c = chain; c != nullptr; c = cdr(c)) out.push_back(car(c));
    return out;
}

Node* left(Node* pair) { return car(pair); }
Node* right(Node* pair) { return car(cdr(pair)); }
Node* itself(Node* x) { return x; }

using Key = std::function<Node*(Node*)>;

constexpr std::size_t kNone = static_cast<std::size_t>(-1);

// The position of the first of xs whose key equals x, the element's key
// first; kNone if there is none (an element may be the empty collection).
std::size_t first_equal(const Nodes& xs, Node* x, const Key& key = itself) {
    for (std::size_t i = 0; i < xs.size(); ++i) {
        if (node_equal(key(xs[i]), x)) return i;
    }
    return kNone;
}

bool holds(const Nodes& xs, Node* x) { return first_equal(xs, x) != kNone; }

Nodes first_occurrences(const Nodes& xs, const Key& key = itself) {
    Nodes kept;
    for (Node* x : xs) {
        if (first_equal(kept, key(x), key) == kNone) kept.push_back(x);
    }
    return kept;
}

Nodes concat(Nodes a, const Nodes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Element texts with separately built equal twins: integers, strings,
// symbols, the empty collection, lists, sets and mappings in either order,
// tagged values; and, when deep is set, two equal lists nested deeper than
// any hash reaches, which send a whole operation down the walk.
std::string random_element(std::mt19937& random, bool deep) {
    static const char* const kPool[] = {
        "1", "2", "3", "(add 1 1)", "-7", "\"a\"", "\"b\"", "(strcat \"a\" \"\")", "'s", "'t", "nil",
        "(list 1 2)", "(list 2 1)", "(makeseq 1 2)", "(makeset 1 2)", "(makeset 2 1)",
        "(makeset (makeset 1) 2)", "(makeset 2 (makeset 1 1))", "(makeff (1 2) (3 4))",
        "(makeff (3 4) (1 2))", "(makerel (1 2))", "(LookBox 1)", "(LookBox (add 0 1))", "(LookBox 2)",
    };
    constexpr unsigned kPoolSize = sizeof kPool / sizeof kPool[0];
    const unsigned n = random() % (kPoolSize + 2);
    if (n < kPoolSize) return kPool[n];
    if (deep && n == kPoolSize) {
        std::string text = "1";
        for (int i = 0; i <= kHashDepthLimit; ++i) text = "(list " + text + ")";
        return text;
    }
    return std::to_string(random() % 40);  // many more distinct values
}

std::string random_list(std::mt19937& random, int n, bool deep) {
    std::string text = "(list";
    for (int i = 0; i < n; ++i) text += " " + random_element(random, deep);
    return text + ")";
}

// Runs every check on one pair of element lists la and lb of length n.
void check_all(int n) {
    const Nodes la = elements(symbol_value(xlenter("la")));
    const Nodes lb = elements(symbol_value(xlenter("lb")));
    const std::string size = std::to_string(n);

    // Normalising keeps the first of equal elements, in order.
    const Nodes sa = elements(keep("sa", "(elems la)"));
    const Nodes sb = elements(keep("sb", "(elems lb)"));
    EXPECT_EQ(sa, first_occurrences(la));
    EXPECT_EQ(sb, first_occurrences(lb));
    EXPECT_EQ(elements(keep("r", "(set x (from x la))")), first_occurrences(la));
    EXPECT_EQ(elements(keep("r", "(union sa sb)")), first_occurrences(concat(sa, sb)));
    const Nodes members = elements(keep("r", "(makeset sa sb)"));
    Nodes joined;
    for (Node* m : members) joined = concat(joined, elements(m));
    EXPECT_EQ(elements(keep("r", "(UNION (makeset sa sb))")), first_occurrences(joined));

    // Filters and questions keep A's order and answer as the walk does.
    Nodes in_both, only_a, asked;
    for (Node* x : sa) (holds(sb, x) ? in_both : only_a).push_back(x);
    EXPECT_EQ(elements(keep("r", "(intersection sa sb)")), in_both);
    EXPECT_EQ(elements(keep("r", "(difference sa sb)")), only_a);
    EXPECT_EQ(libkxevalstr("(subset sa sb)"), truth(only_a.empty()));
    EXPECT_EQ(libkxevalstr("(subset (intersection sa sb) sb)"), sym_true);
    for (Node* x : la) asked.push_back(truth(holds(sb, x)));
    EXPECT_EQ(elements(keep("r", "(seq (member x sb) (from x la))")), asked);

    // Relations: pairs (la_i lb_i), of equal pairs the first.
    const Nodes pairs = elements(keep("pl", "(seq (makeseq (ap la i) (ap lb i)) (from i (inseg " + size + ")))"));
    const Nodes ra = elements(keep("ra", "(rel p (from p pl))"));
    EXPECT_EQ(ra, first_occurrences(pairs));
    Nodes lefts, rights;
    for (Node* p : ra) {
        lefts.push_back(left(p));
        rights.push_back(right(p));
    }
    EXPECT_EQ(elements(keep("r", "(dom ra)")), first_occurrences(lefts));
    EXPECT_EQ(elements(keep("r", "(ran ra)")), first_occurrences(rights));
    for (const char* op : {"dr", "ds"}) {
        Nodes expected;
        for (Node* p : ra) {
            if (holds(sb, left(p)) == (op[1] == 'r')) expected.push_back(p);
        }
        const Nodes got = elements(keep("r", std::string("(") + op + " ra sb)"));
        ASSERT_EQ(got.size(), expected.size()) << op;
        for (std::size_t i = 0; i < got.size(); ++i) {
            EXPECT_TRUE(left(got[i]) == left(expected[i]) && right(got[i]) == right(expected[i])) << op << i;
        }
    }

    // Mappings: of pairs with equal keys the first; ap finds the first key.
    const Nodes fa = elements(keep("fa", "(ff1 p (from p pl))"));
    EXPECT_EQ(fa, first_occurrences(pairs, left));
    Nodes applied;
    Node* none = xlenter("none");
    for (Node* x : lb) {
        const std::size_t at = first_equal(fa, x, left);
        applied.push_back(at != kNone ? right(fa[at]) : none);
    }
    EXPECT_EQ(elements(keep("r", "(seq (ap fa x (quote none)) (from x lb))")), applied);

    // Override: f's keys keep their place and take g's value; new keys follow.
    const Nodes fb = elements(keep("fb", "(ff1 (makeseq (ap lb i) (ap la i)) (from i (inseg " + size + ")))"));
    Nodes keys, values;
    for (Node* p : fa) {
        keys.push_back(left(p));
        values.push_back(right(p));
    }
    for (Node* p : fb) {
        const std::size_t at = first_equal(keys, left(p));
        if (at == kNone) {
            keys.push_back(left(p));
            values.push_back(right(p));
        } else {
            values[at] = right(p);
        }
    }
    const Nodes overridden = elements(keep("r", "(plus fa fb)"));
    ASSERT_EQ(overridden.size(), keys.size());
    for (std::size_t i = 0; i < keys.size(); ++i) {
        EXPECT_TRUE(left(overridden[i]) == keys[i] && right(overridden[i]) == values[i]) << i;
    }

    // makeff of distinct keys keeps them all, in order; one more form whose
    // key equals an earlier one is refused.
    std::string forms;
    for (std::size_t i = 1; i <= sa.size(); ++i) forms += " ((ap ka " + std::to_string(i) + ") " + std::to_string(i) + ")";
    keep("ka", "(seq x (from x sa))");
    const Nodes made = elements(keep("r", "(makeff" + forms + ")"));
    ASSERT_EQ(made.size(), sa.size());
    for (std::size_t i = 0; i < sa.size(); ++i) EXPECT_EQ(left(made[i]), sa[i]);
    if (!la.empty()) {
        EXPECT_EQ(libkxevalstr(("(makeff" + forms + " ((ap la " + size + ") 0))").c_str()), KX_NONE);
    }
}

TEST_F(IndexedResults, AsTheWalkGivesOnShortAndLongChains) {
    for (const int n : {0, 1, 7, 15, 16, 17, 40, 120}) {
        for (const bool deep : {false, true}) {
            std::mt19937 random(static_cast<unsigned>(n * 2 + deep));
            SCOPED_TRACE("n = " + std::to_string(n) + (deep ? ", deep elements" : ""));
            keep("la", random_list(random, n, deep));
            keep("lb", random_list(random, n, deep));
            check_all(n);
        }
    }
}

// A chain whose index member keeps is freed by a collection and its cells
// handed out again, the head cell to a set of other elements: the answer is
// that set's own.
TEST_F(IndexedResults, KeptIndexIsNotUsedForAChainMadeOfItsCellsAgain) {
    const int32_t stress = gc_stress_period;
    gc_stress_period = 0;
    Node* old_set = keep("kept", "(elems (seq x (from x (inseg 40))))");
    keep("probe", "7");
    ASSERT_EQ(libkxevalstr("(member probe kept)"), sym_true);
    ASSERT_EQ(libkxevalstr("(member probe kept)"), sym_true);  // the second question makes the index
    Node* const head = old_set;
    kx::set_symbol_value(xlenter("kept"), nullptr);
    collect();

    // Take cells until the old head comes round again, all held by one chain.
    Protected taken;
    Node* reused = nullptr;
    for (int32_t i = 0; i <= store_counters.nodes && reused == nullptr; ++i) {
        Node* cell = newnode(LIST);
        if (cell == head) {
            reused = cell;
        } else {
            cell->second.node = taken;
            taken = cell;
        }
    }
    ASSERT_EQ(reused, head);
    // The head now starts a set of twenty 100s, which holds no 7.
    Protected rebuilt(reused);
    for (int i = 0; i < 19; ++i) {
        Node* cell = newnode(LIST);
        cell->second.node = rebuilt->second.node;
        rebuilt->second.node = cell;  // held before make_int allocates
        cell->first.node = make_int(100);
    }
    rebuilt->first.node = make_int(100);
    rebuilt->kind = SET;
    kx::set_symbol_value(xlenter("kept"), rebuilt);
    gc_stress_period = stress;
    EXPECT_EQ(libkxevalstr("(member probe kept)"), sym_false);
    EXPECT_EQ(libkxevalstr("(member 100 kept)"), sym_true);
}

}  // namespace
