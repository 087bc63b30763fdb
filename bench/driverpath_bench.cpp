// The command-line driver's whole path on a large model (n plain variables,
// every one recorded), beside the load of the same model, measured on whole
// processes in CPU seconds (all threads; a loaded machine disturbs them far
// less than wall time):
// - load_s: `korvex experiment big.l --write big.exp`, the load alone (and
//   the experiment's few lines written);
// - in the run `korvex run big.l --finish 0.01 --csv /dev/null`, timed by the
//   lines of its log: run_load_s up to "Model loaded successfully", setup_s
//   from there to "Starting Simulation" (the driver's set-up and the model's),
//   end_s from "Finished Simulation" to the process's end (the CSV written,
//   everything let go);
// - setup_per_load and end_per_load: setup_s and end_s over load_s (target:
//   at most 1 each);
// - the same by wall clock: load_wall_s (the whole load process), setup_wall_s
//   and setup_wall_per_load (a loaded machine makes these noisy);
// - run_above_load_bytes_per_var: the run's peak resident memory above the
//   load's, per variable.
// Run as: driverpath_bench --benchmark_counters_tabular=true
// (KORVEX_BENCH_PROGRAM names another korvex to measure, an older build say).

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include <unistd.h>

#include "benchfiles.h"
#include "childprocess.h"

namespace {

const std::string& WorkDir() { return bench::WorkDir("driverpath_bench"); }

std::string Korvex()
{
    const char* other = std::getenv("KORVEX_BENCH_PROGRAM");
    return other && *other ? other : KORVEX_PROGRAM;
}

std::string WriteModel(int n) { return bench::WriteVariablesModel(WorkDir(), n); }

void BM_DriverPath(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    setenv("KORVEX_PROFILE", (WorkDir() + "/profile.ini").c_str(), 1);
    const std::string model = WriteModel(n);
    if (model.empty()) {
        state.SkipWithError("cannot write the model");
        return;
    }
    const std::string experiment = WorkDir() + "/big.exp";
    const char* loaded = "Model loaded successfully";
    const char* starting = "Starting Simulation";
    const char* finished = "Finished Simulation";
    for (auto _ : state) {
        const ProgramCost load = RunProgram({Korvex(), "experiment", model, "--write", experiment});
        const ProgramCost run = RunProgram({Korvex(), "run", model, "--finish", "0.01", "--csv", "/dev/null"},
                                           {loaded, starting, finished});
        if (load.exitCode != 0 || run.exitCode != 0 || run.seenAtCpuMs.size() != 3) {
            state.SkipWithError("a run failed");
            break;
        }
        const double loadS = load.cpuMs / 1e3;
        const double setUp = (run.seenAtCpuMs.at(starting) - run.seenAtCpuMs.at(loaded)) / 1e3;
        const double end = (run.cpuMs - run.seenAtCpuMs.at(finished)) / 1e3;
        state.SetIterationTime(run.wallMs / 1e3);
        state.counters["load_s"] = loadS;
        state.counters["run_load_s"] = run.seenAtCpuMs.at(loaded) / 1e3;
        state.counters["setup_s"] = setUp;
        state.counters["end_s"] = end;
        state.counters["setup_per_load"] = setUp / loadS;
        state.counters["end_per_load"] = end / loadS;
        const double loadWall = load.wallMs / 1e3;
        const double setUpWall = (run.seenAtWallMs.at(starting) - run.seenAtWallMs.at(loaded)) / 1e3;
        state.counters["load_wall_s"] = loadWall;
        state.counters["setup_wall_s"] = setUpWall;
        state.counters["setup_wall_per_load"] = setUpWall / loadWall;
        state.counters["run_above_load_bytes_per_var"] = (run.peakBytes - load.peakBytes) / n;
    }
    std::remove(model.c_str());
    std::remove(experiment.c_str());
}
BENCHMARK(BM_DriverPath)->ArgName("variables")->Arg(250000)->Arg(1000000)->Iterations(1)->UseManualTime()->Unit(
    benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
