#include "kernel/events/delayinstructions.h"

#include <new>

#include "kernel/instructiontable.h"
#include "kernel/simulator.h"
#include "kernel/systems/continuoussystem.h"

// ---- "dly" ----

int dlyInstruction::Execute()
{
    const Simulator* s = simulator;
    if (s->initializing)
        *p = *r;
    else if (!((s->eventPending || s->resetPending) && !s->initialCalculation))
        *p = *q;
    return index + 1;
}

// ---- "delay" ----

delayInstruction::delayInstruction(int index, double* p, double* q, double* r, Simulator* simulator)
    : Instruction(index, p, q, r), simulator(simulator)
{
    if (simulator) {
        simulator->delays.Add(this);
        simulator->delayUpdatePending = 1;
        simulator->majorStepsRequired = 1;
    }
}

int delayInstruction::Execute()
{
    if (simulator->initializing) {
        // The start's value; the input its major evaluation samples is
        // held from then on, through a method's own start-up evaluations
        // (a first-step estimate), which sample nothing.
        *p = *r;
        const unsigned run = simulator->continuousSystem ? simulator->continuousSystem->runSerial : 0;
        if (run != heldSetForRun) {
            held = *r;
            heldSetForRun = run;
        }
    } else {
        *p = held;
    }
    return index + 1;
}

void delayInstruction::SampleInput()
{
    if (!(simulator->eventPending || simulator->resetPending)) held = *q;
}

void delayInstruction::RememberState()
{
    if (!(simulator->eventPending || simulator->resetPending)) savedHeld = held;
}

void delayInstruction::RestoreState() { held = savedHeld; }

// ---- "hold", "sample", "sampletime" ----

holdInstruction::holdInstruction(int index, double* p, double* q, double* r, Simulator* simulator)
    : Instruction(index, p, q, r), simulator(simulator)
{
    if (simulator) simulator->holds.Add(this);
}

int holdInstruction::Execute()
{
    *p = simulator->initializing ? *r : *q;
    return index + 1;
}

int sampleInstruction::Execute()
{
    if (!simulator->initializing)
        *p = *q;
    else if (r)
        *p = *r;
    return index + 1;
}

int sampletimeInstruction::Execute()
{
    // NaN, an infinity or a number beyond the 32-bit range names no system.
    const double* interval = simulator->GetDiscreteTimeInterval(q ? TruncateSelector(*q, -1) : -1);
    if (!interval) return RunError(simulator, "Error during simulation:\nIncorrect discrete index in sampletime instruction");
    *p = *interval;
    return index + 1;
}

// ---- "tdl" ----

timeDelayInstruction::timeDelayInstruction(int index, double* p, double* q, double* r, Simulator* simulator)
    : Instruction(index, p, q, r), simulator(simulator)
{
    if (simulator) {
        simulator->timeDelays.Add(this);
        simulator->timeDelayUpdatePending = 1;
    }
}

int timeDelayInstruction::Execute()
{
    const Simulator* s = simulator;
    // A start clears the history once: the evaluations that follow at the
    // start time (a method's own first-step estimate among them, which
    // stores nothing) must not take away the start's sample. Samples stored
    // again at the start time stand after it, and the latest is read.
    const unsigned run = s->continuousSystem ? s->continuousSystem->runSerial : 0;
    if (s->initializing && run != clearedForRun) {
        history.clear();
        cursor = 0;
        pruneCounter = 0;
        clearedForRun = run;
    }
    const double d = r ? *r : 0.0;
    if (d == 0.0 || d != d) {
        *p = *q;
        return index + 1;
    }
    if (d < 0.0) Simulator::ShowWarningMessage("Negative delay time detected in time delay function");
    const double target = s->time - d;
    if (target < s->startTime || history.empty()) {
        *p = 0.0;
        return index + 1;
    }
    const std::size_t n = history.size();
    if (cursor >= n) cursor = n - 1;
    std::size_t j = cursor;
    if (history[j].time <= target) {
        while (j + 1 < n && history[j + 1].time <= target) ++j;
        cursor = j;
        if (j + 1 == n) {
            // Beyond the last sample: through it and the latest earlier
            // sample with another time.
            const Sample& last = history[j];
            std::size_t k = j;
            while (k > 0 && history[k - 1].time == last.time) --k;
            if (k == 0) {
                *p = last.value;
            } else {
                const Sample& before = history[k - 1];
                if (last.time == before.time) {
                    *p = 0.0;
                    return RunError(simulator, "Error in timeDelay Instruction:\nValue requested beyond recorder data, and no extrapolation possible.");
                }
                *p = last.value + (last.value - before.value) * (target - last.time) / (last.time - before.time);
            }
            Prune(d);
            return index + 1;
        }
    } else {
        while (j > 0 && history[j].time > target) --j;
        if (history[j].time > target) {
            // Every sample is later than the time asked for.
            cursor = 0;
            *p = 0.0;
            return index + 1;
        }
        cursor = j;
    }
    const Sample& a = history[j];
    const Sample& b = history[j + 1];
    *p = a.value + (b.value - a.value) * (target - a.time) / (b.time - a.time);
    Prune(d);
    return index + 1;
}

void timeDelayInstruction::Prune(double delay)
{
    const Simulator* s = simulator;
    if (!s->majorStep) return;
    if (++pruneCounter < pruneInterval) return;
    pruneCounter = 0;
    if (history.empty()) return;
    const double bound = (s->hasEvents ? s->rememberedTime : s->time) - delay;
    const std::size_t n = history.size();
    std::size_t j = cursor < n ? cursor : n - 1;
    std::size_t first = 0;  // the first sample kept
    if (history[j].time < bound) {
        while (j + 1 < n && history[j + 1].time < bound) ++j;
        first = j;
    } else {
        while (j > 0 && history[j].time >= bound) --j;
        if (history[j].time >= bound) return;
        // Coming from later samples, one further earlier sample stays.
        first = j > 0 ? j - 1 : 0;
    }
    history.erase(history.begin(), history.begin() + static_cast<std::ptrdiff_t>(first));
    cursor = 0;
}

void timeDelayInstruction::StoreSample()
{
    if (!simulator->majorStep) return;
    history.push_back({simulator->time, *q});
}

// The sample at exactly t belongs to the remembered state and stays; only
// what was recorded after it goes.
void timeDelayInstruction::RestoreToTime(double t)
{
    while (!history.empty() && history.back().time > t) history.pop_back();
    cursor = history.empty() ? 0 : history.size() - 1;
}

// ---- The update instructions ----

int delayUpdateInstruction::Execute()
{
    simulator->UpdateDelayInstructions();
    return index + 1;
}

int tdlUpdateInstruction::Execute()
{
    simulator->UpdateTimeDelayInstructions();
    return index + 1;
}

// ---- Factories ----

const InstructionTableRow delayInstructionRows[] = {
    {"dly", MakeInstruction<dlyInstruction>},
    {"delay", MakeInstruction<delayInstruction>},
    {"tdl", MakeInstruction<timeDelayInstruction>},
    {"sample", MakeInstruction<sampleInstruction>},
    {"hold", MakeInstruction<holdInstruction>},
    {"sampletime", MakeInstruction<sampletimeInstruction>},
    {nullptr, nullptr},
};
