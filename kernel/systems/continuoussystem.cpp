/*
 * Lays out the vectors of a continuous model, runs its instruction lists over them and closes its
 * algebraic loops. The packed states hold the independent states, a dependent part, the loop
 * inputs and the constraint inputs, in that order; the loop and constraint outputs sit in separate
 * vectors. Without segments the kernel and model pointers name the same memory; with them,
 * AllocateStateVectors builds larger kernel vectors and CalcDynamic copies the model's part across
 * before and after its work. SolveAlgebraicLoop hands the loop to a solver that calls back into
 * AlgebraicLoopResidual. InitialModelCalculation must come first, since it allocates the solver's
 * work arrays.
 */
#include "kernel/systems/continuoussystem.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "kernel/constraints/hybridsolve.h"
#include "kernel/engineoutput.h"
#include "kernel/instruction.h"
#include "kernel/methods/integrationmethod.h"
#include "kernel/scopedvalue.h"
#include "kernel/simulator.h"
#include "kernel/systems/looprefinement.h"
#include "kernel/systems/vectors.h"

namespace {

// The solvers take a plain function pointer, so the system travels as the void pointer;
// SolveAlgebraicLoop passes its own this.
int LoopResidual(void* system, const double* x, double* residuals)
{
    return static_cast<ContinuousSystem*>(system)->AlgebraicLoopResidual(x, residuals);
}

void ExecuteList(InstructionList* list) { list->Execute(); }

// Copies the model's part of every kernel vector to the model's own vectors
// (toModel) or back; they are apart only while S-functions add segments.
void CopyModelParts(ContinuousSystem& s, bool toModel)
{
    struct Part {
        double* model;
        double* kernelPart;
        int n;
    };
    // The counts are the model's, and the model's part lies first in each kernel vector, so the
    // parts of other segments stay untouched. Both directions move all eight vectors, so
    // RatesFromSegments also overwrites kernel states. After a write to a kernel vector,
    // StatesToSegments must therefore run before RatesFromSegments, or the old model values come
    // back.
    const Part parts[] = {
        {s.modelIndepStates, s.indepStates, s.modelIndep},    {s.modelIndepRates, s.indepRates, s.modelIndep},
        {s.modelDepStates, s.depStates, s.modelDep},          {s.modelDepRates, s.depRates, s.modelDep},
        {s.modelAlgLoopIn, s.algLoopIn, s.modelAlgLoop},      {s.modelAlgLoopOut, s.algLoopOut, s.modelAlgLoop},
        {s.modelConstraintIn, s.constraintIn, s.modelConstraints},
        {s.modelConstraintOut, s.constraintOut, s.modelConstraints},
    };
    for (const Part& p : parts) {
        if (toModel)
            kernel::CopyVector(p.model, p.kernelPart, p.n);
        else
            kernel::CopyVector(p.kernelPart, p.model, p.n);
    }
}

}  // namespace

ContinuousSystem::ContinuousSystem(Simulator* simulator)
    : DynamicSystem(simulator),
      initList(new InstructionList(simulator)),
      staticList(new InstructionList(simulator)),
      inputList(new InstructionList(simulator)),
      outputList(new InstructionList(simulator)),
      exitList(new InstructionList(simulator)),
      algebraicList(new InstructionList(simulator)),
      problem(simulator)
{
}

ContinuousSystem::~ContinuousSystem()
{
    // Must come first: FreeKernelBuffers tells its own buffers from shared ones by comparing them
    // with the model pointers, and after FreeModelBuffers that comparison could free a shared
    // vector twice.
    ContinuousSystem::FreeStateSegments();
    FreeModelBuffers();
    FreeLoopBuffers();
    delete initList;
    delete staticList;
    delete inputList;
    delete outputList;
    delete exitList;
    delete algebraicList;
}

void ContinuousSystem::FreeModelBuffers()
{
    // The other model vectors point into the packed own buffers.
    kernel::FreeVector(modelIndepRates);
    kernel::FreeVector(modelDepStates);
    kernel::FreeVector(modelAlgLoopOut);
    kernel::FreeVector(modelConstraintOut);
    modelIndepStates = modelDepRates = modelAlgLoopIn = modelConstraintIn = nullptr;
}

