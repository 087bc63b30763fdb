#include "kernel/simulator.h"

#include <cstring>
#include <string>

#include "kernel/engineoutput.h"
#include "matrix.h"

Simulator::Simulator() = default;

// The systems, the constraint solver, the user-DLL manager and the MATLAB
// bridge are released here once the engine creates them; the integration
// method and the instructions are never deleted by the Simulator.
Simulator::~Simulator() = default;

void Simulator::SetExperimentName(MyCString& name) { experimentName = name; }

void Simulator::GetExperimentName(MyCString& name) { name = experimentName; }

void Simulator::SetExplicitEndSimulation(int on) { explicitEndSimulation = on; }

// Until the constraint solver is part of the engine a constraint cannot be
// honoured; it is reported like any instruction the engine does not know, so
// that the model is not run silently without it.
void Simulator::AddConstraintInstruction(double*, double*, double*)
{
    ShowErrorMessage("Instruction \"constraint\" not found... ignoring instruction");
}

void Simulator::SetNotInitialized()
{
    initializing = 1;
    initialCalculation = 1;
}

// The analysis itself belongs to the continuous system; without one there is
// nothing to analyse.
void Simulator::AnalyzeSteadyState() {}

void Simulator::RegisterRandomInstruction(Instruction* instruction) { randomInstructions.Add(instruction); }

void Simulator::RegisterMatlabInstruction(Instruction* instruction) { matlabInstructions.Add(instruction); }

namespace {

// Joins the texts of a null-terminated array, each followed by CR LF. Empty
// when the array is null or its first text is null or empty.
std::string JoinLines(const char* const* texts)
{
    std::string joined;
    if (!texts || !texts[0] || !texts[0][0]) return joined;
    for (const char* const* t = texts; *t; ++t) {
        joined += *t;
        joined += "\r\n";
    }
    return joined;
}

}  // namespace

void Simulator::ShowMessage(const char* text) { kernel::MessageOutput(text); }

void Simulator::ShowMessage(const char* const* texts)
{
    std::string joined = JoinLines(texts);
    if (!joined.empty()) kernel::MessageOutput(joined.c_str());
}

void Simulator::ShowWarningMessage(const char* text) { kernel::WarningOutput(text); }

void Simulator::ShowWarningMessage(const char* const* texts)
{
    std::string joined = JoinLines(texts);
    if (!joined.empty()) kernel::WarningOutput(joined.c_str());
}

void Simulator::ShowErrorMessage(const char* text) { kernel::ErrorOutput(text); }

void Simulator::ShowErrorMessage(const char* const* texts)
{
    std::string joined = JoinLines(texts);
    if (!joined.empty()) kernel::ErrorOutput(joined.c_str());
}

void Simulator::SetMessageFunction(MessageFunction function) { kernel::SetMessageOutput(function); }

void Simulator::SetWarningMessageFunction(MessageFunction function) { kernel::SetWarningOutput(function); }

void Simulator::SetErrorMessageFunction(MessageFunction function)
{
    kernel::SetErrorOutput(function);
    CMatrix::SetErrorMessageFunction(function);
}
