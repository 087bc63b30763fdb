#pragma once
// Helpers of the event, delay, noise and sampling tests: a probe instruction
// that records what a list sees, and a run loop.

#include <functional>
#include <vector>

#include "enginemodel.h"
#include "kernel/instruction.h"
#include "kernel/systems/continuoussystem.h"

namespace eventstest {

// Calls `look` each time the list passes it.
class Probe : public Instruction {
public:
    Probe(int index, std::function<void()> look) : Instruction(index, nullptr, nullptr, nullptr), look(std::move(look)) {}
    int Execute() override
    {
        look();
        return index + 1;
    }
    std::function<void()> look;
};

// Puts a probe at the end of a list (before its closing sentinel).
inline void AddProbe(InstructionList* list, std::function<void()> look)
{
    const int at = list->items.count - 1;
    list->items.InsertAt(at, new Probe(at, std::move(look)));
}

// Records the times at which a pulse cell rises (the firing of an event).
struct PulseTimes {
    const Simulator* simulator;
    const double* pulse;
    double last = 0.0;
    std::vector<double> times;
    void operator()()
    {
        if (*pulse == 1.0 && last != 1.0) times.push_back(simulator->time);
        last = *pulse;
    }
};

// Runs to the end; the number of calls that returned 1.
inline int RunToEnd(Simulator& s, int limit = 1000000)
{
    int calls = 0;
    while (calls < limit && s.OneSimulationStep()) ++calls;
    return calls;
}

// A ball dropped from h0 bounces with restitution e: an event on h (downward)
// and a reset of v to -e v.
struct BouncingBall {
    double minusG = -9.81;
    double minusE;
    double pulse = 0.0;
    double bounced = 0.0;

    BouncingBall(Simulator& s, double h0, double e) : minusE(-e)
    {
        s.AllocateStatesAndRates(2, 0, 0, 0);
        s.GetKorvexInitialStates()[0] = h0;
        s.GetKorvexInitialStates()[1] = 0.0;
        double* x = s.GetKorvexIndepStates();
        double* f = s.GetKorvexIndepRates();
        s.AddDynamicInstruction("mov", &f[0], &x[1], nullptr);
        s.AddDynamicInstruction("mov", &f[1], &minusG, nullptr);
        s.AddDynamicInstruction("mul", &bounced, &x[1], &minusE);
        s.AddDynamicInstruction("rst", &pulse, &x[0], nullptr);
        s.AddDynamicInstruction("resint", &x[1], &pulse, &bounced);
    }
};

}  // namespace eventstest
