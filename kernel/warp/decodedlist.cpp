#include "kernel/warp/decodedlist.h"

#include <cstring>
#include <iterator>
#include <string>

#include "kernel/instruction.h"
#include "kernel/instructions/scalarrules.h"
#include "kernel/simulator.h"
#include "platform/cnumbers.h"

namespace warp {

namespace {

bool IsBranch(Operation op) { return op >= Operation::bra && op <= Operation::blt; }

}  // namespace

DecodedList::DecodedList(const InstructionList& list) : source(list.items.items)
{
    const int count = list.items.count;
    steps.reserve(static_cast<std::size_t>(count));
    for (int position = 0; position < count; ++position) {
        Instruction* object = list.items.items[position];
        const Operation declared = object->Operation();
        DecodedStep step{declared, declared, object->index, object->index + 1, object->p, object->q, object->r, object};
        if (object->index == 0) {
            step.op = Operation::end;
        } else if (IsBranch(step.op)) {
            hasBranches = true;
        } else if (step.op != Operation::call && step.next != position + 1) {
            step.op = Operation::call;
        }
        steps.push_back(step);
    }
}

bool DecodedList::Matches(const InstructionList& list) const
{
    return list.items.items == source && static_cast<std::size_t>(list.items.count) == steps.size();
}

bool DecodedList::Current(const InstructionList& list) const
{
    if (!Matches(list)) return false;
    for (std::size_t i = 0; i < steps.size(); ++i) {
        const DecodedStep& step = steps[i];
        const Instruction* object = list.items.items[i];
        // An object made where a deleted one was has the same address.
        if (step.object != object || step.declared != object->Operation() || step.index != object->index ||
            step.p != object->p || step.q != object->q || step.r != object->r)
            return false;
    }
    return true;
}

int Advance(Simulator* simulator, int count, int from, int next, unsigned& backwardJumps)
{
    // Positions come from branch distances of the model; one outside the
    // list would read past the items, so it ends the pass as a run error.
    if (static_cast<unsigned>(next) >= static_cast<unsigned>(count)) {
        std::string text = platform::StringFormatC(
            "Error during simulation:\nInstruction index out of bounds. index is %d, and should be between %d and %d",
            next, 0, count - 1);
        RunError(simulator, text.c_str());
        return -1;
    }
    // Only jumps back can make a pass loop. Now and then a long loop looks
    // at the stop flag, so that a stop from outside ends it, and a loop
    // beyond any model's need ends as a run error.
    if (static_cast<unsigned>(next) <= static_cast<unsigned>(from) &&
        (++backwardJumps & InstructionList::backwardJumpCheckMask) == 0) {
        if (simulator && simulator->stopRequested) {
            RunError(simulator, "Error during simulation:\nStopped inside a loop of the instruction list");
            return -1;
        }
        if (backwardJumps >= InstructionList::maxBackwardJumpsPerPass) {
            RunError(simulator, platform::StringFormatC("Error during simulation:\nThe instruction list loops "
                                                        "without end (%u jumps back in one pass)",
                                                        backwardJumps)
                                    .c_str());
            return -1;
        }
    }
    return next;
}

int TakenBranch(const DecodedStep& step)
{
    if (!step.p || TruncateToInt(*step.p) == 0) return step.object->Execute();
    return scalar::BranchTarget(step.index, *step.p);
}

// Threaded dispatch: every operation ends in its own indirect jump to the
// next one's code, which predicts far better than one shared switch.
void DecodedList::Run(Simulator* simulator) const
{
    const int count = static_cast<int>(steps.size());
    if (count < 2) return;  // cleared and not yet reset: nothing to run
    // In the order of Operation.
    static const void* const code[] = {
        &&call, &&end, &&mov, &&inv, &&abs, &&add, &&sub, &&mul, &&div, &&pw2, &&sqt,
        &&andOp, &&orr, &&xorOp, &&notOp, &&teq, &&tne, &&tge, &&tgt, &&tle, &&tlt,
        &&bra, &&btr, &&bfa, &&beq, &&bne, &&bge, &&bgt, &&ble, &&blt, &&mar, &&mra, &&plf,
    };
    static_assert(std::size(code) == static_cast<std::size_t>(Operation::plf) + 1);
    const DecodedStep* const all = steps.data();
    const DecodedStep* s = all + 1;
    unsigned backwardJumps = 0;
    int next = 0;
#define KVX_DISPATCH() goto* code[static_cast<int>(s->op)]
// Straight operations go on with the following step (their next index is
// its position), which keeps loads off the chain from one step to the next.
#define KVX_STRAIGHT(body) \
    body;                  \
    ++s;                   \
    KVX_DISPATCH();
// The others give the next index to the checked advance.
#define KVX_GIVES(value) \
    next = (value);      \
    goto advance;
#define KVX_BRANCH(taken) KVX_GIVES((taken) ? TakenBranch(*s) : s->next)

    KVX_DISPATCH();
end:
    return;
call:
    KVX_GIVES(s->object->Execute())
mov:
    KVX_STRAIGHT(std::memcpy(s->p, s->q, sizeof(double)))
inv:
    KVX_STRAIGHT(*s->p = -*s->q)
abs:
    KVX_STRAIGHT(*s->p = std::fabs(*s->q))
add:
    KVX_STRAIGHT(*s->p = *s->q + *s->r)
sub:
    KVX_STRAIGHT(*s->p = *s->q - *s->r)
mul:
    KVX_STRAIGHT(*s->p = *s->q * *s->r)
pw2:
    KVX_STRAIGHT(*s->p = *s->q * *s->q)
div:
    if (scalar::BadDivisor(*s->r)) goto call;
    KVX_STRAIGHT(*s->p = *s->q / *s->r)
sqt:
    if (scalar::BadSquareRootArgument(*s->q)) goto call;
    KVX_STRAIGHT(*s->p = std::sqrt(*s->q))
andOp:
    KVX_STRAIGHT(*s->p = scalar::Truth(IsTrue(*s->q) && IsTrue(*s->r)))
orr:
    KVX_STRAIGHT(*s->p = scalar::Truth(IsTrue(*s->q) || IsTrue(*s->r)))
xorOp:
    KVX_STRAIGHT(*s->p = scalar::Truth(IsTrue(*s->q) != IsTrue(*s->r)))
notOp:
    KVX_STRAIGHT(*s->p = scalar::Truth(!IsTrue(*s->q)))
teq:
    KVX_STRAIGHT(*s->p = scalar::Truth(scalar::Equal(*s->q, *s->r)))
tne:
    KVX_STRAIGHT(*s->p = scalar::Truth(scalar::NotEqual(*s->q, *s->r)))
tge:
    KVX_STRAIGHT(*s->p = scalar::Truth(scalar::GreaterEqual(*s->q, *s->r)))
tgt:
    KVX_STRAIGHT(*s->p = scalar::Truth(scalar::Greater(*s->q, *s->r)))
tle:
    KVX_STRAIGHT(*s->p = scalar::Truth(scalar::LessEqual(*s->q, *s->r)))
tlt:
    KVX_STRAIGHT(*s->p = scalar::Truth(scalar::Less(*s->q, *s->r)))
mar:
    KVX_STRAIGHT(*s->p = s->q[IndexPosition(*s->r)])
mra:
    KVX_STRAIGHT(s->p[IndexPosition(*s->q)] = *s->r)
plf:
    if (!scalar::IndexInBounds(*s->p, *s->q, *s->r)) goto call;
    KVX_STRAIGHT((void)0)
bra:
    KVX_GIVES(TakenBranch(*s))
btr:
    KVX_BRANCH(IsTrue(*s->q))
bfa:
    KVX_BRANCH(!IsTrue(*s->q))
beq:
    KVX_BRANCH(scalar::Equal(*s->q, *s->r))
bne:
    KVX_BRANCH(scalar::NotEqual(*s->q, *s->r))
bge:
    KVX_BRANCH(scalar::BranchGreaterEqual(*s->q, *s->r))
bgt:
    KVX_BRANCH(scalar::BranchGreater(*s->q, *s->r))
ble:
    KVX_BRANCH(scalar::BranchLessEqual(*s->q, *s->r))
blt:
    KVX_BRANCH(scalar::BranchLess(*s->q, *s->r))
advance : {
    const int position = Advance(simulator, count, static_cast<int>(s - all), next, backwardJumps);
    if (position < 0) return;
    s = all + position;
    KVX_DISPATCH();
}
#undef KVX_DISPATCH
#undef KVX_STRAIGHT
#undef KVX_GIVES
#undef KVX_BRANCH
}

}  // namespace warp
