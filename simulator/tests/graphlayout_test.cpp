// The layout of a graph: sides of the Y labels, error texts, the room left
// for missing texts and the ordered rectangle.
#include <gtest/gtest.h>

#include "platform/draw/displaylist.h"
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

}  // namespace
