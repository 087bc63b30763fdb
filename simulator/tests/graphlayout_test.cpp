// The layout of a graph: sides of the Y labels, error texts, the room left
// for missing texts and the ordered rectangle.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "platform/draw/displaylist.h"
#include "platform/draw/rasterimage.h"
#include "platform/draw/text.h"
#include "simulator/plots/axis.h"
#include "simulator/plots/curve.h"
#include "simulator/plots/graphplot.h"
#include "simulator/plots/plotmanager.h"
#include "plottest.h"
#include "simulatortest.h"

namespace {

class LayoutTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        simtest::UsePrivateProfile();
        graph = static_cast<GraphPlot*>(manager.CreateGraphPlot());
        graph->SetBounds(0, 0, 400, 300);
    }
    void Curves(int n)
    {
        for (int i = 0; i < n; ++i) {
            const int id = graph->AddCurve();
            graph->SetXVariable(id, "t", nullptr);
            graph->SetYVariable(id, std::string(1, static_cast<char>('a' + i)), nullptr);
        }
    }
    // Left (L) or right (R) side of each rotated label, in drawing order.
    std::string Sides()
    {
        auto list = std::make_shared<draw::DisplayList>();
        auto dc = draw::CreateRecordingDC(list, draw::DeviceKind::Screen);
        graph->Draw(*dc, nullptr, 1);
        std::string sides;
        for (auto* t : plottest::ItemsOf(*list, draw::DrawOp::Text))
            if (t->state.font.lfEscapement == 900) sides += t->points[0].x < 200 ? 'L' : 'R';
        return sides;
    }
    std::vector<std::string> Texts()
    {
        auto list = std::make_shared<draw::DisplayList>();
        auto dc = draw::CreateRecordingDC(list, draw::DeviceKind::Screen);
        graph->Draw(*dc, nullptr, 1);
        std::vector<std::string> texts;
        for (auto* t : plottest::ItemsOf(*list, draw::DrawOp::Text)) texts.push_back(t->text);
        return texts;
    }
    PlotManager manager;
    GraphPlot* graph = nullptr;
};

TEST_F(LayoutTest, LabelSidesByVisibleCurves)
{
    struct Case {
        int curves;
        int shared;
        const char* sides;
    };
    const Case cases[] = {{1, 0, "L"}, {2, 0, "LR"}, {3, 0, "LLR"}, {4, 0, "LLRR"}, {3, 1, "LLL"}};
    for (const Case& c : cases) {
        SetUp();
        Curves(c.curves);
        graph->SetSharedYAxis(c.shared);
        EXPECT_EQ(Sides(), c.sides) << c.curves << " shared " << c.shared;
    }
}

TEST_F(LayoutTest, SharedAxisShowsOnlyTheFirstValues)
{
    Curves(2);
    graph->GetCurveYAxis(1)->SetMaximum(50);
    graph->SetSharedYAxis(1);
    const auto texts = Texts();
    EXPECT_EQ(std::count(texts.begin(), texts.end(), "50"), 0);
    graph->SetSharedYAxis(0);
    const auto separate = Texts();
    EXPECT_EQ(std::count(separate.begin(), separate.end(), "50"), 1);
}

TEST_F(LayoutTest, LogarithmicXAxisFromZeroShowsTheError)
{
    graph->SetXLinear(0);
    const auto texts = Texts();
    EXPECT_NE(std::find(texts.begin(), texts.end(), "Error: Negative Or Zero values on logarithmic x-scale"),
              texts.end());
    EXPECT_EQ(std::find(texts.begin(), texts.end(), "X"), texts.end());
    graph->SetYLinear(0);
    const auto both = Texts();
    // Without ticks the Y column reports that first.
    EXPECT_NE(std::find(both.begin(), both.end(), "Error: No scaling possible on this y-axis"), both.end());
}

