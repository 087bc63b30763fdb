/*
 * Runs the sampled part of a model: at a due time or after a trigger, the new states become
 * current, the instruction list runs, and the hold instructions run then or a set delay later.
 * ScheduleFirstSample and PrepareRun set up the first times, and SampleHit then moves them forward
 * as simulated time reaches them. The sample time, hold time and sample counter are shared state,
 * so the order in which they are updated matters. An impossible next time is reported and asks the
 * Simulator to stop.
 */
#include "kernel/systems/discretesystem.h"

#include <cstring>
#include <string>
#include <utility>

#include "kernel/instruction.h"
#include "kernel/instructiontable.h"
#include "kernel/simulator.h"
#include "kernel/systems/continuoussystem.h"
#include "kernel/systems/vectors.h"
#include "platform/cnumbers.h"
#include "random.h"

DiscreteSystem::DiscreteSystem(Simulator* simulator, const MyCString& name, int triggered)
    : DynamicSystem(simulator), triggered(triggered), name(name)
{
    holdList.growBy = 1;
    cachedHoldList.growBy = 1;
}

DiscreteSystem::~DiscreteSystem()
{
    holdList.DeleteAll();
    cachedHoldList.DeleteAll();
    delete delayGenerator;
}

void DiscreteSystem::ClearInstructions()
{
    // A rebuilt model needs its watchers again, so ScheduleFirstSample must be free to add them.
    timeEventsAdded = 0;
    DynamicSystem::ClearInstructions();
    holdList.DeleteAll();
    holdList.growBy = 1;
}

// A "hold" is kept apart from the list: it runs when the holds of a sample
// are due, not with the list.
Instruction* DiscreteSystem::AddInstruction(const char* mnemonic, double* p, double* q, double* r)
{
    // The hold belongs to holdList once added; if the add fails it is deleted here and the caller
    // gets null. Without a registered hold factory the mnemonic falls through to the ordinary
    // list.
    if (mnemonic && std::strcmp(mnemonic, "hold") == 0) {
        if (InstructionFactory factory = FindInstructionFactory("hold")) {
            Instruction* hold = factory(0, p, q, r, simulator);
            if (!hold) return nullptr;
            if (holdList.Add(hold) < 0) {
                delete hold;
                return nullptr;
            }
            return hold;
        }
    }
    return DynamicSystem::AddInstruction(mnemonic, p, q, r);
}

void DiscreteSystem::ExecuteHolds()
{
    for (int i = 0; i < holdList.count; ++i) holdList[i]->Execute();
}

void DiscreteSystem::ResetTimingSettings()
{
    sampleTime = 1.0;
    initialSampleTimeDelay = 0.0;
    fixedSampleTimeDelay = 0.0;
    variableTimeDelayMin = 0.0;
    variableTimeDelayMax = 0.0;
    variableTimeDelayMean = 0.0;
    variableTimeDelayDeviation = 0.0;
    useVariableTimeDelay = 0;
    uniformTimeDelay = 0;
    useGlobalTime = 1;
    holdTimeDelay = 0.0;
    actionOnSampleMissed = 0;
}

// With global time sample k comes at start + k T plus the delays. Without
// it each sample comes T plus the delays after the previous one.
void DiscreteSystem::ComputeNextSampleTime()
{
    // With start 2, T 0.5, fixed delay 0.1, initial delay 0.2 and sampleCount 3, global time gives
    // 2 + 1.5 + 0.3 = 3.8. Without global time a sample at 3.0 is followed by one at 3.6: the
    // initial delay counts for the first sample alone.
    double prev = nextSampleTime;
    double t;
    const double start = simulator->startTime;
    if (simulator->initializing) {
        delete delayGenerator;
        delayGenerator = nullptr;
        if (useVariableTimeDelay) {
            delayGenerator = uniformTimeDelay ? new Random() : new Gauss();
            delayGenerator->Reset(0);
        }
        // The first time is checked against the start, not against a sample time left by an
        // earlier run.
        prev = start;
        if (useGlobalTime)
            t = start + sampleCount * sampleTime + fixedSampleTimeDelay + initialSampleTimeDelay;
        else
            t = start + sampleTime + fixedSampleTimeDelay + initialSampleTimeDelay;
    } else if (useGlobalTime) {
        t = sampleCount * sampleTime + start + fixedSampleTimeDelay + initialSampleTimeDelay;
    } else {
        t = prev + sampleTime + fixedSampleTimeDelay;
    }
    // The cast relies on uniformTimeDelay being unchanged since the generator was created. A
    // uniform draw of 0.5 between 0.1 and 0.3 adds 0.2.
    if (useVariableTimeDelay && delayGenerator) {
        if (uniformTimeDelay)
            t += variableTimeDelayMin + delayGenerator->Uniform() * (variableTimeDelayMax - variableTimeDelayMin);
        else
            t += static_cast<Gauss*>(delayGenerator)->Deviate() * variableTimeDelayDeviation + variableTimeDelayMean;
    }
    nextSampleTime = t;
    // A normal deviate can be negative and pull the time back to the previous sample or before it.
    // The negated test also catches NaN.
    if (!(t > prev)) {
        std::string text = platform::StringFormatC(
            "Error calculating new sample time event\nfor discrete system identified with %s", name.operator const char*());
        Simulator::ShowErrorMessage(text.c_str());
        simulator->stopRequested = 1;
    } else if (!simulator->initializing && !(t > nextHoldTime)) {
        std::string text =
            platform::StringFormatC("Missing sample in discrete system identified with %s", name.operator const char*());
        Simulator::ShowErrorMessage(text.c_str());
        simulator->stopRequested = 1;
    }
}

