// GraphPlot scaling: autoscale, zoom, pan and the distribution of curves
// into bands. Every change of range goes through the axes; the plot area is
// then reset until the next layout computes it.
#include <algorithm>

#include "simulator/plots/axis.h"
#include "simulator/plots/curve.h"
#include "simulator/plots/graphplot.h"

// The flags of all axes are cleared before any curve is scaled. Curves can share an axis, so
// clearing inside the curve loop would discard what earlier curves had contributed.
void GraphPlot::AutoScale()
{
    for (auto* list : {&xAxes, &yAxes, &zAxes})
        for (Axis* a : *list) a->rangeStarted = 0;
    Axis* shared = SharedYAxis();
    for (Curve* c : curves) c->AutoScaleAxes(shared);
}

void GraphPlot::ZoomInArea(const draw::Rect& selection)
{
    NormalRect s;
    // Sorts the corners, so the selection may be dragged in any direction.
    s.Assign(std::min(selection.left, selection.right), std::min(selection.top, selection.bottom),
             std::max(selection.left, selection.right), std::max(selection.top, selection.bottom));
    const draw::Rect& a = plotArea;
    draw::Rect r{std::max(s.left, a.left), std::max(s.top, a.top), std::min(s.right, a.right),
                 std::min(s.bottom, a.bottom)};
    // An empty overlap passes only as a click: at most 2 pixels each way, starting inside the plot
    // area. A flat drag of 40 by 0 pixels changes nothing.
    if (r.left >= r.right || r.top >= r.bottom) {
        const bool click = s.right - s.left <= 2 && s.bottom - s.top <= 2 && s.left >= a.left && s.left <= a.right &&
                           s.top >= a.top && s.top <= a.bottom;
        if (!click) return;
        r = s.ToRect();
    }
    const int W = a.right - a.left, H = a.bottom - a.top;
    // A selection under 3 pixels grows by a quarter of the plot on each side, clipped to the area.
    // A click at 200 in a width of 400 becomes 100 to 300, the fractions 0.25 to 0.75.
    if (r.right - r.left < 3) {
        r.left = std::max(a.left, r.left - W / 4);
        r.right = std::min(a.right, r.right + W / 4);
    }
    if (r.bottom - r.top < 3) {
        r.top = std::max(a.top, r.top - H / 4);
        r.bottom = std::min(a.bottom, r.bottom + H / 4);
    }
    const double fx0 = W ? double(r.left - a.left) / W : 0.0, fx1 = W ? double(r.right - a.left) / W : 0.0;
    // Pixel rows grow downwards and axis fractions upwards, so the bottom edge gives the lower
    // fraction. With H = 200, rows 50 to 100 become 0.5 to 0.75.
    const double fy0 = H ? 1.0 - double(r.bottom - a.top) / H : 0.0, fy1 = H ? 1.0 - double(r.top - a.top) / H : 0.0;
    for (Axis* x : xAxes) x->ZoomInFraction(fx0, fx1);
    for (Axis* y : yAxes) y->ZoomInFraction(fy0, fy1);
    ResetPlotArea();
}

void GraphPlot::ZoomOut()
{
    for (auto* list : {&xAxes, &yAxes, &zAxes})
        for (Axis* a : *list) a->ZoomOut();
    ResetPlotArea();
}

void GraphPlot::UndoZoomOut(draw::Point)
{
    for (auto* list : {&xAxes, &yAxes})
        for (Axis* a : *list) a->UndoZoomOut(-1);
    ResetPlotArea();
}

void GraphPlot::ZoomNormal()
{
    for (auto* list : {&xAxes, &yAxes, &zAxes})
        for (Axis* a : *list) a->ZoomNormal();
    ResetPlotArea();
}

// Pixels become a fraction of the plot size: 50 of 400 is 0.125. An area without width or height
// is skipped, which avoids a division by zero.
void GraphPlot::Pan(int dx, int dy)
{
    const int W = plotArea.right - plotArea.left, H = plotArea.bottom - plotArea.top;
    if (W > 0)
        for (Axis* x : xAxes) x->Pan(double(dx) / W);
    if (H > 0)
        for (Axis* y : yAxes) y->Pan(double(dy) / H);
    ResetPlotArea();
}

int GraphPlot::DistributeCurves()
{
    // A shared Y axis cannot be split into bands, so nothing is done and 0 is returned.
    if (sharedY || curves.empty()) return 0;
    int visible = 0;
    for (Curve* c : curves) visible += c->IsVisible();
    if (visible == 0) return 0;
    int k = 0;
    // Runs backwards, so the last visible curve gets the lowest band. With four visible curves it
    // takes 0 to 0.25 and the first takes 0.75 to 1. A curve without a Y axis still uses up its
    // band.
    for (auto it = curves.rbegin(); it != curves.rend(); ++it) {
        if (!(*it)->IsVisible()) continue;
        if (Axis* y = (*it)->GetYAxis()) y->SetFractionRange(double(k) / visible, double(k) / visible + 1.0 / visible);
        ++k;
    }
    return 1;
}
