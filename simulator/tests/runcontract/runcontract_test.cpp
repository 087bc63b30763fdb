// Calls made from another thread while a model runs, or runs a series: the
// engine facade's exports (the bad-handle table's list), the model's run,
// variable and run-clearing exports and the plot manager's, each with the
// run's own handles and with refused ones. Nothing crashes; whatever would
// change or free what the run uses is refused with its neutral value; the
// run goes on and ends as a run does, its caller told once; and afterwards
// every call works again.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include <unistd.h>

#include "simulator/experiment/experimentexports.h"
#include "simulator/maskhost/maskexports.h"
#include "simulator/model/model.h"
#include "simulator/model/modelexports.h"
#include "simulator/model/runend.h"
#include "simulator/model/tables.h"
#include "simulator/model/variablestructure.h"
#include "simulator/multirun/multirunexports.h"
#include "simulator/plots/plotexports.h"
#include "simulator/plots/plotmanager.h"
#include "simulator/plots/samplearray.h"
#include "simulator/tests/facadecases.h"
#include "simulator/tests/runcontract/runcontractfixture.h"
#include "simulator/tests/simulatortest.h"


namespace {

using namespace runcontract;

// Holds a run or a series open while a table of export calls is fired at it, and judges from each
// result or visible effect whether the run was left alone. RunHandleCalls builds the table with
// live handles, RefusedHandleCalls tries refused ones, and CallEverythingFromAnotherThread passes
// both through one extra thread. The fixture starts the run, waits until it steps, stops it and
// checks the model with a short second run. The tests share the fixture's handles and the
// process-wide counter ends, which must be zero when StopAndSeeOneEnd begins, so tests that loop
// reset it or keep their own tally.
class RunContract : public runcontract::RunContractFixture {
protected:
    // Every call of the table on a thread of its own, as a second front-end
    // thread would make them.
    void CallEverythingFromAnotherThread()
    {
        // One thread makes all the calls, one after another. The lambda may read the fixture's
        // handles without a lock because OnAnotherThread joins before the test goes on. Failures
        // travel back as text and are reported from the test's own thread.
        OnAnotherThread([this](std::vector<std::string>& failures) {
            // A call that fails its check does not end the loop, so one test run lists all the
            // exports that acted.
            for (const Call& c : RunHandleCalls())
                if (!c.refused()) failures.push_back(std::string(c.name) + " acted on the running model");
            for (const std::string& f : RefusedHandleCalls()) failures.push_back(f);
        });
    }