TEST_F(LayoutTest, EmptyXRangeLeavesTenPixels)
{
    graph->XAxes()[0]->SetMaximum(0);
    graph->SetTitle("");
    auto list = std::make_shared<draw::DisplayList>();
    auto dc = draw::CreateRecordingDC(list, draw::DeviceKind::Screen);
    draw::Rect area;
    graph->ComputeLayout(*dc, nullptr, area);
    EXPECT_EQ(area.bottom, 300 - 10);
    // The top value text reaches above the area and pushes it down.
    EXPECT_GE(area.top, 10);
}

// Value texts of one drawing, each with its rectangle as measured in its font.
struct PlacedText {
    std::string text;
    draw::Rect rect;
};
std::vector<PlacedText> ValueTexts(GraphPlot& graph)
{
    auto list = std::make_shared<draw::DisplayList>();
    auto dc = draw::CreateRecordingDC(list, draw::DeviceKind::Screen);
    graph.Draw(*dc, nullptr, 1);
    auto measure = draw::CreateImageDC(8, 8);
    std::vector<PlacedText> out;
    for (auto* t : plottest::ItemsOf(*list, draw::DrawOp::Text)) {
        if (t->state.font.lfEscapement != 0) continue;
        measure->SelectObject(draw::CreateFontIndirect(t->state.font));
        const draw::Size s = measure->GetTextExtent(t->text);
        out.push_back({t->text, {t->points[0].x, t->points[0].y, t->points[0].x + s.cx, t->points[0].y + s.cy}});
    }
    return out;
}

// Two curves on axes of their own: each value column shows the round
// values of its own axis at their rows. By the tick rule 0..20 (span 20,
// factor 0.1, 2 <= 2 < 5) steps by 5, and 0.25..0.75 (span 0.5, factor 10,
// 5 <= 5) by 0.1 from 0.3; the first axis's fractions would give 0.375.
TEST_F(LayoutTest, EveryValueColumnShowsItsOwnAxisTicks)
{
    Curves(2);
    graph->SetSharedYAxis(0);
    Axis& left = *graph->GetCurveYAxis(graph->GetCurves()[0]->GetId());
    Axis& right = *graph->GetCurveYAxis(graph->GetCurves()[1]->GetId());
    left.SetMaximum(20);
    left.SetMinimum(0);
    right.SetMaximum(0.75);
    right.SetMinimum(0.25);
    const auto texts = ValueTexts(*graph);
    const draw::Rect area = graph->GetPlotArea();
    std::vector<std::string> leftTexts, rightTexts;
    for (const PlacedText& t : texts) {
        if (t.rect.top >= area.bottom || t.text.empty() || !(std::isdigit(static_cast<unsigned char>(t.text[0])) || t.text[0] == '-'))
            continue;  // the X values and texts that are no values
        const bool onRight = t.rect.left >= area.right;
        (onRight ? rightTexts : leftTexts).push_back(t.text);
        // Centred on the row of its value.
        const Axis& axis = onRight ? right : left;
        const int row = plottest::PixelY(axis, area, std::stod(t.text));
        EXPECT_LE(std::abs((t.rect.top + t.rect.bottom) / 2 - row), 2) << t.text;
    }
    EXPECT_EQ(leftTexts, (std::vector<std::string>{"0", "5", "10", "15", "20"}));
    EXPECT_EQ(rightTexts, (std::vector<std::string>{"0.3", "0.4", "0.5", "0.6", "0.7"}));
}

