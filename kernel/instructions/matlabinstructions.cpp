#include "kernel/instructions/matlabinstructions.h"

#include <string>

#include "kernel/instructions/matrixinstructions.h"
#include "kernel/matlab/matlabbridge.h"
#include "kernel/simulator.h"

namespace {

std::string VariableMessage(const char* what, const char* name)
{
    return std::string(what) + " for variable \"" + (name ? name : "") + "\"";
}

}  // namespace

MatlabInstruction::MatlabInstruction(int index, double* p, double* q, double* r, Simulator* simulator)
    : Instruction(index, p, q, r), simulator(simulator)
{
    if (simulator) simulator->RegisterMatlabInstruction(this);
}

// The bridge is taken from the Simulator at every execution: a failed
// connection deletes the Simulator's bridge, which another instruction may
// have taken before.
bool MatlabInstruction::Connect()
{
    if (simulator && (simulator->initializing || !simulator->matlabBridge || !simulator->matlabBridge->library))
        simulator->CreateMatlabConnection();
    bridge = simulator ? simulator->matlabBridge : nullptr;
    if (bridge && bridge->library) return true;
    Fail("Cannot connect to Matlab");
    return false;
}

int MatlabInstruction::Fail(const char* text) { return RunError(simulator, text); }

int toMatlabInstruction::Execute()
{
    if (!Connect()) return 0;
    const MatrixOperand& matrix = OperandMatrix(p);
    const char* name = NameOperand(q);
    if (!name || !bridge->SendMatrix(name, matrix.data, matrix.rows, matrix.columns))
        return Fail(VariableMessage("Error sending value to Matlab", name).c_str());
    return index + 1;
}

// The model's matrix keeps its shape: the bridge gets copies of its sizes and
// refuses a variable of another size.
int fromMatlabInstruction::Execute()
{
    if (!Connect()) return 0;
    const MatrixOperand& matrix = OperandMatrix(p);
    const char* name = NameOperand(q);
    if (!name || !bridge->GetMatrix(name, matrix.data, matrix.rows, matrix.columns, -1))
        return Fail(VariableMessage("Error getting value from Matlab", name).c_str());
    return index + 1;
}

int doMatlabInstruction::Execute()
{
    if (!Connect()) return 0;
    const char* command = NameOperand(p);
    if (!command || !bridge->Execute(command)) return Fail("Error excuting Matlab command");
    return index + 1;
}

const InstructionTableRow matlabInstructionRows[] = {
    {"toMatlab", MakeInstruction<toMatlabInstruction>},
    {"fromMatlab", MakeInstruction<fromMatlabInstruction>},
    {"doMatlab", MakeInstruction<doMatlabInstruction>},
    {nullptr, nullptr},
};
