// Message boxes, the file chooser and popup menus on the desktop (the
// test's own Xvfb display): GTK's own dialogs, answered by a person with
// the keyboard (xdotool).

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/messagebox.h"
#include "platform/ui/commondialogs.h"
#include "platform/ui/dialog.h"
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

// A message box's buttons are a dialog's, however many it has: 50 by 14
// dialog units, 7 from the window's sides and foot (a lone OK was a flat
// bar 15 pixels high along the whole foot, flush with three edges).
TEST_F(DesktopChoosers, MessageBoxButtonsHaveADialogsSizeAndMargins)
{
    struct Case {
        unsigned style;
        const char* caption;
        int buttons;
    };
    const Case cases[] = {{platform::MB_OK | platform::MB_ICONERROR, "Korvex One Button", 1},
                          {platform::MB_OKCANCEL, "Korvex Two Buttons", 2},
                          {platform::MB_YESNOCANCEL | platform::MB_ICONQUESTION, "Korvex Three Buttons", 3}};
    const ui::Rect button = ui::CDialog::MapDialogRect({0, 0, 50, 14});
    const ui::Rect margin = ui::CDialog::MapDialogRect({0, 0, 7, 7});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.caption);
        struct Shown {
            int width = 0, height = 0, textTop = -1;
            std::vector<GdkRectangle> buttons;
        };
        Shown shown;
        desktop::Person person([&] {
            const unsigned long box = desktop::WaitForWindow(c.caption);
            if (!box) return;
            const std::string caption = c.caption;
            shown = desktop::OnDesktop<Shown>([caption] {
                Shown s;
                GList* all = gtk_window_list_toplevels();
                for (GList* l = all; l; l = l->next) {
                    const char* t = gtk_window_get_title(GTK_WINDOW(l->data));
                    if (!GTK_IS_DIALOG(l->data) || !t || caption != t) continue;
                    GtkWidget* window = GTK_WIDGET(l->data);
                    s.width = gtk_widget_get_allocated_width(window);
                    s.height = gtk_widget_get_allocated_height(window);
                    GtkWidget* area = gtk_message_dialog_get_message_area(GTK_MESSAGE_DIALOG(window));
                    GList* texts = gtk_container_get_children(GTK_CONTAINER(area));
                    for (GList* t = texts; t; t = t->next) {
                        if (!GTK_IS_LABEL(t->data) || !gtk_widget_get_visible(GTK_WIDGET(t->data))) continue;
                        int x = 0, y = 0;
                        gtk_widget_translate_coordinates(GTK_WIDGET(t->data), window, 0, 0, &x, &y);
                        if (s.textTop < 0 || y < s.textTop) s.textTop = y;
                    }
                    g_list_free(texts);
                    for (int answer = platform::IDOK; answer <= platform::IDNO; ++answer) {
                        GtkWidget* b = gtk_dialog_get_widget_for_response(GTK_DIALOG(window), answer);
                        if (!b) continue;
                        GdkRectangle r{0, 0, gtk_widget_get_allocated_width(b), gtk_widget_get_allocated_height(b)};
                        gtk_widget_translate_coordinates(b, window, 0, 0, &r.x, &r.y);
                        s.buttons.push_back(r);
                    }
                }
                g_list_free(all);
                return s;
            });
            desktop::Screenshot(c.caption, desktop::PictureFolder() + "/desktop_message_buttons_" +
                                               std::to_string(c.buttons) + ".png");
            desktop::Key("Escape", box);
            if (desktop::WindowId(c.caption)) desktop::Key("Return", box);
        });
        platform::MessageBox("The value is refused.", c.caption, c.style);
        person.Join();
        ASSERT_EQ(static_cast<int>(shown.buttons.size()), c.buttons);
        // The text keeps the dialog's margin from the top, as the buttons
        // keep it from the foot (it stood 7 pixels from the top).
        EXPECT_GE(shown.textTop, margin.Height());
        EXPECT_LE(shown.textTop, margin.Height() + 2);
        for (const GdkRectangle& r : shown.buttons) {
            EXPECT_GE(r.width, button.Width()) << "at " << r.x;
            EXPECT_EQ(r.height, button.Height()) << "at " << r.x;
            EXPECT_GE(r.x, margin.Width()) << "at " << r.x;
            EXPECT_LE(r.x + r.width, shown.width - margin.Width()) << "at " << r.x;
            EXPECT_LE(r.y + r.height, shown.height - margin.Height()) << "at " << r.x;
        }
    }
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
        // Once the menu is up and holds the grab, however long a busy
        // machine takes to show it.
        desktop::WaitUntil(
            [] {
                return desktop::OnDesktop<bool>([] {
                    GtkWidget* grab = gtk_grab_get_current();
                    return grab && GTK_IS_MENU(grab) && gtk_widget_get_mapped(grab);
                });
            },
            60);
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
