// The cam wizard as the front end uses it: loaded by the mask-editor host
// from the host's folder, its texts fetched through the host, the wizard
// driven page by page through the UI layer, with a picture of every page.

#include <filesystem>
#include <string>

#include "MaskDll/profilewizard/tests/wizardhost.h"
#include "platform/help.h"

namespace {

using namespace wizardtest;
using ui::DialogDriver;

// Control ids are unique only within a page. 1008 is the continuous pulse button on the motion
// page and the stroke on the parameter page, and 1045 is the profile list on the first page and a
// text on the third. An id may be used only once the wizard has reached its page.
enum : int {
    kProfileCombo = 1045, kEditOne = 1052, kEditTwo = 1053, kTranslational = 1056, kRotational = 1057,
    kIntermittent = 1003, kContinuous = 1008, kStroke = 1008, kStart = 1009, kStop = 1010, kReturn = 1011, kEnd = 1012,
    kCrank = 1020
};

// Ties the shared wizard host to the cam plug-in: the plug-in to load and the texts this wizard
// goes by. Everything else the tests drive comes from the shared wizard test code.
class CamWizard : public WizardHost {
protected:
    CamWizard() : WizardHost(KVX_CAMCURVE_PLUGIN, " type 'Cam-Wizzard'", "block Cam") {}
};

TEST_F(CamWizard, PageByPageWithTranslationalOutput)
{
    // The script must be registered before the editor is shown, because it runs while
    // DllMaskShowEditor holds the wizard open. Messages raised on the way are collected and
    // checked afterwards.
    person.OnModal(kWizard, [](DialogDriver& d) {
        // Choose Profile comes first.
        EXPECT_EQ(d.ActivePage(), 0);
        EXPECT_FALSE(d.Enabled(ui::ID_WIZBACK));
        // The list has one entry per CamProfile, in the order of the enum, so an index chosen here
        // is the enum value. Entry 8 is Cycloidal, the default.
        EXPECT_EQ(d.Count(kProfileCombo), 15);
        EXPECT_EQ(d.Selection(kProfileCombo), 8);
        EXPECT_FALSE(d.Visible(kEditOne));
        EXPECT_EQ(d.Checked(kRotational), 1);
        EXPECT_TRUE(d.Choose(kProfileCombo, 7));  // Partial Cubic
        EXPECT_EQ(d.Text(1050), "Constant Velocity (CV) :");
        EXPECT_EQ(d.Text(1051), "Constant Acceleration (CA) :");
        EXPECT_TRUE(d.Visible(1054));
        EXPECT_TRUE(d.Visible(1055));
        // The page shows percentages while the model keeps fractions, so the default cv of 0.2
        // reads 20.
        EXPECT_EQ(d.Text(kEditOne), "20");
        EXPECT_TRUE(d.Enter(kEditOne, "60"));
        EXPECT_TRUE(d.Enter(kEditTwo, "40"));
        Next(d);
        EXPECT_EQ(d.ActivePage(), 0);  // 25 - 20 - 15 is not above 0
        // 10/2 + 30/4 = 12.5 is below 25, so this pair passes. It ends up in the type text as 0.3
        // and 0.1.
        EXPECT_TRUE(d.Enter(kEditOne, "30"));
        EXPECT_TRUE(d.Enter(kEditTwo, "10"));
        // Changing the output kind converts the stroke from 90 degrees to 1 metre, which shows two
        // pages later.
        EXPECT_TRUE(d.Check(kTranslational));
        // The picture has to be taken before Next, which leaves the page.
        EXPECT_TRUE(ui::SaveWindowPng(d.Dialog(), Picture("camcurve_1_choose_profile")));
        Next(d);

        // Motion Type.
        EXPECT_EQ(d.ActivePage(), 1);
        EXPECT_TRUE(d.Enabled(ui::ID_WIZBACK));
        EXPECT_TRUE(d.Enabled(kIntermittent));
        EXPECT_EQ(d.Checked(kIntermittent), 1);
        EXPECT_TRUE(d.Check(kContinuous));
        EXPECT_TRUE(d.Visible(1007));
        EXPECT_TRUE(ui::SaveWindowPng(d.Dialog(), Picture("camcurve_2_motion_type")));
        Next(d);

        // Parameter Values: the stroke converted to metres.
        EXPECT_EQ(d.ActivePage(), 2);
        EXPECT_EQ(d.Text(kStroke), "1");
        EXPECT_EQ(d.Text(1060), "{m}");
        // The return angle is offered because a continuous pulse was chosen on the page before.
        EXPECT_TRUE(d.Visible(kReturn));
        EXPECT_FALSE(d.Visible(kCrank));
        EXPECT_EQ(d.Text(1045), "");
        EXPECT_TRUE(d.Enter(kReturn, "90"));  // equal to the stop angle: accepted
        EXPECT_TRUE(d.Enter(kEnd, "90"));     // equal to the return angle: refused
        Next(d);
        // A refused page stays active, and what was typed can be corrected in place.
        EXPECT_EQ(d.ActivePage(), 2);
        EXPECT_TRUE(d.Enter(kEnd, "200"));
        EXPECT_TRUE(ui::SaveWindowPng(d.Dialog(), Picture("camcurve_3_parameter_values")));
        Next(d);

        // Summary (no events check in the cam wizard).
        EXPECT_EQ(d.ActivePage(), 3);
        EXPECT_FALSE(d.Exists(1092));
        EXPECT_TRUE(Contains(d.Text(1027), "Output\t\t: Translational Velocity"));
        EXPECT_TRUE(ui::SaveWindowPng(d.Dialog(), Picture("camcurve_4_summary")));
        EXPECT_TRUE(d.Click(ui::ID_WIZFINISH));
    });
    DllMaskShowEditor(h);
    // Pump gives 1 after Finish; the run left with Escape further down gives 0.
    EXPECT_EQ(Pump(), 1);
    const auto messages = person.MessageTexts();
    // One message for each refused Next, in the order they came. An extra one would mean that a
    // valid entry was refused as well.
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0], "Error in combination of CV and CA\nThe following condition should satisfy:\nCA/2 + CV/4 < 25%");
    EXPECT_EQ(person.Messages()[0].caption, "camcurve");
    EXPECT_EQ(messages[1], "End Angle should be larger than the Return Angle");
    // Unlike the intermittent step, a continuous pulse declares its return and end angles, and the
    // partial profile adds CV and CA.
    EXPECT_EQ(Text(DllMaskGetQuilletTypeText(h)),
              " type 'Cam-Wizzard'\n ports\n  rotation psi in p_in;\n  translation psi out p_out;\n restrictions\n  causality "
              "fixed out p_in;\n  causality fixed in p_out;\n parameters\n real stroke = 1 {m};\n real start_angle = 0 {deg};\n "
              "real stop_angle = 90 {deg};\n real return_angle = 90 {deg};\n real end_angle = 200 {deg};\n real CV = 0.3;\n real "
              "CA = 0.1;\nend;\n");
    EXPECT_TRUE(Contains(Text(DllMaskGetQuilletImplementationText(h)), "ProfileType\tPartialCubic\nOutputIsTranslational\t1\n"));
    DllMaskCloseEditor(h);
}

