/*
 * Implements the Simulator's side of the engine link, with a bridge that is created on demand and
 * owned through matlabBridge. Sending, getting and executing first make sure a library is loaded,
 * connecting if necessary, and return 0 when that fails.
 */
#include "kernel/matlab/matlabconnection.h"

#include <new>

#include "kernel/matlab/matlabbridge.h"
#include "kernel/simulator.h"

// An existing bridge is reused, and each successful call adds a reference to be matched by
// ReleaseMatlabConnection.
int Simulator::CreateMatlabConnection()
{
    if (!matlabBridge) matlabBridge = new (std::nothrow) MatlabBridge;
    if (!matlabBridge) return 0;
    // Deleting resets matlabBridge to null, which the return below reports as failure.
    if (!matlabBridge->ConnectDefault()) DeleteMatlabConnection(this);
    return matlabBridge ? 1 : 0;
}

void Simulator::ReleaseMatlabConnection()
{
    if (!matlabBridge || !matlabBridge->library) return;
    // With two references the first release only counts down to 1 and the second disconnects; the
    // bridge object itself stays for reuse.
    if (matlabBridge->referenceCount == 1)
        matlabBridge->Disconnect();
    else
        --matlabBridge->referenceCount;
}

namespace {

// A bridge whose last reference was released connects again too.
MatlabBridge* ConnectedBridge(Simulator* simulator)
{
    // Connects only without a loaded library, so repeated transfers do not raise the reference
    // count.
    if (!simulator->matlabBridge || !simulator->matlabBridge->library) simulator->CreateMatlabConnection();
    return simulator->matlabBridge;
}

}  // namespace

int Simulator::SendValueToMatlab(const char* name, double* values, int rows, int cols)
{
    MatlabBridge* bridge = ConnectedBridge(this);
    return bridge ? bridge->SendMatrix(name, values, rows, cols) : 0;
}

int Simulator::GetValueFromMatlab(const char* name, double* values, int rows, int cols, int element)
{
    MatlabBridge* bridge = ConnectedBridge(this);
    return bridge ? bridge->GetMatrix(name, values, rows, cols, element) : 0;
}

int Simulator::MatlabExecute(const char* command)
{
    MatlabBridge* bridge = ConnectedBridge(this);
    return bridge ? bridge->Execute(command) : 0;
}

void DeleteMatlabConnection(Simulator* simulator)
{
    if (!simulator || !simulator->matlabBridge) return;
    delete simulator->matlabBridge;  // disconnects
    // Cleared so that a second call does nothing and a later connection creates a new bridge.
    simulator->matlabBridge = nullptr;
}
