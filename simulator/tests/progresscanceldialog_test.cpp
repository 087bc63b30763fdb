// The progress dialog as its user runs it: modeless, the bar moved from
// outside, cancel raising the flag while the dialog stays.

#include <gtest/gtest.h>

#include "platform/ui/dialogimage.h"
#include "platform/ui/driver.h"
#include "platform/ui/rangecontrols.h"
#include "platform/ui/uidefs.h"
#include "simulator/dialogs/progresscanceldialog.h"
#include "plottest.h"

namespace {

using D = CProgressCancelDialog;

// The dialog is modeless, so the test moves the bar and clicks directly, with no handler and no
// modal loop.
TEST(ProgressCancelDialogTest, BarFollowsTheStepsAndCancelOnlyRaisesTheFlag)
{
    D dialog;
    ASSERT_TRUE(dialog.Create());
    EXPECT_EQ(ui::FindDialog("Progress"), &dialog);
    auto* bar = dialog.Control<ui::CProgressCtrl>(D::kProgressId);
    ASSERT_NE(bar, nullptr);
    dialog.SetPos(0);
    EXPECT_EQ(bar->GetPos(), 0);
    // Integer arithmetic: 300 / 8 gives 37, the fraction being dropped.
    dialog.SetPos(100 * 3 / 8);
    EXPECT_EQ(bar->GetPos(), 37);
    // Positions beyond the ends are clamped, 250 to 100 and -4 to 0.
    dialog.SetPos(250);
    EXPECT_EQ(bar->GetPos(), 100);
    dialog.SetPos(-4);
    EXPECT_EQ(bar->GetPos(), 0);
    dialog.SetPos(60);
    EXPECT_TRUE(ui::SaveWindowPng(dialog, plottest::PictureDir() + "/progress_cancel_dialog.png"));

    ui::DialogDriver person(dialog);
    EXPECT_EQ(dialog.cancel, 0);
    ASSERT_TRUE(person.Click(D::kCancelId));
    // Cancel is only a request: the flag goes to 1 and the window stays until its owner destroys
    // it.
    EXPECT_EQ(dialog.cancel, 1);
    EXPECT_FALSE(dialog.HasEnded());
    EXPECT_TRUE(dialog.IsWindowVisible());
    dialog.DestroyWindow();
    EXPECT_EQ(ui::FindDialog("Progress"), nullptr);
}

// Escape must not end the dialog by itself, since the running work learns of the cancel through
// the flag.
TEST(ProgressCancelDialogTest, EscapeCancelsLikeTheButtonAndKeepsTheDialog)
{
    D dialog;
    ASSERT_TRUE(dialog.Create());
    ui::DialogDriver(dialog).PressEscape();
    EXPECT_EQ(dialog.cancel, 1);
    EXPECT_FALSE(dialog.HasEnded());
    EXPECT_TRUE(dialog.IsWindowVisible());
}

}  // namespace