TEST_F(CamWizard, CrankRodForcesItsChoices)
{
    person.OnModal(kWizard, [](DialogDriver& d) {
        EXPECT_TRUE(d.Choose(kProfileCombo, 1));
        // Choosing Crank-Rod moves the output to translational and locks the other choice. The
        // motion type on the next page is forced in the same way.
        EXPECT_EQ(d.Checked(kTranslational), 1);
        EXPECT_FALSE(d.Enabled(kRotational));
        EXPECT_TRUE(d.Visible(1027));
        Next(d);
        EXPECT_EQ(d.Checked(kContinuous), 1);
        EXPECT_FALSE(d.Enabled(kIntermittent));
        EXPECT_TRUE(ui::SaveWindowPng(d.Dialog(), Picture("camcurve_2_motion_type_crank_rod")));
        Next(d);
        // The stroke field is reused for the rod length, so kStroke addresses the rod here. It
        // reads 1 because the default 90 was converted when the output became translational.
        EXPECT_EQ(d.Text(1014), "Rod Length:");
        EXPECT_TRUE(d.Visible(kCrank));
        EXPECT_FALSE(d.Visible(kStart));
        EXPECT_FALSE(d.Visible(kReturn));
        EXPECT_EQ(d.Text(kStroke), "1");
        // The crank length is 0.5 by default, and an equal rod is refused too.
        EXPECT_TRUE(d.Enter(kStroke, "0.5"));  // not longer than the crank
        Next(d);
        EXPECT_EQ(d.ActivePage(), 2);
        EXPECT_TRUE(d.Enter(kStroke, "2"));
        EXPECT_TRUE(ui::SaveWindowPng(d.Dialog(), Picture("camcurve_3_parameter_values_crank_rod")));
        Next(d);
        EXPECT_TRUE(d.Click(ui::ID_WIZFINISH));
    });
    DllMaskShowEditor(h);
    ASSERT_EQ(person.MessageTexts().size(), 1u);
    EXPECT_EQ(person.MessageTexts()[0], "Rod Length should be larger than the Crank Length");
    const std::string type = Text(DllMaskGetQuilletTypeText(h));
    // The angle fields are hidden for this profile, yet the stop and end angles have moved from
    // their defaults of 90 and 270 to 180 and 360. Choosing the profile sets them.
    EXPECT_TRUE(Contains(type, " real crank_length = 0.5 {m};\n real rod_length = 2 {m};\n real start_angle = 0 {deg};\n real "
                               "stop_angle = 180 {deg};\n real return_angle = 180 {deg};\n real end_angle = 360 {deg};\n"))
        << type;
    EXPECT_TRUE(Contains(Text(DllMaskGetQuilletIconText(h)), "p_in 195 60 fixed;"));
}

