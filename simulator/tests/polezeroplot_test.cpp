// The pole-zero plot: its fitted ranges, zoom steps, grid and marker sizes.
#include <gtest/gtest.h>

#include "platform/draw/displaylist.h"
#include "platform/draw/rasterimage.h"
#include "simulator/plots/axis.h"
#include "simulator/plots/plotmanager.h"
#include "simulator/plots/polezeroplot.h"
#include "plottest.h"
#include "simulatortest.h"

namespace {

using draw::DrawOp;
using plottest::ItemsOf;

// The poles of one case and the axis limits expected for them: x0 to x1 on the real axis, y0 to y1
// on the imaginary one.
struct RangeCase {
    const char* name;
    std::vector<Complex> poles;
    double x0, x1, y0, y1;
};

class PoleZeroRange : public ::testing::TestWithParam<RangeCase> {};

TEST_P(PoleZeroRange, FitsAsWorkedOutByHand)
{
    simtest::UsePrivateProfile();
    PlotManager m;
    auto* plot = static_cast<PoleZeroPlot*>(m.CreatePoleZeroPlot());
    plot->SetPolesAndZeros(GetParam().poles, {});
    plot->AutoScale();
    const Axis& x = *plot->XAxes()[0];
    const Axis& y = *plot->YAxes()[0];
    // The limits come from floating-point products such as 1.2 * 3, so they are compared with a
    // tolerance and not for equality.
    EXPECT_NEAR(x.GetMinimum(), GetParam().x0, 1e-12);
    EXPECT_NEAR(x.GetMaximum(), GetParam().x1, 1e-12);
    EXPECT_NEAR(y.GetMinimum(), GetParam().y0, 1e-12);
    EXPECT_NEAR(y.GetMaximum(), GetParam().y1, 1e-12);
    // Zooming out steps through 2, 4 and 8 times the range.
    plot->ZoomOut();
    // Only the first step is checked: for the first case the minimum goes from -3.6 to -7.2.
    EXPECT_NEAR(plot->XAxes()[0]->GetMinimum(), 2 * GetParam().x0, 1e-12);
}

// In these cases the imaginary axis is symmetric and reaches 1.2 times the largest single
// coordinate: 1.2 * 3 = 3.6 for the poles at -2 +- 3i, whose distance from the origin (about 3.61)
// is not what counts. One pole at 0.5 gives 0.6, and no poles at all give the limits of an extent
// of 1. The names become part of the test names.
INSTANTIATE_TEST_SUITE_P(Cases, PoleZeroRange,
                         ::testing::Values(RangeCase{"Continuous", {{-1, 0}, {-2, 3}, {-2, -3}}, -3.6, 0.75, -3.6, 3.6},
                                           RangeCase{"Discrete", {{0.5, 0}}, -0.15, 0.6, -0.6, 0.6},
                                           RangeCase{"Empty", {}, -1.2, 0.3, -1.2, 1.2}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PoleZeroPlot, MarkersGridAndSharedAxis)
{
    simtest::UsePrivateProfile();
    draw::ResetSysColors();
    PlotManager m;
    auto* plot = static_cast<PoleZeroPlot*>(m.CreatePoleZeroPlot());
    EXPECT_EQ(plot->GetKind(), Plot::kPoleZero);
    EXPECT_EQ(plot->Title(), "Pole-Zero Plot");
    plot->SetSharedYAxis(0);
    // Asking for 0 has no effect: this plot keeps its Y axis shared.
    EXPECT_EQ(plot->GetSharedYAxis(), 1);
    plot->SetThickness(3);
    plot->SetPolesAndZeros({{-1, 0}, {-2, 3}, {-2, -3}}, {{-0.5, 0}});
    plot->AutoScale();
    plot->SetBounds(0, 0, 640, 480);
    auto list = std::make_shared<draw::DisplayList>();
    auto dc = draw::CreateRecordingDC(list);
    plot->Draw(*dc, nullptr, 1);
    // The zero: a circle 15 pixels across, in dark green.
    int zeros = 0;
    // The pen colour picks out the markers, so ellipses drawn for other purposes would not be
    // counted.
    for (const auto* e : ItemsOf(*list, DrawOp::Ellipse))
        if (e->state.pen.color == PoleZeroPlot::kZeroColor) {
            EXPECT_EQ(e->rect.right - e->rect.left, 15);
            EXPECT_EQ(e->state.pen.width, 3);
            ++zeros;
        }
    EXPECT_EQ(zeros, 1);
    // Three poles of four arms each, 7 pixels along both axes.
    int arms = 0;
    // An arm is a line of exactly two points; the size check also protects the reads of points[0]
    // and points[1].
    for (const auto* l : ItemsOf(*list, DrawOp::Polyline))
        if (l->state.pen.color == PoleZeroPlot::kPoleColor && l->points.size() == 2) {
            EXPECT_EQ(std::abs(l->points[1].x - l->points[0].x), 7);
            EXPECT_EQ(std::abs(l->points[1].y - l->points[0].y), 7);
            ++arms;
        }
    EXPECT_EQ(arms, 12);
    // Damping rays labelled 0.1 .. 0.9, natural-frequency arcs.
    int labels = 0;
    // Each match adds 1, so the sum of 2 stands for the first and the last ray label.
    for (const auto* t : ItemsOf(*list, DrawOp::Text)) labels += t->text == "0.1" || t->text == "0.9";
    EXPECT_EQ(labels, 2);
    EXPECT_FALSE(ItemsOf(*list, DrawOp::Arc).empty());
    auto image = draw::CreateImageDC(640, 480);
    plot->Draw(*image, nullptr, 1);
    EXPECT_TRUE(image->Raster()->SavePng(plottest::PictureDir() + "/polezeroplot.png"));
    // A discrete system: the unit circle and no rays.
    plot->SetDiscrete(1);
    // The recording context still writes to this list, so the arcs and labels of the first drawing
    // must go before the second is checked.
    list->Clear();
    plot->Draw(*dc, nullptr, 1);
    for (const auto* t : ItemsOf(*list, DrawOp::Text)) EXPECT_NE(t->text, "0.1");
    EXPECT_TRUE(ItemsOf(*list, DrawOp::Arc).empty());
}

}  // namespace
