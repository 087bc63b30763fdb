#pragma once
// MatlabBridge: a Simulator's connection to the engine link library
// (libmatlink.so), which starts the numerical engine and moves matrices and
// commands. The library is loaded by absolute path: a plain name is looked
// up only in the folder of this library (the installation's library
// folder), never through the loader's search or the current folder.
//
// The Simulator's side (CreateMatlabConnection and the rest) is in
// matlabconnection.h.

#include <string>

#include "platform/dynlib.h"

using MatlabStartFunction = int (*)(const char* arguments);
using MatlabStopFunction = int (*)();
using MatlabSendMatrixFunction = int (*)(const char* name, const double* data, int rows, int cols);
using MatlabGetMatrixFunction = int (*)(const char* name, double* data, int* rows, int* cols);
using MatlabGetRowsColumnsFunction = int (*)(const char* name, int* rows, int* cols);
using MatlabExecuteFunction = int (*)(const char* command);

class MatlabBridge {
public:
    platform::LibraryHandle library = nullptr;
    // Successful starts since loading.
    int referenceCount = 0;
    MatlabSendMatrixFunction sendMatrix = nullptr;
    MatlabGetMatrixFunction getMatrix = nullptr;
    MatlabGetRowsColumnsFunction getRowsColumns = nullptr;
    void* sendABCD = nullptr;  // looked up and kept; the kernel does not call them
    void* getABCD = nullptr;
    MatlabExecuteFunction execute = nullptr;
    void* request = nullptr;

    MatlabBridge() = default;
    MatlabBridge(const MatlabBridge&) = delete;
    MatlabBridge& operator=(const MatlabBridge&) = delete;
    ~MatlabBridge();

    // Loads the library when needed and starts the engine with "matlabArgs"
    // of the profile section "tools\simulator": 1 on success; a failed start
    // unloads the library.
    int Connect(const char* libraryFileName);
    int ConnectDefault();
    // Stops the engine link, unloads the library and forgets its functions.
    void Disconnect();
    void FreeLibrary();

    int SendMatrix(const char* name, double* data, int rows, int cols);
    // Reads the engine variable into data, which holds rows x cols values:
    // a 1 x 1 variable goes into data[element] when the target is larger and
    // element is a valid position; otherwise the variable must have
    // rows x cols elements. 0, with nothing written, for any other size.
    int GetMatrix(const char* name, double* data, int rows, int cols, int element);
    int Execute(const char* command);

    // The library ConnectDefault loads (a file name in this library's
    // folder, or an absolute path). Tests point it at a fake link.
    static std::string& DefaultLibrary();
};
