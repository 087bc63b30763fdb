#include "kernel/instruction.h"

#include <cmath>
#include <optional>
#include <string>

#include "kernel/instructiontable.h"
#include "kernel/scopedvalue.h"
#include "kernel/simulator.h"
#include "kernel/warp/compiledlist.h"
#include "kernel/warp/decodedlist.h"
#include "platform/cnumbers.h"
#include "platform/roundtripnumbers.h"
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
    if (simulator) {
        simulator->stopRequested = 1;
        simulator->evaluationFailed = 1;
    }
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
    if (decoded && !decoded->Current(*this)) FreeCompiledCode();
    if (simulator && simulator->warp && !entry) Compile();
}

const std::shared_ptr<const warp::DecodedList>& InstructionList::Decoded()
{
    // Lists are changed in place by their owners (events and updates are
    // inserted, watchers removed); a form made from other items is stale,
    // and so is code compiled from it.
    if (!decoded || !decoded->Matches(*this)) {
        FreeCompiledCode();
        decoded = std::make_shared<const warp::DecodedList>(*this);
    }
    return decoded;
}

void InstructionList::Execute()
{
    // The steady-state wrappers hold the time at the start time between
    // them; a pass that leaves early (a model error, a stop) still gives
    // the time back.
    std::optional<kernel::ScopedValue<double>> passTime;
    if (simulator && simulator->steadyStateAnalysis) passTime.emplace(simulator->time, simulator->time);
    const std::shared_ptr<const warp::DecodedList> form = Decoded();
    if (compiled && simulator && simulator->warp) {
        const std::shared_ptr<const warp::CompiledList> code = compiled;
        code->Run(simulator);
    } else {
        form->Run(simulator);
    }
    ++evaluationCount;
    if (simulator) ++simulator->listPasses;
}

void InstructionList::FreeCompiledCode()
{
    compiled.reset();
    decoded.reset();
    codeBlock = nullptr;
    codeSize = 0;
    entry = nullptr;
}

// Compiles the list when this machine has a compiler; a list without code
// is interpreted.
void InstructionList::Compile()
{
    evaluationCount = 0;
    FreeCompiledCode();
    compiled = warp::CompiledList::Compile(*Decoded(), simulator);
    if (!compiled) return;
    codeBlock = const_cast<unsigned char*>(compiled->Code());
    codeSize = static_cast<int>(compiled->CodeSize());
    entry = compiled->Entry();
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

std::string SelectorText(double x)
{
    if (SelectorFits(x)) return std::to_string(static_cast<int>(x));
    return std::isnan(x) ? std::string("nan") : platform::RoundTripText(x);
}
