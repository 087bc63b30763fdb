// Unit switches of a linear sub-system: the plotted runs and the arrays
// are converted in place (frequency Hz <-> rad/s, magnitude dB <-> linear,
// phase degrees <-> radians) and the axes relabelled.
#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>

#include "simulator/linearsystems/linearsubsystem.h"
#include "simulator/plots/axis.h"
#include "simulator/plots/bodeplots.h"
#include "simulator/plots/curve.h"
#include "simulator/plots/nicholsplot.h"
#include "simulator/plots/nyquistplot.h"
#include "simulator/plots/plotmanager.h"
#include "simulator/plots/samplearray.h"
#include "simulator/plots/variabledata.h"

namespace {

constexpr double kPi = std::numbers::pi;

// Axes are found through the id of the curve they belong to, so only the first curve's axis gets
// the label; a plot without curves, or a curve without that axis, is left as it is.
void LabelFirst(GraphPlot& plot, bool xAxis, const char* label)
{
    const Curve* first = plot.GetCurveAt(0);
    if (!first) return;
    if (Axis* a = xAxis ? plot.GetCurveXAxis(first->GetId()) : plot.GetCurveYAxis(first->GetId())) a->SetLabel(label);
}

// Rewrites the samples where they lie, through a const_cast, so the cached range has to be
// recomputed once all runs are done. Missing runs are skipped.
void Transform(VariableData& v, const std::function<double(double)>& f)
{
    for (int r = 0; r < v.GetRunCount(); ++r) {
        SampleArray* run = v.GetRun(r);
        if (!run) continue;
        double* data = const_cast<double*>(run->GetData());
        for (int i = 0; i < run->GetSize(); ++i) data[i] = f(data[i]);
    }
    v.RecomputeMinMax();
}

// Zero and negative values have no logarithm and get the floor constant instead; an amplitude of
// 10 gives 20 dB.
double ToDb(double v) { return v > 0 ? 20 * std::log10(v) : linearsystems::kZeroAmplitudeDb; }
// Values at or below the floor return to exactly 0, so a zero amplitude survives the round trip;
// 20 dB gives 10 to the power 1, which is 10.
double FromDb(double v) { return v <= linearsystems::kZeroAmplitudeDb ? 0.0 : std::pow(10.0, 0.05 * v); }

}  // namespace

// Plots can share a manager and thus the same variable. Each variable is listed once, since the
// callers convert in place and a second pass would apply the factor twice.
std::vector<VariableData*> LinearSubSystem::FrequencyVariables(const char* what) const
{
    std::vector<VariableData*> found;
    const Plot* plots[] = {bodePlot, nyquistPlot, nicholsPlot};
    for (const Plot* p : plots) {
        PlotManager* manager = p ? p->GetOwner() : nullptr;
        VariableData* v = manager ? manager->GetVariableDataList().Find(VariableName(what).c_str()) : nullptr;
        if (v && std::find(found.begin(), found.end(), v) == found.end()) found.push_back(v);
    }
    return found;
}

// The settings must still hold the old units here: a conversion runs only where the requested bit
// differs from them. The new units are not stored by this method.
void LinearSubSystem::ConvertUnits(int unitFlags)
{
    const linearsystems::Units now = Settings().units;
    const int radPerSec = (unitFlags & linearsystems::kRadPerSecBit) ? 1 : 0;
    const int decibels = (unitFlags & linearsystems::kDecibelsBit) ? 1 : 0;
    const int degrees = (unitFlags & linearsystems::kDegreesBit) ? 1 : 0;
    if (radPerSec != (now.radPerSec ? 1 : 0)) ConvertFrequencyUnit(radPerSec);
    if (decibels != (now.decibels ? 1 : 0)) ConvertMagnitudeUnit(decibels);
    if (degrees != (now.degrees ? 1 : 0)) ConvertPhaseUnit(degrees);
}

// The arrays are converted whatever plots are bound, so that the markers
// computed from them afterwards are in the new unit too.
void LinearSubSystem::ConvertFrequencyUnit(int radPerSec)
{
    // 1 Hz becomes about 6.283 rad/s, and the other factor is its reciprocal.
    const double factor = radPerSec ? 2 * kPi : 1 / (2 * kPi);
    for (double& f : response.frequency) f *= factor;
    for (VariableData* v : FrequencyVariables("frequency")) {
        v->Scale(factor);
        v->RecomputeMinMax();
    }
    if (!bodePlot) return;
    const char* label = radPerSec ? "Frequency (rad/sec)" : "Frequency (Hz)";
    LabelFirst(bodePlot->Gain(), true, label);
    LabelFirst(bodePlot->Phase(), true, label);
}

void LinearSubSystem::ConvertMagnitudeUnit(int decibels)
{
    const auto f = decibels ? ToDb : FromDb;
    for (double& a : response.amplitude) a = f(a);
    for (VariableData* v : FrequencyVariables("amplitude")) Transform(*v, f);
    const char* label = decibels ? "Magnitude (dB)" : "Magnitude";
    if (bodePlot) {
        LabelFirst(bodePlot->Gain(), false, label);
        // Decibels are already logarithmic, so they go on a linear axis; the plain magnitude
        // switches the linear flag off.
        bodePlot->Gain().SetYLinear(decibels);
    }
    if (nicholsPlot) {
        LabelFirst(*nicholsPlot, false, label);
        nicholsPlot->SetYLinear(decibels);
    }
}

void LinearSubSystem::ConvertPhaseUnit(int degrees)
{
    // 180 degrees become pi radians, and back.
    const double factor = degrees ? 180 / kPi : kPi / 180;
    for (double& p : response.phase) p *= factor;
    for (VariableData* v : FrequencyVariables("phase")) {
        v->Scale(factor);
        v->RecomputeMinMax();
    }
    const char* label = degrees ? "Phase (deg)" : "Phase (rad)";
    if (bodePlot) {
        LabelFirst(bodePlot->Phase(), false, label);
        bodePlot->Phase().degrees = degrees;
    }
    if (nicholsPlot) {
        // Phase is the horizontal axis in the Nichols plot but the vertical one in the Bode phase
        // plot.
        LabelFirst(*nicholsPlot, true, label);
        // This plot keeps the opposite flag: degrees 1 gives radians 0.
        nicholsPlot->radians = 1 - degrees;
    }
}
