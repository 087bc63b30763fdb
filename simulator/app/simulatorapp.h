#pragma once
// The library's application object: start-up and shut-down of `simulator`,
// the library-wide simulation lock and the help launcher.
//
// The library starts when it is loaded (a static object's constructor) and
// stops when it is unloaded. A loader cannot be told to refuse the library
// from there, so the outcome is kept: SimulatorLibraryInitialised() is false
// when the start failed, and the parts that need the start check it. The
// start runs under the loader's lock, so it starts no thread and waits for
// none (the log's thread comes with its first use).

#include <string>

#include "korvex/version.h"
#include "mycstring.h"
#include "platform/simulationlock.h"

class CSimulatorApp {
public:
    // Registry key and profile name of the application profile. The profile
    // file (platform/profile.h) lives under the same names.
    static constexpr const char* kRegistryKey = "Korvex";
    static constexpr const char* kProfileName = KORVEX_PROFILE_NAME;

    // Sets up the profile names and opens the message log; true. Shows
    // "Windows sockets initialization failed." only where the network layer
    // cannot start (never, on this platform).
    bool InitInstance();
    // Frees what the library keeps (the steps registered below, then the log
    // windows) and ends the model threads still running; 0.
    int ExitInstance();

    const std::string& RegistryKey() const { return registryKey_; }
    const std::string& ProfileName() const { return profileName_; }
    bool Initialised() const { return initialised_; }

private:
    std::string registryKey_;
    std::string profileName_;
    bool initialised_ = false;
};

CSimulatorApp& SimulatorApp();
bool SimulatorLibraryInitialised();

// What the shut-down frees before the log windows, in this order. Each area
// registers its step when it exists; a step runs once per shut-down.
enum class ShutdownStep {
    MaskDllEntries,         // the mask-editor plug-in entries and their libraries
    NumericalValuesDialog,  // the numerical-values dialog
    ScramblerBuffer,        // the text scrambler's output buffer
    UnitsRecords,           // the units database, constants table and GetNth records
    Count
};
using ShutdownFunction = void (*)();
void SetShutdownStep(ShutdownStep step, ShutdownFunction function);

// How long the shut-down waits for model threads to end (real ms).
inline constexpr int kModelThreadShutdownWaitMs = 10000;

// The process-wide lock that lets one simulation step run at a time.
platform::SimulationMutex& GlobalSimulationMutex();

// Help books by number; any other number gives "Korvex.chm".
const char* HelpBookName(int book);
// Opens a help topic of a book of the installation's "Help" folder; 1.
int ShowHelpTopic(const MyCString& topic, int book);
