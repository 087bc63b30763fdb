// The model exports: create, bind and name models, run them, declare and
// read their variables and runs. A refused handle gives the row's neutral
// value.

#include <string>
#include <thread>

#include "platform/simulationlock.h"
#include "simulator/app/messagelog.h"
#include "simulator/app/simulatorapp.h"
#include "simulator/codegen/ccodeexports.h"
#include "simulator/external/modelexternallink.h"
#include "simulator/linearisation/linearizationinfo.h"
#include "simulator/model/guardedexport.h"
#include "simulator/model/model.h"
#include "simulator/model/modelexports.h"
#include "simulator/model/runuse.h"
#include "simulator/model/tables.h"
#include "simulator/plots/plotmanager.h"

namespace {

// Takes the model over. If the table refuses it, the model is shut down and deleted here, so
// callers just pass the negative handle on and must not touch the pointer again.
int AppendModel(Model* m)
{
    const int handle = ModelTable.Add(m);
    if (handle < 0) {
        m->Shutdown(kModelThreadShutdownWaitMs);
        delete m;
    }
    return handle;
}

// Makes a model with its thread started but not yet in the table, so no handle leads to it.
// Returns null, with the object deleted, when the thread does not start.
Model* StartModel(platform::ThreadPriority priority)
{
    // A static local is initialised once, even when two threads create their first models
    // together, so the listener is installed a single time. The comma expression only supplies a
    // value to store.
    static const bool listening = (InstallModelSimulatorListener(), true);
    (void)listening;
    auto* m = new Model;
    if (!m->Start(priority)) {
        delete m;
        return nullptr;
    }
    return m;
}

// Ends a model's thread and deletes it. On its own thread (a completion
// callback clearing its model) the join is left to a helper thread.
void DisposeModel(Model* m)
{
    // A thread cannot wait for its own end, so here the model is shut down with a wait of 0 and
    // the caller, still running on that thread, can return.
    if (m->Id() == platform::GetCurrentThreadId()) {
        m->Shutdown(0);
        // The pointer is captured by value because this function returns before the helper is
        // done. The model is deleted only if the join succeeds within the wait; otherwise it stays
        // in memory.
        std::thread([m] {
            if (m->Join(kModelThreadShutdownWaitMs)) delete m;
        }).detach();
        return;
    }
    if (m->Shutdown(kModelThreadShutdownWaitMs))
        delete m;
    else
        // Still blocked: deleting it would pull the object from under its
        // thread, so it is left behind.
        PostLogError("The model thread did not end; the model is left in memory");
}

}  // namespace

KVX_SIMULATOR_API int CreateModel(const char* name)
{
    return GuardedExport(-1, [&]() -> int {
        Model* m = StartModel(platform::ThreadPriority::Normal);
        if (!m) return -1;
        // The name is set before the model enters the table, so nobody can find it by handle while
        // it is still unnamed.
        m->SetName(name);
        return AppendModel(m);
    });
}

// Makes a model already bound to a simulator and to a plot manager of its own. The simulator is
// checked before anything is created, so a refusal leaves nothing to undo.
KVX_SIMULATOR_API int CreateModelWithSimulator(const char* name, int sim)
{
    return GuardedExport(-1, [&]() -> int {
        // A simulator serves one model at a time.
        if (RefuseSharedSimulator(SimulatorFromIndex(sim), nullptr)) return -1;
        Model* m = StartModel(platform::ThreadPriority::BelowNormal);
        if (!m) return -1;
        m->SetName(name);
        // This plot manager is made here and no caller knows its handle, so OwnPlotManager hands
        // it to the model. SetSimulatorAndPlotManager alone, as in the export below, binds a
        // manager without that step.
        const int plots = CreatePlotManager();
        m->SetSimulatorAndPlotManager(sim, plots);
        m->OwnPlotManager(plots);
        return AppendModel(m);
    });
}

KVX_SIMULATOR_API int SetSimulatorAndPlotManager(int model, int sim, int plotManager)
{
    return GuardedExport(-1, [&]() -> int {
        Model* m = ModelFromIndex(model);
        return m ? m->SetSimulatorAndPlotManager(sim, plotManager) : -1;
    });
}

KVX_SIMULATOR_API void SetModelName(int model, const char* name)
{
    GuardedExport([&] {
        if (Model* m = ModelFromIndex(model)) m->SetName(name);
    });
}

KVX_SIMULATOR_API void GetModelName(int model, char* buffer, int size)
{
    GuardedExport([&] {
        // With an unknown handle the buffer is not written at all, so callers should set it to
        // something sensible beforehand.
        if (Model* m = ModelFromIndex(model)) CopyToCallerBuffer(buffer, size, m->GetName().c_str());
    });
}

