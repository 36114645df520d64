// store_bench.cpp - allocation and collection beside a live structure.
#include <benchmark/benchmark.h>

#include "kowlix.h"
#include "store/store.h"

namespace {

void start_once() {
    static bool started = (libkxinit(0, nullptr), true);
    (void)started;
}

// Allocating short-lived cells: a free-list pop, plus the collections the
// pool needs when it runs dry.
void BM_AllocateGarbage(benchmark::State& state) {
    start_once();
    for (auto _ : state) {
        for (int i = 0; i < 1000; ++i) benchmark::DoNotOptimize(kx::cons(nullptr, nullptr));
    }
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_AllocateGarbage);

// One full collection with a live list of the given length.
void BM_CollectLiveList(benchmark::State& state) {
    start_once();
    kx::ChainBuilder chain;
    for (int64_t i = 0; i < state.range(0); ++i) chain.append(nullptr);
    for (auto _ : state) kx::collect();
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_CollectLiveList)->Arg(1000)->Arg(100000);

}  // namespace
