#include "kernel/instructiontable.h"

#include <cstddef>
#include <new>
#include <string_view>

#include "kernel/instruction.h"
#include "kernel/instructions/timesignals.h"
#include "sortednames.h"

constexpr const char* instructionMnemonics[instructionMnemonicCount] = {
    "mov", "inv", "add", "sub", "mul", "div", "abs", "cos", "sin", "tan", "exp", "pow", "log", "tim",
    "pw2", "ach", "acs", "and", "ash", "asn", "at2", "ath", "atn", "csh", "dll", "sfunctiondll",
    "sfunctiondll2", "dly", "delay", "end", "ex2", "exx", "flk", "hlg", "idv", "inp", "in2", "in3",
    "ipw", "teq", "tge", "tgt", "tle", "tlt", "tne", "tnh", "bfa", "bra", "btr", "beq", "bge", "bgt",
    "ble", "blt", "bne", "lg2", "lgx", "mar", "mod", "mra", "not", "orr", "xor", "plf", "ran", "gauss",
    "ran2", "rmp", "sgn", "snh", "sqt", "stp", "tab", "ta2", "ta3", "tdl", "trunc", "floor", "ceil",
    "round", "stop", "warn", "rows", "columns", "mmov", "madd", "msub", "mmul", "mdiv", "minv",
    "minverse", "mtrp", "mdet", "mmra", "mmar", "mmin", "mmax", "msum", "mpow", "meye", "mcrs", "minr",
    "mnrm", "mnri", "trace", "msym", "masym", "mskew", "mdiag", "homogeneous", "Adjoint", "Adjoint1",
    "adjoint", "adjoint1", "tilde", "tilde1", "invH", "invH1", "sample", "hold", "sampletime", "resint",
    "rst", "evt", "timeEvent", "frequencyEvent", "timeTrigger", "frequencyTrigger", "major", "ev1",
    "ev2", "ev3", "triggerDown", "triggerUp", "trigger", "toMatlab", "fromMatlab", "doMatlab",
    "linsolve",
};

namespace {

// ---- "hlg" and "flk": operands of the next user-DLL instruction ----

// Process-wide, as the model compiler emits the pair directly in front of
// each user-DLL instruction; models are built on one thread at a time.
UserDllOperands lastUserDllOperands = {nullptr, 0, nullptr, 0};

Instruction* MakeHlg(int index, double* p, double* q, double* r, Simulator*)
{
    lastUserDllOperands.inputs = q;
    lastUserDllOperands.inputCount = r ? TruncateToInt(*r) : 0;
    return new (std::nothrow) nopInstruction(index, p, q, r);
}

Instruction* MakeFlk(int index, double* p, double* q, double* r, Simulator*)
{
    lastUserDllOperands.outputs = p;
    lastUserDllOperands.outputCount = q ? TruncateToInt(*q) : 0;
    return new (std::nothrow) nopInstruction(index, p, q, r);
}

const InstructionTableRow userDllOperandRows[] = {
    {"hlg", MakeHlg},
    {"flk", MakeFlk},
    {nullptr, nullptr},
};

// The families of the engine. A new family adds its array here.
const InstructionTableRow* const families[] = {
    arithmeticInstructionRows,
    mathFunctionInstructionRows,
    timeSignalInstructionRows,
    matrixInstructionRows,
    linsolveInstructionRows,
    eventInstructionRows,
    delayInstructionRows,
    noiseInstructionRows,
    tableInstructionRows,
    dllInstructionRows,
    matlabInstructionRows,
    userDllOperandRows,
};

// The mnemonics in name order.
constexpr std::string_view MnemonicAt(std::size_t i) { return instructionMnemonics[i]; }
using ByName = SortedNames<instructionMnemonicCount, MnemonicAt>;
static_assert(ByName::Distinct(), "each mnemonic is listed once");

// The index of a mnemonic in instructionMnemonics, or -1.
int MnemonicIndex(std::string_view mnemonic) { return ByName::Find(mnemonic); }

// The factory of each mnemonic (null when no family has it) and the table
// rows, filled on first use; fixed arrays, so nothing is freed at exit.
struct Tables {
    InstructionFactory factories[instructionMnemonicCount] = {};
    InstructionTableRow rows[instructionMnemonicCount + 1] = {};

    Tables()
    {
        // The first family with a mnemonic wins.
        for (const InstructionTableRow* family : families)
            for (const InstructionTableRow* row = family; row->mnemonic; ++row) {
                const int at = MnemonicIndex(row->mnemonic);
                if (at >= 0 && !factories[at]) factories[at] = row->factory;
            }
        int n = 0;
        for (int i = 0; i < instructionMnemonicCount; ++i)
            if (factories[i]) rows[n++] = {instructionMnemonics[i], factories[i]};
        rows[n] = {nullptr, nullptr};
    }
};

const Tables& TheTables()
{
    static const Tables tables;
    return tables;
}

}  // namespace

const InstructionTableRow* InstructionTable() { return TheTables().rows; }

InstructionFactory FindInstructionFactory(const char* mnemonic)
{
    if (!mnemonic) return nullptr;
    const int at = MnemonicIndex(mnemonic);
    return at >= 0 ? TheTables().factories[at] : nullptr;
}

UserDllOperands LastUserDllOperands() { return lastUserDllOperands; }
