// Exports of the external link.

#include "simulator/export.h"
#include "simulator/external/modelexternallink.h"
#include "simulator/model/guardedexport.h"

KVX_SIMULATOR_API int MakeExternalConnection(int model)
{
    return GuardedExport(0, [&]() -> int {
        return MakeModelExternalConnection(model);
    });
}

KVX_SIMULATOR_API void DisconnectExternalConnection(int model)
{
    GuardedExport([&] {
        DisconnectModelExternalConnection(model);
    });
}

// The front end calls this from its message loop: runs the commands that
// have arrived for every model's link, waiting at most timeoutMs.
KVX_SIMULATOR_API void PumpExternalConnections(int timeoutMs)
{
    GuardedExport([&] {
        PumpExternalLinks(timeoutMs);
    });
}
