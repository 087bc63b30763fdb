// The histogram page driven as a person would: a refused bar count, a new
// bar colour from the colour dialog, "Set As Default", OK; then the
// histogram and the profile hold the new settings.
#include <gtest/gtest.h>

#include "platform/profile.h"
#include "platform/ui/dialogimage.h"
#include "platform/ui/scriptedui.h"
#include "platform/ui/uidefs.h"
#include "simulator/plots/histogram.h"
#include "simulator/plots/histogrampage.h"
#include "simulator/plots/plotmanager.h"
#include "plottest.h"
#include "simulatortest.h"

namespace {

using P = CHistogramPage;

TEST(HistogramPage, EditedSettingsReachTheHistogramAndTheProfile)
{
    simtest::UsePrivateProfile();
    PlotManager manager;
    auto* histogram = static_cast<Histogram*>(manager.CreateHistogram());
    plottest::RecordRun(manager, "t", "v", {0, 0, 0, 0, 0}, {0, 1, 2, 3, 4});
    histogram->SetVariable("v", nullptr);
    ui::CPropertySheet sheet("Plot Properties");
    P page;
    sheet.AddPage(&page);
    page.SetPlot(&sheet, histogram);
    ui::ScriptedUi person;
    person.OnModal("Plot Properties", [&](ui::DialogDriver& d) {
        EXPECT_EQ(d.Text(P::kBarsId), "20");
        EXPECT_EQ(d.Checked(P::kSetAsDefaultId), 1);
        ASSERT_TRUE(d.Enter(P::kBarsId, "0"));
        ASSERT_TRUE(d.Click(ui::IDOK));
        EXPECT_EQ(person.MessageTexts().size(), 1u);  // the range message
        EXPECT_FALSE(d.Dialog().HasEnded());
        ASSERT_TRUE(d.Enter(P::kBarsId, "5"));
        person.AnswerNextColor(draw::RGB(0, 200, 0), std::vector<draw::COLORREF>(16, draw::RGB(1, 2, 3)));
        ASSERT_TRUE(d.Click(P::kBarColorButtonId));
        EXPECT_EQ(page.barSwatch.GetColor(), draw::RGB(0, 200, 0));  // the swatch shows it at once
        EXPECT_TRUE(ui::SaveWindowPng(d.Dialog(), plottest::PictureDir() + "/histogram_page.png"));
        ASSERT_TRUE(d.Click(ui::IDOK));
    });
    ASSERT_EQ(sheet.DoModal(), ui::IDOK);
    page.ApplyToPlot(histogram);
    EXPECT_EQ(histogram->GetNumberOfBars(), 5);
    EXPECT_EQ(histogram->Counts().size(), 5u);  // recomputed at once
    EXPECT_EQ(histogram->GetBarColor(), draw::RGB(0, 200, 0));
    EXPECT_EQ(platform::GetProfileInt("Histogram", "NumberOfBars", -1), 5);
    EXPECT_EQ(platform::GetProfileInt("Histogram", "BarColor", -1), int(draw::RGB(0, 200, 0)));
    EXPECT_EQ(platform::GetProfileInt("DialogProps", "HistogramSetAsDefault", -1), 1);
    EXPECT_EQ(platform::GetProfileInt("tools\\graph editor\\colors", "color15", -1), int(draw::RGB(1, 2, 3)));
    // Without a histogram nothing changes.
    page.SetPlot(&sheet, nullptr);
    page.ApplyToPlot(nullptr);
    EXPECT_EQ(histogram->GetNumberOfBars(), 5);
}

}  // namespace
