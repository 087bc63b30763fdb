/*
 * Builds and tears down the object that holds a simulation's systems, registries and settings, and
 * gives callers a flat set of entry points to them. Most calls are passed on: continuous work goes
 * to continuousSystem, which exists from construction to destruction, and discrete work goes
 * through a checked slot lookup. Helpers such as ModelCache and RunSettingsText are made for a
 * single call around this object, so what must last between calls is kept in its fields. A model
 * is handed over by allocating states and adding instructions; ClearInstructions takes it out
 * again and makes the next Initialize prepare from the beginning.
 */
#include "kernel/simulator.h"

#include "kernel/constraints/constraintsolver.h"
#include "kernel/instruction.h"
#include "kernel/matlab/matlabconnection.h"
#include "kernel/methods/integrationmethod.h"
#include "kernel/run/modelcache.h"
#include "kernel/run/runfailure.h"
#include "kernel/run/runservices.h"
#include "kernel/run/runsettingstext.h"
#include "kernel/systems/continuoussystem.h"
#include "kernel/systems/discretesystem.h"
#include "kernel/systems/discretesystemtable.h"
#include "kernel/userdll/userdlllist.h"

Simulator::Simulator()
{
    for (MyCArray<Instruction*>* registry : {&stateEvents, &timeEvents, &crossedEvents, &holds, &delays, &timeDelays,
                                             &dllInstructions, &matlabInstructions, &pendingResets, &randomInstructions})
        registry->growBy = 1;
    // Both objects receive this pointer while the Simulator is still being built. userDlls is
    // still null while the continuous system is constructed, so that constructor cannot use it.
    continuousSystem = new ContinuousSystem(this);
    userDlls = new UserDllList(this);
}

// The integration method belongs to the caller and the instructions to
// their lists; everything else the Simulator made goes with it.
Simulator::~Simulator()
{
    // The table files are released first, while the systems and their instructions still exist.
    RunServices(*this).ReleaseTableFiles();
    delete continuousSystem;
    continuousSystem = nullptr;
    ClearDiscreteSystemsCache();
    // A slot may be null, which delete accepts.
    for (int i = 0; i < discreteSystems.count; ++i) delete discreteSystems[i];
    discreteSystems.RemoveAll();
    // sampledSystems holds second pointers to systems that are also in discreteSystems, so it is
    // only emptied; deleting through it would free them twice.
    sampledSystems.RemoveAll();
    delete constraintSolver;
    constraintSolver = nullptr;
    // Unloads the libraries without calling any of their functions.
    delete userDlls;
    userDlls = nullptr;
    // The engine link is stopped before it is unloaded.
    DeleteMatlabConnection(this);
}

// The method is held in two places, here and in the continuous system, and both must change
// together. The method in turn receives the address of this Simulator's problem. Since the caller
// may share one method between Simulators, Initialize sets that address again before each run.
// Null is accepted and takes the method away; a start then fails in InitialModelCalculation.
void Simulator::SetIntegrationMethod(IntegrationMethod* method)
{
    integrationMethod = method;
    continuousSystem->integrationMethod = method;
    if (method) method->SetProblem(&continuousSystem->problem);
}

void Simulator::GetIntegrationMethodName(MyCString& name)
{
    // Without a method the caller's text is overwritten as well, so no earlier name is left in it.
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
    // The test is for exactly 1, not for non-zero: 2 is stored, but unloads the libraries just as
    // 0 does.
    if (on != 1) RunServices(*this).UnloadUserDlls();
}

// The tolerance is kept in the continuous system only and is stored as given, with no range check.
void Simulator::SetAlgebraicTolerance(double tolerance) { continuousSystem->algebraicTolerance = tolerance; }

double Simulator::GetAlgebraicTolerance() { return continuousSystem->algebraicTolerance; }

namespace {

// The discrete system in a slot, or null after the error text.
DiscreteSystem* Slot(Simulator& s, int index, const char* error) { return DiscreteSystemTable(s).Valid(index, error); }

}  // namespace

// ---- Model hand-over ----

int Simulator::AllocateStatesAndRates(int independent, int dependent, int algebraicLoop, int constraints)
{
    return continuousSystem->AllocateStatesAndRates(independent, dependent, algebraicLoop, constraints);
}