// A decade axis shows the values of its decades and, when it ends on one,
// the last decade at its right end; an axis ending between decades shows
// the value of its end there (it had none).
TEST_F(LayoutTest, DecadeAxisShowsItsLastDecade)
{
    Curves(1);
    graph->SetXLinear(0);
    Axis& x = *graph->GetCurveXAxis(graph->GetCurves()[0]->GetId());
    struct Case {
        double minimum, maximum;
        std::vector<std::string> values;
    } cases[] = {{0.01, 100, {"0.01", "0.1", "1", "10", "100"}},
                 {0.02, 50, {"0.1", "1", "10", "50"}},
                 {1, 1000, {"1", "10", "100", "1000"}}};
    for (const Case& c : cases) {
        x.SetMaximum(c.maximum);
        x.SetMinimum(c.minimum);
        const auto texts = ValueTexts(*graph);
        const draw::Rect area = graph->GetPlotArea();
        std::vector<std::string> below;
        for (const PlacedText& t : texts)
            if (t.rect.top >= area.bottom && std::isdigit(static_cast<unsigned char>(t.text[0]))) {
                below.push_back(t.text);
                const double f = (std::log10(std::stod(t.text)) - std::log10(c.minimum)) /
                                 (std::log10(c.maximum) - std::log10(c.minimum));
                EXPECT_LE(std::abs((t.rect.left + t.rect.right) / 2 - (area.left + f * (area.right - area.left))), 2)
                    << t.text;
            }
        EXPECT_EQ(below, c.values) << c.minimum << ".." << c.maximum;
        EXPECT_LE(texts.empty() ? 0 : graph->GetPlotArea().right, 400);
    }
}

// The X axis shows its values at an even pitch and labels its last tick
// where there is room: at 320 x 200 an axis from 0 to 10 was labelled 0 to
// 9 at a 14-pixel pitch, its end left out.
TEST_F(LayoutTest, XAxisValuesLabelTheEndAtAnEvenPitch)
{
    struct Case {
        int width, height, curves;
    };
    for (const Case c : {Case{320, 200, 1}, Case{320, 200, 20}, Case{320, 200, 200}, Case{480, 360, 20},
                         Case{640, 480, 200}, Case{640, 480, 1}, Case{200, 150, 1}}) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height) + ", " + std::to_string(c.curves) +
                     " curves");
        PlotManager many;
        auto* plot = static_cast<GraphPlot*>(many.CreateGraphPlot());
        plot->SetBounds(0, 0, c.width, c.height);
        for (int i = 0; i < c.curves; ++i) {
            const int id = plot->AddCurve();
            plot->SetXVariable(id, "t", nullptr);
            plot->SetYVariable(id, "y" + std::to_string(i + 1), nullptr);
        }
        Axis& x = *plot->XAxes()[0];
        x.SetMinimum(0);
        x.SetMaximum(10);
        const auto texts = ValueTexts(*plot);
        const draw::Rect area = plot->GetPlotArea();
        std::vector<PlacedText> below;
        for (const PlacedText& t : texts)
            if (t.rect.top >= area.bottom && std::isdigit(static_cast<unsigned char>(t.text[0]))) below.push_back(t);
        ASSERT_GE(below.size(), 2u);
        EXPECT_EQ(below.back().text, "10");
        for (std::size_t i = 1; i < below.size(); ++i) EXPECT_GT(below[i].rect.left, below[i - 1].rect.right + 4);
        // Equal steps in value between the values shown.
        const double step = std::stod(below[1].text) - std::stod(below[0].text);
        for (std::size_t i = 1; i < below.size(); ++i)
            EXPECT_DOUBLE_EQ(std::stod(below[i].text) - std::stod(below[i - 1].text), step) << below[i].text;
        auto image = draw::CreateImageDC(c.width, c.height);
        plot->Draw(*image, nullptr, 1);
        EXPECT_TRUE(image->Raster()->SavePng(plottest::PictureDir() + "/layout_xvalues_" + std::to_string(c.width) +
                                             "_" + std::to_string(c.curves) + ".png"));
    }
}

TEST(NormalRect, KeepsItselfOrdered)
{
    NormalRect r;
    EXPECT_EQ(r.ToRect(), (draw::Rect{0, 50, 0, 50}));
    r.Assign(10, 0, 5, 0);
    EXPECT_EQ(r.right, 11);
    r.Assign(10, 7, 10, 3);
    EXPECT_EQ(r.right, 10);
    EXPECT_EQ(r.bottom, 8);
}

