// The Bode halves with their markers and the BodePlot that holds them.
#include "simulator/plots/bodeplots.h"

#include <algorithm>

#include "simulator/plots/axis.h"
#include "simulator/plots/curve.h"
#include "simulator/plots/grid.h"

// Goes through the first curve's Y data, so it is null while the half has no curve or that curve
// has no Y variable bound; Draw then leaves the markers out.
Axis* BodeGainPlot::MarkerYAxis() const
{
    Curve* first = GetFirstCurve();
    return first ? first->GetYAxis() : nullptr;
}

// Falls back to the half's first Y axis when the first curve has no Y data yet, so the -180 degree
// line can still be drawn. Without any curve the result is null, even if yAxes has an entry.
Axis* BodePhasePlot::MarkerYAxis() const
{
    Curve* first = GetFirstCurve();
    if (!first) return nullptr;
    if (Axis* y = first->GetYAxis()) return y;
    return yAxes.empty() ? nullptr : yAxes[0];
}

// Draws the plain graph first and then puts the markers over it. The two halves share this code
// and differ only through MarkerYAxis, PhaseValues, LabelFormats and ReferenceLines.
void BodeHalfPlot::Draw(draw::DeviceContext& target, const draw::DeviceContext* reference, int layout)
{
    GraphPlot::Draw(target, reference, layout);
    if (layout == 1) return;
    Axis* x = xAxes.empty() ? nullptr : xAxes[0];
    Axis* y = MarkerYAxis();
    // An axis whose minimum equals its maximum has no span to place a marker on, so such a half
    // keeps its curve and shows no markers.
    if (!x || !y || x->GetMinimum() == x->GetMaximum() || y->GetMinimum() == y->GetMaximum()) return;
    const bool yLog = !y->linear;
    MarkerPainter painter(target, reference, markerFont, plotArea);
    // Labels keep off the curves and the lines drawn under them.
    KeepLabelsOffGraph(painter);
    // The areas to avoid are given to the painter before the markers, and DrawMarkers comes last,
    // when both are known.
    for (const draw::Rect& r : ReferenceLines(*y)) painter.KeepSideOf(r);
    const Formats f = LabelFormats();
    // Each marker record carries both a magnitude and a phase; this flag picks the one that is the
    // height in this half. The same margin can therefore be marked in both halves at one
    // frequency.
    const bool phaseY = PhaseValues();
    // Frequencies always sit on the logarithmic scale.
    auto mark = [&](double yValue, double frequency, const std::string& text) {
        painter.MarkerWithin(*x, frequency, true, *y, yValue, yLog, text);
    };
    // The label tells the margin, not the height of the marker: a gain margin of 6 at frequency 10
    // reads "GM=6; freq=10" in the gain half.
    for (const auto& m : markers.gain)
        mark(phaseY ? m.phase : m.magnitude, m.frequency, FormatLabel(f.gain, m.margin, m.frequency));
    for (const auto& m : markers.phase)
        mark(phaseY ? m.phase : m.magnitude, m.frequency, FormatLabel(f.phase, m.margin, m.frequency));
    for (const auto& m : markers.modulus)
        mark(phaseY ? m.phase : m.magnitude, m.frequency, FormatLabel(f.modulus, m.margin, m.frequency));
    // A peak has no margin, so its label repeats the value it is placed at.
    for (const auto& m : peaks)
        mark(phaseY ? m.phase : m.amplitude, m.frequency,
             FormatLabel(f.peak, phaseY ? m.phase : m.amplitude, m.frequency));
    painter.DrawMarkers();
}

// Gives a rectangle one row high for the line that DrawGrid draws, under the same strict test.
// With a plot area from row 20 to 120, row 70 gives the rows 70 to 71, while row 20 or 120 gives
// nothing.
std::vector<draw::Rect> BodePhasePlot::ReferenceLines(const Axis& y) const
{
    std::vector<draw::Rect> lines;
    if (const int row = MinusPiRow(y); row > plotArea.top && row < plotArea.bottom)
        lines.push_back({plotArea.left, row, plotArea.right + 1, row + 1});
    return lines;
}

// Only a degrees value of exactly 1 selects -180; any other value selects -pi. The top row stands
// for "no line" because both callers demand a row strictly below the top.
int BodePhasePlot::MinusPiRow(const Axis& y) const
{
    if (!y.linear) return plotArea.top;
    return MapY(plotArea, y, degrees == 1 ? -180.0 : -3.141592653589793, false);
}