// The operands are passed on as pointers. This adder and those for static, input, output, exit and
// algebraic instructions go straight to the list concerned.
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
    // Dynamic instructions go through the system's own AddInstruction instead of directly to a
    // list.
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

// Empties the model but keeps the discrete systems in their slots, along with the run settings and
// the integration method. Instructions, registries, flags and constraint solver must go together,
// because the start of a run decides from all of them what to do.
void Simulator::ClearInstructions()
{
    continuousSystem->ClearInstructions();
    for (int i = 0; i < discreteSystems.count; ++i)
        if (discreteSystems[i]) discreteSystems[i]->ClearInstructions();
    // Systems put aside in the cache lose their instructions too.
    for (int i = 0; i < discreteSystemCache.count; ++i)
        if (discreteSystemCache[i]) discreteSystemCache[i]->ClearInstructions();
    // The registries do not own their instructions, so they must be emptied along with the lists
    // or they would keep pointers to instructions that are gone. crossedEvents is not among them:
    // PreInitialize empties it and sizes it to the state events.
    for (MyCArray<Instruction*>* registry : {&stateEvents, &timeEvents, &holds, &delays, &timeDelays, &pendingResets,
                                             &dllInstructions, &randomInstructions, &matlabInstructions}) {
        registry->RemoveAll();
        registry->growBy = 1;
    }
    // These flags describe the instructions just removed. Left set, hasEvents alone would make
    // Initialize remember states and require major steps for a model without events.
    majorStepsRequired = 0;
    timeDelayUpdatePending = 0;
    delayUpdatePending = 0;
    hasEvents = 0;
    resetPending = 0;
    // With this at 0 the next Initialize runs PreInitialize again, which allocates the state
    // vectors and rebuilds the sampling order for the new model.
    preInitialized = 0;
    delete constraintSolver;
    // Initialize tests this pointer to decide whether to solve constraints, so it must be null
    // once the solver is deleted.
    constraintSolver = nullptr;
}

void Simulator::ClearAlgebraicInstructions() { continuousSystem->ClearAlgebraicInstructions(); }

int Simulator::HasAlgebraicRelations()
{
    // Either count is enough: a model count of 0 with a kernel count of 2 still gives 1. The
    // comparison is made before the choice between 1 and 0.
    return continuousSystem->modelAlgLoop > 0 || continuousSystem->nAlgLoop > 0 ? 1 : 0;
}

int Simulator::IntMethodCanHandleAlgebraicRelations()
{
    // No method gives 0, the same answer as a method that cannot handle them.
    return integrationMethod ? integrationMethod->CanHandleAlgebraicRelations() : 0;
}

void Simulator::CacheInstructions() { ModelCache(*this).Cache(); }

void Simulator::RestoreInstructions() { ModelCache(*this).Restore(); }

// ---- Discrete systems ----



int Simulator::CreateDiscreteSystem(MyCString& name, int triggered)
{
    return DiscreteSystemTable(*this).Create(name, triggered);
}

void Simulator::DeleteDiscreteSystem(int index) { DiscreteSystemTable(*this).Delete(index); }

int Simulator::GetDiscreteIndexFromName(MyCString& name) { return DiscreteSystemTable(*this).IndexFromName(name); }

int Simulator::GetNameFromDiscreteIndex(int index, MyCString& name)
{
    DiscreteSystem* system = Slot(*this, index, "Wrong discrete index given to retrieve Discrete Name Identifier");
    // On a bad index the caller's name is left as it was.
    if (!system) return 0;
    name = system->name;
    return 1;
}

// The index is checked like every other discrete accessor's: an index from
// the caller must never size or write outside the table.
int Simulator::AllocateDiscreteStatesAndRates(int index, int n)
{
    DiscreteSystem* system = Slot(*this, index, "Wrong discrete index given to allocate Discrete States and Rates");
    if (!system) return 0;
    return system->AllocateStatesAndRates(n);
}

Instruction* Simulator::AddDiscreteInstruction(int index, const char* mnemonic, double* p, double* q, double* r)
{
    DiscreteSystem* system = Slot(*this, index, "Wrong discrete index given when adding Discrete Instruction");
    // A bad index gives null, so the caller must test the result before using the instruction.
    return system ? system->AddInstruction(mnemonic, p, q, r) : nullptr;
}