// Without segments these four pointers are the model's own, which FreeModelBuffers frees; a
// pointer that differs is a separate kernel buffer. The remaining kernel vectors are slices of the
// packed ones and are not freed here.
void ContinuousSystem::FreeKernelBuffers()
{
    if (indepRates != modelIndepRates) kernel::FreeVector(indepRates);
    if (depStates != modelDepStates) kernel::FreeVector(depStates);
    if (algLoopOut != modelAlgLoopOut) kernel::FreeVector(algLoopOut);
    if (constraintOut != modelConstraintOut) kernel::FreeVector(constraintOut);
}

void ContinuousSystem::FreeLoopBuffers()
{
    kernel::FreeVector(loopUnknowns);
    kernel::FreeVector(loopWork);
    kernel::FreeVector(loopResiduals);
    loopWorkSize = 0;
}

void ContinuousSystem::UseModelVectorsAsKernelVectors()
{
    indepStates = modelIndepStates;
    indepRates = modelIndepRates;
    depStates = modelDepStates;
    depRates = modelDepRates;
    algLoopIn = modelAlgLoopIn;
    algLoopOut = modelAlgLoopOut;
    constraintIn = modelConstraintIn;
    constraintOut = modelConstraintOut;
    nIndep = modelIndep;
    nDep = modelDep;
    nAlgLoop = modelAlgLoop;
    nConstraints = modelConstraints;
}

int ContinuousSystem::AllocateStatesAndRates(int nI, int nD, int nA, int nC)
{
    if (nI < 0) nI = 0;
    if (nD < 0) nD = 0;
    if (nA < 0) nA = 0;
    if (nC < 0) nC = 0;
    ContinuousSystem::FreeStateSegments();
    FreeModelBuffers();
    FreeLoopBuffers();
    modelIndep = nI;
    modelDep = nD;
    modelAlgLoop = nA;
    modelConstraints = nC;
    DynamicSystem::AllocateStatesAndRates(nI + nD + nA + nC);
    // The packed vectors are cut by offsets: with 3 independent, 1 dependent, 2 loop and 1
    // constraint variables the length is 7, the dependent rates start at 3, the loop inputs at 4
    // and the constraint input at 6.
    modelIndepStates = ownStates;
    modelIndepRates = kernel::NewVector(nI);
    if (nD > 0) {
        modelDepStates = kernel::NewVector(nD);
        modelDepRates = ownRates + nI;
    }
    if (nA > 0) {
        modelAlgLoopIn = ownStates + nI + nD;
        modelAlgLoopOut = kernel::NewVector(nA);
    }
    if (nC > 0) {
        modelConstraintIn = ownStates + nI + nD + nA;
        modelConstraintOut = kernel::NewVector(nC);
    }
    UseModelVectorsAsKernelVectors();
    return 1;
}

// The first call also records the model itself as segment 0, so the first added segment gets index
// 1. Only counts are stored here; the vectors follow in AllocateStateVectors. A negative result
// means that a segment could not be added.
int ContinuousSystem::AddStateSegment(int nI, int nD, int nA, int nC)
{
    if (segments.count == 0) {
        StateSegment* own = NewStateSegment();
        own->stateCount = modelIndep;
        own->dependentStateCount = modelDep;
        own->algebraicLoopCount = modelAlgLoop;
        own->constraintCount = modelConstraints;
        if (segments.Add(own) < 0) {
            delete own;
            return -1;
        }
    }
    StateSegment* segment = NewStateSegment();
    segment->stateCount = nI > 0 ? nI : 0;
    segment->dependentStateCount = nD > 0 ? nD : 0;
    segment->algebraicLoopCount = nA > 0 ? nA : 0;
    segment->constraintCount = nC > 0 ? nC : 0;
    int index = segments.Add(segment);
    if (index < 0) delete segment;
    return index;
}

// With the flag at 0, AlgebraicLoopResidual falls back to the whole dynamic list.
void ContinuousSystem::ClearAlgebraicInstructions()
{
    algebraicList->Reset();
    hasAlgebraicList = 0;
}

void ContinuousSystem::ClearInstructions()
{
    DynamicSystem::ClearInstructions();
    initList->Reset();
    staticList->Reset();
    inputList->Reset();
    outputList->Reset();
    exitList->Reset();
    algebraicList->Reset();
    // The emptied lists no longer hold the steady-state wrappers.
    steadyStateInstructionsInserted = 0;
}