// The base grid comes first, so the dotted line lies over it. A missing or zero-span Y axis ends
// the method before the background mode is touched.
void BodePhasePlot::DrawGrid(draw::DeviceContext& dc, const draw::DeviceContext* reference)
{
    GraphPlot::DrawGrid(dc, reference);
    Axis* y = MarkerYAxis();
    if (!y || y->GetMinimum() == y->GetMaximum()) return;
    // In opaque mode the gaps of a dotted pen are filled with the background colour; transparent
    // mode lets the grid show through them.
    dc.SetBkMode(draw::TRANSPARENT);
    if (y->linear) {
        const int row = MinusPiRow(*y);
        if (row > plotArea.top && row < plotArea.bottom) {
            draw::HGDIOBJ old = dc.SelectObject(draw::CreatePen(draw::PS_DOT, 1, grid->GetGridColor()));
            dc.MoveTo(plotArea.left, row);
            dc.LineTo(plotArea.right, row);
            dc.SelectObject(old);
        }
    }
    dc.SetBkMode(draw::OPAQUE);
}

// Creates and owns both halves, gives each its one curve and makes both frequency axes
// logarithmic. The halves must exist before LayoutHalves, which places them at once.
BodePlot::BodePlot(PlotManager* owner) : GraphPlot(owner), gain(new BodeGainPlot(owner)), phase(new BodePhasePlot(owner))
{
    kind = kBode;
    gain->AddCurve();
    phase->AddCurve();
    gain->SetXLinear(0);
    phase->SetXLinear(0);
    gain->Plot::SetTitle("Gain");
    phase->Plot::SetTitle("Phase");
    LayoutHalves();
    // Its halves, curves and markers have no place in the graph block, so
    // a stored Bode plot would come back as an empty graph: it is left out
    // of experiments and rebuilt by the analysis instead.
    stored = 0;
}

BodePlot::~BodePlot()
{
    delete gain;
    delete phase;
}

// The halves share the middle edge, and an odd height gives the extra row to the phase half. With
// top 10 and bottom 111, mid is 10 + 101 / 2 = 60, so the gain takes 10 to 60 and the phase 60 to
// 111.
void BodePlot::LayoutHalves()
{
    const int mid = rect.top + (rect.bottom - rect.top) / 2;
    gain->SetBounds(rect.left, rect.top, rect.right, mid);
    phase->SetBounds(rect.left, mid, rect.right, rect.bottom);
}

void BodePlot::ClearMarkers()
{
    gain->ClearMarkers();
    phase->ClearMarkers();
}

// A one-time copy between the X axes of the two first curves, not a link: it has to be repeated
// after the gain axis changes. It does nothing until both curves have X data with an axis.
void BodePlot::CopyGainXAxisToPhase()
{
    Curve* g = gain->GetCurveAt(0);
    Curve* p = phase->GetCurveAt(0);
    Axis* from = g ? g->GetXAxis() : nullptr;
    Axis* to = p ? p->GetXAxis() : nullptr;
    if (!from || !to) return;
    to->SetMinimum(from->GetMinimum());
    to->SetMaximum(from->GetMaximum());
    to->SetLabel(from->GetLabel());
    to->SetScaling(from->GetScaling());
}

void BodePlot::SetRect(const draw::Rect& r)
{
    // LayoutHalves reads rect, so the base has to take the new rectangle first.
    GraphPlot::SetRect(r);
    LayoutHalves();
}

// Draw paints only the two halves and never calls the base drawing, so a look setting shows only
// once it has been passed on to them.
void BodePlot::SetBackgroundColor(draw::COLORREF c)
{
    GraphPlot::SetBackgroundColor(c);
    gain->SetBackgroundColor(c);
    phase->SetBackgroundColor(c);
}

void BodePlot::SetUseWindowsDefaultColors(int flag)
{
    Plot::SetUseWindowsDefaultColors(flag);
    gain->SetUseWindowsDefaultColors(flag);
    phase->SetUseWindowsDefaultColors(flag);
}

void BodePlot::SetWindowHandle(platform::HWND w)
{
    gain->SetWindowHandle(w);
    phase->SetWindowHandle(w);
    GraphPlot::SetWindowHandle(w);
}

// A nonzero layout first measures both halves and then trims them to the columns they have in
// common, which keeps equal frequencies above each other.
void BodePlot::Draw(draw::DeviceContext& target, const draw::DeviceContext* reference, int layout)
{
    gain->GetGrid().SetGridColor(grid->GetGridColor());
    phase->GetGrid().SetGridColor(grid->GetGridColor());
    if (layout != 0) {
        draw::Rect g, p;
        gain->ComputeLayout(target, reference, g);
        phase->ComputeLayout(target, reference, p);
        // The overlap of both areas: with the gain at 60 to 400 and the phase at 72 to 396, both
        // become 72 to 396. Each half keeps its own top and bottom.
        const int left = std::max(g.left, p.left), right = std::min(g.right, p.right);
        if (g.left != left || g.right != right) gain->SetPlotArea(draw::Rect{left, g.top, right, g.bottom});
        if (p.left != left || p.right != right) phase->SetPlotArea(draw::Rect{left, p.top, right, p.bottom});
    }
    // The halves get 0 rather than the caller's layout, because with 1 they would return before
    // drawing their markers.
    gain->Draw(target, reference, 0);
    phase->Draw(target, reference, 0);
}

