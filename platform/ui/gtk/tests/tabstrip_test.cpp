// Stacked tab rows on the desktop: a tab control whose tabs need several
// rows shows them as the layer's picture does, and a person's click on a
// tab of another row (or an arrow key) chooses it with the layer's
// notifications, a refusal of the dialog included; a property sheet with
// stacked tabs turns to the page clicked.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/ui/dialog.h"
#include "platform/ui/dialogimage.h"
#include "platform/ui/gtk/tests/desktop.h"
#include "platform/ui/propertysheet.h"
#include "platform/ui/tabctrl.h"

namespace {

using namespace ui;

// Compares stacked tab rows with the layer's picture of them and chooses tabs by pointer and key.
// In both tests the person acts while DoModal runs, and the results are checked after the join.
// TabSpot turns a tab's rectangle in the layer into a place to click, and RowsAlike measures how
// much of the rows matches the layer's drawing. The first test follows the selection through a
// click, a refusal and an arrow key, using the notifications the dialog logs; the second clicks a
// tab of a property sheet and looks for its page.
constexpr char kTabsCaption[] = "Desktop Tabs";
constexpr int kTabs = 500;
const char* const kTitles[] = {"Simulation", "Integration Method", "Output", "Tolerances", "Events",
                               "Discrete States", "Linearisation", "Initial Values", "Messages"};

class TabsDialog : public CDialog {
public:
    TabsDialog()
    {
        SetCaption(kTabsCaption);
        SetSize(220, 140);
        Declare(ControlKind::Tab, kTabs, "", {6, 6, 190, 110}, TCS_MULTILINE | WS_TABSTOP);
        Declare(ControlKind::DefPushButton, IDOK, "OK", {110, 118, 160, 132}, WS_TABSTOP);
        // A result of 1 keeps the present tab and 0 lets the change go on. The entry is logged
        // before keep is looked at, so a refused change leaves "changing" with no "change" after
        // it.
        OnNotify(kTabs, TCN_SELCHANGING, [this](NMHDR&) -> LRESULT {
            log.push_back("changing");
            return keep ? 1 : 0;
        });
        OnNotify(kTabs, TCN_SELCHANGE, [this](NMHDR&) -> LRESULT {
            log.push_back("change " + std::to_string(Control<CTabCtrl>(kTabs)->GetCurSel()));
            return 0;
        });
    }
    std::vector<std::string> log;
    bool keep = false;

protected:
    bool OnInitDialog() override
    {
        CDialog::OnInitDialog();
        auto* tab = Control<CTabCtrl>(kTabs);
        for (const char* t : kTitles) tab->InsertItem(tab->GetItemCount(), t);
        // Must log nothing: the test expects the click's own "changing" to be the first entry.
        tab->SetCurSel(0);
        return true;
    }
};

// Where the middle of a tab is in its window, for the person's pointer.
desktop::Spot TabSpot(const std::string& title, CTabCtrl& tab, int index)
{
    return desktop::OnDesktop<desktop::Spot>([title, &tab, index] {
        desktop::Spot spot;
        GtkWidget* strip = desktop::detail::Shown(title, tab.GetDlgCtrlID());
        if (!strip) return spot;
        // GetItemRect answers in the layer's pixels, while the widget may be drawn larger. With a
        // strip 300 wide for a layer width of 200 the scale is 1.5, so a tab from 40 to 80 is
        // clicked at 90.
        const double scale = static_cast<double>(gtk_widget_get_allocated_width(strip)) / tab.GetWindowRect().Width();
        const Rect r = tab.GetItemRect(index);
        return desktop::SpotOf(strip, static_cast<int>((r.left + r.right) / 2.0 * scale),
                               static_cast<int>((r.top + r.bottom) / 2.0 * scale));
    });
}

// The share of the tab rows' pixels (above the page) that the desktop shows
// as the layer's picture of the control has them.
double RowsAlike(const std::string& title, CTabCtrl& tab)
{
    return desktop::OnDesktop<double>([title, &tab]() -> double {
        GtkWidget* strip = desktop::detail::Shown(title, tab.GetDlgCtrlID());
        if (!strip) return 0.0;
        // Drawn on a ground of its own: where the layer draws nothing the
        // desktop shows its own face.
        constexpr COLORREF kGround = RGB(1, 2, 3);
        const Rect r = tab.GetWindowRect();
        const WindowPicture picture =
            PictureOfDrawing(r.Width(), r.Height(), kGround, [&tab](DrawContext& dc) { PaintControl(tab, dc); });
        const int rows = tab.RowCount() * CTabCtrl::kTabHeight;
        // Pixels are compared one to one, which needs equal widths; a scaled desktop gives 0 and
        // so fails the test.
        if (gtk_widget_get_allocated_width(strip) != picture.width) return 0.0;  // another scale
        GtkWidget* top = gtk_widget_get_toplevel(strip);
        int x = 0, y = 0;
        gtk_widget_translate_coordinates(strip, top, 0, 0, &x, &y);
        GdkPixbuf* shown = gdk_pixbuf_get_from_window(gtk_widget_get_window(top), x, y, picture.width, rows);
        if (!shown) return 0.0;
        const guchar* px = gdk_pixbuf_get_pixels(shown);
        const int stride = gdk_pixbuf_get_rowstride(shown), channels = gdk_pixbuf_get_n_channels(shown);
        int same = 0;
        for (int row = 0; row < rows; ++row)
            for (int column = 0; column < picture.width; ++column) {
                const guchar* p = px + row * stride + column * channels;
                const COLORREF want = picture.Pixel(column, row);
                // Pixels still in the ground colour were not drawn by the layer, so they count as
                // alike whatever the desktop shows there.
                if (RGB(p[0], p[1], p[2]) == want || want == kGround) ++same;
            }
        g_object_unref(shown);
        // For rows 300 wide and 60 high this divides by 18000, so the 0.97 asked for below means
        // more than 17460 pixels alike.
        return static_cast<double>(same) / (static_cast<double>(picture.width) * rows);
    });
}

class DesktopTabs : public desktop::Fixture {};

TEST_F(DesktopTabs, StackedRowsShowAsTheLayerDrawsThemAndAClickChoosesATab)
{
    TabsDialog dialog;
    // Starting values that fail the checks, so a person who returns early cannot let the test
    // pass.
    int rows = 0, afterClick = -1, afterRefusal = -1, afterKey = -1;
    double alikeFirst = 0, alikeLater = 0;
    std::vector<std::string> clickLog, refusalLog;
    desktop::Person person([&] {
        if (!desktop::WaitForWindow(kTabsCaption)) return;
        // The pointer is kept here, but the control's members are called only inside functions
        // given to OnDesktop, as they are in TabSpot and RowsAlike.
        auto* tab = desktop::OnDesktop<CTabCtrl*>([&] { return dialog.Control<CTabCtrl>(kTabs); });
        rows = desktop::OnDesktop<int>([tab] { return tab->RowCount(); });
        alikeFirst = RowsAlike(kTabsCaption, *tab);
        // A tab of the top row: its row comes down next to the page.
        desktop::ClickAt(TabSpot(kTabsCaption, *tab, 7));
        afterClick = desktop::OnDesktop<int>([tab] { return tab->GetCurSel(); });
        clickLog = desktop::OnDesktop<std::vector<std::string>>([&] { return dialog.log; });
        desktop::Settle();
        desktop::Pictures(kTabsCaption, "tabs_rows");
        alikeLater = RowsAlike(kTabsCaption, *tab);
        // The dialog refuses to leave the tab.
        desktop::OnDesktop<bool>([&] { return dialog.keep = true; });
        // The spot is worked out anew, because choosing tab 7 has moved the rows.
        desktop::ClickAt(TabSpot(kTabsCaption, *tab, 1));
        afterRefusal = desktop::OnDesktop<int>([tab] { return tab->GetCurSel(); });
        refusalLog = desktop::OnDesktop<std::vector<std::string>>([&] { return dialog.log; });
        // Cleared before the key is pressed, or the step from 7 to 8 would be refused too. The
        // negation only gives OnDesktop a true result to return.
        desktop::OnDesktop<bool>([&] { return !(dialog.keep = false); });
        desktop::Key("Right");
        afterKey = desktop::OnDesktop<int>([tab] { return tab->GetCurSel(); });
        desktop::Key("Return", desktop::WindowId(kTabsCaption));
        desktop::EscapeWhileShown(kTabsCaption);
    });
    const int result = dialog.DoModal();
    person.Join();
    EXPECT_EQ(result, IDOK);
    EXPECT_GE(rows, 3);
    EXPECT_GT(alikeFirst, 0.97);
    EXPECT_GT(alikeLater, 0.97);
    EXPECT_EQ(afterClick, 7);
    EXPECT_EQ(clickLog, (std::vector<std::string>{"changing", "change 7"}));
    EXPECT_EQ(afterRefusal, 7);
    // The log is never emptied, so the click's two entries come again before the refused
    // "changing".
    EXPECT_EQ(refusalLog, (std::vector<std::string>{"changing", "change 7", "changing"}));
    EXPECT_EQ(afterKey, 8);
}

class TitledPage : public CPropertyPage {
public:
    TitledPage(int id, const char* title) : CPropertyPage(id, title)
    {
        Declare(ControlKind::Static, -1, std::string("Page ") + title, {6, 8, 160, 18});
    }
};

TEST_F(DesktopTabs, ASheetWithStackedTabsTurnsToThePageClicked)
{
    constexpr char kSheet[] = "Desktop Stacked Sheet";
    // EnableStackedTabs is not called here, so the two or more rows expected below rest on the
    // sheet stacking its tabs by default.
    CPropertySheet sheet(kSheet);
    std::vector<std::unique_ptr<TitledPage>> pages;
    for (int i = 0; i < 9; ++i) {
        pages.push_back(std::make_unique<TitledPage>(600 + i, kTitles[i]));
        // The vector owns the pages and the sheet gets bare pointers, so the pages must outlive
        // DoModal. They stay at their addresses when the vector grows.
        sheet.AddPage(pages.back().get());
    }
    int rows = 0, active = -1;
    bool pageShown = false;
    desktop::Person person([&] {
        if (!desktop::WaitForWindow(kSheet)) return;
        auto* tab = desktop::OnDesktop<CTabCtrl*>([&] { return sheet.GetTabControl(); });
        rows = desktop::OnDesktop<int>([tab] { return tab->RowCount(); });
        desktop::ClickAt(TabSpot(kSheet, *tab, 6));
        active = desktop::OnDesktop<int>([&] { return sheet.GetActiveIndex(); });
        desktop::Settle();
        // Either sign will do: a control with the page's id, 600 + 6, found in the sheet's window,
        // or the page itself having a handle and being visible.
        pageShown = desktop::Where(kSheet, 606).found || desktop::OnDesktop<bool>([&] {
                        return pages[6]->GetSafeHwnd() && pages[6]->IsWindowVisible();
                    });
        desktop::Pictures(kSheet, "tabs_sheet");
        desktop::Click(kSheet, IDOK);
        desktop::EscapeWhileShown(kSheet);
    });
    const int result = static_cast<int>(sheet.DoModal());
    person.Join();
    EXPECT_EQ(result, IDOK);
    EXPECT_GE(rows, 2);
    EXPECT_EQ(active, 6);
    EXPECT_TRUE(pageShown);
}

}  // namespace