StateSegment* ContinuousSystem::NewStateSegment() { return new StateSegment(); }

void ContinuousSystem::CompileInstructions()
{
    DynamicSystem::CompileInstructions();
    initList->Compile();
    staticList->Compile();
    inputList->Compile();
    outputList->Compile();
    exitList->Compile();
    algebraicList->Compile();
}

void ContinuousSystem::AllocateStateVectors()
{
    if (segments.count > 0) {
        FreeKernelBuffers();
        nIndep = nDep = nAlgLoop = nConstraints = 0;
        for (int i = 0; i < segments.count; ++i) {
            nIndep += segments[i]->stateCount;
            nDep += segments[i]->dependentStateCount;
            nAlgLoop += segments[i]->algebraicLoopCount;
            nConstraints += segments[i]->constraintCount;
        }
        NewPackedVectors(nIndep + nDep + nAlgLoop + nConstraints);
        indepStates = states;
        indepRates = kernel::NewVector(nIndep);
        depStates = kernel::NewVector(nDep);
        depRates = rates + nIndep;
        algLoopIn = states + nIndep + nDep;
        algLoopOut = kernel::NewVector(nAlgLoop);
        constraintIn = states + nIndep + nDep + nAlgLoop;
        constraintOut = kernel::NewVector(nConstraints);

        StateSegment* own = segments[0];
        own->states = modelIndepStates;
        own->rates = modelIndepRates;
        own->dependentStates = modelDepStates;
        own->dependentRates = modelDepRates;
        own->algebraicLoopIn = modelAlgLoopIn;
        own->algebraicLoopOut = modelAlgLoopOut;
        own->constraintIn = modelConstraintIn;
        own->constraintOut = modelConstraintOut;
        int i0 = 0, d0 = 0, a0 = 0, c0 = 0;
        for (int i = 0; i < segments.count; ++i) {
            StateSegment* s = segments[i];
            // Segment 0 keeps the model's own vectors and is served by copying; the others point
            // straight into the kernel vectors. The offsets advance over segment 0 as well: with 2
            // model states and a segment of 3, nIndep is 5 and the segment's states begin at
            // indepStates + 2.
            if (i > 0) {
                s->states = indepStates + i0;
                s->rates = indepRates + i0;
                s->dependentStates = depStates + d0;
                s->dependentRates = depRates + d0;
                s->algebraicLoopIn = algLoopIn + a0;
                s->algebraicLoopOut = algLoopOut + a0;
                s->constraintIn = constraintIn + c0;
                s->constraintOut = constraintOut + c0;
            }
            i0 += s->stateCount;
            d0 += s->dependentStateCount;
            a0 += s->algebraicLoopCount;
            c0 += s->constraintCount;
        }
    }
    // Sized by the kernel's loop count, which the segments may just have raised, so the old vector
    // is not reused.
    kernel::FreeVector(loopUnknowns);
    if (nAlgLoop > 0) loopUnknowns = kernel::NewVector(nAlgLoop);
}

void ContinuousSystem::StatesToSegments()
{
    if (segments.count == 0) return;
    CopyModelParts(*this, true);
}

void ContinuousSystem::RatesFromSegments()
{
    if (segments.count == 0) return;
    CopyModelParts(*this, false);
}

// The separate buffers are freed before the kernel pointers and counts go back to the model's; the
// other way round, nothing would point to those buffers any more.
void ContinuousSystem::FreeStateSegments()
{
    FreeKernelBuffers();
    DynamicSystem::FreeStateSegments();
    UseModelVectorsAsKernelVectors();
}

// The initial-value vector has the model's length: it fills the model's part
// of each kind (the first part in kernel order); the S-functions supply the
// initial values of their own parts.
void ContinuousSystem::InitialCondsToStates()
{
    if (stateCount == 0) return;
    // The parts follow the order of the packed vector, and CondsToInitialValues must write them in
    // the same order.
    const double* from = initialStates;
    kernel::CopyVector(indepStates, from, modelIndep);
    from += modelIndep;
    kernel::CopyVector(depRates, from, modelDep);  // dependent initial values are rates
    from += modelDep;
    kernel::CopyVector(algLoopIn, from, modelAlgLoop);
    from += modelAlgLoop;
    kernel::CopyVector(constraintIn, from, modelConstraints);
    StatesToSegments();
}

