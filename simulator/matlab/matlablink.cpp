/*
 * Holds the engine link library and forwards calls to the functions looked up in it. Load fills
 * the function pointers and starts the engine; Unload frees the library and clears the pointers
 * with it, so a forwarder that finds null returns 0. One mutex guards this state, and it is
 * recursive because EnsureLoaded calls Load, and Load calls Unload, with the lock held. The free
 * functions at the end load the link on demand before forwarding.
 */
#include "simulator/matlab/matlablink.h"

#include "filehelpers.h"
#include "kernel/matlab/linklibrary.h"
#include "platform/profile.h"

namespace {

// The cast is unchecked: F must match the function's real signature in the link library. A missing
// name gives null.
template <class F>
F Lookup(platform::LibraryHandle library, const char* name)
{
    return reinterpret_cast<F>(GetProcAddressOrUnderscore(library, name));
}

}  // namespace

// The caller gets a reference, so assigning to it changes which file the next load uses; a library
// already loaded is not replaced.
std::string& MatlabLink::DefaultLibrary()
{
    static std::string name = defaultMatlabLinkLibrary;
    return name;
}

MatlabLink& TheMatlabLink()
{
    static MatlabLink link;
    return link;
}

// The link library goes with this one; it ends its engine as it unloads.
MatlabLink::~MatlabLink() { Unload(); }

int MatlabLink::IsLoaded()
{
    std::lock_guard<std::recursive_mutex> lock(mutex);
    return library ? 1 : 0;
}

int MatlabLink::Load(const char* libraryFileName)
{
    std::lock_guard<std::recursive_mutex> lock(mutex);
    // With a library already loaded the file name is ignored, and the call only starts the engine
    // again.
    if (!library) {
        const std::string path = MatlabLinkLibraryPath(libraryFileName);
        if (path.empty()) return 0;
        library = platform::LoadLibrary(path.c_str());
        if (!library) return 0;
        // A missing function does not fail the load; its pointer stays null and only its forwarder
        // returns 0. "StartMatlab" alone is required.
        sendMatrix = Lookup<decltype(sendMatrix)>(library, "SendMatrixToMatlab");
        getMatrix = Lookup<decltype(getMatrix)>(library, "GetMatrixFromMatlab");
        getRowsColumns = Lookup<decltype(getRowsColumns)>(library, "GetRowsColumnsFromMatlab");
        sendABCD = Lookup<SendStateSpaceFunction>(library, "m_SendABCDToMatlab");
        getABCD = Lookup<StateSpaceFunction>(library, "m_GetABCDFromMatlab");
        request = Lookup<decltype(request)>(library, "m_MatlabRequest");
        execute = Lookup<decltype(execute)>(library, "Execute");
    }
    const std::string arguments = platform::GetProfileString("tools\\simulator", "matlabArgs", "");
    auto start = Lookup<int (*)(const char*)>(library, "StartMatlab");
    if (start && start(arguments.c_str())) return 1;
    // This also drops a library that was loaded before this call, if starting the engine again
    // fails.
    Unload();
    return 0;
}

int MatlabLink::EnsureLoaded()
{
    std::lock_guard<std::recursive_mutex> lock(mutex);
    // Reads as (library || Load(...) == 1) ? 1 : 0, so Load is not called when the library is
    // there.
    return library || Load(DefaultLibrary().c_str()) == 1 ? 1 : 0;
}

void MatlabLink::Unload()
{
    std::lock_guard<std::recursive_mutex> lock(mutex);
    if (library) platform::FreeLibrary(library);
    library = nullptr;
    // These addresses lie in the library just freed, so none may remain callable.
    sendMatrix = nullptr;
    getMatrix = nullptr;
    getRowsColumns = nullptr;
    sendABCD = nullptr;
    getABCD = nullptr;
    request = nullptr;
    execute = nullptr;
}

int MatlabLink::SendMatrix(const char* name, const double* values, int rows, int cols)
{
    std::lock_guard<std::recursive_mutex> lock(mutex);
    return sendMatrix ? sendMatrix(name, values, rows, cols) : 0;
}

int MatlabLink::GetRowsColumns(const char* name, int* rows, int* cols)
{
    std::lock_guard<std::recursive_mutex> lock(mutex);
    return getRowsColumns ? getRowsColumns(name, rows, cols) : 0;
}

int MatlabLink::SendABCD(const char* name, const double* a, const double* b, const double* c, const double* d, int rows,
                         int cols)
{
    std::lock_guard<std::recursive_mutex> lock(mutex);
    return sendABCD ? sendABCD(name, a, b, c, d, rows, cols) : 0;
}

int MatlabLink::GetABCD(const char* name, double* a, double* b, double* c, double* d, int* rows, int* cols)
{
    std::lock_guard<std::recursive_mutex> lock(mutex);
    return getABCD ? getABCD(name, a, b, c, d, rows, cols) : 0;
}

int MatlabLink::RunCommand(const char* command)
{
    // The lock is held while the command runs, so other threads' calls on the link wait until it
    // returns.
    std::lock_guard<std::recursive_mutex> lock(mutex);
    return execute ? execute(command) : 0;
}

int MatlabLink::SendRequest(const char* command)
{
    std::lock_guard<std::recursive_mutex> lock(mutex);
    return request ? request(command) : 0;
}

int MatlabLink::GetMatrix(const char* name, double* values, int* rows, int* cols, int element)
{
    std::lock_guard<std::recursive_mutex> lock(mutex);
    if (!getRowsColumns || !getMatrix || !rows || !cols) return 0;
    int m = 0, n = 0;
    if (!getRowsColumns(name, &m, &n)) return 0;
    // With room for 2 x 3 and element 4, a 1 x 1 variable goes into values[4] and the caller's
    // sizes stay 2 and 3; element 6 is refused.
    if (m == 1 && n == 1 && !(*rows == 1 && *cols == 1) && element >= 0) {
        // The product is formed in 64 bits, as 50000 x 50000 would overflow an int.
        if (*rows < 0 || *cols < 0 || element >= static_cast<long long>(*rows) * *cols) return 0;
        // Separate sizes are passed so that the write-back does not touch the caller's.
        int one = 1, alsoOne = 1;
        return getMatrix(name, values + element, &one, &alsoOne);
    }
    return getMatrix(name, values, rows, cols);
}

int MatlabGetMatrixAt(const char* name, double* values, int* rows, int* cols, int element)
{
    // The lock is released between the two calls; if the link is unloaded in between, GetMatrix
    // finds null pointers and gives 0.
    return TheMatlabLink().EnsureLoaded() ? TheMatlabLink().GetMatrix(name, values, rows, cols, element) : 0;
}

int MatlabSendMatrix(const char* name, const double* values, int rows, int cols)
{
    return TheMatlabLink().EnsureLoaded() ? TheMatlabLink().SendMatrix(name, values, rows, cols) : 0;
}

int MatlabExecuteCommand(const char* command)
{
    return TheMatlabLink().EnsureLoaded() ? TheMatlabLink().RunCommand(command) : 0;
}
