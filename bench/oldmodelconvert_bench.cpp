// Converting 2.x models of growing size: N declarations (half parameters,
// half variables) and an equation for each variable, from 10 000 to
// 1 000 000. The time should grow as N, a flat time per declaration across
// the sizes, not faster.
// Run as: oldmodelconvert_bench --benchmark_counters_tabular=true

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "benchfiles.h"
#include "compatibility/compatibility.h"

namespace {

std::string WriteModel(long declarations)
{
    const std::string file = bench::WorkDir("oldmodelconvert_bench") + "/big" + std::to_string(declarations) + ".sf3";
    std::ofstream out(file);
    const long half = declarations / 2;
    out << "class big version 1\nparameters\n";
    for (long i = 0; i < half; ++i) out << "  real p" << i << "\n";
    out << "variables\n";
    for (long i = 0; i < half; ++i) out << "  real v" << i << "\n";
    out << "equations\n";
    for (long i = 0; i < half; ++i) out << "  v" << i << " = 2 * p" << i << "\n";
    return file;
}

void BM_ConvertModel(benchmark::State& state)
{
    const long declarations = static_cast<long>(state.range(0));
    setenv("KORVEX_PROFILE", (bench::WorkDir("oldmodelconvert_bench") + "/profile.ini").c_str(), 1);
    const std::string file = WriteModel(declarations);
    for (auto _ : state) {
        const char* text = ConvertModel(file.c_str());
        if (!text || !std::strstr(text, "v0 = 2 * p0")) state.SkipWithError("the model was not converted");
        benchmark::DoNotOptimize(text);
        ClearModelDescription();
    }
    state.SetComplexityN(declarations);
    state.counters["time_per_declaration"] = benchmark::Counter(
        static_cast<double>(declarations), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

}  // namespace

BENCHMARK(BM_ConvertModel)
    ->Arg(10000)
    ->Arg(100000)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

BENCHMARK_MAIN();