KVX_SIMULATOR_API void ClearModel(int model)
{
    GuardedExport([&] {
        // The external link holds the model: it closes before the model goes.
        DisconnectModelExternalConnection(model);
        // The model leaves the table before its thread is ended, so the handle stops working while
        // DisposeModel waits. If the handle was not in the table, only the disposal is skipped;
        // the deletions by handle below still run.
        Model* m = ModelTable.Release(model);
        if (m) DisposeModel(m);
        // The model's C-code generator (targets and keywords) and its
        // frequency-response records go with it.
        DeleteGeneratorOfModel(model);
        DeleteLinearizationInfosOfModel(model);
    });
}

KVX_SIMULATOR_API void ClearModelVariables(int model)
{
    GuardedExport([&] {
        if (Model* m = ModelFromIndex(model)) m->ClearModelVariables();
    });
}

// Sets the window that ModelValuesChangedMessage is posted to after an experiment is loaded.
KVX_SIMULATOR_API void SetModelNofityWindowHandle(int model, platform::HWND window)
{
    GuardedExport([&] {
        if (Model* m = ModelFromIndex(model)) m->SetValuesChangedWindow(window);
    });
}

// ---- Runs ----

// `runs`: the command runs the model, which a model not loaded whole may not.
#define KVX_RUN_EXPORTS(name, member, runs)                                                        \
    KVX_SIMULATOR_API int name(int model, void (*done)(void))                                      \
    {                                                                                              \
        return GuardedExport(0, [&]() -> int {                                                     \
            Model* m = ModelFromIndex(model);                                                      \
            if (!m || ((runs) && !m->MayStartRun())) return 0;                                     \
            return m->member(done, 0, 0) ? 1 : 0;                                                  \
        });                                                                                        \
    }                                                                                              \
    KVX_SIMULATOR_API int name##WithHwnd(int model, platform::HWND window, unsigned message)       \
    {                                                                                              \
        return GuardedExport(0, [&]() -> int {                                                     \
            Model* m = ModelFromIndex(model);                                                      \
            if (!m || ((runs) && !m->MayStartRun())) return 0;                                     \
            return m->member(nullptr, window, message) ? 1 : 0;                                    \
        });                                                                                        \
    }

// Each line makes two exports. StartSimulation(model, done) calls m->StartSimulation(done, 0, 0),
// and StartSimulationWithHwnd(model, window, message) calls it with a null callback and the window
// and message instead. The last three entries pass false because they read or replay data, so they
// skip the MayStartRun test.
KVX_RUN_EXPORTS(StartSimulation, StartSimulation, true)
KVX_RUN_EXPORTS(ContinueSimulation, ContinueSimulation, true)
KVX_RUN_EXPORTS(AttemptRealtimeSimulation, AttemptRealtimeSimulation, true)
KVX_RUN_EXPORTS(StartMultipleRunSimulation, StartMultipleRunSimulation, true)
KVX_RUN_EXPORTS(BruteForceSimulation, BruteForceSimulation, true)
KVX_RUN_EXPORTS(ReadDataFile, ReadDataFile, false)
KVX_RUN_EXPORTS(ReplaySimulation, ReplaySimulation, false)
KVX_RUN_EXPORTS(ReplayRealTimeSimulation, ReplayRealTimeSimulation, false)
#undef KVX_RUN_EXPORTS

KVX_SIMULATOR_API int OneSimulationStepWithHwnd(int model, platform::HWND window, unsigned message)
{
    // Written out by hand because the member takes no callback, so there is only the window form.
    // It computes a step, hence the same MayStartRun test as the run commands.
    return GuardedExport(0, [&]() -> int {
        Model* m = ModelFromIndex(model);
        if (!m || !m->MayStartRun()) return 0;
        return m->OneSimulationStep(window, message) ? 1 : 0;
    });
}

KVX_SIMULATOR_API int StopSimulation(int model)
{
    return GuardedExport(0, [&]() -> int {
        Model* m = ModelFromIndex(model);
        // There is no MayStartRun test here, so a stop request reaches the model whatever that
        // test would say.
        return m ? m->StopSimulation() : 0;
    });
}

#define KVX_MODEL_ACTION(name, call)                             \
    KVX_SIMULATOR_API void name(int model)                       \
    {                                                            \
        GuardedExport([&] {                                      \
            if (Model* m = ModelFromIndex(model)) m->call;       \
        });                                                      \
    }
