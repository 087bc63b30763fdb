#pragma once
// The MATLAB exchange during a run: "toMatlab" sends the matrix p under the
// name q, "fromMatlab" fills the matrix p from the variable q, "doMatlab"
// runs the command p. They reach the engine through the Simulator's bridge,
// connecting while the Simulator initialises or while it has none.

#include "kernel/instruction.h"
#include "kernel/instructiontable.h"

class MatlabBridge;

class MatlabInstruction : public Instruction {
public:
    Simulator* simulator;
    MatlabBridge* bridge = nullptr;

    // Registers itself with the Simulator.
    MatlabInstruction(int index, double* p, double* q, double* r, Simulator* simulator);

protected:
    // Connects as the run requires; false (reported, stop flag set) when
    // there is no bridge.
    bool Connect();
    // Reports the text, sets the stop flag and gives 0.
    int Fail(const char* text);
};

class toMatlabInstruction : public MatlabInstruction {
public:
    using MatlabInstruction::MatlabInstruction;
    int Execute() override;
};

class fromMatlabInstruction : public MatlabInstruction {
public:
    using MatlabInstruction::MatlabInstruction;
    int Execute() override;
};

class doMatlabInstruction : public MatlabInstruction {
public:
    using MatlabInstruction::MatlabInstruction;
    int Execute() override;
};
