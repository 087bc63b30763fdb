// Copies, arithmetic, rounding, logic, tests, branches and indexed access:
// the scalar instructions most of a compiled model is made of. Each Execute
// is a single call without allocation.
//
// The NaN rules of the tests and branches are in scalarrules.h, shared with
// the decoded interpreter; instructions that it or the warp compiler carry
// out themselves name their operation.
//
// Model values ("trunc", "idv", "round", the exponent of "ipw") are truncated
// exactly (std::trunc); only indices and branch distances are read as 32-bit
// integers (TruncateToInt), where a wrapped value of a huge number would be
// a wrong model value rather than a malformed index.

#include <cmath>
#include <cstring>
#include <string>

#include "kernel/instruction.h"
#include "kernel/instructions/scalarrules.h"
#include "kernel/instructiontable.h"
#include "kernel/matherror.h"
#include "kernel/simulator.h"
#include "platform/cnumbers.h"

namespace {

// Truncation toward zero as a model value; a zero result is +0.0, as the
// integer conversion gives it.
inline double WholeNumber(double v) { return std::trunc(v) + 0.0; }

}  // namespace

// ---- Copy and arithmetic ----

// The class name is spelled out: "and", "xor" and "not" are operator names
// in C++ and cannot be pasted.
#define KVX_OPERATION_INSTRUCTION(name, operation, body)                                   \
    class name : public Instruction {                                                     \
    public:                                                                               \
        name(int index, double* p, double* q, double* r) : Instruction(index, p, q, r) {} \
        int Execute() override                                                            \
        {                                                                                 \
            body;                                                                         \
            return index + 1;                                                             \
        }                                                                                 \
        warp::Operation Operation() const override { return warp::Operation::operation; } \
    };
#define KVX_SIMPLE_INSTRUCTION(name, body) KVX_OPERATION_INSTRUCTION(name, call, body)

KVX_OPERATION_INSTRUCTION(movInstruction, mov, std::memcpy(p, q, sizeof(double)))  // bit copy, NaN payloads included
KVX_OPERATION_INSTRUCTION(invInstruction, inv, *p = -*q)
KVX_OPERATION_INSTRUCTION(addInstruction, add, *p = *q + *r)
KVX_OPERATION_INSTRUCTION(subInstruction, sub, *p = *q - *r)
KVX_OPERATION_INSTRUCTION(mulInstruction, mul, *p = *q * *r)
KVX_OPERATION_INSTRUCTION(divInstruction, div, if (scalar::BadDivisor(*r)) ThrowDomainError(p, "Division by zero");
                       *p = *q / *r)
KVX_SIMPLE_INSTRUCTION(idvInstruction, if (scalar::BadDivisor(*r))
                           ThrowDomainError(p, "Division by zero in integer division");
                       *p = WholeNumber(*q / *r))
KVX_SIMPLE_INSTRUCTION(modInstruction, *p = kernel::CheckedFmod(*q, *r))
KVX_OPERATION_INSTRUCTION(absInstruction, abs, *p = std::fabs(*q))
KVX_OPERATION_INSTRUCTION(pw2Instruction, pw2, *p = *q * *q)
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

KVX_OPERATION_INSTRUCTION(andInstruction, andOp, *p = IsTrue(*q) && IsTrue(*r) ? 1.0 : 0.0)
KVX_OPERATION_INSTRUCTION(orrInstruction, orr, *p = IsTrue(*q) || IsTrue(*r) ? 1.0 : 0.0)
KVX_OPERATION_INSTRUCTION(xorInstruction, xorOp, *p = IsTrue(*q) != IsTrue(*r) ? 1.0 : 0.0)
KVX_OPERATION_INSTRUCTION(notInstruction, notOp, *p = IsTrue(*q) ? 0.0 : 1.0)

// ---- Tests (1.0 or 0.0) ----

KVX_OPERATION_INSTRUCTION(teqInstruction, teq, *p = scalar::Truth(scalar::Equal(*q, *r)))
KVX_OPERATION_INSTRUCTION(tneInstruction, tne, *p = scalar::Truth(scalar::NotEqual(*q, *r)))
KVX_OPERATION_INSTRUCTION(tgeInstruction, tge, *p = scalar::Truth(scalar::GreaterEqual(*q, *r)))
KVX_OPERATION_INSTRUCTION(tgtInstruction, tgt, *p = scalar::Truth(scalar::Greater(*q, *r)))
KVX_OPERATION_INSTRUCTION(tleInstruction, tle, *p = scalar::Truth(scalar::LessEqual(*q, *r)))
KVX_OPERATION_INSTRUCTION(tltInstruction, tlt, *p = scalar::Truth(scalar::Less(*q, *r)))

#undef KVX_SIMPLE_INSTRUCTION
#undef KVX_OPERATION_INSTRUCTION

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
        return scalar::BranchTarget(index, *p);
    }

    Simulator* simulator;
};

#define KVX_BRANCH_INSTRUCTION(name, operation, taken)                                       \
    class name : public BranchInstruction {                                                  \
    public:                                                                                  \
        using BranchInstruction::BranchInstruction;                                          \
        int Execute() override { return (taken) ? Jump() : index + 1; }                      \
        warp::Operation Operation() const override { return warp::Operation::operation; }    \
    };

KVX_BRANCH_INSTRUCTION(braInstruction, bra, true)
KVX_BRANCH_INSTRUCTION(btrInstruction, btr, IsTrue(*q))
KVX_BRANCH_INSTRUCTION(bfaInstruction, bfa, !IsTrue(*q))
KVX_BRANCH_INSTRUCTION(beqInstruction, beq, scalar::Equal(*q, *r))
KVX_BRANCH_INSTRUCTION(bneInstruction, bne, scalar::NotEqual(*q, *r))
KVX_BRANCH_INSTRUCTION(bgeInstruction, bge, scalar::BranchGreaterEqual(*q, *r))
KVX_BRANCH_INSTRUCTION(bgtInstruction, bgt, scalar::BranchGreater(*q, *r))
KVX_BRANCH_INSTRUCTION(bleInstruction, ble, scalar::BranchLessEqual(*q, *r))
KVX_BRANCH_INSTRUCTION(bltInstruction, blt, scalar::BranchLess(*q, *r))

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
    warp::Operation Operation() const override { return warp::Operation::mar; }
};

class mraInstruction : public Instruction {
public:
    mraInstruction(int index, double* p, double* q, double* r) : Instruction(index, p, q, r) {}
    int Execute() override
    {
        p[IndexPosition(*q)] = *r;
        return index + 1;
    }
    warp::Operation Operation() const override { return warp::Operation::mra; }
};

class plfInstruction : public Instruction {
public:
    plfInstruction(int index, double* p, double* q, double* r, Simulator* simulator)
        : Instruction(index, p, q, r), simulator(simulator)
    {
    }
    int Execute() override
    {
        if (scalar::IndexInBounds(*p, *q, *r)) return index + 1;
        const std::string text = "Error during simulation:\nArray index out of bounds. index is " + SelectorText(*p) +
                                 ", and should be between " + SelectorText(*q) + " and " + SelectorText(*r);
        return RunError(simulator, text.c_str());
    }
    warp::Operation Operation() const override { return warp::Operation::plf; }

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
