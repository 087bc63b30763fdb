#include "kernel/instructions/tableinstructions.h"

#include "filehelpers.h"
#include "kernel/simulator.h"
#include "kernel/tables/tablefile.h"
#include "platform/cnumbers.h"

namespace {

int ReportDataFileError(Simulator* simulator, const char* name)
{
    if (!name) return RunError(simulator, "Error reading datafile (No Name)");
    return RunError(simulator, platform::StringFormatC("Error reading datafile: %s", name).c_str());
}

}  // namespace

// ---- "inp" and "tab" ----

void inpInstruction::ResolvePath()
{
    const char* name = NameOperand(q);
    path = name ? name : "";
    MyCArray<MyCString*> directories;
    directories.growBy = 1;
    MyCString experimentDirectory;
    // An experiment name without a folder gives no directory (never the root).
    if (simulator && GetDirectoryPart(simulator->experimentName, experimentDirectory) && !experimentDirectory.IsEmpty())
        directories.Add(&experimentDirectory);
    FindFileInSearchPath(path, directories);
}

int inpInstruction::Lookup(int column, double x)
{
    if (simulator && simulator->initializing) ResolvePath();
    const int kind = 1;
    if (ReadTableValue(path, column, x, p, kind, simulator)) return index + 1;
    if (!path.IsEmpty()) return ReportDataFileError(simulator, path);
    ResolvePath();
    if (ReadTableValue(path, column, x, p, kind, simulator)) return index + 1;
    return ReportDataFileError(simulator, nullptr);
}

int inpInstruction::Execute()
{
    return Lookup(r ? TruncateToInt(*r) : 0, simulator ? simulator->time : 0.0);
}

int tabInstruction::Execute() { return Lookup(1, r ? *r : 0.0); }

// ---- "in2", "in3", "ta2", "ta3" ----

int in2Instruction::Column() const { return r ? TruncateToInt(*r) : 0; }

double in2Instruction::Argument() const { return simulator ? simulator->time : 0.0; }

// "ta2" and "ta3" report a failed look-up like the others: the reader itself
// says nothing when a file cannot be opened.
int in2Instruction::Execute()
{
    const char* name = NameOperand(q);
    if (ReadTableValue(name, Column(), Argument(), p, Kind(), simulator)) return index + 1;
    return ReportDataFileError(simulator, name);
}

const InstructionTableRow tableInstructionRows[] = {
    {"inp", MakeInstruction<inpInstruction>},
    {"in2", MakeInstruction<in2Instruction>},
    {"in3", MakeInstruction<in3Instruction>},
    {"tab", MakeInstruction<tabInstruction>},
    {"ta2", MakeInstruction<ta2Instruction>},
    {"ta3", MakeInstruction<ta3Instruction>},
    {nullptr, nullptr},
};
