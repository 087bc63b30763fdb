// Reading model files (.l): generated mass chains (7 instructions a mass)
// and Lorenz-96 systems (4 a state) loaded through the exports, the time
// per instruction as the counter.
// Run as: modelload_bench --benchmark_counters_tabular=true

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <string>

#include <unistd.h>

#include "benchfiles.h"
#include "kernel/methods/integrationmethod.h"
#include "kernel/simulator.h"
#include "simulator/simulatorexports.h"
#include "simulator/model/modelexports.h"
#include "childprocess.h"

namespace {

// Times loading of generated models through the exported functions and reports the cost of one
// instruction. The file is generated first, so a failure there returns before a simulator exists
// to be cleared. The simulator gets its method, the model is tied to the simulator, and only then
// do the timed loads begin.
void BM_LoadModel(benchmark::State& state)
{
    // The first argument is 0 for the chain and 1 for Lorenz-96.
    const bool chain = state.range(0) == 0;
    const int n = static_cast<int>(state.range(1));
    const std::string& dir = bench::WorkDir("modelload_bench");
    setenv("KORVEX_PROFILE", (dir + "/profile.ini").c_str(), 1);
    const std::string file = GenerateModel(dir, chain ? "chain" : "lorenz96", n);
    if (file.empty()) {
        state.SkipWithError("cannot generate the model");
        return;
    }
    const int sim = CreateSimulator();
    SetIntegrationMethod(sim, CreateRungeKutta4(sim));
    const int model = CreateModelWithSimulator("load", sim);
    // A clock of its own, since the counter needs the total time as a number; it is read before
    // the clearing starts.
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        if (LoadModel(model, file.c_str()) != 1) {
            state.SkipWithError("the model did not load");
            break;
        }
    }
    const double ns = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count();
    ClearModel(model);
    ClearAllIntegrationMethods();
    ClearAllSimulators();
    // Must match what the generator emits per mass or state: 1000 masses count as 7000
    // instructions.
    const double instructions = (chain ? 7.0 : 4.0) * n;
    state.counters["instructions"] = instructions;
    state.counters["ns_per_instruction"] = ns / (static_cast<double>(state.iterations()) * instructions);
}
BENCHMARK(BM_LoadModel)
    ->ArgNames({"lorenz", "n"})
    ->Args({0, 1000})
    ->Args({0, 10000})
    ->Args({1, 1000})
    ->Args({1, 10000})
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
