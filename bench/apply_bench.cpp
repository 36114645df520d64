// apply_bench.cpp - applying user functions: arguments evaluated, bound
// through the binding stack and the parameter records, the body evaluated.
// Each iteration evaluates one progn of kCalls calls, so that the entry
// point's own cost is spread over them.
#include "bench_env.h"

namespace {

constexpr int kCalls = 100;

unsigned functions_store = 0;

void define_functions() {
    kxbench::prepare_once(functions_store, [] {
        kxbench::held_value("(def f0 lambda () 0)");
        kxbench::held_value("(def f1 lambda (a) a)");
        kxbench::held_value("(def f3 lambda (a b c) c)");
        kxbench::held_value("(def f6 lambda (a b c d e f) f)");
        kxbench::held_value("(def outer lambda (a) (f1 (f1 a)))");
    });
}

// (progn CALL CALL ...), read once and held for the case.
Node* held_calls(const std::string& call) {
    std::string text = "(quote (progn";
    for (int i = 0; i < kCalls; ++i) text += " " + call;
    text += "))";
    return kxbench::held_value(text);
}

void time_calls(benchmark::State& state, const std::string& call) {
    define_functions();
    Node* form = held_calls(call);
    for (auto _ : state) benchmark::DoNotOptimize(libkxeval(form));
    kxRelease(form);
    state.SetItemsProcessed(state.iterations() * kCalls);
}

const char* const kCallOfArity[] = {"(f0)", "(f1 1)", "", "(f3 1 2 3)", "", "", "(f6 1 2 3 4 5 6)"};

void BM_ApplyUserFunction(benchmark::State& state) { time_calls(state, kCallOfArity[state.range(0)]); }
BENCHMARK(BM_ApplyUserFunction)->Arg(0)->Arg(1)->Arg(3)->Arg(6)->ArgName("arity");

// A function whose body applies another twice: three applications a call.
void BM_ApplyNestedUserFunctions(benchmark::State& state) { time_calls(state, "(outer 1)"); }
BENCHMARK(BM_ApplyNestedUserFunctions);

// The same form shape with a primitive, for comparison.
void BM_ApplyPrimitive(benchmark::State& state) { time_calls(state, "(add 1 2)"); }
BENCHMARK(BM_ApplyPrimitive);

}  // namespace
