/*
 * Keeps the table of user libraries that belongs to a simulator and carries calls and data across
 * the boundary to them. Load finds a library and hands out its index in the table, which the other
 * calls take as the entry number. Exports are looked up by name at the moment of the call; a
 * missing one is skipped, and a C++ exception from one is caught here. InitializeAll has to
 * succeed before a run starts, and TerminateAll ends the cycle by emptying the table.
 * SFunctionInit stores the state segment that SFunctionGetInitialStatesAll later has filled.
 */
#include "kernel/userdll/userdlllist.h"

#include <cstring>
#include <string>

#include "filehelpers.h"
#include "kernel/engineoutput.h"
#include "kernel/simulator.h"
#include "kernel/systems/continuoussystem.h"
#include "platform/cnumbers.h"
#include "platform/dynlib.h"
#include "platform/paths.h"

namespace {

using RegisterResourceHandleFunction = void (*)(void*);
using LifecycleFunction = int (*)();
using SFunctionInitFunction = int (*)(SFunctionRecord*);
using InitialStatesFunction = int (*)(double*, double*, double*, SFunctionRecord*);
using LastErrorFunction = const char* (*)();

// Until told otherwise the kernel's own module, where its resources are.
bool resourceHandleSet = false;
// Read only while resourceHandleSet is true, so a null that was set on purpose differs from none
// set at all. Both variables are shared by all lists in the process.
void* resourceHandle = nullptr;

// The cast checks nothing: F must match the export's real signature, or the call is undefined
// behaviour. Callers test the result for null before using it.
template <class F>
F Lookup(platform::LibraryHandle library, const char* name)
{
    return reinterpret_cast<F>(GetProcAddressOrUnderscore(library, name));
}

// Life-cycle calls whose result does not matter; an exception from user
// code stops at the boundary.
void CallIgnoringResult(platform::LibraryHandle library, const char* name)
{
    if (auto function = Lookup<LifecycleFunction>(library, name)) {
        try {
            function();
        } catch (...) {
        }
    }
}

// Clearing the whole record first means that a count the library never writes reads as 0, as do
// reserved, majorStep and initialCall.
void PrepareRecord(SFunctionRecord* record)
{
    std::memset(record, 0, sizeof *record);
    record->version = sFunctionInterfaceVersion;
}

}  // namespace

// ---- UserDll ----

UserDll::UserDll(const char* libraryName, platform::LibraryHandle handle) : name(libraryName), library(handle) {}

// The entry owns its library handle, so function pointers taken from the library must not be used
// once the entry is deleted.
UserDll::~UserDll()
{
    if (library) platform::FreeLibrary(library);
}

// ---- UserDllList ----

UserDllList::UserDllList(Simulator* owner) : simulator(owner) { entries.growBy = 1; }

// Releases the libraries in reverse order of loading, but does not call their "Terminate" export;
// only TerminateAll does that.
UserDllList::~UserDllList()
{
    for (int i = entries.GetSize() - 1; i >= 0; --i) delete entries[i];
    entries.RemoveAll();
}

void UserDllList::SetResourceHandle(void* handle)
{
    resourceHandle = handle;
    resourceHandleSet = true;
}

void UserDllList::UseKernelResourceHandle() { resourceHandleSet = false; }

// The address of a static variable lies inside this module, which is how the platform layer can
// tell which module is meant.
void* UserDllList::GetResourceHandle()
{
    if (resourceHandleSet) return resourceHandle;
    static const int inThisModule = 0;
    return platform::ModuleHandle(&inThisModule);
}

platform::LibraryHandle UserDllList::Handle(int entry) const { return ValidEntry(entry) ? entries[entry]->library : nullptr; }

bool UserDllList::LibraryFileExists(const MyCString& candidate)
{
    for (const std::string& name : platform::LibraryNameCandidates(candidate))
        if (FileExists(MyCString(name.c_str())) && !IsDirectory(MyCString(name.c_str()))) return true;
    return false;
}

