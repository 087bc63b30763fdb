// Owner-drawn combo boxes on the desktop: the owner's drawing of the chosen
// item shows in the closed field, every item's in the dropped list, and a
// person's choice there reaches the dialog as in any combo box.

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "platform/ui/controls.h"
#include "platform/ui/dialog.h"
#include "platform/ui/gtk/tests/desktop.h"

namespace {

using namespace ui;

constexpr char kComboCaption[] = "Desktop Drawn Combo";
constexpr int kColours = 900;
constexpr COLORREF kSwatches[] = {RGB(220, 0, 0), RGB(0, 160, 0), RGB(0, 0, 200)};

class ColoursDialog : public CDialog {
public:
    ColoursDialog()
    {
        SetCaption(kComboCaption);
        SetSize(200, 90);
        Declare(ControlKind::Static, -1, "&Colour:", {6, 8, 40, 18});
        Declare(ControlKind::ComboBox, kColours, "", {44, 6, 150, 80}, CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED | WS_TABSTOP);
        Declare(ControlKind::DefPushButton, IDOK, "OK", {90, 66, 140, 80}, WS_TABSTOP);
        OnCommand(kColours, CBN_SELCHANGE, [this] { ++changes; });
        // A swatch of the item's colour and its name; the chosen one framed.
        OnDrawItem(kColours, [](DRAWITEMSTRUCT& item) {
            if (item.itemID < 0) return;
            const Rect r = item.rcItem;
            item.dc->FillRect({r.left + 2, r.top + 2, r.left + 30, r.bottom - 2}, static_cast<COLORREF>(item.itemData));
            const char* names[] = {"red", "green", "blue"};
            item.dc->TextOut(r.left + 36, r.top + 1, names[item.itemID % 3], RGB(0, 0, 0));
            if (item.itemState & ODS_SELECTED) item.dc->FrameRect(r, RGB(0, 0, 0));
        });
    }
    int changes = 0;
    CComboBox* Combo() { return Control<CComboBox>(kColours); }

protected:
    bool OnInitDialog() override
    {
        CDialog::OnInitDialog();
        for (int i = 0; i < 3; ++i) Combo()->SetItemData(Combo()->AddString(""), kSwatches[i]);
        Combo()->SetCurSel(1);
        return true;
    }
};

// How many pixels of each swatch colour a rectangle of the screen shows
// (the whole screen when width is 0); the picture goes to path if given.
std::vector<int> Swatches(int x, int y, int width, int height, const std::string& path = {})
{
    return desktop::OnDesktop<std::vector<int>>([=] {
        std::vector<int> counts(3, 0);
        GdkWindow* root = gdk_get_default_root_window();
        GdkPixbuf* p = width ? gdk_pixbuf_get_from_window(root, x, y, width, height)
                             : gdk_pixbuf_get_from_window(root, 0, 0, gdk_window_get_width(root), gdk_window_get_height(root));
        if (!p) return counts;
        if (!path.empty()) gdk_pixbuf_save(p, path.c_str(), "png", nullptr, nullptr);
        const guchar* px = gdk_pixbuf_get_pixels(p);
        const int stride = gdk_pixbuf_get_rowstride(p), channels = gdk_pixbuf_get_n_channels(p);
        for (int j = 0; j < gdk_pixbuf_get_height(p); ++j)
            for (int i = 0; i < gdk_pixbuf_get_width(p); ++i) {
                const guchar* c = px + j * stride + i * channels;
                for (int k = 0; k < 3; ++k) counts[k] += RGB(c[0], c[1], c[2]) == kSwatches[k];
            }
        g_object_unref(p);
        return counts;
    });
}

// The closed combo box's place on the screen.
GdkRectangle ComboOnScreen()
{
    return desktop::OnDesktop<GdkRectangle>([] {
        GdkRectangle r{0, 0, 0, 0};
        GtkWidget* box = desktop::detail::Shown(kComboCaption, kColours);
        if (!box) return r;
        GtkWidget* top = gtk_widget_get_toplevel(box);
        int ox = 0, oy = 0;
        gdk_window_get_origin(gtk_widget_get_window(top), &ox, &oy);
        int x = 0, y = 0;
        gtk_widget_translate_coordinates(box, top, 0, 0, &x, &y);
        r = {ox + x, oy + y, gtk_widget_get_allocated_width(box), gtk_widget_get_allocated_height(box)};
        return r;
    });
}

class DesktopDrawnCombo : public desktop::Fixture {};

TEST_F(DesktopDrawnCombo, TheOwnersItemsShowClosedAndDroppedAndAChoiceReachesTheDialog)
{
    ColoursDialog dialog;
    std::vector<int> closed, dropped, chosen;
    int sel = -1;
    desktop::Person person([&] {
        if (!desktop::WaitForWindow(kComboCaption)) return;
        GdkRectangle r = ComboOnScreen();
        closed = Swatches(r.x, r.y, r.width, r.height);
        desktop::Click(kComboCaption, kColours);
        // Once the dropped list shows every swatch, however long a busy
        // machine takes to draw it.
        const auto whole = [](const std::vector<int>& counts, int at) {
            return counts.size() == 3u && counts[at] >= 28 * 11;
        };
        desktop::WaitUntil(
            [&] {
                dropped = Swatches(0, 0, 0, 0);
                return whole(dropped, 0) && whole(dropped, 1) && whole(dropped, 2);
            },
            60);
        dropped = Swatches(0, 0, 0, 0, desktop::PictureFolder() + "/desktop_owner_drawn_combo_open.png");
        desktop::Key("Down");
        desktop::Key("Return");
        desktop::WaitUntil([&] { return desktop::OnDesktop<int>([&] { return dialog.Combo()->GetCurSel(); }) == 2; },
                           60);
        sel = desktop::OnDesktop<int>([&] { return dialog.Combo()->GetCurSel(); });
        // The closed box shows the choice once the list has gone.
        desktop::WaitUntil(
            [&] {
                r = ComboOnScreen();
                chosen = Swatches(r.x, r.y, r.width, r.height);
                return whole(chosen, 2) && chosen[1] == 0;
            },
            60);
        desktop::Pictures(kComboCaption, "owner_drawn_combo");
        desktop::Click(kComboCaption, IDOK);
        desktop::EscapeWhileShown(kComboCaption);
    });
    const int result = dialog.DoModal();
    person.Join();
    EXPECT_EQ(result, IDOK);
    ASSERT_EQ(closed.size(), 3u);
    // The chosen green swatch, 28 x 11 of the layer's pixels, and no other.
    EXPECT_GE(closed[1], 28 * 11);
    EXPECT_EQ(closed[0], 0);
    EXPECT_EQ(closed[2], 0);
    ASSERT_EQ(dropped.size(), 3u);
    for (int i = 0; i < 3; ++i) EXPECT_GE(dropped[i], 28 * 11) << i;
    EXPECT_EQ(sel, 2);
    EXPECT_EQ(dialog.changes, 1);
    ASSERT_EQ(chosen.size(), 3u);
    EXPECT_GE(chosen[2], 28 * 11);
    EXPECT_EQ(chosen[1], 0);
}

}  // namespace
