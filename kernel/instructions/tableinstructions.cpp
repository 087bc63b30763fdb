#include "kernel/instructions/tableinstructions.h"

#include <string>

#include "filehelpers.h"
#include "kernel/simulator.h"
#include "kernel/systems/continuoussystem.h"
#include "kernel/tables/tablefile.h"
#include "platform/cnumbers.h"

namespace {

// A look-up that gave up for a stop (a long read-ahead) ends the pass: the
// step is taken back as one whose algebraic loop failed, so that the run
// ends at its last whole row, and nothing is said.
int StoppedLookup(Simulator* simulator)
{
    if (simulator) {
        simulator->stopRequested = 1;
        if (simulator->continuousSystem) simulator->continuousSystem->loopFailed = 1;
    }
    return 0;
}

// "Error reading datafile: NAME", with the reader's reason and line after
// it where it gave one ("...: tab.txt: line 7: x 2.5 repeats the previous x").
int ReportDataFileError(Simulator* simulator, const char* name, const std::string& why)
{
    if (!name) return RunError(simulator, "Error reading datafile (No Name)");
    std::string text = platform::StringFormatC("Error reading datafile: %s", name);
    if (!why.empty()) text += ": " + why;
    return RunError(simulator, text.c_str());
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

int inpInstruction::Lookup(double column, double x)
{
    if (simulator && simulator->initializing) ResolvePath();
    const int kind = 1;
    std::string why;
    int read = ReadTableValue(path, column, x, p, kind, simulator, &why);
    if (read > 0) return index + 1;
    if (read < 0) return StoppedLookup(simulator);
    if (!path.IsEmpty()) return ReportDataFileError(simulator, path, why);
    ResolvePath();
    read = ReadTableValue(path, column, x, p, kind, simulator, &why);
    if (read > 0) return index + 1;
    if (read < 0) return StoppedLookup(simulator);
    return ReportDataFileError(simulator, nullptr, why);
}

int inpInstruction::Execute()
{
    return Lookup(r ? *r : 0.0, simulator ? simulator->time : 0.0);
}

int tabInstruction::Execute() { return Lookup(1.0, r ? *r : 0.0); }

// ---- "in2", "in3", "ta2", "ta3" ----

double in2Instruction::Column() const { return r ? *r : 0.0; }

double in2Instruction::Argument() const { return simulator ? simulator->time : 0.0; }

// "ta2" and "ta3" report a failed look-up like the others: the reader itself
// says nothing when a file cannot be opened.
int in2Instruction::Execute()
{
    const char* name = NameOperand(q);
    std::string why;
    const int read = ReadTableValue(name, Column(), Argument(), p, Kind(), simulator, &why);
    if (read > 0) return index + 1;
    if (read < 0) return StoppedLookup(simulator);
    return ReportDataFileError(simulator, name, why);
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
