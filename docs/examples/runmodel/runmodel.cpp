// runmodel: loads a model file and its experiment through the installed
// Korvex libraries, runs it and prints one recorded variable against time.
//
//   runmodel MODEL.l EXPERIMENT.exp VARIABLE
//
// Prints "time<TAB>value" per recorded point; exit code 0 for a run that
// ended at the experiment's finish time.
#include <condition_variable>
#include <cstdio>
#include <mutex>

#include "simulator/experiment/experimentexports.h"
#include "simulator/model/modelexports.h"
#include "simulator/model/runend.h"
#include "simulator/plots/plotmanager.h"
#include "simulator/plots/samplearray.h"
#include "simulator/plots/variabledata.h"
#include "simulator/simulatorexports.h"

namespace {

// The run ends on the model's own thread, which calls RunDone.
std::mutex mutex;
std::condition_variable ended;
bool done = false;

void RunDone()
{
    std::lock_guard lock(mutex);
    done = true;
    ended.notify_all();
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: runmodel MODEL.l EXPERIMENT.exp VARIABLE\n");
        return 2;
    }
    const char* modelFile = argv[1];
    const char* experimentFile = argv[2];
    const char* variable = argv[3];

    // A simulator with one method of every kind: the experiment's
    // [Run Specifications] chooses among them by name.
    const int sim = CreateSimulator();
    for (const char* method : {"Euler", "AdamsBashforth", "RungeKutta2", "RungeKutta4", "RungeKutta8",
                               "RungeKuttaFehlberg", "BackwardEuler", "VodeAdams", "BDFMethod", "MeBDFiMethod"})
        CreateIntegrationMethodByName(sim, method);
    const int model = CreateModel("runmodel");
    const int plots = CreatePlotManager();
    SetSimulatorAndPlotManager(model, sim, plots);

    // Load errors go to the message log (to standard error as well when
    // KORVEX_LOG_STDERR is set).
    if (!LoadModel(model, modelFile)) {
        std::fprintf(stderr, "runmodel: cannot load %s\n", modelFile);
        return 1;
    }
    if (LoadExperiment(model, experimentFile) != 1 || GetUnmatchedExperimentNames(model) != 0) {
        std::fprintf(stderr, "runmodel: cannot apply %s\n", experimentFile);
        return 1;
    }
    InitializeSimulatorTime(sim, GetStartTime(sim), GetFinishTime(sim));

    // The plot manager records the variables asked for, one run each.
    PlotManagerAcquireVariableData(plots, "time", nullptr);
    PlotManagerAcquireVariableData(plots, variable, nullptr);
    // A run command the model does not take never calls back (a bad handle,
    // a model already running): check before waiting.
    if (GetModelErrorCount(model) < 0 || StopSimulation(model) != 0) {
        std::fprintf(stderr, "runmodel: the model cannot start a run\n");
        return 1;
    }
    StartSimulation(model, &RunDone);
    {
        std::unique_lock lock(mutex);
        ended.wait(lock, [] { return done; });
    }

    VariableDataList* recorded = GetPlotManagerVariableDataList(plots);
    const SampleArray* time = recorded->Find("time")->GetRun(0);
    const VariableData* values = recorded->Find(variable);
    const SampleArray* run = values ? values->GetRun(0) : nullptr;
    if (!run || !time) {
        std::fprintf(stderr, "runmodel: the model has no variable %s\n", variable);
        return 1;
    }
    for (int i = 0; i < run->GetSize() && i < time->GetSize(); ++i)
        std::printf("%.17g\t%.17g\n", time->GetData()[i], run->GetData()[i]);

    const bool finished = GetModelRunEnd(model) == RunEndFinished;
    ClearModel(model);
    ClearPlotManager(plots);
    ClearAllIntegrationMethods();
    ClearAllSimulators();
    return finished ? 0 : 1;
}
