// A dialog's menu bar and its own keys on the desktop (the test's own Xvfb
// display): a person opens a menu of the bar and a sub-menu with the
// keyboard and picks a command, which reaches the dialog as a click would;
// the arrows and modifiers reach the dialog's window, and an arrow it uses
// goes no further.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/ui/controls.h"
#include "platform/ui/dialog.h"
#include "platform/ui/gtk/tests/desktop.h"
#include "platform/ui/menu.h"

namespace {

using namespace ui;

// Two tests drive one small modal dialog by key presses and judge it by a text log. The dialog
// appends an entry for each menu command and each key press or release that reaches its window
// procedure, so the log keeps the order of events. In each test DoModal holds the test body while
// the Person's steps press keys, poll the log through OnDesktop and end the dialog with Escape.
// The test body reads the log directly only after Join.
constexpr char kCaption[] = "Desktop Menu Bar";
constexpr int kEdit = 100;

class BarDialog : public CDialog {
public:
    BarDialog()
    {
        SetCaption(kCaption);
        SetSize(160, 60);
        Declare(ControlKind::Edit, kEdit, "abc", {6, 6, 100, 18}, WS_TABSTOP);
        Declare(ControlKind::DefPushButton, IDOK, "OK", {104, 40, 154, 54}, WS_TABSTOP);
        CMenu file;
        file.CreatePopupMenu();
        file.AppendMenu(MF_STRING, 501, "&Open");
        CMenu insert;
        insert.CreatePopupMenu();
        insert.AppendMenu(MF_STRING, 701, "&Box");
        insert.AppendMenu(MF_STRING, 702, "&Wheel");
        CMenu edit;
        edit.CreatePopupMenu();
        edit.AppendMenu(MF_STRING, 601, "&Copy");
        edit.AppendMenu(MF_SEPARATOR);
        edit.AppendMenu(MF_POPUP, insert, "&Insert");
        CMenu bar;
        bar.AppendMenu(MF_POPUP, file, "&File");
        bar.AppendMenu(MF_POPUP, edit, "&Edit");
        SetMenu(bar);
        // The id is captured by value because the loop variable is gone by the time a command
        // arrives; picking 702 appends "command 702".
        for (int id : {501, 601, 701, 702}) OnCommand(id, BN_CLICKED, [this, id] { log.push_back("command " + std::to_string(id)); });
    }
    std::vector<std::string> log;

protected:
    bool OnInitDialog() override
    {
        CDialog::OnInitDialog();
        // The focus is set by hand here, which is why the method returns false: by the MFC
        // convention, true asks for the default focus instead.
        GotoDlgCtrl(GetDlgItem(kEdit));
        return false;
    }
    LRESULT WindowProc(unsigned message, WPARAM wParam, LPARAM lParam) override
    {
        // Key messages end here and do not go on to the base class; only the press of the right
        // arrow returns 1, its release returns 0.
        if (message == WM_KEYDOWN || message == WM_KEYUP) {
            log.push_back((message == WM_KEYDOWN ? "down " : "up ") + std::to_string(wParam));
            // The dialog uses the right arrow only.
            return message == WM_KEYDOWN && wParam == VK_RIGHT ? 1 : 0;
        }
        return CDialog::WindowProc(message, wParam, lParam);
    }
};

class DesktopMenuBar : public desktop::Fixture {};

TEST_F(DesktopMenuBar, ACommandOfASubMenuOfTheBarReachesTheDialog)
{
    BarDialog dialog;
    bool barShown = false;
    desktop::Person person([&] {
        const unsigned long window = desktop::WaitForWindow(kCaption);
        if (!window) return;
        barShown = desktop::OnDesktop<bool>([] {
            GtkWidget* bar = nullptr;
            if (GtkWindow* w = desktop::detail::FindWindow(kCaption)) desktop::detail::Collect(GTK_WIDGET(w), "kvx-menubar", &bar);
            return bar && GTK_IS_MENU_BAR(bar) && gtk_widget_get_mapped(bar);
        });
        desktop::Key("alt+e", window);
        desktop::Key("i");
        desktop::Key("w");
        // Escape has to wait for the command: sent too early, it could close an open menu instead
        // of the dialog.
        desktop::WaitUntil([&] { return desktop::OnDesktop<bool>([&] { return !dialog.log.empty() && dialog.log.back() == "command 702"; }); });
        desktop::Key("Escape", desktop::WindowId(kCaption));
    });
    const int result = dialog.DoModal();
    person.Join();
    EXPECT_TRUE(barShown);
    EXPECT_EQ(result, IDCANCEL);
    // The log may also hold "down" and "up" entries from the menu keys, so only commands are
    // compared; a command run twice would fail the match.
    std::vector<std::string> commands;
    for (const std::string& entry : dialog.log)
        if (entry.rfind("command", 0) == 0) commands.push_back(entry);
    EXPECT_EQ(commands, (std::vector<std::string>{"command 702"}));
}

TEST_F(DesktopMenuBar, ArrowsAndModifiersReachTheDialogsWindow)
{
    BarDialog dialog;
    desktop::Person person([&] {
        const unsigned long window = desktop::WaitForWindow(kCaption);
        if (!window) return;
        desktop::Key("Right", window);
        desktop::Key("ctrl+Left");
        // Right gives two entries and Ctrl+Left four, hence six.
        desktop::WaitUntil([&] { return desktop::OnDesktop<bool>([&] { return dialog.log.size() >= 6; }); });
        desktop::Key("Escape", desktop::WindowId(kCaption));
    });
    const int result = dialog.DoModal();
    person.Join();
    EXPECT_EQ(result, IDCANCEL);
    // This must stop the test on a mismatch, since begin() + 4 below would run past the end of a
    // shorter log.
    ASSERT_EQ(dialog.log.size(), 6u);
    EXPECT_EQ(std::vector<std::string>(dialog.log.begin(), dialog.log.begin() + 4),
              (std::vector<std::string>{"down 39", "up 39", "down 17", "down 37"}));
    // Both keys are let go, in the order the keyboard sends.
    std::vector<std::string> released(dialog.log.begin() + 4, dialog.log.end());
    // Sorting accepts either release order: "up 37", "up 17" becomes "up 17", "up 37".
    std::sort(released.begin(), released.end());
    EXPECT_EQ(released, (std::vector<std::string>{"up 17", "up 37"}));
}

}  // namespace
