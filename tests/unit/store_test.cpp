// store_test.cpp - the node store, the collector and the binding stack.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <limits>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "interp_env.h"
#include "store/heap_check.h"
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

// Every name start-up registers, module by module, in registration order
// (special symbols before primitives). Modules marked pending may not be
// written yet: their names are then absent, but never out of order.
TEST_F(StoreTest, StartUpRegistersEveryNameInOrder) {
    struct Module {
        bool pending;
        std::vector<std::string> specials, prims;
    };
    const Module modules[] = {
        {false, {}, {"gc", "expand", "alloc", "mem"}},
        {false, {"    "}, {"load", "read"}},
        {false, {}, {"readf", "writef", "m2read", "m2write", "nwrite"}},
        {false, {}, {"pp", "ppn", "setpp"}},
        {false, {}, {"eval", "quote", "trace"}},
        {false, {}, {"print", "princ"}},
        {false, {}, {"SAVE", "LOAD"}},
        {false, {"ops", "obs", "from"}, {"lambda", "def", "defexp", "let", "PACK", "UNPACK"}},
        {false, {"TUP", "ALT", "EQ", "NIL", "ANY"},
         {"deftype", "is", "mactype", "ignlab", "gettype", "deffield", "tplus"}},
        {false,
         {"SUBR", "LIST", "SYM", "INT", "STR", "FPTR", "TYPE", "LABEL", "MACTYPE", "SET", "REL", "FF",
          "FUN"},
         {"while", "repeat", "progn", "prog1", "foreach", "!", "sh", "type"}},
        {false, {"true", "false"},
         {"and", "or", "not", "eq", "neq", "equal", "nequal", "leq", "lt", "geq", "gt", "ALL", "EXIST",
          "EXIST1", "atom", "if", "cond"}},
        {false, {}, {"add", "sub", "mul", "div", "rem", "min", "max", "abs", "rand"}},
        {false, {}, {"strlen", "strcat", "substr", "ascii", "chr", "atoi", "itoa", "symstr", "strsym"}},
        {false, {"stdin", "stdout"}, {"fopen", "fclose", "popen", "pclose", "getc", "putc", "fgets", "fputs"}},
        {false, {" ", "  "},
         {"list", "makeseq", "null", "length", "append", "reverse", "cons", "hd", "head", "tl", "tail",
          "elems", "inds", "nth", "el", "plusq", "CONC", "seq", "reduce", "pair", "first", "second",
          "third", "fourth", "fifth", "p1", "p2", "p3", "p4", "p5", "p6", "p7"}},
        {false, {"empty"},
         {"makeset", "union", "intersection", "difference", "member", "subset", "card", "isempty", "the",
          "choice", "UNION", "set", "inseg"}},
        {false, {}, {"makerel", "dom", "ran", "dr", "rel", "ds"}},
        {false, {}, {"makeff", "ff", "ff1", "ap", "plus"}},
    };
    // The system-symbol chain holds the newest symbol first.
    std::vector<std::string> actual;
    for (Node* c = system_symbols; c != nullptr; c = c->second.node) actual.insert(actual.begin(), c->first.node->first.text);
    std::set<std::string> present(actual.begin(), actual.end());

    std::vector<std::string> expected = {"oblist"};
    std::set<std::string> prims;
    for (const Module& m : modules) {
        if (m.pending && present.count(m.prims.front()) == 0) continue;
        for (const auto& n : m.specials) expected.push_back(n);
        for (const auto& n : m.prims) {
            expected.push_back(n);
            prims.insert(n);
        }
    }
    EXPECT_EQ(actual, expected);
    for (const std::string& n : prims) {
        Node* value = symbol_value(xlenter(n.c_str()));
        ASSERT_NE(value, nullptr) << n;
        EXPECT_EQ(value->kind, SUBR) << n;
    }
    // `bless` is the first symbol made after the snapshot, by the prelude loader.
    Node* after = oblist_symbol->second.node;
    while (after->second.node != system_symbols) after = after->second.node;
    EXPECT_STREQ(after->first.node->first.text, "bless");
    EXPECT_FALSE(is_system_symbol("bless"));
    EXPECT_TRUE(is_system_symbol("mem"));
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
    // "nil" names no symbol: the primitive is made and bound to nothing.
    EXPECT_EQ(xlsubr("nil", [](Node*) -> Node* { return nullptr; })->kind, SUBR);
    EXPECT_EQ(xlenter("nil"), nullptr);
}

