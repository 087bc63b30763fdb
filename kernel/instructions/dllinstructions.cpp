/*
 * Carries a model's instruction pass into functions of user libraries. An instruction takes its
 * input and output arrays when it is made and enters itself in the simulator's registry.
 * BindUserDllInstructions then loads the libraries and looks up the functions; UserDllInitialCalls
 * must come after it, since Execute refuses an unbound instruction. Execute checks the binding,
 * calls the function and returns the next index, or reports the failure and asks the run to stop.
 * An S-function also shares a record and a state segment with its library.
 */
#include "kernel/instructions/dllinstructions.h"

#include <new>

#include "filehelpers.h"
#include "kernel/simulator.h"
#include "kernel/systems/dynamicsystem.h"
#include "kernel/userdll/userdlllist.h"
#include "platform/cnumbers.h"

namespace {

// A null name must not reach the %s of the message texts, so it is shown as an empty one.
const char* OrEmpty(const char* text) { return text ? text : ""; }

int ReportAndStop(Simulator* simulator, const char* format, const char* name)
{
    return RunError(simulator, platform::StringFormatC(format, OrEmpty(name)).c_str());
}

const char* const notFoundText = "dll \"%s\" could not be found, or could not be initialized.";
const char* const noFunctionText = "Function \"%s\" could not be found in dll.";
const char* const userErrorText = "Error occurred in user dll-function \"%s\".";

}  // namespace

// ---- dllInstruction ----

dllInstruction::dllInstruction(int index, double* p, double* q, double* r, Simulator* owner)
    : Instruction(index, p, q, r), simulator(owner)
{
    // Read once, here: a "hlg" or "flk" made later does not change the arrays of this call, so
    // instructions have to be made in program order.
    UserDllOperands operands = LastUserDllOperands();
    inputs = operands.inputs;
    inputCount = operands.inputCount;
    outputs = operands.outputs;
    outputCount = operands.outputCount;
    // Binding goes through this list; without a simulator the instruction is not entered, and
    // Execute finds no library.
    if (simulator) simulator->dllInstructions.Add(this);
}

const char* dllInstruction::DllName() const { return NameOperand(q); }

const char* dllInstruction::FunctionName() const { return NameOperand(r); }

bool dllInstruction::BindingIsCurrent() const
{
    // A non-null handle is not enough: once the manager's generation moves on, say from 3 to 4,
    // library and function still hold the old addresses.
    return library && dllManager && dllManager->generation == boundGeneration;
}

// Reports nothing itself: a missing library or function leaves a null, and Execute gives the
// message if the pass reaches the call.
void dllInstruction::BindToDll(UserDllList* manager)
{
    dllManager = manager;
    boundGeneration = manager ? manager->generation : -1;
    library = manager ? manager->Load(DllName(), &dllEntry) : nullptr;
    function = library ? reinterpret_cast<UserDllPlainFunction>(GetProcAddressOrUnderscore(library, FunctionName()))
                       : nullptr;
}

int dllInstruction::CallFailed()
{
    Simulator::ShowErrorMessage(platform::StringFormatC(userErrorText, OrEmpty(FunctionName())).c_str());
    if (dllManager) dllManager->ShowLastError(dllEntry);
    if (simulator) simulator->stopRequested = 1;
    return 0;
}

int dllInstruction::Execute()
{
    if (!BindingIsCurrent()) return ReportAndStop(simulator, notFoundText, DllName());
    if (!function) return ReportAndStop(simulator, noFunctionText, FunctionName());
    int result = 1;
    try {
        result = function(inputs, inputCount, outputs, outputCount, simulator ? simulator->majorStep : 1);
    } catch (...) {
        result = 1;  // an exception from user code is the function's failure
    }
    // Just 1 is the error; 0, 2 or -1 all go on with the next instruction.
    if (result != 1) return index + 1;
    return CallFailed();
}

// ---- dllSFunctionInstruction ----

dllSFunctionInstruction::dllSFunctionInstruction(int index, double* p, double* q, double* r, Simulator* owner,
                                                 int initialCall)
    : dllInstruction(index, p, q, r, owner), makesInitialCall(initialCall)
{
}

dllSFunctionInstruction::~dllSFunctionInstruction() { delete record; }

int dllSFunctionInstruction::InitialCall()
{
    if (!makesInitialCall) return 0;
    // The flag is up for this one call. Execute catches what the user function throws, so the flag
    // is lowered again after a failure too.
    if (record) record->initialCall = 1;
    int result = Execute();
    if (record) record->initialCall = 0;
    return result;
}