// Returns 1 when a file was found and rewrites name only if it was found in a searched folder; on
// failure name is unchanged. The order is experiment, module, then install folder. With "lib/pump"
// and the experiment folder "/models", it tries "/models/lib/pump", then "/models/pump", before
// going on to the next folder.
int UserDllList::ResolvePath(MyCString& name)
{
    if (name.IsEmpty()) return 0;
    // An absolute name is the file the model means; nothing to search.
    if (platform::IsAbsoluteStoredPath(name)) return LibraryFileExists(name) ? 1 : 0;

    // Holds pointers to the local strings below, so an empty or repeated folder is left out simply
    // by not adding it.
    MyCArray<MyCString*> directories;
    directories.growBy = 1;
    MyCString experimentDirectory, moduleDirectory, installDirectory;
    // Empty folders are skipped: joining them would look at the root.
    if (simulator && GetDirectoryPart(simulator->experimentName, experimentDirectory) && !experimentDirectory.IsEmpty())
        directories.Add(&experimentDirectory);
    GetModuleDirectory(moduleDirectory);
    if (!moduleDirectory.IsEmpty()) directories.Add(&moduleDirectory);
    GetInstallDirectory(installDirectory);
    if (!installDirectory.IsEmpty() && installDirectory != moduleDirectory) directories.Add(&installDirectory);

    MyCString fileName;
    GetFileNamePart(name, fileName);
    for (int i = 0; i < directories.GetSize(); ++i) {
        const MyCString& directory = *directories[i];
        // Reading the last character relies on the folder not being empty, which the checks above
        // ensure.
        MyCString separator = platform::IsPathSeparator(directory[directory.GetLength() - 1]) ? "" : "/";
        MyCString candidate = directory + separator + name;
        if (LibraryFileExists(candidate)) {
            name = candidate;
            return 1;
        }
        // For a bare name both candidates would be the same file, so the second look is skipped.
        if (fileName != name) {
            candidate = directory + separator + fileName;
            if (LibraryFileExists(candidate)) {
                name = candidate;
                return 1;
            }
        }
    }
    return 0;
}

// Entries are matched by the exact name passed in, not by the resolved path, so two spellings of
// one file give two entries. On failure the result is null and *entry is -1.
platform::LibraryHandle UserDllList::Load(const char* name, int* entry)
{
    if (entry) *entry = -1;
    if (!name) return nullptr;
    for (int i = 0; i < entries.GetSize(); ++i) {
        if (entries[i] && std::strcmp(entries[i]->name, name) == 0) {
            if (entry) *entry = i;
            return entries[i]->library;
        }
    }

    lastLoadError.clear();
    platform::LibraryHandle library = nullptr;
    bool hasFolder = false;
    for (const char* c = name; *c; ++c)
        if (platform::IsPathSeparator(*c)) hasFolder = true;
    // A bare name goes to the loader's own search (which never includes the
    // current folder), an absolute one is opened as it stands. A relative
    // name with a folder is looked up only in the folders of ResolvePath, so
    // that the current folder is never searched by accident.
    if (!hasFolder || platform::IsAbsoluteStoredPath(name)) library = platform::LoadLibrary(name, &lastLoadError);
    if (!library) {
        MyCString resolved(name);
        // ResolvePath also returns 1 for an existing absolute name, leaving it unchanged; that one
        // was already tried above, so it is not opened twice.
        if (ResolvePath(resolved) && resolved != name) {
            std::string error;
            library = platform::LoadLibrary(resolved, &error);
            if (!library) lastLoadError = error;
        }
    }
    if (!library) return nullptr;

    UserDll* dll = new UserDll(name, library);
    int index = entries.Add(dll);
    if (index < 0) {
        // Deleting the entry also releases the library it has just taken over.
        delete dll;
        return nullptr;
    }
    if (entry) *entry = index;
    return library;
}

// Here 1 means failure and any other result passes, unlike the S-function exports, where 0 means
// failure. The resource handle is registered before "Initialize" runs, so a library can already
// use it there. The first failure ends the loop.
int UserDllList::InitializeAll()
{
    void* handle = GetResourceHandle();
    for (int i = 0; i < entries.GetSize(); ++i) {
        platform::LibraryHandle library = Handle(i);
        if (!library) continue;
        if (handle) {
            if (auto registerHandle = Lookup<RegisterResourceHandleFunction>(library, "RegisterResourceHandle")) {
                try {
                    registerHandle(handle);
                } catch (...) {
                }
            }
        }
        if (auto initialize = Lookup<LifecycleFunction>(library, "Initialize")) {
            int result = 1;
            try {
                result = initialize();
            } catch (...) {
                result = 1;
            }
            if (result == 1) {
                // A library that cannot start would fail the run in ways no
                // one could trace back to it: it is reported and the run
                // does not start.
                kernel::ErrorOutput(platform::StringFormatC("dll \"%s\" could not be found, or could not be initialized.",
                                                            static_cast<const char*>(entries[i]->name))
                                        .c_str());
                ShowLastError(i);
                return 0;
            }
        }
    }
    initialized = 1;
    return 1;
}

