// The pole-zero plot: its zoom range, grid and markers.
#include "simulator/plots/polezeroplot.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "platform/profile.h"
#include "simulator/plots/axis.h"
#include "simulator/plots/curve.h"
#include "simulator/plots/grid.h"
#include "simulator/plots/plotmanager.h"
#include "simulator/plots/plotmarkers.h"

PoleZeroPlot::PoleZeroPlot(PlotManager* owner) : GraphPlot(owner), labelFont(CreateMarkerFont())
{
    kind = kPoleZero;
    SetXLinear(1);
    SetYLinear(1);
    title = "Pole-Zero Plot";
    // By now the thickness has its initial 1, which therefore stays when the profile has no entry.
    PoleZeroPlot::ReadDefaults();
}

void PoleZeroPlot::ReadDefaults()
{
    GraphPlot::ReadDefaults();
    thickness = platform::GetProfileInt("PoleZeroPlot", "PoleZeroThickness", thickness);
}

void PoleZeroPlot::WriteDefaults()
{
    GraphPlot::WriteDefaults();
    platform::WriteProfileInt("PoleZeroPlot", "PoleZeroThickness", thickness);
}

// Replaces both lists but leaves the axes alone; the range follows the new points only when
// AutoScale runs next.
void PoleZeroPlot::SetPolesAndZeros(const std::vector<Complex>& p, const std::vector<Complex>& z)
{
    poles = p;
    zeros = z;
}

// Every curve with this id gets the variable, and all of them share the first X axis, which is
// created here only if the plot has none. An unknown id or a plot without an owner changes
// nothing.
void PoleZeroPlot::SetXVariable(int id, const std::string& name, double* live)
{
    if (!GetCurve(id) || !owner) return;
    VariableDataList& list = owner->GetVariableDataList();
    for (Curve* c : curves)
        if (c->GetId() == id) c->SetXVariable(list, name, live);
    if (xAxes.empty()) xAxes.push_back(NewAxis(name, "XLinear"));
    for (Curve* c : curves)
        if (c->GetId() == id) c->SetXAxis(xAxes[0]);
}

void PoleZeroPlot::ZoomNormal()
{
    GraphPlot::ZoomNormal();
    AutoScale();
}

void PoleZeroPlot::Draw(draw::DeviceContext& target, const draw::DeviceContext* reference, int layout)
{
    // Set again at each drawing, so curves added since the last one have it as well.
    for (Curve* c : curves) c->arrow = 1;
    GraphPlot::Draw(target, reference, layout);
}

// Fits the axes around the origin, the poles and zeros and the real-axis crossings, after the base
// class has scaled them. The base range matters still: it is the first entry on each zoom stack
// and the range a fixed axis keeps.
void PoleZeroPlot::AutoScale()
{
    GraphPlot::AutoScale();
    if (xAxes.empty() || yAxes.empty()) return;
    Axis& X = *xAxes[0];
    Axis& Y = *yAxes[0];
    // Comes before the early return below, so fixed axes also start over with just their current
    // range on the stack.
    for (Axis* a : {&X, &Y}) {
        a->ClearZoomStacks();
        a->PushCurrentRange();
    }
    auto fixed = [](const Axis& a) { return a.GetScaling() == Axis::Manual || a.GetScaling() == Axis::ClipToBounds; };
    // With only one axis fixed the fit goes on, and apply leaves that axis out.
    if (fixed(X) && fixed(Y)) return;
    double xmin = 0, xmax = 0, ymin = 0, ymax = 0;
    if (!poles.empty()) {
        xmin = xmax = poles[0].re;
        ymin = ymax = poles[0].im;
        for (const auto* list : {&poles, &zeros})
            for (const Complex& c : *list) {
                xmin = std::min(xmin, c.re), xmax = std::max(xmax, c.re);
                ymin = std::min(ymin, c.im), ymax = std::max(ymax, c.im);
            }
    }
    for (double c : crossings) xmin = std::min(xmin, c), xmax = std::max(xmax, c);
    // From here on xmin is below 0 and xmax above it, which the fit below relies on. Points from 1
    // to 4 give xmin -1; if all lie at 0 on the real axis with ymax 3 it is -3; with no points at
    // all it is -1, and the next line then makes xmax 0.25.
    if (xmin >= 0) xmin = xmax > 0 ? -0.25 * xmax : (ymax > 0 ? -ymax : -1);
    if (xmax <= 0) xmax = -0.25 * xmin;
    double x0, x1, y0, y1;
    // The larger extent sets the scale of both axes, with a fifth added as margin. Poles at -1 +
    // 10i and -1 - 10i give xmin -1, xmax 0.25 and T = -10, so x runs from -12 to 2.5 and y from
    // -12 to 12. The other branch does the same for points that reach further right.
    if (xmin < -xmax) {
        const double T = std::min(xmin, ymin);
        x0 = 1.2 * T;
        x1 = -0.25 * T > xmax ? -0.25 * T : 1.2 * xmax;
        y0 = 1.2 * T;
        y1 = -1.2 * T;
    } else {
        const double S = std::max(xmax, ymax);
        x0 = -0.25 * S < xmin ? -0.25 * S : 1.2 * xmin;
        x1 = 1.2 * S;
        y0 = -1.2 * S;
        y1 = 1.2 * S;
    }
    // Zooming out steps through 2, 4 and 8 times the fitted range.
    auto apply = [](Axis& a, double lo, double hi) {
        if (a.GetScaling() != Axis::Post && a.GetScaling() != Axis::Automatic) return;
        // The widest range is pushed first so that the double range ends on top. A fitted -12 to
        // 2.5 pushes -96 to 20, -48 to 10 and -24 to 5; the fitted range itself is then set but
        // not pushed.
        for (double f : {8.0, 4.0, 2.0}) {
            a.SetMaximum(f * hi);
            a.SetMinimum(f * lo);
            a.PushCurrentRange();
        }
        a.SetMaximum(hi);
        a.SetMinimum(lo);
    };
    apply(X, x0, x1);
    apply(Y, y0, y1);
}

