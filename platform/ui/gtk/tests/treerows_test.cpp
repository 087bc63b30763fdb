// Tree rows on the desktop are as tall as the layer's: a tree with item
// images and one without, top-level and child rows alike.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ui/bitmaps.h"
#include "platform/ui/dialog.h"
#include "platform/ui/gtk/tests/desktop.h"
#include "platform/ui/imagelist.h"
#include "platform/ui/treectrl.h"

namespace {

using namespace ui;

constexpr char kCaption[] = "Desktop Tree Rows";
// The ids tell the two trees apart for RowHeights and are otherwise arbitrary; they only have to
// differ from each other and from IDOK.
constexpr int kPlain = 900, kPictured = 901;

class Trees : public CDialog {
public:
    Trees()
    {
        SetCaption(kCaption);
        SetSize(240, 140);
        Declare(ControlKind::Tree, kPlain, "", {6, 6, 114, 110}, TVS_HASBUTTONS | TVS_HASLINES | WS_TABSTOP);
        Declare(ControlKind::Tree, kPictured, "", {120, 6, 230, 110}, TVS_HASBUTTONS | WS_TABSTOP);
        Declare(ControlKind::DefPushButton, IDOK, "OK", {180, 118, 230, 132}, WS_TABSTOP);
        images.Create(IDB_PROBES, 16, RGB(255, 255, 255));
    }
    // A member, because the tree control is handed its address and the list has to live as long as
    // the dialog shows it.
    CImageList images;

protected:
    bool OnInitDialog() override
    {
        CDialog::OnInitDialog();
        Control<CTreeCtrl>(kPictured)->SetImageList(&images, TVSIL_NORMAL);
        // Both trees get the same five items, so the image list is the main difference between
        // them.
        for (int id : {kPlain, kPictured}) {
            auto* tree = Control<CTreeCtrl>(id);
            const HTREEITEM model = tree->InsertItem("Model", 0, 1);
            for (const char* name : {"Parameters", "Variables", "Inputs"}) tree->InsertItem(name, 0, 1, model);
            tree->InsertItem("Outputs", 0, 1);
            // Expanded only after the children are in. Left closed, the tree would show two rows,
            // Model and Outputs, instead of five.
            tree->Expand(model, TVE_EXPAND);
        }
        return true;
    }
};

// The height of each row the tree view shows, in the layer's pixels.
std::vector<double> RowHeights(int id)
{
    return desktop::OnDesktop<std::vector<double>>([id] {
        std::vector<double> heights;
        GtkWidget* view = desktop::detail::Shown(kCaption, id, GTK_TYPE_TREE_VIEW);
        CDialog* dialog = FindDialog(kCaption);
        // An empty result cannot equal the five expected heights, so a missing window fails the
        // test instead of passing unnoticed.
        if (!view || !dialog) return heights;
        // The desktop's pixels per pixel of the layer.
        GtkWidget* outer = desktop::detail::Shown(kCaption, id);
        // A widget allocated 300 pixels wide for 200 layer pixels gives a scale of 1.5, and a row
        // 24 pixels high on the desktop then counts as 16.
        const double scale = static_cast<double>(gtk_widget_get_allocated_width(outer)) /
                             dialog->GetDlgItem(id)->GetWindowRect().Width();
        GtkTreeModel* model = gtk_tree_view_get_model(GTK_TREE_VIEW(view));
        // A std::function rather than auto, because the lambda calls itself by name to go down
        // into child rows.
        const std::function<void(GtkTreeIter*)> rows = [&](GtkTreeIter* parent) {
            GtkTreeIter iter;
            for (bool ok = gtk_tree_model_iter_children(model, &iter, parent); ok;
                 ok = gtk_tree_model_iter_next(model, &iter)) {
                GtkTreePath* path = gtk_tree_model_get_path(model, &iter);
                GdkRectangle area;
                gtk_tree_view_get_background_area(GTK_TREE_VIEW(view), path, nullptr, &area);
                const bool open = gtk_tree_view_row_expanded(GTK_TREE_VIEW(view), path);
                gtk_tree_path_free(path);
                heights.push_back(area.height / scale);
                // Children of a closed row are not on show and have no height to compare, so only
                // open rows are entered.
                if (open) rows(&iter);
            }
        };
        rows(nullptr);
        return heights;
    });
}

class DesktopTreeRows : public desktop::Fixture {};

TEST_F(DesktopTreeRows, AreAsTallAsTheLayersRows)
{
    Trees dialog;
    std::vector<double> plain, pictured;
    // DoModal holds this thread until the dialog ends, so the looking and clicking happen in a
    // Person started beforehand.
    desktop::Person person([&] {
        if (!desktop::WaitForWindow(kCaption)) return;
        desktop::Pictures(kCaption, "tree_rows");
        plain = RowHeights(kPlain);
        pictured = RowHeights(kPictured);
        desktop::Click(kCaption, IDOK);
        desktop::EscapeWhileShown(kCaption);
    });
    EXPECT_EQ(dialog.DoModal(), IDOK);
    // Both vectors are written by the person, so they are read only after the join.
    person.Join();
    // Five rows: Model, its three children and Outputs. The comparison is exact, so a missing row
    // or a fraction of a pixel fails it.
    const std::vector<double> layer(5, CTreeCtrl::kRowHeight);
    EXPECT_EQ(plain, layer);
    EXPECT_EQ(pictured, layer);
}

}  // namespace
