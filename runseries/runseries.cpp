// The exports of runseries: the multiple-run library interface on one
// library-wide method object. No C++ exception leaves these functions.
#include <memory>
#include <new>

#include "exportguard.h"
#include "runseries/quasinewtonoptimizer.h"

#define RUNSERIES_API extern "C" __attribute__((visibility("default")))

namespace {
std::unique_ptr<MulRunObject> object;

// The library has no log of its own: a caught error gives the neutral result.
void Ignore(const char*) {}
}

RUNSERIES_API int Initialize()
{
    return kvx::GuardExport(0, Ignore, [] {
        object.reset();
        // A failure is reported as one, so the host does not run without object.
        object.reset(new (std::nothrow) QuasiNewtonOptimizer);
        return object ? 1 : 0;
    });
}

RUNSERIES_API int Terminate()
{
    kvx::GuardExport(Ignore, [] { object.reset(); });
    return 1;
}

RUNSERIES_API void ClearSettings()
{
    kvx::GuardExport(Ignore, [] {
        if (object) object->ClearSettings();
    });
}

RUNSERIES_API void SetDoSimulationRunCallback(RunCallback callback)
{
    kvx::GuardExport(Ignore, [&] {
        if (object) object->SetDoSimulationRunCallback(callback);
    });
}

RUNSERIES_API void AddParameter(const char* name, double* value, double minimum, double maximum)
{
    kvx::GuardExport(Ignore, [&] {
        if (object) object->AddParameter(name, value, minimum, maximum);
    });
}

RUNSERIES_API void SetCriteriumVariable(const char* name, double* value)
{
    kvx::GuardExport(Ignore, [&] {
        if (object) object->SetCriteriumVariable(name, value);
    });
}

RUNSERIES_API void StartMultipleRun()
{
    kvx::GuardExport(Ignore, [&] {
        if (object) object->StartMultipleRun();
    });
}

RUNSERIES_API void ShowSetupDialog()
{
    kvx::GuardExport(Ignore, [] {
        if (object) object->ShowSetupDialog();
    });
}

RUNSERIES_API const char* WriteExperimentData()
{
    return kvx::GuardExport(static_cast<const char*>(nullptr), Ignore,
                            []() -> const char* { return object ? object->WriteExperimentData() : nullptr; });
}

RUNSERIES_API int ReadExperimentData(const char* text)
{
    return kvx::GuardExport(0, Ignore, [&] { return object ? object->ReadExperimentData(text) : 0; });
}
