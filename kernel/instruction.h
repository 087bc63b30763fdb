#pragma once
// Instructions and instruction lists.
//
// A compiled model reaches the engine as ordered lists of three-address
// instructions. Each instruction holds three pointers to double cells and its
// own place in its list; Execute performs the operation and returns the
// index of the instruction to run next, so branches are ordinary
// instructions. An InstructionList owns one list, framed by two end
// sentinels, and evaluates it by interpretation (or, in warp mode, by the
// machine code compiled from it).

#include <cmath>
#include <cstdint>
#include <string>
#include <cstring>
#include <memory>

#include "kernel/warp/operation.h"
#include "mycarray.h"

class Simulator;
namespace warp {
class DecodedList;
class CompiledList;
struct Frame;
}  // namespace warp

class Instruction {
public:
    int codeOffset = 0;  // offset of this instruction's code in its list's compiled block
    double* p;           // first operand: the result cell for most instructions
    double* q;           // second operand: the first argument for most instructions
    double* r;           // third operand: the second argument for most instructions
    int index;           // position in the list; 0 for both sentinels

    Instruction(int index, double* p, double* q, double* r) : p(p), q(q), r(r), index(index) {}
    Instruction(const Instruction&) = delete;
    Instruction& operator=(const Instruction&) = delete;

    // Warp mode: the exact number of bytes of machine code this instruction
    // emits, and the emission itself (the list's item array, output cursor).
    // The warp compiler works from the decoded list instead (kernel/warp), so
    // these emit nothing.
    virtual int GetCodeSize();
    virtual void EmitCode(Instruction** items, unsigned char** out);
    // What the decoded interpreter and the warp compiler do in place of
    // Execute; `call` (the default) runs Execute itself.
    virtual warp::Operation Operation() const { return warp::Operation::call; }
    // Performs the instruction; returns the index of the next one.
    virtual int Execute() = 0;
    virtual ~Instruction();
};

// The sentinels that frame every list (index 0, no operands, no Simulator;
// the interpreter stops on reaching them), and the "end" instruction, which
// holds its Simulator and sets the stop flag while the pass runs on.
class endInstruction : public Instruction {
public:
    explicit endInstruction(Simulator* simulator = nullptr, int index = 0)
        : Instruction(index, nullptr, nullptr, nullptr), simulator(simulator)
    {
    }
    int Execute() override;

    Simulator* simulator;
};

class InstructionList {
public:
    Simulator* simulator;
    MyCArray<Instruction*> items;       // item 0 and the last item are sentinels
    MyCArray<Instruction*> savedItems;  // put aside by CacheInstructions
    void* codeBlock = nullptr;          // compiled code, or none
    int codeSize = 0;
    int evaluationCount = 0;            // Execute calls since the last PrepareRun
    // Entry of the compiled list, or none (see kernel/warp/compiledlist.h).
    int (*entry)(warp::Frame*, const unsigned char*) = nullptr;

    explicit InstructionList(Simulator* simulator);
    ~InstructionList();
    InstructionList(const InstructionList&) = delete;
    InstructionList& operator=(const InstructionList&) = delete;

    void ClearInstructions();
    int Reset();
    // Creates the instruction of the mnemonic and puts it before the closing
    // sentinel; null when nothing was added.
    Instruction* AddInstruction(const char* mnemonic, double* p, double* q, double* r);
    void PrepareRun();
    void Execute();
    void FreeCompiledCode();
    void Compile();
    int HasInstructions() { return items.count > 2 ? 1 : 0; }

    // A pass that jumps back this often ends as a run error; the stop flag
    // is looked at every backwardJumpCheckMask + 1 jumps back.
    static constexpr unsigned maxBackwardJumpsPerPass = 1u << 24;
    static constexpr unsigned backwardJumpCheckMask = (1u << 16) - 1;
    void Renumber();
    void CacheInstructions();
    void RestoreInstructions();

private:
    void AppendSentinels();
    // The decoded form of the current items, made again when they changed.
    const std::shared_ptr<const warp::DecodedList>& Decoded();

    // Shared so that a pass keeps its form alive should one of its
    // instructions make the list release it.
    std::shared_ptr<const warp::DecodedList> decoded;
    std::shared_ptr<const warp::CompiledList> compiled;
};

// ---- Cell rules shared by every instruction ----

// Truncation toward zero to 64 bits as the floating-point unit does it: NaN
// and values outside the range give the "integer indefinite" 0x8000...0.
inline std::int64_t TruncateToInt64(double x)
{
    if (x >= -9223372036854775808.0 && x < 9223372036854775808.0) return static_cast<std::int64_t>(x);
    return INT64_MIN;
}

// Numbers read as integers: truncation toward zero; outside the 32-bit range
// the low 32 bits of the 64-bit truncation (so NaN and huge values give 0).
// Read so only where a wrapped value cannot select something else unseen:
// branch distances (numbers of the model file, checked at the load, and a
// target outside the list ends the pass), random seeds (every value is some
// seed, a wrapped one too) and the counts of "hlg" and "flk" (the load
// refuses one beyond the 32-bit range). A model value that selects a table
// column ("inp", "in2", "in3"), the index "plf" checks or a discrete system
// ("sampletime", the triggers) goes through SelectorFits first, so that NaN
// or a huge value selects nothing rather than wrapping onto another; the
// element of "mar" and "mra" (IndexPosition) is checked at the load, or by
// a "plf" in front of it.
inline int TruncateToInt(double x)
{
    return static_cast<int>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(TruncateToInt64(x))));
}

// Whether trunc(x) is a 32-bit integer: false for NaN, the infinities and
// everything from 2^31 on or at -2^31 - 1 and below.
inline bool SelectorFits(double x) { return x > -2147483649.0 && x < 2147483648.0; }

// trunc(x) where it fits in 32 bits, else `outside` (a value the caller
// refuses, so that NaN or a huge number selects nothing).
inline int TruncateSelector(double x, int outside) { return SelectorFits(x) ? static_cast<int>(x) : outside; }

// A selector as a message names it: its truncation where that fits in 32
// bits, else the number as it stands ("1e+19", "-inf"; "nan" whatever the
// sign bit of the NaN), never a wrapped value.
std::string SelectorText(double x);

// The zero-based position of a one-based index: values slightly below or
// above a whole number select that element.
inline int IndexPosition(double i) { return TruncateToInt(i - 0.9); }

// A cell is true when it is unequal to 0.0; NaN is false.
inline bool IsTrue(double v) { return v < 0.0 || v > 0.0; }

// The text of a name operand (a cell holding a text id), or null when the
// operand, the text or its first character is missing.
const char* NameOperand(const double* cell);

// Bit pattern a domain error leaves in the result cell.
constexpr std::uint64_t domainErrorPattern = 0xFFF0000000000001ULL;

// Domain error: stores the NaN pattern in the result cell and throws the
// text; the public entries of the Simulator catch it.
[[noreturn]] void ThrowDomainError(double* result, const char* text);

// Run error: reports the text, sets the stop flag and the simulator's
// evaluationFailed and gives 0, which ends the current pass through the list.
int RunError(Simulator* simulator, const char* text);
