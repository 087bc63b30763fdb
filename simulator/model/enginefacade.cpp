// The engine facade exports: simulators, integration methods, instruction
// lists and the forwarders to Simulator members, all by handle.

#include "simulator/model/enginefacade.h"

#include <cmath>


#include "simulator/model/guardedexport.h"
#include "kernel/instruction.h"
#include "kernel/methods/integrationmethod.h"
#include "kernel/systems/continuoussystem.h"
#include "mycstring.h"
#include "platform/simulationlock.h"
#include "simulator/app/simulatorapp.h"
#include "simulator/model/intmethodcontainer.h"
#include "simulator/model/lockedexport.h"
#include "simulator/model/methodkinds.h"
#include "simulator/model/model.h"
#include "simulator/model/runuse.h"
#include "simulator/model/tables.h"

namespace {

// A change of what a run uses, made under the simulation lock while no
// model runs on the simulator (simulator/model/runuse.h); the neutral
// result for a refused handle or while one runs.
template <typename Result, typename Change>
Result ChangeUnusedSimulator(int sim, const char* what, Result neutral, Change change)
{
    if (!SimulatorFromIndex(sim)) return neutral;
    platform::SingleLock lock(GlobalSimulationMutex());
    Simulator* s = SimulatorFromIndex(sim);
    if (!s || !LockSimulatorUnused(lock, s, what)) return neutral;
    return change(*s);
}

template <typename Change>
void ChangeUnusedSimulator(int sim, const char* what, Change change)
{
    ChangeUnusedSimulator(sim, what, 0, [&](Simulator& s) {
        change(s);
        return 0;
    });
}

// No simulator may keep pointing at a method that is about to go, whichever
// simulator it was made for (a simulator may use another's method).
void DetachFromSimulators(IntegrationMethod* method)
{
    if (!method) return;
    const int n = SimulatorTable.Count();
    for (int i = 0; i < n; ++i) {
        Simulator* s = SimulatorTable.Get(i);
        if (s && s->integrationMethod == method) s->SetIntegrationMethod(nullptr);
    }
}

bool IsLiveSimulator(const Simulator* simulator) { return simulator && SimulatorTable.IndexOf(simulator) >= 0; }

template <typename Container>
int CreateMethod(int sim)
{
    Simulator* s = SimulatorFromIndex(sim);
    if (!s) return -1;
    return AddMethodContainer(new Container(s));
}

template <typename Container>
typename Container::MethodType* CreateAndSetMethod(int sim, const char* what)
{
    using Method = typename Container::MethodType;
    return ChangeUnusedSimulator(sim, what, static_cast<Method*>(nullptr), [sim](Simulator& s) -> Method* {
        const int handle = CreateMethod<Container>(sim);
        if (handle < 0) return nullptr;
        auto* c = static_cast<Container*>(MethodContainerFromIndex(handle));
        s.SetIntegrationMethod(c->GetMethod());
        return c->concrete;
    });
}

// Clears the containers of a simulator; 1 when there was any.
int ClearContainersOf(Simulator* s)
{
    int found = 0;
    const int n = IntegrationMethodTable.Count();
    for (int i = 0; i < n; ++i) {
        IntMethodContainer* c = IntegrationMethodTable.Get(i);
        if (!c || c->GetSimulator() != s) continue;
        found = 1;
        s->SetIntegrationMethod(nullptr);
        ClearMethodContainer(i);
    }
    return found;
}

// A simulator leaves the table: its methods go first (they point at it), the
// models bound to it are told, then it is deleted.
void DeleteSimulator(int sim)
{
    Simulator* s = SimulatorFromIndex(sim);
    if (!s) return;
    ClearContainersOf(s);
    SimulatorTable.Release(sim);
    NotifySimulatorCleared(sim);
    delete s;
}

}  // namespace

int AddMethodContainer(IntMethodContainer* container)
{
    const int handle = IntegrationMethodTable.Add(container);
    if (handle < 0) delete container;
    return handle;
}

void ClearMethodContainer(int method)
{
    IntMethodContainer* c = IntegrationMethodTable.Release(method);
    if (!c) return;
    DetachFromSimulators(c->GetMethod());
    delete c;
}

// ---- Simulators ----

KVX_SIMULATOR_API int CreateSimulator()
{
    return GuardedExport(-1, [&]() -> int {
        auto* s = new Simulator();
        const int handle = SimulatorTable.Add(s);
        if (handle < 0) delete s;
        return handle;
    });
}

