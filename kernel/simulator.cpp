#include "kernel/simulator.h"

#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <unordered_set>
#include <utility>

#include "kernel/constraints/constraintsolver.h"
#include "kernel/engineoutput.h"
#include "kernel/instruction.h"
#include "kernel/matlab/matlabconnection.h"
#include "kernel/methods/integrationmethod.h"
#include "kernel/systems/continuoussystem.h"
#include "kernel/systems/discretesystem.h"
#include "kernel/userdll/userdlllist.h"
#include "matrix.h"
#include "platform/crand.h"

Simulator::Simulator()
{
    for (MyCArray<Instruction*>* registry : {&stateEvents, &timeEvents, &crossedEvents, &holds, &delays, &timeDelays,
                                             &dllInstructions, &matlabInstructions, &pendingResets, &randomInstructions})
        registry->growBy = 1;
    continuousSystem = new ContinuousSystem(this);
    userDlls = new UserDllList(this);
}

// The integration method belongs to the caller and the instructions to
// their lists; everything else the Simulator made goes with it.
Simulator::~Simulator()
{
    ReleaseTableFiles();
    delete continuousSystem;
    continuousSystem = nullptr;
    ClearDiscreteSystemsCache();
    for (int i = 0; i < discreteSystems.count; ++i) delete discreteSystems[i];
    discreteSystems.RemoveAll();
    sampledSystems.RemoveAll();
    delete constraintSolver;
    constraintSolver = nullptr;
    // Unloads the libraries without calling any of their functions.
    delete userDlls;
    userDlls = nullptr;
    // The engine link is stopped before it is unloaded.
    DeleteMatlabConnection(this);
}

void Simulator::SetIntegrationMethod(IntegrationMethod* method)
{
    integrationMethod = method;
    continuousSystem->integrationMethod = method;
}

void Simulator::GetIntegrationMethodName(MyCString& name)
{
    if (integrationMethod)
        name = integrationMethod->GetName();
    else
        name = "";
}

void Simulator::SetExperimentName(MyCString& name) { experimentName = name; }

void Simulator::GetExperimentName(MyCString& name) { name = experimentName; }

void Simulator::SetExplicitEndSimulation(int on) { explicitEndSimulation = on; }

void Simulator::SetInMultipleRun(int on)
{
    inMultipleRun = on;
    if (on != 1) UnloadUserDlls();
}

void Simulator::SetAlgebraicTolerance(double tolerance) { continuousSystem->algebraicTolerance = tolerance; }

double Simulator::GetAlgebraicTolerance() { return continuousSystem->algebraicTolerance; }

// ---- Model hand-over ----

int Simulator::AllocateStatesAndRates(int independent, int dependent, int algebraicLoop, int constraints)
{
    return continuousSystem->AllocateStatesAndRates(independent, dependent, algebraicLoop, constraints);
}

Instruction* Simulator::AddInitInstruction(const char* m, double* p, double* q, double* r)
{
    return continuousSystem->initList->AddInstruction(m, p, q, r);
}

Instruction* Simulator::AddStaticInstruction(const char* m, double* p, double* q, double* r)
{
    return continuousSystem->staticList->AddInstruction(m, p, q, r);
}

Instruction* Simulator::AddInputInstruction(const char* m, double* p, double* q, double* r)
{
    return continuousSystem->inputList->AddInstruction(m, p, q, r);
}

Instruction* Simulator::AddDynamicInstruction(const char* m, double* p, double* q, double* r)
{
    return continuousSystem->AddInstruction(m, p, q, r);
}

Instruction* Simulator::AddOutputInstruction(const char* m, double* p, double* q, double* r)
{
    return continuousSystem->outputList->AddInstruction(m, p, q, r);
}

Instruction* Simulator::AddExitInstruction(const char* m, double* p, double* q, double* r)
{
    return continuousSystem->exitList->AddInstruction(m, p, q, r);
}

Instruction* Simulator::AddAlgebraicInstruction(const char* m, double* p, double* q, double* r)
{
    return continuousSystem->algebraicList->AddInstruction(m, p, q, r);
}

