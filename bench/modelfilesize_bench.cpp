// Reading model files (.l) of growing size: N unnamed cells, N named
// variables, or N instructions, from 10 000 to 1 000 000. The time should
// grow as N, a flat time per item across the sizes, not faster.
// Run as: modelfilesize_bench --benchmark_counters_tabular=true

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include "kernel/methods/integrationmethod.h"
#include "simulator/model/modelexports.h"
#include "simulator/simulatorexports.h"

namespace {

// Measures how the load time of a model file depends on its size, for three kinds of content. Each
// run writes a generated text to a file in a temporary directory, sets up a simulator with its
// method and a model, then times repeated loads of that file. The enumerators travel as integers
// through the first benchmark argument and are cast back, so the registration and the switch must
// agree on them.
enum Kind { UnnamedCells, NamedVariables, Instructions };

std::string ModelText(Kind kind, long n)
{
    std::string text = "Model size version 1\n";
    const std::string count = std::to_string(n);
    switch (kind) {
    case UnnamedCells:
        text += "#DUnnamed " + count + "\n";
        for (long i = 0; i < n; ++i) text += "#real\n";
        break;
    case NamedVariables:
        text += "#DVariable " + count + "\n";
        for (long i = 0; i < n; ++i) text += "#real v" + std::to_string(i) + "\n";
        break;
    case Instructions:
        text += "#DUnnamed 2\n#real\n#real\n#Edynamic " + count + "\n";
        // Even lines write U1 from U0 and odd ones add it back to U0, so two cells serve any
        // number of instructions.
        for (long i = 0; i < n; ++i) text += i % 2 ? "add U0 U0 U1\n" : "mul U1 U0 0.5\n";
        break;
    }
    return text;
}

void BM_LoadModelOfSize(benchmark::State& state)
{
    const Kind kind = static_cast<Kind>(state.range(0));
    const long n = static_cast<long>(state.range(1));
    // The library may call this function many times, so the static makes one directory per
    // process. mkdtemp replaces the X's in place, leaving the real name in pattern.
    static const std::string dir = [] {
        const std::string base = std::filesystem::temp_directory_path().string();
        std::string pattern = base + "/modelfilesize_bench_XXXXXX";
        return mkdtemp(pattern.data()) ? pattern : base;
    }();
    setenv("KORVEX_PROFILE", (dir + "/profile.ini").c_str(), 1);
    setenv("KORVEX_LOG_STDERR", "errors", 1);
    const std::string file = dir + "/size.l";
    std::ofstream(file) << ModelText(kind, n);
    const int sim = CreateSimulator();
    SetIntegrationMethod(sim, CreateRungeKutta4(sim));
    const int model = CreateModelWithSimulator("size", sim);
    for (auto _ : state) {
        if (LoadModel(model, file.c_str()) != 1) {
            state.SkipWithError("the model did not load");
            // Leaves the loop without returning, so the clearing below still runs.
            break;
        }
    }
    ClearModel(model);
    ClearAllIntegrationMethods();
    ClearAllSimulators();
    std::remove(file.c_str());
    state.SetComplexityN(n);
    // The rate is n times the iterations over the time, then inverted: loads of 10 ms for 10 000
    // items show as 1 µs.
    state.counters["time_per_item"] =
        benchmark::Counter(static_cast<double>(n), benchmark::Counter::kIsIterationInvariantRate |
                                                       benchmark::Counter::kInvert);
}
BENCHMARK(BM_LoadModelOfSize)
    ->ArgNames({"kind", "n"})
    ->ArgsProduct({{UnnamedCells, NamedVariables, Instructions}, {10000, 40000, 100000, 400000, 1000000}})
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
