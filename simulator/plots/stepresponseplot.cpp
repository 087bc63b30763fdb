// Step-response marks: steady state, overshoot, rise and settling time.
#include "simulator/plots/stepresponseplot.h"

#include <cmath>
#include <cstdlib>

#include "simulator/plots/axis.h"
#include "simulator/plots/curve.h"
#include "simulator/plots/curvedata.h"
#include "simulator/plots/grid.h"
#include "simulator/plots/samplearray.h"

// Finds where a step response crosses its characteristic levels and draws the results over a
// normal graph. The two search functions return fractional sample positions, and ComputeMarks
// turns them into times, values and pixels. DrawGrid adds the dotted lines and Draw the labels;
// both compute the marks afresh, so nothing is kept between paints. SetSteadyState must supply the
// final value first, because the initial flags suppress the marks.
int FindRiseTimeIndices(const double* values, int n, double s, double& position10, double& position90)
{
    if (s == 0 || !values || n < 4) return 0;
    // A level lies strictly between two neighbours, in either direction.
    auto crossing = [&](double g, int from, double& position) {
        for (int i = from; i < n; ++i) {
            const double a = values[i - 1], b = values[i];
            if ((a < g && g < b) || (b < g && g < a)) {
                position = (i - 1) + (g - a) / (b - a);
                return i;
            }
        }
        return 0;
    };
    // With s = 10 and the samples 0, 2, 6, 10, 10 the levels are 1 and 9: the first gives 0 + 1/2
    // = 0.5, the second 2 + 3/4 = 2.75.
    const int i10 = crossing(0.1 * s, 1, position10);
    if (!i10) return 0;
    return crossing(0.9 * s, i10 + 1, position90) ? 1 : 0;
}

// Walks back from the end to the last sample outside the band and interpolates between it and its
// successor. Returns 0, with position unset, when the run ends outside the band or never left it.
int FindSettlingIndex(const double* values, int n, double s, double& position)
{
    if (s == 0 || !values || n < 4) return 0;
    // For a negative s the product with 1.05 is the lower edge: s = -10 gives the band -10.5 to
    // -9.5.
    const double lower = std::fmin(0.95 * s, 1.05 * s), upper = std::fmax(0.95 * s, 1.05 * s);
    auto outside = [&](double v) { return !(v >= lower && v <= upper); };
    if (outside(values[n - 1])) return 0;
    for (int i = n - 2; i >= 0; --i) {
        if (!outside(values[i])) continue;
        // The successor lies inside the band, so the divisor is not 0. With s = 10 the upper edge
        // is 10.5, and a fall from 12 to 10 gives i + 1.5 / 2 = i + 0.75.
        if (values[i] > upper)
            position = i + (values[i] - upper) / (values[i] - values[i + 1]);
        else
            position = i + (lower - values[i]) / (values[i + 1] - values[i]);
        return 1;
    }
    return 0;
}

// Each mark has its own flag, and its pixels and numbers count only while that flag is set.
// ComputeMarks can return early without clearing flags, so it needs a fresh object.
struct StepResponsePlot::Marks {
    bool steadyVisible = false;
    int steadyRow = 0;
    bool data = false;
    bool extreme = false;
    draw::Point extremePixel;
    double extremeValue = 0;
    bool rise = false;
    draw::Point p10, p90;
    double riseTime = 0;
    bool settling = false;
    draw::Point settlingPixel;
    double settlingTime = 0;
};

StepResponsePlot::StepResponsePlot(PlotManager* owner) : GraphPlot(owner), markerFont(CreateMarkerFont()) { stored = 1; }

// Only stores the values for the next paint. An infinite flag of 1 suppresses all marks; a stable
// flag other than 1 leaves just the steady-state line.
void StepResponsePlot::SetSteadyState(double value, int infiniteFlag, int stableFlag)
{
    steadyState = value;
    infinite = infiniteFlag;
    stable = stableFlag;
}

// An empty span is refused because ComputeMarks divides by it.
bool StepResponsePlot::Axes(Axis*& x, Axis*& y) const
{
    x = xAxes.empty() ? nullptr : xAxes[0];
    y = yAxes.empty() ? nullptr : yAxes[0];
    return x && y && x->GetMinimum() != x->GetMaximum() && y->GetMinimum() != y->GetMaximum();
}