void Simulator::ClearInstructions()
{
    continuousSystem->ClearInstructions();
    for (int i = 0; i < discreteSystems.count; ++i)
        if (discreteSystems[i]) discreteSystems[i]->ClearInstructions();
    for (int i = 0; i < discreteSystemCache.count; ++i)
        if (discreteSystemCache[i]) discreteSystemCache[i]->ClearInstructions();
    for (MyCArray<Instruction*>* registry : {&stateEvents, &timeEvents, &holds, &delays, &timeDelays, &pendingResets,
                                             &dllInstructions, &randomInstructions, &matlabInstructions}) {
        registry->RemoveAll();
        registry->growBy = 1;
    }
    majorStepsRequired = 0;
    timeDelayUpdatePending = 0;
    delayUpdatePending = 0;
    hasEvents = 0;
    resetPending = 0;
    preInitialized = 0;
    delete constraintSolver;
    constraintSolver = nullptr;
}

void Simulator::ClearAlgebraicInstructions() { continuousSystem->ClearAlgebraicInstructions(); }

int Simulator::HasAlgebraicRelations()
{
    return continuousSystem->modelAlgLoop > 0 || continuousSystem->nAlgLoop > 0 ? 1 : 0;
}

int Simulator::IntMethodCanHandleAlgebraicRelations()
{
    return integrationMethod ? integrationMethod->CanHandleAlgebraicRelations() : 0;
}

namespace {

void MoveRegistry(MyCArray<Instruction*>& from, MyCArray<Instruction*>& to)
{
    to.RemoveAll();
    from.Swap(to);
    from.growBy = to.growBy = 1;
}

}  // namespace

void Simulator::CacheInstructions()
{
    continuousSystem->CacheInstructions();
    for (int i = 0; i < discreteSystems.count; ++i)
        if (discreteSystems[i]) discreteSystems[i]->CacheInstructions();
    MoveRegistry(stateEvents, runCache.stateEvents);
    MoveRegistry(timeEvents, runCache.timeEvents);
    MoveRegistry(holds, runCache.holds);
    MoveRegistry(delays, runCache.delays);
    MoveRegistry(timeDelays, runCache.timeDelays);
    MoveRegistry(dllInstructions, runCache.dllInstructions);
    MoveRegistry(matlabInstructions, runCache.matlabInstructions);
    MoveRegistry(randomInstructions, runCache.randomInstructions);
    runCache.time = time;
    runCache.timeDelayUpdatePending = timeDelayUpdatePending;
    runCache.delayUpdatePending = delayUpdatePending;
    runCache.hasEvents = hasEvents;
    runCache.startTime = startTime;
    runCache.finishTime = finishTime;
    runCache.stopRequested = stopRequested;
    runCache.initializing = initializing;
    runCache.initialCalculation = initialCalculation;
    runCache.eventPending = eventPending;
    runCache.resetPending = resetPending;
    runCache.preInitialized = preInitialized;
    runCache.rememberedTime = rememberedTime;
}

void Simulator::RestoreInstructions()
{
    continuousSystem->RestoreInstructions();
    for (int i = 0; i < discreteSystems.count; ++i)
        if (discreteSystems[i]) discreteSystems[i]->RestoreInstructions();
    MoveRegistry(runCache.stateEvents, stateEvents);
    MoveRegistry(runCache.timeEvents, timeEvents);
    MoveRegistry(runCache.holds, holds);
    MoveRegistry(runCache.delays, delays);
    MoveRegistry(runCache.timeDelays, timeDelays);
    MoveRegistry(runCache.dllInstructions, dllInstructions);
    MoveRegistry(runCache.matlabInstructions, matlabInstructions);
    MoveRegistry(runCache.randomInstructions, randomInstructions);
    time = runCache.time;
    timeDelayUpdatePending = runCache.timeDelayUpdatePending;
    delayUpdatePending = runCache.delayUpdatePending;
    hasEvents = runCache.hasEvents;
    startTime = runCache.startTime;
    finishTime = runCache.finishTime;
    stopRequested = runCache.stopRequested;
    initializing = runCache.initializing;
    initialCalculation = runCache.initialCalculation;
    eventPending = runCache.eventPending;
    resetPending = runCache.resetPending;
    preInitialized = runCache.preInitialized;
    rememberedTime = runCache.rememberedTime;
}

// ---- Discrete systems ----

DiscreteSystem* Simulator::ValidDiscreteSystem(int index, const char* error)
{
    if (index >= 0 && index < discreteSystems.count && discreteSystems[index]) return discreteSystems[index];
    if (error) ShowErrorMessage(error);
    return nullptr;
}

