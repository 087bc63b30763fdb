// Histogram bars: counting and drawing.
#include "simulator/plots/histogram.h"

#include <algorithm>
#include <cmath>

#include "platform/profile.h"
#include "simulator/plots/axis.h"
#include "simulator/plots/curvedata.h"
#include "simulator/plots/grid.h"
#include "simulator/plots/plotmanager.h"
#include "simulator/plots/samplearray.h"

// Runs ReadDefaults here because the base constructor cannot reach this class's override.
Histogram::Histogram(PlotManager* owner) : GraphPlot(owner)
{
    kind = kHistogram;
    stored = 0;
    Histogram::ReadDefaults();
}

// The histogram owns the CurveData that SetVariable allocates; before the first binding it is
// null, which delete accepts.
Histogram::~Histogram() { delete data; }

void Histogram::ReadDefaults()
{
    GraphPlot::ReadDefaults();
    barColor = static_cast<draw::COLORREF>(platform::GetProfileInt("Histogram", "BarColor", 255));
    lineColor = static_cast<draw::COLORREF>(platform::GetProfileInt("Histogram", "LineColor", 0));
    // Only the upper end is limited. Zero or a negative number from the profile passes through, so
    // ComputeBars and Draw both test for it.
    numberOfBars = std::min(platform::GetProfileInt("Histogram", "NumberOfBars", 20), kMaxBars);
}

void Histogram::WriteDefaults()
{
    platform::WriteProfileInt("Histogram", "BarColor", static_cast<int>(barColor));
    platform::WriteProfileInt("Histogram", "LineColor", static_cast<int>(lineColor));
    platform::WriteProfileInt("Histogram", "NumberOfBars", numberOfBars);
}

// Puts the name on the first X axis, then swaps the data binding. Without an owner there is no
// variable list, so only the axis changes. The counts stay as they were until ComputeBars or
// AutoScale runs.
void Histogram::SetVariable(const std::string& name, double* live)
{
    DeleteUnusedAxes(xAxes);
    if (xAxes.empty())
        xAxes.push_back(NewAxis(name, "XLinear"));
    else
        xAxes[0]->SetLabel(name);
    if (!owner) return;
    VariableDataList& list = owner->GetVariableDataList();
    // Acquired before the old binding goes, so the same variable keeps its runs.
    CurveData* bound = new CurveData(&list, list.Acquire(name.c_str(), live));
    delete data;
    data = bound;
}

void Histogram::SetNumberOfBars(int n)
{
    numberOfBars = std::min(n, kMaxBars);
    // Draw takes the bar width from numberOfBars but loops over counts, so the two must change
    // together.
    ComputeBars();
}

// With 20 bars, a linear range of 2 to 10 gives a width of 0.4, and a log range of 1 to 10000
// gives 0.2 decades. Callers make sure numberOfBars is positive. A variable with one constant
// value still returns true, with width 0.
bool Histogram::BarGeometry(double& minimum, double& maximum, double& width, bool log) const
{
    VariableData* v = data ? data->GetVariableData() : nullptr;
    if (!v || !v->GetMinimum(minimum) || !v->GetMaximum(maximum)) return false;
    width = log ? (std::log10(maximum) - std::log10(minimum)) / numberOfBars : (maximum - minimum) / numberOfBars;
    return true;
}

void Histogram::ComputeBars()
{
    // Cleared before the checks, so any early return leaves no bars and AutoScale then leaves the
    // Y axis alone.
    counts.clear();
    if (!data || numberOfBars <= 0) return;
    Axis* x = GetXAxis();
    double minimum, maximum, width;
    if (!x || !BarGeometry(minimum, maximum, width, !x->linear)) return;
    const bool log = !x->linear;
    counts.assign(numberOfBars, 0);
    SampleArray* run = data->GetRun(0);
    if (!run) return;
    for (int i = 0; i < run->GetSize(); ++i) {
        const double v = run->GetData()[i];
        const double d = log ? std::log10(v) - std::log10(minimum) : v - minimum;
        const double q = d / width;
        // What cannot be binned (zero width, log of v <= 0, NaN) goes first.
        int bar = 0;
        // With a range of 0 to 10 in 20 bars, 3.7 gives q = 7.4 and bar 7. The maximum itself
        // gives q = 20, one past the end, and is counted in bar 19. Comparing before the cast also
        // keeps a huge q out of the int conversion.
        if (std::isfinite(q) && q > 0) bar = q >= numberOfBars ? numberOfBars - 1 : static_cast<int>(std::trunc(q));
        ++counts[std::min(bar, numberOfBars - 1)];
    }
}

