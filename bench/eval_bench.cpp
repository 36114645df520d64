// eval_bench.cpp - evaluation through the entry point, as a host drives it.
#include "bench_env.h"

namespace {

// Times whole expression texts through libkxevalstr, so each iteration pays for reading the text
// as well as evaluating it.
unsigned fib_store = 0;

void define_fib() {
    kxbench::prepare_once(fib_store, [] {
        kxbench::held_value("(def fib lambda (n) (if (lt n 2) n (add (fib (sub n 1)) (fib (sub n 2)))))");
    });
}

void BM_Fib(benchmark::State& state) {
    define_fib();
    const std::string text = "(fib " + std::to_string(state.range(0)) + ")";
    for (auto _ : state) benchmark::DoNotOptimize(libkxevalstr(text.c_str()));
}
// By the recursion, n = 15 makes 1973 calls of fib and n = 20 makes 21891.
BENCHMARK(BM_Fib)->Arg(15)->Arg(20);

void BM_EvalSmallExpression(benchmark::State& state) {
    kxbench::ensure_started();
    // Three primitive calls, 12 + 8 = 20, so reading weighs more here than in BM_Fib.
    for (auto _ : state) benchmark::DoNotOptimize(libkxevalstr("(add (mul 3 4) (sub 10 2))"));
}
BENCHMARK(BM_EvalSmallExpression);

}  // namespace