TEST_F(StoreTest, FailedInterningLeavesNoEmptyCellInTheSymbolList) {
    xlsubr("exhaust-then-intern", [](Node*) -> Node* {
        // With segments of no cells a collection cannot add any. Filling the
        // store collects only when it must (the stress mode would collect
        // at each of its thousands of allocations).
        struct Restore {
            int32_t allocate = store_counters.allocate;
            int32_t stress = gc_stress_period;
            ~Restore() {
                store_counters.allocate = allocate;
                gc_stress_period = stress;
            }
        } restore;
        store_counters.allocate = 0;
        gc_stress_period = 0;
        collect();
        ChainBuilder hold;
        while (store_counters.free_nodes > 1) hold.append(nullptr);
        xlenter("never-interned");  // takes the last cell, then fails
        return nullptr;
    });
    testing::internal::CaptureStderr();
    EXPECT_EQ(libkxevalstr("(exhaust-then-intern)"), KX_NONE);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "\nerror: insufficient node space\n0 - (exhaust-then-intern)\n");
    for (Node* c = oblist_symbol->second.node; c != nullptr; c = c->second.node)
        ASSERT_NE(c->first.node, nullptr);
    EXPECT_STREQ(symbol_name(xlenter("never-interned")), "never-interned");
}

TEST_F(StoreTest, ExpandAddsSegmentsOfTheAllocateSize) {
    const int32_t nodes = store_counters.nodes, segments = store_counters.segments;
    const int32_t previous = libkxevalstr("(alloc 1000)")->first.value;
    EXPECT_EQ(libkxevalstr("(expand 3)")->first.value, 3);
    EXPECT_GE(store_counters.segments - segments, 3);
    EXPECT_EQ(store_counters.nodes - nodes, 1000 * (store_counters.segments - segments));
    const std::string restore = "(alloc " + std::to_string(previous) + ")";
    EXPECT_EQ(libkxevalstr(restore.c_str())->first.value, 1000);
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

// A tree of lists, a long list of pairs and a deep nesting in first fields:
// the cells a collection keeps, with the marking's own stack and with none
// (every second field then left to pointer reversal).
TEST_F(StoreTest, MarkingKeepsEveryReachedCellWithOrWithoutItsStack) {
    const auto tree = [](auto& self, int depth) -> Node* {
        if (depth == 0) return make_int(depth);
        Protected left(self(self, depth - 1));
        Protected right(self(self, depth - 1));
        Protected rest(cons(right.get(), nullptr));
        return cons(left.get(), rest.get());
    };
    const auto count = [](auto& self, const Node* n) -> long {
        if (n == nullptr || n->kind != LIST) return n == nullptr ? 0 : 1;
        return 1 + self(self, n->first.node) + self(self, n->second.node);
    };
    // Built without the stress mode's collections: only the two below matter.
    const int32_t stress = gc_stress_period;
    gc_stress_period = 0;
    for (const std::size_t limit : {std::numeric_limits<std::size_t>::max(), std::size_t{0}, std::size_t{3}}) {
        SCOPED_TRACE("stack limit " + std::to_string(limit));
        Protected graph(tree(tree, 10));
        Protected pairs;
        for (int i = 0; i < 5000; ++i) {
            Protected pair(cons(make_int(i), nullptr));
            pair = cons(make_int(-i), pair.get());
            pairs = cons(pair.get(), pairs.get());
        }
        Protected deep;
        for (int i = 0; i < 20000; ++i) deep = cons(deep.get(), nullptr);
        graph = cons(graph.get(), cons(pairs.get(), cons(deep.get(), nullptr)));
        const long tree_cells = count(count, car(graph.get()));
        collect();
        const int32_t free_before = store_counters.free_nodes;
        const bool checking = heap_check_enabled;
        heap_check_enabled = true;
        mark_stack_limit = limit;
        collect();
        mark_stack_limit = std::numeric_limits<std::size_t>::max();
        heap_check_enabled = checking;
        EXPECT_EQ(store_counters.free_nodes, free_before);  // nothing reached was freed
        EXPECT_EQ(count(count, car(graph.get())), tree_cells);
        long total = 0;
        for (const Node* p = car(cdr(graph.get())); p != nullptr; p = cdr(p))
            total += car(car(p))->first.value + car(cdr(car(p)))->first.value;
        EXPECT_EQ(total, 0);
        int depth = 0;
        for (const Node* c = car(cdr(cdr(graph.get()))); c != nullptr; c = c->first.node) ++depth;
        EXPECT_EQ(depth, 20000);
    }
    gc_stress_period = stress;
}

// Copying a chain takes cells off the free list in runs: a copy longer than
// a run and than the free list (so that it collects halfway) keeps every
// element (or pair) in order, and the free count stays that of the list.
TEST_F(StoreTest, AppendingAChainCopiesEveryElementAcrossRunsAndCollections) {
    const int32_t stress = gc_stress_period;
    gc_stress_period = 0;
    const bool checking = heap_check_enabled;
    heap_check_enabled = true;
    // The elements 1..5000, and the pairs (i -i) of them.
    Protected elements;
    Protected pairs;
    for (int i = 5000; i > 0; --i) {
        elements = cons(make_int(i), elements.get());
        Protected right(cons(make_int(-i), nullptr));
        Protected pair(cons(make_int(i), right.get()));
        pairs = cons(pair.get(), pairs.get());
    }
    for (const bool copying_pairs : {false, true}) {
        for (const bool started : {false, true}) {
            SCOPED_TRACE(std::string(copying_pairs ? "pairs" : "elements") +
                         (started ? ", after one element" : ", into an empty builder"));
            collect();
            const int32_t collections = store_counters.collections;
            // Leave fewer free cells than the copy needs.
            ChainBuilder filler;
            while (store_counters.free_nodes > 3000) filler.append(nullptr);
            ChainBuilder out;
            if (started) out.append(copying_pairs ? nullptr : make_int(0), SET);
            if (copying_pairs)
                out.append_pair_copies(pairs.get(), SET);
            else
                out.append_elements(elements.get(), SET);
            EXPECT_GT(store_counters.collections, collections);
            EXPECT_EQ(out.head()->kind, SET);
            int expected = started ? 0 : 1;
            const Node* original = pairs.get();
            for (const Node* c = out.head(); c != nullptr; c = c->second.node, ++expected) {
                if (c != out.head()) {
                    ASSERT_EQ(c->kind, LIST);
                }
                if (expected == 0) continue;
                if (!copying_pairs) {
                    ASSERT_EQ(c->first.node->first.value, expected);
                    continue;
                }
                // A new pair of new cells, holding the very nodes of the old one.
                const Node* pair = c->first.node;
                ASSERT_NE(pair, original->first.node);
                ASSERT_EQ(pair->kind, LIST);
                ASSERT_EQ(pair->first.node, original->first.node->first.node);
                ASSERT_EQ(pair->second.node->kind, LIST);
                ASSERT_EQ(pair->second.node->first.node, original->first.node->second.node->first.node);
                ASSERT_EQ(pair->second.node->second.node, nullptr);
                original = original->second.node;
            }
            EXPECT_EQ(expected, 5001);
            EXPECT_EQ(out.tail()->second.node, nullptr);
            collect();  // the heap check compares the free list with its count
        }
    }
    heap_check_enabled = checking;
    gc_stress_period = stress;
}

TEST_F(StoreTest, BindingsAreSimultaneousAndUnwindRestores) {
    Node* x = xlenter("bx");
    Node* y = xlenter("by");
    set_symbol_value(x, make_int(1));
    set_symbol_value(y, make_int(2));
    const BindingMark mark = binding_mark();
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
    const BindingMark mark = binding_mark();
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

namespace {

// Runs body in a child process; returns its standard output and exit status.
template <class Body>
std::pair<std::string, int> in_child(Body body) {
    int fds[2];
    if (pipe(fds) != 0) return {"", -1};
    std::fflush(stdout);
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        dup2(fds[1], 1);
        body();
        std::fflush(stdout);
        _exit(99);
    }
    close(fds[1]);
    std::string out;
    char buf[256];
    ssize_t n;
    while ((n = read(fds[0], buf, sizeof buf)) > 0) out.append(buf, static_cast<std::size_t>(n));
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    return {out, WIFEXITED(status) ? WEXITSTATUS(status) : -1};
}

TEST(CorruptStore, ReachingAnImpossibleKindEndsTheProcess) {
    kxtest::ensure_started();
    for (int32_t kind : {0, 11, 257, 999}) {
        auto [out, status] = in_child([kind] {
            Protected holder(cons(nullptr, nullptr));
            Node* bad = newnode(LIST);
            bad->kind = kind;
            holder->first.node = bad;
            collect();
        });
        EXPECT_EQ(out, "bad node type (" + std::to_string(kind) + ") found during left scan\n");
        EXPECT_EQ(status, 0);
    }
}

// The heap check finds each kind of broken invariant, says which, and ends
// the process.
TEST_F(StoreTest, HeapCheckStopsAtABrokenInvariant) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    heap_check_enabled = true;
    collect();  // a sound store passes
    const struct {
        const char* what;
        void (*corrupt)();
        const char* report;
    } cases[] = {
        {"counter", [] {
             collect();
             store_counters.free_nodes += 1;
             check_heap_after_collection();
         }, "free cells differ from \"Free nodes\""},
        {"chain", [] {
             Protected set(cons(make_int(1), nullptr));
             set->kind = SET;
             Protected list(cons(make_int(2), set.get()));
             collect();
         }, "chain goes on in a cell that is not LIST"},
        {"dangling", [] {
             Protected holder(cons(nullptr, nullptr));
             Node* gone = newnode(LIST);  // reachable from nothing: freed
             collect();
             holder->first.node = gone;
             check_heap_after_collection();
         }, "first field reaches a free cell"},
        {"protection", [] {
             Protected left_behind(make_int(3));
             check_stacks_between_evaluations();
         }, "protection stack not empty"},
        {"bindings", [] {
             push_binding(xlenter("heap-check-var"), nullptr);
             check_stacks_between_evaluations();
         }, "binding stack not empty"},
    };
    for (const auto& c : cases) EXPECT_DEATH(c.corrupt(), c.report) << c.what;
    heap_check_enabled = false;
}

}  // namespace
