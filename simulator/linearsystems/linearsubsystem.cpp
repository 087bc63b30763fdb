/*
 * Ties one linear system to up to five plots and keeps its frequency response. Recalculate brings
 * the markers up to date, then feeds the plots that are bound, with the pole-zero data last. The
 * frequency range comes from the settings or from the system, and a manually scaled Bode axis
 * overrides either. A computed response and one read from a file land in the same member, so each
 * replaces the other. The plots are held as plain pointers and are removed through their managers
 * when the sub-system goes.
 */
#include "simulator/linearsystems/linearsubsystem.h"

#include <cmath>
#include <numbers>
#include <utility>

#include "simulator/linearsystems/bsplinewidth.h"
#include "simulator/plots/axis.h"
#include "simulator/plots/bodeplots.h"
#include "simulator/plots/nicholsplot.h"
#include "simulator/plots/nyquistplot.h"
#include "simulator/plots/plotmanager.h"
#include "simulator/plots/plottables.h"
#include "simulator/plots/polezeroplot.h"

LinearSubSystem::LinearSubSystem(LinearSystemModel* o, std::string n)
    : name(std::move(n)), owner(o), system(std::make_unique<LinearSystem>())
{
    ResetToUnity();
    // Remembering the starting order and root-locus flag gives the first Recalculate something
    // true to compare with, so it rebinds curves only after a real change.
    rememberedOrder = system->GetOrder(2);
    rememberedRootLocus = Settings().calculateRootLocus;
}

LinearSubSystem::LinearSubSystem(std::string n, int allowed)
    : name(std::move(n)), system(std::make_unique<LinearSystem>()), rootLocusAllowed(allowed)
{
    ResetToUnity();
    rememberedOrder = system->GetOrder(2);
}

LinearSubSystem::~LinearSubSystem()
{
    // The pointers are copied and the members cleared before any plot is removed, so code that
    // runs during a removal finds no pointer here to a plot being deleted.
    Plot* bound[] = {stepPlot, bodePlot, nyquistPlot, nicholsPlot, poleZeroPlot};
    stepPlot = nullptr;
    bodePlot = nullptr;
    nyquistPlot = nullptr;
    nicholsPlot = nullptr;
    poleZeroPlot = nullptr;
    for (Plot* p : bound) {
        PlotManager* manager = p ? p->GetOwner() : nullptr;
        if (!manager) continue;
        // The table entry goes with the plot, so its handle becomes invalid
        // instead of pointing at a deleted plot.
        GraphPlotTable.Release(GraphPlotTable.IndexOf(p));
        manager->RemovePlot(p);
    }
}

void LinearSubSystem::ResetToUnity()
{
    // One coefficient each makes the system 1/1, a constant gain of 1.
    double one[] = {1.0}, alsoOne[] = {1.0};
    system->SetTransferPolynoms(one, alsoOne, 0, 0);
}

// The method is cast unchecked, so the caller must pass a value of c2dTransformMethod.
int LinearSubSystem::SetSampleTime(double h, int method)
{
    return system ? system->SetSampleTime(h, static_cast<c2dTransformMethod>(method)) : 0;
}

double LinearSubSystem::GetSampleTime() { return system ? system->GetSampleTime() : 0.0; }

int LinearSubSystem::IsDiscrete() { return system ? system->IsDiscrete() : 0; }

// A full pass also recomputes the step response and may rebind the pole-zero curves; otherwise
// only markers and plot data are renewed.
void LinearSubSystem::Recalculate(int full)
{
    const linearsystems::AnalysisSettings s = Settings();
    RecomputeMarkers();
    if (full) CalculateStepResponse();
    if (bodePlot) PushBodeData(s.units);
    if (nyquistPlot) PushNyquistData();
    if (nicholsPlot) PushNicholsData(s.units);
    const int order = system->GetOrder(2);
    // A change of order, say from 2 to 3, or of the root-locus flag calls for other curves. They
    // must be bound before PushPoleZeroData fills them.
    if (full && poleZeroPlot && (order != rememberedOrder || s.calculateRootLocus != rememberedRootLocus))
        BindPoleZeroCurves(ShowsRootLocus(s));
    rememberedOrder = order;
    rememberedRootLocus = s.calculateRootLocus;
    PushPoleZeroData();
}

