// Costs of the command-line driver, measured on whole processes (CPU time
// of the child, which a loaded machine disturbs far less than wall time):
// - start-up: `korvex run` of a one-step model against a plain C++ program
//   writing the same CSV with a file stream (target: within 2.5x), and
//   against a program writing it with the C library alone, which does not
//   load the C++ run-time library (c_cpu_ratio, c_wall_ratio); same_csv
//   says the three files are identical;
// - library load: python3 opening libsimulator.so with ctypes against
//   python3 doing nothing, the difference being the load (target: 30 ms);
// - CSV share: `korvex run` of the 100-state chain to 10^4 output points
//   writing its CSV, against the same run whose CSV goes to /dev/full (the
//   driver stops at its first failed write, after one buffer of text)
//   (target: CSV writing under 25 % of the run);
// - whole run against native: `korvex run --warp` of the chains of 50 and 100
//   masses, RungeKutta4, 10^4 steps, every variable to CSV, against the same
//   equations and method compiled in C++ (nativechain.cpp) writing the same
//   CSV (target: within 1.3x); same_csv says the two files are identical.
// Run as: korvexrun_bench --benchmark_counters_tabular=true
// (KORVEX_BENCH_PROGRAM names another korvex to measure, an older build say).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <unistd.h>

#include "benchfiles.h"
#include "childprocess.h"