// Y values are skipped at a fixed stride: a step of about 26 pixels against
// texts of 16 plus a 10-pixel gap showed -40, -30 and -10 but not -20 or 0
// (the truncated rows fall alternately just inside and outside the limit).
// Denser values keep every second one, counted from the bottom.
TEST_F(LayoutTest, YValuesAreSkippedAtAFixedStride)
{
    Curves(1);
    Axis& y = *graph->GetCurveYAxis(graph->GetCurves()[0]->GetId());
    struct Case {
        int height;
        double minimum, maximum;
        std::vector<std::string> values;
    } cases[] = {{183, -45, 5, {"-40", "-30", "-20", "-10", "0"}},
                 {400, -45, 5, {"-40", "-30", "-20", "-10", "0"}},
                 {170, -45, 5, {"-40", "-20", "0"}},
                 {110, -45, 5, {"-40", "-10"}}};
    for (const Case& c : cases) {
        graph->SetBounds(0, 0, 480, c.height);
        y.SetMaximum(c.maximum);
        y.SetMinimum(c.minimum);
        const auto texts = ValueTexts(*graph);
        const draw::Rect area = graph->GetPlotArea();
        std::vector<std::string> left;
        for (const PlacedText& t : texts)
            if (t.rect.right <= area.left && !t.text.empty() && (t.text[0] == '-' || std::isdigit(static_cast<unsigned char>(t.text[0]))))
                left.push_back(t.text);
        EXPECT_EQ(left, c.values) << "height " << c.height << " area " << area.bottom - area.top;
    }
}

}  // namespace