void ContinuousSystem::CondsToInitialValues()
{
    // Brings the model's latest values into the kernel vectors before they are read below; without
    // segments there is nothing to copy.
    RatesFromSegments();
    if (stateCount == 0) return;
    double* to = initialStates;
    kernel::CopyVector(to, indepStates, modelIndep);
    to += modelIndep;
    kernel::CopyVector(to, depRates, modelDep);
    to += modelDep;
    kernel::CopyVector(to, algLoopIn, modelAlgLoop);
    to += modelAlgLoop;
    kernel::CopyVector(to, constraintIn, modelConstraints);
}

// While segments exist this clears the kernel vectors only; the model's own vectors keep their
// values until StatesToSegments runs.
void ContinuousSystem::ZeroVectors()
{
    kernel::ZeroVector(states, stateCount);
    kernel::ZeroVector(rates, stateCount);
    kernel::ZeroVector(indepRates, nIndep);
    kernel::ZeroVector(depStates, nDep);
    kernel::ZeroVector(algLoopIn, nAlgLoop);
    kernel::ZeroVector(algLoopOut, nAlgLoop);
    kernel::ZeroVector(constraintIn, nConstraints);
    kernel::ZeroVector(constraintOut, nConstraints);
}

void ContinuousSystem::RememberState()
{
    DynamicSystem::RememberState();
    // The dependent part keeps the dependent rates, which the methods own.
    if (nDep > 0) kernel::CopyVector(previousStates + nIndep, rates + nIndep, nDep);
}

void ContinuousSystem::CalcDynamic()
{
    StatesToSegments();
    // With a separate algebraic list the trials run just that list, so the dynamic list runs once
    // beforehand. Without one, each trial runs the dynamic list itself and no first pass is
    // needed.
    if (nAlgLoop > 0 && kernelSolvesLoop) {
        if (hasAlgebraicList) ExecuteList(dynamicList);
        SolveAlgebraicLoop();
    }
    // After a solved loop this brings the other results to the same point as the loop inputs
    // found. The result of the solve is not tested, so the list runs after a failed one too.
    ExecuteList(dynamicList);
    RatesFromSegments();
}

void ContinuousSystem::CalculateOnce()
{
    CompileInstructions();
    initList->Execute();
    staticList->Execute();
    inputList->Execute();
    DynamicSystem::CalcDynamic();
    if (nAlgLoop > 0) SolveAlgebraicLoop();
    outputList->Execute();
    exitList->Execute();
}

void ContinuousSystem::CacheInstructions()
{
    DynamicSystem::CacheInstructions();
    initList->CacheInstructions();
    staticList->CacheInstructions();
    inputList->CacheInstructions();
    outputList->CacheInstructions();
    exitList->CacheInstructions();
    algebraicList->CacheInstructions();
}

void ContinuousSystem::RestoreInstructions()
{
    DynamicSystem::RestoreInstructions();
    initList->RestoreInstructions();
    staticList->RestoreInstructions();
    inputList->RestoreInstructions();
    outputList->RestoreInstructions();
    exitList->RestoreInstructions();
    algebraicList->RestoreInstructions();
}

int ContinuousSystem::InitialModelCalculation(int reinitialize)
{
    DynamicSystem::PrepareRun();
    initList->PrepareRun();
    staticList->PrepareRun();
    inputList->PrepareRun();
    outputList->PrepareRun();
    algebraicList->PrepareRun();
    exitList->PrepareRun();
    hasAlgebraicList = algebraicList->HasInstructions();
    // Without a method the kernel solves the loop as well.
    kernelSolvesLoop = integrationMethod && integrationMethod->CanHandleAlgebraicRelations() ? 0 : 1;

    kernel::FreeVector(loopWork);
    kernel::FreeVector(loopResiduals);
    loopWorkSize = 0;
    if (nAlgLoop > 0) {
        // The division truncates: 1 loop variable gives 1 * 19 / 2 = 9 entries, 2 give 2 * 22 / 2
        // = 22. The hybrid solver and the Newton refinement share this array.
        loopWorkSize = nAlgLoop * (3 * nAlgLoop + 16) / 2;
        loopWork = kernel::NewVector(loopWorkSize);
        loopResiduals = kernel::NewVector(nAlgLoop);
        if (!loopUnknowns) loopUnknowns = kernel::NewVector(nAlgLoop);
    }
    loopStart.assign(static_cast<std::size_t>(nAlgLoop), 0.0);
    stepStartStates.assign(2 * static_cast<std::size_t>(stateCount) + static_cast<std::size_t>(nIndep), 0.0);
    loopPivots.assign(static_cast<std::size_t>(nAlgLoop), 0);
    loopInfo = 0;

    if (!integrationMethod) return 0;
    // Cleared for each start, because SolveAlgebraicLoop shows its message only while this is 0.
    loopFailed = 0;
    try {
        // loopInfo holds the outcome of the latest solve, so the test after this call does not
        // fail a start in which a failed solve was followed by one that closed.
        int ok = reinitialize ? integrationMethod->ReInitialize(1, 1) : integrationMethod->Initialize();
        // A loop the engine could not close at the start has said so; the
        // start fails there, as a method's own initial solve fails it, and
        // nothing is recorded from the trial values it left.
        if (loopFailed && kernelSolvesLoop && nAlgLoop > 0 && loopInfo != 1) return 0;
        return ok ? 1 : 0;
    } catch (...) {
        // A thrown model error fails the run like one at any public entry.
        kernel::ReportCaughtException();
        simulator->everythingOk = 0;
        return 0;
    }
}

