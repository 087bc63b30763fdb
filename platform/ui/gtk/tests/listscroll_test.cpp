// Lists on the desktop show that they scroll: a list view whose columns
// are wider than it keeps its horizontal scroll bar in sight without the
// pointer over it, and the cut-text check finds its texts reachable; a
// column narrower than its title or a cell is found cut.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ui/dialog.h"
#include "platform/ui/gtk/tests/desktop.h"
#include "platform/ui/listctrl.h"

namespace {

using namespace ui;

constexpr char kCaption[] = "Desktop List Scrolling";
constexpr int kWide = 910, kNarrow = 911;

class Lists : public CDialog {
public:
    Lists()
    {
        SetCaption(kCaption);
        SetSize(240, 140);
        Declare(ControlKind::ListView, kWide, "", {6, 6, 114, 110}, LVS_REPORT | WS_TABSTOP);
        Declare(ControlKind::ListView, kNarrow, "", {120, 6, 230, 110}, LVS_REPORT | WS_TABSTOP);
        Declare(ControlKind::DefPushButton, IDOK, "OK", {180, 118, 230, 132}, WS_TABSTOP);
    }

protected:
    bool OnInitDialog() override
    {
        CDialog::OnInitDialog();
        // Each column fits its texts; together they are far wider than the list.
        auto* wide = Control<CListCtrl>(kWide);
        for (const char* title : {"Name", "Description", "Quantity", "Unit"}) wide->InsertColumn(wide->GetColumnCount(), title);
        const int row = wide->InsertItem(0, "tank level");
        wide->SetItemText(row, 1, "the water level in the tank");
        wide->SetItemText(row, 2, "Position");
        wide->SetItemText(row, 3, "metre");
        wide->WidenColumnsToTexts();
        auto* narrow = Control<CListCtrl>(kNarrow);
        narrow->InsertColumn(0, "Name", LVCFMT_LEFT, 60);
        narrow->InsertColumn(1, "Description", LVCFMT_LEFT, 20);
        // Not the last column, which the desktop stretches to the list's edge.
        narrow->InsertColumn(2, "Unit", LVCFMT_LEFT, 40);
        narrow->SetItemText(narrow->InsertItem(0, "x"), 1, "a long description");
        return true;
    }
};

// Whether the list's horizontal scroll bar is in sight (not an overlay
// bar that waits for the pointer).
bool HorizontalBarShown(int id)
{
    return desktop::OnDesktop<bool>([id] {
        GtkWidget* outer = desktop::detail::Shown(kCaption, id);
        if (!outer || !GTK_IS_SCROLLED_WINDOW(outer)) return false;
        GtkScrolledWindow* scrolled = GTK_SCROLLED_WINDOW(outer);
        GtkWidget* bar = gtk_scrolled_window_get_hscrollbar(scrolled);
        return !gtk_scrolled_window_get_overlay_scrolling(scrolled) && bar && gtk_widget_get_mapped(bar) &&
               gtk_widget_get_child_visible(bar) && gtk_widget_get_allocated_height(bar) > 1;
    });
}

class DesktopListScrolling : public desktop::Fixture {};

TEST_F(DesktopListScrolling, WideListsShowTheirScrollBarAndNarrowColumnsAreFoundCut)
{
    Lists dialog;
    bool wideBar = false, narrowBar = true;
    std::vector<std::string> cut;
    desktop::Person person([&] {
        if (!desktop::WaitForWindow(kCaption)) return;
        desktop::WaitUntil([] { return HorizontalBarShown(kWide); }, 30);
        wideBar = HorizontalBarShown(kWide);
        narrowBar = HorizontalBarShown(kNarrow);
        cut = desktop::CutTexts(kCaption);
        desktop::Click(kCaption, IDOK);
        desktop::EscapeWhileShown(kCaption);
    });
    EXPECT_EQ(dialog.DoModal(), IDOK);
    person.Join();
    EXPECT_TRUE(wideBar);
    EXPECT_FALSE(narrowBar);
    // Only the narrow column's title and cell.
    ASSERT_EQ(cut.size(), 2u) << ::testing::PrintToString(cut);
    EXPECT_EQ(cut[0].rfind("kvx-911 \"Description\"", 0), 0u) << cut[0];
    EXPECT_EQ(cut[1].rfind("kvx-911 \"a long description\"", 0), 0u) << cut[1];
}

}  // namespace