int UserDllList::InitializeRunAll()
{
    if (!initialized && !InitializeAll()) return 0;
    for (int i = 0; i < entries.GetSize(); ++i)
        if (platform::LibraryHandle library = Handle(i)) CallIgnoringResult(library, "InitializeRun");
    return 1;
}

int UserDllList::TerminateRunAll()
{
    for (int i = 0; i < entries.GetSize(); ++i)
        if (platform::LibraryHandle library = Handle(i)) CallIgnoringResult(library, "TerminateRun");
    return 1;
}

// Works in two passes, so that all libraries are still loaded while each "Terminate" runs; one of
// them may call into another.
int UserDllList::TerminateAll()
{
    for (int i = 0; i < entries.GetSize(); ++i)
        if (platform::LibraryHandle library = Handle(i)) CallIgnoringResult(library, "Terminate");
    for (int i = entries.GetSize() - 1; i >= 0; --i) delete entries[i];
    entries.RemoveAll();
    entries.growBy = 1;
    initialized = 0;
    // Indexes start again at 0 after this, so an entry number kept from before could name a
    // different library; the changed generation tells the two apart.
    ++generation;
    return 1;
}

// Whatever the caller had put in the record is wiped first. The library then writes its counts
// into it, and these size the new segment. Null means no segment was created.
StateSegment* UserDllList::SFunctionInit(int entry, SFunctionRecord* record)
{
    if (!ValidEntry(entry) || !record) return nullptr;
    PrepareRecord(record);
    if (simulator) {
        record->startTime = simulator->startTime;
        record->finishTime = simulator->finishTime;
        record->time = simulator->time;
    }
    auto init = Lookup<SFunctionInitFunction>(entries[entry]->library, "SFunctionInit");
    if (!init) return nullptr;
    int result = 0;
    try {
        result = init(record);
    } catch (...) {
        result = 0;
    }
    if (result == 0 || !simulator || !simulator->continuousSystem) return nullptr;
    ContinuousSystem* system = simulator->continuousSystem;
    int index = system->AddStateSegment(record->stateCount, record->dependentStateCount, record->algebraicLoopCount, 0);
    StateSegment* segment = system->GetStateSegment(index);
    // An entry remembers one segment only, that of the latest successful call.
    entries[entry]->segment = segment;
    return segment;
}

// Compares addresses only and never reads through the argument, so it may be given a pointer whose
// segment has already been deleted.
StateSegment* UserDllList::LiveSegment(const StateSegment* segment) const
{
    if (!segment || !simulator || !simulator->continuousSystem) return nullptr;
    const MyCArray<StateSegment*>& segments = simulator->continuousSystem->segments;
    for (int i = 0; i < segments.GetSize(); ++i)
        if (segments[i] == segment) return segments[i];
    return nullptr;
}

void UserDllList::ForgetStateSegments()
{
    for (int i = 0; i < entries.GetSize(); ++i)
        if (entries[i]) entries[i]->segment = nullptr;
}

// The library writes straight into the segment's arrays, and the record repeats the counts that
// were used to size them. A result of 0 or an exception ends the loop, and later libraries are not
// asked.
int UserDllList::SFunctionGetInitialStatesAll()
{
    for (int i = 0; i < entries.GetSize(); ++i) {
        if (!ValidEntry(i)) continue;
        // Libraries without the export or without an S-function of their own
        // have nothing to give; the later libraries are still asked.
        auto getInitialStates = Lookup<InitialStatesFunction>(entries[i]->library, "SFunctionGetInitialStates");
        StateSegment* segment = LiveSegment(entries[i]->segment);
        if (!getInitialStates || !segment) continue;
        SFunctionRecord record;
        PrepareRecord(&record);
        record.stateCount = segment->stateCount;
        record.dependentStateCount = segment->dependentStateCount;
        record.algebraicLoopCount = segment->algebraicLoopCount;
        int result = 0;
        try {
            result = getInitialStates(segment->states, segment->dependentRates, segment->algebraicLoopIn, &record);
        } catch (...) {
            result = 0;
        }
        if (result == 0) return 0;
    }
    return 1;
}

void UserDllList::ShowLastError(int entry)
{
    if (!ValidEntry(entry)) return;
    auto lastError = Lookup<LastErrorFunction>(entries[entry]->library, "LastErrorMessage");
    if (!lastError) return;
    const char* text = nullptr;
    try {
        text = lastError();
    } catch (...) {
        text = nullptr;
    }
    if (!text) return;
    // The text belongs to the library, so it is copied before the output code runs.
    std::string copy = text;
    kernel::ErrorOutput(copy.c_str());
}