KVX_SIMULATOR_API void ClearSimulator(int sim)
{
    GuardedExport([&] { ChangeUnusedSimulator(sim, "ClearSimulator", [sim](Simulator&) { DeleteSimulator(sim); }); });
}

KVX_SIMULATOR_API void ClearAllSimulators()
{
    GuardedExport([&] {
        platform::SingleLock lock(GlobalSimulationMutex());
        if (!LockNoModelRunning(lock, "ClearAllSimulators")) return;
        for (int i = SimulatorTable.Count() - 1; i >= 0; --i) DeleteSimulator(i);
        SimulatorTable.Reset();
    });
}

// The reads of what a run writes (its times, step size, counters, initialised
// flag) are made at the run's hand-over between two steps (lockedexport.h).
KVX_SIMULATOR_API double GetStartTime(int sim)
{
    return LockedExport(kExportChangeLockMs, 0.0, [&]() -> double {
        Simulator* s = SimulatorFromIndex(sim);
        return s ? s->startTime : 0.0;
    });
}

KVX_SIMULATOR_API double GetFinishTime(int sim)
{
    return LockedExport(kExportChangeLockMs, 0.0, [&]() -> double {
        Simulator* s = SimulatorFromIndex(sim);
        return s ? s->finishTime : 0.0;
    });
}

KVX_SIMULATOR_API int InitializeSimulatorTime(int sim, double start, double finish)
{
    return GuardedExport(0, [&]() -> int {
        // A run going on keeps its times.
        return ChangeUnusedSimulator(sim, "InitializeSimulatorTime", 0, [&](Simulator& simulator) -> int {
        Simulator* s = &simulator;
        // Before a model is handed over there is nothing to initialise (the
        // method would find no states and say so); its runs start with these times.
        const ContinuousSystem* c = s->continuousSystem;
        bool empty = s->GetRealNrIndStates() + s->GetRealNrDepStates() + s->GetRealNrAlgLoop() +
                         s->GetRealNrConstraints() + s->discreteSystems.GetSize() == 0;
        for (InstructionList* list : {c->dynamicList, c->initList, c->staticList, c->inputList, c->outputList,
                                      c->exitList, c->algebraicList})
            empty = empty && !(list && list->HasInstructions());
        // The run that follows takes this start as its own (Model::
        // InitializeRun), so it is made as the run's start would make it:
        // the values the last run left cleared first where the model
        // clears them at a start.
        Model* model = ModelBoundToSimulator(s, nullptr);
        if (model) model->ForgetInitializedStart();
        if (empty) {
            s->SetStartTime(start);
            s->SetFinishTime(finish);
            return 1;
        }
        if (model && model->clearVarsAtStart) model->ClearVariableValues();
        const int initialized = s->Initialize(start, finish);
        if (model && initialized) model->KeepInitializedStart(*s);
        return initialized;
        });
    });
}

// ---- Integration methods ----