double* Simulator::GetDiscreteStates(int index)
{
    DiscreteSystem* system = Slot(*this, index, "Wrong discrete index given to retrieve Discrete Rates");
    return system ? system->ownStates : nullptr;
}

double* Simulator::GetDiscreteRates(int index)
{
    DiscreteSystem* system = Slot(*this, index, "Wrong discrete index given to retrieve Discrete Rates");
    return system ? system->ownRates : nullptr;
}

double* Simulator::GetInitialDiscreteStates(int index)
{
    DiscreteSystem* system = Slot(*this, index, "Wrong discrete index given to retrieve Initial Discrete States");
    return system ? system->ownInitialStates : nullptr;
}

int Simulator::GetRealNrDiscreteStates(int index)
{
    DiscreteSystem* system = Slot(*this, index, "Wrong discrete index given to retrieve Initial Discrete States");
    // A result of 0 means either a bad index or a system without states.
    return system ? system->stateCount : 0;
}

void Simulator::SetDiscreteTimeInterval(int index, double interval)
{
    DiscreteSystem* system = Slot(*this, index, "Wrong discrete index given to set Discrete Time interval");
    if (system) system->sampleTime = interval;
}

double* Simulator::GetDiscreteTimeInterval(int index)
{
    DiscreteSystem* system = Slot(*this, index, "Wrong discrete index given to Set Discrete Time Interval");
    // This is the address of the field itself, not a copy: writing through it changes the sample
    // time, and it is valid only as long as the system exists.
    return system ? &system->sampleTime : nullptr;
}

void Simulator::TransferDiscreteSystemsToCache() { DiscreteSystemTable(*this).TransferToCache(); }

// PreInitialize calls this too, once the finish time has passed its check, so cached systems must
// be taken back before a run is prepared.
void Simulator::ClearDiscreteSystemsCache() { DiscreteSystemTable(*this).ClearCache(); }

// Gives 1 only when the calculation returns normally. A bad index and a failed calculation both
// give 0.
int Simulator::CalculateDiscreteModelOnce(int index)
{
    DiscreteSystem* system = Slot(*this, index, nullptr);
    if (!system) return 0;
    // Whatever the model throws is reported and ends here, so no exception reaches the caller.
    try {
        system->CalculateOnce();
        return 1;
    } catch (...) {
        kernel::ReportRunFailure(*this);
        return 0;
    }
}

void Simulator::TriggerDiscreteSystem(int index)
{
    // Nothing is returned, so a caller learns of a bad index only from the error text.
    if (DiscreteSystem* system = Slot(*this, index, "Wrong discrete index given to trigger Discrete System"))
        system->Trigger();
}

// ---- State vectors ----

double* Simulator::GetRealStates() { return continuousSystem->states; }
// These accessors hand out the continuous system's own pointers, not copies, so writes through
// them reach the run directly. Fetch them again after PreInitialize, which frees the state
// segments and has the vectors allocated anew.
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

// ---- Run settings in the experiment text ----

int Simulator::WriteExperimentData(std::ostream& out, double version)
{
    return RunSettingsText(*this).Write(out, version);
}

void Simulator::WriteExperimentStrings(MyCArray<MyCString*>& strings) { RunSettingsText(*this).Describe(strings); }

// The count is a field and outlives a reading, so it must be set back before another experiment
// text is interpreted, or counting would go on from the previous one.
void Simulator::PreReadExperimentActions() { discreteSectionCount = 0; }

int Simulator::InterpretExperimentString(std::istream& in, const char* line)
{
    // No place for a refusal is passed here; a caller that needs the reason uses the overload
    // below.
    return RunSettingsText(*this).Interpret(in, line);
}

int Simulator::InterpretExperimentString(std::istream& in, const char* line, std::string& refused, long& refusedOffset)
{
    return RunSettingsText(*this).Interpret(in, line, &refused, &refusedOffset);
}

// Reads nothing and leaves the stream where it stands; the result is 1 whatever the stream holds.
int Simulator::ReadExperimentData(std::istream&) { return 1; }
