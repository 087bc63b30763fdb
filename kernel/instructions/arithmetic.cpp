// Copies, arithmetic, rounding, logic, tests, branches and indexed access:
// the scalar instructions most of a compiled model is made of. Each Execute
// is a single call without allocation.
//
// NaN rules of the tests and branches: each is one ordered comparison whose
// unordered outcome counts as both "less" and "equal", so "teq", "tle",
// "tlt", "beq", "bge", "bgt" and "bfa" come out true for NaN and the others
// false. C++ comparisons are false for NaN, hence the explicit checks.
//
// Model values ("trunc", "idv", "round", the exponent of "ipw") are truncated
// exactly (std::trunc); only indices and branch distances are read as 32-bit
// integers (TruncateToInt), where a wrapped value of a huge number would be
// a wrong model value rather than a malformed index.

#include <cmath>
#include <cstring>
#include <string>

#include "kernel/instruction.h"
#include "kernel/instructiontable.h"
#include "kernel/matherror.h"
#include "kernel/simulator.h"
#include "platform/cnumbers.h"

namespace {

// Truncation toward zero as a model value; a zero result is +0.0, as the
// integer conversion gives it.
inline double WholeNumber(double v) { return std::trunc(v) + 0.0; }

inline bool Unordered(double a, double b) { return std::isnan(a) || std::isnan(b); }

// index + distance; a result outside the int range becomes -1, which the
// interpreter rejects as outside the list.
inline int BranchTarget(int index, double distance)
{
    long long target = static_cast<long long>(index) + TruncateToInt(distance);
    return target >= INT32_MIN && target <= INT32_MAX ? static_cast<int>(target) : -1;
}

}  // namespace

// ---- Copy and arithmetic ----

// The class name is spelled out: "and", "xor" and "not" are operator names
// in C++ and cannot be pasted.
#define KVX_SIMPLE_INSTRUCTION(name, body)                                                \
    class name : public Instruction {                                                     \
    public:                                                                               \
        name(int index, double* p, double* q, double* r) : Instruction(index, p, q, r) {} \
        int Execute() override                                                          \
        {                                                                               \
            body;                                                                       \
            return index + 1;                                                           \
        }                                                                               \
    };

KVX_SIMPLE_INSTRUCTION(movInstruction, std::memcpy(p, q, sizeof(double)))  // bit copy, NaN payloads included
KVX_SIMPLE_INSTRUCTION(invInstruction, *p = -*q)
KVX_SIMPLE_INSTRUCTION(addInstruction, *p = *q + *r)
KVX_SIMPLE_INSTRUCTION(subInstruction, *p = *q - *r)
KVX_SIMPLE_INSTRUCTION(mulInstruction, *p = *q * *r)
KVX_SIMPLE_INSTRUCTION(divInstruction, if (*r == 0.0 || !std::isfinite(*r)) ThrowDomainError(p, "Division by zero");
                       *p = *q / *r)
KVX_SIMPLE_INSTRUCTION(idvInstruction, if (*r == 0.0 || !std::isfinite(*r))
                           ThrowDomainError(p, "Division by zero in integer division");
                       *p = WholeNumber(*q / *r))
KVX_SIMPLE_INSTRUCTION(modInstruction, *p = kernel::CheckedFmod(*q, *r))
KVX_SIMPLE_INSTRUCTION(absInstruction, *p = std::fabs(*q))
KVX_SIMPLE_INSTRUCTION(pw2Instruction, *p = *q * *q)
KVX_SIMPLE_INSTRUCTION(powInstruction, *p = kernel::CheckedPow(*q, *r))
KVX_SIMPLE_INSTRUCTION(ipwInstruction, *p = kernel::CheckedPow(*q, std::trunc(*r)))
KVX_SIMPLE_INSTRUCTION(sgnInstruction, *p = *q > 0.0 ? 1.0 : (*q == 0.0 ? 0.0 : -1.0))  // NaN gives -1

// ---- Rounding ----

