#pragma once
// Data-file input and table look-ups. "inp", "in2" and "in3" read column
// trunc(r) of the file named by q at the simulation time (a column outside
// the file, NaN, an infinity or a number beyond the 32-bit range among them,
// ends the run); "tab", "ta2" and "ta3" read column 1 at x = r. The digit
// gives the interpolation kind (none: linear, 2 second order, 3 the same
// scheme under its own kind). The result goes to p.

#include "kernel/instruction.h"
#include "kernel/instructiontable.h"
#include "mycstring.h"

// "inp" and "tab" resolve the name against the experiment's folder at every
// initialisation, so that a model moved elsewhere finds its files.
class inpInstruction : public Instruction {
public:
    Simulator* simulator;
    MyCString path;

    inpInstruction(int index, double* p, double* q, double* r, Simulator* simulator)
        : Instruction(index, p, q, r), simulator(simulator)
    {
    }
    int Execute() override;

protected:
    void ResolvePath();
    int Lookup(double column, double x);
};

class tabInstruction : public inpInstruction {
public:
    using inpInstruction::inpInstruction;
    int Execute() override;
};

// The others use the name as it stands.
class in2Instruction : public Instruction {
public:
    Simulator* simulator;

    in2Instruction(int index, double* p, double* q, double* r, Simulator* simulator)
        : Instruction(index, p, q, r), simulator(simulator)
    {
    }
    int Execute() override;

protected:
    virtual int Kind() const { return 2; }
    virtual double Column() const;
    virtual double Argument() const;
};

class in3Instruction : public in2Instruction {
public:
    using in2Instruction::in2Instruction;

protected:
    int Kind() const override { return 3; }
};

class ta2Instruction : public in2Instruction {
public:
    using in2Instruction::in2Instruction;

protected:
    double Column() const override { return 1.0; }
    double Argument() const override { return r ? *r : 0.0; }
};

class ta3Instruction : public ta2Instruction {
public:
    using ta2Instruction::ta2Instruction;

protected:
    int Kind() const override { return 3; }
};

extern const InstructionTableRow tableInstructionRows[];
