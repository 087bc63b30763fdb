#pragma once
// Instructions of run control that the engine creates itself, outside the
// instruction table: the "do nothing" instruction kept by "hlg" and "flk",
// and the wrappers the continuous system puts around its lists for the
// steady-state analysis.

#include "kernel/instruction.h"

class nopInstruction : public Instruction {
public:
    nopInstruction(int index, double* p, double* q, double* r) : Instruction(index, p, q, r) {}
    int Execute() override { return index + 1; }
};

// While the steady-state analysis is on: keeps the simulation time in its
// cell and sets the time to the start time.
class sstmInitInstruction : public Instruction {
public:
    sstmInitInstruction(int index, Simulator* simulator, double* savedTime);
    int Execute() override;

    Simulator* simulator;
    double* savedTime;
};

// While the steady-state analysis is on: sets the time back to the kept one.
class sstmExitInstruction : public Instruction {
public:
    sstmExitInstruction(int index, Simulator* simulator, double* savedTime);
    int Execute() override;

    Simulator* simulator;
    double* savedTime;
};

// While the steady-state analysis is on: analyses on major-step evaluations.
class ssAnalyzeInstruction : public Instruction {
public:
    ssAnalyzeInstruction(int index, Simulator* simulator);
    int Execute() override;

    Simulator* simulator;
};
