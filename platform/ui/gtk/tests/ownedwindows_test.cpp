// A dialog opened from a window on the desktop (the test's own Xvfb
// display) is a window of its own: its controls are shown in it, not a
// second time inside the window that owns it.

#include <gtest/gtest.h>

#include <string>

#include "platform/ui/dialog.h"
#include "platform/ui/gtk/tests/desktop.h"

namespace {

using namespace ui;

constexpr char kOwnerCaption[] = "Desktop Owner";
constexpr char kOwnedCaption[] = "Desktop Owned";
constexpr int kOwnerText = 100, kOwnedButton = 200;

class OwnerDialog : public CDialog {
public:
    OwnerDialog()
    {
        SetCaption(kOwnerCaption);
        SetSize(200, 100);
        Declare(ControlKind::Static, kOwnerText, "The owner", {6, 6, 100, 16});
    }
};

class OwnedDialog : public CDialog {
public:
    OwnedDialog()
    {
        SetCaption(kOwnedCaption);
        SetSize(120, 50);
        Declare(ControlKind::PushButton, kOwnedButton, "Here", {6, 6, 60, 20}, WS_TABSTOP);
    }
};

// Whether the window with that title shows the widget of control id.
bool ShowsControl(const std::string& title, int id)
{
    return desktop::OnDesktop<bool>([title, id] {
        GtkWidget* found = nullptr;
        if (GtkWindow* w = desktop::detail::FindWindow(title))
            desktop::detail::Collect(GTK_WIDGET(w), "kvx-" + std::to_string(id), &found);
        return found != nullptr;
    });
}

class DesktopOwnedWindows : public desktop::Fixture {};

TEST_F(DesktopOwnedWindows, ADialogOpenedFromAWindowIsShownOnlyInItsOwnWindow)
{
    OwnerDialog owner;
    ASSERT_TRUE(owner.Create());
    OwnedDialog owned;
    owned.SetParentWnd(&owner);
    bool ownerShown = false, inOwned = false, inOwner = true;
    desktop::Person person([&] {
        const unsigned long window = desktop::WaitForWindow(kOwnedCaption);
        ownerShown = desktop::WaitForWindow(kOwnerCaption) != 0;
        if (!window) return;
        inOwned = desktop::WaitUntil([] { return ShowsControl(kOwnedCaption, kOwnedButton); });
        // The owner's widgets follow the layer every 100 ms: a few of its
        // syncs pass while the owned dialog is up.
        for (int i = 0; i < 4; ++i) desktop::Settle();
        inOwner = ShowsControl(kOwnerCaption, kOwnedButton);
        desktop::Key("Escape", desktop::WindowId(kOwnedCaption));
    });
    EXPECT_EQ(owned.DoModal(), IDCANCEL);
    person.Join();
    owner.DestroyWindow();
    EXPECT_TRUE(ownerShown);
    EXPECT_TRUE(inOwned);
    EXPECT_FALSE(inOwner);
}

}  // namespace
