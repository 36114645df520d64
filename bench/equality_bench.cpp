// equality_bench.cpp - node_equal on separately built equal values: lists
// compare cell by cell, sets and mappings match every element of one against
// the elements of the other, whatever their order.
#include "bench_env.h"
#include "store/equality.h"

namespace {

struct Operands {
    Node* left;
    Node* right;
};

// Two values made from the texts, held for the case; the case is skipped
// unless they are equal, so that it times a whole comparison.
bool held_equal_pair(benchmark::State& state, const std::string& left, const std::string& right, Operands& out) {
    kxbench::ensure_started();
    out = {kxbench::held_value(left), kxbench::held_value(right)};
    if (kx::node_equal(out.left, out.right)) return true;
    state.SkipWithError("the two values are not equal");
    return false;
}

void release(const Operands& operands) {
    kxRelease(operands.left);
    kxRelease(operands.right);
}

void time_comparison(benchmark::State& state, const Operands& operands, int64_t elements) {
    for (auto _ : state) benchmark::DoNotOptimize(kx::node_equal(operands.left, operands.right));
    state.SetItemsProcessed(state.iterations() * elements);
    release(operands);
}

std::string n_of(const benchmark::State& state) { return std::to_string(state.range(0)); }

void BM_NodeEqualLists(benchmark::State& state) {
    const std::string text = "(seq (mul x 3) (from x (inseg " + n_of(state) + ")))";
    Operands operands{};
    if (held_equal_pair(state, text, text, operands)) time_comparison(state, operands, state.range(0));
}
BENCHMARK(BM_NodeEqualLists)->Arg(1000)->Arg(10000);

void BM_NodeEqualSetsSameOrder(benchmark::State& state) {
    const std::string text = "(inseg " + n_of(state) + ")";
    Operands operands{};
    if (held_equal_pair(state, text, text, operands)) time_comparison(state, operands, state.range(0));
}
BENCHMARK(BM_NodeEqualSetsSameOrder)->Arg(100)->Arg(1000);

void BM_NodeEqualSetsReversed(benchmark::State& state) {
    const std::string n = n_of(state);
    Operands operands{};
    if (held_equal_pair(state, "(inseg " + n + ")", "(elems (reverse (seq x (from x (inseg " + n + ")))))", operands))
        time_comparison(state, operands, state.range(0));
}
BENCHMARK(BM_NodeEqualSetsReversed)->Arg(100)->Arg(1000)->Arg(10000);

// Sets of sets: every inner comparison is itself an unordered match.
void BM_NodeEqualNestedSets(benchmark::State& state) {
    const std::string n = n_of(state);
    const std::string left = "(set (makeset x (add x 1) (add x 2)) (from x (inseg " + n + ")))";
    const std::string right =
        "(elems (reverse (seq (makeset (add x 2) x (add x 1)) (from x (inseg " + n + ")))))";
    Operands operands{};
    if (held_equal_pair(state, left, right, operands)) time_comparison(state, operands, state.range(0));
}
BENCHMARK(BM_NodeEqualNestedSets)->Arg(100)->Arg(300);

void BM_NodeEqualMappingsReversed(benchmark::State& state) {
    const std::string n = n_of(state);
    const std::string left = "(ff1 (makeseq x (mul x 3)) (from x (inseg " + n + ")))";
    const std::string right = "(ff1 (makeseq (sub " + std::to_string(state.range(0) + 1) + " x) (mul (sub " +
                              std::to_string(state.range(0) + 1) + " x) 3)) (from x (inseg " + n + ")))";
    Operands operands{};
    if (held_equal_pair(state, left, right, operands)) time_comparison(state, operands, state.range(0));
}
BENCHMARK(BM_NodeEqualMappingsReversed)->Arg(100)->Arg(1000)->Arg(10000);

}  // namespace
