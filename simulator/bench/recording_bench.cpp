// Recording and binding on the run path:
// - a whole RungeKutta4 run of the 100-state mass chain (10^4 output points)
//   recording every variable, recording time only, and the same equations
//   as a hand-written RK4 loop storing the same samples in vectors;
// - binding the recorded variables and the first output point of chains of
//   about 1k, 4k and 16k variables (linear when the time per variable stays);
// - the same run with every variable copied by a recorder of its own into
//   rows (as a CSV writer recording for itself would), with the plot manager
//   recording time only, and on top of the plot manager recording every
//   variable.
// Run as: recording_bench --benchmark_counters_tabular=true. The runs happen on
// the model thread: their CPU column is the whole process's, less disturbed by
// a busy machine than the real time.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "bench/models/recordmodels.h"
#include "kernel/methods/integrationmethod.h"
#include "kernel/simulator.h"
#include "simulator/model/model.h"
#include "simulator/model/modelexports.h"
#include "simulator/model/tables.h"
#include "simulator/plots/plotmanager.h"
#include "simulator/simulatorexports.h"
#include "simulator/tests/runandwait.h"

namespace {

constexpr int kMasses = 50;  // 100 states
constexpr double kStep = 0.01;
constexpr double kFinish = 100.0;  // 10^4 steps

std::vector<std::string> ChainNames(int m)
{
    std::vector<std::string> names;
    for (const char* prefix : {"f", "x", "v", "dx", "dv"})
        for (int i = 1; i <= m; ++i) names.push_back(prefix + std::to_string(i));
    return names;
}

// A chain model loaded through the exports, stepping by RungeKutta4.
struct ChainModel {
    int sim = -1, model = -1, plots = -1;

