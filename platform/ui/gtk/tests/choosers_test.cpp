// Message boxes, the file chooser and popup menus on the desktop (the
// test's own Xvfb display): GTK's own dialogs, answered by a person with
// the keyboard (xdotool).

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>

#include "platform/messagebox.h"
#include "platform/ui/commondialogs.h"
#include "platform/ui/gtk/tests/desktop.h"
#include "platform/ui/menu.h"

namespace {

class DesktopChoosers : public desktop::Fixture {};

TEST_F(DesktopChoosers, AYesNoBoxIgnoresEscapeAndAnswersWithTheButtonPressed)
{
    desktop::Person person([] {
        const unsigned long box = desktop::WaitForWindow("Korvex Question");
        if (!box) return;
        // No Cancel: Escape leaves the question up.
        desktop::Key("Escape", box);
        EXPECT_NE(desktop::WindowId("Korvex Question"), 0u);
        desktop::Key("alt+n", box);
    });
    const int answer = platform::MessageBox("Replace the file?", "Korvex Question", platform::MB_YESNO | platform::MB_ICONQUESTION);
    person.Join();
    EXPECT_EQ(answer, platform::IDNO);
}

TEST_F(DesktopChoosers, EscapeCancelsABoxWithCancelAndEnterTakesTheDefaultButton)
{
    desktop::Person person([] {
        if (const unsigned long box = desktop::WaitForWindow("Korvex Choice")) desktop::Key("Escape", box);
        desktop::WaitUntilGone("Korvex Choice");
        if (const unsigned long box = desktop::WaitForWindow("Korvex Choice Again")) desktop::Key("Return", box);
    });
    const unsigned style = platform::MB_YESNOCANCEL | platform::MB_DEFBUTTON2;
    const int first = platform::MessageBox("Save the changes?", "Korvex Choice", style);
    const int second = platform::MessageBox("Save the changes?", "Korvex Choice Again", style);
    person.Join();
    EXPECT_EQ(first, platform::IDCANCEL);
    EXPECT_EQ(second, platform::IDNO);
}

TEST_F(DesktopChoosers, ABoxAskedForByAnotherThreadIsShownByTheDesktopAndAnswered)
{
    // A model thread's question while the desktop runs a dialog's loop.
    int answer = 0;
    std::thread model([&answer] {
        answer = platform::MessageBox("The run stopped. Continue?", "Korvex Run", platform::MB_OKCANCEL);
    });
    desktop::Person person([] {
        if (const unsigned long box = desktop::WaitForWindow("Korvex Run")) desktop::Key("Escape", box);
        desktop::WaitUntilGone("Korvex Run");
        if (const unsigned long box = desktop::WaitForWindow("Korvex Last")) desktop::Key("Return", box);
    });
    // The desktop's own box keeps the loop running while the model waits.
    const int own = platform::MessageBox("Waiting for the run.", "Korvex Last", platform::MB_OK);
    model.join();
    person.Join();
    EXPECT_EQ(own, platform::IDOK);
    EXPECT_EQ(answer, platform::IDCANCEL);
}

TEST_F(DesktopChoosers, ABoxOfAnotherThreadGoesToThePreviousHostWhenTheDesktopRunsNoLoop)
{
    // Nothing runs the desktop's loop: the asking thread is not left waiting.
    int answer = 0;
    std::thread model([&answer] { answer = platform::MessageBox("Unseen", "Korvex Unseen", platform::MB_YESNO); });
    model.join();
    EXPECT_EQ(answer, platform::IDYES);
    // The box that was not taken up in time does not come up later.
    for (int i = 0; i < 20; ++i) g_main_context_iteration(nullptr, FALSE);
    EXPECT_EQ(desktop::detail::FindWindow("Korvex Unseen"), nullptr);
}

TEST_F(DesktopChoosers, TheFileChooserGivesThePathTypedAndTheDefaultExtension)
{
    static int count = 0;
    const std::string folder = ::testing::TempDir();
    const std::string name = "desktop_chosen_" + std::to_string(::getpid()) + "_" + std::to_string(++count);
    std::remove((folder + name + ".txt").c_str());
    desktop::Person person([&name] {
        const unsigned long dialog = desktop::WaitForWindow("Save Results");
        if (!dialog) return;
        // The name field has the keyboard in a save dialog.
        desktop::Key("ctrl+a", dialog);
        desktop::Type(name);
        desktop::Key("Return", dialog);
        desktop::WaitUntilGone("Save Results", 5);
        for (int i = 0; i < 3 && desktop::WindowId("Save Results"); ++i) {
            ADD_FAILURE() << "the file chooser is still open";
            desktop::Key("Escape", desktop::WindowId("Save Results"));
        }
    });
    ui::CFileDialog files(false, "txt", "", ui::OFN_OVERWRITEPROMPT, "Text files (*.txt)|*.txt|All files (*.*)|*.*||");
    files.Request().title = "Save Results";
    files.Request().initialFolder = folder;
    const int result = files.DoModal();
    person.Join();
    EXPECT_EQ(result, ui::IDOK);
    EXPECT_EQ(std::filesystem::path(files.GetPathName()), std::filesystem::path(folder) / (name + ".txt"));
}

TEST_F(DesktopChoosers, APopupMenuGivesTheItemChosenAndSkipsGreyedOnes)
{
    ui::CMenu menu;
    menu.CreatePopupMenu();
    menu.AppendMenu(ui::MF_STRING | ui::MF_GRAYED, 11, "&Cut");
    menu.AppendMenu(ui::MF_STRING, 12, "&Copy");
    menu.AppendMenu(ui::MF_SEPARATOR);
    menu.AppendMenu(ui::MF_STRING, 13, "&Paste");
    desktop::Person person([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        // The menu has the keyboard: the first item that can be chosen, then
        // the next one past the separator.
        desktop::Key("Down");
        desktop::Key("Down");
        desktop::Key("Return");
    });
    const int picked = menu.TrackPopupMenu(ui::TPM_RETURNCMD, 10, 10, nullptr);
    person.Join();
    EXPECT_EQ(picked, 13);
}

}  // namespace