namespace {

// Pixel column of a value, rounded to the nearest: on an axis from -10 to 10 over columns 100 to
// 300, the value 5 gives 250. The axis must not have equal ends, which DrawGrid checks before it
// gets here.
int GridX(const draw::Rect& a, const Axis& x, double v)
{
    return a.left + static_cast<int>(std::trunc((v - x.GetMinimum()) / (x.GetMaximum() - x.GetMinimum()) *
                                                    (a.right - a.left) +
                                                0.5));
}

// Counts up from the bottom edge, because pixel rows grow downwards while the axis grows upwards.
int GridY(const draw::Rect& a, const Axis& y, double v)
{
    return a.bottom - static_cast<int>(std::trunc((v - y.GetMinimum()) / (y.GetMaximum() - y.GetMinimum()) *
                                                      (a.bottom - a.top) +
                                                  0.5));
}

// Whether the segment from a to b passes through the rectangle (Liang-
// Barsky clipping of the segment to it).
bool Crosses(draw::Point a, draw::Point b, const draw::Rect& r)
{
    // t0 to t1 is the part of the segment still inside the edges tested so far, as fractions of
    // its length.
    double t0 = 0, t1 = 1;
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double p[] = {-dx, dx, -dy, dy};
    const double q[] = {static_cast<double>(a.x - r.left), static_cast<double>(r.right - a.x),
                        static_cast<double>(a.y - r.top), static_cast<double>(r.bottom - a.y)};
    for (int i = 0; i < 4; ++i) {
        // Parallel to this pair of edges: the segment is either outside for good or not limited by
        // it. A segment of no length has all four p at 0 and so becomes a test of a single point,
        // edges included.
        if (p[i] == 0) {
            if (q[i] < 0) return false;
            continue;
        }
        const double t = q[i] / p[i];
        // A negative p means the segment enters across this edge, a positive one that it leaves.
        // From (0,5) to (10,5) with a rectangle from 4 to 6 in x, t0 becomes 0.4 and t1 0.6, so it
        // crosses.
        if (p[i] < 0)
            t0 = std::max(t0, t);
        else
            t1 = std::min(t1, t);
        if (t0 > t1) return false;
    }
    return true;
}

// The last point of a line is paired with itself, so that a line of a single point is tested too.
bool CrossesAny(const std::vector<std::vector<draw::Point>>& lines, const draw::Rect& r)
{
    for (const auto& line : lines)
        for (std::size_t i = 0; i < line.size(); ++i)
            if (Crosses(line[i], line[i + 1 < line.size() ? i + 1 : i], r)) return true;
    return false;
}

}  // namespace

