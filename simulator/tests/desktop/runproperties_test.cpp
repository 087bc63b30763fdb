// A front end on a desktop: it loads the main library at run time, chooses
// the desktop host, and opens a model's Run Properties sheet; a person
// (xdotool, on the test's own Xvfb display) types, chooses and clicks.

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "platform/ui/uidefs.h"
#include "simulator/tests/desktop/frontend.h"

namespace {

// Opens a model's Run Properties sheet through the library and checks which edits reach the
// simulation. Each test gives OpenSheetFor a script that types, chooses and closes the sheet, then
// compares the finish time and method read from the library with what was entered. OK, a refused
// value and Cancel are covered, as are the dialogs opened from the sheet's buttons.
constexpr char kSheet[] = "Run Properties";
constexpr int kFinish = 1002;
constexpr int kMethod = 1037;

class DesktopRunProperties : public DesktopFrontEnd {
protected:
    void OpenSheetFor(const std::function<void()>& person)
    {
        // The sheet is opened with the model's handle, while the getters below ask the
        // simulation's.
        OpenFor(kSheet, [this] { lib_.Get<void(int)>("SimSpecsDialog")(model_); }, person);
    }

    double Finish() { return lib_.Get<double(int)>("GetFinishTime")(sim_); }
    // Returned as a string of its own, so a name taken before the sheet opens can still be
    // compared afterwards.
    std::string Method() { return lib_.Get<const char*(int)>("GetIntegrationMethodName")(sim_); }
};

TEST_F(DesktopRunProperties, TheFinishTimeTypedAndTheMethodChosenAreTakenOnOk)
{
    const std::string before = Method();
    OpenSheetFor([] {
        desktop::Pictures(kSheet, "runproperties");
        EXPECT_TRUE(desktop::Click(kSheet, kFinish));
        desktop::Key("ctrl+a");
        desktop::Type("5");
        EXPECT_TRUE(desktop::Click(kSheet, kMethod));
        // Moves the choice to a neighbouring entry whose name is not fixed here, so the test asks
        // only that the method differs from before.
        desktop::Key("Down");
        desktop::Pictures(kSheet, "runproperties_changed");
        EXPECT_TRUE(desktop::Click(kSheet, ui::IDOK));
        EXPECT_TRUE(desktop::WaitUntilGone(kSheet));
    });
    EXPECT_EQ(Finish(), 5.0);
    EXPECT_NE(Method(), before);
}

TEST_F(DesktopRunProperties, ARefusedValueShowsTheFrameworksMessageAndKeepsTheSheet)
{
    std::string message;
    OpenSheetFor([&message] {
        desktop::Click(kSheet, kFinish);
        desktop::Key("ctrl+a");
        desktop::Type("soon");
        desktop::Click(kSheet, ui::IDOK);
        const unsigned long box = desktop::WaitForWindow("Korvex");
        ASSERT_NE(box, 0u) << "no message box";
        message = desktop::MessageBoxText("Korvex");
        desktop::Screenshot("Korvex", desktop::PictureFolder() + "/desktop_refused_message.png");
        desktop::Key("Return", box);
        // The sheet can be typed into again only once the box is gone.
        ASSERT_TRUE(desktop::WaitUntilGone("Korvex"));
        // The field has the focus with its text selected: typing replaces it.
        desktop::Key("ctrl+a", desktop::WindowId(kSheet));
        desktop::Type("7");
        desktop::Click(kSheet, ui::IDOK);
        desktop::WaitUntilGone(kSheet);
    });
    EXPECT_EQ(message, "Please enter a number.");
    // 7 shows that the sheet survived the refusal and that the old text was replaced: "soon7"
    // would have been refused again.
    EXPECT_EQ(Finish(), 7.0);
}

TEST_F(DesktopRunProperties, CancelChangesNothing)
{
    const std::string before = Method();
    OpenSheetFor([] {
        desktop::Click(kSheet, kFinish);
        desktop::Key("ctrl+a");
        desktop::Type("9");
        desktop::Click(kSheet, kMethod);
        desktop::Key("Down");
        desktop::Click(kSheet, ui::IDCANCEL);
        desktop::WaitUntilGone(kSheet);
    });
    // The finish time the model had before the sheet was opened, not the 9 typed into it.
    EXPECT_EQ(Finish(), 1.0);
    EXPECT_EQ(Method(), before);
}

}  // namespace

namespace {

TEST_F(DesktopRunProperties, TheSheetsAndDialogsOpenedFromItShowOnTheDesktop)
{
    std::vector<std::string> shown;
    OpenSheetFor([&shown] {
        // Each dialog the page's buttons open, pictured and closed with Escape.
        for (const auto& [button, caption, name] :
             {std::tuple<int, std::string, std::string>{1537, "Korvex General Properties", "generalproperties"},
              {1536, "BreakPoints", "breakpoints"}}) {
            desktop::Click(kSheet, button);
            const unsigned long window = desktop::WaitForWindow(caption, 5);
            // A dialog that does not open is skipped so the other is still tried; its caption is
            // then missing from the list compared at the end.
            if (!window) continue;
            shown.push_back(caption);
            desktop::Pictures(caption, name);
            // Sent to the dialog's own window, so that Escape does not close the sheet beneath it.
            desktop::Key("Escape", window);
            desktop::WaitUntilGone(caption);
        }
        desktop::Click(kSheet, ui::IDCANCEL);
        desktop::WaitUntilGone(kSheet);
    });
    // Compared in order, so the captions must match the order of the loop's entries.
    EXPECT_EQ(shown, (std::vector<std::string>{"Korvex General Properties", "BreakPoints"}));
}

}  // namespace