namespace {

const std::string& WorkDir() { return bench::WorkDir("korvexrun_bench"); }

std::string Korvex()
{
    const char* other = std::getenv("KORVEX_BENCH_PROGRAM");
    return other && *other ? other : KORVEX_PROGRAM;
}

struct CostSum {
    double cpuMs = 0.0;
    double minWallMs = 1e300;
    void Add(const ProgramCost& c)
    {
        cpuMs += c.cpuMs;
        minWallMs = std::min(minWallMs, c.wallMs);
    }
};

struct Command {
    std::vector<std::string> argv;
    int exitCode;  // the one expected
};

// Runs both commands once per iteration; false after an unexpected exit code.
bool RunPair(benchmark::State& state, const Command& a, const Command& b, CostSum& costA, CostSum& costB)
{
    for (auto _ : state) {
        const ProgramCost ca = RunProgram(a.argv);
        const ProgramCost cb = RunProgram(b.argv);
        if (ca.exitCode != a.exitCode || cb.exitCode != b.exitCode) {
            state.SkipWithError("unexpected exit code");
            return false;
        }
        costA.Add(ca);
        costB.Add(cb);
    }
    return true;
}

// Per-iteration CPU time and best wall time of two programs run side by
// side, and the ratios of the first to the second.
void SetRatioCounters(benchmark::State& state, const std::string& a, const CostSum& costA, const std::string& b,
                      const CostSum& costB)
{
    const double n = static_cast<double>(state.iterations());
    state.counters[a + "_cpu_ms"] = costA.cpuMs / n;
    state.counters[b + "_cpu_ms"] = costB.cpuMs / n;
    state.counters["cpu_ratio"] = costA.cpuMs / std::max(costB.cpuMs, 1e-3);
    state.counters[a + "_wall_ms"] = costA.minWallMs;
    state.counters[b + "_wall_ms"] = costB.minWallMs;
    state.counters["wall_ratio"] = costA.minWallMs / costB.minWallMs;
}

bool SameFile(const std::string& a, const std::string& b)
{
    std::ifstream fa(a, std::ios::binary), fb(b, std::ios::binary);
    return fa && fb && std::equal(std::istreambuf_iterator<char>(fa), {}, std::istreambuf_iterator<char>(fb), {});
}

void BM_StartUp(benchmark::State& state)
{
    const std::string model = WorkDir() + "/onestep.l";
    std::ofstream(model) << "Model one version 1\n#DParam 0\n#DIncond 1\n#real x0\n#Dstate_ind 1\n#real x\n"
                            "#DRate_ind 1\n#real dx\n#Edynamic 1\nmul R0 s0 -1\n";
    const std::string korvexCsv = WorkDir() + "/onestep.csv", plainCsv = WorkDir() + "/plain.csv",
                      cCsv = WorkDir() + "/plainc.csv";
    const Command korvexRun{{Korvex(), "run", model, "--finish", "0.01", "--step", "0.01", "--csv", korvexCsv}, 0};
    const Command plainRun{{KORVEX_PLAIN_CPP_PROGRAM, plainCsv}, 0};
    const Command cRun{{KORVEX_PLAIN_PROGRAM, cCsv}, 0};
    CostSum korvex, plain, c;
    for (auto _ : state) {
        const ProgramCost k = RunProgram(korvexRun.argv), p = RunProgram(plainRun.argv), q = RunProgram(cRun.argv);
        if (k.exitCode != 0 || p.exitCode != 0 || q.exitCode != 0) {
            state.SkipWithError("unexpected exit code");
            return;
        }
        korvex.Add(k);
        plain.Add(p);
        c.Add(q);
    }
    SetRatioCounters(state, "korvex", korvex, "plain", plain);
    state.counters["c_cpu_ms"] = c.cpuMs / static_cast<double>(state.iterations());
    state.counters["c_cpu_ratio"] = korvex.cpuMs / std::max(c.cpuMs, 1e-3);
    state.counters["c_wall_ms"] = c.minWallMs;
    state.counters["c_wall_ratio"] = korvex.minWallMs / c.minWallMs;
    state.counters["same_csv"] = SameFile(korvexCsv, plainCsv) && SameFile(korvexCsv, cCsv);
}
BENCHMARK(BM_StartUp)->Iterations(200)->Unit(benchmark::kMillisecond);

void BM_LibraryLoadFromPython(benchmark::State& state)
{
    const std::string load = std::string("import ctypes; ctypes.CDLL('") + KORVEX_SIMULATOR_LIBRARY + "')";
    CostSum loading, bare;
    if (!RunPair(state, {{KORVEX_PYTHON, "-c", load}, 0}, {{KORVEX_PYTHON, "-c", "pass"}, 0}, loading, bare)) return;
    const double n = static_cast<double>(state.iterations());
    state.counters["python_load_cpu_ms"] = loading.cpuMs / n;
    state.counters["python_cpu_ms"] = bare.cpuMs / n;
    state.counters["load_cpu_ms"] = (loading.cpuMs - bare.cpuMs) / n;
    state.counters["python_load_wall_ms"] = loading.minWallMs;
    state.counters["python_wall_ms"] = bare.minWallMs;
    state.counters["load_wall_ms"] = loading.minWallMs - bare.minWallMs;
}
BENCHMARK(BM_LibraryLoadFromPython)->Iterations(40)->Unit(benchmark::kMillisecond);

void BM_ChainRunCsvShare(benchmark::State& state)
{
    const std::string model = GenerateModel(WorkDir(), "chain", 50, "--step 0.001 --finish 10");
    if (model.empty()) {
        state.SkipWithError("cannot generate the model");
        return;
    }
    const std::string experiment = model.substr(0, model.size() - 2) + ".exp";
    const std::string csv = WorkDir() + "/chain.csv";
    CostSum withCsv, withoutCsv;
    const bool ok = RunPair(state, {{Korvex(), "run", model, "--experiment", experiment, "--csv", csv}, 0},
                            {{Korvex(), "run", model, "--experiment", experiment, "--csv", "/dev/full"}, 1}, withCsv,
                            withoutCsv);
    std::remove(csv.c_str());
    if (!ok) return;
    const double n = static_cast<double>(state.iterations());
    state.counters["run_cpu_ms"] = withCsv.cpuMs / n;
    state.counters["nocsv_cpu_ms"] = withoutCsv.cpuMs / n;
    state.counters["csv_share_cpu"] = 1.0 - withoutCsv.cpuMs / withCsv.cpuMs;
    state.counters["run_wall_ms"] = withCsv.minWallMs;
    state.counters["nocsv_wall_ms"] = withoutCsv.minWallMs;
    state.counters["csv_share_wall"] = 1.0 - withoutCsv.minWallMs / withCsv.minWallMs;
}
BENCHMARK(BM_ChainRunCsvShare)->Iterations(5)->Unit(benchmark::kMillisecond);

void BM_ChainRunVsNative(benchmark::State& state)
{
    const int masses = static_cast<int>(state.range(0));
    const std::string model = GenerateModel(WorkDir(), "chain", masses, "--step 0.001 --finish 10");
    if (model.empty()) {
        state.SkipWithError("cannot generate the model");
        return;
    }
    const std::string experiment = model.substr(0, model.size() - 2) + ".exp";
    const std::string csv = WorkDir() + "/korvexchain.csv", nativeCsv = WorkDir() + "/nativechain.csv";
    CostSum korvex, native;
    const bool ok = RunPair(state, {{Korvex(), "run", model, "--experiment", experiment, "--warp", "--csv", csv}, 0},
                            {{KORVEX_NATIVE_CHAIN, std::to_string(masses), "0.001", "10", nativeCsv}, 0}, korvex, native);
    const bool same = ok && SameFile(csv, nativeCsv);
    std::remove(csv.c_str());
    std::remove(nativeCsv.c_str());
    if (!ok) return;
    SetRatioCounters(state, "korvex", korvex, "native", native);
    state.counters["same_csv"] = same ? 1 : 0;
}
BENCHMARK(BM_ChainRunVsNative)->Arg(50)->Arg(100)->Iterations(10)->Unit(benchmark::kMillisecond);

// A few steps of chains of 1k, 4k and 16k states, every state recorded and
// written: the driver's handling of the recorded names must stay linear in
// the model size, so the CPU time per state should hardly grow with it. The
// run times come from the command line, so no experiment is read.
void BM_ChainNamesPerState(benchmark::State& state)
{
    const int masses = static_cast<int>(state.range(0)) / 2;
    const std::string model = GenerateModel(WorkDir(), "chain", masses);
    if (model.empty()) {
        state.SkipWithError("cannot generate the model");
        return;
    }
    const std::string experiment = model.substr(0, model.size() - 2) + ".exp";
    const std::string csv = WorkDir() + "/names.csv";
    CostSum run;
    for (auto _ : state) {
        const ProgramCost c =
            RunProgram({Korvex(), "run", model, "--finish", "0.005", "--step", "0.001", "--csv", csv});
        if (c.exitCode != 0) {
            state.SkipWithError("unexpected exit code");
            break;
        }
        run.Add(c);
    }
    std::remove(csv.c_str());
    std::remove(model.c_str());
    std::remove(experiment.c_str());
    const double n = static_cast<double>(state.iterations());
    state.counters["cpu_ms"] = run.cpuMs / n;
    state.counters["cpu_us_per_state"] = 1000.0 * run.cpuMs / n / static_cast<double>(state.range(0));
    state.counters["wall_ms"] = run.minWallMs;
}
BENCHMARK(BM_ChainNamesPerState)->Arg(1000)->Arg(4000)->Arg(16000)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
