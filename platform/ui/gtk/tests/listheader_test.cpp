// A list view's column titles on the desktop start where the rows' texts
// of their columns do, as in the layer's picture (the titles stood 2
// pixels left of the rows' texts).

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ui/dialog.h"
#include "platform/ui/gtk/tests/desktop.h"
#include "platform/ui/listctrl.h"

namespace {

using namespace ui;

constexpr char kCaption[] = "Desktop List Titles";
constexpr int kList = 820;

class TitlesDialog : public CDialog {
public:
    TitlesDialog()
    {
        SetCaption(kCaption);
        SetSize(200, 90);
        Declare(ControlKind::ListView, kList, "", {6, 6, 190, 60}, LVS_REPORT | WS_TABSTOP);
        Declare(ControlKind::DefPushButton, IDOK, "OK", {140, 68, 190, 82}, WS_TABSTOP);
    }

protected:
    bool OnInitDialog() override
    {
        CDialog::OnInitDialog();
        auto* list = Control<CListCtrl>(kList);
        // Titles and rows that begin with the same letter, so that their
        // first text pixels stand where their texts start.
        list->InsertColumn(0, "Height", LVCFMT_LEFT, 90);
        list->InsertColumn(1, "Length", LVCFMT_LEFT, 80);
        list->SetItemText(list->InsertItem(0, "High"), 1, "Long");
        return true;
    }
};

// The first column of text pixels (the titles are grey, the rows black) in
// the rectangle of the window, counted from the rectangle's left; -1 when
// there is none.
int FirstTextColumn(GtkWidget* top, const GdkRectangle& r)
{
    GdkPixbuf* p = gdk_pixbuf_get_from_window(gtk_widget_get_window(top), r.x, r.y, r.width, r.height);
    if (!p) return -1;
    const guchar* px = gdk_pixbuf_get_pixels(p);
    const int stride = gdk_pixbuf_get_rowstride(p), channels = gdk_pixbuf_get_n_channels(p);
    int first = -1;
    for (int i = 0; i < gdk_pixbuf_get_width(p) && first < 0; ++i)
        for (int j = 0; j < gdk_pixbuf_get_height(p); ++j) {
            const guchar* c = px + j * stride + i * channels;
            if (c[0] < 180 && c[1] < 180 && c[2] < 180) {
                first = i;
                break;
            }
        }
    g_object_unref(p);
    return first;
}

struct Starts {
    std::vector<int> titles, rows;
};

// Where each column's title and first row's text start, from the column's
// left edge, on the desktop.
Starts TextStarts()
{
    return desktop::OnDesktop<Starts>([] {
        Starts s;
        GtkWidget* view = desktop::detail::Shown(kCaption, kList, GTK_TYPE_TREE_VIEW);
        if (!view) return s;
        GtkWidget* top = gtk_widget_get_toplevel(view);
        GtkTreePath* path = gtk_tree_path_new_from_indices(0, -1);
        for (int c = 0; c < 2; ++c) {
            GtkTreeViewColumn* column = gtk_tree_view_get_column(GTK_TREE_VIEW(view), c);
            GtkWidget* button = gtk_tree_view_column_get_button(column);
            GdkRectangle title{0, 0, gtk_widget_get_allocated_width(button), gtk_widget_get_allocated_height(button)};
            gtk_widget_translate_coordinates(button, top, 0, 0, &title.x, &title.y);
            GdkRectangle row;
            gtk_tree_view_get_background_area(GTK_TREE_VIEW(view), path, column, &row);
            int wx = 0, wy = 0;
            gtk_tree_view_convert_bin_window_to_widget_coords(GTK_TREE_VIEW(view), row.x, row.y, &wx, &wy);
            gtk_widget_translate_coordinates(view, top, wx, wy, &row.x, &row.y);
            // Both from the column's left edge, which the row's area starts at.
            const int titleStart = FirstTextColumn(top, title), rowStart = FirstTextColumn(top, row);
            s.titles.push_back(titleStart < 0 ? -1 : title.x + titleStart - row.x);
            s.rows.push_back(rowStart);
        }
        gtk_tree_path_free(path);
        return s;
    });
}

class DesktopListTitles : public desktop::Fixture {};

TEST_F(DesktopListTitles, TitlesStartWhereTheRowsTextsDo)
{
    TitlesDialog dialog;
    Starts starts;
    desktop::Person person([&] {
        if (!desktop::WaitForWindow(kCaption)) return;
        desktop::WaitUntil([&] { return (starts = TextStarts()).rows.size() == 2 && starts.rows[0] >= 0; }, 5);
        desktop::Pictures(kCaption, "list_titles");
        desktop::Click(kCaption, IDOK);
        desktop::EscapeWhileShown(kCaption);
    });
    EXPECT_EQ(dialog.DoModal(), IDOK);
    person.Join();
    ASSERT_EQ(starts.rows.size(), 2u);
    for (int c = 0; c < 2; ++c) {
        EXPECT_GE(starts.rows[c], 0) << "column " << c;
        EXPECT_EQ(starts.titles[c], starts.rows[c]) << "column " << c;
    }
}

}  // namespace
