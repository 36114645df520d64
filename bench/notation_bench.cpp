// notation_bench.cpp - the notation writer on large values, into a buffer
// large enough that nothing is cut.
#include <vector>

#include "bench_env.h"
#include "io/notation.h"

namespace {

struct Shape {
    const char* label;
    const char* expression;
};

// Each value has 10,000 scalars or so; mappings and relations break a line
// per pair, a sequence of sets nests one level.
const Shape kShapes[] = {
    {"set of integers", "(inseg 10000)"},
    {"sequence of strings", "(seq (strcat \"piece \" (itoa x)) (from x (inseg 10000)))"},
    {"mapping", "(ff1 (makeseq x (mul x 7)) (from x (inseg 5000)))"},
    {"relation", "(rel (makeseq (rem x 100) x) (from x (inseg 5000)))"},
    {"sequence of sets", "(seq (makeset x (add x 1) (add x 2) (add x 3)) (from x (inseg 2500)))"},
};

unsigned values_store = 0;
Node* values[std::size(kShapes)];

void BM_NotationOfLargeValue(benchmark::State& state) {
    kxbench::prepare_once(values_store, [] {
        for (std::size_t i = 0; i < std::size(kShapes); ++i) values[i] = kxbench::held_value(kShapes[i].expression);
    });
    const auto shape = static_cast<std::size_t>(state.range(0));
    std::vector<char> buffer(std::size_t{1} << 22);
    std::size_t length = 0;
    for (auto _ : state) {
        length = kx::notation_to_buffer(buffer.data(), buffer.size(), values[shape]);
        benchmark::DoNotOptimize(buffer.data());
    }
    if (length + 1 >= buffer.size()) state.SkipWithError("the buffer was too small: the text was cut");
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(length));
    state.SetLabel(kShapes[shape].label);
}
BENCHMARK(BM_NotationOfLargeValue)->DenseRange(0, std::size(kShapes) - 1)->Unit(benchmark::kMillisecond);

}  // namespace
