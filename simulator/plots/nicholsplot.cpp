// The Nichols chart: closed-loop magnitude and phase contours, markers.
#include "simulator/plots/nicholsplot.h"

#include <cmath>

#include "simulator/plots/axis.h"
#include "simulator/plots/grid.h"
#include "simulator/plots/plot.h"

namespace {

constexpr double kPi = 3.141592653589793;
// How far a grid label may move from its contour's end to find room.
constexpr int kGridLabelReach = 8;

// Centre and radius of the circle of all G with |G / (1 + G)| = m.
void MagnitudeCircle(double m, double& c, double& r)
{
    c = m * m / (1 - m * m);
    r = std::fabs(m / (1 - m * m));
}

}  // namespace

const std::vector<double>& NicholsPlot::MagnitudeValues()
{
    static const std::vector<double> v{-40, -20, -12, -6, -3, -1, 0.5, 1, 3, 6};
    return v;
}

const std::vector<double>& NicholsPlot::PhaseValues()
{
    static const std::vector<double> v{5, 10, 20, 30, 45, 60, 90, 120, 135, 150, 160, 170, 175};
    return v;
}

NicholsPlot::Contour NicholsPlot::MagnitudeContour(double dB)
{
    Contour out{dB, false, {}, {}};
    const double m = std::pow(10.0, dB * 0.05);
    double c, r;
    MagnitudeCircle(m, c, r);
    // Points crowd where the circle is drawn tightest on the chart.
    for (int k = 0; k < 100; ++k) {
        const double t = k / 100.0;
        double u;
        if (m > 1)
            u = t < 0.5 ? 2 * t * t : 1 - 2 * (1 - t) * (1 - t);
        else
            u = t < 0.5 ? 0.5 - 2 * (0.5 - t) * (0.5 - t) : 0.5 + 2 * (0.5 - t) * (0.5 - t);
        const double theta = 2 * kPi * u;
        out.re.push_back(c + r * std::cos(theta));
        out.im.push_back(r * std::sin(theta));
    }
    return out;
}

NicholsPlot::Contour NicholsPlot::ZeroDbContour()
{
    Contour out{0, false, {}, {}};
    for (int k = 0; k <= 100; ++k) {
        const double v = (k - 50) * (k - 50) / 100.0;
        out.re.push_back(-0.5);
        out.im.push_back(k < 50 ? -v : v);
    }
    return out;
}

std::vector<NicholsPlot::Contour> NicholsPlot::PhaseContour(double degrees, std::vector<std::vector<int>>* counters)
{
    double c6, r6;
    MagnitudeCircle(std::pow(10.0, 0.3), c6, r6);
    double ci = 0, R = 0.5;
    if (degrees != 90 && degrees != -90) {
        const double t = std::tan(degrees * kPi / 180);
        ci = 1 / (2 * t);
        R = std::sqrt((t * t + 1) / (4 * t * t));
    }
    const double a0 = kPi - std::atan2(ci, -0.5);
    std::vector<Contour> pieces;
    Contour current{degrees, true, {}, {}};
    std::vector<int> currentCounters;
    auto flush = [&] {
        if (!current.re.empty()) {
            pieces.push_back(current);
            if (counters) counters->push_back(currentCounters);
        }
        current.re.clear();
        current.im.clear();
        currentCounters.clear();
    };
    auto add = [&](double re, double im, int k) {
        current.re.push_back(re);
        current.im.push_back(im);
        currentCounters.push_back(k);
    };
    bool inside = false;
    double movedRe = 0, movedIm = 0;
    for (int k = 0; k < 100; ++k) {
        const double t = k / 100.0;
        const double u = t <= 0.5 ? 2 * t * t : 1 - 2 * (1 - t) * (1 - t);
        const double theta = 2 * kPi * u - a0;
        const double re = -0.5 + R * std::cos(theta), im = ci + R * std::sin(theta);
        const double d = std::hypot(re - c6, im);
        if (d < r6) {
            // Inside the 6 dB circle: the contour is cut at the circle.
            movedRe = d == 0 ? re : c6 + (re - c6) * r6 / d;
            movedIm = d == 0 ? im : im * r6 / d;
            if (!inside) {
                inside = true;
                add(movedRe, movedIm, k);
            } else {
                flush();
            }
        } else if (inside) {
            inside = false;
            add(movedRe, movedIm, k);
            --k;  // the same point again, now from outside
        } else {
            add(re, im, k);
        }
    }
    flush();
    return pieces;
}

draw::Point NicholsPlot::ToPixel(const Axis& x, const Axis& y, double re, double im) const
{
    double phase = std::atan2(im, re) - 2 * kPi;
    if (im < 0) phase += 2 * kPi;
    if (radians != 1) phase *= 57.29577951308232;
    // At least -40 dB, so the contours through the origin stay on the chart.
    const double magnitude = std::fmax(std::hypot(re, im), 0.01);
    const int px = MapX(plotArea, x, phase, false);
    const int py = y.linear ? MapY(plotArea, y, 20 * std::log10(magnitude), false) : MapY(plotArea, y, magnitude, true);
    return {px, py};
}

