// Every kind of plot at 320 x 200, 640 x 480 and 960 x 720, and graphs,
// FFT result and pole-zero plots at 120 x 90, 160 x 100 and 1000 x 100
// (see LayoutFaults): the plot area keeps a third of the picture's width
// and height (separate axes at 120 x 90 left it 6 pixels wide), the X
// axis's end is labelled wherever it shows a value, a legend of curve names never drops every name where some fit (seven long
// names at 320 x 200 showed only "7 more curves"), every text stays whole
// inside the picture (a long name ran off its foot) and every name shown
// has its colour mark, any two texts keep at least 3 pixels apart (a
// legend column stood a pixel from the Y values), neighbouring tick values
// differ (an axis from 101324.5 to 101325.5 read "101325" five times), and
// an axis whose last tick is at its end has that tick labelled (a step
// response to 15 was labelled to 14), the X axis's title keeps clear of its
// values and of the plot's foot, no curve runs through a text in the plot
// area (a root locus's branch through a damping label), and every pole and
// zero mark stands inside the plot area clear of texts. No text runs into
// a plot area, and an axis's error message is whole, shortened or left out
// at small sizes, never cut; a small Bode plot whose axis cannot be scaled
// gives up its error message before a half's area its third. A legend's
// names and marks and the labels inside a plot area keep 3 pixels from
// every other text at every size, and a shortened name keeps a piece a
// person can read. Each case is saved as a PNG for people to look at.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "platform/draw/displaylist.h"
#include "platform/draw/rasterimage.h"
#include "simulator/analysis/fftanalysis.h"
#include "simulator/plots/axis.h"
#include "simulator/plots/bodeplots.h"
#include "simulator/plots/curve.h"
#include "simulator/plots/graphplot.h"
#include "simulator/plots/histogram.h"
#include "simulator/plots/plotmanager.h"
#include "simulator/plots/plottables.h"
#include "simulator/plots/polezeroplot.h"
#include "simulator/signalanalysis/fftresultplot.h"
#include "loopplots.h"
#include "plottest.h"
#include "simulatortest.h"

