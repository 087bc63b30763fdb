#include "kernel/matlab/matlabconnection.h"

#include <new>

#include "kernel/matlab/matlabbridge.h"
#include "kernel/simulator.h"

int CreateMatlabConnection(Simulator* simulator)
{
    if (!simulator) return 0;
    if (!simulator->matlabBridge) simulator->matlabBridge = new (std::nothrow) MatlabBridge;
    if (!simulator->matlabBridge) return 0;
    if (!simulator->matlabBridge->ConnectDefault()) DeleteMatlabConnection(simulator);
    return simulator->matlabBridge ? 1 : 0;
}

void ReleaseMatlabConnection(Simulator* simulator)
{
    MatlabBridge* bridge = simulator ? simulator->matlabBridge : nullptr;
    if (!bridge || !bridge->library) return;
    if (bridge->referenceCount == 1)
        bridge->Disconnect();
    else
        --bridge->referenceCount;
}

namespace {

MatlabBridge* ConnectedBridge(Simulator* simulator)
{
    // A bridge whose last reference was released connects again too.
    if (simulator && (!simulator->matlabBridge || !simulator->matlabBridge->library)) CreateMatlabConnection(simulator);
    return simulator ? simulator->matlabBridge : nullptr;
}

}  // namespace

int SendValueToMatlab(Simulator* simulator, const char* name, double* data, int rows, int cols)
{
    MatlabBridge* bridge = ConnectedBridge(simulator);
    return bridge ? bridge->SendMatrix(name, data, rows, cols) : 0;
}

int GetValueFromMatlab(Simulator* simulator, const char* name, double* data, int rows, int cols, int element)
{
    MatlabBridge* bridge = ConnectedBridge(simulator);
    return bridge ? bridge->GetMatrix(name, data, rows, cols, element) : 0;
}

int MatlabExecute(Simulator* simulator, const char* command)
{
    MatlabBridge* bridge = ConnectedBridge(simulator);
    return bridge ? bridge->Execute(command) : 0;
}

void DeleteMatlabConnection(Simulator* simulator)
{
    if (!simulator || !simulator->matlabBridge) return;
    delete simulator->matlabBridge;  // disconnects
    simulator->matlabBridge = nullptr;
}
