// Curve drawing: pixel mapping, full drawing of all runs, the incremental
// drawing of a running simulation (which widens automatic axes) and hit
// tests.
#include <algorithm>
#include <cmath>

#include "simulator/plots/axis.h"
#include "simulator/plots/curve.h"
#include "simulator/plots/curvedata.h"
#include "simulator/plots/curvegeometry.h"
#include "simulator/plots/grid.h"
#include "simulator/plots/plotdevice.h"
#include "simulator/plots/samplearray.h"

using draw::DeviceContext;
using draw::Point;
using draw::Rect;

namespace {

// One axis reduced to what the pixel mapping needs. Origin and range are copies, so widening the
// axis later does not move pixels that are still computed from the same map.
struct AxisMap {
    Axis* axis;
    bool linear;
    double origin;  // minimum, or its log10
    double range;
};

// Fails for a logarithmic axis with a bound at or below zero and for a zero or non-finite range,
// because Offset divides by the range. A negative range passes and simply maps in the opposite
// direction.
bool MakeAxisMap(Axis* axis, AxisMap& m)
{
    m.axis = axis;
    m.linear = axis->linear != 0;
    if (m.linear) {
        m.origin = axis->GetMinimum();
        m.range = axis->GetMaximum() - axis->GetMinimum();
    } else {
        if (!(axis->GetMinimum() > 0.0 && axis->GetMaximum() > 0.0)) return false;
        m.origin = std::log10(axis->GetMinimum());
        m.range = std::log10(axis->GetMaximum()) - m.origin;
    }
    return m.range != 0.0 && std::isfinite(m.range);
}

// Offset of a value in pixels from the axis origin; a value without a
// place on a logarithmic axis (<= 0, NaN) gives device coordinate 0.
bool Offset(const AxisMap& m, double v, int pixels, double& out)
{
    double f;
    if (m.linear) {
        // A value worth less than a hundredth of a pixel counts as exactly zero: with 500 pixels
        // over a range of 10, that is any magnitude below 0.0002.
        if (std::fabs(v) * pixels * 100.0 < std::fabs(m.range)) v = 0.0;
        f = v - m.origin;
    } else {
        if (!(v > 0.0)) return false;
        f = std::log10(v) - m.origin;
    }
    // On a logarithmic axis from 1 to 1000 over 300 pixels, the value 10 has f = 1 and range 3,
    // which gives offset 100.
    out = pixels * f / m.range;
    return !std::isnan(out);
}

// Saturates just inside the int limits before rounding, so a value far off the axis still
// converts. The results can be huge; callers clamp or reject them against the area.
int ToPixel(double v)
{
    if (std::isnan(v)) return 0;
    if (v > 2147483647.0) return 2147483646;
    if (v < -2147483647.0) return -2147483646;
    return RoundPixel(v);
}

}  // namespace

// Snapshot of the plot area and both axis maps for one drawing or hit-test call. Usable only after
// MakeMapping has returned true.
struct Curve::Mapping {
    Rect area;
    AxisMap x, y;
    int X(double v) const
    {
        double o;
        return Offset(x, v, area.right - area.left, o) ? ToPixel(area.left + o) : 0;
    }
    int Y(double v) const
    {
        double o;
        // Device y grows downward, so the offset is taken up from the bottom edge.
        return Offset(y, v, area.bottom - area.top, o) ? ToPixel(area.bottom - o) : 0;
    }
};

// A given Y axis takes precedence over the curve's own. Success also guarantees that xData and
// yData are set, which RunPoints, RunCount and the drawing loops rely on when they dereference
// them.
bool Curve::MakeMapping(const Rect& area, Axis* y, Mapping& m) const
{
    Axis* xAxis = GetXAxis();
    Axis* yAxis = y ? y : GetYAxis();
    if (!xAxis || !yAxis || !xData || !yData) return false;
    m.area = area;
    return MakeAxisMap(xAxis, m.x) && MakeAxisMap(yAxis, m.y);
}

// Converts one run to unclipped pixels. Runs with fewer than two samples, or with X and Y of
// different length, are refused and leave the list empty.
bool Curve::RunPoints(const Mapping& m, int run, std::vector<Point>& points) const
{
    points.clear();
    const SampleArray* xs = xData->GetRun(run);
    const SampleArray* ys = yData->GetRun(run);
    if (!xs || !ys || xs->GetSize() != ys->GetSize() || xs->GetSize() < 2) return false;
    const int n = xs->GetSize();
    // Steps need a corner between each pair of samples: three samples become five points, with
    // sample i at index 2 * i. FindClosestSample depends on this layout.
    points.reserve(lineOrder ? n : 2 * n - 1);
    points.push_back(Point{m.X((*xs)[0]), m.Y((*ys)[0])});
    for (int i = 1; i < n; ++i) {
        const int px = m.X((*xs)[i]);
        // The corner keeps the previous Y up to the new X, so the step rises or falls at the new
        // sample.
        if (!lineOrder) points.push_back(Point{px, m.Y((*ys)[i - 1])});
        points.push_back(Point{px, m.Y((*ys)[i])});
    }
    return true;
}