// On false the four outputs are untouched, so the caller's own range stands.
bool LinearSubSystem::ManualBodeRange(const linearsystems::Units& units, double& lo, double& hi, double& pmin,
                                      double& pmax) const
{
    if (!bodePlot) return false;
    const Axis* x = bodePlot->Gain().GetCurveXAxis(0);
    if (!x || x->GetScaling() != Axis::Manual) return false;
    // The axis is in display units, the range in log10 of rad/s: 1 to 100 Hz becomes about 6.28 to
    // 628, so lo is about 0.8 and hi about 2.8.
    const double toRad = units.radPerSec ? 1.0 : 2 * std::numbers::pi;
    const double minimum = x->GetMinimum() * toRad, maximum = x->GetMaximum() * toRad;
    // The logarithms need positive limits; written this way the test also turns away NaN.
    if (!(minimum > 0) || !(maximum > 0)) return false;
    lo = std::log10(minimum);
    hi = std::log10(maximum);
    // Equal limits mean no phase window to the unwrapping, which is what remains when the phase
    // plot has no y axis.
    pmin = pmax = 0;
    if (const Axis* y = bodePlot->Phase().GetCurveYAxis(0)) {
        const double toRadians = units.degrees ? std::numbers::pi / 180 : 1.0;
        pmin = y->GetMinimum() * toRadians;
        pmax = y->GetMaximum() * toRadians;
    }
    return true;
}

int LinearSubSystem::CalculateFrequencyResponse()
{
    linearsystems::FrequencyResponse computed;
    const int computedOk = ComputeFrequencyResponse(computed);
    // A stopped calculation keeps the previous response. A failed one also returns 0, but replaces
    // the response with empty arrays.
    if (computedOk < 0) return 0;
    response = std::move(computed);
    return computedOk;
}

int LinearSubSystem::ComputeFrequencyResponse(linearsystems::FrequencyResponse& into)
{
    into.Clear();
    if (!HasFrequencyPlot()) return 0;
    const linearsystems::AnalysisSettings s = Settings();
    double lo = 0, hi = 0, pmin = 0, pmax = 0;
    // Both limits must be positive to count. From 0.1 to 100 gives lo = -1 and hi = 2; those three
    // decades would make 3001 points, below 5000, so 10000 are used.
    if (!s.automaticRange && s.minimumFrequency > 0 && s.maximumFrequency > 0) {
        lo = std::log10(s.minimumFrequency);
        hi = std::log10(s.maximumFrequency);
    } else {
        system->DetermineFrequencyRange(lo, hi);
    }
    const bool manual = ManualBodeRange(s.units, lo, hi, pmin, pmax);
    return linearsystems::CalculateFrequencyResponse(*system, lo, hi, s.units, into, manual, pmin, pmax);
}

void LinearSubSystem::RecomputeMarkers()
{
    const linearsystems::AnalysisSettings s = Settings();
    RecomputeMarkers(s.units, s.markers);
}

// The loader empties response before reading, so after a failure the caller has to calculate it
// again to get the system's own data back.
int LinearSubSystem::LoadFreqGainPhase(const std::string& path)
{
    return linearsystems::LoadFreqGainPhase(path, Settings().units, response);
}

int LinearSubSystem::LoadFreqRealImag(const std::string& path)
{
    return linearsystems::LoadFreqRealImag(path, Settings().units, response);
}

int LinearSubSystem::CalculateMinimumBSplineWidth(double* width, std::string& report)
{
    // Cleared before the checks, so an early return leaves no old report behind.
    report.clear();
    if (!width || !system) return 0;
    return linearsystems::MinimumBSplineWidth(*system, *width, report);
}
