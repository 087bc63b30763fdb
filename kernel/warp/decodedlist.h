#pragma once
// The decoded form of an instruction list: one contiguous record per item
// with the operation and its operand cells, run by threaded dispatch instead
// of a virtual call per instruction. The interpreter and the warp compiler both
// start from it. Instructions it does not know run through their Execute,
// so a decoded pass does exactly what the objects' Execute would do.

#include <vector>

#include "kernel/warp/operation.h"

class Instruction;
class InstructionList;
class Simulator;

namespace warp {

struct DecodedStep {
    Operation op;
    Operation declared;  // what the object named (op may fall back to call or end)
    int index;    // the instruction's index (what its Execute counts from)
    int next;     // index + 1: where a branch not taken goes
    double* p;
    double* q;
    double* r;
    Instruction* object;
};

class DecodedList {
public:
    // Decodes the list's current items. Straight operations whose next index
    // is not the following position (an index out of step with the list)
    // are left to Execute, so that each of the others simply goes on with
    // the following step.
    explicit DecodedList(const InstructionList& list);

    // Whether the list still holds as many items in the same array: the
    // check made before every pass.
    bool Matches(const InstructionList& list) const;
    // Whether every item, index and operand is still the one decoded: the
    // check made when a run is prepared (an item replaced in place keeps
    // the count).
    bool Current(const InstructionList& list) const;

    // One pass from position 1, with the interpreter's checks of the next
    // index and of loops.
    void Run(Simulator* simulator) const;

    const std::vector<DecodedStep>& Steps() const { return steps; }
    bool HasBranches() const { return hasBranches; }

private:
    std::vector<DecodedStep> steps;
    Instruction* const* source;
    bool hasBranches = false;
};

// The interpreter's rule for leaving position `from` for `next`: an index
// outside the list ends the pass as a run error, and every jump back counts
// toward the loop checks (the stop flag, the endless-loop limit). Gives the
// new position, or -1 when the pass ends.
int Advance(Simulator* simulator, int count, int from, int next, unsigned& backwardJumps);

// Where a taken branch goes: its Execute decides when the distance is 0.
int TakenBranch(const DecodedStep& step);

}  // namespace warp
