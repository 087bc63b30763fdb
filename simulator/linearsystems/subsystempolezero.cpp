// The pole-zero plot of a linear sub-system: poles and zeros as points, or
// the root locus under unity feedback (one curve per branch, the gains as
// values of one more curve) with the branches' real-axis crossings.
#include <cstdio>
#include <string>

#include "simulator/linearsystems/linearsubsystem.h"
#include "simulator/plots/axis.h"
#include "simulator/plots/curve.h"
#include "simulator/plots/polezeroplot.h"

namespace {

constexpr int kSolidLine = 0;

// For a sub-system called P, what = ReLocus and k = 0 give "P ReLocus[0]". Binding and loading
// both build their names here, and they must match for a branch to find its data.
std::string Indexed(const std::string& name, const char* what, int k)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%s[%d]", what, k);
    return name + " " + buffer;
}

// A null text leaves the axis label untouched, unlike an empty one, which replaces it.
void Label(GraphPlot& plot, int id, const char* x, const char* y)
{
    if (Axis* a = x ? plot.GetCurveXAxis(id) : nullptr) a->SetLabel(x);
    if (Axis* a = y ? plot.GetCurveYAxis(id) : nullptr) a->SetLabel(y);
}

// The gains along the locus ride on a curve of their own, values only.
void AddValuesCurve(GraphPlot& plot, const std::string& variable)
{
    const int id = plot.AddCurve();
    Curve* c = id > 0 ? plot.GetCurve(id) : nullptr;
    if (!c) return;
    plot.SetYVariable(id, variable, nullptr);
    c->DeleteXData();
    c->SetLineStyle(Curve::kNoLine);
}

}  // namespace

// The current settings decide between points and root locus at the time of binding; a later change
// of that choice needs BindPoleZeroCurves again.
void LinearSubSystem::SetPoleZeroPlot(PoleZeroPlot* plot)
{
    if (plot == poleZeroPlot) return;
    poleZeroPlot = plot;
    if (plot) BindPoleZeroCurves(ShowsRootLocus(Settings()));
}

// Can be called repeatedly: it cuts the plot back to its first curve and then builds the set for
// the chosen mode. The plot must bring at least one curve, or nothing is bound.
void LinearSubSystem::BindPoleZeroCurves(int rootLocus)
{
    PoleZeroPlot* plot = poleZeroPlot;
    if (!plot || plot->GetCurves().empty()) return;
    plot->ResetCurveIds();
    while (plot->GetCurves().size() > 1) plot->DeleteCurve(plot->GetCurves().back());
    Curve* first = plot->GetCurveAt(0);
    const int firstId = first->GetId();
    if (!rootLocus) {
        plot->SetXVariable(firstId, VariableName("RePoleZero"), nullptr);
        plot->SetYVariable(firstId, VariableName("ImPoleZero"), nullptr);
    } else {
        // The first curve is reused as branch 0, so the hidden line that PushPoleZeroData sets in
        // point mode has to be turned back on.
        first->SetLineStyle(kSolidLine);
        first->SetTickStyle(Curve::kNoTick);
    }
    plot->SetShowTitle(1);
    plot->SetTitle(name + " : Pole Zero Plot");
    if (!rootLocus) return;
    // A root locus has one branch per pole; with three poles the existing curve and two new ones
    // carry indices 0 to 2.
    const int branches = system->GetNrPoles();
    for (int k = 0; k < branches; ++k) {
        const int id = k == 0 ? firstId : plot->AddCurve();
        // A branch whose curve could not be made is skipped, and the others keep their own index.
        if (id < 0 || !plot->GetCurve(id)) continue;
        plot->SetXVariable(id, Indexed(name, "ReLocus", k), nullptr);
        plot->SetYVariable(id, Indexed(name, "ImLocus", k), nullptr);
        if (k == 0)
            Label(*plot, id, "Re", "Im");
        else
            Label(*plot, id, nullptr, "");
    }
    // Added after the branches, so it does not take the place of the first curve.
    AddValuesCurve(*plot, VariableName("K"));
}

void LinearSubSystem::PushPoleZeroData()
{
    const linearsystems::AnalysisSettings s = Settings();
    PushPoleZeroData(s.plantDiscrete, ShowsRootLocus(s));
}

// Without a root-locus argument the plot is filled in point mode, whatever the settings say.
void LinearSubSystem::PushPoleZeroData(int discrete) { PushPoleZeroData(discrete, 0); }

void LinearSubSystem::PushPoleZeroData(int discrete, int rootLocus)
{
    PoleZeroPlot* plot = poleZeroPlot;
    if (!plot) return;
    std::vector<Complex> poles, zeros;
    std::vector<double> re, im;
    // Poles go first and zeros after them into one common pair of columns, while the two separate
    // lists keep them apart for the plot. A missing array or a null entry is passed over.
    for (auto [from, to] : {std::pair{system->GetPoles(), &poles}, std::pair{system->GetZeros(), &zeros}})
        for (int i = 0; from && i < from->GetSize(); ++i)
            if (const Complex* c = (*from)[i]) {
                to->push_back(*c);
                re.push_back(c->re);
                im.push_back(c->im);
            }
    if (!rootLocus) {
        Load(plot, "RePoleZero", re);
        Load(plot, "ImPoleZero", im);
        if (Curve* first = plot->GetCurveAt(0)) {
            Label(*plot, first->GetId(), "Re", "Im");
            // The curve itself stays invisible in this mode; the poles and zeros are given to the
            // plot separately below.
            first->SetLineStyle(Curve::kNoLine);
            first->SetTickStyle(Curve::kNoTick);
        }
    }
    // Done in both modes, so a root locus also receives the system's poles and zeros.
    plot->SetPolesAndZeros(poles, zeros);
    plot->SetXLinear(1);
    plot->SetYLinear(1);
    plot->SetDiscrete(discrete);
    if (!rootLocus) return;
    MyCArray<MyCArray<Complex*>*> branches;
    MyCArray<double> gains, crossings;
    // If the calculation fails, the locus variables and crossings are not updated, but the poles
    // and zeros above are already in place.
    if (system->CalculateRootLocus(branches, gains, crossings)) {
        plot->SetRealAxisCrossings(std::vector<double>(crossings.GetData(), crossings.GetData() + crossings.GetSize()));
        for (int k = 0; k < branches.GetSize(); ++k) {
            std::vector<double> x, y;
            if (const MyCArray<Complex*>* branch = branches[k])
                for (int i = 0; i < branch->GetSize(); ++i)
                    if (const Complex* c = (*branch)[i]) {
                        x.push_back(c->re);
                        y.push_back(c->im);
                    }
            Load(plot, Indexed(name, "ReLocus", k), x);
            Load(plot, Indexed(name, "ImLocus", k), y);
        }
        Load(plot, VariableName("K"), std::vector<double>(gains.GetData(), gains.GetData() + gains.GetSize()));
    }
    // Runs after failure too. The values were copied into vectors before this point, so nothing
    // loaded above refers to these arrays.
    system->ClearRootLocusArray(branches, gains, crossings);
}