namespace {

using draw::DrawOp;
using draw::Rect;

enum class Names { Short, Long, VeryLong, Cylinders, Flywheel };

std::string OutputName(Names names, int k)
{
    switch (names) {
    case Names::Short: return "y" + std::to_string(k);
    case Names::Long: return "displacement_of_mass_" + std::to_string(k);
    // Names that differ only in their middle.
    case Names::Cylinders: return "engine.cylinder_" + std::to_string(k) + ".exhaust_temperature";
    // Names of 56 characters and more that differ only at their end.
    case Names::Flywheel:
        return std::string("engine.crankshaft.angular_velocity_of_the_flywheel_") + (k == 1 ? "first" : "second");
    default: return "engine.crankshaft.angular_velocity_" + std::to_string(k);
    }
}

// A command-line plot of n outputs, as `korvex run --plot` draws it: one
// shared Y axis (or an axis each), the model's name as its title, time
// along X.
GraphPlot* MakeOutputs(PlotManager& m, int n, Names names, bool shared = true, const std::string& title = "massspring")
{
    auto* g = static_cast<GraphPlot*>(m.CreateGraphPlot());
    g->SetTitle(title);
    std::vector<double> t;
    for (int i = 0; i <= 100; ++i) t.push_back(i * 0.1);
    for (int k = 0; k < n; ++k) {
        const std::string name = OutputName(names, k + 1);
        std::vector<double> y;
        for (double s : t) y.push_back(std::sin(s + k) * (k + 1) * 1000);
        plottest::RecordRun(m, "time", name.c_str(), t, y);
        const int id = g->AddCurve();
        g->SetYVariable(id, name, nullptr);
        if (k == 0) g->SetXVariable(id, "time", nullptr);
    }
    g->GetCurveXAxis(g->GetCurves()[0]->GetId())->SetScaling(Axis::ClipToBounds);
    g->SetSharedYAxis(shared ? 1 : 0);
    m.AutoScale();
    return g;
}

// Two outputs of 56 and 57 characters between 0 and 8 over a time in
// seconds, so that the X axis's title reads "time {second}".
GraphPlot* MakeSeconds(PlotManager& m, const std::string& title)
{
    auto* g = static_cast<GraphPlot*>(m.CreateGraphPlot());
    g->SetTitle(title);
    g->SetShowTitle(title.empty() ? 0 : 1);
    std::vector<double> t;
    for (int i = 0; i <= 100; ++i) t.push_back(i * 0.1);
    for (int k = 0; k < 2; ++k) {
        const std::string name = OutputName(Names::Flywheel, k + 1);
        std::vector<double> y;
        for (double s : t) y.push_back(4 + 4 * std::sin(s + k));
        plottest::RecordRun(m, "time", name.c_str(), t, y);
        const int id = g->AddCurve();
        g->SetYVariable(id, name, nullptr);
        if (k == 0) g->SetXVariable(id, "time", nullptr);
    }
    m.GetVariableDataList().Find("time")->SetUnitText("second");
    g->GetCurveXAxis(g->GetCurves()[0]->GetId())->SetScaling(Axis::ClipToBounds);
    m.AutoScale();
    Axis* y = g->GetCurveYAxis(g->GetCurves()[0]->GetId());
    y->SetScaling(Axis::Manual);
    y->SetMaximum(9.5);
    y->SetMinimum(-0.5);
    return g;
}

// One output y = offset + amplitude sin t over t0 .. t0 + 10: a run late
// in time, or values in a narrow range far from 0.
GraphPlot* MakeFarFromZero(PlotManager& m, double t0, double offset, double amplitude)
{
    auto* g = static_cast<GraphPlot*>(m.CreateGraphPlot());
    g->SetTitle("farfromzero");
    std::vector<double> t, y;
    for (int i = 0; i <= 100; ++i) t.push_back(t0 + i * 0.1), y.push_back(offset + amplitude * std::sin(i * 0.1));
    plottest::RecordRun(m, "time", "pressure", t, y);
    const int id = g->AddCurve();
    g->SetXVariable(id, "time", nullptr);
    g->SetYVariable(id, "pressure", nullptr);
    g->GetCurveXAxis(id)->SetScaling(Axis::ClipToBounds);
    m.AutoScale();
    return g;
}

// The result plot of a Fourier analysis of `name`, made as the analysis
// makes it: amplitude and phase in the halves of a Bode plot, or a
// spectrum, on logarithmic axes when asked.
GraphPlot* MakeFft(PlotManager& m, const std::string& name, fftanalysis::Output output, bool logarithmic)
{
    fftanalysis::Settings settings;
    settings.output = output;
    signalanalysis::ResultPlot result;
    bool deleted = false;
    if (!signalanalysis::PrepareResultPlot(m, -1, settings, result, deleted)) return nullptr;
    std::vector<double> f, amplitude, phase;
    for (int i = 1; i <= 256; ++i) {
        f.push_back(i * 0.78125);
        amplitude.push_back(1.0 / (1 + std::pow(i / 20.0, 4)) + 1e-4);
        phase.push_back(-std::atan(i / 20.0) * 180 / 3.141592653589793);
    }
    plottest::RecordRun(m, "frequency_fft", (name + "_fft").c_str(), f, amplitude);
    result.amplitude->SetYVariable(result.amplitude->GetCurves()[0]->GetId(), name + "_fft", nullptr);
    if (result.phase) {
        plottest::RecordRun(m, "frequency_fft", (name + "_fft_phase").c_str(), f, phase);
        result.phase->SetYVariable(result.phase->GetCurves()[0]->GetId(), name + "_fft_phase", nullptr);
    }
    // After the curves are bound, as the analysis does: binding a curve
    // gives it a new Y axis.
    signalanalysis::ApplyResultAxes(result, settings, logarithmic, logarithmic, 1);
    auto* plot = dynamic_cast<GraphPlot*>(GraphPlotTable.Get(result.index));
    if (plot) plot->AutoScale();
    return plot;
}

// The result plot of a Fourier analysis of the signal over 0 .. t1, made
// as the analysis makes it from the signal's run of 1001 points: n samples,
// a spectrum (or amplitude and phase), logarithmic axes when asked.
GraphPlot* MakeFftOf(PlotManager& m, double (*signal)(double), double t1, unsigned n, fftanalysis::Output output,
                     bool logarithmic, int window = fftanalysis::NoWindow)
{
    fftanalysis::Settings settings;
    settings.output = output;
    settings.n = n;
    settings.window = window;
    signalanalysis::ResultPlot result;
    bool deleted = false;
    if (!signalanalysis::PrepareResultPlot(m, -1, settings, result, deleted)) return nullptr;
    std::vector<double> t, x, positions;
    for (int i = 0; i <= 1000; ++i) t.push_back(t1 * i / 1000.0), x.push_back(signal(t.back()));
    fftanalysis::ComputeResamplePositions(n, t.data(), t.size(), positions);
    fftanalysis::Result r;
    if (!fftanalysis::TransformCurve(settings, x.data(), x.size(), positions, t1, r)) return nullptr;
    const std::vector<double> f = fftanalysis::Frequencies(settings, t1);
    plottest::RecordRun(m, "frequency_fft", "x_fft", f, r.values);
    result.amplitude->SetYVariable(result.amplitude->GetCurves()[0]->GetId(), "x_fft", nullptr);
    if (result.phase) {
        plottest::RecordRun(m, "frequency_fft", "x_fft_phase", f, r.phase);
        result.phase->SetYVariable(result.phase->GetCurves()[0]->GetId(), "x_fft_phase", nullptr);
    }
    signalanalysis::ApplyResultAxes(result, settings, logarithmic, logarithmic, 1);
    auto* plot = dynamic_cast<GraphPlot*>(GraphPlotTable.Get(result.index));
    if (plot) plot->AutoScale();
    return plot;
}

// A signal of one hertz.
double Sine(double t) { return std::sin(2 * 3.141592653589793 * t); }

// One output over a time axis that starts at 0, on a logarithmic axis,
// which cannot show it.
GraphPlot* MakeLogTimeFromZero(PlotManager& m)
{
    GraphPlot* g = MakeFarFromZero(m, 0, 1, 0.5);
    g->SetXLinear(0);
    return g;
}

// Counts of a spread of values on a logarithmic count axis, which has no
// scale.
GraphPlot* MakeLogHistogram(PlotManager& m)
{
    auto* h = static_cast<Histogram*>(m.CreateHistogram());
    std::vector<double> values;
    for (int i = 0; i < 200; ++i) values.push_back(std::sin(i * 0.37) * 3 + 0.5);
    plottest::RecordRun(m, "t", "v", std::vector<double>(values.size(), 0.0), values);
    h->SetVariable("v", nullptr);
    h->SetNumberOfBars(10);
    h->AutoScale();
    h->SetYLinear(0);
    return h;
}

GraphPlot* MakePoleZero(PlotManager& m)
{
    auto* plot = static_cast<PoleZeroPlot*>(m.CreatePoleZeroPlot());
    plot->SetPolesAndZeros({{-1, 0}, {-2, 3}, {-2, -3}}, {{-0.5, 0}});
    plot->AutoScale();
    return plot;
}

// The root locus of s^2 + 2 s + K: from the poles 0 and -2 along the real
// axis to -1, then up and down the line Re = -1, through the damping grid.
GraphPlot* MakeRootLocus(PlotManager& m)
{
    auto* plot = static_cast<PoleZeroPlot*>(m.CreatePoleZeroPlot());
    std::vector<double> re[2], im[2];
    for (int i = 0; i <= 400; ++i) {
        const double K = i * 0.02;
        const double d = std::sqrt(std::fabs(1 - K));
        for (int k = 0; k < 2; ++k) {
            const double sign = k == 0 ? 1 : -1;
            re[k].push_back(K <= 1 ? -1 + sign * d : -1);
            im[k].push_back(K <= 1 ? 0 : sign * d);
        }
    }
    for (int k = 0; k < 2; ++k) {
        const std::string x = "ReLocus" + std::to_string(k), y = "ImLocus" + std::to_string(k);
        plottest::RecordRun(m, x.c_str(), y.c_str(), re[k], im[k]);
        const int id = plot->AddCurve();
        plot->SetXVariable(id, x, nullptr);
        plot->SetYVariable(id, y, nullptr);
    }
    plot->SetPolesAndZeros({{0, 0}, {-2, 0}}, {});
    plot->AutoScale();
    return plot;
}

// A Bode plot whose logarithmic axis cannot be scaled: its frequencies
// from 0 (the X axes), or magnitudes down to 0 and below (the gain's Y
// axis), as a Bode block draws data that has them.
GraphPlot* MakeBodeOfZeros(PlotManager& m, bool zeroFrequency)
{
    std::vector<double> w, mag, ph;
    for (int i = 0; i <= 400; ++i) {
        const double f = zeroFrequency ? i * 0.25 : std::pow(10.0, -2 + i / 100.0);
        w.push_back(f);
        mag.push_back(std::abs(plottest::Loop(std::max(f, 1e-3))) - 0.5);
        ph.push_back(plottest::LoopPhase(std::max(f, 1e-3)));
    }
    plottest::RecordRun(m, "w", "mag", w, mag);
    plottest::RecordRun(m, "w2", "phase", w, ph);
    auto* bode = static_cast<BodePlot*>(m.CreateBodePlot());
    const double x0 = zeroFrequency ? 0 : 0.01;
    plottest::Bind(bode->Gain(), "w", "mag", x0, 100, zeroFrequency ? 0.01 : -0.5, 10);
    plottest::Bind(bode->Phase(), "w2", "phase", x0, 100, -270, 0);
    bode->Gain().SetXLinear(0);
    bode->Phase().SetXLinear(0);
    if (!zeroFrequency) bode->Gain().SetYLinear(0);
    return bode;
}

struct Scene {
    std::string name;
    std::function<GraphPlot*(PlotManager&)> make;
    // Drawn at the small sizes too (graphs of one plot area; a Bode
    // diagram's halves or a pole-zero plot have no room for their texts
    // there).
    bool small = false;
};

void PrintTo(const Scene& scene, std::ostream* out) { *out << scene.name; }

std::vector<Scene> Scenes()
{
    std::vector<Scene> scenes;
    for (int n : {1, 2, 5, 6, 7, 8, 10, 20, 200})
        for (Names names : {Names::Short, Names::Long})
            scenes.push_back({"outputs" + std::to_string(n) + (names == Names::Long ? "_long" : "_short"),
                              [n, names](PlotManager& m) { return MakeOutputs(m, n, names); }, true});
    for (int n : {1, 2, 3, 7})
        scenes.push_back({"outputs" + std::to_string(n) + "_verylong",
                          [n](PlotManager& m) { return MakeOutputs(m, n, Names::VeryLong); }, true});
    for (int n : {2, 5, 7})
        scenes.push_back({"outputs" + std::to_string(n) + "_cylinders",
                          [n](PlotManager& m) { return MakeOutputs(m, n, Names::Cylinders); }, true});
    scenes.push_back({"outputs2_flywheel", [](PlotManager& m) { return MakeOutputs(m, 2, Names::Flywheel); }, true});
    // The same names over a time in seconds, values between -1 and 1.
    for (const char* title : {"", "flywheel"})
        scenes.push_back({std::string("seconds2_flywheel") + (*title ? "_titled" : ""),
                          [title](PlotManager& m) { return MakeSeconds(m, title); }, true});
    for (int n : {2, 3, 4})
        for (Names names : {Names::Short, Names::VeryLong})
            scenes.push_back({"separate" + std::to_string(n) + (names == Names::Short ? "_short" : "_verylong"),
                              [n, names](PlotManager& m) { return MakeOutputs(m, n, names, false); }, true});
    // The title of a model file's name, long (68 characters) or of 31
    // characters above long names at the small sizes.
    scenes.push_back({"longtitle", [](PlotManager& m) {
                          return MakeOutputs(m, 2, Names::VeryLong, true,
                                             "engine_crankshaft_dynamics_with_torsional_damper_and_flywheel_rig_v2");
                      }, true});
    scenes.push_back({"title31", [](PlotManager& m) {
                          return MakeOutputs(m, 2, Names::VeryLong, true, "engine_crankshaft_dynamics_test");
                      }, true});
    scenes.push_back({"late", [](PlotManager& m) { return MakeFarFromZero(m, 1e6, 0, 1); }, true});
    scenes.push_back({"late_before", [](PlotManager& m) { return MakeFarFromZero(m, 999990, 0, 1); }, true});
    // The first time value at a tick inside the axis, near the lowest Y
    // value: where it stands depends on the plot area's width.
    scenes.push_back({"late_between", [](PlotManager& m) { return MakeFarFromZero(m, 999995.5, 0, 1); }, true});
    scenes.push_back({"pressure", [](PlotManager& m) { return MakeFarFromZero(m, 0, 101325, 0.5); }, true});
    scenes.push_back({"offset", [](PlotManager& m) { return MakeFarFromZero(m, 0, 1.23457e8, 5); }, true});
    scenes.push_back({"offset_narrow", [](PlotManager& m) { return MakeFarFromZero(m, 0, 1.23457e8, 0.001); }, true});
    // Names of 22 and 34 characters.
    for (const char* name : {"engine.crank_velocity", "engine.crankshaft.angular_velocity"})
        scenes.push_back({"fft_phase" + std::to_string(std::string(name).size()), [name](PlotManager& m) {
                              return MakeFft(m, name, fftanalysis::AmplitudeAndPhase, false);
                          }, true});
    scenes.push_back({"fft_logspectrum",
                      [](PlotManager& m) { return MakeFft(m, "x", fftanalysis::FrequencySpectrum, true); }, true});
    scenes.push_back({"fft_logphase",
                      [](PlotManager& m) { return MakeFft(m, "x", fftanalysis::AmplitudeAndPhase, true); }, true});
    // A sine's spectrum of 64 samples over 10 s on logarithmic axes: its
    // first frequency, 0.098 Hz, just under the "0.1" tick, by the lowest
    // amplitude "0.0001".
    scenes.push_back({"fft_logspectrum_sine", [](PlotManager& m) {
                          return MakeFftOf(m, Sine, 10, 64, fftanalysis::FrequencySpectrum, true);
                      }, true});
    scenes.push_back({"logtime_fromzero", MakeLogTimeFromZero, true});
    scenes.push_back({"histogram_logy", MakeLogHistogram, true});
    scenes.push_back({"step", plottest::DampedStep});
    scenes.push_back({"bode", plottest::LoopBode});
    // Drawn at the small sizes too: the halves keep their plot areas'
    // least third and give the error message up first.
    scenes.push_back({"bode_zerofrequency", [](PlotManager& m) { return MakeBodeOfZeros(m, true); }, true});
    scenes.push_back({"bode_zeromagnitude", [](PlotManager& m) { return MakeBodeOfZeros(m, false); }, true});
    scenes.push_back({"nyquist", plottest::LoopNyquist});
    scenes.push_back({"nichols", plottest::LoopNichols});
    scenes.push_back({"polezero", MakePoleZero, true});
    scenes.push_back({"rootlocus", MakeRootLocus, true});
    return scenes;
}

struct Text {
    std::string text;
    Rect box;
    bool upright = true;
    draw::LOGFONT font;
    draw::Point at;
};

// The length of a text in a font, upright.
int Length(draw::LOGFONT font, const std::string& text)
{
    auto measure = draw::CreateImageDC(8, 8);
    font.lfEscapement = font.lfOrientation = 0;
    draw::HGDIOBJ f = draw::CreateFontIndirect(font);
    draw::HGDIOBJ old = measure->SelectObject(f);
    const int length = measure->GetTextExtent(text).cx;
    measure->SelectObject(old);
    return length;
}

// The box a text inks, drawn upright at (0, 0), in pixels from its point:
// the space a font keeps above and below its letters is not counted, so
// that texts stacked a line apart are not taken for touching.
Rect InkedBox(draw::LOGFONT font, const std::string& text)
{
    font.lfEscapement = font.lfOrientation = 0;
    auto measure = draw::CreateImageDC(8, 8);
    draw::HGDIOBJ f = draw::CreateFontIndirect(font);
    draw::HGDIOBJ old = measure->SelectObject(f);
    const draw::Size size = measure->GetTextExtent(text);
    measure->SelectObject(old);
    constexpr int kPad = 4;
    auto image = draw::CreateImageDC(size.cx + 2 * kPad, size.cy + 2 * kPad);
    old = image->SelectObject(f);
    image->SetTextColor(0);
    image->TextOut(kPad, kPad, text);
    image->SelectObject(old);
    const draw::RasterImage& pixels = *image->Raster();
    Rect box{pixels.Width(), pixels.Height(), -1, -1};
    for (int y = 0; y < pixels.Height(); ++y)
        for (int x = 0; x < pixels.Width(); ++x)
            if (pixels.Pixel(x, y) != 0xFFFFFF)
                box = {std::min(box.left, x), std::min(box.top, y), std::max(box.right, x + 1), std::max(box.bottom, y + 1)};
    if (box.right < 0) return {0, 0, 0, 0};
    return {box.left - kPad, box.top - kPad, box.right - kPad, box.bottom - kPad};
}

// Every text drawn, with the box it inks (a rotated text reads upwards
// from its point).
std::vector<Text> TextsOf(const draw::DisplayList& list)
{
    std::vector<Text> texts;
    for (const auto* item : plottest::ItemsOf(list, DrawOp::Text)) {
        const bool upright = item->state.font.lfEscapement == 0;
        const Rect ink = InkedBox(item->state.font, item->text);
        const draw::Point p = item->points.at(0);
        texts.push_back({item->text,
                         upright ? Rect{p.x + ink.left, p.y + ink.top, p.x + ink.right, p.y + ink.bottom}
                                 : Rect{p.x + ink.top, p.y - ink.right, p.x + ink.bottom, p.y - ink.left},
                         upright, item->state.font, p});
    }
    return texts;
}

std::vector<GraphPlot*> Halves(GraphPlot& plot)
{
    if (auto* bode = dynamic_cast<BodePlot*>(&plot)) return {&bode->Gain(), &bode->Phase()};
    return {&plot};
}

// Whether a line from a to b, walked a pixel at a time, touches the box.
bool Touches(draw::Point a, draw::Point b, const Rect& box)
{
    const int steps = std::max({std::abs(b.x - a.x), std::abs(b.y - a.y), 1});
    for (int i = 0; i <= steps; ++i) {
        const int x = a.x + static_cast<int>(std::lround(double(b.x - a.x) * i / steps));
        const int y = a.y + static_cast<int>(std::lround(double(b.y - a.y) * i / steps));
        if (x >= box.left && x < box.right && y >= box.top && y < box.bottom) return true;
    }
    return false;
}

// Pixels an X axis's title keeps from the plot's foot and from the values
// above it.
constexpr int kFootMargin = 3;
constexpr int kTitleGap = 6;

bool Inside(const Rect& inner, const Rect& outer)
{
    return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
           inner.bottom <= outer.bottom;
}

bool Meet(const Rect& a, const Rect& b)
{
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

std::string Describe(const Rect& r)
{
    return "(" + std::to_string(r.left) + ", " + std::to_string(r.top) + ", " + std::to_string(r.right) + ", " +
           std::to_string(r.bottom) + ")";
}

// Whether the text is a number, as a tick value is.
bool IsNumber(const std::string& text)
{
    char* end = nullptr;
    std::strtod(text.c_str(), &end);
    return !text.empty() && end == text.c_str() + text.size();
}

// Whether the text is the legend's note of the curves left out, in any of
// its forms ("7 more curves", "7 more").
bool IsNote(const std::string& text)
{
    return std::regex_match(text, std::regex(R"(\d+ more( curves?)?)"));
}

// Whether the text is an axis's error message or a line or short form of
// one (a message longer than the plot is high is broken into lines side by
// side, and shortened at small sizes to as little as "Error"); a word of
// one or two letters, as an axis's title "v", is none.
bool IsErrorPart(const std::string& text)
{
    for (const char* message : {"Error: Negative Or Zero values on logarithmic x-scale",
                                "Error: No scaling possible on this y-axis",
                                "Error: Negative or Zero values on logarithmic y scale"})
        if (text.size() >= 5 && std::string(message).find(text) != std::string::npos) return true;
    return false;
}

// Whether the text is a short word that starts a line of an error
// message broken between words ("No" before "scaling possible").
bool StartsErrorLine(const std::string& text, const std::vector<Text>& texts)
{
    return std::any_of(texts.begin(), texts.end(),
                       [&](const Text& next) { return IsErrorPart(text + " " + next.text); });
}

// The longest piece of a shortened text between its "..." marks.
std::size_t LongestPiece(const std::string& text)
{
    std::size_t longest = 0, start = 0;
    for (;;) {
        const std::size_t dots = text.find("...", start);
        longest = std::max(longest, (dots == std::string::npos ? text.size() : dots) - start);
        if (dots == std::string::npos) return longest;
        start = dots + 3;
    }
}

// Whether the text is a name or note of a legend standing upright beside
// the half's plot area: no tick value, error message or title.
bool UprightLegendText(const Text& t, GraphPlot& half)
{
    const Rect area = half.GetPlotArea();
    return t.upright && (t.box.right <= area.left || t.box.left >= area.right) && t.box.top < area.bottom &&
           Inside(t.box, half.GetRect()) && !IsNumber(t.text) && !IsErrorPart(t.text);
}

// The shortest form of a name a person can read: its first and last three
// characters around "...", or the name itself where that is no shorter.
std::string LeastReadable(const std::string& name)
{
    return name.size() > 2 * 3 + 3 ? name.substr(0, 3) + "..." + name.substr(name.size() - 3) : name;
}

// The marks of a pole-zero plot: each pole and zero inside the axes'
// ranges and drawn (a cross of four strokes, a circle), its mark inside the
// plot area (its centre, at a small size) and clear of every text.
void PoleZeroFaults(PoleZeroPlot& plot, const draw::DisplayList& list, const std::vector<Text>& texts, bool small,
                    std::vector<std::string>& faults)
{
    if (plot.XAxes().empty() || plot.YAxes().empty()) {
        faults.push_back("the pole-zero plot has no axes");
        return;
    }
    const Axis &x = *plot.XAxes()[0], &y = *plot.YAxes()[0];
    const Rect area = plot.GetPlotArea();
    int circles = 0, strokes = 0;
    for (const draw::DrawItem& item : list.Items()) {
        circles += item.op == DrawOp::Ellipse && item.state.pen.color == PoleZeroPlot::kZeroColor;
        strokes += item.op == DrawOp::Polyline && item.state.pen.color == PoleZeroPlot::kPoleColor;
    }
    if (circles != static_cast<int>(plot.Zeros().size()) || strokes != 4 * static_cast<int>(plot.Poles().size()))
        faults.push_back(std::to_string(circles) + " zero circles and " + std::to_string(strokes) +
                         " pole strokes drawn for " + std::to_string(plot.Zeros().size()) + " zeros and " +
                         std::to_string(plot.Poles().size()) + " poles");
    for (const auto* marks : {&plot.Poles(), &plot.Zeros()})
        for (const Complex& c : *marks) {
            const std::string name = std::string(marks == &plot.Poles() ? "pole" : "zero") + " at " +
                                     std::to_string(c.re) + (c.im < 0 ? " - " : " + ") +
                                     std::to_string(std::fabs(c.im)) + "i";
            const int px = plottest::PixelX(x, area, c.re), py = plottest::PixelY(y, area, c.im);
            const Rect mark{px - 6, py - 6, px + 7, py + 7};
            // At a small size the scale's margin is less than a mark: the
            // mark is centred inside the area and may reach past its edge.
            if (!Inside(small ? Rect{px, py, px + 1, py + 1} : mark, area))
                faults.push_back("the " + name + " is marked at " + Describe(mark) + ", outside the plot area " +
                                 Describe(area));
            for (const Text& t : texts)
                if (Meet(mark, t.box)) faults.push_back("\"" + t.text + "\" runs over the " + name);
        }
}

// At a small size only what a person must still read is looked at: every
// text whole inside the picture, every name shown with its mark, the names
// or the note of those left out, and tick values that differ.
std::vector<std::string> LayoutFaults(GraphPlot& plot, const draw::DisplayList& list, const std::vector<Text>& texts,
                                      bool small)
{
    std::vector<std::string> faults;
    // Every text stays whole inside the picture.
    for (const Text& t : texts)
        if (!Inside(t.box, plot.GetRect()))
            faults.push_back("\"" + t.text + "\" at " + Describe(t.box) + " runs past the picture's edge");
    // No text runs into a plot area: each stands inside it or clear of it
    // (at 120 x 90 a histogram's error message took more than the plot's
    // width, and the plot area lay under its texts).
    for (GraphPlot* half : Halves(plot))
        for (const Text& t : texts)
            if (Meet(t.box, half->GetPlotArea()) && !Inside(t.box, half->GetPlotArea()))
                faults.push_back("\"" + t.text + "\" at " + Describe(t.box) + " runs into the plot area " +
                                 Describe(half->GetPlotArea()));
    // Neighbouring tick values differ: no value repeats along the X
    // values' row or in a column of Y values.
    for (GraphPlot* half : Halves(plot)) {
        const Rect area = half->GetPlotArea(), bounds = half->GetRect();
        for (std::size_t i = 0; i < texts.size(); ++i)
            for (std::size_t j = i + 1; j < texts.size(); ++j) {
                const Text &a = texts[i], &b = texts[j];
                if (!a.upright || !b.upright || a.text != b.text || !IsNumber(a.text) || !Inside(a.box, bounds) ||
                    !Inside(b.box, bounds))
                    continue;
                const bool row = a.box.top >= area.bottom && b.box.top >= area.bottom && std::abs(a.box.top - b.box.top) <= 1;
                const bool column = ((a.box.right <= area.left && b.box.right <= area.left) ||
                                     (a.box.left >= area.right && b.box.left >= area.right)) &&
                                    a.box.left < b.box.right && b.box.left < a.box.right;
                if (row || column) faults.push_back("the tick value \"" + a.text + "\" stands twice");
            }
    }
    if (auto* polezero = dynamic_cast<PoleZeroPlot*>(&plot))
        PoleZeroFaults(*polezero, list, texts, small, faults);
    // Any two texts keep 3 pixels apart; at a small size they do not touch
    // (a title ran over the legend's names there), but a legend's texts and
    // the labels inside a plot area keep 3 pixels from any other text there
    // too (a name's colour mark stood on the X axis's title at 120 x 90,
    // the damping labels "0.9" and "0.7" 2 pixels apart at 160 x 100).
    const auto kept = [&plot](const Text& t) {
        for (GraphPlot* half : Halves(plot)) {
            const Rect area = half->GetPlotArea();
            if (Inside(t.box, area) || (!t.upright && !Meet(t.box, area) && Inside(t.box, half->GetRect())) ||
                UprightLegendText(t, *half))
                return true;
        }
        return false;
    };
    for (std::size_t i = 0; i < texts.size(); ++i)
        for (std::size_t j = i + 1; j < texts.size(); ++j) {
            const int gap = small && !kept(texts[i]) && !kept(texts[j]) ? 1 : 3;
            const Rect &a = texts[i].box, &b = texts[j].box;
            if (a.left - gap < b.right && b.left < a.right + gap && a.top - gap < b.bottom && b.top < a.bottom + gap)
                faults.push_back("\"" + texts[i].text + "\" and \"" + texts[j].text + "\" are less than " +
                                 std::to_string(gap) + " px apart");
        }
    // No text comes within 3 pixels of a colour mark (a mark covered the
    // X axis's title at 120 x 90).
    for (const auto* fill : plottest::ItemsOf(list, DrawOp::FillRect)) {
        const Rect& r = fill->rect;
        if (r.right - r.left != 4 || r.bottom - r.top != 8) continue;
        const Rect near{r.left - 3, r.top - 3, r.right + 3, r.bottom + 3};
        for (const Text& t : texts)
            if (Meet(near, t.box))
                faults.push_back("\"" + t.text + "\" is less than 3 px from a colour mark at " + Describe(r));
    }
    for (GraphPlot* half : Halves(plot)) {
        const Rect area = half->GetPlotArea();
        // The plot area stays inside the picture (at 120 x 90 the values of
        // a narrow range far from 0 pushed it off the left edge).
        const Rect whole = half->GetRect();
        if (!Inside(area, whole) || area.right <= area.left || area.bottom <= area.top)
            faults.push_back("the plot area " + Describe(area) + " is not inside " + Describe(whole));
        // It keeps a third of the picture's width and height, texts left out
        // before it shrinks below that (at 120 x 90 separate axes left it
        // 6 pixels wide).
        if (3 * (area.right - area.left) < whole.right - whole.left - 2 ||
            3 * (area.bottom - area.top) < whole.bottom - whole.top - 2)
            faults.push_back("the plot area " + Describe(area) + " is less than a third of " + Describe(whole));
        // An axis that cannot be scaled says so, shortened where the whole
        // message does not fit (a histogram's was left out at the small
        // sizes, an empty plot with no reason).
        if (!half->YAxes().empty()) {
            Axis& y = *half->YAxes()[0];
            std::vector<double> ticks;
            y.GetTicks(ticks);
            const bool unscaled = ticks.size() < 2 || (!y.linear && !(y.GetMinimum() > 0 && y.GetMaximum() > 0));
            // Unless not even "Error" fits, reading upwards from the plot
            // area's foot to 5 pixels under the plot's top (a half of a
            // small Bode plot).
            const bool fits = Length(half->FontDescription(GraphPlot::kVerticalLabelFont), "Error") <=
                              area.bottom - half->GetRect().top - 5;
            if (unscaled && fits &&
                std::none_of(texts.begin(), texts.end(), [](const Text& t) { return IsErrorPart(t.text); }))
                faults.push_back("the Y axis shows no values and does not say why");
        }
        // No text inside the plot area has a curve running through it (the
        // Re = -1 branch of a root locus ran through the "0.4" damping
        // label).
        for (const Curve* c : half->GetCurves())
            for (const auto& line : small ? std::vector<std::vector<draw::Point>>{} : c->LinePixels(area, c->GetYAxis()))
                for (const Text& t : texts) {
                    const Rect& b = t.box;
                    if (b.left < area.left || b.right > area.right || b.top < area.top || b.bottom > area.bottom)
                        continue;
                    for (std::size_t i = 0; i + 1 < line.size(); ++i)
                        if (Touches(line[i], line[i + 1], b)) {
                            faults.push_back("a curve runs through \"" + t.text + "\"");
                            break;
                        }
                }
        // The legend: the note of the curves left out alone, no name shown,
        // where the first name with its colour mark (12 pixels) would fit the
        // plot's height inside its 10-pixel margins (as a name alone in its
        // column is drawn).
        std::size_t names = 0, uprightTexts = 0;
        const Text* note = nullptr;
        for (const Text& t : texts) {
            const Rect bounds = half->GetRect();
            if (UprightLegendText(t, *half)) ++uprightTexts;
            if (t.upright || t.box.top < bounds.top || t.box.bottom > bounds.bottom ||
                (t.box.right > area.left && t.box.left < area.right))
                continue;
            if (IsNote(t.text))
                note = &t;
            else
                ++names;
        }
        // Where nothing reading upwards fits, the legend stands upright
        // beside the area where its shortest readable name with its mark
        // fits a quarter of the width (at 1000 x 100 each half of a Fourier
        // analysis's plot showed nothing once "e...t" was no name).
        if (!note && names == 0 && uprightTexts == 0 && !half->GetCurves().empty()) {
            const draw::LOGFONT font = half->FontDescription(GraphPlot::kVerticalLabelFont);
            const std::string least = LeastReadable(half->GetCurves()[0]->GetYAxis()->GetLabel());
            if (Length(font, least) + 7 <= (half->GetRect().right - half->GetRect().left) / 4)
                faults.push_back("the legend shows no name upright where \"" + least + "\" fits");
        }
        // Every upright name has its colour mark before it, inside the
        // plot.
        for (const Text& t : texts) {
            if (!UprightLegendText(t, *half) || IsNote(t.text)) continue;
            bool marked = false;
            for (const auto* fill : plottest::ItemsOf(list, DrawOp::FillRect)) {
                const Rect& r = fill->rect;
                marked |= r.right - r.left == 4 && r.bottom - r.top == 8 && r.right <= t.box.left &&
                          r.left >= t.box.left - 9 && r.top < t.box.bottom && t.box.top < r.bottom &&
                          Inside(r, half->GetRect());
            }
            if (!marked) faults.push_back("the upright name \"" + t.text + "\" has no colour mark");
        }
        // Nor does it show nothing at all: the note fits where a name does
        // not (seven curves at 160 x 100 showed neither).
        // Only where neither fits the plot's height inside its margins may
        // it show nothing (a half of 45 pixels holds no "eng...fft" with
        // its mark, nor "1 more").
        if (!note && names == 0 && !half->GetCurves().empty()) {
            const draw::LOGFONT font = half->FontDescription(GraphPlot::kVerticalLabelFont);
            const std::string first = half->GetCurves()[0]->GetYAxis()->GetLabel();
            const std::string least = LeastReadable(first);
            const int room = half->GetRect().bottom - half->GetRect().top - 10;
            if (uprightTexts == 0 && (Length(font, least) + 12 <= room ||
                                      Length(font, std::to_string(half->GetCurves().size()) + " more") <= room))
                faults.push_back("the legend shows neither a name nor the note of the curves left out");
        }
        if (note && names == 0 && !half->GetCurves().empty()) {
            const std::string first = half->GetCurves()[0]->GetYAxis()->GetLabel();
            const Rect bounds = half->GetRect();
            // At a small size the legend may have one column only, which
            // then holds the name and the note, 10 pixels apart.
            const int needed = Length(note->font, first) + 12 + (small ? 10 + Length(note->font, note->text) : 0);
            if (needed <= bounds.bottom - bounds.top - 20)
                faults.push_back("only \"" + note->text + "\" is shown, where \"" + first + "\" fits");
            // Nor where the first name, shortened to its first and last
            // three letters when those tell it from the others, fits a
            // column of its own with its mark, and the plot area keeps a
            // third of the width beside one more column (two very long
            // names at 160 x 100 showed "2 more" alone).
            bool lastApart = first.size() > 2 * 3 + 2;
            for (std::size_t k = 1; k < half->GetCurves().size() && lastApart; ++k) {
                const std::string other = half->GetCurves()[k]->GetYAxis()->GetLabel();
                lastApart = other.size() >= 3 && other.substr(other.size() - 3) != first.substr(first.size() - 3);
            }
            const std::string least = LeastReadable(first);
            const int column = std::abs(note->font.lfHeight) + 1;
            if (small && lastApart && Length(note->font, least) + 12 <= bounds.bottom - bounds.top - 10 &&
                3 * (area.right - area.left - column) >= bounds.right - bounds.left)
                faults.push_back("only \"" + note->text + "\" is shown, where \"" + least + "\" fits beside it");
        }
        // Every two names shown in the legend differ (seven names that
        // differ in their middle all read "engine.cylin..._temperature").
        {
            std::vector<const Text*> shown;
            const Rect bounds = half->GetRect();
            for (const Text& t : texts)
                if (!t.upright && t.at.y >= bounds.top && t.at.y < bounds.bottom &&
                    !(t.box.right > area.left && t.box.left < area.right) && !IsNote(t.text) && !IsErrorPart(t.text))
                    shown.push_back(&t);
            for (std::size_t i = 0; i < shown.size(); ++i)
                for (std::size_t j = i + 1; j < shown.size(); ++j)
                    if (shown[i]->text == shown[j]->text)
                        faults.push_back("two names in the legend read \"" + shown[i]->text + "\"");
            // A shortened name keeps a piece of three characters or more
            // that a person can read ("e...t" and "e...e" named the halves
            // of a Fourier analysis's plot at 1000 x 100).
            for (const Text* t : shown)
                if (t->text.find("...") != std::string::npos && LongestPiece(t->text) < 3)
                    faults.push_back("the name \"" + t->text + "\" is shortened past reading");
        }
        // Every name of a curve in the legend stays whole inside its half
        // of the picture with its colour mark, 4 by 8 pixels under its start.
        if (!half->GetCurves().empty())
            for (const Text& t : texts) {
                const Rect bounds = half->GetRect();
                if (t.upright || t.at.y < bounds.top || t.at.y >= bounds.bottom ||
                    (t.box.right > area.left && t.box.left < area.right) ||
                    IsNote(t.text) || IsErrorPart(t.text) || StartsErrorLine(t.text, texts))
                    continue;
                if (!Inside(t.box, bounds))
                    faults.push_back("the name \"" + t.text + "\" at " + Describe(t.box) + " runs out of " +
                                     Describe(bounds));
                bool marked = false;
                for (const auto* fill : plottest::ItemsOf(list, DrawOp::FillRect)) {
                    const Rect& r = fill->rect;
                    marked |= r.right - r.left == 4 && r.bottom - r.top == 8 && r.top == t.at.y + 4 &&
                              r.left >= t.box.left - 1 && r.right <= t.box.right + 1 && Inside(r, bounds);
                }
                if (!marked) faults.push_back("the name \"" + t.text + "\" has no colour mark");
            }
        // The X axis's title stands clear below its values and keeps a
        // margin from the plot's foot (it ended 2 pixels from the foot,
        // 6 under the values, as though it were one more row of them).
        if (!small && !half->XAxes().empty() && !half->XAxes()[0]->GetLabel().empty()) {
            const std::string label = half->XAxes()[0]->GetLabel();
            const Rect bounds = half->GetRect();
            for (const Text& title : texts) {
                if (!title.upright || title.box.top < area.bottom || title.box.top >= bounds.bottom ||
                    title.text.rfind(label, 0) != 0)
                    continue;
                if (bounds.bottom - title.box.bottom < kFootMargin)
                    faults.push_back("the X axis's title \"" + title.text + "\" ends " +
                                     std::to_string(bounds.bottom - title.box.bottom) + " px from the foot");
                for (const Text& value : texts)
                    if (&value != &title && value.upright && value.box.top >= area.bottom &&
                        value.box.bottom <= title.box.top && title.box.top - value.box.bottom < kTitleGap)
                        faults.push_back("the X axis's title \"" + title.text + "\" is " +
                                         std::to_string(title.box.top - value.box.bottom) + " px under \"" +
                                         value.text + "\"");
            }
        }
        // The X axis's end is labelled wherever the axis shows any value, so
        // that a person sees where it ends (unless the axis shows its error
        // in place of values); at every size (at 120 x 90 a late run's axis
        // showed "1e+06" and no end).
        if (!half->XAxes().empty() && half->GetShowXValues()) {
            bool labelled = false, valued = false;
            for (const Text& t : texts) {
                if (!t.upright || t.box.top < area.bottom || t.box.top >= area.bottom + 2 * (t.box.bottom - t.box.top) ||
                    !Inside(t.box, half->GetRect()))
                    continue;
                valued |= IsNumber(t.text);
                labelled |= IsErrorPart(t.text) || std::abs((t.box.left + t.box.right) / 2 - area.right) <= 3;
            }
            if (valued && !labelled) faults.push_back("the X axis's end has no value");
        }
    }
    return faults;
}

class PlotLayoutTest : public ::testing::TestWithParam<Scene> {
protected:
    void SetUp() override
    {
        simtest::UsePrivateProfile();
        draw::ResetSysColors();
    }
};

TEST_P(PlotLayoutTest, LegendAxesAndTextsKeepTheirPlaces)
{
    const Scene& scene = GetParam();
    const struct {
        int width, height;
        bool small;
    } sizes[] = {{120, 90, true},   {160, 100, true},   {320, 200, false},
                 {640, 480, false}, {960, 720, false}, {1000, 100, true}};
    for (const auto& size : sizes) {
        if (size.small && !scene.small) continue;
        SCOPED_TRACE(std::to_string(size.width) + " x " + std::to_string(size.height));
        PlotManager manager;
        GraphPlot* plot = scene.make(manager);
        ASSERT_NE(plot, nullptr);
        plot->SetBounds(0, 0, size.width, size.height);
        const auto list = plottest::Recorded(*plot);
        for (const std::string& fault : LayoutFaults(*plot, *list, TextsOf(*list), size.small)) ADD_FAILURE() << fault;
        plottest::SavePicture(*plot,
                              "layout_" + scene.name + "_" + std::to_string(size.width) + "x" +
                                  std::to_string(size.height) + ".png",
                              size.width, size.height);
    }
}

INSTANTIATE_TEST_SUITE_P(PlotKinds, PlotLayoutTest, ::testing::ValuesIn(Scenes()),
                         [](const ::testing::TestParamInfo<Scene>& info) { return info.param.name; });

}  // namespace

