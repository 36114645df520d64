// symbols_bench.cpp - xlenter of a name already entered: the walk of the
// symbol list, newest symbols first.
#include "bench_env.h"

namespace {

// The name at the front of the list: the last one entered.
void BM_InternNewestName(benchmark::State& state) {
    kxbench::ensure_started();
    xlenter("bench_newest");
    for (auto _ : state) benchmark::DoNotOptimize(xlenter("bench_newest"));
}
BENCHMARK(BM_InternNewestName);

// A name the first module entered, near the end of the list, behind the
// given number of symbols a program entered after start-up (in a store of
// its own, so that other cases keep a short list).
void BM_InternEarlyName(benchmark::State& state) {
    kxbench::OwnStore own;
    for (int64_t i = 0; i < state.range(0); ++i) xlenter(("user_name_" + std::to_string(i)).c_str());
    for (auto _ : state) benchmark::DoNotOptimize(xlenter("gc"));
}
BENCHMARK(BM_InternEarlyName)->Arg(0)->Arg(1000)->Arg(10000);

}  // namespace
