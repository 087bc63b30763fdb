// Exports of the external link.

#include "simulator/export.h"
#include "simulator/external/modelexternallink.h"

KVX_SIMULATOR_API int MakeExternalConnection(int model) { return MakeModelExternalConnection(model); }

KVX_SIMULATOR_API void DisconnectExternalConnection(int model) { DisconnectModelExternalConnection(model); }

// The front end calls this from its message loop: runs the commands that
// have arrived for every model's link, waiting at most timeoutMs.
KVX_SIMULATOR_API void PumpExternalConnections(int timeoutMs) { PumpExternalLinks(timeoutMs); }