    // An entry's refused() returning true means that the call passed its check, which for reads
    // and harmless calls is not a refusal at all.
    std::vector<Call> RunHandleCalls();
    // Makes its calls at once and returns only the failure texts, while RunHandleCalls returns
    // calls still to be made.
    std::vector<std::string> RefusedHandleCalls();
};

// The facade's exports that change what a run uses; the others (reads, and
// methods made but not chosen) may be called during a run.
const std::set<std::string> kFacadeChanges = {
    "ClearSimulator", "InitializeSimulatorTime", "CreateGetAndSetEulerMethod", "CreateGetAndSetAdamsBashforth2",
    "CreateGetAndSetRungeKutta2", "CreateGetAndSetRungeKutta4", "CreateGetAndSetRungeKutta8",
    "CreateGetAndSetRungeFehlberg", "CreateGetAndSetBackwardEulerMethod", "CreateGetAndSetVodeAdams",
    "CreateGetAndSetBDFMethod", "CreateGetAndSetMeBDFiMethod", "CreateGetAndSetGeneralizedAdamsMoulton",
    "SetIntegrationMethod", "ClearIntegrationMethodsWithSimulator", "AddInitInstruction", "AddMatrixInitInstruction",
    "AddStaticInstruction", "AddMatrixStaticInstruction", "AddInputInstruction", "AddMatrixInputInstruction",
    "AddDynamicInstruction", "AddMatrixDynamicInstruction", "AddOutputInstruction", "AddMatrixOutputInstruction",
    "AddExitInstruction", "AddMatrixExitInstruction", "AddAlgebraicInstruction", "AddMatrixAlgebraicInstruction",
    "AddDiscreteInstruction", "ClearInstructions", "ClearAlgebraicInstructions", "AllocateStatesAndRates",
    "AllocateDiscreteStatesAndRates", "SetDiscreteTimeInterval", "CreateDiscreteSystem", "DeleteDiscreteSystem",
    "TransferDiscreteSystemsToCache", "InitialCondsToStates", "CondsToInitialValues", "PreInitializeSimulator",
    "EngineInitializeSimulator", "InitializeWarp", "SetWarpCode", "EngineCacheInstructions",
    "EngineRestoreInstructions"};

// The entries are run after this function has returned, so they hold handles and paths by value or
// reach them through the fixture. A reference to a local in one of them would dangle.
std::vector<Call> RunContract::RunHandleCalls()
{
    std::vector<Call> calls;
    // The engine facade with the run's simulator and method: a change gives
    // the neutral value of a refused handle.
    for (const facadecases::RefusalCase& c : facadecases::SimulatorHandleCases()) {
        // Only names in kFacadeChanges are held to their neutral value. ClearSimulator is in the
        // set and must refuse; a name outside it passes whatever it returns. An export that
        // changes the run and is added to the facade's cases therefore needs its name in the set
        // too, or only its survival is tested.
        const bool change = kFacadeChanges.count(c.name) != 0;
        const int s = sim;
        // The operands' order matters: neutral(s) makes the call, and writing !change first would
        // skip that call for the reads, which must also be tried during the run.
        calls.push_back({c.name, [c, change, s] { return c.neutral(s) || !change; }});
    }
    for (const facadecases::RefusalCase& c : facadecases::MethodHandleCases()) {
        // The default is the reverse of the simulator cases: a method export counts as a change
        // unless it is GetIntegrationMethod, so a new read of a method has to be excepted here.
        const bool change = std::string(c.name) != "GetIntegrationMethod";
        const int m = method;
        calls.push_back({c.name, [c, change, m] { return c.neutral(m) || !change; }});
    }
    const int mo = model, pm = plots, s = sim;
    const std::string modelFile = (dir / "cooling.l").string(), experiment = (dir / "cooling.exp").string();
    // Wraps a call whose result proves nothing by itself. The entry passes once the call returns;
    // harm to the run shows later, when CallDuringARun or CallDuringASeries looks at the run's
    // state, its single end and the repeat run.
    auto allowed = [](std::function<void()> call) {
        return [call] {
            call();
            return true;
        };
    };
    // The calls are made in this order, on the same live handles, so one that wrongly acted can
    // make later entries fail as well; read the first failure first. Exports without a useful
    // result are judged by a read afterwards, as ClearAllSimulators is by looking the run's
    // simulator up again.
    const std::vector<Call> more = {
        {"ClearAllSimulators", [s] { ClearAllSimulators(); return SimulatorFromIndex(s) != nullptr; }},
        {"ClearAllIntegrationMethods", [this] { ClearAllIntegrationMethods(); return MethodContainerFromIndex(method) != nullptr; }},
        {"CreateIntegrationMethodByName", allowed([s] { CreateIntegrationMethodByName(s, "RungeKutta4"); })},
        // A simulator of its own, bound to no model, is made and cleared.
        {"CreateSimulator",
         [] {
             const int extra = CreateSimulator();
             if (extra < 0) return false;
             ClearSimulator(extra);
             // True here means that the clear took effect, the reverse of the ClearAllSimulators
             // entry: the lookup must give null because no run uses this simulator.
             return SimulatorFromIndex(extra) == nullptr;
         }},
        // A second run command, in every form.
        {"StartSimulation", [mo] { return StartSimulation(mo, &Ended) == 0; }},
        {"StartSimulationWithHwnd", [mo] { return StartSimulationWithHwnd(mo, 0, 0) == 0; }},
        {"ContinueSimulation", [mo] { return ContinueSimulation(mo, &Ended) == 0; }},
        {"ContinueSimulationWithHwnd", [mo] { return ContinueSimulationWithHwnd(mo, 0, 0) == 0; }},
        {"BruteForceSimulation", [mo] { return BruteForceSimulation(mo, &Ended) == 0; }},
        {"BruteForceSimulationWithHwnd", [mo] { return BruteForceSimulationWithHwnd(mo, 0, 0) == 0; }},
        {"AttemptRealtimeSimulation", [mo] { return AttemptRealtimeSimulation(mo, &Ended) == 0; }},
        {"AttemptRealtimeSimulationWithHwnd", [mo] { return AttemptRealtimeSimulationWithHwnd(mo, 0, 0) == 0; }},
        {"StartMultipleRunSimulation", [mo] { return StartMultipleRunSimulation(mo, &Ended) == 0; }},
        {"StartMultipleRunSimulationWithHwnd", [mo] { return StartMultipleRunSimulationWithHwnd(mo, 0, 0) == 0; }},
        {"ReadDataFile", [mo] { return ReadDataFile(mo, &Ended) == 0; }},
        {"ReadDataFileWithHwnd", [mo] { return ReadDataFileWithHwnd(mo, 0, 0) == 0; }},
        {"ReplaySimulation", [mo] { return ReplaySimulation(mo, &Ended) == 0; }},
        {"ReplaySimulationWithHwnd", [mo] { return ReplaySimulationWithHwnd(mo, 0, 0) == 0; }},
        {"ReplayRealTimeSimulation", [mo] { return ReplayRealTimeSimulation(mo, &Ended) == 0; }},
        {"ReplayRealTimeSimulationWithHwnd", [mo] { return ReplayRealTimeSimulationWithHwnd(mo, 0, 0) == 0; }},
        {"OneSimulationStepWithHwnd", [mo] { return OneSimulationStepWithHwnd(mo, 0, 0) == 0; }},
        // Binding: the running model keeps its objects, and its simulator
        // serves no second model.
        {"SetSimulatorAndPlotManager", [mo, s, pm] { return SetSimulatorAndPlotManager(mo, s, pm) == 0; }},
        {"CreateModelWithSimulator", [s] { return CreateModelWithSimulator("second", s) == -1; }},
        // The model's variables, states and files.
        {"ClearModelVariables", allowed([mo] { ClearModelVariables(mo); })},
        {"ModelAllocateStatesAndRates", [mo] { return ModelAllocateStatesAndRates(mo, 0, 0, 0, 0) == 0; }},
        {"ModelAllocateDiscreteStatesAndRates", [mo] { return ModelAllocateDiscreteStatesAndRates(mo, 0, 1) == 0; }},
        {"AddVariable", [mo] { return AddVariable(mo, "extra", 'V', 0, nullptr, 0, nullptr, nullptr) == nullptr; }},
        {"AddVariableStructure",
         [mo] {
             // Static, so that the storage pointer would stay valid after the lambda returns if
             // the record were taken by mistake; the test would then report a failure instead of
             // leaving a pointer to a dead stack cell.
             static double cell = 0.0;
             char name[] = "extra";
             VariableStructure record{};
             record.name = name;
             record.kind = 'V';
             record.rows = 1;
             record.columns = 1;
             record.storage = &cell;
             AddVariableStructure(mo, &record);
             // The refusal is read from the log, as the call's own result is not used. The check
             // needs this message to be the last one logged, so nothing that logs may come between
             // the two lines.
             return simtest::LastLogLine() == "Error: Simulation Still running: Stop simulation first.";
         }},
        {"AddAliasVariableName", allowed([mo] { AddAliasVariableName(mo, "T", "T2", 0); })},
        {"AddVariableToFavorites", allowed([mo] { AddVariableToFavorites("T", mo); })},
        {"AddVariableToInputProbes", allowed([mo] { AddVariableToInputProbes("T", mo); })},
        {"AddVariableToOutputProbes", allowed([mo] { AddVariableToOutputProbes("T", mo); })},
        {"LoadModel", [mo, modelFile] { return LoadModel(mo, modelFile.c_str()) == 0; }},
        {"LoadExperiment", [mo, experiment] { return LoadExperiment(mo, experiment.c_str()) == -1; }},
        {"CreateNewRun", allowed([mo] { CreateNewRun(mo); })},
        {"ClearLastRun", allowed([mo] { ClearLastRun(mo); })},
        {"ClearPreviousRuns", allowed([mo] { ClearPreviousRuns(mo); })},
        {"ClearAllRuns", allowed([mo] { ClearAllRuns(mo); })},
        {"CopyStatesToInitials", allowed([mo] { CopyStatesToInitials(mo); })},
        {"CacheInstructions", allowed([mo] { CacheInstructions(mo); })},
        {"RestoreInstructions", allowed([mo] { RestoreInstructions(mo); })},
        {"InitializeModel", allowed([mo] { InitializeModel(mo); })},
        {"ModelInitializeSimulator", [mo] { return ModelInitializeSimulator(mo) == 0; }},
        {"SetModelNotInitialized", allowed([mo] { SetModelNotInitialized(mo); })},
        {"ExplicitEndSimulation", allowed([mo] { ExplicitEndSimulation(mo); })},
        {"CalculateModelOnce", allowed([mo] { CalculateModelOnce(mo); })},
        {"CalculateDiscreteModelOnce", allowed([mo] { CalculateDiscreteModelOnce(mo, 0); })},
        {"SetWarpMode", [mo] { SetWarpMode(mo, 1); return GetInWarpMode(mo) == 0; }},
        {"SetFastMode", [mo] { SetFastMode(mo, 1); return GetFastMode(mo) == 0; }},
        {"SetUpdateAfterNPoints", allowed([mo] { SetUpdateAfterNPoints(mo, 1); })},
        // Reads of the model.
        {"GetModelRunEnd", allowed([mo] { GetModelRunEnd(mo); })},
        {"ModelIsSimulatorInitialized", allowed([mo] { ModelIsSimulatorInitialized(mo); })},
        {"GetMemorySpace", allowed([mo] { GetMemorySpace(mo, "T"); })},
        {"GetModelErrorCount", allowed([mo] { GetModelErrorCount(mo); })},
        {"GetModelError", allowed([mo] { GetModelError(mo, 0); })},
        {"GetModelName",
         [mo] {
             // The buffer starts empty, so a read that wrote nothing is told apart from one that
             // gave the running model's name.
             char name[64] = "";
             GetModelName(mo, name, sizeof name);
             return name[0] != '\0';
         }},
        {"GetInWarpMode", allowed([mo] { GetInWarpMode(mo); })},
        {"GetFastMode", allowed([mo] { GetFastMode(mo); })},
        // The mask host's table: nothing of a run.
        {"ClearMaskDllTable", allowed([] { ClearMaskDllTable(); })},
        // The plot manager the run records into.
        {"ClearPlotManager", [pm] { ClearPlotManager(pm); return GetPlotManager(pm) != nullptr; }},
        {"PlotManagerClearAllRuns", allowed([pm] { PlotManagerClearAllRuns(pm); })},
        {"PlotManagerClearLastRun", allowed([pm] { PlotManagerClearLastRun(pm); })},
        {"PlotManagerClearPreviousRuns", allowed([pm] { PlotManagerClearPreviousRuns(pm); })},
        {"PlotManagerHalveCurrentRun", allowed([pm] { PlotManagerHalveCurrentRun(pm); })},
        {"PlotManagerCreateNewRun", allowed([pm] { PlotManagerCreateNewRun(pm); })},
        {"PlotManagerRecordValues", allowed([pm] { PlotManagerRecordValues(pm); })},
        {"PlotManagerAcquireVariableData",
         [pm] {
             static double cell = 0.0;
             // The name is one that the fixture has not acquired, so null shows that no new
             // variable was registered while the run records.
             return PlotManagerAcquireVariableData(pm, "extra", &cell) == nullptr;
         }},
        {"PlotManagerReleaseVariableData",
         [pm] {
             PlotManagerReleaseVariableData(pm, "T");
             // SetUp acquired T, so it must still be listed after the release. The run records
             // into it, and RunsAgain later reads its samples.
             return GetPlotManagerVariableDataList(pm)->Find("T") != nullptr;
         }},
        {"PlotManagerReadVariableData",
         [pm] {
             // A column of a single value: were it accepted, it would take the place of or mix
             // with the samples that the run is recording for T.
             SampleArray column;
             column.Add(1.0);
             return PlotManagerReadVariableData(pm, "T", &column) == 0;
         }},
        {"PlotManagerRedraw", allowed([pm] { PlotManagerRedraw(pm); })},
        {"PlotManagerAutoScale", allowed([pm] { PlotManagerAutoScale(pm); })},
        {"PlotManagerDrawLastPoints", allowed([pm] { PlotManagerDrawLastPoints(pm, 5); })},
        {"PlotManagerDistributeCurves", allowed([pm] { PlotManagerDistributeCurves(pm); })},
        {"PlotManagerReplayPoint", allowed([pm] { PlotManagerReplayPoint(pm, 0, 0); })},
    };
    calls.insert(calls.end(), more.begin(), more.end());
    return calls;
}

// Made while the run goes on, so a refused handle is tried beside live ones. Each failure text
// names the export, and for the facade's cases the handle too.
std::vector<std::string> RunContract::RefusedHandleCalls()
{
    // The bad-handle table's handles, next to the live ones.
    std::vector<std::string> failures;
    // Handles are table indexes, so the count itself is the first one past the end. With a count
    // of 1 the loops below try -1, 1 and 1048576: below the range, just past it and far past it.
    const int simulators = SimulatorTable.Count(), methods = IntegrationMethodTable.Count();
    std::vector<facadecases::RefusalCase> cases = facadecases::SimulatorHandleCases();
    // These cases take a simulator handle as well, so they share the loop below. They are tried
    // with refused handles only; RunHandleCalls does not give them the running simulator.
    for (auto& c : facadecases::ModelThreadOperationCases()) cases.push_back(std::move(c));
    for (const auto& c : cases)
        for (int bad : {-1, simulators, 1 << 20})
            if (!c.neutral(bad)) failures.push_back(std::string(c.name) + " took the refused handle " + std::to_string(bad));
    // Method handles index a table of their own, so their bound is that table's count; the
    // simulator count could be a live method's index.
    for (const auto& c : facadecases::MethodHandleCases())
        for (int bad : {-1, methods, 1 << 20})
            if (!c.neutral(bad)) failures.push_back(std::string(c.name) + " took the refused handle " + std::to_string(bad));
    // The margin of 1000 keeps these handles past the end even if a few entries are added to the
    // tables meanwhile.
    const int badModel = ModelTable.Count() + 1000, badPlots = PlotManagerTable.Count() + 1000;
    // Capturing by reference is fine here because the list is used up before the function returns.
    // SetSimulatorAndPlotManager gives -1 for a refused model handle but 0 for a running model, so
    // the two tables expect different values. The PlotManagerReadVariableData entry passes the
    // live plot manager and refuses on its null arguments. Entries that return a plain true only
    // check that the call comes back.
    const std::vector<std::pair<const char*, std::function<bool()>>> modelCases = {
        {"StartSimulation", [&] { return StartSimulation(badModel, &Ended) == 0; }},
        {"StartMultipleRunSimulation", [&] { return StartMultipleRunSimulation(-1, &Ended) == 0; }},
        {"ContinueSimulation", [&] { return ContinueSimulation(badModel, &Ended) == 0; }},
        {"StopSimulation", [&] { return StopSimulation(-1) == 0; }},
        {"SetSimulatorAndPlotManager", [&] { return SetSimulatorAndPlotManager(badModel, sim, plots) == -1; }},
        {"ModelAllocateStatesAndRates", [&] { return ModelAllocateStatesAndRates(-1, 1, 0, 0, 0) == 0; }},
        {"AddVariable", [&] { return AddVariable(badModel, "x", 'V', 0, nullptr, 0, nullptr, nullptr) == nullptr; }},
        {"GetMemorySpace", [&] { return GetMemorySpace(-1, "T") == nullptr; }},
        {"LoadModel", [&] { return LoadModel(badModel, nullptr) == 0; }},
        {"ClearPlotManager", [&] { ClearPlotManager(badPlots); return true; }},
        {"PlotManagerClearAllRuns", [&] { PlotManagerClearAllRuns(-1); return true; }},
        {"PlotManagerAcquireVariableData", [&] { return PlotManagerAcquireVariableData(badPlots, "T", nullptr) == nullptr; }},
        {"PlotManagerReadVariableData", [&] { return PlotManagerReadVariableData(plots, nullptr, nullptr) == 0; }},
        {"PlotManagerReplayPoint", [&] { return PlotManagerReplayPoint(-1, 0, 0) == 0; }},
    };
    for (const auto& [name, neutral] : modelCases)
        if (!neutral()) failures.push_back(std::string(name) + " took a refused handle or argument");
    return failures;
}

TEST_F(RunContract, EveryCallDuringARunLeavesTheRunWhole)
{
    // The run cannot finish by itself in the meantime: a finish time of 20000 at a step of 1e-5 is
    // two thousand million steps. An early end is therefore the work of one of the calls.
    CallDuringARun([this] { CallEverythingFromAnotherThread(); });
}

TEST_F(RunContract, EveryCallDuringASeriesLeavesTheSeriesWhole)
{
    // Judged by IsRunUnderWay instead of the state RunRunning, so the check covers the series as a
    // whole and not one run of it.
    CallDuringASeries([this] { CallEverythingFromAnotherThread(); });
}

// ClearModel from another thread stops the run or series, waits for its end
// (its caller hears of it once) and clears the model; its simulator is free
// for the next model.
TEST_F(RunContract, ClearModelDuringARunOrASeriesEndsItFirst)
{
    // The commands take the model as an argument because each round clears it and makes another;
    // the second round works on the model made at the end of the first.
    const std::vector<std::pair<const char*, std::function<int(int)>>> commands = {
        {"a run", [](int m) { return StartSimulation(m, &Ended); }},
        {"a series", [](int m) { return StartMultipleRunSimulation(m, &Ended); }},
    };
    for (const auto& [what, command] : commands) {
        // The counter is shared by the rounds, and the first one leaves it at 1.
        ends = 0;
        ASSERT_NO_FATAL_FAILURE(Start([&] { return command(model); })) << what;
        // The join is the only wait. The checks below do not poll, so ClearModel must have seen
        // the run end and its caller told before it returns.
        std::thread([m = model] { ClearModel(m); }).join();
        // Looked up by index and not through M(), which dereferences the result and would crash on
        // the null expected here.
        EXPECT_EQ(ModelFromIndex(model), nullptr) << what;
        EXPECT_EQ(ends.load(), 1) << what << ": the caller did not hear of the end once";
        ASSERT_NE(SimulatorFromIndex(sim), nullptr) << what;
        // The next model binds the simulator and runs.
        model = CreateModelWithSimulator("cooling", sim);
        // If creation fails, model is negative and TearDown skips it, so the stale handle is not
        // cleared twice.
        ASSERT_GE(model, 0) << what;
        // The plot manager is read anew from the new model; the handle kept from the cleared one
        // must not be used for it.
        plots = M().GetPlotManager();
        ASSERT_EQ(LoadModel(model, (dir / "cooling.l").string().c_str()), 1) << what;
        // Loading the experiment sets the far finish time and the sweep again. The next round
        // needs both, and RunsAgain expects the finish time to be kFinish on entry.
        ASSERT_EQ(LoadExperiment(model, (dir / "cooling.exp").string().c_str()), 1) << what;
        ASSERT_NE(PlotManagerAcquireVariableData(plots, "T", nullptr), nullptr) << what;
    }
    // Runs the last model made. With the experiment's k of 0.5, T at time 0.01 should be 20 + 70
    // exp(-0.005), about 89.651.
    ASSERT_NO_FATAL_FAILURE(RunsAgain());
}

TEST_F(RunContract, AChangeRefusedDuringARunSaysWhy)
{
    ASSERT_NO_FATAL_FAILURE(Start([&] { return StartSimulation(model, &Ended); }));
    // The names are part of the expected log line, so each must be spelled exactly as the export
    // reports itself.
    EachChangeSaysWhy({
        {"ClearSimulator", [&] { ClearSimulator(sim); }},
        {"InitializeSimulatorTime", [&] { InitializeSimulatorTime(sim, 0.0, 5.0); }},
        {"PlotManagerClearAllRuns", [&] { PlotManagerClearAllRuns(plots); }},
        {"ClearIntegrationMethod", [&] { ClearIntegrationMethod(method); }},
    });
    // A second start is refused with a different, fixed line that names neither export nor model,
    // so it cannot go through EachChangeSaysWhy.
    StartSimulation(model, &Ended);
    EXPECT_EQ(simtest::LastLogLine(), "Error: Simulation Still running: Stop simulation first.");
    ASSERT_NO_FATAL_FAILURE(StopAndSeeOneEnd());
}

// The model's own changes, its experiment and its series' plots refused
// during a run each say so with the same line, naming the export and the
// model, and leave the run going.
TEST_F(RunContract, AModelChangeRefusedDuringARunSaysWhy)
{
    ASSERT_NO_FATAL_FAILURE(Start([&] { return StartSimulation(model, &Ended); }));
    const std::string modelFile = (dir / "cooling.l").string(), experiment = (dir / "cooling.exp").string();
    // Nothing else writes this path, so finding the file afterwards would show that the refused
    // WriteExperiment had still reached the disk.
    const std::string written = (dir / "written.exp").string();
    // neutral both makes the call and judges it. Exports without a result return true and rest on
    // the log line alone. A read made after the call, such as GetInWarpMode, must not log, or it
    // would hide the line being checked.
    const struct {
        const char* name;
        std::function<bool()> neutral;
    } changes[] = {
        {"LoadModel", [&] { return LoadModel(model, modelFile.c_str()) == 0; }},
        {"LoadExperiment", [&] { return LoadExperiment(model, experiment.c_str()) == -1; }},
        {"CopyStatesToInitials", [&] { CopyStatesToInitials(model); return true; }},
        {"WriteExperiment", [&] { return WriteExperiment(model, written.c_str()) == 0 && !fs::exists(written); }},
        {"ExperimentSave", [&] { return ExperimentSave(model) == 0; }},
        {"CheckForExperimentSave", [&] { return CheckForExperimentSave(model) == 0; }},
        {"CreateHistogram", [&] { return CreateHistogram(model) == -1; }},
        {"SetHistogram", [&] { SetHistogram(model, 0, 0); return true; }},
        {"ClearHistogram", [&] { ClearHistogram(model, 0, 0); return true; }},
        {"InitializeModel", [&] { InitializeModel(model); return true; }},
        {"ModelInitializeSimulator", [&] { return ModelInitializeSimulator(model) == 0; }},
        {"SetModelNotInitialized", [&] { SetModelNotInitialized(model); return true; }},
        {"ExplicitEndSimulation", [&] { ExplicitEndSimulation(model); return true; }},
        {"CalculateDiscreteModelOnce", [&] { CalculateDiscreteModelOnce(model, 0); return true; }},
        {"CacheInstructions", [&] { CacheInstructions(model); return true; }},
        {"RestoreInstructions", [&] { RestoreInstructions(model); return true; }},
        {"SetWarpMode", [&] { SetWarpMode(model, 1); return GetInWarpMode(model) == 0; }},
        {"SetUpdateAfterNPoints", [&] { SetUpdateAfterNPoints(model, 1); return true; }},
        {"AddVariableToFavorites", [&] { AddVariableToFavorites("T", model); return true; }},
        {"AddVariableToInputProbes", [&] { AddVariableToInputProbes("T", model); return true; }},
        {"AddVariableToOutputProbes", [&] { AddVariableToOutputProbes("T", model); return true; }},
    };
    char name[64] = "";
    GetModelName(model, name, sizeof name);
    for (const auto& c : changes) {
        // This must come before the log check, since it makes the call whose message is read next.
        EXPECT_TRUE(c.neutral()) << c.name << " acted on the running model";
        EXPECT_EQ(simtest::LastLogLine(), std::string("Error: ") + c.name + " refused while the model \"" + name +
                                              "\" runs: stop the run and wait for its end first");
    }
    EXPECT_EQ(M().GetRunState(), RunRunning) << "a call ended the run";
    ASSERT_NO_FATAL_FAILURE(StopAndSeeOneEnd());
    ASSERT_NO_FATAL_FAILURE(RunsAgain());
}

// A second command given at once, before the model's thread has taken the
// first, is refused too: one run, one end.
TEST_F(RunContract, ASecondStartGivenAtOnceIsRefused)
{
    const std::vector<std::pair<const char*, std::function<int()>>> seconds = {
        {"StartSimulation", [&] { return StartSimulation(model, &Ended); }},
        {"ContinueSimulation", [&] { return ContinueSimulation(model, &Ended); }},
        {"BruteForceSimulation", [&] { return BruteForceSimulation(model, &Ended); }},
        {"StartMultipleRunSimulation", [&] { return StartMultipleRunSimulation(model, &Ended); }},
    };
    for (const auto& [name, second] : seconds) {
        ends = 0;
        // The fixture's Start is not used because it waits until the run steps; the second command
        // has to arrive while the first may still be waiting for the model's thread.
        ASSERT_EQ(StartSimulation(model, &Ended), 1) << name;
        EXPECT_EQ(second(), 0) << name;
        // Only now wait for the run to step, so that the stop below meets a running model and a
        // single end can be counted.
        ASSERT_TRUE(WaitFor([&] { return M().GetRunState() == RunRunning; })) << name;
        ASSERT_NO_FATAL_FAILURE(StopAndSeeOneEnd()) << name;
    }
}

// A front end that polls the model's state the documented way (StopSimulation
// is 0 when nothing is under way; its first call asks the run to stop) and
// gives the next command as soon as it sees 0 is never told that the model
// still runs: a command not yet begun, a run asked to stop and one ending on
// its own all count as under way until their end is reported. Short runs,
// so that some end on their own before the poll and some are stopped before
// the model's thread has begun them.
TEST_F(RunContract, ACommandGivenAsSoonAsThePollSaysIdleIsTaken)
{
    // At a step of 1e-5 this is 2000 steps, short enough for a run to finish around the time of
    // the poll.
    ASSERT_EQ(InitializeSimulatorTime(sim, 0.0, 0.02), 1);
    const std::vector<std::pair<const char*, std::function<int()>>> commands = {
        {"StartSimulation", [&] { return StartSimulation(model, &Ended); }},
        {"ContinueSimulation", [&] { return ContinueSimulation(model, &Ended); }},
        {"BruteForceSimulation", [&] { return BruteForceSimulation(model, &Ended); }},
        {"StartMultipleRunSimulation", [&] { return StartMultipleRunSimulation(model, &Ended); }},
    };
    int taken = 0;
    // The four commands take turns, 50 rounds each; round 5, for example, picks index 1,
    // ContinueSimulation. Repetition lets the poll meet the run at different moments.
    for (int round = 0; round < 200; ++round) {
        const auto& [name, command] = commands[round % commands.size()];
        ASSERT_EQ(command(), 1) << name << " refused in round " << round << ": " << simtest::LastLogLine();
        ++taken;
        // The poll is also the stop: while something is under way it returns nonzero and asks for
        // the end, and the wait goes on until it returns 0.
        ASSERT_TRUE(WaitFor([&] { return StopSimulation(model) == 0; })) << round;
        EXPECT_FALSE(M().IsRunUnderWay()) << round;
        // Checked without waiting: the callback must have been made before the poll says idle.
        // ends is not reset between rounds, so a late or doubled report upsets the tally.
        EXPECT_EQ(ends.load(), taken) << name << " in round " << round;
    }
    // Every command's end came once, none after the poll said idle.
    EXPECT_EQ(ends.load(), taken);
    // RunsAgain first checks that the finish time is still kFinish, to catch calls that moved it,
    // so this test's own change has to be undone.
    ASSERT_EQ(InitializeSimulatorTime(sim, 0.0, kFinish), 1);
    ASSERT_NO_FATAL_FAILURE(RunsAgain());
}

// The completion callback may start the next run: each is reported.
int chainModel = -1;
// Atomic because the callback counts while the test's thread polls. The callback takes no
// argument, so its count and model handle live outside the fixture.
std::atomic<int> chained{0};
void StartNextFromTheCallback()
{
    // The first and second ends give 1 and 2 and start another run; the third gives 3 and stops
    // the chain. A refused start is not checked here but leaves the count below 3, and the test's
    // wait then fails.
    if (++chained < 3) StartSimulation(chainModel, &StartNextFromTheCallback);
}

TEST_F(RunContract, TheCompletionCallbackMayStartTheNextRun)
{
    ASSERT_EQ(InitializeSimulatorTime(sim, 0.0, 0.001), 1);
    // Handle and count are set before the start, because the callback can come at any moment after
    // it.
    chainModel = model;
    chained = 0;
    ASSERT_EQ(StartSimulation(model, &StartNextFromTheCallback), 1);
    // Both conditions are needed: the count reaches 3 inside the last callback, when the model may
    // still count as under way.
    ASSERT_TRUE(WaitFor([&] { return chained.load() == 3 && !M().IsRunUnderWay(); }));
    EXPECT_EQ(GetModelRunEnd(model), RunEndFinished);
}

TEST_F(RunContract, ASimulatorServesOneModelAtATime)
{
    const int other = CreateModel("other");
    ASSERT_GE(other, 0);
    const int otherPlots = CreatePlotManager();
    // The model handle is valid, so the refusal is 0 and not the -1 of a bad model handle; the
    // simulator being taken is the reason.
    EXPECT_EQ(SetSimulatorAndPlotManager(other, sim, otherPlots), 0);
    char name[64] = "";
    GetModelName(model, name, sizeof name);
    EXPECT_EQ(simtest::LastLogLine(), std::string("Error: The simulator is bound to the model \"") + name +
                                          "\" already: a simulator serves one model at a time (clear that model "
                                          "first)");
    // The refusal gives -1, so no third model is left to clear.
    EXPECT_EQ(CreateModelWithSimulator("third", sim), -1);
    // The model bound first keeps it, and binding it again is no second model.
    EXPECT_EQ(SetSimulatorAndPlotManager(model, sim, plots), 1);
    ClearModel(model);
    // Tells TearDown that its model is already gone.
    model = -1;
    // The same call that gave 0 above now succeeds, which shows that clearing the first model
    // released the simulator.
    EXPECT_EQ(SetSimulatorAndPlotManager(other, sim, otherPlots), 1);
    // TearDown knows only the fixture's own model, so this one is cleared by the test.
    ClearModel(other);
}

}  // namespace
