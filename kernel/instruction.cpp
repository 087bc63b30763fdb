#include "kernel/instruction.h"

#include <string>

#include "kernel/instructiontable.h"
#include "kernel/simulator.h"
#include "platform/cnumbers.h"
#include "platform/texttable.h"

// ---- Instruction ----

int Instruction::GetCodeSize() { return 0; }

void Instruction::EmitCode(Instruction**, unsigned char**) {}

Instruction::~Instruction() = default;

int endInstruction::Execute()
{
    // The rest of the pass still runs; the run ends after the current step.
    if (simulator) simulator->stopRequested = 1;
    return index + 1;
}

// ---- Cell helpers ----

const char* NameOperand(const double* cell)
{
    if (!cell) return nullptr;
    const char* text = platform::LookupText(*cell);
    return text && text[0] ? text : nullptr;
}

void ThrowDomainError(double* result, const char* text)
{
    if (result) std::memcpy(result, &domainErrorPattern, sizeof(double));
    throw text;
}

int RunError(Simulator* simulator, const char* text)
{
    Simulator::ShowErrorMessage(text);
    if (simulator) simulator->stopRequested = 1;
    return 0;
}

// ---- InstructionList ----

namespace {

constexpr int listGrowStep = 50;

}  // namespace

InstructionList::InstructionList(Simulator* simulator) : simulator(simulator)
{
    items.growBy = listGrowStep;
    savedItems.growBy = listGrowStep;
    AppendSentinels();
}

InstructionList::~InstructionList()
{
    ClearInstructions();
    savedItems.DeleteAll();
}

void InstructionList::AppendSentinels()
{
    items.Add(new endInstruction());
    items.Add(new endInstruction());
}

void InstructionList::ClearInstructions()
{
    FreeCompiledCode();
    items.DeleteAll();
    items.growBy = listGrowStep;
}

int InstructionList::Reset()
{
    ClearInstructions();
    AppendSentinels();
    return items.count;
}

Instruction* InstructionList::AddInstruction(const char* mnemonic, double* p, double* q, double* r)
{
    if (!mnemonic) return nullptr;
    Instruction* instruction = nullptr;
    if (InstructionFactory factory = FindInstructionFactory(mnemonic))
        instruction = factory(items.count - 1, p, q, r, simulator);
    if (instruction) {
        items.InsertAt(instruction->index, instruction);
        return instruction;
    }
    if (std::strcmp(mnemonic, "constraint") == 0) {
        if (simulator) simulator->AddConstraintInstruction(p, q, r);
        return nullptr;
    }
    if (std::strcmp(mnemonic, "hlg") == 0 || std::strcmp(mnemonic, "flk") == 0) return nullptr;
    std::string text = platform::StringFormatC("Instruction \"%s\" not found... ignoring instruction", mnemonic);
    Simulator::ShowErrorMessage(text.c_str());
    return nullptr;
}

void InstructionList::PrepareRun()
{
    evaluationCount = 0;
    if (simulator && simulator->warp && !entry) Compile();
}

void InstructionList::Execute()
{
    if (entry && simulator && simulator->warp)
        entry();
    else
        Interpret();
    ++evaluationCount;
}

void InstructionList::Interpret()
{
    Instruction** list = items.items;
    const unsigned count = static_cast<unsigned>(items.count);
    if (count < 2) return;  // cleared and not yet reset: nothing to run
    unsigned position = 1;
    unsigned backwardJumps = 0;
    for (;;) {
        Instruction* instruction = list[position];
        if (instruction->index == 0) return;
        int next = instruction->Execute();
        // Positions come from branch distances of the model; one outside the
        // list would read past the items, so it ends the pass as a run error.
        if (static_cast<unsigned>(next) >= count) {
            std::string text = platform::StringFormatC(
                "Error during simulation:\nInstruction index out of bounds. index is %d, and should be between %d and %d",
                next, 0, static_cast<int>(count) - 1);
            RunError(simulator, text.c_str());
            return;
        }
        // Only jumps back can make a pass loop. Now and then a long loop
        // looks at the stop flag, so that a stop from outside ends it, and a
        // loop beyond any model's need ends as a run error.
        if (static_cast<unsigned>(next) <= position && (++backwardJumps & backwardJumpCheckMask) == 0) {
            if (simulator && simulator->stopRequested) {
                RunError(simulator, "Error during simulation:\nStopped inside a loop of the instruction list");
                return;
            }
            if (backwardJumps >= maxBackwardJumpsPerPass) {
                RunError(simulator, platform::StringFormatC("Error during simulation:\nThe instruction list loops "
                                                            "without end (%u jumps back in one pass)",
                                                            backwardJumps)
                                        .c_str());
                return;
            }
        }
        position = static_cast<unsigned>(next);
    }
}

void InstructionList::FreeCompiledCode()
{
    // No code is generated yet, so there is no block to release.
    codeBlock = nullptr;
    codeSize = 0;
    entry = nullptr;
}

// Compiled (warp) mode is not generated yet: the list keeps no code and is
// interpreted, which Execute does for every list without an entry.
void InstructionList::Compile()
{
    evaluationCount = 0;
    FreeCompiledCode();
}

void InstructionList::Renumber()
{
    for (int i = 0; i < items.count; ++i) items.items[i]->index = i;
    if (items.count > 0) items.items[items.count - 1]->index = 0;
    FreeCompiledCode();
}

void InstructionList::CacheInstructions()
{
    // A set saved earlier and never restored is replaced; nothing refers to
    // it any more, so it is deleted rather than leaked.
    savedItems.DeleteAll();
    savedItems.growBy = listGrowStep;
    items.Swap(savedItems);
    items.growBy = listGrowStep;
    Reset();
}

void InstructionList::RestoreInstructions()
{
    ClearInstructions();
    if (savedItems.count == 0) {
        // Nothing was cached: leave a valid empty list instead of none.
        AppendSentinels();
    } else {
        items.Swap(savedItems);
        savedItems.growBy = listGrowStep;
    }
    FreeCompiledCode();
    if (simulator && simulator->warp) Compile();
}
