/*
 * Passes the front end's MATLAB calls to the one shared link. StartMatlab goes straight to Load,
 * while the others first obtain a loaded link through LoadedLink and return 0 without one.
 * GuardedExport wraps each body with 0 as its fallback.
 */
#include "simulator/matlab/matlabexports.h"

#include "simulator/matlab/matlablink.h"
#include "simulator/model/guardedexport.h"

namespace {

// Null when the library cannot be loaded or its engine does not start. A link that is already
// loaded is used without starting the engine again.
MatlabLink* LoadedLink()
{
    MatlabLink& link = TheMatlabLink();
    return link.EnsureLoaded() ? &link : nullptr;
}

}  // namespace

int StartMatlab()
{
    return GuardedExport(0, [&]() -> int {
        return TheMatlabLink().Load(MatlabLink::DefaultLibrary().c_str());
    });
}

int MatlabSendMatrixToMatlab(const char* name, double* values, int rows, int columns)
{
    return GuardedExport(0, [&]() -> int {
        MatlabLink* link = LoadedLink();
        return link ? link->SendMatrix(name, values, rows, columns) : 0;
    });
}

int MatlabGetMatrixFromMatlab(const char* name, double* values, int* rows, int* columns)
{
    return GuardedExport(0, [&]() -> int {
        MatlabLink* link = LoadedLink();
        // Element -1 turns off the placing of a single value inside a larger matrix, so a 1 x 1
        // variable is read like any other.
        return link ? link->GetMatrix(name, values, rows, columns, -1) : 0;
    });
}

int MatlabGetRowsColumnsFromMatlab(const char* name, int* rows, int* columns)
{
    return GuardedExport(0, [&]() -> int {
        MatlabLink* link = LoadedLink();
        return link ? link->GetRowsColumns(name, rows, columns) : 0;
    });
}

int MatlabSendABCDToMatlab(const char* name, double* a, double* b, double* c, double* d, int rows, int columns)
{
    return GuardedExport(0, [&]() -> int {
        MatlabLink* link = LoadedLink();
        return link ? link->SendABCD(name, a, b, c, d, rows, columns) : 0;
    });
}

int MatlabGetABCDFromMatlab(const char* name, double* a, double* b, double* c, double* d, int* rows, int* columns)
{
    return GuardedExport(0, [&]() -> int {
        MatlabLink* link = LoadedLink();
        return link ? link->GetABCD(name, a, b, c, d, rows, columns) : 0;
    });
}

int MatlabExecute(const char* command)
{
    return GuardedExport(0, [&]() -> int {
        MatlabLink* link = LoadedLink();
        // This reaches the link's "Execute" function, whereas MatlabRequest uses
        // "m_MatlabRequest".
        return link ? link->RunCommand(command) : 0;
    });
}

int MatlabRequest(const char* command)
{
    return GuardedExport(0, [&]() -> int {
        MatlabLink* link = LoadedLink();
        return link ? link->SendRequest(command) : 0;
    });
}
