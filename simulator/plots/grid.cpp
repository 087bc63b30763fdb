/*
 * Draws the grid lines, zero lines and frame of a plot area from the ranges and ticks of its axes.
 * Draw chooses linear or decade lines for each axis, then lays the zero lines and the frame over
 * them. Ticks are fractions of the area's width or height; RoundPixel turns them into pixels,
 * counted from the left edge for x and upwards from the bottom for y. The line helpers use
 * whatever pen is selected in the device context, so each step that changes the pen has to put the
 * former one back.
 */
#include "simulator/plots/grid.h"

#include <cmath>
#include <vector>

#include "simulator/plots/axis.h"

using draw::COLORREF;
using draw::DeviceContext;
using draw::Rect;

// NaN becomes 0 and large values are clamped, because converting a double outside the range of int
// is undefined behaviour.
int RoundPixel(double v)
{
    if (std::isnan(v)) return 0;
    const double r = std::round(v);
    if (r > 2147483646.0) return 2147483646;
    if (r < -2147483646.0) return -2147483646;
    return static_cast<int>(r);
}

namespace {

// A line between two points, along x (vertical false) or along y.
void Segment(DeviceContext& dc, bool vertical, int at, int from, int to)
{
    if (vertical) {
        dc.MoveTo(at, from);
        dc.LineTo(at, to);
    } else {
        dc.MoveTo(from, at);
        dc.LineTo(to, at);
    }
}

// A full line across the area at a position, or marks of `mark` pixels at
// both edges.
void GridLine(DeviceContext& dc, const Rect& area, bool vertical, int at, bool full, int mark)
{
    const int lo = vertical ? area.top : area.left;
    const int hi = vertical ? area.bottom : area.right;
    if (full) {
        Segment(dc, vertical, at, lo, hi);
    } else {
        Segment(dc, vertical, at, lo, lo + mark);
        // The second mark runs back from the far edge, so both marks point into the area.
        Segment(dc, vertical, at, hi, hi - mark);
    }
}

}  // namespace

Grid::Grid()
{
    frame[0] = draw::GetSysColor(draw::COLOR_BTNSHADOW);
    frame[1] = draw::GetSysColor(draw::COLOR_3DDKSHADOW);
    frame[2] = draw::GetSysColor(draw::COLOR_BTNHIGHLIGHT);
    frame[3] = draw::GetSysColor(draw::COLOR_3DLIGHT);
}

void Grid::SetGridColor(COLORREF color) { gridColor = color; }

void Grid::SetLineColor(COLORREF color) { lineColor = color; }

// Halves each channel and lifts it by 127, giving a paler shade between 127 and 254 that cannot
// overflow. A red of 166 becomes 83 + 127 = 210.
COLORREF Grid::GetMinorColor() const
{
    return draw::RGB(draw::GetRValue(gridColor) / 2 + 127, draw::GetGValue(gridColor) / 2 + 127,
                     draw::GetBValue(gridColor) / 2 + 127);
}

void Grid::SetFrameColors(COLORREF c)
{
    // The button face colour has matching system shades; for other backgrounds the shades are
    // computed below.
    if (c == draw::GetSysColor(draw::COLOR_BTNFACE)) {
        frame[0] = draw::GetSysColor(draw::COLOR_BTNSHADOW);
        frame[1] = draw::GetSysColor(draw::COLOR_3DDKSHADOW);
        frame[2] = draw::GetSysColor(draw::COLOR_BTNHIGHLIGHT);
        frame[3] = draw::GetSysColor(draw::COLOR_3DLIGHT);
        return;
    }
    // The outer shadow is half of each channel and the outer highlight goes halfway to 255: 200
    // gives 100 and 227. The inner shadow is black and the inner highlight is the background
    // itself.
    const int r = draw::GetRValue(c), g = draw::GetGValue(c), b = draw::GetBValue(c);
    frame[0] = draw::RGB(r / 2, g / 2, b / 2);
    frame[1] = 0;
    frame[2] = draw::RGB(r + (255 - r) / 2, g + (255 - g) / 2, b + (255 - b) / 2);
    frame[3] = c;
}

