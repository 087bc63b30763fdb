#pragma once
// The instruction table: the vocabulary of compiled models, one row
// {mnemonic, factory} per mnemonic, in the model compiler's order, ended by
// a row whose mnemonic is null. Mnemonics are case-sensitive; the first
// equal row wins.
//
// Each instruction family contributes its rows from its own source file
// (a null-terminated array listed in instructiontable.cpp). A mnemonic whose
// family is not part of the engine has no row and is reported as unknown.

#include <new>
#include <type_traits>

class Instruction;
class Simulator;

// Creates the instruction (index, p, q, r, Simulator); null when memory is
// exhausted.
using InstructionFactory = Instruction* (*)(int index, double* p, double* q, double* r, Simulator* simulator);

struct InstructionTableRow {
    const char* mnemonic;
    InstructionFactory factory;
};

// Every mnemonic the model compiler may emit, in table order.
constexpr int instructionMnemonicCount = 139;
extern const char* const instructionMnemonics[instructionMnemonicCount];

// The rows present, in table order, ended by a null row.
const InstructionTableRow* InstructionTable();

// The factory of the first row with exactly this mnemonic, or null.
InstructionFactory FindInstructionFactory(const char* mnemonic);

// The arrays and counts kept by the most recent "hlg" (inputs) and "flk"
// (outputs) for the next user-DLL instruction. Process-wide and never
// cleared: null arrays and counts 0 before the first.
struct UserDllOperands {
    double* inputs;
    int inputCount;
    double* outputs;
    int outputCount;
};
UserDllOperands LastUserDllOperands();

// Family rows (each ended by a null row).
extern const InstructionTableRow arithmeticInstructionRows[];
extern const InstructionTableRow mathFunctionInstructionRows[];
extern const InstructionTableRow timeSignalInstructionRows[];
extern const InstructionTableRow matrixInstructionRows[];
extern const InstructionTableRow linsolveInstructionRows[];
extern const InstructionTableRow eventInstructionRows[];
extern const InstructionTableRow delayInstructionRows[];
extern const InstructionTableRow noiseInstructionRows[];
extern const InstructionTableRow tableInstructionRows[];
extern const InstructionTableRow dllInstructionRows[];
extern const InstructionTableRow matlabInstructionRows[];

// The usual factory: the class takes (index, p, q, r), and the Simulator
// too when it needs it.

template <class T>
Instruction* MakeInstruction(int index, double* p, double* q, double* r, Simulator* simulator)
{
    if constexpr (std::is_constructible_v<T, int, double*, double*, double*, Simulator*>)
        return new (std::nothrow) T(index, p, q, r, simulator);
    else
        return new (std::nothrow) T(index, p, q, r);
}