void DiscreteSystem::UpdateHoldTime() { nextHoldTime = nextSampleTime + holdTimeDelay; }

int DiscreteSystem::ScheduleFirstSample()
{
    sampleCount = 1;
    if (triggered) return 1;
    if (!timeEventsAdded) {
        // The time events that watch the two times come with the event
        // instructions; a run that needs them is refused until then.
        ContinuousSystem* main = simulator->continuousSystem;
        // The instructions are given the addresses of these two members, so they must be removed
        // before this object is deleted.
        if (main && FindInstructionFactory("timeEvent")) {
            main->outputList->AddInstruction("timeEvent", nullptr, &nextSampleTime, nullptr);
            if (holdList.count > 0) main->outputList->AddInstruction("timeEvent", nullptr, &nextHoldTime, nullptr);
        }
        timeEventsAdded = 1;
    }
    if (!(sampleTime > 0.0)) return 0;
    ComputeNextSampleTime();
    UpdateHoldTime();
    ++sampleCount;
    return 1;
}

void DiscreteSystem::PrepareRun()
{
    simulator->SeedRandomGenerator(0);
    sampleCount = 1;
    // A system that is never sampled has no next sample to compute.
    if (sampleTime > 0.0) {
        ComputeNextSampleTime();
        UpdateHoldTime();
    }
    sampleCount = 2;
    DynamicSystem::PrepareRun();
    // Runs the list on the current states without taking over the rates, so the first outputs and
    // holds come without advancing a sample.
    CalcDynamic();
    ExecuteHolds();
}

void DiscreteSystem::InitialCondsToStates()
{
    kernel::CopyVector(states, initialStates, stateCount);
    StatesToSegments();
}

void DiscreteSystem::CondsToInitialValues()
{
    RatesFromSegments();
    kernel::CopyVector(initialStates, states, stateCount);
}

void DiscreteSystem::TakeSample()
{
    // The copy must come first: the list overwrites the rates with the states for the sample after
    // this one.
    kernel::CopyVector(states, rates, stateCount);
    CalcDynamic();
}

void DiscreteSystem::SampleHit()
{
    const double now = simulator->time;
    if (triggered) {
        if (!triggerPending) return;
        TakeSample();
        ExecuteHolds();
        triggerPending = 0;
        return;
    }
    if (!(sampleTime > 0.0)) return;
    if (nextSampleTime <= now) {
        TakeSample();
        // Must precede UpdateHoldTime, which builds on the new sample time, and the increment,
        // since sampleCount numbers the sample being scheduled. With no hold delay the holds run
        // at once; with T 1 and delay 0.25, the sample at 1 holds at 1.25 through the branch
        // below.
        ComputeNextSampleTime();
        if (nextHoldTime == now) {
            ExecuteHolds();
            UpdateHoldTime();
        }
        ++sampleCount;
        triggerPending = 0;
    } else if (nextHoldTime == now) {
        ExecuteHolds();
        UpdateHoldTime();
    }
}

// Repeated triggers before the next SampleHit merge into one sample.
void DiscreteSystem::Trigger() { triggerPending = 1; }

int DiscreteSystem::IsTriggered() { return triggered; }

void DiscreteSystem::GetName(MyCString& out) { out = name; }

MyCString& DiscreteSystem::GetNameString() { return name; }

namespace {

void SwapHoldLists(MyCArray<Instruction*>& a, MyCArray<Instruction*>& b)
{
    a.Swap(b);
    a.growBy = b.growBy = 1;
}

}  // namespace

void DiscreteSystem::CacheInstructions()
{
    DynamicSystem::CacheInstructions();
    // Emptying the cache first leaves holdList empty after the swap, with the holds now owned by
    // the cache.
    cachedHoldList.DeleteAll();
    SwapHoldLists(cachedHoldList, holdList);
}

void DiscreteSystem::RestoreInstructions()
{
    DynamicSystem::RestoreInstructions();
    holdList.DeleteAll();
    SwapHoldLists(cachedHoldList, holdList);
    // Keeps ScheduleFirstSample from adding a second pair of watchers.
    timeEventsAdded = 1;
}
