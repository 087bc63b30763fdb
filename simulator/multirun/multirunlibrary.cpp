// Run type 4: a library chosen by the user drives the series through ten
// plain C functions and calls back for every simulation.
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "platform/dynlib.h"
#include "simulator/model/guardedexport.h"
#include "simulator/model/variable.h"
#include "simulator/multirun/multiplerun.h"

namespace {

using RunCallback = int (*)();
using VoidFunction = void (*)();
using IntFunction = int (*)();
using SetCallbackFunction = void (*)(RunCallback);
using AddParameterFunction = void (*)(const char*, double*, double, double);
using SetCriterionFunction = void (*)(const char*, double*);
using ReadFunction = void (*)(const char*);
using WriteFunction = const char* (*)();

// The one series whose library is inside StartMultipleRun.
std::atomic<CMultipleRun*> currentLibraryRun{nullptr};

void* Symbol(void* library, const char* name)
{
    if (!library) return nullptr;
    if (void* f = platform::GetProcAddress(library, name)) return f;
    return platform::GetProcAddress(library, (std::string("_") + name).c_str());
}

template <class F>
F Function(void* library, const char* name)
{
    return reinterpret_cast<F>(Symbol(library, name));
}

// Heap copy that the library may keep no reference to.
struct CString {
    explicit CString(const std::string& s) : text(strdup(s.c_str())) {}
    ~CString() { std::free(text); }
    CString(const CString&) = delete;
    CString& operator=(const CString&) = delete;
    char* text;
};

extern "C" int DoSimulationRunCallback()
{
    CMultipleRun* run = currentLibraryRun.load();
    if (!run) return 0;
    // Nothing may unwind through the library's frames.
    return GuardedExport(0, [run] { return run->LibraryRunCallback(); });
}

std::string Warning(const char* function)
{
    return std::string("Warning : Cannot find the \"") + function + "\" function in the DLL";
}

}  // namespace

std::string CMultipleRun::ResolveLibraryPath() const
{
    std::string name = settings->DllName;
    for (char& c : name)
        if (c == '\\') c = '/';
    std::filesystem::path path(name);
    if (path.is_relative()) {
        std::string folder = libraryFolder;
        if (folder.empty()) folder = std::filesystem::path(host->ExperimentFileName()).parent_path().string();
        if (folder.empty()) folder = std::filesystem::current_path().string();
        path = std::filesystem::path(folder) / path;
    }
    // A name with a '/' is never looked up on the library search path.
    return path.lexically_normal().string();
}

void CMultipleRun::UnloadDll()
{
    if (!externalLibrary) return;
    if (auto terminate = Function<VoidFunction>(externalLibrary, "Terminate")) terminate();
    platform::FreeLibrary(externalLibrary);
    externalLibrary = nullptr;
}

void* CMultipleRun::LoadDll()
{
    UnloadDll();
    if (settings->DllName.empty()) return nullptr;
    const std::string path = ResolveLibraryPath();
    // Native code named by a file: the user sees which one before it first runs.
    if (path != shownLibrary) {
        host->LogText("Loading multiple run library \"" + path + "\"");
        shownLibrary = path;
    }
    std::string error;
    externalLibrary = platform::LoadLibrary(path.c_str(), &error);
    if (!externalLibrary) host->LogError("Cannot load multiple run library \"" + path + "\": " + error);
    return externalLibrary;
}

void CMultipleRun::SetDllName(const std::string& path)
{
    UnloadDll();
    settings->DllName = path;
    LoadDll();
}

int CMultipleRun::InitializeDll()
{
    if (!externalLibrary && !LoadDll()) return 0;
    auto initialize = Function<IntFunction>(externalLibrary, "Initialize");
    if (initialize && initialize() == 0) {
        host->LogError("Initialization of Dll for multiple run failed");
        platform::FreeLibrary(externalLibrary);
        externalLibrary = nullptr;
        return 0;
    }
    return 1;
}

void CMultipleRun::DllReadExperimentData(const std::string& text)
{
    if (!externalLibrary && (!LoadDll() || !InitializeDll())) return;
    if (auto read = Function<ReadFunction>(externalLibrary, "ReadExperimentData")) {
        CString copy(text);
        read(copy.text);
    }
}

void CMultipleRun::DllWriteExperimentData(std::string& text)
{
    auto write = Function<WriteFunction>(externalLibrary, "WriteExperimentData");
    if (!write) return;
    const char* result = write();
    text = result ? result : "";
}

void CMultipleRun::ShowDllSetupDialog(const std::string& path, std::string& text)
{
    SetDllName(path);
    if (!externalLibrary || !InitializeDll()) return;
    DllReadExperimentData(text);
    if (auto show = Function<VoidFunction>(externalLibrary, "ShowSetupDialog")) {
        show();
        DllWriteExperimentData(text);
    }
    UnloadDll();
}

int CMultipleRun::RunDll()
{
    if (currentLibraryRun.load()) {
        host->LogError("There might be a DLL multiple run simulation running, stop this first");
        return 0;
    }
    if (!externalLibrary && (!LoadDll() || !InitializeDll())) return 0;
    auto setCallback = Function<SetCallbackFunction>(externalLibrary, "SetDoSimulationRunCallback");
    if (!setCallback) return 0;
    setCallback(&DoSimulationRunCallback);
    if (auto clear = Function<VoidFunction>(externalLibrary, "ClearSettings"))
        clear();
    else
        host->LogText(Warning("ClearSettings"));
    DllReadExperimentData(settings->dllSettings);
    if (!externalLibrary) return 0;
    if (!settings->parameters.empty()) {
        if (auto add = Function<AddParameterFunction>(externalLibrary, "AddParameter")) {
            for (auto& p : settings->parameters) {
                CString name(p->GetName());
                add(name.text, p->Cell(), p->GetMinimum(), p->GetMaximum());
            }
        } else {
            host->LogText(Warning("AddParameter"));
        }
    }
    if (settings->resultVariable) {
        if (auto set = Function<SetCriterionFunction>(externalLibrary, "SetCriteriumVariable")) {
            // The chosen element, not the variable's first cell.
            CString name(settings->resultVariableName);
            set(name.text, settings->ResultCell());
        } else {
            host->LogText(Warning("SetCriteriumVariable"));
        }
    }
    if (auto start = Function<VoidFunction>(externalLibrary, "StartMultipleRun")) {
        CMultipleRun* expected = nullptr;
        if (!currentLibraryRun.compare_exchange_strong(expected, this)) {
            host->LogError("There might be a DLL multiple run simulation running, stop this first");
            UnloadDll();
            return 0;
        }
        start();
        currentLibraryRun = nullptr;
    } else {
        host->LogError("Cannot find the \"StartMultipleRun\" function in the DLL");
    }
    UnloadDll();
    // The final run shows the library's result, so it stays recorded; after
    // a run that did not finish the series has ended and none is made.
    if (GetSeriesEnd() == 1) RunOnce(1);
    return GetSeriesEnd() == 1 ? 1 : 0;
}

int CMultipleRun::LibraryRunCallback()
{
    for (auto& p : settings->parameters) p->SetValue(p->GetValue());
    ++runCounter;
    if (!settings->resultVariable) return 1;
    // A run that did not finish gives no result and ends the series: the
    // library is told 0 for it and for every run it asks for after it.
    if (!RunOnce(0)) return 0;
    const double* cell = settings->ResultCell();
    if (cell) results.push_back(settings->resultVariable->factor * *cell);
    return 1;
}