// Where a damping line's label goes: just after the line's outer end, as
// a person looks for it; where a branch of the locus, a pole's or zero's
// mark or a label placed before is there, before the end instead, or else at the first place
// down the line towards the origin that is clear of both, inside the area;
// nowhere where there is no such place (in a small plot the labels stood on
// each other and on the marks): the label is then left out.
std::optional<draw::Point> PoleZeroPlot::DampingLabelPlace(draw::Size size, draw::Point end, draw::Point origin,
                                            const std::vector<std::vector<draw::Point>>& branches,
                                            const std::vector<draw::Rect>& placed) const
{
    constexpr int kClear = 2;  // pixels a label keeps from a branch
    // Pixels it keeps from another label or a mark: "0.9" and "0.7" 2
    // pixels apart read as one text.
    constexpr int kApart = 3;
    const draw::Rect& a = plotArea;
    auto free = [&](draw::Point p) {
        const draw::Rect box{p.x, p.y, p.x + size.cx, p.y + size.cy};
        if (box.left < a.left || box.right > a.right || box.top < a.top || box.bottom > a.bottom) return false;
        const draw::Rect clear{box.left - kClear, box.top - kClear, box.right + kClear, box.bottom + kClear};
        if (CrossesAny(branches, clear)) return false;
        const draw::Rect apart{box.left - kApart, box.top - kApart, box.right + kApart, box.bottom + kApart};
        // The comparisons are strict: a label ending at column 50 is widened to 53, so a rectangle
        // starting at 53 is accepted and one starting at 52 is not.
        for (const draw::Rect& r : placed)
            if (apart.left < r.right && r.left < apart.right && apart.top < r.bottom && r.top < apart.bottom) return false;
        return true;
    };
    const draw::Point after{end.x + 2, end.y + 2};
    if (free(after)) return after;
    const draw::Point before{end.x - 2 - size.cx, end.y + 2};
    if (free(before)) return before;
    const double length = std::hypot(origin.x - end.x, origin.y - end.y);
    // Starts one text height from the outer end and moves on by half a height, so 12 pixel text is
    // tried at 12, 18, 24 and so on, first right of the line and then left of it. The search stops
    // short of the origin.
    for (double d = size.cy; d < length; d += size.cy / 2.0) {
        const double f = d / length;
        const int lx = end.x + static_cast<int>(std::lround(f * (origin.x - end.x)));
        const int ly = end.y + static_cast<int>(std::lround(f * (origin.y - end.y)));
        if (free({lx + 2, ly + 2})) return draw::Point{lx + 2, ly + 2};
        if (free({lx - 2 - size.cx, ly + 2})) return draw::Point{lx - 2 - size.cx, ly + 2};
    }
    return std::nullopt;
}

// Draws the dotted lines of equal damping with their labels, then the arcs of equal natural
// frequency. It uses the pen, clipping and transparent background that DrawGrid has set up, and
// puts back the font and text colour it changes.
void PoleZeroPlot::DrawDampingGrid(draw::DeviceContext& dc, const Axis& x, Axis& y)
{
    const draw::Rect& a = plotArea;
    const double xmin = x.GetMinimum(), ymin = y.GetMinimum(), ymax = y.GetMaximum();
    draw::HGDIOBJ oldFont;
    if (labelFont) oldFont = dc.SelectObject(labelFont);
    const draw::COLORREF oldText = dc.SetTextColor(grid->GetGridColor());
    const int ox = GridX(a, x, 0), oy = GridY(a, y, 0);
    // The branches of a root locus, which a damping label keeps off (the
    // Re = -1 branch ran through "0.4").
    std::vector<std::vector<draw::Point>> branches;
    for (const Curve* c : curves)
        for (auto& run : c->LinePixels(a, SharedYAxis())) branches.push_back(std::move(run));
    // The marks of the poles and zeros, which the labels keep off too (a
    // "0.5" stood on the cross of a pole at -2 + 3i).
    std::vector<draw::Rect> placed;
    // One pixel more than the T + 4 that DrawGrid gives crosses and circles on each side; the two
    // must change together.
    const int reach = thickness + 5;
    for (const auto* marks : {&poles, &zeros})
        for (const Complex& c : *marks) {
            const int px = MapX(a, x, c.re, false), py = MapY(a, y, c.im, false);
            placed.push_back({px - reach, py - reach, px + reach + 1, py + reach + 1});
        }
    // The damping lines lie in the left half plane, so a range that starts at 0 or above has none.
    if (xmin < 0) {
        for (int k = 1; k <= 9; ++k) {
            // A line of damping zeta rises from the origin to the left with slope tan(acos(zeta)),
            // for 0.6 about 1.333.
            const double zeta = 0.1 * k, t = std::tan(std::acos(zeta));
            double sx = xmin, sy = -t * xmin;
            // Where the line would leave through the top, its end moves from the left edge to the
            // top edge. With xmin -12 and ymax 12, damping 0.6 would reach 16 at the left, so it
            // ends at -9, 12.
            if (sy > ymax) sx = -ymax / t, sy = ymax;
            const int px = GridX(a, x, sx), py = GridY(a, y, sy);
            dc.MoveTo(px, py);
            dc.LineTo(ox, oy);
            const std::string text = FormatLabel("%lg", zeta);
            const draw::Size size = dc.GetTextExtent(text);
            if (const std::optional<draw::Point> at = DampingLabelPlace(size, {px, py}, {ox, oy}, branches, placed)) {
                // Later labels keep clear of this one; as zeta rises through the loop, the smaller
                // ratios get first choice of place.
                placed.push_back({at->x, at->y, at->x + size.cx, at->y + size.cy});
                // Opaque for the text alone, so the dotted lines already under it don't run
                // through the digits; the lines that follow need the transparent mode again.
                dc.SetBkMode(draw::OPAQUE);
                dc.TextOut(at->x, at->y, text);
                dc.SetBkMode(draw::TRANSPARENT);
            }
            // The mirrored line below the real axis, cut off at the bottom edge in the same way
            // and drawn without a label.
            double lx = xmin, ly = t * xmin;
            if (ly < ymin) lx = ymin / t, ly = ymin;
            dc.MoveTo(GridX(a, x, lx), GridY(a, y, ly));
            dc.LineTo(ox, oy);
        }
    }
    std::vector<double> ticks;
    y.GetTicks(ticks);
    for (double f : ticks) {
        const double m = ymin + f * (ymax - ymin);
        // A tick at 0 would be an arc of radius 0.
        if (m == 0) continue;
        const double r = std::fabs(m);
        // Runs counterclockwise from the top of the circle to its bottom, which draws the left
        // half only. The start and end use r, not m, so that a negative tick also starts at the
        // top.
        dc.Arc(GridX(a, x, m), GridY(a, y, m), GridX(a, x, -m), GridY(a, y, -m), ox, GridY(a, y, r), ox,
               GridY(a, y, -r));
    }
    dc.SetTextColor(oldText);
    if (oldFont) dc.SelectObject(oldFont);
}