KVX_SIMPLE_INSTRUCTION(truncInstruction, *p = WholeNumber(*q))
KVX_SIMPLE_INSTRUCTION(floorInstruction, *p = std::floor(*q))
KVX_SIMPLE_INSTRUCTION(ceilInstruction, *p = std::ceil(*q))
// Half away from zero.
KVX_SIMPLE_INSTRUCTION(roundInstruction, double v = *q; double t = WholeNumber(v);
                       *p = std::fabs(v - t) >= 0.5 ? (v >= 0.0 ? std::ceil(v) : std::floor(v)) : t)

// ---- Logic (1.0 or 0.0) ----

KVX_SIMPLE_INSTRUCTION(andInstruction, *p = IsTrue(*q) && IsTrue(*r) ? 1.0 : 0.0)
KVX_SIMPLE_INSTRUCTION(orrInstruction, *p = IsTrue(*q) || IsTrue(*r) ? 1.0 : 0.0)
KVX_SIMPLE_INSTRUCTION(xorInstruction, *p = IsTrue(*q) != IsTrue(*r) ? 1.0 : 0.0)
KVX_SIMPLE_INSTRUCTION(notInstruction, *p = IsTrue(*q) ? 0.0 : 1.0)

// ---- Tests (1.0 or 0.0) ----

KVX_SIMPLE_INSTRUCTION(teqInstruction, *p = Unordered(*q, *r) || *q == *r ? 1.0 : 0.0)
KVX_SIMPLE_INSTRUCTION(tneInstruction, *p = !Unordered(*q, *r) && *q != *r ? 1.0 : 0.0)
KVX_SIMPLE_INSTRUCTION(tgeInstruction, *p = *q >= *r ? 1.0 : 0.0)
KVX_SIMPLE_INSTRUCTION(tgtInstruction, *p = *q > *r ? 1.0 : 0.0)
KVX_SIMPLE_INSTRUCTION(tleInstruction, *p = Unordered(*q, *r) || *q <= *r ? 1.0 : 0.0)
KVX_SIMPLE_INSTRUCTION(tltInstruction, *p = Unordered(*q, *r) || *q < *r ? 1.0 : 0.0)

#undef KVX_SIMPLE_INSTRUCTION

// ---- Branches: taken ones return index + trunc(p) ----

// A branch of distance 0 jumps to itself and the pass never ends: one whose
// distance is missing or 0 when it is made is reported then, and a taken
// branch of distance 0 ends the pass as a run error.
class BranchInstruction : public Instruction {
public:
    BranchInstruction(int index, double* p, double* q, double* r, Simulator* simulator)
        : Instruction(index, p, q, r), simulator(simulator)
    {
        if (!p || TruncateToInt(*p) == 0)
            Simulator::ShowErrorMessage(
                platform::StringFormatC("Branch to itself at instruction %d: its distance is 0", index).c_str());
    }

protected:
    int Jump()
    {
        const int distance = p ? TruncateToInt(*p) : 0;
        if (distance == 0)
            return RunError(simulator,
                            platform::StringFormatC("Error during simulation:\nBranch to itself at instruction %d", index)
                                .c_str());
        return BranchTarget(index, *p);
    }

    Simulator* simulator;
};

#define KVX_BRANCH_INSTRUCTION(name, taken)                                                  \
    class name : public BranchInstruction {                                                  \
    public:                                                                                  \
        using BranchInstruction::BranchInstruction;                                          \
        int Execute() override { return (taken) ? Jump() : index + 1; }                      \
    };

KVX_BRANCH_INSTRUCTION(braInstruction, true)
KVX_BRANCH_INSTRUCTION(btrInstruction, IsTrue(*q))
KVX_BRANCH_INSTRUCTION(bfaInstruction, !IsTrue(*q))
KVX_BRANCH_INSTRUCTION(beqInstruction, Unordered(*q, *r) || *q == *r)
KVX_BRANCH_INSTRUCTION(bneInstruction, !Unordered(*q, *r) && *q != *r)
KVX_BRANCH_INSTRUCTION(bgeInstruction, Unordered(*q, *r) || *q >= *r)
KVX_BRANCH_INSTRUCTION(bgtInstruction, Unordered(*q, *r) || *q > *r)
KVX_BRANCH_INSTRUCTION(bleInstruction, *q <= *r)
KVX_BRANCH_INSTRUCTION(bltInstruction, *q < *r)