namespace {

// Counts from the newest run until either coordinate has no further run, so a run present in only
// one of them is left out.
int RunCount(const CurveData* x, const CurveData* y)
{
    int n = 0;
    while (x->GetRun(n) && y->GetRun(n)) ++n;
    return n;
}

// Two filled triangles pointing along the run, from its first point.
void DrawArrowHead(DeviceContext& dc, const std::vector<Point>& p, draw::COLORREF color)
{
    if (p.empty()) return;
    const Point S = p[0];
    auto dist = [S](Point q) { return std::hypot(double(q.x) - S.x, double(q.y) - S.y); };
    // The head belongs to the first point more than 50 pixels from the start; a run that stays
    // closer gets no arrow.
    std::size_t i = 1;
    while (i < p.size() && !(dist(p[i]) > 50.0)) ++i;
    if (i >= p.size()) return;
    double d = 0.0;
    Point A = p[0];
    // Walks back to a point at least 5 pixels nearer the start, so that the direction is not taken
    // from a tiny, jagged segment. The first point is the last resort.
    for (std::size_t j = i; j-- > 0;) {
        d = dist(p[i]) - dist(p[j]);
        if (d > 5.0 || j == 0) {
            A = p[j];
            break;
        }
    }
    Point B = p[i];
    // On a long stretch the head sits halfway. For points (0,0) and (100,0), A is (0,0) and B is
    // (50,0); the tip T lands at (60,0) and the wings at (47,3) and (47,-3).
    if (!(d < 15.0)) B = Point{RoundPixel((A.x + p[i].x) * 0.5), RoundPixel((A.y + p[i].y) * 0.5)};
    const double theta = std::atan2(double(B.y - A.y), double(B.x - A.x));
    const double s = std::sqrt(18.0);
    const Point T{B.x + RoundPixel(10 * std::cos(theta)), B.y + RoundPixel(10 * std::sin(theta))};
    const Point W1{B.x + RoundPixel(s * std::cos(theta + 3 * M_PI / 4)), B.y + RoundPixel(s * std::sin(theta + 3 * M_PI / 4))};
    const Point W2{B.x + RoundPixel(s * std::cos(theta - 3 * M_PI / 4)), B.y + RoundPixel(s * std::sin(theta - 3 * M_PI / 4))};
    draw::HGDIOBJ old = dc.SelectObject(draw::CreateSolidBrush(color));
    const Point first[3] = {W1, B, T}, second[3] = {B, T, W2};
    dc.Polygon(first, 3);
    dc.Polygon(second, 3);
    dc.SelectObject(old);
}

}  // namespace

void Curve::Draw(const Rect& area, Axis* y, DeviceContext& dc)
{
    DrawLines(area, y, dc);
    DrawTicks(area, y, dc);
}

// Must go through the same steps as DrawLines, or labels would avoid the wrong pixels. Runs come
// oldest first, and unusable ones are skipped, so an index in the result is not a run number.
std::vector<std::vector<Point>> Curve::LinePixels(const Rect& area, Axis* y) const
{
    std::vector<std::vector<Point>> out;
    Mapping m;
    if (lineStyle == kNoLine || !MakeMapping(area, y, m)) return out;
    std::vector<Point> points;
    for (int run = RunCount(xData, yData) - 1; run >= 0; --run) {
        if (!RunPoints(m, run, points)) continue;
        ClipPolylineToRect(points, area, true);
        MergeCollinearPoints(points);
        out.push_back(points);
    }
    return out;
}

