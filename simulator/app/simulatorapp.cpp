#include "simulator/app/simulatorapp.h"

#include <array>
#include <atomic>
#include <mutex>

#include "filehelpers.h"
#include "platform/help.h"
#include "platform/messagebox.h"
#include "simulator/app/messagelog.h"
#include "simulator/app/simulatorthread.h"

namespace {

std::mutex shutdownMutex;
std::array<ShutdownFunction, static_cast<std::size_t>(ShutdownStep::Count)> shutdownSteps{};

}  // namespace

CSimulatorApp& SimulatorApp()
{
    static CSimulatorApp app;
    return app;
}

bool SimulatorLibraryInitialised() { return SimulatorApp().Initialised(); }

void SetShutdownStep(ShutdownStep step, ShutdownFunction function)
{
    std::lock_guard<std::mutex> guard(shutdownMutex);
    shutdownSteps[static_cast<std::size_t>(step)] = function;
}

bool CSimulatorApp::InitInstance()
{
    // The network layer needs no start on this platform, so the refusal
    // "Windows sockets initialization failed." never arises here.
    registryKey_ = kRegistryKey;
    profileName_ = KORVEX_PROFILE_NAME;
    initialised_ = CreateLogWindows();
    return initialised_;
}

int CSimulatorApp::ExitInstance()
{
    std::array<ShutdownFunction, static_cast<std::size_t>(ShutdownStep::Count)> steps;
    {
        std::lock_guard<std::mutex> guard(shutdownMutex);
        steps = shutdownSteps;
    }
    for (ShutdownFunction step : steps)
        if (step) step();
    DestroyLogWindows();
    // Model threads run the library's code: they must end before it is
    // unmapped. The front end normally clears its models first.
    StopAllSimulatorThreads(kModelThreadShutdownWaitMs);
    initialised_ = false;
    return 0;
}

platform::SimulationMutex& GlobalSimulationMutex()
{
    return platform::NamedSimulationMutex(platform::kGlobalSimulationMutexName);
}

const char* HelpBookName(int book)
{
    static const char* const books[] = {"Simulator.chm",       "Animation.chm",         "LinearSystemEditor.chm",
                                        "Bond_Graph.chm",      "Demo.chm",              "Editor.chm",
                                        "GettingStarted.chm",  "LanguageReference.chm", "ModelingTutorial.chm",
                                        "Signal.chm",          "System.chm"};
    if (book >= 1 && book <= 11) return books[book - 1];
    return "Korvex.chm";
}

int ShowHelpTopic(const MyCString& topic, int book)
{
    // The "Help" folder beside the library's folder of the installation.
    MyCString folder;
    GetInstallDirectory(folder);
    std::string path = static_cast<const char*>(folder);
    if (!path.empty() && path.back() != '/') path += '/';
    path += "Help/";
    path += HelpBookName(book);
    platform::ShowHelpTopic(path, static_cast<const char*>(topic));
    return 1;
}

namespace {

// Starts the library when it is loaded and stops it when it is unloaded.
// Constructed after the platform's own statics that the start uses, so it
// is destroyed before them.
struct LibraryLifetime {
    LibraryLifetime() { SimulatorApp().InitInstance(); }
    ~LibraryLifetime() { SimulatorApp().ExitInstance(); }
};

LibraryLifetime lifetime;

}  // namespace
