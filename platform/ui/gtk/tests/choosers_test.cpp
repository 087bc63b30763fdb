// Message boxes, the file chooser and popup menus on the desktop (the
// test's own Xvfb display): GTK's own dialogs, answered by a person with
// the keyboard (xdotool).

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <thread>

#include "platform/messagebox.h"
#include "platform/ui/commondialogs.h"
#include "platform/ui/gtk/tests/desktop.h"
#include "platform/ui/menu.h"

namespace {

class DesktopChoosers : public ::testing::Test {
protected:
    void SetUp() override
    {
        const std::string why = desktop::Start();
        if (!why.empty()) GTEST_SKIP() << "no desktop: " << why;
    }
};

TEST_F(DesktopChoosers, AYesNoBoxIgnoresEscapeAndAnswersWithTheButtonPressed)
{
    std::thread person([] {
        const unsigned long box = desktop::WaitForWindow("Korvex Question");
        if (!box) return;
        // No Cancel: Escape leaves the question up.
        desktop::Key("Escape", box);
        EXPECT_NE(desktop::WindowId("Korvex Question"), 0u);
        desktop::Key("alt+n", box);
    });
    const int answer = platform::MessageBox("Replace the file?", "Korvex Question", platform::MB_YESNO | platform::MB_ICONQUESTION);
    person.join();
    EXPECT_EQ(answer, platform::IDNO);
}

TEST_F(DesktopChoosers, EscapeCancelsABoxWithCancelAndEnterTakesTheDefaultButton)
{
    std::thread person([] {
        if (const unsigned long box = desktop::WaitForWindow("Korvex Choice")) desktop::Key("Escape", box);
        desktop::WaitUntilGone("Korvex Choice");
        if (const unsigned long box = desktop::WaitForWindow("Korvex Choice")) desktop::Key("Return", box);
    });
    const unsigned style = platform::MB_YESNOCANCEL | platform::MB_DEFBUTTON2;
    const int first = platform::MessageBox("Save the changes?", "Korvex Choice", style);
    const int second = platform::MessageBox("Save the changes?", "Korvex Choice", style);
    person.join();
    EXPECT_EQ(first, platform::IDCANCEL);
    EXPECT_EQ(second, platform::IDNO);
}

TEST_F(DesktopChoosers, TheFileChooserGivesThePathTypedAndTheDefaultExtension)
{
    const std::string folder = ::testing::TempDir();
    const std::string base = folder + "desktop_chosen_" + std::to_string(::getpid());
    std::remove((base + ".txt").c_str());
    std::thread person([&base] {
        const unsigned long dialog = desktop::WaitForWindow("Save Results");
        if (!dialog) return;
        // The name field has the keyboard in a save dialog.
        desktop::Key("ctrl+a", dialog);
        desktop::Type(base);
        desktop::Key("Return", dialog);
    });
    ui::CFileDialog files(false, "txt", "", ui::OFN_OVERWRITEPROMPT, "Text files (*.txt)|*.txt|All files (*.*)|*.*||");
    files.Request().title = "Save Results";
    const int result = files.DoModal();
    person.join();
    for (int i = 0; i < 3 && desktop::WindowId("Save Results"); ++i) desktop::Key("Escape", desktop::WindowId("Save Results"));
    EXPECT_EQ(result, ui::IDOK);
    EXPECT_EQ(files.GetPathName(), base + ".txt");
}

TEST_F(DesktopChoosers, APopupMenuGivesTheItemChosenAndSkipsGreyedOnes)
{
    ui::CMenu menu;
    menu.CreatePopupMenu();
    menu.AppendMenu(ui::MF_STRING | ui::MF_GRAYED, 11, "&Cut");
    menu.AppendMenu(ui::MF_STRING, 12, "&Copy");
    menu.AppendMenu(ui::MF_SEPARATOR);
    menu.AppendMenu(ui::MF_STRING, 13, "&Paste");
    std::thread person([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        // The menu has the keyboard: the first item that can be chosen, then
        // the next one past the separator.
        desktop::Key("Down");
        desktop::Key("Down");
        desktop::Key("Return");
    });
    const int picked = menu.TrackPopupMenu(ui::TPM_RETURNCMD, 10, 10, nullptr);
    person.join();
    EXPECT_EQ(picked, 13);
}

}  // namespace
