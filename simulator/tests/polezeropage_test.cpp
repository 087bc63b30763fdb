// The pole-zero page driven through the plot properties sheet: the plot's
// thickness shown, values outside 1 to 10 refused, OK sets the plot and,
// with "Set As Default", the profile; Cancel leaves both alone.
#include <gtest/gtest.h>

#include "platform/profile.h"
#include "platform/ui/dialogimage.h"
#include "platform/ui/scriptedui.h"
#include "platform/ui/uidefs.h"
#include "simulator/plots/plotmanager.h"
#include "simulator/plots/plotpropertiessheet.h"
#include "simulator/plots/polezeropage.h"
#include "simulator/plots/polezeroplot.h"
#include "plottest.h"
#include "simulatortest.h"

namespace {

using P = CPoleZeroPage;

// The sheet is modal, so the user's actions and the checks on the open page sit in a handler that
// must be registered before DoModal; the plot and the profile are read after it returns. A single
// session covers two refusals and one accepted value, which shows that a refusal leaves the page
// usable.
TEST(PoleZeroPage, RefusesThicknessOutsideItsRangeAndOkSetsPlotAndDefault)
{
    simtest::UsePrivateProfile();
    PlotManager manager;
    auto* plot = static_cast<PoleZeroPlot*>(manager.CreatePoleZeroPlot());
    plot->SetThickness(3);
    CPlotPropertiesSheet sheet;
    sheet.SetPlot(plot, -1);
    ui::ScriptedUi person;
    person.OnModal("Plot Properties", [&](ui::DialogDriver& d) {
        EXPECT_EQ(d.Text(P::kThicknessId), "3");
        // Nothing is stored in the private profile yet, so the ticked box is the page's own
        // default.
        EXPECT_EQ(d.Checked(P::kSetAsDefaultId), 1);
        // 0 and 11 are the nearest integers outside the range, one at each end.
        for (const char* bad : {"0", "11"}) {
            ASSERT_TRUE(d.Enter(P::kThicknessId, bad));
            ASSERT_TRUE(d.Click(ui::IDOK));
            EXPECT_FALSE(d.Dialog().HasEnded()) << bad;
        }
        // One message for each refused value, two passes of the loop in all.
        EXPECT_EQ(person.MessageTexts(),
                  std::vector<std::string>(2, "Please enter an integer between 1 and 10."));
        ASSERT_TRUE(d.Enter(P::kThicknessId, "7"));
        EXPECT_TRUE(ui::SaveWindowPng(d.Dialog(), plottest::PictureDir() + "/polezero_page.png"));
        ASSERT_TRUE(d.Click(ui::IDOK));
    });
    ASSERT_EQ(sheet.DoModal(), ui::IDOK);
    EXPECT_EQ(plot->GetThickness(), 7);
    // The fallback of -1 is no valid thickness, so reading 7 proves that OK wrote the key.
    EXPECT_EQ(platform::GetProfileInt("PoleZeroPlot", "PoleZeroThickness", -1), 7);
    EXPECT_EQ(platform::GetProfileInt("DialogProps", "PoleZeroSetAsDefault", -1), 1);
}

// Two sheets run in turn on the same plot and profile, so the second one starts from what the
// first one stored.
TEST(PoleZeroPage, WithoutSetAsDefaultOnlyThePlotChangesAndCancelChangesNothing)
{
    simtest::UsePrivateProfile();
    PlotManager manager;
    auto* plot = static_cast<PoleZeroPlot*>(manager.CreatePoleZeroPlot());
    {
        CPlotPropertiesSheet sheet;
        sheet.SetPlot(plot, -1);
        ui::ScriptedUi person;
        person.OnModal("Plot Properties", [&](ui::DialogDriver& d) {
            ASSERT_TRUE(d.Enter(P::kThicknessId, "4"));
            // The box starts ticked, so one click clears it.
            ASSERT_TRUE(d.Click(P::kSetAsDefaultId));
            ASSERT_TRUE(d.Click(ui::IDOK));
        });
        ASSERT_EQ(sheet.DoModal(), ui::IDOK);
    }
    EXPECT_EQ(plot->GetThickness(), 4);
    // Getting the fallback back means no default thickness was written, though the cleared box
    // itself was stored as 0.
    EXPECT_EQ(platform::GetProfileInt("PoleZeroPlot", "PoleZeroThickness", -1), -1);
    EXPECT_EQ(platform::GetProfileInt("DialogProps", "PoleZeroSetAsDefault", -1), 0);
    {
        CPlotPropertiesSheet sheet;
        sheet.SetPlot(plot, -1);
        ui::ScriptedUi person;
        person.OnModal("Plot Properties", [&](ui::DialogDriver& d) {
            EXPECT_EQ(d.Checked(P::kSetAsDefaultId), 0);  // remembered
            ASSERT_TRUE(d.Enter(P::kThicknessId, "9"));
            d.PressEscape();
        });
        EXPECT_EQ(sheet.DoModal(), ui::IDCANCEL);
    }
    // Still the 4 from the first sheet; the 9 typed before Escape was dropped.
    EXPECT_EQ(plot->GetThickness(), 4);
    // Without a plot nothing happens.
    P page;
    page.LoadFromPlot(nullptr);
    page.ApplyToPlot(nullptr);
    EXPECT_EQ(page.thickness, 1);
}

}  // namespace
