// reader_bench.cpp - reading one long text: a quoted list of many tokens of
// one sort, read and handed back by the entry point (quote evaluates to the
// list read). Two lengths, to show how the time grows with the text.
#include "bench_env.h"

namespace {

enum Sort { kIntegers, kStrings, kSymbols, kNestedLists };

const char* const kSortName[] = {"integers", "strings", "symbols", "nested lists"};

std::string token(Sort sort, int i) {
    switch (sort) {
        case kIntegers: return std::to_string(i * 7919);
        case kStrings: return "\"piece " + std::to_string(i) + "\"";
        case kSymbols: return "name" + std::to_string(i % 100);
        case kNestedLists: return "((" + std::to_string(i) + " a) (b (c)))";
    }
    return "";
}

void BM_ReadLongText(benchmark::State& state) {
    kxbench::ensure_started();
    const auto sort = static_cast<Sort>(state.range(0));
    std::string text = "(quote (";
    for (int64_t i = 0; i < state.range(1); ++i) text += token(sort, static_cast<int>(i)) + " ";
    text += "))";
    if (libkxevalstr(text.c_str()) == KX_NONE) {
        state.SkipWithError("the text does not read");
        return;
    }
    for (auto _ : state) benchmark::DoNotOptimize(libkxevalstr(text.c_str()));
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
    state.SetLabel(kSortName[sort]);
}
BENCHMARK(BM_ReadLongText)
    ->ArgsProduct({benchmark::CreateDenseRange(kIntegers, kNestedLists, 1), {1000, 4000}})
    ->ArgNames({"sort", "tokens"})
    ->Unit(benchmark::kMillisecond);

}  // namespace
