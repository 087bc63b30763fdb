// Tab controls of one row on the desktop (GTK notebooks): their row of
// tabs is as tall as the layer's, each tab's text where the layer puts it
// in the middle of the row, not pressed against the top of the control
// (and so of a dialog whose tabs begin a few pixels below its edge) with
// the chosen tab's mark over its foot.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/ui/dialog.h"
#include "platform/ui/gtk/tests/desktop.h"
#include "platform/ui/tabctrl.h"

namespace {

using namespace ui;

constexpr char kCaption[] = "Desktop Tab Rows";
constexpr int kPaged = 520, kBare = 521;

// A tab control over its pages near the dialog's top, and one that is only
// its row of tabs above a list (as a values editor has them).
class Rows : public CDialog {
public:
    Rows()
    {
        SetCaption(kCaption);
        SetSize(300, 150);
        Declare(ControlKind::Tab, kPaged, "", {4, 4, 140, 120}, WS_TABSTOP);
        Declare(ControlKind::Tab, kBare, "", {150, 7, 296, 20}, WS_TABSTOP);
        Declare(ControlKind::DefPushButton, IDOK, "OK", {240, 128, 290, 142}, WS_TABSTOP);
    }

protected:
    bool OnInitDialog() override
    {
        CDialog::OnInitDialog();
        for (const char* t : {"Writing", "Reading"}) Control<CTabCtrl>(kPaged)->InsertItem(99, t);
        for (const char* t : {"Parameters", "Initial Values", "Constants"}) Control<CTabCtrl>(kBare)->InsertItem(99, t);
        Control<CTabCtrl>(kPaged)->SetCurSel(0);
        Control<CTabCtrl>(kBare)->SetCurSel(0);
        return true;
    }
};

// Whether any pixel of the box is the strong blue with which the theme
// marks the chosen tab (text and faces are greys).
bool MarkedIn(cairo_surface_t* surface, const GdkRectangle& box)
{
    const unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    for (int y = std::max(0, box.y); y < std::min(box.y + box.height, cairo_image_surface_get_height(surface)); ++y)
        for (int x = std::max(0, box.x); x < std::min(box.x + box.width, cairo_image_surface_get_width(surface)); ++x) {
            const std::uint32_t p = reinterpret_cast<const std::uint32_t*>(data + y * stride)[x];
            const int r = (p >> 16) & 0xFF, b = p & 0xFF;
            if (b > r + 80) return true;
        }
    return false;
}

// How the notebook of the tab control differs from the layer's row of
// tabs: its row (from its top to its first page) not as tall as the
// layer's, a tab's text not in the middle of the row below its top line
// as the layer centres it, or under the mark of the chosen tab.
std::vector<std::string> RowFlaws(int id)
{
    return desktop::OnDesktop<std::vector<std::string>>([id] {
        std::vector<std::string> flaws;
        const std::string name = "kvx-" + std::to_string(id);
        CDialog* dialog = FindDialog(kCaption);
        auto* tab = dialog ? dialog->Control<CTabCtrl>(id) : nullptr;
        GtkWidget* book = desktop::detail::Shown(kCaption, id);
        GtkWidget* first = book && GTK_IS_NOTEBOOK(book) ? gtk_notebook_get_nth_page(GTK_NOTEBOOK(book), 0) : nullptr;
        int x = 0, row = 0;
        if (!tab || !first || !gtk_widget_translate_coordinates(first, book, 0, 0, &x, &row))
            return std::vector{name + " not shown"};
        // The desktop's scale: the notebook's place over the layer's.
        int placeWidth = 0;
        gtk_widget_get_size_request(book, &placeWidth, nullptr);
        const double scale = static_cast<double>(placeWidth) / tab->GetWindowRect().Width();
        const int width = gtk_widget_get_allocated_width(book), height = gtk_widget_get_allocated_height(book);
        const int layerRow = static_cast<int>(std::lround(CTabCtrl::kTabHeight * scale));
        if (row != layerRow) flaws.push_back(name + " row " + std::to_string(row) + ", the layer's " + std::to_string(layerRow));
        cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
        cairo_t* cr = cairo_create(surface);
        gtk_widget_draw(book, cr);
        cairo_destroy(cr);
        cairo_surface_flush(surface);
        for (int i = 0; i < gtk_notebook_get_n_pages(GTK_NOTEBOOK(book)); ++i) {
            GtkWidget* label = gtk_notebook_get_tab_label(GTK_NOTEBOOK(book), gtk_notebook_get_nth_page(GTK_NOTEBOOK(book), i));
            GdkRectangle box{0, 0, gtk_widget_get_allocated_width(label), gtk_widget_get_allocated_height(label)};
            gtk_widget_translate_coordinates(label, book, 0, 0, &box.x, &box.y);
            const std::string which = name + " tab " + std::to_string(i);
            const int centred = 1 + (layerRow - 1 - box.height) / 2;
            if (std::abs(box.y - centred) > 1)
                flaws.push_back(which + " text " + std::to_string(box.y) + " below the top, the layer's " +
                                std::to_string(centred));
            if (MarkedIn(surface, box)) flaws.push_back(which + " text under the chosen tab's mark");
        }
        cairo_surface_destroy(surface);
        return flaws;
    });
}

class DesktopTabRows : public desktop::Fixture {};

TEST_F(DesktopTabRows, AreAsTallAsTheLayersWithTheirTextsInTheMiddle)
{
    Rows dialog;
    std::vector<std::string> flaws = {"not looked at"};
    desktop::Person person([&] {
        if (!desktop::WaitForWindow(kCaption)) return;
        flaws.clear();
        for (int id : {kPaged, kBare})
            for (const std::string& flaw : RowFlaws(id)) flaws.push_back(flaw);
        desktop::Screenshot(kCaption, desktop::PictureFolder() + "/desktop_tab_rows.png");
        desktop::Click(kCaption, IDOK);
        desktop::EscapeWhileShown(kCaption);
    });
    EXPECT_EQ(dialog.DoModal(), IDOK);
    person.Join();
    EXPECT_EQ(flaws, std::vector<std::string>{});
}

// The window's pixels down a column, from the top of the row of tabs to
// its foot, in the padding before each tab's text; on the desktop.
struct TabColumns {
    std::vector<std::vector<std::uint32_t>> columns;  // one per tab
    desktop::Spot last;                                // the middle of the last tab's text
};

TabColumns ColumnsOfTabs(int id)
{
    return desktop::OnDesktop<TabColumns>([id] {
        TabColumns t;
        GtkWidget* book = desktop::detail::Shown(kCaption, id);
        GtkWidget* first = book && GTK_IS_NOTEBOOK(book) ? gtk_notebook_get_nth_page(GTK_NOTEBOOK(book), 0) : nullptr;
        int x0 = 0, row = 0;
        if (!first || !gtk_widget_translate_coordinates(first, book, 0, 0, &x0, &row)) return t;
        GtkWidget* top = gtk_widget_get_toplevel(book);
        GdkWindow* window = gtk_widget_get_window(top);
        GdkPixbuf* picture =
            gdk_pixbuf_get_from_window(window, 0, 0, gdk_window_get_width(window), gdk_window_get_height(window));
        if (!picture) return t;
        const guchar* pixels = gdk_pixbuf_get_pixels(picture);
        const int stride = gdk_pixbuf_get_rowstride(picture), channels = gdk_pixbuf_get_n_channels(picture);
        for (int i = 0; i < gtk_notebook_get_n_pages(GTK_NOTEBOOK(book)); ++i) {
            GtkWidget* label = gtk_notebook_get_tab_label(GTK_NOTEBOOK(book), gtk_notebook_get_nth_page(GTK_NOTEBOOK(book), i));
            int x = 0, y = 0;
            gtk_widget_translate_coordinates(label, top, -3, 0, &x, &y);
            int rowTop = 0;
            gtk_widget_translate_coordinates(book, top, 0, 0, &x0, &rowTop);
            std::vector<std::uint32_t> column;
            for (int py = rowTop; py < rowTop + row; ++py) {
                const guchar* p = pixels + py * stride + x * channels;
                column.push_back(static_cast<std::uint32_t>(p[0]) << 16 | p[1] << 8 | p[2]);
            }
            t.columns.push_back(column);
            t.last = desktop::SpotOf(label, gtk_widget_get_allocated_width(label) / 2,
                                     gtk_widget_get_allocated_height(label) / 2);
        }
        g_object_unref(picture);
        return t;
    });
}

// With the pointer over an unchosen tab, that tab looks as the other
// unchosen ones: only the chosen tab has the page's face and the mark
// along its top (the theme's lighter face and a grey line under the
// pointer made two tabs look chosen).
TEST_F(DesktopTabRows, OnlyTheChosenTabLooksChosenWithThePointerOverAnother)
{
    Rows dialog;
    TabColumns before, hovered;
    desktop::Person person([&] {
        if (!desktop::WaitForWindow(kCaption)) return;
        before = ColumnsOfTabs(kBare);
        if (before.columns.size() == 3 && before.last.found) {
            desktop::Xdo({"mousemove", "--window", std::to_string(before.last.window), std::to_string(before.last.x),
                          std::to_string(before.last.y)});
            desktop::Settle();
            desktop::Settle();
            hovered = ColumnsOfTabs(kBare);
            desktop::Screenshot(kCaption, desktop::PictureFolder() + "/desktop_tab_rows_hovered.png");
        }
        desktop::Click(kCaption, IDOK);
        desktop::EscapeWhileShown(kCaption);
    });
    EXPECT_EQ(dialog.DoModal(), IDOK);
    person.Join();
    ASSERT_EQ(hovered.columns.size(), 3u);
    ASSERT_FALSE(hovered.columns[1].empty());
    EXPECT_NE(hovered.columns[0], hovered.columns[1]);  // the chosen tab stands out
    EXPECT_EQ(hovered.columns[2], hovered.columns[1]);  // the one under the pointer does not
}

}  // namespace
