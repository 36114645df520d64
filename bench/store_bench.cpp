// store_bench.cpp - allocation and collection beside a live structure.
#include "bench_env.h"
#include "store/store.h"

namespace {

// Allocating short-lived cells: a free-list pop, plus the collections the
// pool needs when it runs dry.
void BM_AllocateGarbage(benchmark::State& state) {
    kxbench::ensure_started();
    for (auto _ : state) {
        for (int i = 0; i < 1000; ++i) benchmark::DoNotOptimize(kx::cons(nullptr, nullptr));
    }
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_AllocateGarbage);

// Room for count more cells, so that building a large structure in a case's
// set-up does not collect after every segment.
void make_room(int64_t count) {
    const int64_t missing = count - kx::store_counters.free_nodes;
    if (missing > 0) kx::add_segment_of(static_cast<int32_t>(missing));
}

// One full collection with a live list of the given length. The sweep
// passes over the whole store, so each case has a store of its own that
// holds little more than the list.
void BM_CollectLiveList(benchmark::State& state) {
    kxbench::OwnStore own;
    make_room(state.range(0));
    kx::ChainBuilder chain;
    for (int64_t i = 0; i < state.range(0); ++i) chain.append(nullptr);
    for (auto _ : state) kx::collect();
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_CollectLiveList)->Arg(1000)->Arg(10000)->Arg(100000)->Arg(1000000);

// One full collection with a live binary tree of the given depth, two-element
// lists down to the empty leaves: the marking goes down both fields. A store
// of its own, as for the list.
void BM_CollectLiveTree(benchmark::State& state) {
    kxbench::OwnStore own;
    kxbench::held_value("(def make_tree lambda (d) (if (eq d 0) nil (list (make_tree (sub d 1)) (make_tree (sub d 1)))))");
    make_room(int64_t{4} << state.range(0));
    Node* tree = kxbench::held_value("(make_tree " + std::to_string(state.range(0)) + ")");
    for (auto _ : state) kx::collect();
    kxRelease(tree);
    state.SetItemsProcessed(state.iterations() * (int64_t{2} << state.range(0)));
}
BENCHMARK(BM_CollectLiveTree)->Arg(10)->Arg(14)->Arg(17);

// The collections per iteration and the store's size, as the case's counters.
void count_collections(benchmark::State& state, int32_t collections_before) {
    state.counters["collections"] =
        benchmark::Counter(kx::store_counters.collections - collections_before, benchmark::Counter::kAvgIterations);
    state.counters["store_cells"] = kx::store_counters.nodes;
}

// Short-lived cells beside a live list that a fresh store grew to hold, under
// each growth rule: how often the pool runs dry, and what each collection
// costs, depend on the room the rule left.
void BM_AllocateBesideLiveList(benchmark::State& state) {
    kxbench::OwnStore own;
    const int policy = static_cast<int>(state.range(1));
    kxbench::GrowthRule rule(policy);
    kx::ChainBuilder live;
    for (int64_t i = 0; i < state.range(0); ++i) live.append(nullptr);
    const int32_t collections_before = kx::store_counters.collections;
    for (auto _ : state) {
        for (int i = 0; i < 1000; ++i) benchmark::DoNotOptimize(kx::cons(nullptr, nullptr));
    }
    count_collections(state, collections_before);
    state.SetItemsProcessed(state.iterations() * 1000);
    state.SetLabel(kxbench::growth_label(policy));
}
BENCHMARK(BM_AllocateBesideLiveList)
    ->ArgsProduct({{0, 10000, 100000}, {KX_GROWTH_STRICT, KX_GROWTH_ROOMY}})
    ->ArgNames({"live", "policy"});

// Building a live list from a fresh store, the store growing as its rule
// says: every cell stays reachable, so every collection frees nothing.
void BM_GrowStoreForLiveList(benchmark::State& state) {
    kxbench::OwnStore own;
    const int policy = static_cast<int>(state.range(1));
    int32_t collections = 0;
    for (auto _ : state) {
        state.PauseTiming();
        kxbench::start_fresh();
        kxbench::GrowthRule rule(policy);
        const int32_t before = kx::store_counters.collections;
        state.ResumeTiming();
        kx::ChainBuilder live;
        for (int64_t i = 0; i < state.range(0); ++i) live.append(nullptr);
        collections += kx::store_counters.collections - before;
    }
    state.counters["collections"] = benchmark::Counter(collections, benchmark::Counter::kAvgIterations);
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.SetLabel(kxbench::growth_label(policy));
}
BENCHMARK(BM_GrowStoreForLiveList)
    ->ArgsProduct({{10000, 30000, 100000}, {KX_GROWTH_STRICT, KX_GROWTH_ROOMY}})
    ->ArgNames({"live", "policy"})
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

}  // namespace
