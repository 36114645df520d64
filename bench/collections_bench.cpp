// collections_bench.cpp - equality and hashing of sets, and the set,
// relation and mapping primitives whose searches go through an index, on
// growing sizes. Each primitive runs as a host drives it: a form read once,
// evaluated again and again.
#include <benchmark/benchmark.h>

#include <string>

#include "bench_env.h"
#include "kowlix.h"
#include "store/equality.h"
#include "store/node_hash.h"
#include "store/store.h"

namespace {

// Every case makes its values when it starts, so the start-up it runs in
// may be the shared one or a fresh one another case left behind.
void start_once() { kxbench::ensure_started(); }

// Evaluates definitions, then returns the form, read and held.
Node* prepare(const std::string& definitions, const std::string& form) {
    start_once();
    if (!definitions.empty() && libkxevalstr(definitions.c_str()) == KX_NONE) return nullptr;
    Node* read = str2sexp(("(quote " + form + ")").c_str());  // str2sexp evaluates what it reads
    kxKeep(read);
    return read;
}

void run(benchmark::State& state, const std::string& definitions, const std::string& form) {
    Node* read = prepare(definitions, form);
    if (read == nullptr || read == KX_NONE) {
        state.SkipWithError("the definitions failed");
        return;
    }
    if (libkxeval(read) == KX_NONE) state.SkipWithError("the form failed");
    for (auto _ : state) benchmark::DoNotOptimize(libkxeval(read));
    kxRelease(read);
    state.SetComplexityN(state.range(0));
}

std::string n_of(const benchmark::State& state) { return std::to_string(state.range(0)); }

// Two sets of the integers 1..n, one built in reverse.
std::string two_sets(const benchmark::State& state) {
    const std::string n = n_of(state);
    return "(progn (def A (inseg " + n + ")) (def B (elems (reverse (seq x (from x A))))))";
}

void BM_NodeEqualSets(benchmark::State& state) {
    start_once();
    libkxevalstr(two_sets(state).c_str());
    Node* a = kx::symbol_value(xlenter("A"));
    Node* b = kx::symbol_value(xlenter("B"));
    for (auto _ : state) benchmark::DoNotOptimize(kx::node_equal(a, b));
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_NodeEqualSets)->RangeMultiplier(4)->Range(4, 1024)->Complexity();

void BM_NodeHashSet(benchmark::State& state) {
    start_once();
    libkxevalstr(two_sets(state).c_str());
    Node* a = kx::symbol_value(xlenter("A"));
    for (auto _ : state) benchmark::DoNotOptimize(kx::node_hash(a));
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_NodeHashSet)->RangeMultiplier(4)->Range(4, 4096)->Complexity();

// A pair of small lists, the elements of relations and mappings.
void BM_NodeHashPair(benchmark::State& state) {
    start_once();
    libkxevalstr("(def P (list 17 (list \"key\" 3)))");
    Node* p = kx::symbol_value(xlenter("P"));
    for (auto _ : state) benchmark::DoNotOptimize(kx::node_hash(p));
}
BENCHMARK(BM_NodeHashPair);

// Normalising: n integers, each value twice.
void BM_Elems(benchmark::State& state) {
    run(state, "(def L (seq (rem x " + std::to_string(state.range(0) / 2 + 1) + ") (from x (inseg " + n_of(state) + "))))",
        "(elems L)");
}
BENCHMARK(BM_Elems)->DenseRange(4, 32, 4)->RangeMultiplier(4)->Range(64, 4096)->Complexity();

// Normalising pairs: a relation of n pairs, each twice.
void BM_Rel(benchmark::State& state) {
    run(state, "(def L (seq (rem x " + std::to_string(state.range(0) / 2 + 1) + ") (from x (inseg " + n_of(state) + "))))",
        "(rel (makeseq x (add x 1)) (from x L))");
}
BENCHMARK(BM_Rel)->DenseRange(4, 32, 4)->RangeMultiplier(4)->Range(64, 4096)->Complexity();

void BM_Union(benchmark::State& state) { run(state, two_sets(state), "(union A B)"); }
BENCHMARK(BM_Union)->DenseRange(4, 32, 4)->RangeMultiplier(4)->Range(64, 4096)->Complexity();

void BM_Intersection(benchmark::State& state) { run(state, two_sets(state), "(intersection A B)"); }
BENCHMARK(BM_Intersection)->DenseRange(4, 32, 4)->RangeMultiplier(4)->Range(64, 4096)->Complexity();

// One small set against a large one: too few questions for an index.
void BM_IntersectionOfFew(benchmark::State& state) { run(state, two_sets(state), "(intersection (makeset 1 2 3) B)"); }
BENCHMARK(BM_IntersectionOfFew)->RangeMultiplier(4)->Range(16, 4096)->Complexity();

// The same set asked about again and again: its index is kept.
void BM_Member(benchmark::State& state) { run(state, two_sets(state), "(member 3 B)"); }
BENCHMARK(BM_Member)->DenseRange(4, 32, 4)->RangeMultiplier(4)->Range(64, 4096)->Complexity();

void BM_Ap(benchmark::State& state) {
    run(state, "(def F (ff1 (makeseq x (mul x 2)) (from x (inseg " + n_of(state) + "))))", "(ap F 3)");
}
BENCHMARK(BM_Ap)->DenseRange(4, 32, 4)->RangeMultiplier(4)->Range(64, 4096)->Complexity();

// Override of a mapping by another of the same size, half the keys shared.
void BM_Plus(benchmark::State& state) {
    const std::string n = n_of(state);
    run(state,
        "(progn (def F (ff1 (makeseq x x) (from x (inseg " + n + ")))) (def G (ff1 (makeseq (add x (div " + n +
            " 2)) x) (from x (inseg " + n + ")))))",
        "(plus F G)");
}
BENCHMARK(BM_Plus)->DenseRange(4, 32, 4)->RangeMultiplier(4)->Range(64, 4096)->Complexity();

}  // namespace