void Curve::DrawLines(const Rect& area, Axis* y, DeviceContext& dc)
{
    Mapping m;
    if (lineStyle == kNoLine || !MakeMapping(area, y, m)) return;
    const int runs = RunCount(xData, yData);
    // Upper limit of points handed to one Polyline call, lower for thick lines and for the
    // printer.
    const std::size_t piece = (lineThickness != 1 || PrinterRendition(dc)) ? 1023 : 16383;
    draw::HGDIOBJ linePen = draw::CreatePen(LinePen().style, LinePen().width, LinePen().color);
    draw::HGDIOBJ oldPen = draw::CreatePen(OldRunsPen().style, OldRunsPen().width, OldRunsPen().color);
    draw::HGDIOBJ previous = dc.SelectObject(oldPen);
    std::vector<Point> points;
    // Oldest first, so that the newest run is painted last and ends up on top, with its own pen.
    for (int run = runs - 1; run >= 0; --run) {
        if (run == 0) dc.SelectObject(linePen);
        if (!RunPoints(m, run, points)) continue;
        // Clipping has to come before merging: MergeCollinearPoints subtracts coordinates as int,
        // which could overflow on unclipped pixels.
        ClipPolylineToRect(points, area, true);
        MergeCollinearPoints(points);
        if (arrow) DrawArrowHead(dc, points, run == 0 ? LinePen().color : OldRunsPen().color);
        // Consecutive pieces share one point so that the line has no gap. With 2000 points and
        // pieces of 1023, the starts are 0 and 1022 and the counts 1023 and 978.
        for (std::size_t start = 0; start + 1 < points.size(); start += piece - 1) {
            const std::size_t count = std::min(piece, points.size() - start);
            dc.Polyline(points.data() + start, static_cast<int>(count));
        }
    }
    dc.SelectObject(previous);
}

// Renders the tick once into a 7 by 7 bitmap on the target's background colour, so that drawing
// many ticks costs only a copy each. The caller owns the cell.
std::unique_ptr<DeviceContext> Curve::MakeTickCell(DeviceContext& target) const
{
    auto cell = draw::CreateCompatibleDC(&target);
    cell->SelectObject(draw::CreateCompatibleBitmap(&target, 7, 7));
    cell->FillSolidRect(Rect{0, 0, 7, 7}, target.GetBkColor());
    DrawTick(*cell, 0, 0, false);
    return cell;
}

void Curve::StampTick(DeviceContext& dc, const DeviceContext& cell, int x, int y) const
{
    // The offset of 3 centres the 7-pixel cell on the point. It is a plain copy, so the cell's
    // background covers what was drawn there, which is why Draw does the lines first.
    dc.BitBlt(x - 3, y - 3, 7, 7, cell, 0, 0, draw::SRCCOPY);
}

// Unlike the lines, samples outside the area are dropped, not clamped to its border, and a run
// with a single sample still gets its tick.
void Curve::DrawTicks(const Rect& area, Axis* y, DeviceContext& dc)
{
    Mapping m;
    if (tickStyle == kNoTick || !MakeMapping(area, y, m)) return;
    const bool printer = PrinterRendition(dc);
    std::unique_ptr<DeviceContext> cell;
    draw::HGDIOBJ oldPen, oldBrush;
    if (printer) {
        oldPen = dc.SelectObject(draw::CreatePen(draw::PS_SOLID, 1, tickColor));
        oldBrush = dc.SelectObject(draw::CreateSolidBrush(tickColor));
    } else {
        cell = MakeTickCell(dc);
    }
    auto inside = [&](Point p) { return p.x >= area.left && p.x <= area.right && p.y >= area.top && p.y <= area.bottom; };
    auto tick = [&](Point p) {
        if (printer)
            DrawTick(dc, p.x - 3, p.y - 3, true);
        else
            StampTick(dc, *cell, p.x, p.y);
    };
    // Compared with squared distances, which saves a root. At tick distance 10 the limit is 100,
    // so a sample offset by (6,8) is still skipped; it must be farther away than that.
    const long long limit = static_cast<long long>(tickDistance) * tickDistance;
    for (int run = 0; xData->GetRun(run) && yData->GetRun(run); ++run) {
        const SampleArray& xs = *xData->GetRun(run);
        const SampleArray& ys = *yData->GetRun(run);
        if (xs.GetSize() != ys.GetSize() || xs.GetSize() == 0) continue;
        Point last{0, 0};
        for (int i = 0; i < xs.GetSize(); ++i) {
            const Point p{m.X(xs[i]), m.Y(ys[i])};
            if (!inside(p)) continue;
            const long long dx = static_cast<long long>(p.x) - last.x, dy = static_cast<long long>(p.y) - last.y;
            if (i > 0 && dx * dx + dy * dy <= limit) continue;
            tick(p);
            last = p;
        }
    }
    if (printer) {
        dc.SelectObject(oldPen);
        dc.SelectObject(oldBrush);
    }
}

