// The motion-profile wizard as the front end uses it: loaded by the
// mask-editor host from the host's folder, its texts set and fetched
// through the host, the wizard driven page by page through the UI layer,
// and a picture of every page for a person to look at.

#include <filesystem>
#include <string>

#include "MaskDll/profilewizard/tests/wizardhost.h"
#include "platform/help.h"

namespace {

using namespace wizardtest;
using ui::DialogDriver;

// Control ids that the tests refer to by name. The bare numbers passed to the driver further down
// are ids of the same dialog's controls.
enum : int {
    kStep = 1001, kPulse = 1002, kProfileCombo = 1045, kPosition = 1022, kVelocity = 1036, kAcceleration = 1037,
    kRelationCombo = 1083, kWarningText = 1090, kShowCode = 1026, kDescription = 1027
};

// Hands the base fixture the plug-in's path and the two texts this plug-in is known by. The tests
// take the handle h and the scripted user, person, from that base.
class MotionWizard : public WizardHost {
protected:
    MotionWizard() : WizardHost(KVX_MOTIONCURVE_PLUGIN, "type 'motioncurve'", "block Motion") {}
};

TEST_F(MotionWizard, DefaultTextsComeFromThePlugin)
{
    const std::string text = Text(DllMaskGetQuilletImplementationText(h));
    // rfind with start position 0 can match only at the very beginning, so this is a prefix test:
    // the settings block must open the text, with nothing before it.
    EXPECT_EQ(text.rfind("/*\nMotionType\tStep\nStroke\t1\n", 0), 0u);
    // The two event lines belong to the defaults. The page-by-page test unticks a box and then
    // expects them to be gone.
    EXPECT_TRUE(Contains(text, "\tevt1 = timeevent(start_time);\n\tevt2 = timeevent(stop_time);\n\ttwo_pi = "));
    EXPECT_EQ(Text(DllMaskGetQuilletHeadingText(h)), "block Motion");
    EXPECT_TRUE(Contains(Text(DllMaskGetQuilletIconText(h)), "color 5855577 width 2;\n end;\n"));
}

// The whole wizard, page by page, as a person goes through it.
TEST_F(MotionWizard, PageByPageToFinish)
{
    // The script is registered before DllMaskShowEditor because that call runs the wizard modally.
    // A handler added afterwards would come too late to drive the pages.
    person.OnModal(kWizard, [](DialogDriver& d) {
        // Motion Type.
        EXPECT_EQ(d.ActivePage(), 0);
        EXPECT_FALSE(d.Enabled(ui::ID_WIZBACK));
        EXPECT_TRUE(d.Enabled(ui::ID_WIZNEXT));
        EXPECT_TRUE(d.Enabled(9));  // Help
        EXPECT_EQ(d.Checked(kStep), 1);
        EXPECT_TRUE(d.Visible(1004));
        // Control 1004 shows for Step and 1006 for Pulse. Checking both after the click proves
        // that the old one is hidden as well as the new one shown.
        EXPECT_TRUE(d.Check(kPulse));
        EXPECT_TRUE(d.Visible(1006));
        EXPECT_FALSE(d.Visible(1004));
        EXPECT_TRUE(ui::SaveWindowPng(d.Dialog(), Picture("motioncurve_1_motion_type")));
        Next(d);

        // Choose Profile: Trapezoidal, position and velocity.
        EXPECT_EQ(d.ActivePage(), 1);
        EXPECT_TRUE(d.Enabled(ui::ID_WIZBACK));
        EXPECT_EQ(d.Count(kProfileCombo), 14);
        EXPECT_EQ(d.Selection(kProfileCombo), 7);  // Cycloidal
        EXPECT_TRUE(d.Visible(1032));
        // Moves from entry 7 to entry 1, so 1031 has to replace 1032, the control that was visible
        // for the cycloidal profile.
        EXPECT_TRUE(d.Choose(kProfileCombo, 1));
        EXPECT_TRUE(d.Visible(1031));
        EXPECT_FALSE(d.Visible(1032));
        // With all three outputs cleared, Next must refuse. The message it raises is checked after
        // the wizard has closed, where the recorded texts are read.
        EXPECT_TRUE(d.Check(kPosition, false));
        EXPECT_TRUE(d.Check(kVelocity, false));
        EXPECT_TRUE(d.Check(kAcceleration, false));
        Next(d);
        EXPECT_EQ(d.ActivePage(), 1);  // no output: stays
        EXPECT_TRUE(d.Check(kPosition));
        EXPECT_TRUE(d.Check(kVelocity));
        EXPECT_TRUE(ui::SaveWindowPng(d.Dialog(), Picture("motioncurve_2_choose_profile")));
        Next(d);

        // Parameter Value Relations: "vMax" with vMax 2 (Pulse: start,
        // return, amplitude, vMax).
        EXPECT_EQ(d.ActivePage(), 2);
        EXPECT_EQ(d.Count(kRelationCombo), 3);
        EXPECT_EQ(d.ItemText(kRelationCombo, 2), "aMax");
        EXPECT_EQ(d.Text(1056), "Start Time:");
        EXPECT_EQ(d.Text(1057), "Stop Time:");
        EXPECT_EQ(d.Text(1065), "Rise Time:");
        // Another relation gives the same input rows new labels: 1057 was "Stop Time:" under the
        // first entry and becomes "Return Time:" here, so the labels are read again before a value
        // is entered.
        EXPECT_TRUE(d.Choose(kRelationCombo, 1));
        EXPECT_EQ(d.Text(1057), "Return Time:");
        EXPECT_EQ(d.Text(1061), "Max. Velocity:");
        EXPECT_FALSE(d.Visible(1063));  // row 5 unused
        // Worked values: amplitude 1 with peak velocity 2 gives a move of duration 1, from start 1
        // to stop 2. The mean velocity 1 is half the peak, so the velocity rises for 0.5 and falls
        // for 0.5, which makes the acceleration 2 / 0.5 = 4. The return begins at 3 and takes 1
        // again, hence end time 4.
        EXPECT_TRUE(d.Enter(1062, "2"));
        EXPECT_TRUE(d.Focus(1055));  // the focus arriving stores and computes
        EXPECT_EQ(d.Text(1066), "Stop Time:");
        EXPECT_EQ(d.Text(1071), "2");
        EXPECT_EQ(d.Text(1067), "End Time:");
        EXPECT_EQ(d.Text(1072), "4");
        EXPECT_EQ(d.Text(1069), "Max. Acceleration:");
        EXPECT_EQ(d.Text(1074), "4");
        // The acceleration of a trapezoidal velocity profile jumps between its phases, so the jerk
        // has no finite maximum and the field holds a word in place of a number.
        EXPECT_EQ(d.Text(1075), "Max. Jerk:");
        EXPECT_EQ(d.Text(1076), "Infinite");
        EXPECT_FALSE(d.Visible(kWarningText));
        EXPECT_TRUE(ui::SaveWindowPng(d.Dialog(), Picture("motioncurve_3_parameters")));
        Next(d);

        // Summary.
        EXPECT_EQ(d.ActivePage(), 3);
        EXPECT_TRUE(d.Visible(ui::ID_WIZFINISH));
        EXPECT_EQ(d.Checked(1025), 1);
        EXPECT_EQ(d.Checked(1092), 1);
        EXPECT_TRUE(Contains(d.Text(kDescription), "Motion Type \t: Pulse\r\n"));
        EXPECT_TRUE(Contains(d.Text(kDescription), "Outputs\t\t: Position, Velocity\r\n"));
        EXPECT_TRUE(ui::SaveWindowPng(d.Dialog(), Picture("motioncurve_4_summary")));
        // Turns the events off just before Finish. GenerateEvents 0 and the missing evt1 in the
        // checks after the wizard depend on this step.
        EXPECT_TRUE(d.Check(1092, false));
        EXPECT_TRUE(d.Click(ui::ID_WIZFINISH));
    });
    // Returns only once the script above has ended the wizard, so everything after it sees the
    // finished state.
    DllMaskShowEditor(h);
    EXPECT_TRUE(person.UnansweredCaptions().empty());
    // An ASSERT, because the next lines index the first message and must not run on an empty list.
    ASSERT_EQ(person.MessageTexts().size(), 1u);
    EXPECT_EQ(person.MessageTexts()[0], "At least one output signal should be chosen");
    EXPECT_EQ(person.Messages()[0].caption, "motioncurve");
    // Finish posts exactly one ready message to the host, while a cancelled wizard posts none.
    EXPECT_EQ(Pump(), 1);

    const std::string type = Text(DllMaskGetQuilletTypeText(h));
    // Only x and v appear as ports because the acceleration stayed unticked. Stop time 2 and end
    // time 4 are the computed values from the parameter page, not typed ones.
    EXPECT_EQ(type,
              "type 'motioncurve'\n ports\n  signal out x;\n  signal out v;\n parameters\n real stroke = 1;\n real start_time "
              "= 1;\n real stop_time = 2;\n real return_time = 3;\n real end_time = 4;\nend;\n");
    const std::string text = Text(DllMaskGetQuilletImplementationText(h));
    EXPECT_TRUE(Contains(text, "MotionType\tPulse\n"));
    EXPECT_TRUE(Contains(text, "ProfileType\tTrapezoidal\nDoOutputPosition\t1\nDoOutputVelocity\t1\nDoOutputAcceleration\t0\n"
                               "InputChoice\t1\nGenerateEvents\t0\n"));
    EXPECT_FALSE(Contains(text, "evt1"));
    EXPECT_EQ(Text(DllMaskGetQuilletHeadingText(h)), "block Motion");
    // Comes after the last text is read, since closing the editor puts the model back to the state
    // it had before the wizard.
    DllMaskCloseEditor(h);
}

TEST_F(MotionWizard, RefusedValuesWarnAndStay)
{
    person.OnModal(kWizard, [](DialogDriver& d) {
        Next(d);
        Next(d);
        ASSERT_EQ(d.ActivePage(), 2);
        EXPECT_TRUE(d.Choose(kRelationCombo, 1));  // vMax
        // Step: start, amplitude, vMax.
        EXPECT_EQ(d.Text(1057), "Amplitude:");
        // A negative amplitude against a positive maximum velocity is a contradiction. Next must
        // keep the page, show the warning on it and mark the derived fields as not valid.
        EXPECT_TRUE(d.Enter(1058, "-1"));
        Next(d);
        EXPECT_EQ(d.ActivePage(), 2);
        EXPECT_TRUE(d.Visible(kWarningText));
        EXPECT_TRUE(d.Visible(1091));
        EXPECT_EQ(d.Text(kWarningText), "Amplitude and Maximum Velocity should have the same sign.");
        EXPECT_EQ(d.Text(1070), "Not Valid");
        EXPECT_EQ(d.Text(1071), "Not Valid");
        EXPECT_TRUE(ui::SaveWindowPng(d.Dialog(), Picture("motioncurve_3_parameters_warning")));
        // A field that holds no number.
        EXPECT_TRUE(d.Enter(1058, "abc"));
        Next(d);
        EXPECT_EQ(d.ActivePage(), 2);
        // A valid amplitude lets the same page pass, which shows that the earlier refusals leave
        // nothing behind that blocks Next.
        EXPECT_TRUE(d.Enter(1058, "3"));
        Next(d);
        EXPECT_EQ(d.ActivePage(), 3);
        d.PressEscape();
    });
    DllMaskShowEditor(h);
    const auto messages = person.Messages();
    // At least two, not exactly two: the test fixes the first two messages and their order and
    // leaves room for further ones.
    ASSERT_GE(messages.size(), 2u);
    EXPECT_EQ(messages[0].text, "Amplitude and Maximum Velocity should have the same sign.");
    EXPECT_EQ(messages[0].caption, "Korvex Warning");
    // The mask keeps only the icon bits of the message box style, so the choice of buttons does
    // not affect the comparison with the warning icon.
    EXPECT_EQ(messages[0].style & 0xF0u, 0x30u);
    EXPECT_EQ(messages[1].text, "Please enter a number.");
    EXPECT_EQ(Pump(), 0);  // Cancel posts nothing
    // The values stored by the pages stay until the editor is closed.
    EXPECT_TRUE(Contains(Text(DllMaskGetQuilletTypeText(h)), " real stroke = 3;\n"));
    DllMaskCloseEditor(h);
    EXPECT_TRUE(Contains(Text(DllMaskGetQuilletTypeText(h)), " real stroke = 1;\n"));
}

TEST_F(MotionWizard, GeneratedCodeModeDropsTheBlockHeadingAndMark)
{
    // Walks through with the default settings, so ticking kShowCode on the last page is the only
    // change behind the differences checked below.
    person.OnModal(kWizard, [](DialogDriver& d) {
        Next(d);
        Next(d);
        Next(d);
        EXPECT_TRUE(d.Check(kShowCode));
        EXPECT_TRUE(d.Click(ui::ID_WIZFINISH));
    });
    DllMaskShowEditor(h);
    EXPECT_EQ(Pump(), 1);
    const std::string text = Text(DllMaskGetQuilletImplementationText(h));
    EXPECT_EQ(text.rfind(" variables\n", 0), 0u);
    EXPECT_EQ(Text(DllMaskGetQuilletHeadingText(h)), "(null)");  // empty: the host gives null
    // The number is the colour found in the default icon text, so its absence shows that the mark
    // is no longer drawn.
    EXPECT_FALSE(Contains(Text(DllMaskGetQuilletIconText(h)), "5855577"));
    // Set back, the text without a block leaves the model as it is.
    DllMaskCloseEditor(h);
    // This text starts at " variables" and carries no settings. The result must therefore be the
    // restored defaults, again with a block in front and MotionType Step.
    DllMaskSetQuilletImplementationText(h, text.c_str());
    EXPECT_EQ(Text(DllMaskGetQuilletImplementationText(h)).rfind("/*\nMotionType\tStep\n", 0), 0u);
}

// Reopened on its own block, the wizard starts where it ended.
TEST_F(MotionWizard, ReopensOnItsSettingsBlock)
{
    // Must precede the opening of the wizard, which takes its starting state from the model. The
    // block names no start time, so that keeps its default of 1: stop 3 then gives T = 2, and
    // stroke 2 gives h/T = 1.
    DllMaskSetQuilletImplementationText(
        h, "/*\nMotionType\tIntermittentStep\nStroke\t2\nStopTime\t3\nPeriod\t6\nn\t3\nalpha\t0.1\nProfileType\t"
           "GenModSineConstVelocity\nInputChoice\t4\nDescriptionEnd\n*/\n variables\n");
    person.OnModal(kWizard, [](DialogDriver& d) {
        EXPECT_EQ(d.Checked(1003), 1);
        Next(d);
        EXPECT_EQ(d.Selection(kProfileCombo), 11);
        Next(d);
        EXPECT_EQ(d.Selection(kRelationCombo), 4);
        EXPECT_TRUE(ui::SaveWindowPng(d.Dialog(), Picture("motioncurve_3_parameters_gms")));
        // Start, stop, period, amplitude, vMax: vMax 1 with h/T = 1 is
        // outside 1 < vMax < 2, derived from the stored times first.
        EXPECT_EQ(d.Text(1061), "Amplitude:");
        EXPECT_EQ(d.Text(1063), "Max. Velocity:");
        // 1.5 lies inside the permitted range of 1 to 2, so Next can leave the page.
        EXPECT_TRUE(d.Enter(1064, "1.5"));
        Next(d);
        EXPECT_EQ(d.ActivePage(), 3);
        EXPECT_TRUE(d.Click(ui::ID_WIZFINISH));
    });
    DllMaskShowEditor(h);
    const std::string type = Text(DllMaskGetQuilletTypeText(h));
    // The block's n 3 and alpha 0.1 must not survive: both are computed anew from the entered
    // velocity, while the period of 6 is kept. On failure the whole type text is printed.
    EXPECT_TRUE(Contains(type, " real period = 6;\n real n = 0.3333333333333;\n real alpha = 0.1666666666667;\n")) << type;
}

TEST_F(MotionWizard, RelationChoiceBeyondTheProfilesOpensWithTheFirst)
{
    // A ramp offers two relations, entries 0 and 1, so a stored choice of 3 names none of them.
    // The wizard must fall back to entry 0, and the generated text must say so even though the
    // wizard is cancelled.
    DllMaskSetQuilletImplementationText(h, "/*\nProfileType\tRamp\nInputChoice\t3\nDescriptionEnd\n*/\n");
    person.OnModal(kWizard, [](DialogDriver& d) {
        Next(d);
        Next(d);
        EXPECT_EQ(d.Count(kRelationCombo), 2);
        EXPECT_EQ(d.Selection(kRelationCombo), 0);
        EXPECT_EQ(d.Text(1074), "Infinite");  // Max. Acceleration of the ramp
        EXPECT_EQ(d.Text(1082), "");
        d.PressEscape();
    });
    DllMaskShowEditor(h);
    EXPECT_TRUE(Contains(Text(DllMaskGetQuilletImplementationText(h)), "InputChoice\t0\n"));
}

TEST_F(MotionWizard, HelpButtonAndF1StartTheViewerWithTheBook)
{
    // The request list is shared by the whole process, so requests left by an earlier test would
    // upset the count of two.
    platform::ClearHelpRequests();
    person.OnModal(kWizard, [](DialogDriver& d) {
        EXPECT_TRUE(d.Click(9));
        // Sends the Windows help message that F1 produces, without going through the button. It
        // comes second, so it is the second request in the list.
        d.Dialog().SendMessage(0x0053, 0, 0);
    });
    DllMaskShowEditor(h);
    const auto requests = platform::HelpRequests();
    ASSERT_EQ(requests.size(), 2u);
    const std::string suffix = "/../Help/motioncurveWizard.chm";
    EXPECT_EQ(requests[0].book.substr(requests[0].book.size() - suffix.size()), suffix);
    EXPECT_EQ(requests[0].topic, "HowToUseThemotioncurveWizard.htm");
    // parent_path works on the text and does not resolve "..". For "<folder>/../Help/<book>" the
    // three calls strip the book, "Help" and "..", leaving the plug-in's folder.
    EXPECT_EQ(std::filesystem::path(requests[0].book).parent_path().parent_path().parent_path(),
              std::filesystem::path(KVX_MOTIONCURVE_PLUGIN).parent_path());
    EXPECT_EQ(requests[1].argument, requests[0].argument);
}

// Every profile's picture on the Choose Profile page.
TEST_F(MotionWizard, PicturesOfEveryProfile)
{
    person.OnModal(kWizard, [](DialogDriver& d) {
        Next(d);
        // The bound equals the number of entries that the page-by-page test expects in the list.
        // The index goes into the picture's name, so the pictures follow the list's order.
        for (int p = 0; p < 14; ++p) {
            EXPECT_TRUE(d.Choose(kProfileCombo, p));
            EXPECT_TRUE(ui::SaveWindowPng(d.Dialog(), Picture("motioncurve_profile_" + std::to_string(p))));
        }
        d.PressEscape();
    });
    DllMaskShowEditor(h);
}

TEST_F(MotionWizard, ShowEditorTwiceAndCloseWithoutEditor)
{
    // Closing must be harmless when no editor was ever opened, and also when it is repeated.
    DllMaskCloseEditor(h);
    DllMaskCloseEditor(h);
    // One script is registered for each of the two openings below.
    person.OnModal(kWizard, [](DialogDriver& d) { d.PressEscape(); });
    person.OnModal(kWizard, [](DialogDriver& d) { d.PressEscape(); });
    DllMaskShowEditor(h);
    DllMaskShowEditor(h);
    EXPECT_EQ(person.ModalCaptions().size(), 2u);
    EXPECT_EQ(Pump(), 0);
}

}  // namespace
