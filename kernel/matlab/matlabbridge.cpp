/*
 * Loads the link library, looks up its functions, starts the engine and passes matrices and
 * commands through the pointers found. Connect must succeed before a transfer can; until then, and
 * again after FreeLibrary, the pointers are null and the transfer methods return 0. The reference
 * count only records successful starts here; acting on it is left to the owner of the bridge.
 */
#include "kernel/matlab/matlabbridge.h"

#include "filehelpers.h"
#include "kernel/matlab/linklibrary.h"
#include "platform/profile.h"

std::string& MatlabBridge::DefaultLibrary()
{
    static std::string name = defaultMatlabLinkLibrary;
    return name;
}

MatlabBridge::~MatlabBridge() { Disconnect(); }

// The file name matters only while no library is loaded; later calls start the engine again
// through the loaded one and add a reference.
int MatlabBridge::Connect(const char* libraryFileName)
{
    const std::string arguments = platform::GetProfileString("tools\\simulator", "matlabArgs", "");
    if (!library) {
        const std::string path = MatlabLinkLibraryPath(libraryFileName);
        if (path.empty()) return 0;
        library = platform::LoadLibrary(path.c_str());
        if (!library) return 0;
        // A function that is not found does not fail the connection; the method that needs it
        // returns 0 instead.
        sendMatrix =
            reinterpret_cast<MatlabSendMatrixFunction>(GetProcAddressOrUnderscore(library, "SendMatrixToMatlab"));
        getMatrix =
            reinterpret_cast<MatlabGetMatrixFunction>(GetProcAddressOrUnderscore(library, "GetMatrixFromMatlab"));
        getRowsColumns = reinterpret_cast<MatlabGetRowsColumnsFunction>(
            GetProcAddressOrUnderscore(library, "GetRowsColumnsFromMatlab"));
        sendABCD = GetProcAddressOrUnderscore(library, "m_SendABCDToMatlab");
        getABCD = GetProcAddressOrUnderscore(library, "m_GetABCDFromMatlab");
        execute = reinterpret_cast<MatlabExecuteFunction>(GetProcAddressOrUnderscore(library, "Execute"));
        request = GetProcAddressOrUnderscore(library, "m_MatlabRequest");
        referenceCount = 0;
    }
    // A missing start function counts as a failed start.
    auto start = reinterpret_cast<MatlabStartFunction>(GetProcAddressOrUnderscore(library, "StartMatlab"));
    if (start && start(arguments.c_str())) {
        ++referenceCount;
        return 1;
    }
    FreeLibrary();
    return 0;
}

int MatlabBridge::ConnectDefault() { return Connect(DefaultLibrary().c_str()); }

// Stops and unloads whatever the reference count is, so callers that share the bridge check the
// count first.
void MatlabBridge::Disconnect()
{
    if (!library) return;
    // Stopped first, so the engine is let go of before the library goes.
    if (auto stop = reinterpret_cast<MatlabStopFunction>(GetProcAddressOrUnderscore(library, "StopMatlab"))) stop();
    FreeLibrary();
}

// Also forgets the pointers, since they lead into the unloaded library; the null handle makes the
// next Connect load it afresh.
void MatlabBridge::FreeLibrary()
{
    if (library) platform::FreeLibrary(library);
    library = nullptr;
    referenceCount = 0;
    sendMatrix = nullptr;
    getMatrix = nullptr;
    getRowsColumns = nullptr;
    sendABCD = nullptr;
    getABCD = nullptr;
    execute = nullptr;
    request = nullptr;
}

int MatlabBridge::SendMatrix(const char* name, double* data, int rows, int cols)
{
    return sendMatrix ? sendMatrix(name, data, rows, cols) : 0;
}

int MatlabBridge::GetMatrix(const char* name, double* data, int rows, int cols, int element)
{
    if (!getRowsColumns || !getMatrix || rows < 0 || cols < 0) return 0;
    int m = 0, n = 0;
    if (!getRowsColumns(name, &m, &n)) return 0;
    // Widened before multiplying, as 70000 x 70000 already exceeds an int.
    const long long count = static_cast<long long>(rows) * cols;
    // The link writes no more than the room these copies give it.
    int roomRows = rows, roomCols = cols;
    // For a 2 x 3 target and element 4, a 1 x 1 variable fills data[4] alone. A negative element
    // skips this branch, and the size test below then refuses the scalar.
    if (m == 1 && n == 1 && count != 1 && element >= 0) {
        if (element >= count) return 0;
        data += element;
        roomRows = roomCols = 1;
    } else if (static_cast<long long>(m) * n != count) {
        // Only the products are compared, so a 3 x 2 variable is accepted for a 2 x 3 target.
        return 0;
    }
    return getMatrix(name, data, &roomRows, &roomCols);
}

int MatlabBridge::Execute(const char* command) { return execute ? execute(command) : 0; }
