// GraphPlot drawing (full and incremental) and hit tests.
#include "simulator/plots/axis.h"
#include "simulator/plots/curve.h"
#include "simulator/plots/graphplot.h"
#include "simulator/plots/grid.h"
#include "simulator/plots/plotmarkers.h"

// Paints the graph from back to front: background, axis texts, grid, then curves, since the area
// fill would cover lines drawn before it. A full draw recomputes the layout only when `layout` is
// 1. The two incremental methods let each curve draw its own points and fall back to a full draw
// with layout when a curve returns nonzero. The hit tests pass the curves the same plot area and
// shared Y axis as the drawing does, so both work from the same scaling.
void GraphPlot::Draw(draw::DeviceContext& target, const draw::DeviceContext* reference, int layout)
{
    Plot::Draw(target, reference, layout);
    if (layout == 1) {
        draw::Rect ignored;
        ComputeLayout(target, reference, ignored);
    }
    target.FillSolidRect(plotArea, plotAreaColor);
    draw::Rect area = plotArea;
    Layout(area, target, reference);
    DrawGrid(target, reference);
    DrawCurves(target);
}

void GraphPlot::DrawGrid(draw::DeviceContext& dc, const draw::DeviceContext*)
{
    // The grid follows the Y axis of the first curve, and gets null for an axis that does not
    // exist.
    Curve* first = GetFirstCurve();
    grid->Draw(plotArea, dc, sharedY, xAxes.empty() ? nullptr : xAxes[0], first ? first->GetYAxis() : nullptr);
}

void GraphPlot::KeepLabelsOffGraph(MarkerPainter& painter) const
{
    painter.SetBackground(plotAreaColor);
    Axis* shared = SharedYAxis();
    for (const Curve* c : curves)
        for (const auto& run : c->LinePixels(plotArea, shared)) painter.OccupyPolyline(run);
    // The zero lines come with the grid of a shared Y axis (see DrawGrid).
    Curve* first = GetFirstCurve();
    Axis* y = first ? first->GetYAxis() : nullptr;
    if (sharedY && !xAxes.empty() && y)
        for (const draw::Rect& r : Grid::ZeroLineBands(plotArea, *xAxes[0], *y)) painter.KeepSideOf(r);
}

void GraphPlot::DrawCurves(draw::DeviceContext& dc)
{
    const draw::COLORREF background = dc.SetBkColor(plotAreaColor);
    Axis* shared = SharedYAxis();
    for (Curve* c : curves) c->Draw(plotArea, shared, dc);
    dc.SetBkColor(background);
}

void GraphPlot::DrawNewPoints(draw::DeviceContext& dc)
{
    const draw::COLORREF background = dc.SetBkColor(plotAreaColor);
    Axis* shared = SharedYAxis();
    int redraw = 0;
    // `|=` lets each curve draw even after an earlier one has asked for a redraw; `||` would skip
    // the rest.
    for (Curve* c : curves) redraw |= c->DrawNewPoints(plotArea, shared, dc);
    dc.SetBkColor(background);
    if (redraw) Draw(dc, nullptr, 1);
}

void GraphPlot::DrawLastPoints(int n, draw::DeviceContext& dc)
{
    const draw::COLORREF background = dc.SetBkColor(plotAreaColor);
    Axis* shared = SharedYAxis();
    int redraw = 0;
    for (Curve* c : curves) redraw |= c->DrawLastPoints(n, plotArea, shared, dc);
    dc.SetBkColor(background);
    if (redraw) Draw(dc, nullptr, 1);
}

int GraphPlot::FindClosestPoint(draw::Point p, draw::Point& pixel, int& curveId, int& run) const
{
    Axis* shared = SharedYAxis();
    long long best = -1;
    int sample = -1;
    curveId = -1;
    for (Curve* c : curves) {
        draw::Point candidate;
        int candidateRun = 0;
        const int found = c->FindClosestSample(plotArea, shared, p, candidate, candidateRun);
        if (found < 0) continue;
        // Widened before subtracting, so that large offsets cannot overflow: 50000 squared is
        // 2500000000, past a 32-bit int.
        const long long dx = static_cast<long long>(candidate.x) - p.x, dy = static_cast<long long>(candidate.y) - p.y;
        const long long d = dx * dx + dy * dy;
        // On equal distances the earlier curve stays: 3 and 4 pixels off give 25, and a later 25
        // is passed over.
        if (best >= 0 && d >= best) continue;
        best = d;
        sample = found;
        pixel = candidate;
        curveId = c->GetId();
        run = candidateRun;
    }
    return sample;
}

int GraphPlot::GetCurvePoint(int run, int position, int sample, draw::Point& pixel) const
{
    Curve* c = GetCurveAt(position);
    // `position` is an index in the curve list, not a curve id.
    if (!c || sample < 0) return 0;
    return c->GetSamplePoint(plotArea, SharedYAxis(), sample, run, pixel);
}