// Maps one coordinate of a new sample and clamps it into the area; an
// Automatic or Clip-to-Bounds axis is widened for a clamped value.
int Curve::ReRange(const Mapping& m, double value, bool isX, int& pixel) const
{
    const int raw = isX ? m.X(value) : m.Y(value);
    const int lo = isX ? m.area.left : m.area.top;
    const int hi = isX ? m.area.right : m.area.bottom;
    // The pixel is set on every path, widened or not. The inner max keeps the bounds ordered for
    // std::clamp when the area is inverted.
    pixel = std::clamp(raw, lo, std::max(lo, hi));
    if (pixel == raw) return 0;
    Axis* axis = isX ? m.x.axis : m.y.axis;
    const int mode = axis->GetScaling();
    if (mode != Axis::Automatic && mode != Axis::ClipToBounds) return 0;
    // Clip-to-Bounds is switched to Automatic just while the value is added, then the mode is
    // restored. With an area of 0 to 200 and an axis of 0 to 10, X value 12 maps to 240, is drawn
    // at 200 and widens the axis.
    axis->SetScaling(Axis::Automatic);
    axis->AutoRangeAddValue(value);
    axis->SetScaling(mode);
    return 1;
}

int Curve::DrawNewPoints(const Rect& area, Axis* y, DeviceContext& dc)
{
    // Once the lines have widened an axis the whole plot is redrawn, so a tick at the old scale
    // would be wasted.
    if (DrawNewLines(area, y, dc)) return 1;
    return DrawNewTicks(area, y, dc);
}

int Curve::DrawLastPoints(int n, const Rect& area, Axis* y, DeviceContext& dc)
{
    if (DrawLastLines(n, area, y, dc)) return 1;
    return DrawNewTicks(area, y, dc);
}

namespace {

// The equal-size test ensures that each X has its Y. The two pointers may be used only when this
// returns true.
bool NewestRuns(const CurveData* x, const CurveData* y, const SampleArray*& xs, const SampleArray*& ys)
{
    if (!x || !y) return false;
    xs = x->GetRun(0);
    ys = y->GetRun(0);
    return xs && ys && xs->GetSize() == ys->GetSize();
}

}  // namespace

int Curve::DrawNewLines(const Rect& area, Axis* y, DeviceContext& dc)
{
    const SampleArray *xs = nullptr, *ys = nullptr;
    Axis* xAxis = GetXAxis();
    Axis* yAxis = y ? y : GetYAxis();
    if (!xAxis || !yAxis || !NewestRuns(xData, yData, xs, ys) || xs->GetSize() < 2) return 0;
    // Marked before the mapping is made, so the flags are set even if MakeMapping then fails. The
    // axes are null-checked above for this reason.
    xAxis->rangeStarted = 1;
    yAxis->rangeStarted = 1;
    Mapping m;
    if (!MakeMapping(area, y, m)) return 0;
    const int n = xs->GetSize();
    const Point P = ClampPointToRect(Point{m.X((*xs)[n - 2]), m.Y((*ys)[n - 2])}, area);
    int qx, qy;
    int widened = ReRange(m, (*xs)[n - 1], true, qx);
    // Both coordinates are always tried, so one sample can widen both axes. The segment is still
    // drawn with the old mapping.
    widened |= ReRange(m, (*ys)[n - 1], false, qy);
    std::vector<Point> points{P};
    if (!lineOrder) points.push_back(Point{qx, P.y});
    points.push_back(Point{qx, qy});
    draw::HGDIOBJ previous = dc.SelectObject(draw::CreatePen(LinePen().style, LinePen().width, LinePen().color));
    dc.Polyline(points.data(), static_cast<int>(points.size()));
    dc.SelectObject(previous);
    return widened;
}

