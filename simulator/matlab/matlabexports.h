#pragma once
// The main library's MATLAB exports: the front end's access to the engine
// link.
//
// Each export but StartMatlab loads the link when it is not loaded and
// gives 0 when that fails. Reads take the room of values in *rows x *cols and
// never write more (see MatlabLink::GetMatrix).

#include "simulator/export.h"

// Loads the link (when needed) and starts the engine once more; 1 on success.
KVX_SIMULATOR_API int StartMatlab(void);
KVX_SIMULATOR_API int MatlabSendMatrixToMatlab(const char* name, double* values, int rows, int columns);
KVX_SIMULATOR_API int MatlabGetMatrixFromMatlab(const char* name, double* values, int* rows, int* columns);
KVX_SIMULATOR_API int MatlabGetRowsColumnsFromMatlab(const char* name, int* rows, int* columns);
KVX_SIMULATOR_API int MatlabSendABCDToMatlab(const char* name, double* a, double* b, double* c, double* d, int rows,
                                             int columns);
KVX_SIMULATOR_API int MatlabGetABCDFromMatlab(const char* name, double* a, double* b, double* c, double* d, int* rows,
                                              int* columns);
KVX_SIMULATOR_API int MatlabExecute(const char* command);
// Runs the command through the link's request: 1 when it succeeded.
KVX_SIMULATOR_API int MatlabRequest(const char* command);