int Simulator::CreateDiscreteSystem(MyCString& name, int triggered)
{
    DiscreteSystem* system = nullptr;
    for (int i = 0; i < discreteSystemCache.count; ++i) {
        DiscreteSystem* cached = discreteSystemCache[i];
        if (cached && cached->name.Compare(name) == 0) {
            discreteSystemCache.SetAt(i, nullptr);
            cached->triggered = triggered;
            for (int j = 0; j < discreteSystems.count; ++j)
                if (discreteSystems[j] == cached) return j;
            system = cached;
            break;
        }
    }
    if (!system) system = new DiscreteSystem(this, name, triggered);
    for (int i = 0; i < discreteSystems.count; ++i) {
        if (!discreteSystems[i]) {
            discreteSystems.SetAt(i, system);
            return i;
        }
    }
    int index = discreteSystems.Add(system);
    if (index < 0) delete system;
    return index;
}

namespace {

using InstructionSet = std::unordered_set<Instruction*>;

void CollectItems(const MyCArray<Instruction*>& items, InstructionSet& into)
{
    for (int i = 0; i < items.count; ++i) into.insert(items[i]);
}

void RemoveFrom(MyCArray<Instruction*>& registry, const InstructionSet& gone)
{
    for (int i = registry.count - 1; i >= 0; --i)
        if (gone.count(registry[i])) registry.RemoveAt(i);
}

// Deletes the time events of the list that watch one of the two cells and
// adds them to `gone`.
void DeleteWatchers(MyCArray<Instruction*>& items, const double* a, const double* b, InstructionSet& gone)
{
    for (int i = items.count - 1; i >= 0; --i) {
        Instruction* item = items[i];
        if (item->index != 0 && item->p == nullptr && (item->q == a || item->q == b) && item->r == nullptr) {
            gone.insert(item);
            items.RemoveAt(i);
            delete item;
        }
    }
}

}  // namespace

// The system's instructions go with it, and so must every pointer to them:
// the registries of the Simulator and the time events it added to the
// continuous output list to watch its sample and hold times.
void Simulator::DeleteDiscreteSystem(int index)
{
    if (index < 0 || index >= discreteSystems.count || !discreteSystems[index]) return;
    DiscreteSystem* system = discreteSystems[index];
    discreteSystems.SetAt(index, nullptr);
    // A run that keeps its preparation samples from this list without
    // rebuilding it, so the entry goes rather than leaving an empty slot.
    for (int i = sampledSystems.count - 1; i >= 0; --i)
        if (sampledSystems[i] == system) sampledSystems.RemoveAt(i);
    // A cached system lives on for the next translation, but the watchers and
    // registrations of this run still go: the cache may free it before the
    // run that would use them.
    bool cached = false;
    for (int i = 0; i < discreteSystemCache.count && !cached; ++i) cached = discreteSystemCache[i] == system;
    InstructionSet gone;
    CollectItems(system->dynamicList->items, gone);
    CollectItems(system->dynamicList->savedItems, gone);
    CollectItems(system->holdList, gone);
    CollectItems(system->cachedHoldList, gone);
    InstructionList* output = continuousSystem->outputList;
    const int before = output->items.count;
    DeleteWatchers(output->items, &system->nextSampleTime, &system->nextHoldTime, gone);
    if (output->items.count != before) output->Renumber();
    MyCArray<Instruction*>& saved = output->savedItems;
    const int savedBefore = saved.count;
    DeleteWatchers(saved, &system->nextSampleTime, &system->nextHoldTime, gone);
    if (saved.count != savedBefore && saved.count > 0) {
        for (int i = 0; i < saved.count; ++i) saved[i]->index = i;
        saved[saved.count - 1]->index = 0;
    }
    for (MyCArray<Instruction*>* registry :
         {&stateEvents, &timeEvents, &crossedEvents, &holds, &delays, &timeDelays, &dllInstructions, &matlabInstructions,
          &pendingResets, &randomInstructions, &runCache.stateEvents, &runCache.timeEvents, &runCache.holds,
          &runCache.delays, &runCache.timeDelays, &runCache.dllInstructions, &runCache.matlabInstructions,
          &runCache.randomInstructions})
        RemoveFrom(*registry, gone);
    if (!cached) delete system;
}

