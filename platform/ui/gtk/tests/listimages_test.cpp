// List views and trees with images on the desktop: the rows show the
// images of the list's small image list in their first column, as the
// layer's picture shows them, beside the check boxes, and an image list
// given while the dialog is up shows at once; a tree's items show their
// images, the selected item its selected image.

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/ui/bitmaps.h"
#include "platform/ui/dialog.h"
#include "platform/ui/dialogimage.h"
#include "platform/ui/gtk/tests/desktop.h"
#include "platform/ui/imagelist.h"
#include "platform/ui/listctrl.h"
#include "platform/ui/treectrl.h"

namespace {

using namespace ui;

constexpr char kImagesCaption[] = "Desktop List Images";
constexpr int kPlain = 800, kChecked = 801, kTree = 802;
// The probe glyphs' arrows: into the box (inputs) and out of it (outputs).
constexpr COLORREF kInputArrow = RGB(0, 128, 0);
constexpr COLORREF kOutputArrow = RGB(192, 0, 0);

class ImagesDialog : public CDialog {
public:
    ImagesDialog()
    {
        SetCaption(kImagesCaption);
        SetSize(260, 170);
        Declare(ControlKind::ListView, kPlain, "", {6, 6, 124, 80}, LVS_REPORT | LVS_SHOWSELALWAYS | WS_TABSTOP);
        Declare(ControlKind::ListView, kChecked, "", {130, 6, 250, 80}, LVS_REPORT | WS_TABSTOP);
        Declare(ControlKind::Tree, kTree, "", {6, 86, 124, 150}, TVS_HASBUTTONS | TVS_HASLINES | WS_TABSTOP);
        Declare(ControlKind::DefPushButton, IDOK, "OK", {200, 148, 250, 162}, WS_TABSTOP);
        images.Create(IDB_PROBES, 16, RGB(255, 255, 255));
    }
    CImageList images;
    HTREEITEM items[3] = {};
    CListCtrl* List(int id) { return Control<CListCtrl>(id); }

protected:
    bool OnInitDialog() override
    {
        CDialog::OnInitDialog();
        for (int id : {kPlain, kChecked}) {
            CListCtrl* list = List(id);
            list->InsertColumn(0, "Probe", LVCFMT_LEFT, 100);
            list->InsertColumn(1, "Value", LVCFMT_LEFT, 60);
            const int kinds[] = {0, 1, -1, 0};
            for (int row = 0; row < 4; ++row) {
                list->InsertItem(row, "probe " + std::to_string(row), kinds[row]);
                list->SetItemText(row, 1, std::to_string(row * 5));
            }
        }
        // The plain list gets its images only later, while it is shown.
        List(kChecked)->SetExtendedStyle(LVS_EX_CHECKBOXES);
        List(kChecked)->SetCheck(1);
        List(kChecked)->SetImageList(&images, LVSIL_SMALL);
        List(kPlain)->SetItemState(1, LVIS_SELECTED, LVIS_SELECTED);
        // Inputs and outputs: the input arrow, the output arrow when selected.
        CTreeCtrl* tree = Control<CTreeCtrl>(kTree);
        tree->SetImageList(&images, TVSIL_NORMAL);
        items[0] = tree->InsertItem("inputs", 0, 1);
        items[1] = tree->InsertItem("outputs", 0, 1);
        items[2] = tree->InsertItem("no picture");
        tree->SelectItem(items[0]);
        return true;
    }
};

// The background of a top-level row of the tree view (in the column, or
// across the row without one) in its top-level window. On the desktop.
GdkRectangle RowInWindow(GtkWidget* view, int row, GtkTreeViewColumn* column)
{
    GtkTreePath* path = gtk_tree_path_new_from_indices(row, -1);
    GdkRectangle area;
    gtk_tree_view_get_background_area(GTK_TREE_VIEW(view), path, column, &area);
    gtk_tree_path_free(path);
    int wx = 0, wy = 0;
    gtk_tree_view_convert_bin_window_to_widget_coords(GTK_TREE_VIEW(view), area.x, area.y, &wx, &wy);
    gtk_widget_translate_coordinates(view, gtk_widget_get_toplevel(view), wx, wy, &area.x, &area.y);
    return area;
}

// Calls at(i, j) for each pixel of the colour the window shows in the
// rectangle, i and j counted from its corner. On the desktop.
template <class At>
void ForEachPixelOf(GtkWidget* top, const GdkRectangle& r, COLORREF colour, At at)
{
    GdkPixbuf* p = gdk_pixbuf_get_from_window(gtk_widget_get_window(top), r.x, r.y, r.width, r.height);
    if (!p) return;
    const guchar* px = gdk_pixbuf_get_pixels(p);
    const int stride = gdk_pixbuf_get_rowstride(p), channels = gdk_pixbuf_get_n_channels(p);
    for (int j = 0; j < gdk_pixbuf_get_height(p); ++j)
        for (int i = 0; i < gdk_pixbuf_get_width(p); ++i) {
            const guchar* c = px + j * stride + i * channels;
            if (RGB(c[0], c[1], c[2]) == colour) at(i, j);
        }
    g_object_unref(p);
}

// How many pixels of the colour each of the first (top-level) rows of the
// list view or tree (control id) shows in its first column on the desktop.
std::vector<int> RowColours(int id, COLORREF colour, int rows)
{
    return desktop::OnDesktop<std::vector<int>>([id, colour, rows] {
        std::vector<int> counts;
        GtkWidget* view = desktop::detail::Shown(kImagesCaption, id, GTK_TYPE_TREE_VIEW);
        if (!view) return counts;
        for (int row = 0; row < rows; ++row) {
            int count = 0;
            ForEachPixelOf(gtk_widget_get_toplevel(view),
                           RowInWindow(view, row, gtk_tree_view_get_column(GTK_TREE_VIEW(view), 0)), colour,
                           [&count](int, int) { ++count; });
            counts.push_back(count);
        }
        return counts;
    });
}

// The layer's own count of an image's pixels of the colour: what a row
// shows of it.
int Pixels(const CImageList& images, int image, COLORREF colour)
{
    int count = 0;
    for (int y = 0; y < images.GetImageHeight(); ++y)
        for (int x = 0; x < images.GetImageWidth(); ++x) count += images.GetPixel(image, x, y) == colour;
    return count;
}

class DesktopListImages : public desktop::Fixture {};

TEST_F(DesktopListImages, RowsShowTheirImagesAsTheLayerDrawsThem)
{
    ImagesDialog dialog;
    std::vector<int> plainBefore, plainInputs, plainOutputs, checkedInputs, checkedOutputs;
    desktop::Person person([&] {
        if (!desktop::WaitForWindow(kImagesCaption)) return;
        plainBefore = RowColours(kPlain, kInputArrow, 4);
        checkedInputs = RowColours(kChecked, kInputArrow, 4);
        checkedOutputs = RowColours(kChecked, kOutputArrow, 4);
        // Given while the dialog is up: the desktop follows.
        desktop::OnDesktop<bool>([&] { return dialog.List(kPlain)->SetImageList(&dialog.images, LVSIL_SMALL) || true; });
        // Read once the desktop has drawn the change (a busy desktop is late).
        desktop::WaitUntil([&] {
            plainInputs = RowColours(kPlain, kInputArrow, 4);
            plainOutputs = RowColours(kPlain, kOutputArrow, 4);
            return plainInputs != plainBefore;
        }, 5);
        desktop::Pictures(kImagesCaption, "list_images");
        desktop::Click(kImagesCaption, IDOK);
        desktop::EscapeWhileShown(kImagesCaption);
    });
    const int result = dialog.DoModal();
    person.Join();
    EXPECT_EQ(result, IDOK);
    const int inputPixels = Pixels(dialog.images, 0, kInputArrow), outputPixels = Pixels(dialog.images, 1, kOutputArrow);
    ASSERT_GT(inputPixels, 0);
    ASSERT_GT(outputPixels, 0);
    EXPECT_EQ(plainBefore, (std::vector<int>{0, 0, 0, 0}));
    EXPECT_EQ(plainInputs, (std::vector<int>{inputPixels, 0, 0, inputPixels}));
    EXPECT_EQ(plainOutputs, (std::vector<int>{0, outputPixels, 0, 0}));
    EXPECT_EQ(checkedInputs, (std::vector<int>{inputPixels, 0, 0, inputPixels}));
    EXPECT_EQ(checkedOutputs, (std::vector<int>{0, outputPixels, 0, 0}));
}

TEST_F(DesktopListImages, TreeItemsShowTheirImagesTheSelectedItemItsSelectedImage)
{
    ImagesDialog dialog;
    std::vector<int> firstInputs, firstOutputs, laterInputs, laterOutputs;
    desktop::Person person([&] {
        if (!desktop::WaitForWindow(kImagesCaption)) return;
        firstInputs = RowColours(kTree, kInputArrow, 3);
        firstOutputs = RowColours(kTree, kOutputArrow, 3);
        // The person selects the second item.
        desktop::OnDesktop<bool>([&] { return dialog.Control<CTreeCtrl>(kTree)->Click(dialog.items[1]); });
        // Read once the desktop has drawn the new selection (a busy desktop is late).
        desktop::WaitUntil([&] {
            laterInputs = RowColours(kTree, kInputArrow, 3);
            laterOutputs = RowColours(kTree, kOutputArrow, 3);
            return laterInputs != firstInputs && laterOutputs != firstOutputs;
        }, 5);
        desktop::Pictures(kImagesCaption, "tree_images");
        desktop::Click(kImagesCaption, IDOK);
        desktop::EscapeWhileShown(kImagesCaption);
    });
    const int result = dialog.DoModal();
    person.Join();
    EXPECT_EQ(result, IDOK);
    const int inputPixels = Pixels(dialog.images, 0, kInputArrow), outputPixels = Pixels(dialog.images, 1, kOutputArrow);
    EXPECT_EQ(firstInputs, (std::vector<int>{0, inputPixels, 0}));
    EXPECT_EQ(firstOutputs, (std::vector<int>{outputPixels, 0, 0}));
    EXPECT_EQ(laterInputs, (std::vector<int>{inputPixels, 0, 0}));
    EXPECT_EQ(laterOutputs, (std::vector<int>{0, outputPixels, 0}));
}

// A list whose pictures are as tall as a row or taller keeps them off the
// frame by the layer's margin on the desktop too (they stood 1 pixel off it
// there and 2 pixels in the headless picture).
constexpr char kTallCaption[] = "Desktop Tall Pictures";
constexpr int kTall = 810;
constexpr COLORREF kTallColour = RGB(0, 0, 200);

class TallPicturesDialog : public CDialog {
public:
    TallPicturesDialog()
    {
        SetCaption(kTallCaption);
        SetSize(160, 90);
        Declare(ControlKind::ListView, kTall, "", {6, 6, 150, 66}, LVS_REPORT | WS_TABSTOP);
        Declare(ControlKind::DefPushButton, IDOK, "OK", {100, 70, 150, 84}, WS_TABSTOP);
        images.Create(20, 20, ILC_COLOR24, 1, 0);
        images.Add(std::vector<COLORREF>(20 * 20, kTallColour), 20, 20);
    }
    CImageList images;

protected:
    bool OnInitDialog() override
    {
        CDialog::OnInitDialog();
        CListCtrl* list = Control<CListCtrl>(kTall);
        list->SetImageList(&images, LVSIL_SMALL);
        list->InsertColumn(0, "Name", LVCFMT_LEFT, 120);
        list->InsertItem(0, "tall", 0);
        return true;
    }
};

// How far the first row's picture stands in from the left edge of the view
// inside the list's frame and down from the row's top on the desktop; -1
// when it is not seen.
std::pair<int, int> PictureInset(const char* caption, int id, COLORREF colour)
{
    using Inset = std::pair<int, int>;
    return desktop::OnDesktop<Inset>([caption, id, colour] {
        Inset inset{-1, -1};
        GtkWidget* view = desktop::detail::Shown(caption, id, GTK_TYPE_TREE_VIEW);
        if (!view) return inset;
        GtkWidget* top = gtk_widget_get_toplevel(view);
        GdkRectangle row = RowInWindow(view, 0, nullptr);
        int ignored = 0;
        gtk_widget_translate_coordinates(view, top, 0, 0, &row.x, &ignored);
        row.width = 40;
        ForEachPixelOf(top, row, colour, [&inset](int i, int j) {
            if (inset.first < 0 || i < inset.first) inset.first = i;
            if (inset.second < 0 || j < inset.second) inset.second = j;
        });
        return inset;
    });
}

TEST_F(DesktopListImages, PicturesAsTallAsARowKeepTheLayersMarginOffTheFrame)
{
    TallPicturesDialog dialog;
    std::pair<int, int> inset{-1, -1};
    int margin = -1;
    desktop::Person person([&] {
        if (!desktop::WaitForWindow(kTallCaption)) return;
        margin = desktop::OnDesktop<int>([&] { return dialog.Control<CListCtrl>(kTall)->GetImageMargin(); });
        desktop::WaitUntil([&] { return (inset = PictureInset(kTallCaption, kTall, kTallColour)).first >= 0; }, 5);
        desktop::Pictures(kTallCaption, "list_tall_pictures");
        desktop::Click(kTallCaption, IDOK);
        desktop::EscapeWhileShown(kTallCaption);
    });
    const int result = dialog.DoModal();
    person.Join();
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(margin, 2);
    EXPECT_EQ(inset, std::make_pair(margin, margin)) << "across, down";
}

}  // namespace