TEST_F(CamWizard, GeneralModifiedSineChecks)
{
    person.OnModal(kWizard, [](DialogDriver& d) {
        EXPECT_TRUE(d.Choose(kProfileCombo, 12));
        EXPECT_EQ(d.Text(1050), "n :");
        // The field shows n itself as a percentage, worked out from the stored ratio: 3 * 0.1 =
        // 0.3, so 30.
        EXPECT_EQ(d.Text(kEditOne), "30");
        EXPECT_EQ(d.Text(kEditTwo), "10");
        // 60 breaks the upper limit of 50 and brings the first message.
        EXPECT_TRUE(d.Enter(kEditOne, "60"));
        Next(d);
        // 5 is within the limit but below the alpha of 10, which brings the second, differently
        // worded message.
        EXPECT_TRUE(d.Enter(kEditOne, "5"));
        Next(d);
        // 40 is below 50 and above 8, so the page is left. The ratio becomes 40 / 8 = 5, and the
        // type text turns it back into 5 * 0.08 = 0.4.
        EXPECT_TRUE(d.Enter(kEditOne, "40"));
        EXPECT_TRUE(d.Enter(kEditTwo, "8"));
        Next(d);
        EXPECT_EQ(d.ActivePage(), 1);
        // Escape does not undo what Next has already stored, so the texts below show the new
        // values.
        d.PressEscape();
    });
    DllMaskShowEditor(h);
    const auto messages = person.MessageTexts();
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0], "alpha should be larger then 0%\nn should be smaller than 50%\nand n sohuld be larger than alpha");
    EXPECT_EQ(messages[1],
              "both parameter \"n\" and \"alpha\" should be larger than zero\nand \"n\"should be larger than \"alpha\"");
    EXPECT_EQ(Pump(), 0);
    // Stored on Next: ratio 5, alpha 0.08.
    EXPECT_TRUE(Contains(Text(DllMaskGetQuilletImplementationText(h)), "\nn\t5\nalpha\t0.08\n"));
    EXPECT_TRUE(Contains(Text(DllMaskGetQuilletTypeText(h)), " real n = 0.4;\n real alpha = 0.08;\n"));
}

