// eval_bench.cpp - evaluation through the entry point, as a host drives it.
#include <benchmark/benchmark.h>

#include "kowlix.h"

namespace {

void start_once() {
    static bool started = [] {
        libkxinit(0, nullptr);
        libkxevalstr("(def fib lambda (n) (if (lt n 2) n (add (fib (sub n 1)) (fib (sub n 2)))))");
        return true;
    }();
    (void)started;
}

void BM_Fib(benchmark::State& state) {
    start_once();
    const std::string text = "(fib " + std::to_string(state.range(0)) + ")";
    for (auto _ : state) benchmark::DoNotOptimize(libkxevalstr(text.c_str()));
}
BENCHMARK(BM_Fib)->Arg(15)->Arg(20);

void BM_EvalSmallExpression(benchmark::State& state) {
    start_once();
    for (auto _ : state) benchmark::DoNotOptimize(libkxevalstr("(add (mul 3 4) (sub 10 2))"));
}
BENCHMARK(BM_EvalSmallExpression);

}  // namespace
