#pragma once
// MatlabLink: the main library's own connection to the engine link library
// (libmatlink.so), loaded on first use by absolute path (a plain name is
// looked up only in this library's folder) and kept loaded until the
// library unloads. A failed start unloads it at once, so the next call
// tries again.

#include <mutex>
#include <string>

#include "platform/dynlib.h"

class MatlabLink {
public:
    using StateSpaceFunction = int (*)(const char* name, double* a, double* b, double* c, double* d, int* rows,
                                       int* cols);
    using SendStateSpaceFunction = int (*)(const char* name, const double* a, const double* b, const double* c,
                                           const double* d, int rows, int cols);

    MatlabLink() = default;
    MatlabLink(const MatlabLink&) = delete;
    MatlabLink& operator=(const MatlabLink&) = delete;
    ~MatlabLink();

    int IsLoaded();
    // Loads the library when needed, then starts the engine ("StartMatlab"
    // with "matlabArgs" of the profile section "tools\simulator"): 1 when
    // loaded and started.
    int Load(const char* libraryFileName);
    // Load of the default library when not loaded; 1 when loaded.
    int EnsureLoaded();

    // Forwarders: 0 when the entry point is missing, else its result.
    int SendMatrix(const char* name, const double* values, int rows, int cols);
    int GetRowsColumns(const char* name, int* rows, int* cols);
    int SendABCD(const char* name, const double* a, const double* b, const double* c, const double* d, int rows,
                 int cols);
    int GetABCD(const char* name, double* a, double* b, double* c, double* d, int* rows, int* cols);
    int RunCommand(const char* command);
    int SendRequest(const char* command);
    // Reads a variable into values, which has room for *rows x *cols
    // elements: a 1 x 1 variable goes into values[element] when the room is
    // not 1 x 1 and element is a position inside it (the sizes stay); any
    // other variable must fit the room and its sizes are written back.
    int GetMatrix(const char* name, double* values, int* rows, int* cols, int element);

    // The library EnsureLoaded loads (a file name in this library's folder,
    // or an absolute path). Tests point it at a fake link.
    static std::string& DefaultLibrary();

private:
    void Unload();

    std::recursive_mutex mutex;
    platform::LibraryHandle library = nullptr;
    int (*sendMatrix)(const char*, const double*, int, int) = nullptr;
    int (*getMatrix)(const char*, double*, int*, int*) = nullptr;
    int (*getRowsColumns)(const char*, int*, int*) = nullptr;
    SendStateSpaceFunction sendABCD = nullptr;
    StateSpaceFunction getABCD = nullptr;
    int (*request)(const char*) = nullptr;
    int (*execute)(const char*) = nullptr;
};

// The library's one link.
MatlabLink& TheMatlabLink();

// Helpers of the library's own callers: load the link when needed, then
// forward (0 when it cannot be loaded).
int MatlabGetMatrixAt(const char* name, double* values, int* rows, int* cols, int element);
int MatlabSendMatrix(const char* name, const double* values, int rows, int cols);
int MatlabExecuteCommand(const char* command);