// Each line makes a void export that does nothing for an unknown handle and reports nothing back.
// The export and the member share a name except for ModelStartMatlab, which calls StartMatlab.
KVX_MODEL_ACTION(ExplicitEndSimulation, ExplicitEndSimulation())
KVX_MODEL_ACTION(CalculateModelOnce, CalculateModelOnce())
KVX_MODEL_ACTION(InitializeModel, InitializeModel())
KVX_MODEL_ACTION(SetModelNotInitialized, SetModelNotInitialized())
KVX_MODEL_ACTION(CopyStatesToInitials, CopyStatesToInitials())
KVX_MODEL_ACTION(CacheInstructions, CacheInstructions())
KVX_MODEL_ACTION(RestoreInstructions, RestoreInstructions())
KVX_MODEL_ACTION(ModelStartMatlab, StartMatlab())
KVX_MODEL_ACTION(CreateNewRun, CreateNewRun())
KVX_MODEL_ACTION(ClearLastRun, ClearLastRun())
KVX_MODEL_ACTION(ClearPreviousRuns, ClearPreviousRuns())
KVX_MODEL_ACTION(ClearAllRuns, ClearAllRuns())
#undef KVX_MODEL_ACTION

KVX_SIMULATOR_API void CalculateDiscreteModelOnce(int model, int system)
{
    // Needs the number of the discrete system besides the handle, so it does not fit the macro
    // above.
    GuardedExport([&] {
        if (Model* m = ModelFromIndex(model)) m->CalculateDiscreteModelOnce(system);
    });
}

KVX_SIMULATOR_API int ModelInitializeSimulator(int model)
{
    return GuardedExport(0, [&]() -> int {
        Model* m = ModelFromIndex(model);
        return m ? m->InitializeSimulator() : 0;
    });
}

KVX_SIMULATOR_API int ModelIsSimulatorInitialized(int model)
{
    // An unknown model also answers 0, so callers cannot tell it from a model whose simulator is
    // not initialised. The mode getters below share this double meaning.
    return GuardedExport(0, [&]() -> int {
        Model* m = ModelFromIndex(model);
        return m ? m->IsSimulatorInitialized() : 0;
    });
}

KVX_SIMULATOR_API int GetInWarpMode(int model)
{
    return GuardedExport(0, [&]() -> int {
        Model* m = ModelFromIndex(model);
        return m ? m->GetInWarpMode() : 0;
    });
}

KVX_SIMULATOR_API void SetWarpMode(int model, int on)
{
    GuardedExport([&] {
        if (Model* m = ModelFromIndex(model)) m->SetWarpMode(on);
    });
}

KVX_SIMULATOR_API int GetFastMode(int model)
{
    return GuardedExport(0, [&]() -> int {
        Model* m = ModelFromIndex(model);
        return m ? m->GetFastMode() : 0;
    });
}

KVX_SIMULATOR_API void SetFastMode(int model, int on)
{
    GuardedExport([&] {
        if (Model* m = ModelFromIndex(model)) m->SetFastMode(on);
    });
}

KVX_SIMULATOR_API void SetUpdateAfterNPoints(int model, int n)
{
    GuardedExport([&] {
        if (Model* m = ModelFromIndex(model)) m->SetUpdateAfterNPoints(n);
    });
}

// ---- Experiments (the model file and the names) ----

KVX_SIMULATOR_API int LoadModel(int model, const char* file)
{
    // Loads into a model that already exists, so a handle from one of the create exports has to
    // come first. The result is the one LoadOldModel gives, or 0 for an unknown handle.
    return GuardedExport(0, [&]() -> int {
        Model* m = ModelFromIndex(model);
        return m ? m->LoadOldModel(file) : 0;
    });
}

KVX_SIMULATOR_API int GetModelErrorCount(int model)
{
    return GuardedExport(-1, [&]() -> int {
        const Model* m = ModelFromIndex(model);
        // The neutral value is -1 here because 0 is a real answer: the model exists and has no
        // errors.
        return m ? static_cast<int>(m->GetCommandErrors().size()) : -1;
    });
}

KVX_SIMULATOR_API const char* GetModelError(int model, int index)
{
    return GuardedExport(static_cast<const char*>(nullptr), [&]() -> const char* {
        const Model* m = ModelFromIndex(model);
        // Valid places run from 0 to the count less one: with three errors, 0 to 2 give a text,
        // while -1 and 3 give null. The text is a copy in the shared result buffer, not a pointer
        // into the model's list.
        if (!m || index < 0 || index >= static_cast<int>(m->GetCommandErrors().size())) return nullptr;
        return CopyToResultBuffer(m->GetCommandErrors()[index].c_str());
    });
}

KVX_SIMULATOR_API const char* GetExperimentFileName(int model)
{
    return GuardedExport(static_cast<const char*>(nullptr), [&]() -> const char* {
        Model* m = ModelFromIndex(model);
        std::string file;
        // Null covers both an unknown model and one that has no file name to give.
        if (!m || !m->GetExperimentFileName(file)) return nullptr;
        return CopyToResultBuffer(file.c_str());
    });
}

