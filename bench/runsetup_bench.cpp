// A large model's run set-up against its load: a model of n plain
// variables (the large model of the driver's command-line check), every
// one recorded, loaded through the exports and run for two rows (RungeKutta4,
// step 0.01 to 0.01), as `korvex run` does it. Counters:
// - load_s: LoadModel; setup_s: StartSimulation to the run's end, which
//   is the set-up (binding every recorded variable, a new run in each,
//   their sample arrays, the first row) and one step;
// - setup_per_load: setup_s / load_s (target: at most 1 for 1 M);
// - setup_ns_per_var: setup_s per variable, equal for 250 k and 1 M when
//   the set-up is linear;
// - setup_peak_bytes_per_var: the resident memory the set-up and its run
//   add at their peak, per variable (target: a few hundred bytes), and
//   peak_MB the process's peak during them.
// Run as: runsetup_bench --benchmark_counters_tabular=true

#include <benchmark/benchmark.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <string>

#include <unistd.h>

#include "benchfiles.h"
#include "kernel/methods/integrationmethod.h"
#include "kernel/methods/methodfactory.h"
#include "simulator/model/modelexports.h"
#include "simulator/plots/plotmanager.h"
#include "simulator/simulatorexports.h"

namespace {

using Clock = std::chrono::steady_clock;

const std::string& WorkDir() { return bench::WorkDir("runsetup_bench"); }

std::string WriteModel(int n) { return bench::WriteVariablesModel(WorkDir(), n); }

// A field of /proc/self/status in bytes ("VmRSS", "VmHWM").
double StatusBytes(const char* field)
{
    std::ifstream in("/proc/self/status");
    std::string line;
    const std::string key = std::string(field) + ":";
    while (std::getline(in, line))
        if (line.rfind(key, 0) == 0) return std::atof(line.c_str() + key.size()) * 1024.0;
    return 0.0;
}

// The peak resident memory starts again from the present.
void ResetPeak()
{
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
}

std::mutex doneMutex;
std::condition_variable doneSignal;
bool runDone = false;

void OnDone()
{
    std::lock_guard<std::mutex> guard(doneMutex);
    runDone = true;
    doneSignal.notify_all();
}

void BM_RunSetUp(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    setenv("KORVEX_PROFILE", (WorkDir() + "/profile.ini").c_str(), 1);
    const std::string file = WriteModel(n);
    if (file.empty()) {
        state.SkipWithError("cannot write the model");
        return;
    }
    for (auto _ : state) {
        const int sim = CreateSimulator();
        const int method = CreateRungeKutta4(sim);
        SetIntegrationMethod(sim, method);
        MethodFactory::SetStep(*GetIntegrationMethod(method), 0.01);
        const int model = CreateModel("big");
        const int plots = CreatePlotManager();
        SetSimulatorAndPlotManager(model, sim, plots);
        const auto loadBegin = Clock::now();
        const int loaded = LoadModel(model, file.c_str());
        const double load = std::chrono::duration<double>(Clock::now() - loadBegin).count();
        if (loaded != 1 || !InitializeSimulatorTime(sim, 0.0, 0.01)) {
            state.SkipWithError("the model did not load");
            break;
        }
        for (int i = 0; i < n; ++i) PlotManagerAcquireVariableData(plots, ("v" + std::to_string(i)).c_str(), nullptr);
        const double before = StatusBytes("VmRSS");
        ResetPeak();
        runDone = false;
        const auto setUpBegin = Clock::now();
        StartSimulation(model, &OnDone);
        {
            std::unique_lock<std::mutex> wait(doneMutex);
            doneSignal.wait(wait, [] { return runDone; });
        }
        const double setUp = std::chrono::duration<double>(Clock::now() - setUpBegin).count();
        const double peak = StatusBytes("VmHWM");
        state.SetIterationTime(setUp);
        const VariableData* last = GetPlotManagerVariableDataList(plots)->Find(("v" + std::to_string(n - 1)).c_str());
        if (!last || !last->GetRun(0) || last->GetRun(0)->GetSize() != 2) state.SkipWithError("the run did not record two rows");
        state.counters["load_s"] = load;
        state.counters["setup_s"] = setUp;
        state.counters["setup_per_load"] = setUp / load;
        state.counters["setup_ns_per_var"] = setUp * 1e9 / n;
        state.counters["setup_peak_bytes_per_var"] = (peak - before) / n;
        state.counters["peak_MB"] = peak / (1 << 20);
        ClearModel(model);
        ClearPlotManager(plots);
        ClearAllIntegrationMethods();
        ClearAllSimulators();
    }
}
BENCHMARK(BM_RunSetUp)->ArgName("variables")->Arg(250000)->Arg(1000000)->Iterations(1)->UseManualTime()->Unit(
    benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
