// Where the analysis plots put their labels: every label they write inside
// a plot area (marker labels, step-response values, chart grid labels)
// keeps off the curves, the axes, the reference lines and circles drawn
// there, off every other label by a space (on other rows than a value label
// close beside it), lies whole inside its plot area, is nearer its own
// marker than any other, within two text heights of it and on its side of
// the reference lines, for each plot kind at several sizes. A guide circle
// or a grid line may run under a label only where the label is drawn on the
// plot's background. Each case is also saved as a PNG for people to look at.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <complex>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "platform/draw/displaylist.h"
#include "platform/draw/rasterimage.h"
#include "simulator/plots/bodeplots.h"
#include "simulator/plots/grid.h"
#include "simulator/plots/nicholsplot.h"
#include "simulator/plots/nyquistplot.h"
#include "simulator/plots/plotmanager.h"
#include "simulator/plots/stepresponseplot.h"
#include "loopplots.h"
#include "plottest.h"
#include "simulatortest.h"

namespace {

using draw::DrawOp;
using draw::Rect;
using plottest::ItemsOf;
using plottest::Loop;
using plottest::LoopPhase;
constexpr double kPi = 3.141592653589793;

// The lead-compensated loop 4 (s + 1) / (s (s + 2) (s + 5)): phase margin
// 96.155 degrees where |G| = 1, at w = 0.423448.
std::complex<double> LeadLoop(double w)
{
    const std::complex<double> s(0, w);
    return 4.0 * (s + 1.0) / (s * (s + 2.0) * (s + 5.0));
}

// A plot kind with its data and markers, and the beginnings of the marker
// texts it must show.
struct Scene {
    const char* name;
    std::function<GraphPlot*(PlotManager&)> make;
    std::vector<std::string> texts;
    // Dotted grid-coloured lines are reference lines that labels keep off
    // (Bode's -180 line); elsewhere they are chart contours or construction
    // lines, which labels only avoid where they can.
    bool dottedLinesCount;
    // Below this width the scene's markers crowd more labels into one band
    // than fit beside them.
    int smallestWidth = 0;
};

void PrintTo(const Scene& scene, std::ostream* out) { *out << scene.name; }

GraphPlot* MakeBode(PlotManager& m)
{
    BodePlot* bode = plottest::LoopBode(m);
    const double gmDb = 20 * std::log10(6.0), mmFrequency = 0.925117;
    const double mmMagnitude = 20 * std::log10(std::abs(Loop(mmFrequency)));
    for (BodeHalfPlot* half : {static_cast<BodeHalfPlot*>(&bode->Gain()), static_cast<BodeHalfPlot*>(&bode->Phase())}) {
        half->AddGainMarginMarker(gmDb, -gmDb, -180, std::sqrt(2.0));
        half->AddPhaseMarginMarker(53.41, -126.59, 0, 0, 0, 0.4457);
        // A modulus and a peak marker close to the others.
        half->AddModulusMarginMarker(0.598, mmMagnitude, LoopPhase(mmFrequency), mmFrequency);
        half->AddPeakMarker(mmMagnitude, LoopPhase(mmFrequency), mmFrequency);
    }
    return bode;
}

GraphPlot* MakeNyquist(PlotManager& m)
{
    NyquistPlot* q = plottest::LoopNyquist(m);
    const auto pm = Loop(0.4457);
    q->AddGainMarginMarker(6, 1.41421);
    q->AddPhaseMarginMarker(53.41, pm.real(), pm.imag(), 0.4457);
    q->AddModulusMarginMarker(0.5, -0.6, -0.3, 0.8);
    return q;
}

// The phase margin point sits where the curve meets the unit circle, with
// the imaginary axis just beside it.
GraphPlot* MakeLeadNyquist(PlotManager& m)
{
    std::vector<double> re, im;
    for (int i = 0; i <= 600; ++i) {
        const auto G = LeadLoop(std::pow(10.0, -2 + i / 150.0));
        re.push_back(G.real());
        im.push_back(G.imag());
    }
    plottest::RecordRun(m, "re", "im", re, im);
    auto* q = static_cast<NyquistPlot*>(m.CreateNyquistPlot());
    plottest::Bind(*q, "re", "im", -2, 1, -2, 1);
    const auto pm = LeadLoop(0.423448);
    q->AddPhaseMarginMarker(96.155, pm.real(), pm.imag(), 0.423448);
    return q;
}

GraphPlot* MakeNichols(PlotManager& m)
{
    NicholsPlot* n = plottest::LoopNichols(m);
    n->AddGainMarginMarker(15.563, -15.563, -180, 1.41421);
    n->AddPhaseMarginMarker(53.41, -126.59, 0, 0, 0, 0.4457);
    const double mm = 0.925117;
    n->AddModulusMarginMarker(0.598, 20 * std::log10(std::abs(Loop(mm))), LoopPhase(mm), mm);
    return n;
}

// Twice the loop, on the whole range its automatic scaling gives: the
// margin points crowd together just under the 0 dB line, among the chart's
// grid labels.
GraphPlot* MakeWideNichols(PlotManager& m)
{
    auto dB = [](double w) { return 20 * std::log10(2 * std::abs(Loop(w))); };
    std::vector<double> ph, mag;
    for (int i = 0; i <= 400; ++i) {
        const double f = std::pow(10.0, -2 + i / 100.0);
        ph.push_back(LoopPhase(f));
        mag.push_back(dB(f));
    }
    plottest::RecordRun(m, "phase", "mag", ph, mag);
    auto* n = static_cast<NicholsPlot*>(m.CreateNicholsPlot());
    plottest::Bind(*n, "phase", "mag", -280, -80, -140, 60);
    n->radians = 0;
    n->AddGainMarginMarker(3, -20 * std::log10(3.0), -180, std::sqrt(2.0));
    n->AddPhaseMarginMarker(32.6131, -147.387, 0, 0, 0, 0.749368);
    const double mm = 0.925117;
    n->AddModulusMarginMarker(7.28093, dB(mm), LoopPhase(mm), mm);
    return n;
}

// A slow response that creeps up to its steady state under the line; its
// slow pole at -rate settles it at ln 8 / rate.
GraphPlot* MakeCreepingStep(PlotManager& m, double rate)
{
    std::vector<double> t, y;
    for (int i = 0; i <= 1050; ++i) {
        const double s = i * 0.01;
        t.push_back(s);
        y.push_back(1 - 0.6 * std::exp(-3 * s) - 0.4 * std::exp(-rate * s));
    }
    plottest::RecordRun(m, "t", "y", t, y);
    auto* plot = static_cast<StepResponsePlot*>(m.CreateStepResponsePlot());
    plottest::Bind(*plot, "t", "y", 0, 10.5, -0.6, 1.4);
    plot->SetSteadyState(1, 0, 1);
    return plot;
}

// The step response of (s + 3) / (s^3 + 2 s^2 + 3 s + 4), by fourth-order
// Runge-Kutta steps: a quick rise at the left edge, just above the zero
// line, then slow ringing about 3/4.
GraphPlot* MakeThirdOrderStep(PlotManager& m)
{
    // x and its first two derivatives, of x(3) + 2 x(2) + 3 x(1) + 4 x = 1.
    using State = std::array<double, 3>;
    auto slope = [](const State& x) { return State{x[1], x[2], 1 - 4 * x[0] - 3 * x[1] - 2 * x[2]}; };
    auto plus = [](const State& x, const State& d, double f) {
        return State{x[0] + f * d[0], x[1] + f * d[1], x[2] + f * d[2]};
    };
    constexpr double kStep = 0.01;
    State x{};
    std::vector<double> t, y;
    for (int i = 0; i <= 3600; ++i) {
        t.push_back(i * kStep);
        y.push_back(3 * x[0] + x[1]);
        const State k1 = slope(x), k2 = slope(plus(x, k1, kStep / 2)), k3 = slope(plus(x, k2, kStep / 2)),
                    k4 = slope(plus(x, k3, kStep));
        for (int j = 0; j < 3; ++j) x[j] += kStep / 6 * (k1[j] + 2 * k2[j] + 2 * k3[j] + k4[j]);
    }
    plottest::RecordRun(m, "t", "y", t, y);
    auto* plot = static_cast<StepResponsePlot*>(m.CreateStepResponsePlot());
    plottest::Bind(*plot, "t", "y", 0, 36, -0.4, 1.6);
    plot->SetSteadyState(0.75, 0, 1);
    return plot;
}

GraphPlot* MakeSlowStep(PlotManager& m) { return MakeCreepingStep(m, 0.34); }
// Settling near the right end, under the steady-state label.
GraphPlot* MakeLateStep(PlotManager& m) { return MakeCreepingStep(m, 0.255); }

std::vector<Rect> PlotAreas(GraphPlot& plot)
{
    if (auto* bode = dynamic_cast<BodePlot*>(&plot)) return {bode->Gain().GetPlotArea(), bode->Phase().GetPlotArea()};
    return {plot.GetPlotArea()};
}

struct Label {
    std::string text;
    Rect box;
    Rect area;
    // The centres of the dots drawn for this label (the ones since the
    // label before it in its area): its marker.
    std::vector<draw::Point> dots;
    // Drawn on the plot's background, over what lies under it.
    bool backed = false;
};

// A marker's dot: a small black disc.
bool IsDot(const draw::DrawItem& e)
{
    return e.state.brush.style == draw::BS_SOLID && e.state.brush.color == 0 && e.rect.right - e.rect.left <= 6 &&
           e.rect.bottom - e.rect.top <= 6;
}

double Distance(const Rect& r, draw::Point p)
{
    const double dx = std::max({r.left - p.x, 0, p.x - r.right}), dy = std::max({r.top - p.y, 0, p.y - r.bottom});
    return std::hypot(dx, dy);
}

bool Inside(const Rect& r, int x, int y) { return x >= r.left && x < r.right && y >= r.top && y < r.bottom; }

// Calls visit(x, y) for each pixel of the segment a-b.
template <class Visit>
void WalkSegment(draw::Point a, draw::Point b, Visit visit)
{
    const int n = std::max(std::abs(b.x - a.x), std::abs(b.y - a.y));
    for (int s = 0; s <= n; ++s)
        visit(a.x + (n ? static_cast<int>(std::lround(double(b.x - a.x) * s / n)) : 0),
              a.y + (n ? static_cast<int>(std::lround(double(b.y - a.y) * s / n)) : 0));
}

// What is wrong with the placement of the labels drawn in the list.
std::vector<std::string> LabelFaults(const draw::DisplayList& list, const std::vector<Rect>& areas,
                                     draw::COLORREF gridColor, draw::COLORREF background, bool dottedLinesCount,
                                     std::vector<Label>& labels)
{
    std::vector<std::string> faults;
    auto measure = draw::CreateImageDC(8, 8);
    std::vector<std::vector<draw::Point>> dots(areas.size()), pending(areas.size());
    const draw::DrawItem* before = nullptr;
    for (const draw::DrawItem& item : list.Items()) {
        const draw::DrawItem* previous = std::exchange(before, &item);
        if (item.op == DrawOp::Ellipse && IsDot(item)) {
            const draw::Point c{(item.rect.left + item.rect.right) / 2, (item.rect.top + item.rect.bottom) / 2};
            for (std::size_t k = 0; k < areas.size(); ++k)
                if (Inside(areas[k], c.x, c.y)) dots[k].push_back(c), pending[k].push_back(c);
        }
        if (item.op != DrawOp::Text) continue;
        const draw::Point p = item.points.at(0);
        for (std::size_t k = 0; k < areas.size(); ++k) {
            if (!Inside(areas[k], p.x, p.y)) continue;
            draw::HGDIOBJ font = draw::CreateFontIndirect(item.state.font);
            draw::HGDIOBJ old = measure->SelectObject(font);
            const draw::Size size = measure->GetTextExtent(item.text);
            measure->SelectObject(old);
            const Rect box{p.x, p.y, p.x + size.cx, p.y + size.cy};
            const bool backed = previous && previous->op == DrawOp::FillRect && previous->color == background &&
                                previous->rect.left <= box.left && previous->rect.top <= box.top &&
                                previous->rect.right >= box.right && previous->rect.bottom >= box.bottom;
            labels.push_back({item.text, box, areas[k], pending[k], backed});
            pending[k].clear();
        }
    }
    // Nearer its own marker than any other marker elsewhere in its area
    // (markers on the same pixel are one place).
    for (const Label& l : labels) {
        if (l.dots.empty()) continue;
        double own = 1e9;
        for (draw::Point p : l.dots) own = std::min(own, Distance(l.box, p));
        const std::size_t k = std::find(areas.begin(), areas.end(), l.area) - areas.begin();
        for (draw::Point q : dots[k]) {
            const bool same = std::any_of(l.dots.begin(), l.dots.end(), [&](draw::Point p) { return p == q; });
            if (!same && Distance(l.box, q) <= own)
                faults.push_back("\"" + l.text + "\" is as near a marker at " + std::to_string(q.x) + ", " +
                                 std::to_string(q.y) + " as its own");
        }
    }
    // Close beside its marker: at most two text heights from its dot, or
    // from the span between its dots (the rise time's); a second label of
    // one dot stacks beside the first, so three.
    std::vector<draw::Point> labelled;
    for (const Label& l : labels) {
        if (l.dots.empty()) continue;
        const bool second = std::any_of(l.dots.begin(), l.dots.end(), [&](draw::Point p) {
            return std::find(labelled.begin(), labelled.end(), p) != labelled.end();
        });
        labelled.insert(labelled.end(), l.dots.begin(), l.dots.end());
        Rect span{l.dots[0].x, l.dots[0].y, l.dots[0].x, l.dots[0].y};
        for (draw::Point p : l.dots)
            span = {std::min(span.left, p.x), std::min(span.top, p.y), std::max(span.right, p.x),
                    std::max(span.bottom, p.y)};
        const double dx = std::max({span.left - l.box.right, 0, l.box.left - span.right}),
                     dy = std::max({span.top - l.box.bottom, 0, l.box.top - span.bottom});
        // (Counted from the dot's edge, 3 pixels from its centre, with the
        // 3-pixel space between two stacked labels: a label of another dot
        // may stand third in a stack beside its own dot, rather than
        // between a label and its dot.)
        if (std::hypot(dx, dy) > (second ? 3 : 2) * (l.box.bottom - l.box.top) + 6)
            faults.push_back("\"" + l.text + "\" is " + std::to_string(std::lround(std::hypot(dx, dy))) +
                             " px from its marker");
    }
    // Nothing between a marker's label and its marker: no label of another
    // dot crosses the straight way from its nearest dot to the label (a
    // peak's label below another dot's label read as that dot's).
    for (const Label& l : labels) {
        if (l.dots.empty()) continue;
        draw::Point from = l.dots[0];
        for (draw::Point p : l.dots)
            if (Distance(l.box, p) < Distance(l.box, from)) from = p;
        const draw::Point to{std::clamp(from.x, l.box.left, l.box.right), std::clamp(from.y, l.box.top, l.box.bottom)};
        for (const Label& o : labels) {
            if (&o == &l || o.area != l.area) continue;
            if (std::any_of(o.dots.begin(), o.dots.end(),
                            [&](draw::Point p) { return std::find(l.dots.begin(), l.dots.end(), p) != l.dots.end(); }))
                continue;
            bool between = false;
            WalkSegment(from, to, [&](int x, int y) {
                between |= x > o.box.left && x < o.box.right && y > o.box.top && y < o.box.bottom;
            });
            if (between) faults.push_back("\"" + o.text + "\" stands between \"" + l.text + "\" and its marker");
        }
    }
    // A marker's label on its dots' side of every reference line across its
    // area (the zero lines; Bode's dotted -180 line) where that side has
    // room for it: across one it stands by nothing it labels. Dots on the
    // line bind no side.
    const draw::COLORREF minor = draw::RGB(draw::GetRValue(gridColor) / 2 + 127, draw::GetGValue(gridColor) / 2 + 127,
                                           draw::GetBValue(gridColor) / 2 + 127);
    for (const auto* line : ItemsOf(list, DrawOp::Polyline)) {
        const draw::COLORREF colour = line->state.pen.color;
        const bool dotted = line->state.pen.style == draw::PS_DOT;
        const bool reference = dotted ? dottedLinesCount && colour == gridColor : colour != gridColor && colour != minor;
        if (line->points.size() != 2 || !reference) continue;
        const draw::Point a = line->points[0], b = line->points[1];
        if (a.y != b.y && a.x != b.x) continue;
        const bool across = a.y == b.y;
        const int at = across ? a.y : a.x;
        const int from = across ? std::min(a.x, b.x) : std::min(a.y, b.y), to = across ? std::max(a.x, b.x) : std::max(a.y, b.y);
        for (const Label& l : labels) {
            if (l.dots.empty()) continue;
            // Only a line that runs across the label's area (not a tick mark).
            const int areaFrom = across ? l.area.left : l.area.top, areaTo = across ? l.area.right : l.area.bottom;
            if (4 * (to - from) < 3 * (areaTo - areaFrom)) continue;
            const int low = across ? l.box.top : l.box.left, high = across ? l.box.bottom : l.box.right;
            const bool dotsBefore = std::all_of(l.dots.begin(), l.dots.end(), [&](draw::Point p) { return (across ? p.y : p.x) < at - 2; });
            const bool dotsAfter = std::all_of(l.dots.begin(), l.dots.end(), [&](draw::Point p) { return (across ? p.y : p.x) > at + 2; });
            // Where the dots' side has room for the label beside the line.
            const int size = across ? l.box.bottom - l.box.top : l.box.right - l.box.left;
            const int room = dotsBefore ? at - areaFrom : areaTo - at;
            if (room < size + 2 * 3 + 4) continue;
            if ((dotsBefore && high > at) || (dotsAfter && low <= at))
                faults.push_back("a line cuts \"" + l.text + "\" off its marker");
        }
    }
    // Whole inside the area, clear of the frame on its edges.
    for (const Label& l : labels)
        if (!(l.box.left > l.area.left && l.box.top > l.area.top && l.box.right < l.area.right &&
              l.box.bottom < l.area.bottom))
            faults.push_back("\"" + l.text + "\" is cut at the plot's edge");
    // A space of at least 3 pixels between any two labels.
    for (std::size_t i = 0; i < labels.size(); ++i)
        for (std::size_t j = i + 1; j < labels.size(); ++j) {
            const Rect &a = labels[i].box, &b = labels[j].box;
            if (a.left - 3 < b.right && b.left < a.right + 3 && a.top - 3 < b.bottom && b.top < a.bottom + 3)
                faults.push_back("\"" + labels[i].text + "\" runs into \"" + labels[j].text + "\"");
            // Value labels ("name = value") less than three text heights
            // apart side by side never share rows, where they would read as
            // one line; a chart's grid numbers follow their contours instead.
            const bool values = labels[i].text.find('=') != std::string::npos &&
                                labels[j].text.find('=') != std::string::npos;
            // A chart grid label (one without "=": the pair is not two value
            // labels) stands a text height from a label beside it: a few
            // pixels and a contour's dash between "6 dB" and "3 dB" read as
            // one text, "6 dB -3 dB".
            const int height = std::max(a.bottom - a.top, b.bottom - b.top);
            if (!values && a.top < b.bottom && b.top < a.bottom && a.left - height < b.right && b.left < a.right + height)
                faults.push_back("\"" + labels[i].text + "\" and \"" + labels[j].text + "\" read as one text");
            const int gap = 3 * height;
            if (values && a.top < b.bottom && b.top < a.bottom && a.left - gap < b.right && b.left < a.right + gap)
                faults.push_back("\"" + labels[i].text + "\" and \"" + labels[j].text + "\" share a line");
        }
    auto strike = [&](const char* what, std::vector<bool>& struck, int x, int y, bool underBacked = false) {
        for (std::size_t i = 0; i < labels.size(); ++i)
            if (!struck[i] && !(underBacked && labels[i].backed) && Inside(labels[i].box, x, y)) {
                struck[i] = true;
                faults.push_back(std::string(what) + " crosses \"" + labels[i].text + "\" at " + std::to_string(x) +
                                 ", " + std::to_string(y));
            }
    };
    // Every line but the plain grid's (curves, axes, the frame, reference
    // lines), pixel by pixel along its segments.
    for (const auto* l : ItemsOf(list, DrawOp::Polyline)) {
        const bool gridLine = l->state.pen.color == gridColor || l->state.pen.color == minor;
        if (gridLine && !(dottedLinesCount && l->state.pen.style == draw::PS_DOT)) continue;
        std::vector<bool> struck(labels.size());
        for (std::size_t k = 0; k + 1 < l->points.size(); ++k)
            WalkSegment(l->points[k], l->points[k + 1], [&](int x, int y) { strike("a line", struck, x, y); });
    }
    // The grid's lines under a label drawn on the plot's background, so
    // that none runs through its text.
    for (const auto* l : ItemsOf(list, DrawOp::Polyline)) {
        if (l->state.pen.color != gridColor && l->state.pen.color != minor) continue;
        std::vector<bool> struck(labels.size());
        for (std::size_t k = 0; k + 1 < l->points.size(); ++k)
            WalkSegment(l->points[k], l->points[k + 1],
                        [&](int x, int y) { strike("a grid line", struck, x, y, true); });
    }
    // The dotted circles (the Nyquist diagram's), along their outlines; a
    // label drawn over them on the background keeps readable.
    for (const auto* e : ItemsOf(list, DrawOp::Ellipse)) {
        if (e->state.pen.style != draw::PS_DOT) continue;
        const double cx = (e->rect.left + e->rect.right) / 2.0, cy = (e->rect.top + e->rect.bottom) / 2.0;
        const double rx = (e->rect.right - e->rect.left) / 2.0, ry = (e->rect.bottom - e->rect.top) / 2.0;
        std::vector<bool> struck(labels.size());
        for (int k = 0; k < 4000; ++k)
            strike("a circle", struck, static_cast<int>(std::lround(cx + rx * std::cos(k * kPi / 2000))),
                   static_cast<int>(std::lround(cy + ry * std::sin(k * kPi / 2000))), true);
    }
    return faults;
}

class PlotLabelTest : public ::testing::TestWithParam<Scene> {
protected:
    void SetUp() override
    {
        simtest::UsePrivateProfile();
        draw::ResetSysColors();
    }
};

TEST_P(PlotLabelTest, LabelsKeepOffLinesCirclesEachOtherAndEdges)
{
    const Scene& scene = GetParam();
    const struct {
        int width, height;
    } sizes[] = {{640, 480}, {480, 360}, {960, 720}};
    for (const auto& size : sizes) {
        if (size.width < scene.smallestWidth) continue;
        SCOPED_TRACE(std::to_string(size.width) + " x " + std::to_string(size.height));
        PlotManager manager;
        GraphPlot* plot = scene.make(manager);
        plot->SetBounds(0, 0, size.width, size.height);
        const auto list = plottest::Recorded(*plot);
        std::vector<Label> labels;
        for (const std::string& fault :
             LabelFaults(*list, PlotAreas(*plot), plot->GetGrid().GetGridColor(), plot->GetPlotBackgroundColor(),
                         scene.dottedLinesCount, labels))
            ADD_FAILURE() << fault;
        for (const std::string& text : scene.texts) {
            bool shown = false;
            for (const Label& l : labels) shown |= l.text.rfind(text, 0) == 0;
            EXPECT_TRUE(shown) << "\"" << text << "\" is left out";
        }
        plottest::SavePicture(*plot, std::string("labels_") + scene.name + "_" + std::to_string(size.width) + ".png",
                              size.width, size.height);
    }
}

const Scene kScenes[] = {
    {"bode",
     MakeBode,
     {"GM=15.563; freq=1.41421", "PM=53.41; freq=0.4457", "MM = 0.598; freq = 0.925117", "GM = 15.563; freq = 1.41421",
      "PM = 53.41; freq = 0.4457", "MM = 0.598; freq = 0.925117"},
     true},
    {"nyquist",
     MakeNyquist,
     {"GM = 6; freq = 1.41421", "PM = 53.41; freq = 0.4457", "MM = 0.5; freq = 0.8"},
     true},
    {"nyquist_lead", MakeLeadNyquist, {"PM = 96.155; freq = 0.423448"}, true},
    {"nichols",
     MakeNichols,
     {"GM = 15.563; freq = 1.41421", "PM = 53.41; freq = 0.4457", "MM = 0.598; freq = 0.925117"},
     false},
    {"nichols_wide",
     MakeWideNichols,
     {"GM = 3; freq = 1.41421", "PM = 32.6131; freq = 0.749368", "MM = 7.28093; freq = 0.925117"},
     false,
     640},
    {"step", plottest::DampedStep, {"overshoot = 25%", "rise time = ", "settling time = ", "Steady State = 1"}, false},
    {"step_third_order",
     MakeThirdOrderStep,
     {"overshoot = 56%", "rise time = ", "settling time = ", "Steady State = 0.75"},
     false},
    {"step_slow", MakeSlowStep, {"rise time = ", "settling time = ", "Steady State = 1"}, false},
    {"step_late", MakeLateStep, {"rise time = ", "settling time = ", "Steady State = 1"}, false},
};

INSTANTIATE_TEST_SUITE_P(AnalysisPlots, PlotLabelTest, ::testing::ValuesIn(kScenes),
                         [](const ::testing::TestParamInfo<Scene>& info) { return std::string(info.param.name); });

}  // namespace