KVX_SIMULATOR_API void SetExperimentName(int model, const char* file)
{
    GuardedExport([&] {
        Model* m = ModelFromIndex(model);
        if (!m) return;
        // The run reads its table files and writes its data file beside
        // the experiment.
        platform::SingleLock lock(GlobalSimulationMutex());
        // The lock object starts out not held; LockModelUnused takes it and checks that the model
        // is not in use. It stays held until the lambda ends, so no run can start halfway through
        // the change of name. On refusal the old name stays.
        if (LockModelUnused(lock, m, "SetExperimentName")) m->SetExperimentName(file);
    });
}

KVX_SIMULATOR_API void GetExperimentName(int model, char* buffer, int size)
{
    GuardedExport([&] {
        Model* m = ModelFromIndex(model);
        if (!m) return;
        std::string base;
        m->GetExperimentName(base);
        // The copy is made even when the base name is empty, so for a known model the buffer is
        // handed on in either case; only an unknown handle leaves it alone.
        CopyToCallerBuffer(buffer, size, base.c_str());
    });
}

// ---- Variables ----

KVX_SIMULATOR_API int ModelAllocateStatesAndRates(int model, int nIndependent, int nDependent, int nAlgebraicLoop,
                                                  int nConstraints)
{
    return GuardedExport(0, [&]() -> int {
        Model* m = ModelFromIndex(model);
        return m ? m->AllocateStatesAndRates(nIndependent, nDependent, nAlgebraicLoop, nConstraints) : 0;
    });
}

KVX_SIMULATOR_API int ModelAllocateDiscreteStatesAndRates(int model, int system, int nStates)
{
    return GuardedExport(0, [&]() -> int {
        Model* m = ModelFromIndex(model);
        return m ? m->AllocateDiscreteStatesAndRates(system, nStates) : 0;
    });
}

KVX_SIMULATOR_API double* AddVariable(int model, const char* name, int kind, int arithmeticType, double* storage,
                                      int flag, const char* unit, const char* description)
{
    return GuardedExport(static_cast<double*>(nullptr), [&]() -> double* {
        Model* m = ModelFromIndex(model);
        if (!m) return nullptr;
        // Only 1 to 3 are taken as given, for example 2 for boolean. Anything else, such as -1 or
        // 7, becomes 0, which is real.
        const int type = (arithmeticType >= 1 && arithmeticType <= 3) ? arithmeticType : 0;
        // The member takes the flag before the storage, the reverse of this export's parameters,
        // so keep the order in mind when editing. Any non-zero flag becomes 1, the kind is
        // narrowed to its letter, and a null unit or description turns into empty text.
        return m->AddVariable(name, static_cast<char>(kind), type, flag ? 1 : 0, storage, unit ? unit : "",
                              description ? description : "");
    });
}

KVX_SIMULATOR_API void AddVariableStructure(int model, VariableStructure* record)
{
    GuardedExport([&] {
        if (Model* m = ModelFromIndex(model)) m->AddVariableStructure(record);
    });
}

KVX_SIMULATOR_API void AddAliasVariableName(int model, const char* name, const char* alias, int option)
{
    GuardedExport([&] {
        Model* m = ModelFromIndex(model);
        // Both texts are needed: if either is null the call quietly does nothing.
        if (m && name && alias) m->AddAliasName(name, alias, option);
    });
}

// This export and the two probe ones below take the name first and the handle second, the reverse
// of the other exports that take both.
KVX_SIMULATOR_API void AddVariableToFavorites(const char* name, int model)
{
    GuardedExport([&] {
        if (Model* m = ModelFromIndex(model)) m->AddFavoriteByName(name);
    });
}

KVX_SIMULATOR_API void AddVariableToInputProbes(const char* name, int model)
{
    GuardedExport([&] {
        if (Model* m = ModelFromIndex(model)) m->AddInputProbeByName(name);
    });
}

KVX_SIMULATOR_API void AddVariableToOutputProbes(const char* name, int model)
{
    GuardedExport([&] {
        if (Model* m = ModelFromIndex(model)) m->AddOutputProbeByName(name);
    });
}

KVX_SIMULATOR_API double* GetMemorySpace(int model, const char* name)
{
    return GuardedExport(static_cast<double*>(nullptr), [&]() -> double* {
        Model* m = ModelFromIndex(model);
        // The caller gets an address, not a value. The lookup's lock no longer covers what is read
        // or written through it after the return, and the address should not be relied on once the
        // variables or the model are cleared.
        return m && name ? m->FindStorageLocked(name) : nullptr;
    });
}