void dllSFunctionInstruction::BindToDll(UserDllList* manager)
{
    // Cleared before anything can return, so that a failed rebinding leaves no address or segment
    // of the previous one behind.
    shape1Function = nullptr;
    shape23Function = nullptr;
    shape4Function = nullptr;
    function = nullptr;
    segment = nullptr;
    callShape = 0;
    dllManager = manager;
    boundGeneration = manager ? manager->generation : -1;
    library = manager ? manager->Load(DllName(), &dllEntry) : nullptr;
    if (!library) {
        ReportAndStop(simulator, notFoundText, DllName());
        return;
    }
    // Kept across rebindings. If there is no memory for it, segment stays null and the test at the
    // end reports the failure.
    if (!record) record = new (std::nothrow) SFunctionRecord{};
    if (record) segment = manager->SFunctionInit(dllEntry, record);
    if (segment) {
        void* address = GetProcAddressOrUnderscore(library, FunctionName());
        const bool dependent = segment->dependentStateCount > 0;
        const bool loop = segment->algebraicLoopCount > 0;
        // The counts choose the signature: 2 dependent states and no algebraic loop give shape 2,
        // both kinds give 4, neither gives 1. Shapes 2 and 3 share one pointer type, so callShape
        // must be kept to tell them apart.
        callShape = dependent ? (loop ? 4 : 2) : (loop ? 3 : 1);
        if (callShape == 1)
            shape1Function = reinterpret_cast<UserDllShape1Function>(address);
        else if (callShape == 4)
            shape4Function = reinterpret_cast<UserDllShape4Function>(address);
        else
            shape23Function = reinterpret_cast<UserDllShape23Function>(address);
    }
    // Reached with all three null when the record, the segment or the function's address is
    // missing.
    if (!shape1Function && !shape23Function && !shape4Function)
        ReportAndStop(simulator, "dll \"%s\" could not be not be initialized.", FunctionName());
}

int dllSFunctionInstruction::Execute()
{
    if (!BindingIsCurrent()) return ReportAndStop(simulator, notFoundText, DllName());
    if (!function && !shape1Function && !shape23Function && !shape4Function)
        return ReportAndStop(simulator, noFunctionText, FunctionName());
    // The pointer saved at binding is only a key here; the states and rates are read through what
    // the manager returns for it.
    StateSegment* live = callShape != 0 ? dllManager->LiveSegment(segment) : nullptr;
    // The segments are renewed at every initialisation; one from an earlier
    // binding is gone.
    if (callShape != 0 && (!live || !record)) return ReportAndStop(simulator, notFoundText, DllName());
    // Renewed for each call: the S-function signatures have no counts or step flag, so the library
    // can read these only from the record.
    if (callShape != 0) {
        record->time = simulator ? simulator->time : 0.0;
        record->majorStep = simulator ? simulator->majorStep : 1;
        record->inputCount = inputCount;
        record->outputCount = outputCount;
    }
    int result = 0;
    try {
        switch (callShape) {
        case 0:
            // The plain form keeps the plain convention: 1 is the error.
            result = function(inputs, inputCount, outputs, outputCount, simulator ? simulator->majorStep : 1) == 1 ? 0 : 1;
            break;
        case 1: result = shape1Function(inputs, live->states, outputs, live->rates, record); break;
        case 2:
            result = shape23Function(inputs, live->states, live->dependentRates, outputs, live->rates,
                                     live->dependentStates, record);
            break;
        // Same pointer type as shape 2, but the third and sixth arguments are the loop's in and
        // out arrays; a mix-up would still compile.
        case 3:
            result = shape23Function(inputs, live->states, live->algebraicLoopIn, outputs, live->rates,
                                     live->algebraicLoopOut, record);
            break;
        default:
            result = shape4Function(inputs, live->states, live->dependentRates, live->algebraicLoopIn, outputs,
                                    live->rates, live->dependentStates, live->algebraicLoopOut, record);
            break;
        }
    } catch (...) {
        result = 0;  // an exception from user code is the function's failure
    }
    // The reverse of the plain form: 0 is the error and any other value goes on.
    if (result != 0) return index + 1;
    return CallFailed();
}

// ---- The run protocol's side ----

void BindUserDllInstructions(Simulator* simulator)
{
    if (!simulator) return;
    // Has to come before the loop, in which the S-functions obtain their new segments.
    if (simulator->userDlls) simulator->userDlls->ForgetStateSegments();
    for (int i = 0; i < simulator->dllInstructions.GetSize(); ++i)
        if (auto* instruction = dynamic_cast<dllInstruction*>(simulator->dllInstructions[i]))
            instruction->BindToDll(simulator->userDlls);
}

void UserDllInitialCalls(Simulator* simulator)
{
    if (!simulator) return;
    for (int i = 0; i < simulator->dllInstructions.GetSize(); ++i)
        if (auto* instruction = dynamic_cast<dllInstruction*>(simulator->dllInstructions[i])) instruction->InitialCall();
}

// ---- Rows ----

namespace {

// The two factories differ only in the last argument, which decides whether InitialCall calls the
// function or returns 0 at once.
Instruction* MakeSFunction(int index, double* p, double* q, double* r, Simulator* simulator)
{
    return new (std::nothrow) dllSFunctionInstruction(index, p, q, r, simulator, 1);
}

Instruction* MakeSFunction2(int index, double* p, double* q, double* r, Simulator* simulator)
{
    return new (std::nothrow) dllSFunctionInstruction(index, p, q, r, simulator, 0);
}

}  // namespace

const InstructionTableRow dllInstructionRows[] = {
    {"dll", MakeInstruction<dllInstruction>},
    {"sfunctiondll", MakeSFunction},
    {"sfunctiondll2", MakeSFunction2},
    {nullptr, nullptr},
};
