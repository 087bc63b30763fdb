// Every kind of plot, at 320 x 200, 640 x 480 and 960 x 720: a legend of
// curve names never drops every name where some fit (seven long names at
// 320 x 200 showed only "7 more curves"), any two texts keep at least
// 3 pixels apart (a legend column stood a pixel from the Y values), and an
// axis whose last tick is at its end has that tick labelled (a step
// response to 15 was labelled to 14), the X axis's title keeps clear of its
// values and of the plot's foot, and no curve runs through a text in the
// plot area (a root locus's branch through a damping label). Each case is
// saved as a PNG for people to look at.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/draw/displaylist.h"
#include "platform/draw/rasterimage.h"
#include "simulator/plots/axis.h"
#include "simulator/plots/bodeplots.h"
#include "simulator/plots/curve.h"
#include "simulator/plots/graphplot.h"
#include "simulator/plots/plotmanager.h"
#include "simulator/plots/polezeroplot.h"
#include "loopplots.h"
#include "plottest.h"
#include "simulatortest.h"

namespace {

using draw::DrawOp;
using draw::Rect;

// A command-line plot of n outputs, as `korvex run --plot` draws it: one
// shared Y axis, the model's name as its title, time along X.
GraphPlot* MakeOutputs(PlotManager& m, int n, bool longNames)
{
    auto* g = static_cast<GraphPlot*>(m.CreateGraphPlot());
    g->SetTitle("massspring");
    std::vector<double> t;
    for (int i = 0; i <= 100; ++i) t.push_back(i * 0.1);
    for (int k = 0; k < n; ++k) {
        const std::string name = longNames ? "displacement_of_mass_" + std::to_string(k + 1) : "y" + std::to_string(k + 1);
        std::vector<double> y;
        for (double s : t) y.push_back(std::sin(s + k) * (k + 1) * 1000);
        plottest::RecordRun(m, "time", name.c_str(), t, y);
        const int id = g->AddCurve();
        g->SetYVariable(id, name, nullptr);
        if (k == 0) g->SetXVariable(id, "time", nullptr);
    }
    g->GetCurveXAxis(g->GetCurves()[0]->GetId())->SetScaling(Axis::ClipToBounds);
    g->SetSharedYAxis(1);
    m.AutoScale();
    return g;
}

GraphPlot* MakePoleZero(PlotManager& m)
{
    auto* plot = static_cast<PoleZeroPlot*>(m.CreatePoleZeroPlot());
    plot->SetPolesAndZeros({{-1, 0}, {-2, 3}, {-2, -3}}, {{-0.5, 0}});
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

struct Scene {
    std::string name;
    std::function<GraphPlot*(PlotManager&)> make;
};

void PrintTo(const Scene& scene, std::ostream* out) { *out << scene.name; }

std::vector<Scene> Scenes()
{
    std::vector<Scene> scenes;
    for (int n : {1, 2, 5, 6, 7, 8, 10, 20, 200})
        for (bool longNames : {false, true})
            scenes.push_back({"outputs" + std::to_string(n) + (longNames ? "_long" : "_short"),
                              [n, longNames](PlotManager& m) { return MakeOutputs(m, n, longNames); }});
    scenes.push_back({"step", plottest::DampedStep});
    scenes.push_back({"bode", plottest::LoopBode});
    scenes.push_back({"nyquist", plottest::LoopNyquist});
    scenes.push_back({"nichols", plottest::LoopNichols});
    scenes.push_back({"polezero", MakePoleZero});
    scenes.push_back({"rootlocus", MakeRootLocus});
    return scenes;
}

struct Text {
    std::string text;
    Rect box;
    bool upright = true;
    draw::LOGFONT font;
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
                         upright, item->state.font});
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

std::vector<std::string> LayoutFaults(GraphPlot& plot, const std::vector<Text>& texts)
{
    std::vector<std::string> faults;
    // Any two texts keep 3 pixels apart.
    for (std::size_t i = 0; i < texts.size(); ++i)
        for (std::size_t j = i + 1; j < texts.size(); ++j) {
            const Rect &a = texts[i].box, &b = texts[j].box;
            if (a.left - 3 < b.right && b.left < a.right + 3 && a.top - 3 < b.bottom && b.top < a.bottom + 3)
                faults.push_back("\"" + texts[i].text + "\" and \"" + texts[j].text + "\" are less than 3 px apart");
        }
    for (GraphPlot* half : Halves(plot)) {
        const Rect area = half->GetPlotArea();
        // No text inside the plot area has a curve running through it (the
        // Re = -1 branch of a root locus ran through the "0.4" damping
        // label).
        for (const Curve* c : half->GetCurves())
            for (const auto& line : c->LinePixels(area, c->GetYAxis()))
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
        std::size_t names = 0;
        const Text* note = nullptr;
        for (const Text& t : texts) {
            const Rect bounds = half->GetRect();
            if (t.upright || t.box.top < bounds.top || t.box.bottom > bounds.bottom ||
                (t.box.right > area.left && t.box.left < area.right))
                continue;
            if (t.text.find(" more curve") != std::string::npos)
                note = &t;
            else
                ++names;
        }
        if (note && names == 0 && !half->GetCurves().empty()) {
            const std::string first = half->GetCurves()[0]->GetYAxis()->GetLabel();
            const Rect bounds = half->GetRect();
            if (Length(note->font, first) + 12 <= bounds.bottom - bounds.top - 20)
                faults.push_back("only \"" + note->text + "\" is shown, where \"" + first + "\" fits");
        }
        // The X axis's title stands clear below its values and keeps a
        // margin from the plot's foot (it ended 2 pixels from the foot,
        // 6 under the values, as though it were one more row of them).
        if (!half->XAxes().empty() && !half->XAxes()[0]->GetLabel().empty()) {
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
        // The X axis's end is labelled, so that a person sees where it ends.
        if (!half->XAxes().empty() && half->GetShowXValues()) {
            bool labelled = false;
            for (const Text& t : texts)
                labelled |= t.upright && t.box.top >= area.bottom &&
                            t.box.top < area.bottom + 2 * (t.box.bottom - t.box.top) &&
                            std::abs((t.box.left + t.box.right) / 2 - area.right) <= 3;
            if (!labelled) faults.push_back("the X axis's end has no value");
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
    } sizes[] = {{320, 200}, {640, 480}, {960, 720}};
    for (const auto& size : sizes) {
        SCOPED_TRACE(std::to_string(size.width) + " x " + std::to_string(size.height));
        PlotManager manager;
        GraphPlot* plot = scene.make(manager);
        plot->SetBounds(0, 0, size.width, size.height);
        for (const std::string& fault : LayoutFaults(*plot, TextsOf(*plottest::Recorded(*plot)))) ADD_FAILURE() << fault;
        plottest::SavePicture(*plot, "layout_" + scene.name + "_" + std::to_string(size.width) + ".png", size.width,
                              size.height);
    }
}

INSTANTIATE_TEST_SUITE_P(PlotKinds, PlotLayoutTest, ::testing::ValuesIn(Scenes()),
                         [](const ::testing::TestParamInfo<Scene>& info) { return info.param.name; });

}  // namespace
