#pragma once
// Instructions whose output depends on earlier values of their input: the
// pass-through that freezes during event handling ("dly"), the one-step
// sample-and-hold delay ("delay"), the hold and sample elements of discrete
// systems ("hold", "sample"), the sample interval of a discrete system
// ("sampletime"), the continuous time delay ("tdl"), and the two update
// instructions the engine appends to the output list.

#include <cstddef>
#include <deque>

#include "kernel/instruction.h"

class dlyInstruction : public Instruction {
public:
    Simulator* simulator;
    dlyInstruction(int index, double* p, double* q, double* r, Simulator* simulator)
        : Instruction(index, p, q, r), simulator(simulator)
    {
    }
    int Execute() override;
};

class delayInstruction : public Instruction {
public:
    double held = 0.0;
    Simulator* simulator;
    double savedHeld = 0.0;
    unsigned heldSetForRun = ~0u;  // the run whose start last set the held value

    delayInstruction(int index, double* p, double* q, double* r, Simulator* simulator);
    int Execute() override;
    void SampleInput();
    void RememberState();
    void RestoreState();
};

class holdInstruction : public Instruction {
public:
    Simulator* simulator;
    holdInstruction(int index, double* p, double* q, double* r, Simulator* simulator);
    int Execute() override;
};

class sampleInstruction : public Instruction {
public:
    Simulator* simulator;
    sampleInstruction(int index, double* p, double* q, double* r, Simulator* simulator)
        : Instruction(index, p, q, r), simulator(simulator)
    {
    }
    int Execute() override;
};

class sampletimeInstruction : public Instruction {
public:
    Simulator* simulator;
    sampletimeInstruction(int index, double* p, double* q, double* r, Simulator* simulator)
        : Instruction(index, p, q, r), simulator(simulator)
    {
    }
    int Execute() override;
};

// The history is kept in time order; `cursor` is where the last look-up
// ended, so that successive look-ups walk only a few samples.
class timeDelayInstruction : public Instruction {
public:
    struct Sample {
        double time;
        double value;
    };

    std::deque<Sample> history;
    std::size_t cursor = 0;
    Simulator* simulator;
    int pruneInterval = 100;
    int pruneCounter = 0;
    unsigned clearedForRun = ~0u;  // the run whose start last cleared the history

    timeDelayInstruction(int index, double* p, double* q, double* r, Simulator* simulator);
    int Execute() override;
    // Appends {time, q} on a major-step evaluation.
    void StoreSample();
    // Drops the samples recorded after t.
    void RestoreToTime(double t);

private:
    void Prune(double delay);
};

class delayUpdateInstruction : public Instruction {
public:
    Simulator* simulator;
    delayUpdateInstruction(int index, Simulator* simulator)
        : Instruction(index, nullptr, nullptr, nullptr), simulator(simulator)
    {
    }
    int Execute() override;
};

class tdlUpdateInstruction : public Instruction {
public:
    Simulator* simulator;
    tdlUpdateInstruction(int index, Simulator* simulator)
        : Instruction(index, nullptr, nullptr, nullptr), simulator(simulator)
    {
    }
    int Execute() override;
};
