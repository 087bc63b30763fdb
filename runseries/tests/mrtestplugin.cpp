// A multiple-run library for the host's tests: logs every call with its
// arguments and, in StartMultipleRun, writes a scripted series of values
// into the first parameter before each run. Built three times: with plain
// names, with underscore names only, and without the optional functions.
#include <cstdio>
#include <string>
#include <vector>

#define API extern "C" __attribute__((visibility("default")))

#if defined(MRTEST_UNDERSCORE)
// Turns NAME(Initialize) into _Initialize. The MrTest functions do not use NAME, so a test finds
// them under the same names in every build.
#define NAME(x) _##x
#else
#define NAME(x) x
#endif

namespace {
int (*callback)() = nullptr;
struct Param {
    double* value;
    double min, max;
};
std::vector<Param> params;
double* criterion = nullptr;
std::string log, settings;
std::vector<double> script;
int initializeResult = 1;

void Log(const std::string& line) { log += line + "\n"; }
// Its callers are all in the block that MRTEST_MISSING leaves out, so that build has no use for
// it.
[[maybe_unused]] std::string Num(double v)
{
    char t[64];
    std::snprintf(t, sizeof t, "%g", v);
    return t;
}
}  // namespace

// The pointer is into the live log and may become invalid at the next logged call, so callers copy
// the text at once.
API const char* MrTestLog() { return log.c_str(); }
// Needed because the globals keep their values for as long as the library stays loaded, across
// several loads by the host.
API void MrTestReset()
{
    log.clear();
    settings.clear();
    script.clear();
    params.clear();
    callback = nullptr;
    criterion = nullptr;
    initializeResult = 1;
}
API void MrTestSetScript(const double* values, int n) { script.assign(values, values + n); }
API void MrTestSetInitializeResult(int r) { initializeResult = r; }

#if !defined(MRTEST_MISSING)
API int NAME(Initialize)()
{
    Log("Initialize");
    return initializeResult;
}
API void NAME(ClearSettings)()
{
    Log("ClearSettings");
    params.clear();
}
API void NAME(AddParameter)(const char* name, double* value, double min, double max)
{
    // -999 in the log stands for a null cell.
    Log(std::string("AddParameter ") + name + " " + Num(value ? *value : -999) + " " + Num(min) + " " + Num(max));
    params.push_back({value, min, max});
}
API void NAME(SetCriteriumVariable)(const char* name, double* value)
{
    Log(std::string("SetCriteriumVariable ") + name + " " + Num(value ? *value : -999));
    criterion = value;
}
API void NAME(StartMultipleRun)()
{
    Log("StartMultipleRun");
    for (double v : script) {
        // Writes the raw value without regard to the range. The log line reads the cell again
        // after the callback, so it shows what the host made of it: a 5 with maximum 3 logs p0 3.
        if (!params.empty() && params[0].value) *params[0].value = v;
        // -1 marks a missing callback. A result of 0 does not end the loop; the remaining values
        // are still tried.
        const int r = callback ? callback() : -1;
        Log("run " + Num(v) + " -> " + std::to_string(r) + " p0 " + Num(params.empty() ? 0 : *params[0].value) +
            " crit " + Num(criterion ? *criterion : -999));
    }
}
API void NAME(ShowSetupDialog)() { Log("ShowSetupDialog"); }
#endif

API void NAME(Terminate)() { Log("Terminate"); }
API void NAME(SetDoSimulationRunCallback)(int (*f)())
{
    Log("SetDoSimulationRunCallback");
    callback = f;
}
API void NAME(ReadExperimentData)(const char* text)
{
    Log(std::string("ReadExperimentData ") + text);
    settings = text;
}
API const char* NAME(WriteExperimentData)()
{
    Log("WriteExperimentData");
    settings += "+written";
    // Points into the library's own string, so the host must copy it before the settings change or
    // the library is unloaded.
    return settings.c_str();
}
