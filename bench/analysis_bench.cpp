// analysis_bench.cpp - the window's analysis of the bundled sample table
// through the bridge, as rvz99 sends it: the model started once, the table
// read by (Init), then the analysis expression for two attributes.
#include <benchmark/benchmark.h>
#include <velapi.h>

#include <cstdlib>
#include <unistd.h>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// A working folder holding copies of the model and the sample table, removed at exit.
struct Folder {
    fs::path path = fs::temp_directory_path() / ("rvz99-bench-" + std::to_string(getpid()));
    ~Folder() {
        std::error_code ignored;
        fs::remove_all(path, ignored);
    }
};

void start_once() {
    static Folder scratch;
    static bool started = [] {
        const fs::path& folder = scratch.path;
        fs::create_directories(folder);
        for (const char* name : {"olap.met", "vendas.csv"})
            fs::copy_file(fs::path(RVZ99_DATA) / name, folder / name, fs::copy_options::overwrite_existing);
        fs::current_path(folder);
        setenv("PATH", (std::string(ANY2SEXP_DIR ":") + std::getenv("PATH")).c_str(), 1);
        velInit("olap.met");
        return true;
    }();
    (void)started;
}

std::vector<char> buffer(VEL_TEXT_SIZE);

void BM_Init(benchmark::State& state) {
    start_once();
    for (auto _ : state) kxtEval("(Init)", buffer.data());
}
BENCHMARK(BM_Init)->Unit(benchmark::kMillisecond)->Iterations(3);

const char* const kPairs[][2] = {{"Ano", "Região"}, {"Produto", "Vendedor"}, {"Região", "Vendedor"}};

void BM_AnalysisOfTwoAttributes(benchmark::State& state) {
    start_once();
    kxtEval("(Init)", buffer.data());
    const auto& pair = kPairs[state.range(0)];
    const std::string expression = std::string("(txt2File \"olap.txt\" (ffs2cnv ((rvz (makeset \"") + pair[0] +
                                   "\" \"" + pair[1] + "\" ) \"Vendas\" add 0 ) t)))";
    state.SetLabel(std::string(pair[0]) + "," + pair[1]);
    for (auto _ : state) kxtEval(expression.c_str(), buffer.data());
}
BENCHMARK(BM_AnalysisOfTwoAttributes)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

}  // namespace