    explicit ChainModel(int masses)
    {
        const std::string file =
            (std::filesystem::temp_directory_path() / ("korvex_recording_bench_" + std::to_string(::getpid()) + ".l"))
                .string();
        std::ofstream(file) << recordmodels::MassChain(masses);
        sim = CreateSimulator();
        const int method = CreateRungeKutta4(sim);
        SetIntegrationMethod(sim, method);
        if (auto* m = dynamic_cast<ExplicitFixedStep*>(GetIntegrationMethod(method))) m->SetStepSize(kStep);
        InitializeSimulatorTime(sim, 0.0, kFinish);
        model = CreateModel("bench");
        plots = CreatePlotManager();
        SetSimulatorAndPlotManager(model, sim, plots);
        if (!LoadModel(model, file.c_str())) std::fprintf(stderr, "recording_bench: the model did not load\n");
        std::remove(file.c_str());
    }
    ~ChainModel()
    {
        ClearModel(model);
        ClearPlotManager(plots);
        ClearAllIntegrationMethods();
        ClearAllSimulators();
    }
    void RecordAll(int masses)
    {
        for (const std::string& n : ChainNames(masses))
            PlotManagerAcquireVariableData(plots, n.c_str(), GetMemorySpace(model, n.c_str()));
    }
    // A whole run; false when it was refused or had not ended within an hour.
    bool Run() { return runandwait::RunAndWait(model, std::chrono::hours(1)); }
};

void WholeRun(benchmark::State& state, bool everyVariable)
{
    ChainModel chain(kMasses);
    if (everyVariable) chain.RecordAll(kMasses);
    for (auto _ : state) {
        if (!chain.Run()) {
            state.SkipWithError("the run was refused or did not end within an hour");
            break;
        }
        state.PauseTiming();
        PlotManagerClearAllRuns(chain.plots);
        state.ResumeTiming();
    }
    const int recorded = GetPlotManagerVariableDataList(chain.plots)->GetSize();
    state.counters["recorded"] = recorded;
}

void BM_ChainRunRecordingEveryVariable(benchmark::State& state) { WholeRun(state, true); }
void BM_ChainRunRecordingTimeOnly(benchmark::State& state) { WholeRun(state, false); }

// Copies its cells into one row per output point.
class RowRecorder : public RunRecorder {
public:
    void RecordPoint() override
    {
        for (const double* cell : cells) rows.push_back(*cell);
    }
    std::vector<const double*> cells;
    std::vector<double> rows;
};

void RunWithOwnRecorder(benchmark::State& state, bool plotManagerEveryVariable)
{
    ChainModel chain(kMasses);
    if (plotManagerEveryVariable) chain.RecordAll(kMasses);
    Model* model = ModelFromIndex(chain.model);
    RowRecorder recorder;
    recorder.cells.push_back(&SimulatorFromIndex(chain.sim)->time);
    for (const std::string& n : ChainNames(kMasses)) recorder.cells.push_back(GetMemorySpace(chain.model, n.c_str()));
    model->AddRecorder(&recorder);
    for (auto _ : state) {
        if (!chain.Run()) {
            state.SkipWithError("the run was refused or did not end within an hour");
            break;
        }
        state.PauseTiming();
        PlotManagerClearAllRuns(chain.plots);
        std::vector<double>().swap(recorder.rows);
        state.ResumeTiming();
    }
    model->RemoveRecorder(&recorder);
    state.counters["recorded"] = static_cast<double>(recorder.cells.size());
}

void BM_ChainRunOwnRecorderTimeOnlyPlots(benchmark::State& state) { RunWithOwnRecorder(state, false); }
void BM_ChainRunOwnRecorderAndEveryVariable(benchmark::State& state) { RunWithOwnRecorder(state, true); }

// The same chain by hand: x' = v, v' = spring and damper forces (+ sin t on
// the first mass); every step stores time, states, rates and forces.
void BM_ChainRunHandWrittenRk4(benchmark::State& state)
{
    const int m = kMasses, n = 2 * m;
    auto rates = [&](double t, const std::vector<double>& s, std::vector<double>& r) {
        for (int i = 0; i < m; ++i) r[i] = s[m + i];
        for (int i = 0; i < m; ++i) {
            double a = -4.0 * (i == 0 ? s[0] : s[i] - s[i - 1]);
            if (i + 1 < m) a += 4.0 * (s[i + 1] - s[i]);
            r[m + i] = a + s[m + i] * -0.4 + (i == 0 ? std::sin(t) : 0.0);
        }
    };
    for (auto _ : state) {
        std::vector<std::vector<double>> columns(1 + 2 * n + m);
        std::vector<double> s(n, 0.0), r(n), k1(n), k2(n), k3(n), k4(n), tmp(n);
        double t = 0.0;
        auto store = [&] {
            int c = 0;
            columns[c++].push_back(t);
            for (double v : s) columns[c++].push_back(v);
            for (double v : r) columns[c++].push_back(v);
            for (int i = 0; i < m; ++i) columns[c++].push_back(4.0 * (i == 0 ? s[0] : s[i] - s[i - 1]));
        };
        rates(t, s, r);
        store();
        const int steps = static_cast<int>(std::lround(kFinish / kStep));
        for (int step = 1; step <= steps; ++step) {
            const double h = kStep;
            rates(t, s, k1);
            for (int i = 0; i < n; ++i) tmp[i] = s[i] + 0.5 * h * k1[i];
            rates(t + 0.5 * h, tmp, k2);
            for (int i = 0; i < n; ++i) tmp[i] = s[i] + 0.5 * h * k2[i];
            rates(t + 0.5 * h, tmp, k3);
            for (int i = 0; i < n; ++i) tmp[i] = s[i] + h * k3[i];
            rates(t + h, tmp, k4);
            for (int i = 0; i < n; ++i) s[i] += h / 6.0 * (k1[i] + 2.0 * k2[i] + 2.0 * k3[i] + k4[i]);
            t = step * h;
            r = k4;
            store();
        }
        benchmark::DoNotOptimize(columns.data());
        benchmark::ClobberMemory();
    }
}

// Binding every recorded variable of a chain of about state.range(0)
// variables and recording its first output point.
void BM_BindAndFirstPoint(benchmark::State& state)
{
    const int masses = static_cast<int>(state.range(0)) / 5;
    ChainModel chain(masses);
    chain.RecordAll(masses);
    Model* model = ModelFromIndex(chain.model);
    for (auto _ : state) {
        model->BindRecordedData();
        PlotManagerCreateNewRun(chain.plots);
        PlotManagerRecordValues(chain.plots);
        state.PauseTiming();
        PlotManagerClearAllRuns(chain.plots);
        state.ResumeTiming();
    }
    const int recorded = GetPlotManagerVariableDataList(chain.plots)->GetSize();
    state.counters["variables"] = recorded;
    state.counters["per_variable"] =
        benchmark::Counter(static_cast<double>(recorded), benchmark::Counter::kIsIterationInvariantRate |
                                                              benchmark::Counter::kInvert);
}

}  // namespace

BENCHMARK(BM_ChainRunRecordingEveryVariable)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(BM_ChainRunRecordingTimeOnly)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(BM_ChainRunOwnRecorderTimeOnlyPlots)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(BM_ChainRunOwnRecorderAndEveryVariable)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();
BENCHMARK(BM_ChainRunHandWrittenRk4)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BindAndFirstPoint)->Arg(1000)->Arg(4000)->Arg(16000)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
