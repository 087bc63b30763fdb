// The plots of a linear sub-system: curve binding, data loading by
// recorded-variable name, axis labels for the units, and markers.
#include <string>

#include "simulator/linearsystems/linearsubsystem.h"
#include "simulator/linearsystems/plotmarkersink.h"
#include "simulator/plots/axis.h"
#include "simulator/plots/bodeplots.h"
#include "simulator/plots/curve.h"
#include "simulator/plots/nicholsplot.h"
#include "simulator/plots/nyquistplot.h"
#include "simulator/plots/plotmanager.h"
#include "simulator/plots/polezeroplot.h"
#include "simulator/plots/samplearray.h"

namespace {

constexpr int kNoLine = Curve::kNoLine;

// The id of the curve at position 0; one is added to a plot without curves
// when asked, else -1.
int FirstCurveId(GraphPlot& plot, bool add)
{
    if (plot.GetCurves().empty()) {
        if (!add) return -1;
        plot.AddCurve();
    }
    // The id is looked up by position because the first curve need not have a particular id.
    Curve* c = plot.GetCurveAt(0);
    return c ? c->GetId() : -1;
}

void LabelFirstCurve(GraphPlot& plot, const char* x, const char* y)
{
    // Never adds a curve: a plot without one is left unlabelled, and a null text leaves that axis
    // as it is.
    const int id = FirstCurveId(plot, false);
    if (id < 0) return;
    if (Axis* a = x ? plot.GetCurveXAxis(id) : nullptr) a->SetLabel(x);
    if (Axis* a = y ? plot.GetCurveYAxis(id) : nullptr) a->SetLabel(y);
}

const char* FrequencyLabel(const linearsystems::Units& u) { return u.radPerSec ? "Frequency (rad/sec)" : "Frequency (Hz)"; }
const char* MagnitudeLabel(const linearsystems::Units& u) { return u.decibels ? "Magnitude (dB)" : "Magnitude"; }
const char* PhaseLabel(const linearsystems::Units& u) { return u.degrees ? "Phase (deg)" : "Phase (rad)"; }

}  // namespace

// Binding the same plot again changes nothing, so a title or scaling altered since then survives.
// Null only drops the pointer. Curves are bound to variable names here, and the data arrives under
// those names separately.
void LinearSubSystem::SetStepResponsePlot(GraphPlot* plot)
{
    if (plot == stepPlot) return;
    stepPlot = plot;
    if (!plot) return;
    const int id = FirstCurveId(*plot, true);
    if (id < 0) return;
    plot->SetXVariable(id, VariableName("time"), nullptr);
    plot->SetYVariable(id, VariableName("y"), nullptr);
    if (Axis* x = plot->GetCurveXAxis(id)) x->SetScaling(Axis::ClipToBounds);
    plot->SetShowTitle(1);
    plot->SetTitle(name + " : Step Response");
}

void LinearSubSystem::SetBodePlot(BodePlot* plot)
{
    // Both halves share the frequency variable and differ only in what they show on the y axis.
    if (plot == bodePlot) return;
    bodePlot = plot;
    if (!plot) return;
    const struct {
        GraphPlot* half;
        const char* y;
    } halves[] = {{&plot->Gain(), "amplitude"}, {&plot->Phase(), "phase"}};
    for (const auto& h : halves) {
        const int id = FirstCurveId(*h.half, true);
        // A half that yields no curve is skipped, and the other one is still bound.
        if (id < 0) continue;
        h.half->SetXVariable(id, VariableName("frequency"), nullptr);
        h.half->SetYVariable(id, VariableName(h.y), nullptr);
        if (Axis* x = h.half->GetCurveXAxis(id)) x->SetScaling(Axis::ClipToBounds);
    }
    plot->SetShowTitle(1);
    plot->SetTitle(name + " : Bode Plot");
}

namespace {

// The first curve shows x against y; a second one carries the frequency
// as values only, so that the frequency of a point can be read.
void BindLocus(GraphPlot& plot, const std::string& x, const std::string& y, const std::string& frequency,
               const std::string& title)
{
    // Unlike the step and Bode plots, a locus plot must already have its first curve; without one,
    // neither variables nor title are set.
    const int id = FirstCurveId(plot, false);
    if (id < 0) return;
    plot.SetXVariable(id, x, nullptr);
    plot.SetYVariable(id, y, nullptr);
    const int extra = plot.AddCurve();
    if (Curve* c = extra > 0 ? plot.GetCurve(extra) : nullptr) {
        plot.SetYVariable(extra, frequency, nullptr);
        // Without x data the curve holds only its y values, and without a line it does not draw a
        // stray frequency trace.
        c->DeleteXData();
        c->SetLineStyle(kNoLine);
    }
    plot.SetShowTitle(1);
    plot.SetTitle(title);
}

}  // namespace

void LinearSubSystem::SetNyquistPlot(NyquistPlot* plot)
{
    if (plot == nyquistPlot) return;
    nyquistPlot = plot;
    if (plot)
        BindLocus(*plot, VariableName("Re"), VariableName("Im"), VariableName("frequency"), name + " : Nyquist Diagram");
}

