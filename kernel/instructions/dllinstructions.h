#pragma once
// Calls of user-library functions: "dll" calls a plain model function,
// "sfunctiondll" and "sfunctiondll2" an S-function, which also owns states
// of the main continuous system. q names the library, r the function; the
// input and output arrays come from the "hlg" and "flk" in front.
//
// A plain model function returns 1 for an error; an S-function returns 0
// for an error.

#include "kernel/instruction.h"
#include "kernel/instructiontable.h"
#include "kernel/userdll/sfunctionrecord.h"
#include "platform/dynlib.h"

class UserDllList;
struct StateSegment;

using UserDllPlainFunction = int (*)(double* inputs, int inputCount, double* outputs, int outputCount, int major);
// (in, states, out, rates, record)
using UserDllShape1Function = int (*)(double*, double*, double*, double*, SFunctionRecord*);
// (in, states, dependentRates, out, rates, dependentStates, record) or
// (in, states, algebraicLoopIn, out, rates, algebraicLoopOut, record)
using UserDllShape23Function = int (*)(double*, double*, double*, double*, double*, double*, SFunctionRecord*);
// (in, states, dependentRates, algebraicLoopIn, out, rates, dependentStates,
//  algebraicLoopOut, record)
using UserDllShape4Function = int (*)(double*, double*, double*, double*, double*, double*, double*, double*,
                                      SFunctionRecord*);

class dllInstruction : public Instruction {
public:
    Simulator* simulator;
    platform::LibraryHandle library = nullptr;
    UserDllList* dllManager = nullptr;
    int dllEntry = -1;
    double* inputs;
    int inputCount;
    double* outputs;
    int outputCount;
    UserDllPlainFunction function = nullptr;
    // The manager's generation when bound: a later TerminateAll unloaded the
    // library, and the binding must not be used.
    int boundGeneration = -1;

    // Registers itself with the Simulator and takes the last "hlg"/"flk".
    dllInstruction(int index, double* p, double* q, double* r, Simulator* simulator);

    // The call with the initial-call flag; the plain form has none.
    virtual int InitialCall() { return 0; }
    virtual void BindToDll(UserDllList* manager);
    int Execute() override;

protected:
    const char* DllName() const;
    const char* FunctionName() const;
    // The library handle when the binding is still valid, else null.
    bool BindingIsCurrent() const;
    // Reports a failed call, adds the library's own text and stops the run.
    int CallFailed();
};

class dllSFunctionInstruction : public dllInstruction {
public:
    UserDllShape1Function shape1Function = nullptr;
    UserDllShape23Function shape23Function = nullptr;
    UserDllShape4Function shape4Function = nullptr;
    StateSegment* segment = nullptr;
    SFunctionRecord* record = nullptr;  // owned, created at the first binding
    int callShape = 0;
    int makesInitialCall;               // 1 for "sfunctiondll", 0 for "sfunctiondll2"

    dllSFunctionInstruction(int index, double* p, double* q, double* r, Simulator* simulator, int makesInitialCall);
    ~dllSFunctionInstruction() override;

    int InitialCall() override;
    void BindToDll(UserDllList* manager) override;
    int Execute() override;
};

// The run protocol's side: bind every registered user-DLL instruction to the
// Simulator's manager, in registry order (forgetting the segments of the
// previous binding first); and give each its initial call.
void BindUserDllInstructions(Simulator* simulator);
void UserDllInitialCalls(Simulator* simulator);

extern const InstructionTableRow dllInstructionRows[];