// True does not promise a mark: the flags in m tell which ones could be placed.
bool StepResponsePlot::ComputeMarks(Marks& m) const
{
    Axis *x, *y;
    if (showValues == 0 || infinite == 1 || !Axes(x, y)) return false;
    const draw::Rect& a = plotArea;
    const double xSpan = x->GetMaximum() - x->GetMinimum(), ySpan = y->GetMaximum() - y->GetMinimum();
    // Pixel rows grow downwards, so values are measured up from the bottom edge: with rows 0 to
    // 200 and a y axis of 0 to 10, the value 7.5 lands on row 200 - 150 = 50.
    auto pixel = [&](double t, double v) {
        return draw::Point{a.left + RoundPixel((a.right - a.left) * (t - x->GetMinimum()) / xSpan),
                           a.bottom - RoundPixel((a.bottom - a.top) * (v - y->GetMinimum()) / ySpan)};
    };
    auto inside = [&](draw::Point p) { return p.x >= a.left && p.x <= a.right && p.y >= a.top && p.y <= a.bottom; };
    const double s = steadyState;
    m.steadyVisible = y->GetMinimum() <= s && s <= y->GetMaximum();
    m.steadyRow = pixel(x->GetMinimum(), s).y;
    if (stable != 1) return true;
    Curve* first = GetFirstCurve();
    CurveData* xd = first ? first->GetXData() : nullptr;
    CurveData* yd = first ? first->GetYData() : nullptr;
    SampleArray* ts = xd ? xd->GetRun(0) : nullptr;
    SampleArray* vs = yd ? yd->GetRun(0) : nullptr;
    if (!ts || !vs) return true;
    const int n = std::min(ts->GetSize(), vs->GetSize());
    const double* t = ts->GetData();
    const double* v = vs->GetData();
    m.data = true;
    auto at = [&](double position, double& time, double& value) {
        int i = static_cast<int>(std::floor(position));
        // Keeps i + 1 inside the run: for n = 5 a position of 4 becomes i = 3 with f = 1, which
        // yields the last sample.
        if (i >= n - 1) i = n - 2;
        const double f = position - i;
        time = t[i] + f * (t[i + 1] - t[i]);
        value = v[i] + f * (v[i + 1] - v[i]);
    };
    // The extreme is sought on the side of s that faces away from 0. The test against n is needed
    // because the value run can be longer than the time run.
    const int e = s < 0 ? yd->IndexOfMinimum(0) : yd->IndexOfMaximum(0);
    if (e >= 0 && e < n && std::fabs(s) < std::fabs(v[e])) {
        m.extremePixel = pixel(t[e], v[e]);
        m.extremeValue = v[e];
        m.extreme = inside(m.extremePixel);
    }
    double p10, p90;
    if (!FindRiseTimeIndices(v, n, s, p10, p90)) return true;
    double t10, v10, t90, v90;
    at(p10, t10, v10);
    at(p90, t90, v90);
    m.p10 = pixel(t10, v10);
    m.p90 = pixel(t90, v90);
    m.riseTime = t90 - t10;
    m.rise = inside(m.p10) && inside(m.p90);
    double ps, vSettle;
    if (FindSettlingIndex(v, n, s, ps)) {
        at(ps, m.settlingTime, vSettle);
        m.settlingPixel = pixel(m.settlingTime, vSettle);
        m.settling = inside(m.settlingPixel);
    }
    return true;
}

std::vector<std::vector<draw::Point>> StepResponsePlot::ConstructionLines(const Marks& m) const
{
    const draw::Rect& a = plotArea;
    std::vector<std::vector<draw::Point>> lines;
    if (m.steadyVisible) lines.push_back({{a.left, m.steadyRow}, {a.right, m.steadyRow}});
    if (m.extreme) lines.push_back({{a.left, m.extremePixel.y}, m.extremePixel});
    // Runs level from the 10 % point to the column of the 90 % point and then vertically to it, so
    // the level part spans the rise time.
    if (m.rise) lines.push_back({m.p10, {m.p90.x, m.p10.y}, m.p90});
    if (m.settling) lines.push_back({{a.left, m.settlingPixel.y}, m.settlingPixel});
    return lines;
}

