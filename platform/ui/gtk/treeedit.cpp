/*
 * Keeps a GTK tree view's in-place label edit and the layer's tree control in step. Clicks and F2
 * do not open the GTK entry themselves: they ask the layer's tree to begin, and SyncTreeEditing
 * opens the entry once the tree reports an item being edited. The entry's end travels back the
 * same way, as an action run through the mirror. The state shared by the handlers hangs on the
 * view as object data, so ConnectTreeEditing has to run before a sync has an effect.
 */
#include "platform/ui/gtk/treeedit.h"

#include <string>

#include "platform/ui/gtk/mirror.h"
#include "platform/ui/treectrl.h"

namespace kvxgtk {

namespace {

// What the person's handlers know of the tree.
struct Seen {
    // Stays false when the window is not a tree control; the handlers then leave the event alone.
    bool valid = false;
    bool editable = false;
    ui::HTREEITEM selected = 0;
};

// One per view, owned by the view's object data and deleted with it.
struct Editing {
    Mirror* mirror = nullptr;
    platform::HWND window = 0;
    GtkTreeViewColumn* column = nullptr;
    GtkCellRenderer* cell = nullptr;
    ui::HTREEITEM item = 0;     // the item the desktop edits now
    guint pending = 0;          // a second click waiting to be no double click
    ui::HTREEITEM clicked = 0;  // on that item
    // The edit lost the keyboard with this text typed (the desktop then
    // cancels it; the layer's tree keeps what was typed).
    bool left = false;
    std::string typed;
    // For another thread's dialog: the tree as the last sync read it (the
    // thread stands still then; the handlers may not read it).
    Seen seen;
    ~Editing()
    {
        // The timeout carries the bare view pointer, so it must not fire after the view is gone.
        if (pending) g_source_remove(pending);
    }
};

Editing* EditingOf(gpointer view) { return static_cast<Editing*>(g_object_get_data(G_OBJECT(view), "kvx-editing")); }

// Looked up from the handle at each use instead of being stored, so a window that is no longer a
// tree gives null rather than a stale pointer.
ui::CTreeCtrl* TreeOf(platform::HWND window) { return dynamic_cast<ui::CTreeCtrl*>(ui::CWnd::FromHandle(window)); }

bool Editable(const ui::CTreeCtrl& tree) { return (tree.GetStyle() & ui::TVS_EDITLABELS) && tree.IsWindowEnabled(); }

Seen Read(platform::HWND window)
{
    Seen seen;
    if (ui::CTreeCtrl* tree = TreeOf(window)) {
        seen.valid = true;
        seen.editable = Editable(*tree);
        seen.selected = tree->GetSelectedItem();
    }
    return seen;
}

// The tree now, or for another thread's dialog as the last sync read it.
Seen Look(const Editing* e)
{
    if (!e) return {};
    return e->mirror->RemoteSide() ? e->seen : Read(e->window);
}

ui::HTREEITEM ItemAt(GtkTreeModel* model, GtkTreePath* path)
{
    GtkTreeIter iter;
    guint64 handle = 0;
    // The handle stays 0, meaning no item, when the path is null or leads to no row.
    if (path && gtk_tree_model_get_iter(model, &iter, path)) gtk_tree_model_get(model, &iter, 1, &handle, -1);
    return static_cast<ui::HTREEITEM>(handle);
}

// The row of an item, or null.
GtkTreePath* PathOf(GtkTreeModel* model, ui::HTREEITEM item)
{
    struct Search {
        ui::HTREEITEM item;
        GtkTreePath* path = nullptr;
    } search{item};
    gtk_tree_model_foreach(
        model,
        +[](GtkTreeModel* m, GtkTreePath* path, GtkTreeIter* iter, gpointer data) -> gboolean {
            auto* s = static_cast<Search*>(data);
            guint64 handle = 0;
            gtk_tree_model_get(m, iter, 1, &handle, -1);
            if (static_cast<ui::HTREEITEM>(handle) != s->item) return FALSE;
            // The path passed in belongs to the walk, so a copy is kept, which the caller of
            // PathOf frees. Returning TRUE stops the walk at the first match.
            s->path = gtk_tree_path_copy(path);
            return TRUE;
        },
        &search);
    return search.path;
}

void Begin(Editing* e, ui::HTREEITEM item)
{
    // The conditions are tested again inside the action, because the tree may have changed since
    // the click or key that led here. An edit already running is left as it is.
    e->mirror->Act([window = e->window, item] {
        ui::CTreeCtrl* tree = TreeOf(window);
        if (tree && Editable(*tree) && !tree->GetEditingItem()) tree->EditLabel(item);
    });
}

gboolean OnLeft(GtkWidget* entry, GdkEvent*, gpointer view)
{
    Editing* e = EditingOf(view);
    // With no item the edit has already been ended from the layer's side, and the text is of no
    // interest.
    if (e->item && GTK_IS_ENTRY(entry)) {
        e->left = true;
        e->typed = gtk_entry_get_text(GTK_ENTRY(entry));
    }
    return FALSE;
}

void OnStarted(GtkCellRenderer*, GtkCellEditable* editable, gchar* path, gpointer view)
{
    Editing* e = EditingOf(view);
    GtkTreePath* p = gtk_tree_path_new_from_string(path);
    e->item = ItemAt(gtk_tree_view_get_model(GTK_TREE_VIEW(view)), p);
    gtk_tree_path_free(p);
    e->left = false;
    // Before the renderer's own handler, which cancels.
    g_signal_connect(editable, "focus-out-event", G_CALLBACK(OnLeft), view);
}

void OnEdited(GtkCellRendererText*, gchar*, gchar* text, gpointer view)
{
    Editing* e = EditingOf(view);
    const ui::HTREEITEM item = e->item;
    // Cleared before the tree is told, so that a sync following the end of the edit finds both
    // sides without an item and does nothing.
    e->item = 0;
    const std::string typed = text ? text : "";
    e->mirror->Act([window = e->window, item, typed] {
        ui::CTreeCtrl* tree = TreeOf(window);
        // Acts only if the tree still edits this very item; an edit that the owner ended or moved
        // meanwhile is not touched.
        if (tree && item && tree->GetEditingItem() == item) tree->EndEditLabel(&typed);
    });
}

void OnCanceled(GtkCellRenderer*, gpointer view)
{
    Editing* e = EditingOf(view);
    const ui::HTREEITEM item = e->item;
    e->item = 0;
    // Leaving the edit (a click elsewhere) ends it with the text typed.
    const bool left = e->left;
    const std::string typed = e->typed;
    e->left = false;
    e->mirror->Act([window = e->window, item, left, typed] {
        ui::CTreeCtrl* tree = TreeOf(window);
        // A null text cancels, as Escape does; a pointer to the typed text ends the edit with it.
        if (tree && item && tree->GetEditingItem() == item) tree->EndEditLabel(left ? &typed : nullptr);
    });
}

gboolean OnPressed(GtkWidget* view, GdkEventButton* event, gpointer)
{
    Editing* e = EditingOf(view);
    const Seen tree = Look(e);
    if (!tree.valid || event->button != 1) return FALSE;
    // A double click is no slow second click.
    if (e->pending) {
        g_source_remove(e->pending);
        e->pending = 0;
    }
    // The view must have the keyboard before the press: a click that merely brings the focus to
    // the tree starts no edit.
    if (event->type != GDK_BUTTON_PRESS || !tree.editable || e->item || !gtk_widget_has_focus(view)) return FALSE;
    GtkTreePath* path = nullptr;
    GtkTreeViewColumn* column = nullptr;
    if (!gtk_tree_view_get_path_at_pos(GTK_TREE_VIEW(view), static_cast<int>(event->x), static_cast<int>(event->y), &path,
                                       &column, nullptr, nullptr))
        return FALSE;
    GdkRectangle label;
    gtk_tree_view_get_cell_area(GTK_TREE_VIEW(view), path, column, &label);
    const ui::HTREEITEM item = ItemAt(gtk_tree_view_get_model(GTK_TREE_VIEW(view)), path);
    gtk_tree_path_free(path);
    // On the label of the item already selected, not on its expander.
    if (!item || item != tree.selected || event->x < label.x) return FALSE;
    int doubleClick = 400;
    g_object_get(gtk_widget_get_settings(view), "gtk-double-click-time", &doubleClick, nullptr);
    e->clicked = item;
    // Waits a little longer than a double click may take: with the fallback of 400 the edit begins
    // after 450 milliseconds, unless another press comes first.
    e->pending = g_timeout_add(static_cast<guint>(doubleClick) + 50,
                               +[](gpointer data) -> gboolean {
                                   Editing* e = EditingOf(data);
                                   // The source ends with this call, so its id is forgotten;
                                   // removing it later would name a source that no longer exists.
                                   e->pending = 0;
                                   const Seen tree = Look(e);
                                   // The selection may have moved during the wait, and then the
                                   // click no longer counts.
                                   if (tree.valid && tree.selected == e->clicked) Begin(e, e->clicked);
                                   return G_SOURCE_REMOVE;
                               },
                               view);
    return FALSE;
}

gboolean OnKey(GtkWidget* view, GdkEventKey* event, gpointer)
{
    Editing* e = EditingOf(view);
    const Seen tree = Look(e);
    if (!tree.valid || event->keyval != GDK_KEY_F2 || !tree.editable || !tree.selected) return FALSE;
    Begin(e, tree.selected);
    return TRUE;
}

}  // namespace

void ConnectTreeEditing(Mirror& mirror, platform::HWND tree, GtkTreeView* view)
{
    auto* e = new Editing;
    e->mirror = &mirror;
    e->window = tree;
    e->column = gtk_tree_view_get_column(view, 0);
    GList* cells = e->column ? gtk_cell_layout_get_cells(GTK_CELL_LAYOUT(e->column)) : nullptr;
    // If the column has several text renderers, the last one is the one edited.
    for (GList* l = cells; l; l = l->next)
        if (GTK_IS_CELL_RENDERER_TEXT(l->data)) e->cell = GTK_CELL_RENDERER(l->data);
    g_list_free(cells);
    g_object_set_data_full(G_OBJECT(view), "kvx-editing", e, +[](gpointer p) { delete static_cast<Editing*>(p); });
    // Without a text renderer there is nothing to edit. The state stays attached, and
    // SyncTreeEditing stops at the same test.
    if (!e->cell) return;
    g_signal_connect(e->cell, "editing-started", G_CALLBACK(OnStarted), view);
    g_signal_connect(e->cell, "edited", G_CALLBACK(OnEdited), view);
    g_signal_connect(e->cell, "editing-canceled", G_CALLBACK(OnCanceled), view);
    g_signal_connect(view, "button-press-event", G_CALLBACK(OnPressed), nullptr);
    g_signal_connect(view, "key-press-event", G_CALLBACK(OnKey), nullptr);
}

void SyncTreeEditing(GtkTreeView* view)
{
    Editing* e = EditingOf(view);
    if (!e) return;
    // Refreshed before the early returns below, so the handlers get the current selection even
    // when no edit starts or ends.
    e->seen = Read(e->window);
    ui::CTreeCtrl* tree = TreeOf(e->window);
    if (!tree || !e->cell) return;
    const ui::HTREEITEM want = tree->GetEditingItem();
    // Covers both the same item on each side and no edit on either.
    if (want == e->item) return;
    if (e->item) {
        // The owner ended the edit (or moved it): the desktop's goes.
        e->item = 0;
        // Stopping as cancelled emits editing-canceled. Because the item was set to 0 just before,
        // OnCanceled then finds none and leaves the tree's own edit alone, which matters when it
        // has moved to another item.
        gtk_cell_area_stop_editing(gtk_cell_layout_get_area(GTK_CELL_LAYOUT(e->column)), TRUE);
    }
    // Giving up here loses nothing: the item stays 0, so a later sync tries again.
    if (!want || !gtk_widget_get_mapped(GTK_WIDGET(view))) return;
    // Only a row the person can see is edited: its ancestors are open.
    for (ui::HTREEITEM up = tree->GetParentItem(want); up && up != ui::TVI_ROOT; up = tree->GetParentItem(up))
        if (!tree->GetItemState(up, ui::TVIS_EXPANDED)) return;
    GtkTreePath* path = PathOf(gtk_tree_view_get_model(view), want);
    if (!path) return;
    // The renderer is editable only for the duration of the call, so GTK does not open an edit by
    // itself that the layer's tree knows nothing of. Setting the cursor runs OnStarted, which
    // records the item.
    g_object_set(e->cell, "editable", TRUE, nullptr);
    gtk_tree_view_set_cursor_on_cell(view, path, e->column, e->cell, TRUE);
    g_object_set(e->cell, "editable", FALSE, nullptr);
    gtk_tree_path_free(path);
}

bool EditingInPlace(GtkWidget* focus)
{
    return focus && GTK_IS_ENTRY(focus) && gtk_widget_get_ancestor(focus, GTK_TYPE_TREE_VIEW) != nullptr;
}

}  // namespace kvxgtk