// The loop is closed where the outputs reproduce the inputs. For a model giving out = 0.5 * in +
// 1, a trial of 0 leaves a residual of 1 and a trial of 2 leaves 0. The trial stays in algLoopIn,
// which is why SolveAlgebraicLoop copies the solution back afterwards.
int ContinuousSystem::AlgebraicLoopResidual(const double* x, double* residuals)
{
    kernel::CopyVector(algLoopIn, x, nAlgLoop);
    StatesToSegments();
    if (hasAlgebraicList)
        algebraicList->Execute();
    else
        dynamicList->Execute();
    RatesFromSegments();
    for (int i = 0; i < nAlgLoop; ++i) residuals[i] = algLoopOut[i] - algLoopIn[i];
    return 1;
}

int ContinuousSystem::SolveAlgebraicLoop()
{
    if (nAlgLoop == 0) return 1;
    if (!loopWork || !loopResiduals || !loopUnknowns) return 0;
    kernel::ZeroVector(loopResiduals, nAlgLoop);
    kernel::ZeroVector(loopWork, loopWorkSize);
    // The present loop inputs are the starting guess. Their sizes are kept in loopStart for the
    // refinement, since the trials overwrite algLoopIn before it runs.
    kernel::CopyVector(loopUnknowns, algLoopIn, nAlgLoop);
    for (std::size_t i = 0; i < loopStart.size() && static_cast<int>(i) < nAlgLoop; ++i)
        loopStart[i] = std::fabs(algLoopIn[i]);
    const int wasMajorStep = simulator->majorStep;
    {
        // The solver's trial evaluations are minor steps; a model error
        // leaves with the major-step flag back as it was.
        kernel::ScopedValue<int> minor(simulator->majorStep, 0);
        loopInfo = kernel::SolveHybrid(LoopResidual, this, nAlgLoop, loopUnknowns, loopResiduals, algebraicTolerance,
                                       loopWork, loopWorkSize);
        // A stalled solver may hold the solution already (exact to
        // rounding, or zero); Newton steps tell, and finish the solve.
        if (loopInfo >= 2 && loopInfo <= 5 && static_cast<int>(loopStart.size()) == nAlgLoop &&
            kernel::RefineLoopSolution(LoopResidual, this, nAlgLoop, loopUnknowns, loopStart.data(),
                                       algebraicTolerance, loopWork, loopPivots.data()))
            loopInfo = 1;
    }

    if (loopInfo == 1) {
        // The solver's last evaluation need not be at its solution (a
        // rejected trial step); the model goes on from the solution itself.
        kernel::CopyVector(algLoopIn, loopUnknowns, nAlgLoop);
        StatesToSegments();
        return 1;
    }
    // A minor step returns 1 although the loop is still open, with algLoopIn left at the last
    // trial; trialLoopFailed is what tells the difference.
    if (wasMajorStep == 0) {
        // Intermediate evaluations go on regardless; a method that can
        // reject its trial step learns of it (IntegrationProblem::TakeTrialFailure).
        trialLoopFailed = 1;
        return 1;
    }
    // Only a failure in a major step gets this far. It ends the run through stopRequested, while
    // loopFailed keeps the message from being repeated and lets InitialModelCalculation fail the
    // start.
    const char* text;
    switch (loopInfo) {
    case 0: text = "Error determining algebraic loop variables: improper input parameters for hybrid function."; break;
    case 2: text = "Error determining algebraic loop variables: too much model evaluations were taken."; break;
    case 3: text = "Error determining algebraic loop variables: no further improvement, tolerance too small."; break;
    case 4:
    case 5: text = "Error determining algebraic loop variables: iteration for algebraic loop is not making good progress."; break;
    default: text = "Error determining algebraic loop variables: ???"; break;
    }
    // Said once: a method may evaluate the same failed point again before
    // it sees the stop (Runge-Kutta 8 at the start).
    if (!loopFailed) Simulator::ShowErrorMessage(text);
    simulator->stopRequested = 1;
    loopFailed = 1;
    return 0;
}