// Draws the n newest samples as one polyline, that is n - 1 segments: with 100 samples and n = 5
// it joins samples 95 to 99. A larger n is cut to the run's length.
int Curve::DrawLastLines(int n, const Rect& area, Axis* y, DeviceContext& dc)
{
    const SampleArray *xs = nullptr, *ys = nullptr;
    Axis* xAxis = GetXAxis();
    Axis* yAxis = y ? y : GetYAxis();
    if (lineStyle == kNoLine || !xAxis || !yAxis || !NewestRuns(xData, yData, xs, ys)) return 0;
    const int length = xs->GetSize();
    n = std::min(n, length);
    if (n < 2) return 0;
    xAxis->rangeStarted = 1;
    yAxis->rangeStarted = 1;
    Mapping m;
    if (!MakeMapping(area, y, m)) return 0;

    std::vector<Point> points;
    const int first = length - n;
    points.push_back(ClampPointToRect(Point{m.X((*xs)[first]), m.Y((*ys)[first])}, area));
    int widened = 0;
    // After the first widening, later coordinates are only clamped, as the return value already
    // asks for a full redraw.
    auto coordinate = [&](double v, bool isX) {
        int pixel;
        if (widened) {
            const int raw = isX ? m.X(v) : m.Y(v);
            pixel = isX ? std::clamp(raw, area.left, std::max(area.left, area.right))
                        : std::clamp(raw, area.top, std::max(area.top, area.bottom));
        } else {
            widened = ReRange(m, v, isX, pixel);
        }
        return pixel;
    };
    for (int i = first + 1; i < length; ++i) {
        const int px = coordinate((*xs)[i], true);
        // The corner has to be added before the new sample, while points.back() still holds the
        // previous Y.
        if (!lineOrder) points.push_back(Point{px, points.back().y});
        points.push_back(Point{px, coordinate((*ys)[i], false)});
    }
    MergeCollinearPoints(points);
    draw::HGDIOBJ previous = dc.SelectObject(draw::CreatePen(LinePen().style, LinePen().width, LinePen().color));
    dc.Polyline(points.data(), static_cast<int>(points.size()));
    dc.SelectObject(previous);
    return widened;
}

// Draws a tick for the last sample alone, without the spacing test of DrawTicks, and clamps it to
// the border if it lies outside.
int Curve::DrawNewTicks(const Rect& area, Axis* y, DeviceContext& dc)
{
    const SampleArray *xs = nullptr, *ys = nullptr;
    Mapping m;
    if (tickStyle == kNoTick || !NewestRuns(xData, yData, xs, ys) || xs->GetSize() == 0 || !MakeMapping(area, y, m))
        return 0;
    const int i = xs->GetSize() - 1;
    int px, py;
    int widened = ReRange(m, (*xs)[i], true, px);
    widened |= ReRange(m, (*ys)[i], false, py);
    if (PrinterRendition(dc)) {
        draw::HGDIOBJ oldPen = dc.SelectObject(draw::CreatePen(draw::PS_SOLID, 1, tickColor));
        draw::HGDIOBJ oldBrush = dc.SelectObject(draw::CreateSolidBrush(tickColor));
        DrawTick(dc, px - 3, py - 3, true);
        dc.SelectObject(oldPen);
        dc.SelectObject(oldBrush);
    } else {
        StampTick(dc, *MakeTickCell(dc), px, py);
    }
    return widened;
}

// Compares squared pixel distances over all runs. With no candidate it returns -1 and leaves pixel
// and runOut untouched.
int Curve::FindClosestSample(const Rect& area, Axis* y, Point query, Point& pixel, int& runOut) const
{
    Mapping m;
    if (!IsVisible() || !MakeMapping(area, y, m)) return -1;
    const int step = lineOrder ? 1 : 2;
    long long best = -1;
    int bestSample = -1;
    std::vector<Point> points;
    for (int run = 0; xData->GetRun(run) && yData->GetRun(run); ++run) {
        // A run too short for a line has no candidates; older runs still do.
        if (!RunPoints(m, run, points)) continue;
        // No crossing points may be inserted here, or the index k would no longer lead back to a
        // sample. Samples outside the area compete with their clamped pixel.
        ClipPolylineToRect(points, area, false);
        // For steps only the even indexes are samples, the odd ones being corners: k = 6 is sample
        // 3.
        for (std::size_t k = 0; k < points.size(); k += step) {
            const long long dx = static_cast<long long>(points[k].x) - query.x;
            const long long dy = static_cast<long long>(points[k].y) - query.y;
            const long long d = dx * dx + dy * dy;
            // The strict comparison keeps the first of equally near samples, so the newest run
            // wins a tie.
            if (best < 0 || d < best) {
                best = d;
                bestSample = static_cast<int>(k) / step;
                pixel = points[k];
                runOut = run;
            }
        }
    }
    return bestSample;
}

// Reads the sample directly and not through RunPoints, so it also works for a run of one sample.
int Curve::GetSamplePoint(const Rect& area, Axis* y, int sample, int run, Point& pixel) const
{
    Mapping m;
    if (!IsVisible() || sample < 0 || run < 0 || !MakeMapping(area, y, m)) return 0;
    const SampleArray* xs = xData->GetRun(run);
    const SampleArray* ys = yData->GetRun(run);
    if (!xs || !ys || sample >= xs->GetSize() || sample >= ys->GetSize()) return 0;
    pixel = ClampPointToRect(Point{m.X((*xs)[sample]), m.Y((*ys)[sample])}, area);
    return 1;
}
