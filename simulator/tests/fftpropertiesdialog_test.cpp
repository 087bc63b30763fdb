// The FFT settings dialog driven through the user-interface layer: the
// proposed count, the spin, the limit of the first-N choice, the
// description and the profile.

#include <gtest/gtest.h>

#include "platform/profile.h"
#include "platform/ui/dialogimage.h"
#include "platform/ui/rangecontrols.h"
#include "platform/ui/scriptedui.h"
#include "platform/ui/uidefs.h"
#include "simulator/dialogs/fftpropertiesdialog.h"
#include "plottest.h"
#include "simulatortest.h"

namespace {

using D = CFftPropertiesDialog;

class FftDialogTest : public simtest::TablesTest {};

TEST_F(FftDialogTest, EquidistantRunStartsWithFirstSamples)
{
    // The handler given to OnModal runs inside DoModal, so its expectations see the live dialog;
    // those after DoModal see the settings and the profile it left behind.
    ui::ScriptedUi person;
    person.OnModal("FFT Settings", [&](ui::DialogDriver& d) {
        // The proposed 1000 is no power of two; the field shows 512, the largest power of two that
        // 1000 points can fill.
        EXPECT_EQ(d.Text(D::kSamplesId), "512");
        EXPECT_EQ(d.Checked(D::kFirstSamplesId), 1);
        EXPECT_TRUE(d.Enabled(D::kFirstSamplesId));
        // 1000 points over 9.99 s: 1000 / 9.99 / 2 = 50.05005 Hz.
        EXPECT_EQ(d.Text(D::kDescriptionId),
                  "Frequency Range : 0 -> 50.0501 [Hz]\r\nAvailable equidistant data points : 1000");
        ASSERT_TRUE(d.Spin(D::kSpinId, 1));  // 1024 is more than the run has
        EXPECT_EQ(d.Text(D::kSamplesId), "512");
        ASSERT_TRUE(d.Spin(D::kSpinId, -1));
        EXPECT_EQ(d.Text(D::kSamplesId), "256");
        ASSERT_TRUE(d.Click(D::kAllSamplesId));
        // From 256 two steps pass 512 and reach 1024. Resampling all samples lifts the limit that
        // held the first-N choice at 512, because the count may then exceed the 1000 points of the
        // run.
        ASSERT_TRUE(d.Spin(D::kSpinId, 1));
        ASSERT_TRUE(d.Spin(D::kSpinId, 1));
        EXPECT_EQ(d.Text(D::kSamplesId), "1024");
        ASSERT_TRUE(d.Click(D::kRadPerSecId));
        ASSERT_TRUE(d.Click(D::kAccurateId));
        // 1024 / 9.99 / 2 / 2 * 2 pi = 161.03 -> rounded down.
        EXPECT_EQ(d.Text(D::kDescriptionId),
                  "Frequency Range : 0 -> 161 [rad/sec]\r\nAvailable equidistant data points : 1000");
        // With the DC component kept, the spectrum has a value at frequency zero, which a
        // logarithmic axis cannot show, so the log X choice is disabled.
        ASSERT_TRUE(d.Check(D::kSubtractDcId, false));
        EXPECT_FALSE(d.Enabled(D::kLogXId));
        // The window buttons have consecutive ids, so an offset of 2 picks the third; it comes
        // back as Hann in the settings and as 2 in the profile.
        ASSERT_TRUE(d.Click(D::kWindowNoneId + 2));
        EXPECT_TRUE(ui::SaveWindowPng(d.Dialog(), plottest::PictureDir() + "/fft_settings_dialog.png"));
        ASSERT_TRUE(d.Click(ui::IDOK));
    });
    // The arguments are the proposed count, whether the times are equidistant, the number of
    // points and the length of the run in seconds.
    D dialog(1000, true, 1000, 9.99);
    ASSERT_EQ(dialog.DoModal(), ui::IDOK);
    EXPECT_EQ(dialog.settings.n, 1024u);
    EXPECT_EQ(dialog.settings.sampleType, fftanalysis::ResampleAll);
    EXPECT_EQ(dialog.settings.radPerSec, 1);
    EXPECT_EQ(dialog.settings.accurate, 1);
    EXPECT_EQ(dialog.settings.subtractDc, 0);
    EXPECT_EQ(dialog.settings.window, fftanalysis::Hann);
    // The default of -1 is no valid choice, so a key that was not written fails the check.
    EXPECT_EQ(platform::GetProfileInt("DialogProps", "FftDialogAntiAliasWindowType", -1), 2);
    EXPECT_EQ(platform::GetProfileInt("DialogProps", "FftDialogFFTMethod", -1), 1);
}

TEST_F(FftDialogTest, TooManyFirstSamplesKeepTheDialogOpen)
{
    platform::WriteProfileInt("DialogProps", "FftDialogFFTType", 9);  // out of range: the first output
    ui::ScriptedUi person;
    person.OnModal("FFT Settings", [&](ui::DialogDriver& d) {
        EXPECT_EQ(d.Checked(D::kAmplitudePhaseId), 1);
        ASSERT_TRUE(d.Enter(D::kSamplesId, "100"));  // no power of two: 64, more than 50 points
        // Entering too large a count gives no message yet; the limit is checked when OK is
        // clicked.
        EXPECT_TRUE(person.MessageTexts().empty());
        ASSERT_TRUE(d.Click(ui::IDOK));
        EXPECT_EQ(person.MessageTexts().size(), 1u);
        // The refused OK leaves the dialog open, so the same handler can correct the count and
        // click OK again.
        EXPECT_FALSE(d.Dialog().HasEnded());
        ASSERT_TRUE(d.Enter(D::kSamplesId, "32"));
        ASSERT_TRUE(d.Click(ui::IDOK));
    });
    D dialog(fftanalysis::ProposeSampleCount(50), true, 50, 1.0);
    ASSERT_EQ(dialog.DoModal(), ui::IDOK);
    EXPECT_EQ(dialog.settings.n, 32u);
    EXPECT_EQ(person.MessageTexts(),
              std::vector<std::string>{"The number of samples exceeds the number of simulated data points\r\n"
                                       "please descrease the number of samples"});
}

TEST_F(FftDialogTest, UnevenTimesResampleOnly)
{
    ui::ScriptedUi person;
    person.OnModal("FFT Settings", [&](ui::DialogDriver& d) {
        EXPECT_FALSE(d.Enabled(D::kFirstSamplesId));
        EXPECT_EQ(d.Checked(D::kAllSamplesId), 1);
        // Three points give 4: when resampling, the count may be rounded up past the number of
        // points.
        EXPECT_EQ(d.Text(D::kSamplesId), "4");
        // The thumb moves one step at a time; a jump is put back.
        auto* spin = d.Dialog().Control<ui::CSpinButtonCtrl>(D::kSpinId);
        // The high word carries the requested position 3, two steps from the present 1, so the
        // count stays 4 and the thumb returns to 1.
        d.Dialog().SendMessage(ui::WM_VSCROLL, (3u << 16) | ui::SB_THUMBPOSITION,
                               static_cast<platform::LPARAM>(spin->GetSafeHwnd()));
        EXPECT_EQ(d.Text(D::kSamplesId), "4");
        EXPECT_EQ(spin->GetPos(), 1);
        ASSERT_TRUE(d.Spin(D::kSpinId, 1));
        EXPECT_EQ(d.Text(D::kSamplesId), "8");
        d.PressEscape();
    });
    D dialog(3, false, 3, 2.0);
    EXPECT_EQ(dialog.DoModal(), ui::IDCANCEL);
}

}  // namespace