namespace {

// A rotated label as drawn: reading upwards from its point.
struct RotatedText {
    std::string text;
    draw::Rect rect;
};

std::vector<RotatedText> RotatedTexts(const draw::DisplayList& list)
{
    auto measure = draw::CreateImageDC(8, 8);
    std::vector<RotatedText> out;
    for (auto* t : plottest::ItemsOf(list, draw::DrawOp::Text)) {
        if (t->state.font.lfEscapement != 900) continue;
        draw::LOGFONT upright = t->state.font;
        upright.lfEscapement = upright.lfOrientation = 0;
        measure->SelectObject(draw::CreateFontIndirect(upright));
        const draw::Size s = measure->GetTextExtent(t->text);
        const draw::Point p = t->points[0];
        out.push_back({t->text, {p.x, p.y - s.cx, p.x + s.cy, p.y}});
    }
    return out;
}

bool Overlap(const draw::Rect& a, const draw::Rect& b)
{
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

}  // namespace

// However many curves a graph labels, its plot area keeps about half the
// plot's width with its Y values beside it: the labels flow into columns,
// several to a column where it has room, and those that still do not fit
// are counted in a note; with an axis for each curve, value columns that do
// not fit are left out too. Each label stays whole inside the plot, clear
// of the area and of every other label.
TEST_F(LayoutTest, ManyCurvesLeaveThePlotAreaItsShare)
{
    struct Case {
        int curves, shared;
        int width = 640, height = 480;
        const char* name = "y";
    };
    for (const Case c : {Case{20, 1}, Case{200, 1}, Case{20, 0}, Case{200, 0}, Case{3, 1}, Case{5, 0},
                         Case{20, 0, 320, 200}, Case{200, 0, 320, 200}, Case{200, 1, 320, 200},
                         Case{200, 0, 640, 480, "displacement_of_mass_"},
                         Case{200, 0, 320, 200, "displacement_of_mass_"}}) {
        const int W = c.width, H = c.height;
        SCOPED_TRACE(std::to_string(c.curves) + " curves \"" + c.name + "\", shared " + std::to_string(c.shared) +
                     ", " + std::to_string(W) + " x " + std::to_string(H));
        PlotManager many;
        auto* plot = static_cast<GraphPlot*>(many.CreateGraphPlot());
        plot->SetBounds(0, 0, W, H);
        for (int i = 0; i < c.curves; ++i) {
            const int id = plot->AddCurve();
            plot->SetXVariable(id, "t", nullptr);
            plot->SetYVariable(id, c.name + std::to_string(i + 1), nullptr);
        }
        plot->SetSharedYAxis(c.shared);
        auto list = std::make_shared<draw::DisplayList>();
        auto dc = draw::CreateRecordingDC(list, draw::DeviceKind::Screen);
        plot->Draw(*dc, nullptr, 1);
        const draw::Rect area = plot->GetPlotArea();
        // At least half the plot's width, as the layout's rule says.
        EXPECT_GE(2 * (area.right - area.left), W);
        // The Y values still stand beside the area, inside the plot.
        int values = 0;
        for (const PlacedText& t : ValueTexts(*plot)) {
            if (t.rect.top >= area.bottom || t.text.empty() || !(std::isdigit(static_cast<unsigned char>(t.text[0])) || t.text[0] == '-'))
                continue;
            ++values;
            EXPECT_TRUE(t.rect.right <= area.left || t.rect.left >= area.right) << t.text << " in the plot area";
            EXPECT_TRUE(t.rect.left >= 0 && t.rect.right <= W) << t.text << " cut at the edge";
        }
        EXPECT_GE(values, 2);
        // Every curve counted once: by its label or in the note.
        const auto texts = RotatedTexts(*list);
        std::vector<std::string> labelled;
        int left = 0;
        std::vector<draw::Rect> notes;
        for (const RotatedText& t : texts) {
            const auto more = t.text.find(" more curve");
            if (more != std::string::npos) {
                left += std::stoi(t.text.substr(0, more));
                notes.push_back(t.rect);
            } else {
                labelled.push_back(t.text);
            }
            EXPECT_TRUE(t.rect.left >= 0 && t.rect.right <= W && t.rect.top >= 0 && t.rect.bottom <= H)
                << t.text << " cut at the edge";
            EXPECT_TRUE(t.rect.right <= area.left || t.rect.left >= area.right) << t.text << " in the plot area";
        }
        // A note stands in a column of its own: after a label in the same
        // column it read as one more label.
        for (const draw::Rect& note : notes)
            for (const RotatedText& t : texts)
                if (t.rect != note) {
                    EXPECT_FALSE(t.rect.left < note.right && note.left < t.rect.right)
                        << "\"" << t.text << "\" shares the note's column";
                }
        // The columns of one side share their labels about evenly: none
        // holds less than half as many as the fullest (nine and then one
        // alone at mid-height read as a stray label).
        std::map<int, int> perColumn;
        for (const RotatedText& t : texts)
            if (t.text.find(" more curve") == std::string::npos) ++perColumn[t.rect.left];
        for (const bool right : {false, true}) {
            int least = 1 << 30, most = 0;
            for (const auto& [x, n] : perColumn)
                if ((x >= area.right) == right) least = std::min(least, n), most = std::max(most, n);
            if (most > 0) {
                EXPECT_GE(2 * least, most) << (right ? "right" : "left") << " side";
            }
        }
        std::sort(labelled.begin(), labelled.end());
        EXPECT_EQ(std::adjacent_find(labelled.begin(), labelled.end()), labelled.end());
        EXPECT_EQ(static_cast<int>(labelled.size()) + left, c.curves);
        if (W >= 640 && std::string(c.name) == "y") {
            EXPECT_GE(labelled.size(), std::min<std::size_t>(c.curves, 20));
        }
        for (std::size_t i = 0; i < texts.size(); ++i)
            for (std::size_t j = i + 1; j < texts.size(); ++j)
                EXPECT_FALSE(Overlap(texts[i].rect, texts[j].rect))
                    << "\"" << texts[i].text << "\" runs into \"" << texts[j].text << "\"";
        auto image = draw::CreateImageDC(W, H);
        plot->Draw(*image, nullptr, 1);
        std::string file = "/layout_curves_" + std::to_string(c.curves) + (c.shared ? "_shared" : "_own");
        if (std::string(c.name) != "y") file += "_long";
        if (W != 640) file += "_" + std::to_string(W);
        EXPECT_TRUE(image->Raster()->SavePng(plottest::PictureDir() + file + ".png"));
    }
}