void PoleZeroPlot::DrawGrid(draw::DeviceContext& dc, const draw::DeviceContext* reference)
{
    GraphPlot::DrawGrid(dc, reference);
    if (xAxes.empty() || yAxes.empty()) return;
    Axis& x = *xAxes[0];
    Axis& y = *yAxes[0];
    // Equal ends would make the pixel mapping divide by zero.
    if (x.GetMinimum() == x.GetMaximum() || y.GetMinimum() == y.GetMaximum()) return;
    {
        // The clip lasts for this block only: the grid is cut at the plot area, while the marks
        // drawn afterwards may reach past its edge when their centre is near it.
        AreaClip clip(dc, reference, plotArea);
        dc.SetBkMode(draw::TRANSPARENT);
        dc.SetBkColor(plotAreaColor);
        dc.SelectObject(draw::CreatePen(draw::PS_DOT, 1, grid->GetGridColor()));
        dc.SelectStockObject(draw::NULL_BRUSH);
        if (discrete)
            dc.Ellipse(GridX(plotArea, x, 1), GridY(plotArea, y, 1), GridX(plotArea, x, -1), GridY(plotArea, y, -1));
        else
            DrawDampingGrid(dc, x, y);
    }
    dc.SetBkMode(draw::OPAQUE);
    const int T = thickness;
    auto visible = [&](const Complex& c) {
        return c.re >= x.GetMinimum() && c.re <= x.GetMaximum() && c.im >= y.GetMinimum() && c.im <= y.GetMaximum();
    };
    draw::HGDIOBJ oldBrush = dc.SelectStockObject(draw::NULL_BRUSH);
    draw::HGDIOBJ oldPen = dc.SelectObject(draw::CreatePen(draw::PS_SOLID, T, kZeroColor));
    for (const Complex& z : zeros) {
        if (!visible(z)) continue;
        const int px = MapX(plotArea, x, z.re, false), py = MapY(plotArea, y, z.im, false);
        // The right and bottom bounds are one larger because Ellipse leaves them out: thickness 1
        // covers px - 5 to px + 5, centred on the zero.
        dc.Ellipse(px - T - 4, py - T - 4, px + T + 5, py + T + 5);
    }
    dc.SelectObject(draw::CreatePen(draw::PS_SOLID, T, kPoleColor));
    const int s = T + 4;
    for (const Complex& p : poles) {
        if (!visible(p)) continue;
        const int px = MapX(plotArea, x, p.re, false), py = MapY(plotArea, y, p.im, false);
        for (int dx : {-s, s})
            for (int dy : {-s, s}) {
                // Each arm starts at the centre, since LineTo leaves out its last pixel and the
                // four arms so come out equally long.
                dc.MoveTo(px, py);
                dc.LineTo(px + dx, py + dy);
            }
    }
    dc.SelectObject(oldPen);
    dc.SelectObject(oldBrush);
}
