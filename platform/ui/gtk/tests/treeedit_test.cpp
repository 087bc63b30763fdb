// Editing a tree's labels in place on the desktop: a person starts the
// edit with a slow second click or F2 (or the owner with EditLabel), types
// and ends it with Enter or Escape; the dialog hears TVN_BEGINLABELEDIT and
// TVN_ENDLABELEDIT and its answers keep or drop the edit and the text, and
// Enter and Escape during the edit do not end the dialog.

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "platform/ui/dialog.h"
#include "platform/ui/dialogimage.h"
#include "platform/ui/gtk/tests/desktop.h"
#include "platform/ui/treectrl.h"

namespace {

using namespace ui;

constexpr char kEditCaption[] = "Desktop Tree Labels";
constexpr int kTree = 700;

class LabelsDialog : public CDialog {
public:
    LabelsDialog()
    {
        SetCaption(kEditCaption);
        SetSize(200, 120);
        Declare(ControlKind::Tree, kTree, "", {6, 6, 150, 90},
                TVS_HASBUTTONS | TVS_HASLINES | TVS_EDITLABELS | TVS_SHOWSELALWAYS | WS_TABSTOP);
        Declare(ControlKind::DefPushButton, IDOK, "OK", {90, 98, 140, 112}, WS_TABSTOP);
        // A locked item keeps its label; a label with a slash is refused.
        OnNotify(kTree, TVN_BEGINLABELEDIT, [this](NMHDR& header) -> LRESULT {
            const auto& info = reinterpret_cast<NMTVDISPINFO&>(header);
            log.push_back("begin " + info.text);
            return info.text == "Locked" ? 1 : 0;
        });
        OnNotify(kTree, TVN_ENDLABELEDIT, [this](NMHDR& header) -> LRESULT {
            const auto& info = reinterpret_cast<NMTVDISPINFO&>(header);
            log.push_back(info.hasText ? "end " + info.text : std::string("end cancelled"));
            return info.hasText && !info.text.empty() && info.text.find('/') == std::string::npos ? 1 : 0;
        });
    }
    std::vector<std::string> log;
    std::string labelAtOk;  // the first child's label when OK was pressed
    HTREEITEM model = 0, parameters = 0, variables = 0, locked = 0;
    CTreeCtrl* Tree() { return Control<CTreeCtrl>(kTree); }

protected:
    bool OnInitDialog() override
    {
        CDialog::OnInitDialog();
        CTreeCtrl* tree = Tree();
        model = tree->InsertItem("Model");
        parameters = tree->InsertItem("Parameters", model);
        variables = tree->InsertItem("Variables", model);
        locked = tree->InsertItem("Locked", model);
        tree->Expand(model, TVE_EXPAND);
        return true;
    }
    void OnOK() override
    {
        labelAtOk = Tree()->GetItemText(parameters);
        CDialog::OnOK();
    }
};

// Where the middle of an item's label is in the window, for the pointer.
desktop::Spot ItemSpot(HTREEITEM item)
{
    return desktop::OnDesktop<desktop::Spot>([item] {
        desktop::Spot spot;
        GtkWidget* view = desktop::detail::Shown(kEditCaption, kTree, GTK_TYPE_TREE_VIEW);
        if (!view) return spot;
        GtkTreeModel* model = gtk_tree_view_get_model(GTK_TREE_VIEW(view));
        struct Search {
            HTREEITEM item;
            GtkTreePath* path = nullptr;
        } search{item};
        gtk_tree_model_foreach(
            model,
            +[](GtkTreeModel* m, GtkTreePath* path, GtkTreeIter* iter, gpointer data) -> gboolean {
                auto* s = static_cast<Search*>(data);
                guint64 handle = 0;
                gtk_tree_model_get(m, iter, 1, &handle, -1);
                if (static_cast<HTREEITEM>(handle) != s->item) return FALSE;
                s->path = gtk_tree_path_copy(path);
                return TRUE;
            },
            &search);
        if (!search.path) return spot;
        GdkRectangle cell;
        gtk_tree_view_get_cell_area(GTK_TREE_VIEW(view), search.path, gtk_tree_view_get_column(GTK_TREE_VIEW(view), 0),
                                    &cell);
        gtk_tree_path_free(search.path);
        int wx = 0, wy = 0;
        gtk_tree_view_convert_bin_window_to_widget_coords(GTK_TREE_VIEW(view), cell.x + 12, cell.y + cell.height / 2, &wx,
                                                          &wy);
        return desktop::SpotOf(view, wx, wy);
    });
}

// An entry of the dialog's window has the keyboard (the label's edit).
bool EditShown()
{
    return desktop::OnDesktop<bool>([] {
        GtkWindow* w = desktop::detail::FindWindow(kEditCaption);
        GtkWidget* focus = w ? gtk_window_get_focus(w) : nullptr;
        return focus && GTK_IS_ENTRY(focus) && gtk_widget_get_mapped(focus);
    });
}

// Waits (a while, under load) until the desktop shows the edit or not.
bool WaitForEdit(bool shown)
{
    return desktop::WaitUntil([shown] { return EditShown() == shown; }, 30);
}

class DesktopTreeLabels : public desktop::Fixture {};

TEST_F(DesktopTreeLabels, APersonEditsLabelsInPlaceAndTheDialogsAnswersHold)
{
    LabelsDialog dialog;
    struct Seen {
        bool editing = false;
        std::vector<std::string> log;
        std::string text;
        bool open = false;
    };
    Seen slow, refused, cancelled, locked, owner, left;
    auto see = [&](Seen& s, HTREEITEM item) {
        s.log = desktop::OnDesktop<std::vector<std::string>>([&] { return dialog.log; });
        s.text = desktop::OnDesktop<std::string>([&] { return dialog.Tree()->GetItemText(item); });
        s.open = desktop::WindowId(kEditCaption) != 0;
        desktop::OnDesktop<bool>([&] {
            dialog.log.clear();
            return true;
        });
    };
    desktop::Person person([&] {
        if (!desktop::WaitForWindow(kEditCaption)) return;
        // Select, then a slow second click on the label.
        desktop::ClickAt(ItemSpot(dialog.parameters));
        std::this_thread::sleep_for(std::chrono::milliseconds(700));
        desktop::ClickAt(ItemSpot(dialog.parameters));
        slow.editing = WaitForEdit(true);
        desktop::Key("ctrl+a");
        desktop::Type("Inputs");
        desktop::Key("Return");
        WaitForEdit(false);
        see(slow, dialog.parameters);

        // F2 on another item; the dialog refuses the slash.
        desktop::ClickAt(ItemSpot(dialog.variables));
        desktop::OnDesktop<bool>([&] {
            dialog.log.clear();
            return true;
        });
        desktop::Key("F2");
        refused.editing = WaitForEdit(true);
        desktop::Key("ctrl+a");
        desktop::Type("a/b");
        desktop::Key("Return");
        WaitForEdit(false);
        see(refused, dialog.variables);

        // Escape cancels the edit, not the dialog.
        desktop::Key("F2");
        cancelled.editing = WaitForEdit(true);
        desktop::Type("zzz");
        desktop::Key("Escape");
        WaitForEdit(false);
        see(cancelled, dialog.variables);

        // The dialog refuses to let the locked item be edited.
        desktop::ClickAt(ItemSpot(dialog.locked));
        desktop::OnDesktop<bool>([&] {
            dialog.log.clear();
            return true;
        });
        desktop::Key("F2");
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        locked.editing = EditShown();
        see(locked, dialog.locked);

        // The owner starts an edit; the person finishes it.
        desktop::OnDesktop<bool>([&] { return dialog.Tree()->EditLabel(dialog.model); });
        owner.editing = WaitForEdit(true);
        desktop::Pictures(kEditCaption, "tree_label_edit");
        desktop::Key("ctrl+a");
        desktop::Type("System");
        desktop::Key("Return");
        WaitForEdit(false);
        see(owner, dialog.model);
        desktop::Pictures(kEditCaption, "tree_label_edited");

        // Pressing OK during an edit keeps what was typed.
        desktop::ClickAt(ItemSpot(dialog.parameters));
        desktop::OnDesktop<bool>([&] {
            dialog.log.clear();
            return true;
        });
        desktop::Key("F2");
        left.editing = WaitForEdit(true);
        desktop::Key("ctrl+a");
        desktop::Type("Signals");
        desktop::Click(kEditCaption, IDOK);
        desktop::WaitUntilGone(kEditCaption);
        left.log = desktop::OnDesktop<std::vector<std::string>>([&] { return dialog.log; });
        desktop::EscapeWhileShown(kEditCaption);
    });
    const int result = dialog.DoModal();
    person.Join();
    EXPECT_EQ(result, IDOK);

    EXPECT_TRUE(slow.editing);
    EXPECT_EQ(slow.log, (std::vector<std::string>{"begin Parameters", "end Inputs"}));
    EXPECT_EQ(slow.text, "Inputs");
    EXPECT_TRUE(slow.open);

    EXPECT_TRUE(refused.editing);
    EXPECT_EQ(refused.log, (std::vector<std::string>{"begin Variables", "end a/b"}));
    EXPECT_EQ(refused.text, "Variables");

    EXPECT_TRUE(cancelled.editing);
    EXPECT_EQ(cancelled.log, (std::vector<std::string>{"begin Variables", "end cancelled"}));
    EXPECT_EQ(cancelled.text, "Variables");
    EXPECT_TRUE(cancelled.open);

    EXPECT_FALSE(locked.editing);
    EXPECT_EQ(locked.log, (std::vector<std::string>{"begin Locked"}));

    EXPECT_TRUE(owner.editing);
    EXPECT_EQ(owner.log, (std::vector<std::string>{"begin Model", "end System"}));
    EXPECT_EQ(owner.text, "System");

    EXPECT_TRUE(left.editing);
    EXPECT_EQ(left.log, (std::vector<std::string>{"begin Inputs", "end Signals"}));
    EXPECT_EQ(dialog.labelAtOk, "Signals");
}

}  // namespace
