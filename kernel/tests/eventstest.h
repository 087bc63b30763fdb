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

// A sawtooth: x' = 1, reset to 0 each time it reaches the tooth length (an
// event on length - x, downward).
struct Sawtooth {
    double one = 1.0;
    double length;
    double left = 0.0;
    double pulse = 0.0;
    double zero = 0.0;

    Sawtooth(Simulator& s, double tooth) : length(tooth)
    {
        s.AllocateStatesAndRates(1, 0, 0, 0);
        s.GetKorvexInitialStates()[0] = 0.0;
        double* x = s.GetKorvexIndepStates();
        s.AddDynamicInstruction("mov", s.GetKorvexIndepRates(), &one, nullptr);
        s.AddDynamicInstruction("sub", &left, &length, x);
        s.AddDynamicInstruction("rst", &pulse, &left, nullptr);
        s.AddDynamicInstruction("resint", x, &pulse, &zero);
    }
};

// A sawtooth of teeth 1 long whose teeth are counted: x' = 1 from 0, reset
// to 0 by an upward crossing (ev2) of x - 1, the count in the second state.
// x(t) = t - floor(t) and the count floor(t) while each tooth fires on its
// crossing.
struct CountedSawtooth {
    double one = 1.0, zero = 0.0, signal = 0.0, pulse = 0.0, next = 0.0;
    explicit CountedSawtooth(Simulator& s)
    {
        s.AllocateStatesAndRates(2, 0, 0, 0);
        double* x = s.GetKorvexIndepStates();
        double* f = s.GetKorvexIndepRates();
        s.AddDynamicInstruction("mov", &f[0], &one, nullptr);
        s.AddDynamicInstruction("mov", &f[1], &zero, nullptr);
        s.AddDynamicInstruction("sub", &signal, &x[0], &one);
        s.AddDynamicInstruction("ev2", &pulse, &signal, nullptr);
        s.AddDynamicInstruction("resint", &x[0], &pulse, &zero);
        s.AddDynamicInstruction("add", &next, &x[1], &one);
        s.AddDynamicInstruction("resint", &x[1], &pulse, &next);
    }
};

}  // namespace eventstest
