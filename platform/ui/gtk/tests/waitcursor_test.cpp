// The busy cursor on the desktop (the test's own Xvfb display): shown over
// the dialogs' windows while a command is busy, at once when the command
// runs on the desktop's thread (whose loop does not turn meanwhile), at the
// loop's next turn when it runs on another thread.

#include <gtest/gtest.h>

#include <future>
#include <thread>

#include "platform/ui/dialog.h"
#include "platform/ui/gtk/tests/desktop.h"
#include "platform/ui/waitcursor.h"

namespace {

using namespace ui;

constexpr char kCaption[] = "Desktop Busy";

// Turns the desktop's loop until done() holds; false after ten seconds.
template <class Done>
bool TurnLoopUntil(Done done)
{
    const gint64 end = g_get_monotonic_time() + 10 * G_USEC_PER_SEC;
    while (!done()) {
        if (g_get_monotonic_time() > end) return false;
        g_main_context_iteration(nullptr, FALSE);
        g_usleep(2000);
    }
    return true;
}

class DesktopWaitCursor : public desktop::Fixture {};

TEST_F(DesktopWaitCursor, ShowsOverTheDialogsWhileACommandIsBusy)
{
    CDialog dialog;
    dialog.SetCaption(kCaption);
    dialog.SetSize(120, 40);
    dialog.Declare(ControlKind::Static, -1, "Working", {6, 6, 100, 16});
    ASSERT_TRUE(dialog.Create());
    GtkWindow* shown = nullptr;
    ASSERT_TRUE(TurnLoopUntil([&] { return (shown = desktop::detail::FindWindow(kCaption)) != nullptr; }));
    GdkWindow* window = gtk_widget_get_window(GTK_WIDGET(shown));
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(gdk_window_get_cursor(window), nullptr);
    {
        CWaitCursor busy;
        EXPECT_NE(gdk_window_get_cursor(window), nullptr);
    }
    EXPECT_EQ(gdk_window_get_cursor(window), nullptr);

    // A command of another thread: the loop follows.
    std::promise<void> release;
    std::promise<void> started;
    std::thread worker([&] {
        CWaitCursor busy;
        started.set_value();
        release.get_future().wait();
    });
    started.get_future().wait();
    EXPECT_TRUE(TurnLoopUntil([&] { return gdk_window_get_cursor(window) != nullptr; }));
    release.set_value();
    worker.join();
    EXPECT_TRUE(TurnLoopUntil([&] { return gdk_window_get_cursor(window) == nullptr; }));
    dialog.DestroyWindow();
}

}  // namespace
