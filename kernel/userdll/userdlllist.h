#pragma once
// The user libraries of one Simulator: shared objects written by model
// authors, loaded once per distinct name, driven through their optional
// life-cycle exports and unloaded at the end of a run (or of a series of
// runs).
//
// Exports a user library may have, each looked up by its plain name and
// then with a leading underscore:
//   void RegisterResourceHandle(void*)   before Initialize, when a resource
//                                        handle is set
//   int  Initialize()                    1 means failure
//   int  InitializeRun(), TerminateRun(), Terminate()   results unused
//   int  SFunctionInit(SFunctionRecord*)                0 means failure
//   int  SFunctionGetInitialStates(double* states, double* dependentRates,
//            double* algebraicLoopIn, SFunctionRecord*) 0 means failure
//   const char* LastErrorMessage()       text of the last error, or null

#include <string>

#include "kernel/userdll/sfunctionrecord.h"
#include "mycarray.h"
#include "mycstring.h"
#include "platform/dynlib.h"

class Simulator;
struct StateSegment;

// One loaded library. Deleting it unloads the library.
class UserDll {
public:
    MyCString name;                           // as the instruction wrote it: the key
    platform::LibraryHandle library = nullptr;
    StateSegment* segment = nullptr;          // of its S-function; none until SFunctionInit succeeded

    UserDll(const char* name, platform::LibraryHandle library);
    ~UserDll();
    UserDll(const UserDll&) = delete;
    UserDll& operator=(const UserDll&) = delete;
};

class UserDllList {
public:
    MyCArray<UserDll*> entries;  // in the order of first loading
    Simulator* simulator;
    int initialized = 0;         // every library has had its Initialize
    // Advances whenever libraries are unloaded: a binding made under an
    // earlier value may point into an unloaded library.
    int generation = 0;
    // The loader's text for the last library that could not be loaded.
    std::string lastLoadError;

    explicit UserDllList(Simulator* simulator);
    // Unloads the libraries without calling any of their functions.
    ~UserDllList();
    UserDllList(const UserDllList&) = delete;
    UserDllList& operator=(const UserDllList&) = delete;

    // The handle of the library of that name (loaded on first use), or null.
    // *entry receives the library's entry index (-1 when none).
    platform::LibraryHandle Load(const char* name, int* entry = nullptr);
    // Replaces a relative name by the first existing candidate in the
    // experiment's folder, the kernel's folder and the installation folder;
    // 1 when one was found.
    int ResolvePath(MyCString& name);
    // Initialize of every library; 0 (reported) when one fails.
    int InitializeAll();
    // Initialize when still due, then InitializeRun of every library; 0 when
    // an Initialize failed, and then no InitializeRun is called.
    int InitializeRunAll();
    int TerminateRunAll();
    // Terminate of every library, then unloads them all and empties the list.
    int TerminateAll();
    // Prepares the record and calls the library's SFunctionInit; the state
    // segment reserved for its counts, or null.
    StateSegment* SFunctionInit(int entry, SFunctionRecord* record);
    // Initial states from every library that has the export and a segment;
    // 0 when one reports failure.
    int SFunctionGetInitialStatesAll();
    // Passes the library's own last error text to the error output.
    void ShowLastError(int entry);

    platform::LibraryHandle Handle(int entry) const;
    // The segment when it is still one of the main system's, else null (the
    // segments are renewed at every initialisation).
    StateSegment* LiveSegment(const StateSegment* segment) const;
    // Forgets the entries' segments before the instructions are bound again.
    void ForgetStateSegments();

    // The handle given to RegisterResourceHandle: the kernel library's own
    // module handle unless another was set; a null one skips that call.
    // Process-wide.
    static void SetResourceHandle(void* handle);
    static void UseKernelResourceHandle();
    static void* GetResourceHandle();

private:
    bool ValidEntry(int entry) const { return entry >= 0 && entry < entries.GetSize() && entries[entry]; }
    // A candidate exists when the file of any of its library names does.
    static bool LibraryFileExists(const MyCString& candidate);
};