// Copies the cells the input list writes, runs the list and reports whether a cell changed. The
// list has run in either case, so the new inputs are in place when this returns.
bool ContinuousSystem::CalcStepInputs()
{
    const MyCArray<Instruction*>& items = inputList->items;
    bool same = static_cast<int>(inputItems.size()) == items.count;
    // Pointers are compared one by one, so an inserted, removed or moved instruction makes the
    // cells be collected anew.
    for (int i = 0; same && i < items.count; ++i) same = inputItems[static_cast<std::size_t>(i)] == items[i];
    if (!same) {
        // Found again whenever the list's items change; the sentinels write
        // nothing. The first operand is the result of the instructions that
        // make inputs (time signals, table look-ups, copies and arithmetic).
        inputCells.clear();
        for (int i = 1; i + 1 < items.count; ++i)
            if (items[i] && items[i]->p &&
                std::find(inputCells.begin(), inputCells.end(), items[i]->p) == inputCells.end())
                inputCells.push_back(items[i]->p);
        inputValues.resize(inputCells.size());
        inputItems.assign(items.items, items.items + items.count);
    }
    for (std::size_t i = 0; i < inputCells.size(); ++i) inputValues[i] = *inputCells[i];
    inputList->Execute();
    // Bits are compared, not values: a NaN that stays the same counts as unchanged, while going
    // from 0.0 to -0.0 counts as a change.
    for (std::size_t i = 0; i < inputCells.size(); ++i)
        if (std::memcmp(&inputValues[i], inputCells[i], sizeof(double)) != 0) return true;
    return false;
}

// Runs as a minor step, so a loop that does not close raises trialLoopFailed and neither shows an
// error nor stops the run.
void ContinuousSystem::RefreshStepStartRates()
{
    kernel::ScopedValue<int> minor(simulator->majorStep, 0);
    CalcDynamic();
}

void ContinuousSystem::KeepStepStart()
{
    // States, rates and independent rates are kept end to end: with 3 packed entries and 2
    // independent states the buffer holds 8 values, the rates from 3 and the independent rates
    // from 6.
    const std::size_t n = static_cast<std::size_t>(stateCount);
    const std::size_t size = 2 * n + static_cast<std::size_t>(nIndep);
    if (stepStartStates.size() != size) stepStartStates.assign(size, 0.0);
    double* kept = stepStartStates.data();
    kernel::CopyVector(kept, states, stateCount);
    kernel::CopyVector(kept + n, rates, stateCount);
    kernel::CopyVector(kept + 2 * n, indepRates, nIndep);
    stepStartTime = simulator->time;
}

// Needs a KeepStepStart before it: the start of a run already gives the buffer its size, filled
// with zeros, so the size test catches only a changed layout. Dependent states and the loop and
// constraint outputs are not kept; they need a new evaluation.
void ContinuousSystem::ReturnToStepStart()
{
    const std::size_t n = static_cast<std::size_t>(stateCount);
    if (stepStartStates.size() != 2 * n + static_cast<std::size_t>(nIndep)) return;
    const double* kept = stepStartStates.data();
    kernel::CopyVector(states, kept, stateCount);
    kernel::CopyVector(rates, kept + n, stateCount);
    kernel::CopyVector(indepRates, kept + 2 * n, nIndep);
    simulator->time = stepStartTime;
    // The model's own vectors must follow, or the next RatesFromSegments would put the values of
    // the abandoned step back.
    StatesToSegments();
}