void NicholsPlot::DrawGrid(draw::DeviceContext& dc, const draw::DeviceContext* reference)
{
    GraphPlot::DrawGrid(dc, reference);
    Axis *x, *y;
    if (!MarkerAxes(x, y)) return;
    AreaClip clip(dc, reference, plotArea);
    MarkerPainter fonts(dc, reference, markerFont, plotArea);
    contours.clear();
    const draw::COLORREF gridColor = grid->GetGridColor();
    dc.SetTextColor(gridColor);
    draw::HGDIOBJ oldPen = dc.SelectObject(draw::CreatePen(draw::PS_DOT, 1, gridColor));
    const draw::Rect& a = plotArea;
    auto inArea = [&](draw::Point p) { return p.x >= a.left && p.x < a.right && p.y >= a.top && p.y < a.bottom; };
    auto pixels = [&](const Contour& c) {
        std::vector<draw::Point> out;
        for (std::size_t i = 0; i < c.re.size(); ++i) out.push_back(ToPixel(*x, *y, c.re[i], c.im[i]));
        return out;
    };
    // Labels go on after every line, on the plot's background so no dashed
    // line strikes them through; one that would cover another is left out.
    struct GridLabel {
        draw::Point at;
        std::string text;
    };
    std::vector<GridLabel> labels;
    auto label = [&](draw::Point p, int dy, const std::string& text) { labels.push_back({{p.x, p.y + dy}, text}); };
    for (double dB : MagnitudeValues()) {
        const Contour c = MagnitudeContour(dB);
        const std::vector<draw::Point> points = pixels(c);
        label(points[std::pow(10.0, dB * 0.05) > 1 ? 50 : 0], 2, FormatLabel("%lg dB", dB));
        dc.Polyline(points.data(), static_cast<int>(points.size()));
        contours.push_back(points);
    }
    const std::vector<draw::Point> zero = pixels(ZeroDbContour());
    dc.Polyline(zero.data(), static_cast<int>(zero.size()));
    contours.push_back(zero);
    label(zero[100], 2, "0 dB");
    for (double N : PhaseValues()) {
        std::vector<std::vector<int>> counters;
        const std::vector<Contour> pieces = PhaseContour(N, &counters);
        for (std::size_t p = 0; p < pieces.size(); ++p) {
            const std::vector<draw::Point> points = pixels(pieces[p]);
            for (std::size_t i = 0; i < points.size(); ++i) {
                if (counters[p][i] == 1) label(points[i], 0, FormatLabel("%lg", N - 360));
                if (counters[p][i] == 99) label(points[i], 0, FormatLabel("%lg", N - 180));
            }
            dc.Polyline(points.data(), static_cast<int>(points.size()));
            contours.push_back(points);
        }
    }
    // Each label near its point, clear of the curves, the axes and the
    // labels before it, inside the area by a space (so the frame
    // cuts none); one with no such place is left out, which thins crowded
    // labels on small charts.
    KeepLabelsOffGraph(fonts);
    gridLabels.clear();
    for (const GridLabel& l : labels) {
        const draw::Size size = fonts.Extent(l.text);
        draw::Rect r{l.at.x, l.at.y, l.at.x + size.cx, l.at.y + size.cy};
        if (!inArea(l.at) || !fonts.Place(r, kGridLabelReach)) continue;
        dc.FillSolidRect(r, plotAreaColor);
        dc.TextOut(r.left, r.top, l.text);
        // A text height's room beside a grid label: with a few pixels and a
        // contour's dash between them, "6 dB" and "3 dB" read as one text.
        const draw::Rect room{r.left - size.cy, r.top, r.right + size.cy, r.bottom};
        fonts.Occupy(room);
        gridLabels.push_back(room);
    }
    dc.SelectObject(oldPen);
    dc.SetTextColor(0);
}

void NicholsPlot::Draw(draw::DeviceContext& target, const draw::DeviceContext* reference, int layout)
{
    GraphPlot::Draw(target, reference, layout);
    Axis *x, *y;
    if (!MarkerAxes(x, y)) return;
    MarkerPainter painter(target, reference, markerFont, plotArea);
    KeepLabelsOffGraph(painter);
    for (const draw::Rect& r : gridLabels) painter.Occupy(r);
    for (const auto& c : contours) painter.PreferOffPolyline(c);
    const bool yLog = !y->linear;
    auto mark = [&](double magnitude, double phase, const char* format, double margin, double frequency) {
        painter.MarkerWithin(*x, phase, false, *y, magnitude, yLog, FormatLabel(format, margin, frequency));
    };
    for (const auto& m : markers.gain) mark(m.magnitude, m.phase, "GM = %lg; freq = %lg", m.margin, m.frequency);
    for (const auto& m : markers.phase) mark(m.magnitude, m.phase, "PM = %lg; freq = %lg", m.margin, m.frequency);
    for (const auto& m : markers.modulus) mark(m.magnitude, m.phase, "MM = %lg; freq = %lg", m.margin, m.frequency);
    painter.DrawMarkers();
}
