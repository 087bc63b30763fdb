// Exports of the external link.

#include "simulator/external/externalexports.h"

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
    // The idle variant takes the simulation lock first and leaves the link in place when the model
    // is in use; DisconnectModelExternalConnection erases it without asking.
    GuardedExport([&] {
        DisconnectIdleModelExternalConnection(model);
    });
}

KVX_SIMULATOR_API void PumpExternalConnections(int timeoutMs)
{
    GuardedExport([&] {
        PumpExternalLinks(timeoutMs);
    });
}
