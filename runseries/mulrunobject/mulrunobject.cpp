/*
 * Keeps raw pointers to the host's cells, which must outlive their use here, and writes parameter
 * cells only after clamping.
 */
#include "runseries/mulrunobject/mulrunobject.h"

#include "platform/messagebox.h"

void OptimizationParameter::SetValue(double v)
{
    if (v < minimum) v = minimum;
    if (v > maximum) v = maximum;
    if (value) *value = v;
}

void MulRunObject::ShowSetupDialog()
{
    platform::MessageBox("No setup Dialog present for this method", "Error", platform::MB_OK);
}

void MulRunObject::StartMultipleRun()
{
    if (runCallback) runCallback();
}

void MulRunObject::AddParameter(const char* name, double* value, double minimum, double maximum)
{
    // A null name is stored as empty text, since std::string cannot be built from null.
    parameters.push_back(std::make_unique<OptimizationParameter>(name ? name : "", value, minimum, maximum));
}

void MulRunObject::SetCriteriumVariable(const char* name, double* value)
{
    criterionName = name ? name : "";
    criterion = value;
}