#undef KVX_BRANCH_INSTRUCTION

// ---- Indexed access (one-based) and the index check ----

// Unchecked: the model compiler puts a "plf" in front of every access whose
// index may lie outside the array.
class marInstruction : public Instruction {
public:
    marInstruction(int index, double* p, double* q, double* r) : Instruction(index, p, q, r) {}
    int Execute() override
    {
        *p = q[IndexPosition(*r)];
        return index + 1;
    }
};

class mraInstruction : public Instruction {
public:
    mraInstruction(int index, double* p, double* q, double* r) : Instruction(index, p, q, r) {}
    int Execute() override
    {
        p[IndexPosition(*q)] = *r;
        return index + 1;
    }
};

class plfInstruction : public Instruction {
public:
    plfInstruction(int index, double* p, double* q, double* r, Simulator* simulator)
        : Instruction(index, p, q, r), simulator(simulator)
    {
    }
    int Execute() override
    {
        int i = TruncateToInt(*p);
        if (i >= *q && i <= *r) return index + 1;
        std::string text = platform::StringFormatC(
            "Error during simulation:\nArray index out of bounds. index is %d, and should be between %d and %d", i,
            TruncateToInt(*q), TruncateToInt(*r));
        return RunError(simulator, text.c_str());
    }

    Simulator* simulator;
};

const InstructionTableRow arithmeticInstructionRows[] = {
    {"mov", MakeInstruction<movInstruction>},     {"inv", MakeInstruction<invInstruction>},
    {"add", MakeInstruction<addInstruction>},     {"sub", MakeInstruction<subInstruction>},
    {"mul", MakeInstruction<mulInstruction>},     {"div", MakeInstruction<divInstruction>},
    {"idv", MakeInstruction<idvInstruction>},     {"mod", MakeInstruction<modInstruction>},
    {"abs", MakeInstruction<absInstruction>},     {"pw2", MakeInstruction<pw2Instruction>},
    {"pow", MakeInstruction<powInstruction>},     {"ipw", MakeInstruction<ipwInstruction>},
    {"sgn", MakeInstruction<sgnInstruction>},     {"trunc", MakeInstruction<truncInstruction>},
    {"floor", MakeInstruction<floorInstruction>}, {"ceil", MakeInstruction<ceilInstruction>},
    {"round", MakeInstruction<roundInstruction>}, {"and", MakeInstruction<andInstruction>},
    {"orr", MakeInstruction<orrInstruction>},     {"xor", MakeInstruction<xorInstruction>},
    {"not", MakeInstruction<notInstruction>},     {"teq", MakeInstruction<teqInstruction>},
    {"tne", MakeInstruction<tneInstruction>},     {"tge", MakeInstruction<tgeInstruction>},
    {"tgt", MakeInstruction<tgtInstruction>},     {"tle", MakeInstruction<tleInstruction>},
    {"tlt", MakeInstruction<tltInstruction>},     {"bra", MakeInstruction<braInstruction>},
    {"btr", MakeInstruction<btrInstruction>},     {"bfa", MakeInstruction<bfaInstruction>},
    {"beq", MakeInstruction<beqInstruction>},     {"bne", MakeInstruction<bneInstruction>},
    {"bge", MakeInstruction<bgeInstruction>},     {"bgt", MakeInstruction<bgtInstruction>},
    {"ble", MakeInstruction<bleInstruction>},     {"blt", MakeInstruction<bltInstruction>},
    {"mar", MakeInstruction<marInstruction>},     {"mra", MakeInstruction<mraInstruction>},
    {"plf", MakeInstruction<plfInstruction>},     {nullptr, nullptr},
};
