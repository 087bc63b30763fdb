#pragma once
// Noise sources: uniform noise from a private generator ("ran"), normal
// noise from the same kind of generator ("gauss") and uniform noise from the
// C library's generator ("ran2"). Each holds its value over the evaluations
// of one step and gives 0.0 during a steady-state analysis.

#include "kernel/instruction.h"
#include "random.h"

class ranInstruction : public Instruction {
public:
    // The minimal standard generator with its shuffle table (state, table
    // and last output), and the spare deviate "gauss" keeps.
    Gauss generator;
    Simulator* simulator;
    double heldValue = 0.0;
    int drawNext = 1;

    ranInstruction(int index, double* p, double* q, double* r, Simulator* simulator);
    int Execute() override;
    // Seed r when present and not 0, else one from the C library's generator.
    virtual void Reseed();

protected:
    // Draws or repeats the value; `draw` gives the next raw number.
    template <class Draw>
    double Hold(Draw draw);
};

class gaussInstruction : public ranInstruction {
public:
    gaussInstruction(int index, double* p, double* q, double* r, Simulator* simulator);
    int Execute() override;
    void Reseed() override;
};

class ran2Instruction : public Instruction {
public:
    Simulator* simulator;
    double heldValue = 0.0;
    int drawNext = 1;

    ran2Instruction(int index, double* p, double* q, double* r, Simulator* simulator);
    int Execute() override;
};