void StepResponsePlot::DrawGrid(draw::DeviceContext& dc, const draw::DeviceContext* reference)
{
    GraphPlot::DrawGrid(dc, reference);
    Marks m;
    if (!ComputeMarks(m)) return;
    // Keeps the gaps of the dotted pen from being filled with the background colour.
    dc.SetBkMode(draw::TRANSPARENT);
    draw::HGDIOBJ oldPen = dc.SelectObject(draw::CreatePen(draw::PS_DOT, 1, grid->GetGridColor()));
    for (const auto& line : ConstructionLines(m)) {
        dc.MoveTo(line[0].x, line[0].y);
        for (std::size_t i = 1; i < line.size(); ++i) dc.LineTo(line[i].x, line[i].y);
    }
    dc.SelectObject(oldPen);
    dc.SetBkMode(draw::OPAQUE);
}

void StepResponsePlot::Draw(draw::DeviceContext& target, const draw::DeviceContext* reference, int layout)
{
    GraphPlot::Draw(target, reference, layout);
    Marks m;
    if (!ComputeMarks(m)) return;
    const draw::Rect& a = plotArea;
    MarkerPainter painter(target, reference, markerFont, a);
    // Labels keep off the curves and axes, and off the dotted lines where
    // they can.
    KeepLabelsOffGraph(painter);
    for (const auto& line : ConstructionLines(m)) painter.PreferOffPolyline(line);
    const double s = steadyState;
    if (m.steadyVisible) {
        const std::string text = FormatLabel("Steady State = %lg", s);
        const draw::Size e = painter.Extent(text);
        painter.Add({}, text, draw::Rect{a.right - 5 - e.cx, m.steadyRow, a.right - 5, m.steadyRow + e.cy});
    }
    if (m.extreme) {
        const draw::Point p = m.extremePixel;
        const char* name = m.extremeValue > s ? "overshoot" : "undershoot";
        std::string text;
        if (s == 0) {
            text = std::string(name) + FormatLabel(" = %.4lg", m.extremeValue);
        } else {
            // Dividing by s makes going beyond it positive for either sign: 12 against 10 and -12
            // against -10 both give 20.
            double percent = (m.extremeValue - s) * 100 / s;
            if (std::fabs(percent) > 10) percent = RoundPixel(percent);
            text = std::string(name) + FormatLabel(" = %.4lg%%", percent);
        }
        const draw::Size e = painter.Extent(text);
        const int left = std::max(p.x - e.cx / 2, a.left);
        int top;
        // The label goes on the side away from 0, and to the other side of the point when it would
        // leave the plot area.
        if (s >= 0) {
            top = p.y - e.cy - 5;
            if (top < a.top) top = p.y + 5;
        } else {
            top = p.y + 5;
            if (p.y + e.cy + 5 > a.bottom) top = p.y - e.cy - 5;
        }
        painter.Add({p}, text, draw::Rect{left, top, left + e.cx, top + e.cy}, true);
    }
    if (m.rise) {
        const std::string text = FormatLabel("rise time = %lg", m.riseTime);
        const draw::Size e = painter.Extent(text);
        // Kept inside the area: the search for a free place starts here, and
        // a start beyond the edge pulled the label off its span.
        const int left = std::max(m.p10.x + (m.p90.x - m.p10.x) / 2 - e.cx / 2, a.left);
        painter.Add({m.p10, m.p90}, text, draw::Rect{left, m.p10.y - e.cy - 3, left + e.cx, m.p10.y - 3}, true);
    }
    if (m.settling) {
        const draw::Point p = m.settlingPixel;
        const std::string text = FormatLabel("settling time = %lg", m.settlingTime);
        const draw::Size e = painter.Extent(text);
        // The right edge is built from the left one so that an odd width survives the integer
        // division: a width of 5 at column 100 spans 98 to 103.
        painter.Add({p}, text, draw::Rect{p.x - e.cx / 2, p.y - e.cy - 3, p.x - e.cx / 2 + e.cx, p.y - 3}, true);
    }
    painter.DrawMarkers();
}