// An alpha of 0 typed for the modified sine and left behind for another
// profile is stored, but the ratio n / alpha keeps its last value.
TEST_F(CamWizard, AlphaZeroKeepsTheRatio)
{
    person.OnModal(kWizard, [](DialogDriver& d) {
        EXPECT_TRUE(d.Choose(kProfileCombo, 12));
        EXPECT_TRUE(d.Enter(kEditTwo, "0"));
        // Cycloidal does not use alpha, so Next does not refuse the 0. The fields still hold n =
        // 30 and alpha = 0, and 30 / 0 has no usable ratio, which is why 3 is kept.
        EXPECT_TRUE(d.Choose(kProfileCombo, 8));
        Next(d);
        EXPECT_EQ(d.ActivePage(), 1);
        d.PressEscape();
    });
    DllMaskShowEditor(h);
    EXPECT_TRUE(Contains(Text(DllMaskGetQuilletImplementationText(h)), "\nn\t3\nalpha\t0\n"));
}

TEST_F(CamWizard, UndeterminedWhenTheAnglesAreOutOfOrder)
{
    person.OnModal(kWizard, [](DialogDriver& d) {
        // The defaults pass both pages, so two steps lead to the parameter page.
        Next(d);
        Next(d);
        EXPECT_EQ(d.Text(1038), "");
        // Stop now equals start, which leaves a rise of 0 degrees to divide by.
        EXPECT_TRUE(d.Enter(kStop, "0"));
        // The focus is moved off the changed field before the labels are read.
        EXPECT_TRUE(d.Focus(kStroke));
        EXPECT_EQ(d.Text(1038), "Undetermined");
        EXPECT_EQ(d.Text(1046), "Undetermined");
        EXPECT_TRUE(ui::SaveWindowPng(d.Dialog(), Picture("camcurve_3_parameter_values_undetermined")));
        Next(d);
        EXPECT_EQ(d.ActivePage(), 2);
        // Back is not held up by the bad angle. The typed 0 is dropped, and the stop angle is
        // still 90 in the type text.
        EXPECT_TRUE(d.Click(ui::ID_WIZBACK));  // leaves without storing
        EXPECT_EQ(d.ActivePage(), 1);
        d.PressEscape();
    });
    DllMaskShowEditor(h);
    ASSERT_EQ(person.MessageTexts().size(), 1u);
    EXPECT_EQ(person.MessageTexts()[0], "Stop Angle should be larger than the Start Angle");
    EXPECT_TRUE(Contains(Text(DllMaskGetQuilletTypeText(h)), " real stop_angle = 90 {deg};\n"));
}

TEST_F(CamWizard, PicturesOfEveryProfileAndHelp)
{
    // The list of help requests is shared by the whole process, so it is emptied first; otherwise
    // requests from earlier tests would upset the count of one.
    platform::ClearHelpRequests();
    person.OnModal(kWizard, [](DialogDriver& d) {
        // Every profile is chosen in turn on the first page, and its number goes into the
        // picture's name so that no picture overwrites another.
        for (int p = 0; p < 15; ++p) {
            EXPECT_TRUE(d.Choose(kProfileCombo, p));
            EXPECT_TRUE(ui::SaveWindowPng(d.Dialog(), Picture("camcurve_profile_" + std::to_string(p))));
        }
        EXPECT_TRUE(d.Click(9));
        d.PressEscape();
    });
    DllMaskShowEditor(h);
    const auto requests = platform::HelpRequests();
    ASSERT_EQ(requests.size(), 1u);
    // Only the end of the path is compared, since the folder before it depends on where the host
    // was loaded from.
    EXPECT_TRUE(Contains(requests[0].book, "/../Help/CamWizard.chm"));
    EXPECT_EQ(requests[0].topic, "HowToUseTheCamWizard.htm");
}

}  // namespace