void Grid::Draw(const Rect& area, DeviceContext& dc, int zeroLines, Axis* x, Axis* y)
{
    draw::HGDIOBJ previous;
    draw::HGDIOBJ gridPen = draw::CreatePen(draw::PS_SOLID, 1, gridColor);
    // With the grid off, the edge marks are drawn in the pen the caller had selected.
    if (showGrid) previous = dc.SelectObject(gridPen);

    // Decades need both axes present and this one logarithmic. A missing axis goes to LinearLines,
    // which then spaces the lines evenly.
    if (x && y && !x->linear)
        DecadeLines(area, dc, *x, true);
    else
        LinearLines(area, dc, x, true);
    if (x && y && !y->linear)
        DecadeLines(area, dc, *y, false);
    else
        LinearLines(area, dc, y, false);

    // Follows the grid so that the zero lines lie on top of it. With kZeroRowOnly the last
    // argument is false and the vertical line is left out.
    if (zeroLines && x && y) ZeroLines(area, dc, *x, *y, zeroLines != kZeroRowOnly);
    Frame(area, dc);
    if (previous) dc.SelectObject(previous);
}

void Grid::LinearLines(const Rect& area, DeviceContext& dc, Axis* axis, bool vertical)
{
    const int width = vertical ? area.right - area.left : area.bottom - area.top;
    auto position = [&](double f) {
        return vertical ? area.left + RoundPixel(width * f) : area.bottom - RoundPixel(width * f);
    };
    if (axis) {
        // A range of no width gives no lines.
        if (axis->GetMinimum() == axis->GetMaximum()) return;
        std::vector<double> ticks;
        axis->GetTicks(ticks);
        for (double f : ticks) GridLine(dc, area, vertical, position(f), showGrid, 3);
        return;
    }
    // Without an axis the area is cut into n equal parts, and only the inner borders are drawn: n
    // = 10 on 400 pixels gives nine lines, 40 apart. The setters keep n at 1 or more, and 1 draws
    // nothing.
    const int n = vertical ? xTicks : yTicks;
    for (int k = 1; k < n; ++k) {
        const double offset = static_cast<double>(k) * width / n;
        const int at = vertical ? RoundPixel(offset + area.left) : RoundPixel(area.bottom - offset);
        GridLine(dc, area, vertical, at, showGrid, 3);
    }
}

void Grid::DecadeLines(const Rect& area, DeviceContext& dc, Axis& axis, bool vertical)
{
    const double lo = axis.GetMinimum(), hi = axis.GetMaximum();
    // Both ends must be positive for the logarithm and must lie in different decades: 2 to 8 draws
    // nothing, 5 to 20 does. The negated test also turns away NaN.
    if (!(lo > 0.0 && hi > 0.0) || std::floor(std::log10(lo)) == std::floor(std::log10(hi))) return;
    std::vector<double> ticks;
    axis.GetTicks(ticks);
    if (ticks.size() < 2) return;
    const int width = vertical ? area.right - area.left : area.bottom - area.top;
    // Pixel length of one decade, taken from the first two ticks, which are treated as one decade
    // apart. Ticks at 0.25 and 0.5 on 400 pixels give 100.
    const double s = (ticks[1] - ticks[0]) * width;
    const int low = vertical ? area.left : area.top;
    const int high = vertical ? area.right : area.bottom;

    draw::HGDIOBJ minorPen = draw::CreatePen(draw::PS_SOLID, 1, GetMinorColor());
    // The pen selected on entry serves for the decade lines; it is not created here.
    draw::HGDIOBJ majorPen = dc.GetCurrentObject(draw::ObjectKind::Pen);
    auto decade = [&](double startOffset) {
        for (int i = 1; i <= 9; ++i) {
            // Places the multiples 1 to 9 within the decade. With s = 100, the line for 2 stands
            // 30 pixels after the one for 1.
            const double offset = std::log10(static_cast<double>(i)) * s + startOffset;
            const int at = vertical ? RoundPixel(area.left + offset) : RoundPixel(area.bottom - offset);
            // The outer decades can reach beyond the area, so lines on or past its edges are
            // dropped.
            if (at <= low || at >= high) continue;
            dc.SelectObject(i == 1 ? majorPen : minorPen);
            GridLine(dc, area, vertical, at, showGrid, i == 1 ? 6 : 3);
        }
    };
    // The decade before the first tick, then one from every tick.
    decade(RoundPixel(width * ticks[0]) - s);
    for (double f : ticks) decade(RoundPixel(width * f));
    // Each decade ends with the minor pen selected; without this the next axis would take that pen
    // for its major lines.
    dc.SelectObject(majorPen);
}

namespace {

// Column of the vertical zero line and row of the horizontal one; false
// when the axis's range does not hold 0 strictly.
bool ZeroColumn(const Rect& area, const Axis& x, int& x0)
{
    // The strict comparison leaves out a zero that falls on the edge, and also guarantees a
    // divisor above 0 below.
    if (!(x.GetMinimum() < 0.0 && 0.0 < x.GetMaximum())) return false;
    x0 = area.left - RoundPixel((area.right - area.left) * x.GetMinimum() / (x.GetMaximum() - x.GetMinimum()));
    return true;
}

bool ZeroRow(const Rect& area, const Axis& y, int& y0)
{
    if (!(y.GetMinimum() < 0.0 && 0.0 < y.GetMaximum())) return false;
    // Adding the negative offset moves up from the bottom edge, as pixel rows count downwards.
    y0 = area.bottom + RoundPixel((area.bottom - area.top) * y.GetMinimum() / (y.GetMaximum() - y.GetMinimum()));
    return true;
}

}  // namespace

