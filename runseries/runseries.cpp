// The exports of runseries: the multiple-run library interface on one
// library-wide method object. No C++ exception leaves these functions.
#include <memory>
#include <new>

#include "runseries/quasinewtonoptimizer.h"

#define RUNSERIES_API extern "C" __attribute__((visibility("default")))

namespace {
std::unique_ptr<MulRunObject> object;
}

RUNSERIES_API int Initialize()
{
    object.reset();
    // A failure is reported as one, so the host does not run without object.
    object.reset(new (std::nothrow) QuasiNewtonOptimizer);
    return object ? 1 : 0;
}

RUNSERIES_API int Terminate()
{
    object.reset();
    return 1;
}

RUNSERIES_API void ClearSettings()
{
    if (object) object->ClearSettings();
}

RUNSERIES_API void SetDoSimulationRunCallback(RunCallback callback)
{
    if (object) object->SetDoSimulationRunCallback(callback);
}

RUNSERIES_API void AddParameter(const char* name, double* value, double minimum, double maximum)
{
    try {
        if (object) object->AddParameter(name, value, minimum, maximum);
    } catch (...) {
    }
}

RUNSERIES_API void SetCriteriumVariable(const char* name, double* value)
{
    try {
        if (object) object->SetCriteriumVariable(name, value);
    } catch (...) {
    }
}

RUNSERIES_API void StartMultipleRun()
{
    try {
        if (object) object->StartMultipleRun();
    } catch (...) {
    }
}

RUNSERIES_API void ShowSetupDialog()
{
    if (object) object->ShowSetupDialog();
}

RUNSERIES_API const char* WriteExperimentData() { return object ? object->WriteExperimentData() : nullptr; }

RUNSERIES_API int ReadExperimentData(const char* text) { return object ? object->ReadExperimentData(text) : 0; }