int Simulator::GetDiscreteIndexFromName(MyCString& name)
{
    for (int i = 0; i < discreteSystems.count; ++i)
        if (discreteSystems[i] && discreteSystems[i]->name.Compare(name) == 0) return i;
    return -1;
}

int Simulator::GetNameFromDiscreteIndex(int index, MyCString& name)
{
    DiscreteSystem* system = ValidDiscreteSystem(index, "Wrong discrete index given to retrieve Discrete Name Identifier");
    if (!system) return 0;
    name = system->name;
    return 1;
}

// The index is checked like every other discrete accessor's: an index from
// the caller must never size or write outside the table.
int Simulator::AllocateDiscreteStatesAndRates(int index, int n)
{
    DiscreteSystem* system = ValidDiscreteSystem(index, "Wrong discrete index given to allocate Discrete States and Rates");
    if (!system) return 0;
    return system->AllocateStatesAndRates(n);
}

Instruction* Simulator::AddDiscreteInstruction(int index, const char* mnemonic, double* p, double* q, double* r)
{
    DiscreteSystem* system = ValidDiscreteSystem(index, "Wrong discrete index given when adding Discrete Instruction");
    return system ? system->AddInstruction(mnemonic, p, q, r) : nullptr;
}

double* Simulator::GetDiscreteStates(int index)
{
    DiscreteSystem* system = ValidDiscreteSystem(index, "Wrong discrete index given to retrieve Discrete Rates");
    return system ? system->ownStates : nullptr;
}

double* Simulator::GetDiscreteRates(int index)
{
    DiscreteSystem* system = ValidDiscreteSystem(index, "Wrong discrete index given to retrieve Discrete Rates");
    return system ? system->ownRates : nullptr;
}

double* Simulator::GetInitialDiscreteStates(int index)
{
    DiscreteSystem* system = ValidDiscreteSystem(index, "Wrong discrete index given to retrieve Initial Discrete States");
    return system ? system->ownInitialStates : nullptr;
}

int Simulator::GetRealNrDiscreteStates(int index)
{
    DiscreteSystem* system = ValidDiscreteSystem(index, "Wrong discrete index given to retrieve Initial Discrete States");
    return system ? system->stateCount : 0;
}

void Simulator::SetDiscreteTimeInterval(int index, double interval)
{
    DiscreteSystem* system = ValidDiscreteSystem(index, "Wrong discrete index given to set Discrete Time interval");
    if (system) system->sampleTime = interval;
}

double* Simulator::GetDiscreteTimeInterval(int index)
{
    DiscreteSystem* system = ValidDiscreteSystem(index, "Wrong discrete index given to Set Discrete Time Interval");
    return system ? &system->sampleTime : nullptr;
}

void Simulator::TransferDiscreteSystemsToCache()
{
    ClearDiscreteSystemsCache();
    for (int i = 0; i < discreteSystems.count; ++i) discreteSystemCache.Add(discreteSystems[i]);
}

void Simulator::ClearDiscreteSystemsCache()
{
    for (int i = 0; i < discreteSystemCache.count; ++i) {
        DiscreteSystem* cached = discreteSystemCache[i];
        if (!cached) continue;
        bool inUse = false;
        for (int j = 0; j < discreteSystems.count && !inUse; ++j) inUse = discreteSystems[j] == cached;
        if (!inUse) delete cached;
    }
    discreteSystemCache.RemoveAll();
}

int Simulator::CalculateDiscreteModelOnce(int index)
{
    DiscreteSystem* system = ValidDiscreteSystem(index, nullptr);
    if (!system) return 0;
    try {
        system->CalculateOnce();
        return 1;
    } catch (...) {
        kernel::ReportCaughtException();
        everythingOk = 0;
        return 0;
    }
}

void Simulator::TriggerDiscreteSystem(int index)
{
    if (DiscreteSystem* system = ValidDiscreteSystem(index, "Wrong discrete index given to trigger Discrete System"))
        system->Trigger();
}

// ---- State vectors ----