void Grid::ZeroLines(const Rect& area, DeviceContext& dc, Axis& x, Axis& y, bool column)
{
    draw::HGDIOBJ linePen = draw::CreatePen(draw::PS_SOLID, 1, lineColor);
    draw::HGDIOBJ previous = dc.SelectObject(linePen);
    const int width = area.right - area.left, height = area.bottom - area.top;
    int x0, y0;
    if (column && ZeroColumn(area, x, x0)) {
        dc.MoveTo(x0, area.top);
        dc.LineTo(x0, area.bottom);
        std::vector<double> ticks;
        y.GetTicks(ticks);
        for (double f : ticks) {
            const int at = area.bottom - RoundPixel(height * f);
            // LineTo leaves out its end point, so x0 + 4 makes the tick reach x0 + 3, 7 pixels in
            // all. Near an edge the side that would touch it is cut off.
            dc.MoveTo(x0 - 3 > area.left ? x0 - 3 : x0, at);
            dc.LineTo(x0 + 3 < area.right ? x0 + 4 : x0, at);
        }
    }
    if (ZeroRow(area, y, y0)) {
        dc.MoveTo(area.left, y0);
        dc.LineTo(area.right, y0);
        std::vector<double> ticks;
        x.GetTicks(ticks);
        for (double f : ticks) {
            const int at = area.left + RoundPixel(width * f);
            dc.MoveTo(at, y0 - 3 > area.top ? y0 - 3 : y0);
            dc.LineTo(at, y0 + 3 < area.bottom ? y0 + 4 : y0);
        }
    }
    dc.SelectObject(previous);
}

std::vector<Rect> Grid::ZeroLineBands(const Rect& area, const Axis& x, const Axis& y)
{
    std::vector<Rect> bands;
    int at;
    // The band is as wide as the tick marks: 3 pixels on either side of the line, with right and
    // bottom bounds exclusive, hence the + 4 and + 1.
    if (ZeroColumn(area, x, at)) bands.push_back({at - 3, area.top, at + 4, area.bottom + 1});
    if (ZeroRow(area, y, at)) bands.push_back({area.left, at - 3, area.right + 1, at + 4});
    return bands;
}

void Grid::Frame(const Rect& a, DeviceContext& dc)
{
    const bool plain = !use3DLook || dc.IsPrinting() || dc.Kind() == draw::DeviceKind::Printer ||
                       dc.Kind() == draw::DeviceKind::Metafile;
    if (plain) {
        draw::HGDIOBJ pen = draw::CreatePen(draw::PS_SOLID, 1, lineColor);
        draw::HGDIOBJ previous = dc.SelectObject(pen);
        // The first corner is repeated at the end because Polyline does not close the figure
        // itself.
        const draw::Point corners[5] = {{a.left, a.top}, {a.right, a.top}, {a.right, a.bottom}, {a.left, a.bottom},
                                        {a.left, a.top}};
        dc.Polyline(corners, 5);
        dc.SelectObject(previous);
        return;
    }
    // The rows follow the order of the frame colours: shadows along the left and top, highlights
    // along the bottom and right, which makes the area look sunken. All of them lie 1 or 2 pixels
    // outside the area, clear of its contents.
    const draw::Point lines[4][3] = {
        {{a.left - 2, a.bottom + 1}, {a.left - 2, a.top - 2}, {a.right + 1, a.top - 2}},
        {{a.left - 1, a.bottom}, {a.left - 1, a.top - 1}, {a.right, a.top - 1}},
        {{a.left - 2, a.bottom + 2}, {a.right + 2, a.bottom + 2}, {a.right + 2, a.top - 2}},
        {{a.left - 1, a.bottom + 1}, {a.right + 1, a.bottom + 1}, {a.right + 1, a.top - 1}},
    };
    draw::HGDIOBJ previous;
    for (int i = 0; i < 4; ++i) {
        draw::HGDIOBJ old = dc.SelectObject(draw::CreatePen(draw::PS_SOLID, 1, frame[i]));
        // Only the first selection returns the caller's pen; the later ones return the frame pen
        // of the round before.
        if (i == 0) previous = old;
        dc.Polyline(lines[i], 3);
    }
    dc.SelectObject(previous);
}