void Histogram::AutoScale()
{
    // Counted first, since the Y range below comes from the highest bar.
    ComputeBars();
    if (Axis* x = GetXAxis(); x && data) data->AutoScaleAxis(x);
    if (!yAxes.empty() && !counts.empty()) {
        yAxes[0]->SetMinimum(0);
        // Leaves a fifth of headroom: a highest count of 50 gives an axis up to 60.
        yAxes[0]->SetMaximum(1.2 * *std::max_element(counts.begin(), counts.end()));
    }
}

void Histogram::Draw(draw::DeviceContext& target, const draw::DeviceContext* reference, int)
{
    Plot::Draw(target, reference, 1);
    draw::Rect ignored;
    ComputeLayout(target, reference, ignored);
    target.FillSolidRect(plotArea, plotAreaColor);
    draw::Rect area = plotArea;
    Layout(area, target, reference);
    Axis* x = GetXAxis();
    Axis* y = yAxes.empty() ? nullptr : yAxes[0];
    // The counts are read on the left edge; a count axis at the X value 0
    // would stand in the middle of the bars and stick out above them.
    grid->Draw(plotArea, target, sharedY ? Grid::kZeroRowOnly : 0, x, y);
    // The background and grid are already drawn, so a histogram without data still shows an empty
    // plot.
    if (numberOfBars <= 0 || !data || !x || !y) return;
    const bool xLog = !x->linear;
    if (xLog && (x->GetMinimum() <= 0 || x->GetMaximum() <= 0)) return;
    if (!y->linear && (y->GetMinimum() <= 0 || y->GetMaximum() <= 0)) return;
    double minimum, maximum, w;
    if (!BarGeometry(minimum, maximum, w, xLog)) return;
    // A constant variable has width 0 and all its samples in bar 0. Borrowing the width from the
    // axis makes that bar visible: value 5 on an axis from 0 to 10 with 20 bars is drawn from 5 to
    // 5.5.
    if (w == 0 || !std::isfinite(w)) {
        w = xLog ? (std::log10(x->GetMaximum()) - std::log10(x->GetMinimum())) / numberOfBars
                 : (x->GetMaximum() - x->GetMinimum()) / numberOfBars;
        if (w == 0 || !std::isfinite(w)) w = 1;
    }
    const draw::Rect& a = plotArea;
    auto px = [&](double v) {
        const double f = xLog ? (std::log10(v) - std::log10(x->GetMinimum())) /
                                    (std::log10(x->GetMaximum()) - std::log10(x->GetMinimum()))
                              : (v - x->GetMinimum()) / (x->GetMaximum() - x->GetMinimum());
        return a.left + static_cast<int>((a.right - a.left) * f);
    };
    // Pixels grow downwards, so heights are subtracted from the bottom: count 30 on an axis of 0
    // to 60 in an area 200 pixels high lies 100 above it.
    auto py = [&](double v) {
        return a.bottom -
               static_cast<int>((a.bottom - a.top) * (v - y->GetMinimum()) / (y->GetMaximum() - y->GetMinimum()));
    };
    draw::HGDIOBJ oldPen = target.SelectObject(draw::CreatePen(draw::PS_SOLID, 1, lineColor));
    // The null brush makes Rectangle draw only the outline, leaving the colour from FillRect
    // visible.
    draw::HGDIOBJ oldBrush = target.SelectStockObject(draw::NULL_BRUSH);
    draw::HGDIOBJ fill = draw::CreateSolidBrush(barColor);
    const double logMin = xLog ? std::log10(minimum) : 0;
    for (std::size_t i = 0; i < counts.size(); ++i) {
        // Log edges step evenly in the exponent: from minimum 1 with w = 0.2, bar 5 runs from 10
        // to about 15.8.
        double x0 = xLog ? std::pow(10.0, logMin + i * w) : minimum + i * w;
        double x1 = xLog ? std::pow(10.0, logMin + (i + 1) * w) : x0 + w;
        // Cuts bars to the visible X range; one wholly outside collapses to zero width and is
        // skipped.
        x0 = std::clamp(x0, x->GetMinimum(), x->GetMaximum());
        x1 = std::clamp(x1, x->GetMinimum(), x->GetMaximum());
        if (x0 == x1) continue;
        // Bars stand on zero, or on the axis minimum when that is positive. On an axis from 10 to
        // 60 a count of 4 gets base and top 10 and is not drawn.
        double base = y->GetMinimum() > 0 ? y->GetMinimum() : 0;
        double top = std::max<double>(counts[i], y->GetMinimum());
        base = std::min(base, y->GetMaximum());
        top = std::min(top, y->GetMaximum());
        if (top == base) continue;
        const draw::Rect bar{px(x0), py(top), px(x1), py(base)};
        target.FillRect(bar, fill);
        target.Rectangle(bar.left, bar.top, bar.right, bar.bottom);
    }
    target.SelectObject(oldBrush);
    target.SelectObject(oldPen);
}