void LinearSubSystem::SetNicholsPlot(NicholsPlot* plot)
{
    if (plot == nicholsPlot) return;
    nicholsPlot = plot;
    if (plot)
        BindLocus(*plot, VariableName("phase"), VariableName("amplitude"), VariableName("frequency"),
                  name + " : Nichols Chart");
}

// Compares addresses only, so the plot is not dereferenced and may be of a type this sub-system
// does not use.
int LinearSubSystem::ShowsPlot(const Plot* plot) const
{
    if (!plot) return 0;
    return plot == stepPlot || plot == bodePlot || plot == nyquistPlot || plot == nicholsPlot || plot == poleZeroPlot;
}

// Drops the reference without touching the plot itself, so that later pushes and marker updates
// pass it by. The comparisons are independent, and a null argument must leave early because it
// would match the unbound slots.
void LinearSubSystem::ForgetPlot(const Plot* plot)
{
    if (!plot) return;
    if (plot == stepPlot) stepPlot = nullptr;
    if (plot == bodePlot) bodePlot = nullptr;
    if (plot == nyquistPlot) nyquistPlot = nullptr;
    if (plot == nicholsPlot) nicholsPlot = nullptr;
    if (plot == poleZeroPlot) poleZeroPlot = nullptr;
}

// Works from the response as it stands, so the response has to be computed first. Old markers are
// removed before new ones are added, otherwise each call would pile up another set. Plots that are
// not bound are passed on as null.
void LinearSubSystem::RecomputeMarkers(const linearsystems::Units& units, const linearsystems::MarkerFlags& flags)
{
    linearsystems::PlotMarkerSink sink(bodePlot, nyquistPlot, nicholsPlot);
    sink.ClearMarkers();
    linearsystems::AddMarkers(response, units, flags, sink);
}

void LinearSubSystem::Load(Plot* plot, const char* what, const std::vector<double>& values) const
{
    Load(plot, VariableName(what), values);
}

// Writes the values to the data list of the plot's manager under the variable's name, not to a
// curve. They reach the curves that were bound to the same name, so the names here and in the
// Set...Plot methods must agree.
void LinearSubSystem::Load(Plot* plot, const std::string& variable, const std::vector<double>& values) const
{
    PlotManager* manager = plot ? plot->GetOwner() : nullptr;
    if (!manager) return;
    // If the array refuses a value, the loop stops and the values gathered so far are still
    // loaded.
    SampleArray column;
    for (double v : values)
        if (!column.Add(v)) break;
    manager->GetVariableDataList().ReadData(variable.c_str(), column);
}

void LinearSubSystem::PushFrequencyData() { PushFrequencyData(Settings().units); }

// The null checks belong here: the three methods called below dereference their plot without
// testing it.
void LinearSubSystem::PushFrequencyData(const linearsystems::Units& units)
{
    if (bodePlot) PushBodeData(units);
    if (nyquistPlot) PushNyquistData();
    if (nicholsPlot) PushNicholsData(units);
}

// Units affect labels and scaling only; the response is loaded as it stands and must already be in
// those units.
void LinearSubSystem::PushBodeData(const linearsystems::Units& units)
{
    Load(bodePlot, "frequency", response.frequency);
    Load(bodePlot, "amplitude", response.amplitude);
    Load(bodePlot, "phase", response.phase);
    LabelFirstCurve(bodePlot->Gain(), FrequencyLabel(units), MagnitudeLabel(units));
    LabelFirstCurve(bodePlot->Phase(), FrequencyLabel(units), PhaseLabel(units));
    // The phase plot is told its unit as well as being labelled with it, so the two must change
    // together.
    bodePlot->Phase().degrees = units.degrees;
    bodePlot->Gain().SetXLinear(0);
    bodePlot->Phase().SetXLinear(0);
    // Decibels are already logarithmic and need a linear axis; a plain magnitude gets a
    // logarithmic one. Phase is linear in either unit.
    bodePlot->Gain().SetYLinear(units.decibels);
    bodePlot->Phase().SetYLinear(1);
}

void LinearSubSystem::PushNyquistData()
{
    // Real and imaginary parts do not depend on the chosen units, so this method takes none and
    // leaves the labels alone.
    Load(nyquistPlot, "frequency", response.frequency);
    Load(nyquistPlot, "Re", response.re);
    Load(nyquistPlot, "Im", response.im);
    nyquistPlot->SetXLinear(1);
    nyquistPlot->SetYLinear(1);
}

void LinearSubSystem::PushNicholsData(const linearsystems::Units& units)
{
    Load(nicholsPlot, "frequency", response.frequency);
    Load(nicholsPlot, "amplitude", response.amplitude);
    Load(nicholsPlot, "phase", response.phase);
    // Phase runs along x here and magnitude along y, the reverse of neither Bode half, which both
    // have frequency on x.
    LabelFirstCurve(*nicholsPlot, PhaseLabel(units), MagnitudeLabel(units));
    // This flag has the opposite sense of units.degrees: degrees set gives 0, degrees clear gives
    // 1.
    nicholsPlot->radians = units.degrees ? 0 : 1;
    nicholsPlot->SetXLinear(1);
    nicholsPlot->SetYLinear(units.decibels);
}

