#pragma once
// Warp compilation: a decoded instruction list translated into one block of
// x86-64 machine code (System V, SSE2 scalar arithmetic). The straight
// arithmetic, tests, logic and branches become inline code; every other
// instruction becomes a call of its Execute through a trampoline.
//
// The generated function int(Frame*, resume address) runs from the code of
// one position until control leaves straight-line flow: the closing
// sentinel (from = -1), an Execute whose next index is not the following
// position, or every 65536th jump back (from = that position, result = the
// next index). The caller applies the interpreter's checked advance there
// and resumes at the new position's code, so a compiled pass takes the same
// path as an interpreted one. Within a run of inline instructions the code
// keeps cells in registers (writing each result to memory at once); a
// position whose code relies on them is resumed by running instructions
// through Execute up to one that does not. No C++ exception crosses the generated code:
// the trampoline keeps it and the caller rethrows it once the code returns.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "kernel/warp/decodedlist.h"
#include "kernel/warp/executablememory.h"

class Instruction;
class Simulator;

namespace warp {

struct Frame {
    int from;                // the position control left, or -1 at the end of the pass
    unsigned backwardJumps;  // jumps back in this pass
};

using CompiledEntry = int (*)(Frame* frame, const unsigned char* resumeAt);

class CompiledList {
public:
    // Compiles the list; null when this machine has no compiler or the
    // block cannot be had, after reporting what the user must know.
    static std::unique_ptr<CompiledList> Compile(const DecodedList& list, Simulator* simulator);

    // One pass, as DecodedList::Run does it.
    void Run(Simulator* simulator) const;

    const unsigned char* Code() const { return memory.Data(); }
    std::size_t CodeSize() const { return codeSize; }
    // Where each position's code starts in the block.
    const std::vector<std::uint32_t>& Offsets() const { return offsets; }
    CompiledEntry Entry() const { return reinterpret_cast<CompiledEntry>(reinterpret_cast<std::uintptr_t>(memory.Data())); }

private:
    CompiledList() = default;

    ExecutableMemory memory;
    std::size_t codeSize = 0;
    std::vector<std::uint32_t> offsets;
    std::vector<Instruction*> stepped;  // per position: run through Execute when resumed there, or null
};

// Whether warp compilation generates code on this machine.
constexpr bool compilerAvailable =
#if defined(__x86_64__)
    true;
#else
    false;
#endif

}  // namespace warp
