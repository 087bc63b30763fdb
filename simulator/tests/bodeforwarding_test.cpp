// What a Bode plot passes on to its halves, and what it answers for them.
#include <gtest/gtest.h>

#include "simulator/plots/bodeplots.h"
#include "simulator/plots/grid.h"
#include "simulator/plots/plotmanager.h"
#include "simulatortest.h"

namespace {

// Sets values once on the Bode plot, then reads them back through the plot itself and both halves,
// so a setter that stopped at one of the three would show. Afterwards it checks which half answers
// for curves, plot area and points.
TEST(BodePlotForwarding, SettingsReachBothHalvesAndTheGainHalfAnswers)
{
    simtest::UsePrivateProfile();
    PlotManager manager;
    auto* bode = static_cast<BodePlot*>(manager.CreateBodePlot());
    bode->SetRect(draw::Rect{0, 0, 400, 300});
    bode->Gain().SetPlotArea(draw::Rect{50, 20, 380, 130});
    bode->Phase().SetPlotArea(draw::Rect{50, 170, 380, 280});
    draw::LOGFONT font;
    font.lfHeight = -17;
    // Different red values for the three fonts and the background keep a colour passed to the
    // wrong setting from going unnoticed.
    bode->SetTitleFont(font, draw::RGB(1, 0, 0));
    bode->SetValuesFont(font, draw::RGB(2, 0, 0));
    bode->SetLabelFont(font, draw::RGB(3, 0, 0));
    bode->SetPlotBackgroundColor(draw::RGB(4, 0, 0));
    bode->SetShowXValues(0);
    bode->SetUse3DLook(0);
    bode->SetTitlePosition(7);
    // The casts give the list one element type, the common base, which the braced list needs.
    for (GraphPlot* g : {static_cast<GraphPlot*>(bode), static_cast<GraphPlot*>(&bode->Gain()),
                         static_cast<GraphPlot*>(&bode->Phase())}) {
        EXPECT_EQ(g->FontDescription(GraphPlot::kTitleFont).lfHeight, -17);
        EXPECT_EQ(g->titleColor, draw::RGB(1, 0, 0));
        EXPECT_EQ(g->valuesColor, draw::RGB(2, 0, 0));
        EXPECT_EQ(g->labelColor, draw::RGB(3, 0, 0));
        EXPECT_EQ(g->GetPlotBackgroundColor(), draw::RGB(4, 0, 0));
        EXPECT_EQ(g->GetShowXValues(), 0);
        EXPECT_EQ(g->GetUse3DLook(), 0);
        EXPECT_EQ(g->GetTitlePosition(), 2);  // each clamps the position
    }
    // The gain half stands for the diagram.
    EXPECT_EQ(&bode->GetCurves(), &bode->Gain().GetCurves());
    EXPECT_EQ(bode->GetFirstCurve(), bode->Gain().GetFirstCurve());
    EXPECT_EQ(bode->GetPlotArea(), bode->Gain().GetPlotArea());
    struct Case {
        draw::Point p;
        GraphPlot* half;
    };
    // Areas share x 50 to 380 and differ in y. So (100,50) is in the gain half, (100,200) in the
    // phase half, (100,150) in the gap between 130 and 170, and (10,50) left of both.
    const Case cases[] = {{{100, 50}, &bode->Gain()}, {{100, 200}, &bode->Phase()}, {{100, 150}, nullptr},
                          {{10, 50}, nullptr}};
    for (const Case& c : cases) {
        EXPECT_EQ(bode->AsGraphPlot(c.p), c.half) << c.p.x << "," << c.p.y;
        EXPECT_EQ(bode->IsInPlotArea(c.p), c.half != nullptr) << c.p.x << "," << c.p.y;
    }
}

}  // namespace