double* Simulator::GetRealStates() { return continuousSystem->states; }
double* Simulator::GetRealRates() { return continuousSystem->rates; }
double* Simulator::GetRealPreviousStates() { return continuousSystem->previousStates; }
double* Simulator::GetRealInitialStates() { return continuousSystem->initialStates; }
double* Simulator::GetRealIndepStates() { return continuousSystem->indepStates; }
double* Simulator::GetRealIndepRates() { return continuousSystem->indepRates; }
double* Simulator::GetRealDepStates() { return continuousSystem->depStates; }
double* Simulator::GetRealDepRates() { return continuousSystem->depRates; }
double* Simulator::GetRealAlgLoopIn() { return continuousSystem->algLoopIn; }
double* Simulator::GetRealAlgLoopOut() { return continuousSystem->algLoopOut; }
double* Simulator::GetRealConstraintIn() { return continuousSystem->constraintIn; }
double* Simulator::GetRealConstraintOut() { return continuousSystem->constraintOut; }
int Simulator::GetRealNrIndStates() { return continuousSystem->nIndep; }
int Simulator::GetRealNrDepStates() { return continuousSystem->nDep; }
int Simulator::GetRealNrAlgLoop() { return continuousSystem->nAlgLoop; }
int Simulator::GetRealNrConstraints() { return continuousSystem->nConstraints; }
double* Simulator::GetKorvexInitialStates() { return continuousSystem->ownInitialStates; }
double* Simulator::GetKorvexIndepStates() { return continuousSystem->modelIndepStates; }
double* Simulator::GetKorvexIndepRates() { return continuousSystem->modelIndepRates; }
double* Simulator::GetKorvexDepStates() { return continuousSystem->modelDepStates; }
double* Simulator::GetKorvexDepRates() { return continuousSystem->modelDepRates; }
double* Simulator::GetKorvexAlgLoopIn() { return continuousSystem->modelAlgLoopIn; }
double* Simulator::GetKorvexAlgLoopOut() { return continuousSystem->modelAlgLoopOut; }
double* Simulator::GetKorvexConstraintIn() { return continuousSystem->modelConstraintIn; }
double* Simulator::GetKorvexConstraintOut() { return continuousSystem->modelConstraintOut; }

// ---- Services for instructions ----

// Without the clock the seed would repeat run after run: the C library's
// processor clock hardly moves in 1 ms, so a monotonic wall clock is used.
void Simulator::SeedRandomGenerator(int seed)
{
    if (randomSeeded) return;
    unsigned value = static_cast<unsigned>(seed);
    if (seed == 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        auto ticks = std::chrono::steady_clock::now().time_since_epoch().count();
        value = static_cast<unsigned>(ticks ^ (ticks >> 32));
    }
    platform::srand(value);
    randomSeeded = 1;
}

void Simulator::AnalyzeSteadyState() { continuousSystem->AnalyzeSteadyState(); }

void Simulator::RegisterRandomInstruction(Instruction* instruction) { randomInstructions.Add(instruction); }

void Simulator::RegisterMatlabInstruction(Instruction* instruction) { matlabInstructions.Add(instruction); }

namespace {

// Joins the texts of a null-terminated array, each followed by CR LF. Empty
// when the array is null or its first text is null or empty.
std::string JoinLines(const char* const* texts)
{
    std::string joined;
    if (!texts || !texts[0] || !texts[0][0]) return joined;
    for (const char* const* t = texts; *t; ++t) {
        joined += *t;
        joined += "\r\n";
    }
    return joined;
}

}  // namespace

void Simulator::ShowMessage(const char* text) { kernel::MessageOutput(text); }

void Simulator::ShowMessage(const char* const* texts)
{
    std::string joined = JoinLines(texts);
    if (!joined.empty()) kernel::MessageOutput(joined.c_str());
}

void Simulator::ShowWarningMessage(const char* text) { kernel::WarningOutput(text); }

void Simulator::ShowWarningMessage(const char* const* texts)
{
    std::string joined = JoinLines(texts);
    if (!joined.empty()) kernel::WarningOutput(joined.c_str());
}

void Simulator::ShowErrorMessage(const char* text) { kernel::ErrorOutput(text); }

void Simulator::ShowErrorMessage(const char* const* texts)
{
    std::string joined = JoinLines(texts);
    if (!joined.empty()) kernel::ErrorOutput(joined.c_str());
}

void Simulator::SetMessageFunction(MessageFunction function) { kernel::SetMessageOutput(function); }

void Simulator::SetWarningMessageFunction(MessageFunction function) { kernel::SetWarningOutput(function); }

void Simulator::SetErrorMessageFunction(MessageFunction function)
{
    kernel::SetErrorOutput(function);
    CMatrix::SetErrorMessageFunction(function);
}
