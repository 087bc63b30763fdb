// The steady-state analysis: the wrappers that hold the model's time at the
// start time, the feeding of the detectors and the end-of-run judgement.

#include "kernel/steadystate/steadystateanalysis.h"

#include "kernel/instruction.h"
#include "kernel/instructions/timesignals.h"
#include "kernel/simulator.h"
#include "kernel/steadystate/steadystatedetector.h"
#include "kernel/systems/continuoussystem.h"

namespace {

// Wraps the model's part of a list in the time-holding pair; the analysis
// instruction, when asked for, comes after the pair and sees the real time.
void WrapList(InstructionList* list, Simulator* simulator, double* savedTime, bool analyze)
{
    list->items.InsertAt(1, new sstmInitInstruction(1, simulator, savedTime));
    list->items.InsertAt(list->items.count - 1, new sstmExitInstruction(0, simulator, savedTime));
    if (analyze) list->items.InsertAt(list->items.count - 1, new ssAnalyzeInstruction(0, simulator));
    list->Renumber();
}

void Feed(MyCArray<SteadyStateDetector*>& detectors, int& next, double t, const double* values, int n)
{
    if (!values) return;
    for (int i = 0; i < n && next < detectors.count; ++i, ++next) detectors[next]->AddSample(t, values[i]);
}

// The rates of states: each must also settle at 0 (see SteadyStateDetector).
void FeedRates(MyCArray<SteadyStateDetector*>& detectors, int& next, double t, const double* rates,
               const double* states, int n)
{
    if (!rates || !states) return Feed(detectors, next, t, rates, n);
    for (int i = 0; i < n && next < detectors.count; ++i, ++next) detectors[next]->AddRateSample(t, rates[i], states[i]);
}

}  // namespace

int SteadyStateAnalysis::InsertSteadyStateInstructions()
{
    ContinuousSystem* system = s.continuousSystem;
    if (system->steadyStateInstructionsInserted) return 0;
    WrapList(system->inputList, &s, &system->savedTime, false);
    WrapList(system->dynamicList, &s, &system->savedTime, false);
    WrapList(system->outputList, &s, &system->savedTime, true);
    system->steadyStateInstructionsInserted = 1;
    return 1;
}

int SteadyStateAnalysis::Missed()
{
    // A start that failed, or a run a run error ended, is not judged: the
    // error is why it ended.
    if (s.initializing || s.evaluationFailed) return 0;
    return s.continuousSystem->IsSteadyState(0.001, 0.001) ? 0 : 1;
}

void DynamicSystem::AnalyzeSteadyState()
{
    int next = 0;
    Feed(detectors, next, simulator->time, rates, stateCount);
}

void ContinuousSystem::AnalyzeSteadyState()
{
    int next = 0;
    const double t = simulator->time;
    // The rates of the independent states must settle at 0; the dependent
    // states, the loop inputs and the constraint residuals may settle
    // anywhere.
    FeedRates(detectors, next, t, indepRates, indepStates, nIndep);
    Feed(detectors, next, t, depStates, nDep);
    Feed(detectors, next, t, algLoopIn, nAlgLoop);
    Feed(detectors, next, t, constraintOut, nConstraints);
}

int DynamicSystem::IsSteadyState(double relativeTolerance, double absoluteTolerance)
{
    for (int i = 0; i < detectors.count; ++i)
        if (detectors[i] && !detectors[i]->IsSteady(relativeTolerance, absoluteTolerance)) return 0;
    return 1;
}
