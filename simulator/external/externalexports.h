#pragma once
// The exported functions of the TCP link to an outside master.

#include "simulator/export.h"

// Asks for the master's address in the "Client Setup" dialog and connects
// the model; 1 when connected, 0 otherwise (the log says why).
KVX_SIMULATOR_API int MakeExternalConnection(int model);
// Closes the model's link, if any.
KVX_SIMULATOR_API void DisconnectExternalConnection(int model);
// The front end calls this from its message loop: runs the commands that
// have arrived for every model's link, waiting at most timeoutMs.
KVX_SIMULATOR_API void PumpExternalConnections(int timeoutMs);
