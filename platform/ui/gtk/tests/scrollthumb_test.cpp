// Scroll bar controls on the desktop: the thumb is as long against its
// track as the layer's pictures draw it, one position of the range when
// the owner sets no page (GTK's shrank to a round dot).

#include <gtest/gtest.h>

#include <string>

#include "platform/ui/dialog.h"
#include "platform/ui/gtk/tests/desktop.h"
#include "platform/ui/rangecontrols.h"

namespace {

using namespace ui;

constexpr char kCaption[] = "Desktop Scroll Thumbs";
constexpr int kBar = 720;
constexpr int kLast = 9;  // ten positions

class Bars : public CDialog {
public:
    Bars()
    {
        SetCaption(kCaption);
        SetSize(240, 60);
        Declare(ControlKind::ScrollBar, kBar, "", {10, 10, 230, 20});
        Declare(ControlKind::DefPushButton, IDOK, "OK", {180, 40, 230, 54}, WS_TABSTOP);
    }

protected:
    bool OnInitDialog() override
    {
        CDialog::OnInitDialog();
        auto* bar = Control<CScrollBar>(kBar);
        bar->SetScrollRange(0, kLast);
        bar->SetScrollPos(4);
        return true;
    }
};

class DesktopScrollThumb : public desktop::Fixture {};

TEST_F(DesktopScrollThumb, IsOnePositionOfTheTrackWithoutAPage)
{
    Bars dialog;
    int thumb = -1, track = -1;
    desktop::Person person([&] {
        if (!desktop::WaitForWindow(kCaption)) return;
        desktop::OnDesktop<bool>([&] {
            GtkWidget* bar = desktop::detail::Shown(kCaption, kBar);
            if (!bar || !GTK_IS_RANGE(bar)) return false;
            int start = 0, end = 0;
            gtk_range_get_slider_range(GTK_RANGE(bar), &start, &end);
            thumb = end - start;
            GdkRectangle trough;
            gtk_range_get_range_rect(GTK_RANGE(bar), &trough);
            track = trough.width;
            return true;
        });
        desktop::Click(kCaption, IDOK);
        desktop::EscapeWhileShown(kCaption);
    });
    EXPECT_EQ(dialog.DoModal(), IDOK);
    person.Join();
    ASSERT_GT(track, 0);
    // As the pictures draw it: the track over the positions, give or take
    // the theme's margins.
    EXPECT_GE(thumb, track / (kLast + 1) - 3);
    EXPECT_LE(thumb, track / (kLast + 1) + 3);
}

}  // namespace