#define KVX_METHOD_EXPORTS(createName, createGetAndSetName, Container)                             \
    KVX_SIMULATOR_API int createName(int sim)                                                      \
    {                                                                                              \
        return GuardedExport(-1, [&] { return CreateMethod<Container>(sim); });                    \
    }                                                                                              \
    KVX_SIMULATOR_API Container::MethodType* createGetAndSetName(int sim)                          \
    {                                                                                              \
        return GuardedExport(static_cast<Container::MethodType*>(nullptr),                         \
                             [&] { return CreateAndSetMethod<Container>(sim, #createGetAndSetName); }); \
    }

KVX_METHOD_EXPORTS(CreateEulerMethod, CreateGetAndSetEulerMethod, EulerMethodContainer)
KVX_METHOD_EXPORTS(CreateAdamsBashforth2, CreateGetAndSetAdamsBashforth2, AdamsBashforth2Container)
KVX_METHOD_EXPORTS(CreateRungeKutta2, CreateGetAndSetRungeKutta2, RungeKutta2Container)
KVX_METHOD_EXPORTS(CreateRungeKutta4, CreateGetAndSetRungeKutta4, RungeKutta4Container)
KVX_METHOD_EXPORTS(CreateRungeKutta8, CreateGetAndSetRungeKutta8, RungeKutta8Container)
KVX_METHOD_EXPORTS(CreateRungeKuttaFehlberg, CreateGetAndSetRungeFehlberg, RungeKuttaFehlbergContainer)
KVX_METHOD_EXPORTS(CreateBackwardEuler, CreateGetAndSetBackwardEulerMethod, BackwardEulerContainer)
KVX_METHOD_EXPORTS(CreateVodeAdams, CreateGetAndSetVodeAdams, VodeAdamsMethodContainer)
KVX_METHOD_EXPORTS(CreateBDFMethod, CreateGetAndSetBDFMethod, BDFMethodContainer)
KVX_METHOD_EXPORTS(CreateMeBDFiMethod, CreateGetAndSetMeBDFiMethod, MeBDFiMethodContainer)
KVX_SIMULATOR_API int CreateBackwardEulerMethod(int sim) __attribute__((alias("CreateBackwardEuler")));
KVX_METHOD_EXPORTS(CreateGeneralizedAdamsMoulton, CreateGetAndSetGeneralizedAdamsMoulton, GenAdamsMoultonContainer)

KVX_SIMULATOR_API void SetIntegrationMethod(int sim, int method)
{
    GuardedExport([&] {
        if (!MethodContainerFromIndex(method)) return;
        ChangeUnusedSimulator(sim, "SetIntegrationMethod", [method](Simulator& s) {
            if (IntMethodContainer* c = MethodContainerFromIndex(method)) s.SetIntegrationMethod(c->GetMethod());
        });
    });
}

KVX_SIMULATOR_API IntegrationMethod* GetIntegrationMethod(int method)
{
    return GuardedExport(static_cast<IntegrationMethod*>(nullptr), [&]() -> IntegrationMethod* {
        IntMethodContainer* c = MethodContainerFromIndex(method);
        return c ? c->GetMethod() : nullptr;
    });
}

KVX_SIMULATOR_API const char* GetIntegrationMethodName(int sim)
{
    return GuardedExport(static_cast<const char*>(nullptr), [&]() -> const char* {
        static char buffer[1024];
        Simulator* s = SimulatorFromIndex(sim);
        if (!s) return nullptr;
        MyCString name;
        s->GetIntegrationMethodName(name);
        CopyToCallerBuffer(buffer, sizeof buffer, name);
        return buffer;
    });
}

KVX_SIMULATOR_API double GetLastStepSize(int sim)
{
    return LockedExport(kExportChangeLockMs, 0.0, [&]() -> double {
        Simulator* s = SimulatorFromIndex(sim);
        return s && s->integrationMethod ? s->integrationMethod->GetLastStepSize() : 0.0;
    });
}

KVX_SIMULATOR_API void ClearIntegrationMethod(int method)
{
    GuardedExport([&] {
        IntMethodContainer* c = MethodContainerFromIndex(method);
        if (!c) return;
        platform::SingleLock lock(GlobalSimulationMutex());
        if (!LockMethodUnused(lock, c->GetMethod(), c->GetSimulator(), "ClearIntegrationMethod")) return;
        ClearMethodContainer(method);
    });
}

KVX_SIMULATOR_API void ClearIntegrationMethodsWithSimulator(int sim)
{
    GuardedExport([&] {
        ChangeUnusedSimulator(sim, "ClearIntegrationMethodsWithSimulator", [](Simulator& s) { ClearContainersOf(&s); });
    });
}

KVX_SIMULATOR_API void ClearAllIntegrationMethods()
{
    GuardedExport([&] {
        platform::SingleLock lock(GlobalSimulationMutex());
        if (!LockNoModelRunning(lock, "ClearAllIntegrationMethods")) return;
        const int n = IntegrationMethodTable.Count();
        for (int i = 0; i < n; ++i) {
            IntMethodContainer* c = IntegrationMethodTable.Get(i);
            if (!c) continue;
            // Only a simulator that still exists is touched.
            Simulator* s = c->GetSimulator();
            if (IsLiveSimulator(s)) s->SetIntegrationMethod(nullptr);
            ClearMethodContainer(i);
        }
        IntegrationMethodTable.Reset();
    });
}

void SelectMethodForAlgebraicRelations(Simulator* s)
{
    if (!s || !s->integrationMethod) return;
    if (s->integrationMethod->CanHandleAlgebraicRelations() == 1) return;
    const int n = IntegrationMethodTable.Count();
    for (int i = 0; i < n; ++i) {
        IntMethodContainer* c = IntegrationMethodTable.Get(i);
        if (c && c->GetSimulator() == s && c->GetMethod()->CanHandleAlgebraicRelations() == 1) {
            s->SetIntegrationMethod(c->GetMethod());
            return;
        }
    }
}

// ---- Instruction lists ----

#define KVX_ADD_INSTRUCTION(exportName, secondName, member)                                                     \
    KVX_SIMULATOR_API Instruction* exportName(int sim, const char* mnemonic, double* p, double* q, double* r) \
    {                                                                                                         \
        return GuardedExport(static_cast<Instruction*>(nullptr), [&]() -> Instruction* {                      \
            return ChangeUnusedSimulator(sim, #exportName, static_cast<Instruction*>(nullptr),                \
                                         [&](Simulator& s) { return s.member(mnemonic, p, q, r); });          \
        });                                                                                                   \
    }                                                                                                         \
    KVX_SIMULATOR_API Instruction* secondName(int sim, const char* mnemonic, double* p, double* q, double* r) \
        __attribute__((alias(#exportName)));

KVX_ADD_INSTRUCTION(AddInitInstruction, AddMatrixInitInstruction, AddInitInstruction)
KVX_ADD_INSTRUCTION(AddStaticInstruction, AddMatrixStaticInstruction, AddStaticInstruction)
KVX_ADD_INSTRUCTION(AddInputInstruction, AddMatrixInputInstruction, AddInputInstruction)
KVX_ADD_INSTRUCTION(AddDynamicInstruction, AddMatrixDynamicInstruction, AddDynamicInstruction)
KVX_ADD_INSTRUCTION(AddOutputInstruction, AddMatrixOutputInstruction, AddOutputInstruction)
KVX_ADD_INSTRUCTION(AddExitInstruction, AddMatrixExitInstruction, AddExitInstruction)
KVX_ADD_INSTRUCTION(AddAlgebraicInstruction, AddMatrixAlgebraicInstruction, AddAlgebraicInstruction)

KVX_SIMULATOR_API Instruction* AddDiscreteInstruction(int sim, int system, const char* mnemonic, double* p, double* q,
                                                      double* r)
{
    return GuardedExport(static_cast<Instruction*>(nullptr), [&]() -> Instruction* {
        return ChangeUnusedSimulator(sim, "AddDiscreteInstruction", static_cast<Instruction*>(nullptr),
                                     [&](Simulator& s) { return s.AddDiscreteInstruction(system, mnemonic, p, q, r); });
    });
}

// ---- Forwarders ----

// Each changes what a run uses.
#define KVX_SIM_ACTION(exportName, call)                                                  \
    KVX_SIMULATOR_API void exportName(int sim)                                            \
    {                                                                                     \
        GuardedExport([&] { ChangeUnusedSimulator(sim, #exportName, [](Simulator& s) { s.call; }); }); \
    }

#define KVX_SIM_VECTOR(exportName, member)                   \
    KVX_SIMULATOR_API double* exportName(int sim)            \
    {                                                        \
        return GuardedExport(static_cast<double*>(nullptr), [&]() -> double* { \
            Simulator* s = SimulatorFromIndex(sim);          \
            return s ? s->member() : nullptr;                \
        });                                                  \
    }

#define KVX_DISCRETE_VECTOR(exportName, member)              \
    KVX_SIMULATOR_API double* exportName(int sim, int system) \
    {                                                        \
        return GuardedExport(static_cast<double*>(nullptr), [&]() -> double* { \
            Simulator* s = SimulatorFromIndex(sim);          \
            return s ? s->member(system) : nullptr;          \
        });                                                  \
    }

KVX_SIM_ACTION(ClearInstructions, ClearInstructions())
KVX_SIM_ACTION(ClearAlgebraicInstructions, ClearAlgebraicInstructions())
KVX_SIM_ACTION(TransferDiscreteSystemsToCache, TransferDiscreteSystemsToCache())
KVX_SIM_ACTION(InitialCondsToStates, InitialCondsToStates())
KVX_SIM_ACTION(CondsToInitialValues, CondsToInitialValues())
KVX_SIM_ACTION(EngineCacheInstructions, CacheInstructions())
KVX_SIM_ACTION(EngineRestoreInstructions, RestoreInstructions())

KVX_SIM_VECTOR(GetIndepStates, GetKorvexIndepStates)
KVX_SIM_VECTOR(GetIndepRates, GetKorvexIndepRates)
KVX_SIM_VECTOR(GetDepStates, GetKorvexDepStates)
KVX_SIM_VECTOR(GetDepRates, GetKorvexDepRates)
KVX_SIM_VECTOR(GetAlgLoopIn, GetKorvexAlgLoopIn)
KVX_SIM_VECTOR(GetAlgLoopOut, GetKorvexAlgLoopOut)
KVX_SIM_VECTOR(GetConstraintIn, GetKorvexConstraintIn)
KVX_SIM_VECTOR(GetConstraintOut, GetKorvexConstraintOut)
KVX_SIM_VECTOR(GetInitialStates, GetKorvexInitialStates)

KVX_DISCRETE_VECTOR(GetDiscreteStates, GetDiscreteStates)
KVX_DISCRETE_VECTOR(GetDiscreteRates, GetDiscreteRates)
KVX_DISCRETE_VECTOR(GetInitialDiscreteStates, GetInitialDiscreteStates)
KVX_DISCRETE_VECTOR(GetDiscreteTimeInterval, GetDiscreteTimeInterval)

KVX_SIMULATOR_API int AllocateStatesAndRates(int sim, int nIndependent, int nDependent, int nAlgebraicLoop,
                                             int nConstraints)
{
    return GuardedExport(0, [&]() -> int {
        return ChangeUnusedSimulator(sim, "AllocateStatesAndRates", 0, [&](Simulator& s) {
            return AllocateSimulatorStates(s, nIndependent, nDependent, nAlgebraicLoop, nConstraints);
        });
    });
}

int AllocateSimulatorStates(Simulator& s, int nIndependent, int nDependent, int nAlgebraicLoop, int nConstraints)
{
    const int result = s.AllocateStatesAndRates(nIndependent, nDependent, nAlgebraicLoop, nConstraints);
    if (nDependent > 0 || nConstraints > 0) SelectMethodForAlgebraicRelations(&s);
    return result;
}

KVX_SIMULATOR_API int AllocateDiscreteStatesAndRates(int sim, int system, int nStates)
{
    return GuardedExport(0, [&]() -> int {
        return ChangeUnusedSimulator(sim, "AllocateDiscreteStatesAndRates", 0,
                                     [&](Simulator& s) { return s.AllocateDiscreteStatesAndRates(system, nStates); });
    });
}

KVX_SIMULATOR_API void SetDiscreteTimeInterval(int sim, int system, double interval)
{
    GuardedExport([&] {
        ChangeUnusedSimulator(sim, "SetDiscreteTimeInterval",
                              [&](Simulator& s) { s.SetDiscreteTimeInterval(system, interval); });
    });
}

KVX_SIMULATOR_API int CreateDiscreteSystem(int sim, const char* name, int triggered)
{
    return GuardedExport(-1, [&]() -> int {
        return ChangeUnusedSimulator(sim, "CreateDiscreteSystem", -1, [&](Simulator& s) {
            MyCString text(name);  // null stands for the empty name
            return s.CreateDiscreteSystem(text, triggered);
        });
    });
}

KVX_SIMULATOR_API void DeleteDiscreteSystem(int sim, int system)
{
    GuardedExport([&] {
        ChangeUnusedSimulator(sim, "DeleteDiscreteSystem", [&](Simulator& s) { s.DeleteDiscreteSystem(system); });
    });
}

KVX_SIMULATOR_API int PreInitializeSimulator(int sim)
{
    return GuardedExport(0, [&]() -> int {
        return ChangeUnusedSimulator(sim, "PreInitializeSimulator", 0, [](Simulator& s) { return s.PreInitialize(); });
    });
}

KVX_SIMULATOR_API int EngineInitializeSimulator(int sim)
{
    return GuardedExport(0, [&]() -> int {
        return ChangeUnusedSimulator(sim, "EngineInitializeSimulator", 0, [](Simulator& s) { return s.Initialize(); });
    });
}

KVX_SIMULATOR_API int EngineIsSimulatorInitialized(int sim)
{
    return LockedExport(kExportChangeLockMs, 0, [&]() -> int {
        Simulator* s = SimulatorFromIndex(sim);
        return s ? SimulatorIsInitialized(*s) : 0;
    });
}

int SimulatorIsInitialized(const Simulator& s) { return s.initializing == 1 && s.initialCalculation == 1 ? 0 : 1; }

KVX_SIMULATOR_API void InitializeWarp(int sim)
{
    GuardedExport([&] { ChangeUnusedSimulator(sim, "InitializeWarp", [](Simulator& s) { s.InitializeWarp(); }); });
}

KVX_SIMULATOR_API void SetWarpCode(int sim, int on)
{
    GuardedExport([&] {
        // A switch: the experiment stores and reads it as 0 or 1.
        ChangeUnusedSimulator(sim, "SetWarpCode", [on](Simulator& s) { s.SetWarp(on != 0 ? 1 : 0); });
    });
}

KVX_SIMULATOR_API int GetWarpCode(int sim)
{
    return GuardedExport(0, [&]() -> int {
        Simulator* s = SimulatorFromIndex(sim);
        return s ? s->warp : 0;
    });
}

KVX_SIMULATOR_API int GetFinishRequest(int sim)
{
    return GuardedExport(0, [&]() -> int {
        Simulator* s = SimulatorFromIndex(sim);
        return s ? s->stopRequested.load() : 0;
    });
}

KVX_SIMULATOR_API int GetNumberOfStepsTaken(int sim)
{
    return LockedExport(kExportChangeLockMs, 0, [&]() -> int {
        Simulator* s = SimulatorFromIndex(sim);
        return s ? s->GetNumberOfStepsTaken() : 0;
    });
}

KVX_SIMULATOR_API double* GetSimulationTime(int sim)
{
    return GuardedExport(static_cast<double*>(nullptr), [&]() -> double* {
        Simulator* s = SimulatorFromIndex(sim);
        return s ? &s->time : nullptr;
    });
}

KVX_SIMULATOR_API void GetAdditionalInfo(int sim, MyCString& text)
{
    LockedExport(kExportChangeLockMs, [&] {
        if (Simulator* s = SimulatorFromIndex(sim)) s->GetResultsDescription(text);
    });
}

// ---- Operations for the model thread ----

int SimulatorCalculateOnce(Simulator* s)
{
    if (!s) return 0;
    s->CalculateOnce(0);
    return 1;
}

int SimulatorCalculateDiscreteOnce(Simulator* s, int system) { return s ? s->CalculateDiscreteModelOnce(system) : 0; }

int SimulatorOneStep(Simulator* s)
{
    if (!s || s->stopRequested == 1) return 0;
    return s->OneSimulationStep();
}

int SimulatorCanContinue(const Simulator* s)
{
    if (!s || s->stopRequested == 1) return 0;
    return s->everythingOk;
}

void SimulatorRequestFinish(Simulator* s)
{
    if (s) s->stopRequested = 1;
}

double SimulatorCurrentTime(const Simulator* s) { return s ? s->time : 0.0; }

double SimulatorStartTime(const Simulator* s) { return s ? s->startTime : 0.0; }

int SimulatorFinishTimeReached(Simulator* s) { return s ? s->FinishTimeReached() : 0; }

void SimulatorInputsChanged(Simulator* s)
{
    if (s) s->InputsChangedBetweenSteps();
}

void SimulatorSetInMultipleRun(Simulator* s, int on)
{
    if (s) s->SetInMultipleRun(on);
}

int SimulatorCalculateOnce(int sim) { return SimulatorCalculateOnce(SimulatorFromIndex(sim)); }

int SimulatorCalculateDiscreteOnce(int sim, int system)
{
    return SimulatorCalculateDiscreteOnce(SimulatorFromIndex(sim), system);
}

int SimulatorOneStep(int sim) { return SimulatorOneStep(SimulatorFromIndex(sim)); }

int SimulatorCanContinue(int sim) { return SimulatorCanContinue(SimulatorFromIndex(sim)); }

void SimulatorRequestFinish(int sim) { SimulatorRequestFinish(SimulatorFromIndex(sim)); }

double SimulatorCurrentTime(int sim) { return SimulatorCurrentTime(SimulatorFromIndex(sim)); }

double SimulatorStartTime(int sim) { return SimulatorStartTime(SimulatorFromIndex(sim)); }

void SimulatorSetInMultipleRun(int sim, int on) { SimulatorSetInMultipleRun(SimulatorFromIndex(sim), on); }
