// collections_test.cpp - kinds, element order and sharing of the results of
// the sequence, set, relation and mapping primitives, seen through the C API.
#include <gtest/gtest.h>

#include <string>

#include "interp_env.h"
#include "kowlix.h"
#include "store/store.h"

using namespace kx;

namespace {

class Collections : public ::testing::Test {
protected:
    // Called before each test, so that one selected to run alone also finds the interpreter
    // started.
    void SetUp() override { kxtest::ensure_started(); }
};

// A compact text that shows every head kind: (..) a LIST, S{..} a SET,
// R{..} a REL, F{..} a FF. Written before anything else allocates.
std::string shape(const Node* n) {
    // The empty collection is a null pointer and has no head cell to carry a kind, so an empty
    // set, relation or mapping is shown as "()" just like an empty list.
    if (n == nullptr) return "()";
    switch (n->kind) {
    case INT: return std::to_string(n->first.value);
    case SYM: return n->first.text;
    case STR: return std::string("\"") + n->second.text + "\"";
    // Only the head cell carries the collection's kind; the cells after it must be LIST. For the
    // set of 1 and 2 the head gives "S{" and "1", the next cell a blank and "2", and the end "}".
    case LIST: case SET: case REL: case FF: {
        std::string open = n->kind == LIST ? "(" : n->kind == SET ? "S{" : n->kind == REL ? "R{" : "F{";
        std::string text = open;
        for (const Node* c = n; c != nullptr; c = c->second.node) {
            if (c != n) text += ' ';
            // The marker spoils the text, so a wrong kind further down the chain fails the
            // comparison even when the elements are right.
            if (c != n && c->kind != LIST) text += "!bad cell kind!";
            text += shape(c->first.node);
        }
        return text + (n->kind == LIST ? ")" : "}");
    }
    default: return "<kind " + std::to_string(n->kind) + ">";
    }
}

std::string eval_shape(const char* text) {
    Node* v = libkxevalstr(text);
    // KX_NONE marks a failed evaluation and differs from null, which is a valid empty result. It
    // must be caught before shape, which would read it as a node.
    if (v == KX_NONE) return "<error>";
    return shape(v);
}

// Keeps a value alive between evaluations as the value of a symbol.
Node* bind(const char* name, const char* text) {
    // In the other order the new value would be held by nothing while the name is entered, and a
    // collection at that moment could free it.
    Node* sym = xlenter(name);  // interned first: it allocates
    Node* v = libkxevalstr(text);
    kx::set_symbol_value(sym, v);
    return v;
}

// The expected text is in the notation of shape, so each case fixes kind, elements and order
// together.
struct Case {
    const char* expression;
    const char* expected;
};

TEST_F(Collections, ResultKindsAndOrder) {
    // Equal elements keep the place of the first, so (b a b) gives S{b a}, and equal keys in ff1
    // keep the first value. reduce folds from the right: for (10 3) with sub it computes 3 - 0 = 3
    // and then 10 - 3 = 7, where a left fold would give -13. Over an empty collection the function
    // is not called, so an undefined name does no harm there.
    const Case cases[] = {
        // sequences
        {"(list)", "()"},
        {"(makeseq 1 (quote a) \"s\")", "(1 a \"s\")"},
        {"(append (list 1 2) nil (list 3))", "(1 2 3)"},
        {"(reverse (list 1 2 3))", "(3 2 1)"},
        {"(cons 1 (list 2 3))", "(1 2 3)"},
        {"(tl (list 1))", "()"},
        {"(elems (list (quote b) (quote a) (quote b)))", "S{b a}"},
        {"(inds (list (quote a) (quote b) (quote c)))", "(1 2 3)"},
        {"(el 2 (list 5 6))", "6"},
        {"(fifth (list 1 2 3 4 5))", "5"},
        {"(p3 (list 1 2 3))", "3"},
        {"(pair (makeset 1) nil)", "(S{1} ())"},
        {"(plusq (list 1 2 3) (makeff (3 9) (1 8)))", "(8 2 9)"},
        {"(plusq nil nil)", "()"},
        {"(CONC (list (list 1) nil (list 2 3)))", "(1 2 3)"},
        {"(seq x (from x (list 3 1 3)))", "(3 1 3)"},
        // right fold: element first, accumulator second
        {"(reduce 0 sub (list 10 3))", "7"},
        {"(reduce nil cons (list 1 2))", "(1 2)"},
        {"(reduce nil cons (makeset 3 1 3))", "(3 1)"},
        {"(reduce 5 undefined-never-called nil)", "5"},
        // sets
        {"(makeset 1 2 1)", "S{1 2}"},
        {"(makeset nil 1 nil (list))", "S{() 1}"},
        {"(makeset (list 1 2) (list 1 2))", "S{(1 2)}"},
        {"(union (makeset 1 2) (makeset 2 3))", "S{1 2 3}"},
        {"(union nil (makeset 2 3))", "S{2 3}"},
        {"(union (makerel (1 2)) nil)", "R{(1 2)}"},
        {"(union nil (makerel (1 2)))", "R{(1 2)}"},
        {"(union (makerel (1 2)) (makerel (3 4) (1 2)))", "R{(1 2) (3 4)}"},
        {"(intersection (makeset 3 2 1) (makeset 1 2))", "S{2 1}"},
        {"(intersection (makeset 1) (makeset 2))", "()"},
        {"(intersection (makerel (1 2) (3 4)) (makerel (3 4)))", "R{(3 4)}"},
        {"(difference (makeset 3 2 1) (makeset 1))", "S{3 2}"},
        {"(difference (makerel (1 2) (3 4)) nil)", "R{(1 2) (3 4)}"},
        {"(UNION (makeset (makeset 1 2) (makeset 2 3) nil))", "S{1 2 3}"},
        {"(UNION nil)", "()"},
        {"(inseg 3)", "S{1 2 3}"},
        {"(inseg -2)", "()"},
        {"(set x (from x (list 3 1 3)))", "S{3 1}"},
        {"(card (makeset 1 2))", "2"},
        {"(the (makerel (1 2)))", "(1 2)"},
        {"(choice (makeset 5 6))", "5"},
        {"empty", "()"},
        // relations
        {"(makerel (1 2) (1 2) (1 3))", "R{(1 2) (1 3)}"},
        {"(dom (makerel (1 (quote a)) (2 (quote b)) (1 (quote c))))", "S{1 2}"},
        {"(ran (makerel (1 (quote a)) (2 (quote b)) (1 (quote a))))", "S{a b}"},
        {"(dom (makeff (1 2) (3 2)))", "S{1 3}"},
        {"(ran (makeff (1 2) (3 2)))", "S{2}"},
        {"(dr (makerel (1 2) (3 4) (1 5)) (makeset 1))", "R{(1 2) (1 5)}"},
        {"(dr (makeff (1 2) (3 4)) (makeset 3))", "F{(3 4)}"},
        {"(dr (makerel (1 2)) nil)", "()"},
        {"(ds (makerel (1 2) (3 4)) nil)", "R{(1 2) (3 4)}"},
        {"(ds (makeff (1 2) (3 4)) (makeset 3))", "F{(1 2)}"},
        {"(rel (pair x 1) (from x (list 1 2 1)))", "R{(1 1) (2 1)}"},
        {"(rel x (from x nil))", "()"},
        // mappings
        {"(makeff)", "()"},
        {"(makeff (1 2) (3 4))", "F{(1 2) (3 4)}"},
        {"(ff1 (pair x (quote a)) (from x (list 1 2 1)))", "F{(1 a) (2 a)}"},
        {"(ff1 y (from y (list (list 1 (quote a)) (list 1 (quote b)) (list 2 (quote c)))))",
         "F{(1 a) (2 c)}"},
        {"(ff x (makeset 1 2 3) (list x) (lt 1 x))", "F{(2 (2)) (3 (3))}"},
        {"(ff x (makeset 1 2) x)", "F{(1 1) (2 2)}"},
        {"(ff x nil x)", "()"},
        {"(ap (makeff (1 (quote a))) 1)", "a"},
        {"(ap (makeff (1 (quote a))) 2)", "()"},
        {"(ap (makeff (1 (quote a))) 2 (quote dflt))", "dflt"},
        {"(ap (makeff (1 (quote a))) 1 (hd nil))", "a"},
        {"(ap (makeff ((list 1) 5)) (list 1))", "5"},
        {"(ap nil 1)", "()"},
        {"(ap (list (quote a) (quote b) (quote c)) 2)", "b"},
        {"(plus (makeff (1 (quote a)) (2 (quote b))) (makeff (2 (quote c)) (3 (quote d))))",
         "F{(1 a) (2 c) (3 d)}"},
        {"(plus nil (makeff (1 2)))", "F{(1 2)}"},
        {"(plus (makeff (1 2)) nil)", "F{(1 2)}"},
        {"(plus (list 1 2 3) (makeff (2 9)))", "(1 9 3)"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(eval_shape(c.expression), c.expected) << c.expression;
    }
}

// The cases that must fail are checked in the script suite with their
// messages; here only that a refused body value gives no collection.
TEST_F(Collections, ComprehendedPairsAreChecked) {
    // A body value must be a list of exactly two elements: the cases try an integer, three
    // elements, one element and a two-element set. In the second case a good pair comes first, and
    // still no partial relation is returned.
    const char* refused[] = {
        "(ff1 x (from x (list 1 2)))",
        "(rel x (from x (list (list 1 2) (list 1 2 3))))",
        "(ff1 x (from x (list (list 1))))",
        "(rel x (from x (list (makeset 1 2))))",
    };
    // The comparison is with KX_NONE and not null, so an empty collection would not pass for a
    // refusal.
    for (const char* text : refused) EXPECT_EQ(libkxevalstr(text), KX_NONE) << text;
}

// The cell at a 1-based position of a chain.
Node* cell_at(Node* chain, int position) {
    // Returns null when the chain has fewer cells than asked for; callers that follow the cell
    // have to allow for that.
    while (chain != nullptr && position > 1) {
        chain = chain->second.node;
        --position;
    }
    return chain;
}

// Compares addresses, not values: a copied cell with the same element is not a cell of the chain.
bool is_cell_of(const Node* cell, const Node* chain) {
    for (const Node* c = chain; c != nullptr; c = c->second.node) {
        if (c == cell) return true;
    }
    return false;
}

// The test tells three things apart: the cells of a result, the element nodes they point to, and
// the pairs of relations and mappings. Cells and pairs must be new, while elements, keys and
// values must be the source's own nodes.
TEST_F(Collections, ArgumentsAreNeitherChangedNorCopied) {
    // The four sources stay bound to symbols for the whole test, so the node pointers compared
    // below remain valid while further expressions are evaluated.
    Node* s = bind("coll-s", "(list 1 (list 2) 3)");
    Node* m = bind("coll-m", "(makeff (1 (quote a)) (2 (quote b)))");
    Node* r = bind("coll-r", "(makerel (1 (quote a)) (2 (quote b)))");
    Node* a = bind("coll-a", "(makeset 3 (list 4) 5)");
    const std::string before = shape(s) + shape(m) + shape(r) + shape(a);

    // Results in new cells holding the argument's own element nodes: the
    // element at `position` of the result is element `source_position` of
    // the source.
    struct Shared {
        const char* expression;
        Node* source;
        int source_position;
        int position;
    };
    // In the append case the second copy starts after three elements, so position 5 holds element
    // 2 of the source; it shows that the last argument gets new cells too. In the dom case element
    // 2 of the list is the only key, so it comes first.
    const Shared shared[] = {
        {"(reverse coll-s)", s, 2, 2},
        {"(append coll-s coll-s)", s, 2, 5},
        {"(elems coll-s)", s, 2, 2},
        {"(plusq coll-s (makeff (3 7)))", s, 2, 2},
        {"(CONC (list coll-s))", s, 2, 2},
        {"(union coll-a coll-a)", a, 2, 2},
        {"(intersection coll-a coll-a)", a, 2, 2},
        {"(difference coll-a (makeset 5))", a, 2, 2},
        {"(union coll-r nil)", r, 2, 2},
        {"(dom (makerel ((hd (tl coll-s)) 1)))", s, 2, 1},
    };
    for (const Shared& c : shared) {
        Node* result = libkxevalstr(c.expression);
        ASSERT_NE(result, KX_NONE) << c.expression;
        Node* cell = cell_at(result, c.position);
        ASSERT_NE(cell, nullptr) << c.expression;
        // Both halves are needed: the cell must lie outside the source chain, while the element in
        // it must be the very node found there.
        EXPECT_FALSE(is_cell_of(cell, c.source)) << c.expression;
        EXPECT_EQ(cell->first.node, cell_at(c.source, c.source_position)->first.node) << c.expression;
    }

    // Results that hold new pairs of the source's key and value nodes.
    const char* repaired[] = {"(plus coll-m nil)", "(dr coll-r (makeset 1 2))", "(ds coll-r nil)",
                              "(plus coll-m (makeff (3 3)))"};
    // Runs parallel to the expressions above: entry i is the source whose second pair is compared
    // with the second pair of result i. Each expression keeps that pair in second place.
    const Node* sources[] = {m, r, r, m};
    for (int i = 0; i < 4; ++i) {
        Node* result = libkxevalstr(repaired[i]);
        ASSERT_NE(result, KX_NONE) << repaired[i];
        Node* mine = cell_at(result, 2)->first.node;
        Node* theirs = cell_at(const_cast<Node*>(sources[i]), 2)->first.node;
        // The pair itself has to be new because an override replaces the value inside it; a shared
        // pair would carry the change back into the source. Key and value nodes are only pointed
        // to and stay shared.
        EXPECT_NE(mine, theirs) << repaired[i];
        EXPECT_EQ(mine->first.node, theirs->first.node) << repaired[i];
        EXPECT_EQ(mine->second.node->first.node, theirs->second.node->first.node) << repaired[i];
    }

    // Overriding a key replaces the value in the copy only.
    EXPECT_EQ(eval_shape("(plus coll-m (makeff (2 (quote z))))"), "F{(1 a) (2 z)}");
    // The texts taken before the first operation must come out again, which covers the kinds,
    // elements and order of all four sources at once.
    EXPECT_EQ(shape(s) + shape(m) + shape(r) + shape(a), before);
}

// cons makes one new cell in front of the list and tl returns the list's second cell, so neither
// copies the rest. These cells belong to several lists at once, unlike those of append or reverse,
// and a change made in place would show in each of them.
TEST_F(Collections, ConsAndTailShareTheRest) {
    Node* s = bind("coll-t", "(list 2 3)");
    Node* c = libkxevalstr("(cons 1 coll-t)");
    ASSERT_NE(c, KX_NONE);
    EXPECT_EQ(c->second.node, s);
    EXPECT_EQ(libkxevalstr("(tl coll-t)"), s->second.node);
    EXPECT_EQ(libkxevalstr("(hd coll-t)"), s->first.node);
    EXPECT_EQ(libkxevalstr("(nth 2 coll-t)"), s->second.node->first.node);
}

// The symbols named by one blank and by two blanks must hold the same nodes after a fold as before
// it. The nested case gives 2 + 3 = 5 inside and 1 + 5 = 6 outside.
TEST_F(Collections, ReduceLeavesTheFoldSymbolsAsTheyWere) {
    Node* one = xlenter(" ");
    Node* two = xlenter("  ");
    Node* before_one = kx::symbol_value(one);
    Node* before_two = kx::symbol_value(two);
    EXPECT_EQ(eval_shape("(reduce nil cons (list 1 2 3))"), "(1 2 3)");
    EXPECT_EQ(eval_shape("(reduce 0 add (list 1 (reduce 0 add (list 2 3))))"), "6");
    EXPECT_EQ(kx::symbol_value(one), before_one);
    EXPECT_EQ(kx::symbol_value(two), before_two);
    // The fold fails in add on the symbol x, so this checks that the two symbols also get their
    // values back when an error cuts the fold short.
    EXPECT_EQ(libkxevalstr("(reduce 0 add (list 1 (quote x)))"), KX_NONE);
    EXPECT_EQ(kx::symbol_value(one), before_one);
    EXPECT_EQ(kx::symbol_value(two), before_two);
}

TEST_F(Collections, LongChainsSurviveCollection) {
    // Large enough to need several segments while the chains are built.
    EXPECT_EQ(eval_shape("(card (union (inseg 1500) (elems (reverse (seq x (from x (inseg 1500)))))))"), "1500");
    // The numbers 1 to 2000 sum to 2000 * 2001 / 2 = 2001000. CONC joins them with the reversed
    // indexes of an equally long list, the same numbers again, which doubles the sum to 4002000; a
    // lost or damaged cell would change it.
    EXPECT_EQ(eval_shape("(reduce 0 add (CONC (list (seq x (from x (inseg 2000))) "
                         "(reverse (inds (seq x (from x (inseg 2000))))))))"),
              "4002000");
}

}  // namespace