void BodePlot::DrawNewPoints(draw::DeviceContext& dc)
{
    gain->DrawNewPoints(dc);
    phase->DrawNewPoints(dc);
}

// The gain half, being on top, shows the title for the whole diagram. The phase title is emptied
// so that no second one appears in the middle; both replace the titles set by the constructor.
void BodePlot::SetTitle(const std::string& text)
{
    Plot::SetTitle(text);
    gain->SetTitle(text);
    phase->SetTitle("");
}

void BodePlot::SetShowTitle(int flag)
{
    Plot::SetShowTitle(flag);
    gain->SetShowTitle(flag);
    phase->SetShowTitle(0);
}

void BodePlot::AutoScale()
{
    gain->AutoScale();
    phase->AutoScale();
}

void BodePlot::ZoomNormal()
{
    gain->ZoomNormal();
    phase->ZoomNormal();
}

// The gain half is asked first and would win if a point lay in both plot areas. The returned half
// stays owned by this plot.
GraphPlot* BodePlot::HalfAt(draw::Point p)
{
    if (gain->IsInPlotArea(p)) return gain;
    if (phase->IsInPlotArea(p)) return phase;
    return nullptr;
}

void BodePlot::ZoomInArea(const draw::Rect& selection)
{
    // The selection may have been dragged in any direction, so its corners are sorted for the
    // overlap test, while the halves receive the selection as it was drawn.
    const draw::Rect s{std::min(selection.left, selection.right), std::min(selection.top, selection.bottom),
                       std::max(selection.left, selection.right), std::max(selection.top, selection.bottom)};
    for (GraphPlot* half : {static_cast<GraphPlot*>(gain), static_cast<GraphPlot*>(phase)}) {
        const draw::Rect a = half->GetPlotArea();
        const bool overlaps = s.left < a.right && s.right > a.left && s.top < a.bottom && s.bottom > a.top;
        // A half the selection does not overlap gets its own full height with the selected
        // columns, so its Y range is kept. A selection across both halves zooms each of them in
        // both directions.
        half->ZoomInArea(overlaps ? selection : draw::Rect{selection.left, a.top, selection.right, a.bottom});
    }
}

void BodePlot::ZoomOut()
{
    gain->ZoomOut();
    phase->ZoomOut();
}

void BodePlot::UndoZoomOut(draw::Point)
{
    gain->UndoZoomOut(draw::Point{-1, -1});
    phase->UndoZoomOut(draw::Point{-1, -1});
}

const draw::Rect& BodePlot::GetPlotArea() const { return gain->GetPlotArea(); }
// Code that walks these curves sees the gain curves only; the phase curves are reached through
// Phase().
const std::vector<Curve*>& BodePlot::GetCurves() const { return gain->GetCurves(); }
Curve* BodePlot::GetFirstCurve() const { return gain->GetFirstCurve(); }

bool BodePlot::IsInPlotArea(draw::Point p) const
{
    return gain->IsInPlotArea(p) || phase->IsInPlotArea(p);
}

void BodePlot::SetPlotBackgroundColor(draw::COLORREF c)
{
    GraphPlot::SetPlotBackgroundColor(c);
    gain->SetPlotBackgroundColor(c);
    phase->SetPlotBackgroundColor(c);
}

void BodePlot::SetTitleFont(const draw::LOGFONT& font, draw::COLORREF color)
{
    GraphPlot::SetTitleFont(font, color);
    gain->SetTitleFont(font, color);
    phase->SetTitleFont(font, color);
}

void BodePlot::SetValuesFont(const draw::LOGFONT& font, draw::COLORREF color)
{
    GraphPlot::SetValuesFont(font, color);
    gain->SetValuesFont(font, color);
    phase->SetValuesFont(font, color);
}

void BodePlot::SetLabelFont(const draw::LOGFONT& font, draw::COLORREF color)
{
    GraphPlot::SetLabelFont(font, color);
    gain->SetLabelFont(font, color);
    phase->SetLabelFont(font, color);
}

void BodePlot::SetShowXValues(int flag)
{
    GraphPlot::SetShowXValues(flag);
    gain->SetShowXValues(flag);
    phase->SetShowXValues(flag);
}

void BodePlot::SetTitlePosition(int p)
{
    GraphPlot::SetTitlePosition(p);
    gain->SetTitlePosition(p);
    phase->SetTitlePosition(p);
}

void BodePlot::SetUse3DLook(int flag)
{
    GraphPlot::SetUse3DLook(flag);
    gain->SetUse3DLook(flag);
    phase->SetUse3DLook(flag);
}
