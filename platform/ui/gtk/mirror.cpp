/*
 * Shows one dialog of the layer as a GTK window and keeps the two in step. Sync walks the dialog's
 * child windows, makes a widget and an Entry for those it has not met, and pushes texts, ranges,
 * selections and focus from the layer into GTK. What a person does comes back the other way: a
 * signal handler looks the control up by its handle inside Mirror::Act, the control reacts, and
 * Acted queues one Sync to show the result. While Sync runs, syncing_ is set and Act drops what
 * the handlers send, so changes made by Sync do not return as input. The layer's state is the
 * authority, and the caches in Entry only save GTK calls.
 */
#include "platform/ui/gtk/mirror.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/ui/bitmaps.h"
#include "platform/ui/controls.h"
#include "platform/ui/dialogimage.h"
#include "platform/ui/gtk/host.h"
#include "platform/ui/gtk/listimages.h"
#include "platform/ui/gtk/menus.h"
#include "platform/ui/gtk/ownerdrawncombo.h"
#include "platform/ui/gtk/picture.h"
#include "platform/ui/gtk/tabstrip.h"
#include "platform/ui/gtk/treeedit.h"
#include "platform/ui/listctrl.h"
#include "platform/ui/propertysheet.h"
#include "platform/ui/rangecontrols.h"
#include "platform/ui/tabctrl.h"
#include "platform/ui/treectrl.h"
#include "platform/windows.h"

namespace kvxgtk {

using platform::HWND;
using ui::CWnd;

namespace {

// The height of a closed combo box: its rectangle in a template also holds
// the dropped list.
constexpr int kClosedComboHeight = 21;

// Selects the widget that stands for a control. Create asks KindOf once and stores the answer in
// the Entry; the switches in Create and SyncEntry then both go by it, so a new value needs a case
// in each. Casts such as the one to CRangeCtrl in those cases are static and rely on this choice
// being right.
enum class Kind {
    Page,
    Static,
    Separator,
    Picture,
    Group,
    Push,
    Check,
    Radio,
    OwnerDraw,
    Edit,
    MultiEdit,
    Combo,
    List,
    Spin,
    Slider,
    ScrollBar,
    Progress,
    Tab,
    Tree,
    ListView,
    Custom,
};

// The first test that matches decides, and a control that matches none becomes Custom, whose
// picture the layer draws. Styles refine the class: a CStatic with SS_ETCHEDHORZ turns into a
// Separator, one with SS_BITMAP or SS_ICON into a Picture, and any other into a Static with text.
Kind KindOf(CWnd& w)
{
    if (dynamic_cast<ui::CDialog*>(&w)) return Kind::Page;
    if (dynamic_cast<ui::CEdit*>(&w)) return (w.GetStyle() & ui::ES_MULTILINE) ? Kind::MultiEdit : Kind::Edit;
    if (dynamic_cast<ui::CStatic*>(&w)) {
        // The kind of a static is a number in the low style bits, not a set of flags, so it is
        // masked out and compared whole. Flags outside the mask, such as SS_SUNKEN, do not disturb
        // the comparison.
        const std::uint32_t type = w.GetStyle() & ui::SS_TYPEMASK;
        if (type == ui::SS_ETCHEDHORZ) return Kind::Separator;
        return type == ui::SS_BITMAP || type == ui::SS_ICON ? Kind::Picture : Kind::Static;
    }
    if (auto* b = dynamic_cast<ui::CButton*>(&w)) {
        // Group boxes and owner-drawn buttons are sorted out by their exact button kind before the
        // broader questions IsRadio and IsCheckable are asked. What is left over is a plain push
        // button.
        if (b->Kind() == ui::BS_GROUPBOX) return Kind::Group;
        if (b->Kind() == ui::BS_OWNERDRAW) return Kind::OwnerDraw;
        if (b->IsRadio()) return Kind::Radio;
        if (b->IsCheckable()) return Kind::Check;
        return Kind::Push;
    }
    if (dynamic_cast<ui::CComboBox*>(&w)) return Kind::Combo;
    if (dynamic_cast<ui::CListBox*>(&w)) return Kind::List;
    if (dynamic_cast<ui::CSpinButtonCtrl*>(&w)) return Kind::Spin;
    if (dynamic_cast<ui::CSliderCtrl*>(&w)) return Kind::Slider;
    if (dynamic_cast<ui::CScrollBar*>(&w)) return Kind::ScrollBar;
    if (dynamic_cast<ui::CProgressCtrl*>(&w)) return Kind::Progress;
    if (dynamic_cast<ui::CTabCtrl*>(&w)) return Kind::Tab;
    if (dynamic_cast<ui::CTreeCtrl*>(&w)) return Kind::Tree;
    if (dynamic_cast<ui::CListCtrl*>(&w)) return Kind::ListView;
    return Kind::Custom;
}

// Multi-line texts of the layer end their lines with CR LF.
std::string ToGtkLines(const std::string& text)
{
    // Each CR is dropped wherever it stands, so "a\r\nb" becomes "a\nb". SyncEntry compares the
    // result with what a text buffer shows, which works because the buffer's lines end with LF
    // alone.
    std::string out;
    for (char c : text)
        if (c != '\r') out += c;
    return out;
}

// The way back from ToGtkLines: a CR is put before each LF, so "a\nb" becomes "a\r\nb". It expects
// text with bare LFs, as a text view produces them, and does not look for a CR that is already
// there.
std::string ToLayerLines(const std::string& text)
{
    std::string out;
    for (char c : text) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

// Uses just the corner of the rectangle, converted from the layer's units by Scaled. The size is
// given separately, by the first SyncEntry of the widget.
void Put(GtkWidget* fixed, GtkWidget* child, const platform::Rect& r)
{
    gtk_fixed_put(GTK_FIXED(fixed), child, Scaled(r.left), Scaled(r.top));
}

template <typename T>
T* As(HWND window)
{
    // Looks the window up anew on each call and yields null when it is gone or is of another
    // class, since dynamic_cast of a null pointer gives null. Handlers keep a handle instead of a
    // pointer because an action can run after the control has disappeared, so the result has to be
    // tested before use.
    return dynamic_cast<T*>(CWnd::FromHandle(window));
}

}  // namespace

// What the mirror knows of one child window. Its address is handed to GTK as the data of the
// signal handlers, so it must not move and must outlive the widget: entries_ holds it by
// unique_ptr, and both Sync and the destructor destroy widgets before they drop entries.
struct Mirror::Entry {
    Mirror* mirror = nullptr;
    HWND window = 0;
    HWND parent = 0;
    Kind kind = Kind::Custom;
    // The GtkFixed that outer was put into. SyncEntry needs it to move the widget, as
    // gtk_fixed_move is a call on the container.
    GtkWidget* fixedParent = nullptr;
    GtkWidget* outer = nullptr;  // placed in the parent's fixed
    GtkWidget* main = nullptr;   // takes the input
    GtkWidget* fixed = nullptr;  // holds the children (pages)
    GtkWidget* dummy = nullptr;  // the other member of a radio button's group
    // A reference of the entry's own, given back in the destructor; the tree view holds another. A
    // list or tree has its store from Create on, while a list view gets one in its first
    // SyncEntry, when its columns are known.
    GtkTreeModel* model = nullptr;
    // From an item's handle to its row in the tree store. FillTree writes it and ExpandTree and
    // the selection step read it, so it must be cleared and refilled together with the store. The
    // stored iterators stay good between syncs because those of a GtkTreeStore last as long as
    // their row.
    std::map<ui::HTREEITEM, GtkTreeIter> treeItems;
    std::vector<ui::HTREEITEM> rowItems;

    bool known = false;  // the caches below hold what the widget shows
    platform::Rect rect;
    bool visible = false;
    bool enabled = false;
    // The raw window text last shown, mnemonic '&' included. A list view uses it for something
    // else: the signature of its columns.
    std::string text;
    // A signature of the contents last shown: the items of a list, combo box, tab control or tree,
    // the cells of a list view, or the ticks of a slider. Comparing one string tells whether the
    // widget has to be refilled.
    std::string items;
    // Depends on the kind: the check state of a check box or radio button, the icon's id of a push
    // button, or the selection of a combo box, where -2 means that the items were just replaced.
    int value = 0;
    int lower = 0;
    int upper = 0;
    int page = 0;
    bool flag = false;  // an edit: editable; a spin: horizontal
    // The position last tracked in a drag, already clamped to the range. The release event carries
    // no position, so OnRangeReleased sends this one.
    int lastThumb = 0;
    bool dragging = false;

    ~Entry()
    {
        // The dummy radio button has no parent to own it, so the entry's reference is what keeps
        // it. The visible widgets are not released here, as they belong to their GTK containers.
        if (dummy) g_object_unref(dummy);
        if (model) g_object_unref(model);
    }
};

// ---- Signal handlers: what a person does, told to the layer ----

namespace {

using Entry = Mirror::Entry;

// The one way from the handlers to the layer. The action may run later and on the dialog's thread,
// so handlers read what they need from GTK first and capture it by value.
void Act(Entry* e, const std::function<void()>& action) { e->mirror->Act(action); }

// Tells the layer which control has the focus, then returns FALSE so that GTK goes on with its own
// focus handling, such as drawing the cursor.
gboolean OnFocusIn(GtkWidget*, GdkEvent*, gpointer data)
{
    auto* e = static_cast<Entry*>(data);
    Act(e, [e] {
        if (CWnd* c = CWnd::FromHandle(e->window)) c->SetFocus();
    });
    return FALSE;
}

// Serves push, check and radio buttons alike. GTK also emits "clicked" when
// gtk_toggle_button_set_active changes a button in SyncEntry; Act drops that one, since a Sync is
// running.
void OnClicked(GtkButton*, gpointer data)
{
    auto* e = static_cast<Entry*>(data);
    Act(e, [e] {
        if (auto* b = As<ui::CButton>(e->window)) b->Click();
    });
}

// Sends the whole text after each edit, not the key typed. It is copied into a string at once
// because the pointer GTK returns belongs to the entry and does not survive its next change.
void OnEntryChanged(GtkEditable* editable, gpointer data)
{
    auto* e = static_cast<Entry*>(data);
    const std::string typed = gtk_entry_get_text(GTK_ENTRY(editable));
    Act(e, [e, typed] {
        if (auto* edit = As<ui::CEdit>(e->window)) edit->Type(typed);
    });
}

// The buffer's counterpart of OnEntryChanged. The text GTK returns here is a fresh allocation, so
// it is freed after the copy, and its line ends are turned into CR LF before the layer compares or
// stores it.
void OnBufferChanged(GtkTextBuffer* buffer, gpointer data)
{
    auto* e = static_cast<Entry*>(data);
    GtkTextIter start, end;
    gtk_text_buffer_get_bounds(buffer, &start, &end);
    gchar* text = gtk_text_buffer_get_text(buffer, &start, &end, FALSE);
    const std::string typed = ToLayerLines(text ? text : "");
    g_free(text);
    Act(e, [e, typed] {
        if (auto* edit = As<ui::CEdit>(e->window)) edit->Type(typed);
    });
}

// The active index is -1 when nothing is chosen, which is also the case once a person edits the
// entry of a combo box; that is left to OnComboTyped. An index the layer already has is not chosen
// again, so its owner gets no second notice.
void OnComboChanged(GtkComboBox* box, gpointer data)
{
    auto* e = static_cast<Entry*>(data);
    const int index = gtk_combo_box_get_active(box);
    Act(e, [e, index] {
        auto* combo = As<ui::CComboBox>(e->window);
        if (combo && index >= 0 && index != combo->GetCurSel()) combo->Choose(index);
    });
}

void OnComboTyped(GtkEditable* editable, gpointer data)
{
    auto* e = static_cast<Entry*>(data);
    // A chosen item fills the entry too; that is the choice, not typing.
    if (gtk_combo_box_get_active(GTK_COMBO_BOX(e->main)) >= 0) return;
    const std::string typed = gtk_entry_get_text(GTK_ENTRY(editable));
    Act(e, [e, typed] {
        auto* combo = As<ui::CComboBox>(e->window);
        // A text equal to the one the layer holds is no new typing, so it is not reported.
        if (combo && combo->GetWindowText() != typed) combo->Type(typed);
    });
}

// Which rows of a list store the selection holds.
std::vector<bool> SelectedRows(GtkTreeModel* model, GtkTreeSelection* selection)
{
    // Takes a snapshot with one flag per row, in row order, because the "changed" signal of a
    // selection does not say which row changed. The handlers compare it with the layer's selection
    // to find out.
    std::vector<bool> chosen;
    GtkTreeIter iter;
    for (bool ok = gtk_tree_model_get_iter_first(model, &iter); ok; ok = gtk_tree_model_iter_next(model, &iter))
        chosen.push_back(gtk_tree_selection_iter_is_selected(selection, &iter));
    return chosen;
}

// Selects the rows of a list store the layer has selected, and only those.
void ShowSelection(GtkTreeModel* model, GtkTreeSelection* selection, const std::function<bool(int row)>& selected)
{
    // Row numbers are counted along the store and handed to the callback as the layer's indices,
    // so the store must already hold the layer's current rows. SyncEntry therefore fills it before
    // calling this.
    GtkTreeIter iter;
    int row = 0;
    for (bool ok = gtk_tree_model_get_iter_first(model, &iter); ok; ok = gtk_tree_model_iter_next(model, &iter), ++row) {
        const bool want = selected(row);
        // Rows that are right already are not touched, which avoids needless selection signals and
        // redraws on each Sync.
        if (want == static_cast<bool>(gtk_tree_selection_iter_is_selected(selection, &iter))) continue;
        if (want)
            gtk_tree_selection_select_iter(selection, &iter);
        else
            gtk_tree_selection_unselect_iter(selection, &iter);
    }
}

// Finds the changed rows by comparing the snapshot with the layer. With several selections a row
// that differs either way is passed to Choose: GTK {0,1,1} against the layer's {1,1,0} gives
// Choose(0) and Choose(2). In a single-selection list just the newly selected row counts; the row
// that lost the selection is passed over.
void OnListSelection(GtkTreeSelection* selection, gpointer data)
{
    auto* e = static_cast<Entry*>(data);
    const std::vector<bool> chosen = SelectedRows(e->model, selection);
    Act(e, [e, chosen] {
        auto* list = As<ui::CListBox>(e->window);
        if (!list) return;
        // Bounded by both counts, because the list may have grown or shrunk between the signal and
        // the action.
        for (int i = 0; i < static_cast<int>(chosen.size()) && i < list->GetCount(); ++i) {
            const bool layer = list->IsMultipleSelection() ? list->GetSel(i) : list->GetCurSel() == i;
            if (chosen[i] != layer && (chosen[i] || list->IsMultipleSelection())) list->Choose(i);
        }
    });
}

void OnListActivated(GtkTreeView*, GtkTreePath*, GtkTreeViewColumn*, gpointer data)
{
    auto* e = static_cast<Entry*>(data);
    Act(e, [e] {
        if (auto* list = As<ui::CListBox>(e->window)) list->NotifyParent(ui::LBN_DBLCLK);
    });
}

// Takes plain presses of the first button. For a double click GTK sends an extra GDK_2BUTTON_PRESS
// besides the two ordinary presses; letting it through would count one step too many.
gboolean OnSpinPressed(GtkWidget* widget, GdkEventButton* event, gpointer data)
{
    auto* e = static_cast<Entry*>(data);
    if (event->button != 1 || event->type != GDK_BUTTON_PRESS) return FALSE;
    GtkAllocation a;
    gtk_widget_get_allocation(widget, &a);
    // Up (or right) is the upper (right) half. The way it points was read
    // when the widget was made: another thread's spin is read only in Sync.
    const bool horizontal = e->flag;
    // The middle belongs to the right half of a horizontal spin and to the lower half of a
    // vertical one. With a width of 16, x = 8 gives +1; with a height of 20, y = 9 gives +1 and y
    // = 10 gives -1.
    const int delta = horizontal ? (event->x >= a.width / 2.0 ? 1 : -1) : (event->y < a.height / 2.0 ? 1 : -1);
    Act(e, [e, delta] {
        if (auto* s = As<ui::CSpinButtonCtrl>(e->window)) s->Step(delta);
    });
    return TRUE;
}

// Both directions share the vertical codes, so a step to the left is SB_LINEUP just as a step up
// is. A scroll type without a case of its own, a jump of the thumb among them, counts as tracking
// the thumb.
int ScrollCode(GtkScrollType type)
{
    switch (type) {
    case GTK_SCROLL_STEP_BACKWARD:
    case GTK_SCROLL_STEP_UP:
    case GTK_SCROLL_STEP_LEFT: return ui::SB_LINEUP;
    case GTK_SCROLL_STEP_FORWARD:
    case GTK_SCROLL_STEP_DOWN:
    case GTK_SCROLL_STEP_RIGHT: return ui::SB_LINEDOWN;
    case GTK_SCROLL_PAGE_BACKWARD:
    case GTK_SCROLL_PAGE_UP:
    case GTK_SCROLL_PAGE_LEFT: return ui::SB_PAGEUP;
    case GTK_SCROLL_PAGE_FORWARD:
    case GTK_SCROLL_PAGE_DOWN:
    case GTK_SCROLL_PAGE_RIGHT: return ui::SB_PAGEDOWN;
    case GTK_SCROLL_START: return ui::SB_TOP;
    case GTK_SCROLL_END: return ui::SB_BOTTOM;
    default: return ui::SB_THUMBTRACK;
    }
}

// The layer leaves the position to the owner: the scroll code goes to it
// and the widget shows what the owner then sets.
gboolean OnChangeValue(GtkRange*, GtkScrollType type, gdouble value, gpointer data)
{
    auto* e = static_cast<Entry*>(data);
    const int code = ScrollCode(type);
    // GTK works with fractions while the layer's positions are whole, so the nearest one is taken:
    // 41.6 becomes 42.
    const int thumb = static_cast<int>(std::lround(value));
    // Known here, where the release is seen, whichever thread runs the action.
    if (code == ui::SB_THUMBTRACK && !e->mirror->Syncing()) e->dragging = true;
    Act(e, [e, code, thumb] {
        auto* range = As<ui::CRangeCtrl>(e->window);
        if (!range) return;
        int lo = 0, hi = 0;
        range->GetRange(lo, hi);
        // GTK may propose a value beyond the ends, and a range may run backwards, which std::clamp
        // does not accept as it stands. With lo = 10 and hi = 0 the bounds become 0 and 10, and a
        // thumb at 12 gives 10.
        const int pos = std::clamp(thumb, std::min(lo, hi), std::max(lo, hi));
        if (code == ui::SB_THUMBTRACK) {
            e->lastThumb = pos;
            range->Scroll(ui::SB_THUMBTRACK, pos);
            return;
        }
        // A line, page or end step is complete at once, so SB_ENDSCROLL follows directly. A drag
        // returns above without it and gets it from OnRangeReleased.
        range->Scroll(code, pos);
        range->Scroll(ui::SB_ENDSCROLL);
    });
    // TRUE stops GTK from moving the thumb on its own. It moves when a later Sync reads the
    // position from the layer.
    return TRUE;
}

// Finishes a drag with the final position and the end code, and does nothing if OnChangeValue saw
// no drag. FALSE is returned in either case, because GTK still has to end its own grab of the
// pointer.
gboolean OnRangeReleased(GtkWidget*, GdkEventButton*, gpointer data)
{
    auto* e = static_cast<Entry*>(data);
    if (!e->dragging) return FALSE;
    e->dragging = false;
    Act(e, [e] {
        auto* range = As<ui::CRangeCtrl>(e->window);
        if (!range) return;
        range->Scroll(ui::SB_THUMBPOSITION, e->lastThumb);
        range->Scroll(ui::SB_ENDSCROLL);
    });
    return FALSE;
}

// Refilling the notebook in SyncEntry also switches pages, but Act drops those signals. The
// comparison with GetCurSel leaves out a page the layer already shows.
void OnSwitchPage(GtkNotebook*, GtkWidget*, guint index, gpointer data)
{
    auto* e = static_cast<Entry*>(data);
    Act(e, [e, index] {
        auto* tab = As<ui::CTabCtrl>(e->window);
        if (tab && static_cast<int>(index) != tab->GetCurSel()) tab->Choose(static_cast<int>(index));
    });
}

// Reads the handle from column 1 of the tree store. The variable must be a guint64 to match the
// column's type, since gtk_tree_model_get writes through the pointer with the column's size.
ui::HTREEITEM TreeItemAt(Entry* e, GtkTreeIter* iter)
{
    guint64 handle = 0;
    gtk_tree_model_get(e->model, iter, 1, &handle, -1);
    return static_cast<ui::HTREEITEM>(handle);
}

// Reads the item's handle right away and gives that to the action, because the iterator belongs to
// the store and may be stale by the time the action runs. An empty selection is not reported.
void OnTreeSelection(GtkTreeSelection* selection, gpointer data)
{
    auto* e = static_cast<Entry*>(data);
    GtkTreeIter iter;
    if (!gtk_tree_selection_get_selected(selection, nullptr, &iter)) return;
    const ui::HTREEITEM item = TreeItemAt(e, &iter);
    Act(e, [e, item] {
        auto* tree = As<ui::CTreeCtrl>(e->window);
        if (tree && tree->GetSelectedItem() != item) tree->Click(item);
    });
}

// GTK has opened the row already; this asks the layer to do the same. If the layer still holds the
// item closed at the next Sync, ExpandTree closes the row again. OnTreeCollapsed works likewise in
// the other direction.
void OnTreeExpanded(GtkTreeView*, GtkTreeIter* iter, GtkTreePath*, gpointer data)
{
    auto* e = static_cast<Entry*>(data);
    const ui::HTREEITEM item = TreeItemAt(e, iter);
    Act(e, [e, item] {
        if (auto* tree = As<ui::CTreeCtrl>(e->window)) tree->Expand(item, ui::TVE_EXPAND);
    });
}

void OnTreeCollapsed(GtkTreeView*, GtkTreeIter* iter, GtkTreePath*, gpointer data)
{
    auto* e = static_cast<Entry*>(data);
    const ui::HTREEITEM item = TreeItemAt(e, iter);
    Act(e, [e, item] {
        if (auto* tree = As<ui::CTreeCtrl>(e->window)) tree->Expand(item, ui::TVE_COLLAPSE);
    });
}

void OnTreeActivated(GtkTreeView*, GtkTreePath* path, GtkTreeViewColumn*, gpointer data)
{
    auto* e = static_cast<Entry*>(data);
    GtkTreeIter iter;
    // Activation delivers a path, not an iterator, so it is resolved first; a path that leads to
    // no row ends the matter.
    if (!gtk_tree_model_get_iter(e->model, &iter, path)) return;
    const ui::HTREEITEM item = TreeItemAt(e, &iter);
    Act(e, [e, item] {
        if (auto* tree = As<ui::CTreeCtrl>(e->window)) tree->DoubleClick(item);
    });
}

// The row and column under a click of a tree view; false on no row.
bool RowAt(GtkTreeView* view, GdkEventButton* event, GtkTreePath** path, int* column)
{
    GtkTreeViewColumn* col = nullptr;
    // On success the path belongs to the caller, who frees it with gtk_tree_path_free. The
    // coordinates come straight from the event, which suits presses on the rows, as GTK reports
    // both relative to the same inner window.
    if (!gtk_tree_view_get_path_at_pos(view, static_cast<int>(event->x), static_cast<int>(event->y), path, &col, nullptr,
                                       nullptr))
        return false;
    if (column) {
        *column = 0;
        // The list is a new one and is freed here, but the columns in it stay the view's. The
        // number found is the column's place in the view's current order.
        GList* columns = gtk_tree_view_get_columns(view);
        int i = 0;
        for (GList* l = columns; l; l = l->next, ++i)
            if (l->data == col) *column = i;
        g_list_free(columns);
    }
    return true;
}

// A right click on a row goes to the layer, and TRUE keeps GTK from changing the selection by its
// own rules. Other buttons, and clicks below the last row, are left to GTK.
gboolean OnTreeButton(GtkWidget* widget, GdkEventButton* event, gpointer data)
{
    auto* e = static_cast<Entry*>(data);
    if (event->type != GDK_BUTTON_PRESS || event->button != 3) return FALSE;
    GtkTreePath* path = nullptr;
    if (!RowAt(GTK_TREE_VIEW(widget), event, &path, nullptr)) return FALSE;
    GtkTreeIter iter;
    const bool ok = gtk_tree_model_get_iter(e->model, &iter, path);
    // Freed before the check of ok, so that both ways out have released the path.
    gtk_tree_path_free(path);
    if (!ok) return FALSE;
    const ui::HTREEITEM item = TreeItemAt(e, &iter);
    Act(e, [e, item] {
        if (auto* tree = As<ui::CTreeCtrl>(e->window)) tree->RightClick(item);
    });
    return TRUE;
}

// List views: column 0 of the store is the check box, then one text per
// column.
void OnListViewSelection(GtkTreeSelection* selection, gpointer data)
{
    auto* e = static_cast<Entry*>(data);
    const std::vector<bool> chosen = SelectedRows(e->model, selection);
    Act(e, [e, chosen] {
        auto* list = As<ui::CListCtrl>(e->window);
        if (!list) return;
        // The first row that became selected is the one clicked.
        for (int i = 0; i < static_cast<int>(chosen.size()) && i < list->GetItemCount(); ++i)
            if (chosen[i] && !list->GetItemState(i, ui::LVIS_SELECTED)) {
                // One click is reported and the loop ends, even if GTK selected a whole stretch.
                // With row 1 selected in the layer and rows 1 to 3 in GTK, this is Click(2); the
                // next Sync then shows the selection the layer made of it.
                list->Click(i);
                return;
            }
    });
}

void OnListViewActivated(GtkTreeView* view, GtkTreePath* path, GtkTreeViewColumn* column, gpointer data)
{
    auto* e = static_cast<Entry*>(data);
    // A list store has one level, so the first index of the path is the row number. It remains
    // valid data after the path is gone, because it is copied into an int.
    const int row = gtk_tree_path_get_indices(path)[0];
    int sub = 0;
    GList* columns = gtk_tree_view_get_columns(view);
    int i = 0;
    for (GList* l = columns; l; l = l->next, ++i)
        if (l->data == column) sub = i;
    g_list_free(columns);
    Act(e, [e, row, sub] {
        if (auto* list = As<ui::CListCtrl>(e->window)) list->DoubleClick(row, sub);
    });
}

gboolean OnListViewButton(GtkWidget* widget, GdkEventButton* event, gpointer data)
{
    auto* e = static_cast<Entry*>(data);
    if (event->type != GDK_BUTTON_PRESS || event->button != 3) return FALSE;
    GtkTreePath* path = nullptr;
    int column = 0;
    if (!RowAt(GTK_TREE_VIEW(widget), event, &path, &column)) return FALSE;
    const int row = gtk_tree_path_get_indices(path)[0];
    gtk_tree_path_free(path);
    Act(e, [e, row, column] {
        if (auto* list = As<ui::CListCtrl>(e->window)) list->RightClick(row, column);
    });
    return TRUE;
}

// GTK names the row by its path as text, which for a flat list is just the row number: "7" is row
// 7. The toggle cell does not flip by itself; the tick changes when SyncEntry rewrites column 0
// from the layer's state.
void OnCheckToggled(GtkCellRendererToggle*, gchar* path, gpointer data)
{
    auto* e = static_cast<Entry*>(data);
    const int row = std::atoi(path);
    Act(e, [e, row] {
        if (auto* list = As<ui::CListCtrl>(e->window)) list->ClickCheckBox(row);
    });
}

void OnHeaderClicked(GtkTreeViewColumn* column, gpointer data)
{
    auto* e = static_cast<Entry*>(data);
    // The number was stored on the column when SyncEntry made it, so it is the layer's column
    // number and does not depend on where the column stands in the view.
    const int index = GPOINTER_TO_INT(g_object_get_data(G_OBJECT(column), "kvx-column"));
    Act(e, [e, index] {
        if (auto* list = As<ui::CListCtrl>(e->window)) list->ClickHeader(index);
    });
}

// Owner-drawn buttons, pictures and controls the host does not know are
// drawn by the layer itself, through the drawing layer, into the widget.
gboolean OnDraw(GtkWidget*, cairo_t* cr, gpointer data)
{
    auto* e = static_cast<Entry*>(data);
    // The picture is asked for at each draw and not kept here, so gtk_widget_queue_draw in
    // SyncEntry is enough to bring new contents to the screen.
    return PaintPicture(cr, e->mirror->PictureOf(e->window));
}

// Acts like an ordinary button: releasing outside calls the click off. GTK keeps sending the
// pointer's events to the widget that was pressed, with coordinates that can be negative or beyond
// its size; in a widget 80 wide, x = 79 still counts and x = 80 does not.
gboolean OnDrawnButtonReleased(GtkWidget* widget, GdkEventButton* event, gpointer data)
{
    auto* e = static_cast<Entry*>(data);
    if (event->button != 1) return FALSE;
    GtkAllocation a;
    gtk_widget_get_allocation(widget, &a);
    if (event->x < 0 || event->y < 0 || event->x >= a.width || event->y >= a.height) return FALSE;
    // A drawing area does not take the focus on a click by itself. It is moved before the click so
    // that the layer learns of the new focus first.
    gtk_widget_grab_focus(widget);
    Act(e, [e] {
        if (auto* b = As<ui::CButton>(e->window)) b->Click();
    });
    return TRUE;
}

// Space presses the drawn button, as it does a GTK button. Enter does not get this far: the
// window's key handler runs first and turns it into the default button.
gboolean OnDrawnKey(GtkWidget*, GdkEventKey* event, gpointer data)
{
    auto* e = static_cast<Entry*>(data);
    if (event->keyval != GDK_KEY_space) return FALSE;
    Act(e, [e] {
        if (auto* b = As<ui::CButton>(e->window)) b->Click();
    });
    return TRUE;
}

// The widget is passed separately from the entry because the one that receives the focus is not
// always main: for an editable combo box it is the entry inside.
void ConnectFocus(Entry* e, GtkWidget* widget)
{
    g_signal_connect(widget, "focus-in-event", G_CALLBACK(OnFocusIn), e);
}

GtkWidget* Scrolled(GtkWidget* inner)
{
    // Returns the new scrolled window, which becomes the entry's outer, while the view inside
    // stays its main. Position, size and visibility are then set on the former, contents and
    // signals on the latter.
    GtkWidget* scrolled = gtk_scrolled_window_new(nullptr, nullptr);
    gtk_scrolled_window_set_shadow_type(GTK_SCROLLED_WINDOW(scrolled), GTK_SHADOW_IN);
    gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(scrolled), GTK_POLICY_AUTOMATIC, GTK_POLICY_AUTOMATIC);
    gtk_container_add(GTK_CONTAINER(scrolled), inner);
    return scrolled;
}

// Lists, list views and trees: their scroll bars always in sight while
// there is more to see (GTK's overlay bars show only once the pointer
// moves over them), as the pictures draw them.
GtkWidget* ScrolledList(GtkWidget* inner)
{
    GtkWidget* scrolled = Scrolled(inner);
    gtk_scrolled_window_set_overlay_scrolling(GTK_SCROLLED_WINDOW(scrolled), FALSE);
    return scrolled;
}

void AddClass(GtkWidget* widget, const char* name) { gtk_style_context_add_class(gtk_widget_get_style_context(widget), name); }

// Read-only fields and texts look like the dialog's face, as the layer
// draws them.
void ShowReadOnly(GtkWidget* widget, bool readOnly)
{
    if (readOnly)
        AddClass(widget, "kvx-readonly");
    else
        gtk_style_context_remove_class(gtk_widget_get_style_context(widget), "kvx-readonly");
}

// The virtual-key code of the keys a dialog reads itself (the arrows and
// the modifiers), 0 for any other key.
int VirtualKey(const GdkEventKey* event)
{
    // The keypad's arrows count as arrows, and left and right modifiers share one code. With Num
    // Lock on, the keypad sends digit key values instead, which give 0.
    switch (event->keyval) {
    case GDK_KEY_Left:
    case GDK_KEY_KP_Left: return ui::VK_LEFT;
    case GDK_KEY_Up:
    case GDK_KEY_KP_Up: return ui::VK_UP;
    case GDK_KEY_Right:
    case GDK_KEY_KP_Right: return ui::VK_RIGHT;
    case GDK_KEY_Down:
    case GDK_KEY_KP_Down: return ui::VK_DOWN;
    case GDK_KEY_Shift_L:
    case GDK_KEY_Shift_R: return ui::VK_SHIFT;
    case GDK_KEY_Control_L:
    case GDK_KEY_Control_R: return ui::VK_CONTROL;
    case GDK_KEY_Alt_L:
    case GDK_KEY_Alt_R: return ui::VK_MENU;
    default: return 0;
    }
}

// +1 for the keys that turn to a sheet's next page, -1 for its previous
// page, 0 for any other key.
int PageTurn(const GdkEventKey* event)
{
    // The mask leaves out Caps Lock and Num Lock, which would otherwise spoil the test. What
    // remains must be Ctrl, with Shift at most: Ctrl+Alt+Tab gives 0.
    const auto mods = event->state & gtk_accelerator_get_default_mod_mask();
    if (!(mods & GDK_CONTROL_MASK) || (mods & ~(GDK_CONTROL_MASK | GDK_SHIFT_MASK))) return 0;
    const bool shift = (mods & GDK_SHIFT_MASK) != 0;
    switch (event->keyval) {
    case GDK_KEY_Tab:
    case GDK_KEY_KP_Tab: return shift ? -1 : 1;
    // With Shift held, Tab commonly arrives as this key value of its own, so it means backwards
    // without a look at the Shift flag. The Page keys give 0 with Shift.
    case GDK_KEY_ISO_Left_Tab: return -1;
    case GDK_KEY_Page_Down:
    case GDK_KEY_KP_Page_Down: return shift ? 0 : 1;
    case GDK_KEY_Page_Up:
    case GDK_KEY_KP_Page_Up: return shift ? 0 : -1;
    default: return 0;
    }
}

}  // namespace

// ---- Mirror ----

Mirror::Mirror(ui::CDialog& dialog, bool modal, Remote* remote)
    : top_(dialog.GetSafeHwnd()), modal_(modal), remote_(remote),
      sheet_(dynamic_cast<ui::CPropertySheet*>(&dialog) != nullptr)
{
    window_ = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
    // The mirror keeps its own reference, so window_ remains a valid object in the destructor even
    // after gtk_widget_destroy has made GTK let go of it.
    g_object_ref_sink(window_);
    AddClass(GTK_WIDGET(window_), "kvx-dialog");
    // Its size is held by geometry hints, the dialog's own.
    gtk_window_set_resizable(window_, TRUE);
    gtk_window_set_type_hint(window_, GDK_WINDOW_TYPE_HINT_DIALOG);
    if (GtkWindow* above = TopWindow()) {
        gtk_window_set_transient_for(window_, above);
        gtk_window_set_position(window_, GTK_WIN_POS_CENTER_ON_PARENT);
    } else {
        gtk_window_set_position(window_, GTK_WIN_POS_CENTER);
    }
    if (modal) {
        gtk_window_set_modal(window_, TRUE);
    } else {
        // A group of its own: the grab of a modal window of any thread
        // shown meanwhile leaves it usable.
        GtkWindowGroup* group = gtk_window_group_new();
        gtk_window_group_add_window(group, window_);
        g_object_unref(group);
    }
    if (dialog.GetExStyle() & ui::WS_EX_TOPMOST) gtk_window_set_keep_above(window_, TRUE);
    Shown(this, true);
    fixed_ = gtk_fixed_new();
    gtk_widget_show(fixed_);
    if (const ui::CMenu* bar = dialog.GetMenu()) {
        // The menu bar above the controls; its commands reach the dialog as
        // a person's action.
        GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
        menuBar_ = gtk_menu_bar_new();
        gtk_widget_set_name(menuBar_, "kvx-menubar");
        FillMenuShell(GTK_MENU_SHELL(menuBar_), *bar, [this](int id) {
            Act([this, id] {
                // Laid out as a menu command: the id in the low word, 0 in the high word and no
                // control handle. The dialog is looked up when the action runs, as it may have
                // closed after the menu was opened.
                if (CWnd* d = CWnd::FromHandle(top_)) d->SendMessage(ui::WM_COMMAND, static_cast<ui::WPARAM>(id) & 0xFFFF, 0);
            });
        });
        gtk_widget_show_all(menuBar_);
        gtk_box_pack_start(GTK_BOX(box), menuBar_, FALSE, FALSE, 0);
        gtk_box_pack_start(GTK_BOX(box), fixed_, FALSE, FALSE, 0);
        gtk_widget_show(box);
        gtk_container_add(GTK_CONTAINER(window_), box);
    } else {
        gtk_container_add(GTK_CONTAINER(window_), fixed_);
    }
    // The close box and Escape cancel; Enter presses the default button.
    g_signal_connect(window_, "delete-event", G_CALLBACK(+[](GtkWidget*, GdkEvent*, gpointer self) -> gboolean {
                         auto* m = static_cast<Mirror*>(self);
                         m->Act([m] {
                             if (CWnd* d = CWnd::FromHandle(m->top_)) d->SendMessage(ui::WM_CLOSE);
                         });
                         // TRUE keeps GTK from destroying the window. The dialog decides what
                         // WM_CLOSE means, and may stay open.
                         return TRUE;
                     }),
                     this);
    g_signal_connect(window_, "key-press-event", G_CALLBACK(+[](GtkWidget* w, GdkEventKey* event, gpointer self) -> gboolean {
                         auto* m = static_cast<Mirror*>(self);
                         // While a label is edited in place, the keys belong to its editor.
                         // Otherwise Escape and Enter would close the dialog instead of ending the
                         // edit.
                         if (EditingInPlace(gtk_window_get_focus(GTK_WINDOW(w)))) return FALSE;
                         // The arrows and modifiers go to the dialog's window first; an
                         // arrow it used goes no further.
                         if (const int key = VirtualKey(event)) {
                             if (m->SendKey(ui::WM_KEYDOWN, key)) return TRUE;
                         }
                         // Ctrl+Tab and Ctrl+Page Down (with Shift, or Page Up: back)
                         // turn a sheet's pages wherever the focus is.
                         if (const int direction = m->sheet_ ? PageTurn(event) : 0) {
                             m->Act([m, direction] {
                                 if (auto* sheet = dynamic_cast<ui::CPropertySheet*>(m->Dialog()))
                                     sheet->TurnPage(direction);
                             });
                             return TRUE;
                         }
                         if (event->keyval == GDK_KEY_Escape) {
                             m->Act([m] {
                                 if (ui::CDialog* d = m->Dialog()) d->PressCancel();
                             });
                             return TRUE;
                         }
                         if (event->keyval != GDK_KEY_Return && event->keyval != GDK_KEY_KP_Enter) return FALSE;
                         // A focused push button or a text of several lines takes Enter itself.
                         GtkWidget* focus = gtk_window_get_focus(GTK_WINDOW(w));
                         // Check boxes and radio buttons are GTK buttons too and keep Enter as
                         // well, and a tree view uses it to activate the row. From other widgets
                         // Enter presses the dialog's default button.
                         if (focus && (GTK_IS_BUTTON(focus) || GTK_IS_TEXT_VIEW(focus) || GTK_IS_TREE_VIEW(focus)))
                             return FALSE;
                         m->Act([m] {
                             if (ui::CDialog* d = m->Dialog()) d->PressDefaultButton();
                         });
                         return TRUE;
                     }),
                     this);
    g_signal_connect(window_, "key-release-event", G_CALLBACK(+[](GtkWidget* w, GdkEventKey* event, gpointer self) -> gboolean {
                         auto* m = static_cast<Mirror*>(self);
                         // Releases are reported to the dialog but never held back, whatever it
                         // answers, so that GTK sees the end of a key it saw go down.
                         if (const int key = VirtualKey(event); key && !EditingInPlace(gtk_window_get_focus(GTK_WINDOW(w))))
                             m->SendKey(ui::WM_KEYUP, key);
                         return FALSE;
                     }),
                     this);
    // The first pass creates the widgets and shows the window if the dialog is visible, so it
    // comes last, after the signals are connected and fixed_ is in place.
    Sync();
}

// Sends a key to the dialog's own window and tells whether the dialog used it, which is known only
// when both share a thread. The last argument of the message is 1, a repeat count of one.
bool Mirror::SendKey(unsigned message, int key)
{
    if (remote_) {
        // The dialog's thread answers later: the key also goes on to GTK.
        const HWND top = top_;
        Act([top, message, key] { platform::SendMessage(top, message, static_cast<ui::WPARAM>(key), 1); });
        return false;
    }
    ui::LRESULT used = 0;
    // Capturing used by reference works because Act runs the action before it returns on this
    // path. If Act drops the action, used stays 0 and the key goes on to GTK.
    Act([this, message, key, &used] { used = platform::SendMessage(top_, message, static_cast<ui::WPARAM>(key), 1); });
    return used != 0;
}

// The order matters. The queued idle call holds a bare pointer to this object and is removed
// first; syncing_ then mutes the signals that widgets send while they are destroyed; and the
// entries go last, since those handlers still receive pointers to them.
Mirror::~Mirror()
{
    Shown(this, false);
    if (idle_) g_source_remove(idle_);
    syncing_ = true;
    gtk_widget_destroy(GTK_WIDGET(window_));
    g_object_unref(window_);
    entries_.clear();
}

ui::CDialog* Mirror::Dialog() const { return As<ui::CDialog>(top_); }

// A modeless dialog ends when its window is gone. A modal one counts as ended as soon as it has
// its result, even if the window still exists.
bool Mirror::Ended() const
{
    ui::CDialog* d = Dialog();
    return !d || !d->HasWindow() || (modal_ && d->HasEnded());
}

void Mirror::CheckEnded()
{
    if (endedCalled_ || !Ended()) return;
    // Set before the callback, so ended_ runs at most once even if it leads back here. The
    // callback must not delete the mirror, because Acted reads its members straight after this
    // returns.
    endedCalled_ = true;
    if (ended_) ended_();
}

// Three outcomes: the action is dropped while a Sync runs or once the end was reported, handed to
// the dialog's thread when the dialog is remote, or run here at once. Only the last calls Acted
// itself.
void Mirror::Act(const std::function<void()>& action)
{
    if (syncing_ || endedCalled_) return;
    if (remote_) {
        // Run by the dialog's thread, which then has the mirror synced.
        remote_->Act(action);
        return;
    }
    // A count and not a flag, because an action can bring about another one before it returns; it
    // drops back to zero with the outermost.
    ++acting_;
    action();
    --acting_;
    Acted();
}

// Lists the windows whose widgets draw through OnDraw and so depend on PictureOf. The four kinds
// are those Create connects to OnDraw, and the two places have to be kept in agreement.
std::vector<HWND> Mirror::Drawn() const
{
    std::vector<HWND> drawn;
    for (const auto& [window, e] : entries_)
        if (e->kind == Kind::Picture || e->kind == Kind::Custom || e->kind == Kind::OwnerDraw || e->kind == Kind::Spin)
            drawn.push_back(window);
    return drawn;
}

// For a dialog of another thread the picture comes from remote_ and the control is not touched. A
// control that no longer exists gives an empty picture.
ui::WindowPicture Mirror::PictureOf(HWND control) const
{
    ui::WindowPicture picture;
    if (remote_) {
        remote_->Picture(control, picture);
    } else if (CWnd* c = CWnd::FromHandle(control)) {
        picture = ui::PictureOfControl(*c);
    }
    return picture;
}

void Mirror::Acted()
{
    CheckEnded();
    // One pending call is enough however many actions come before it, as Sync reads the state as
    // it is then. After the end there is nothing left to show.
    if (idle_ || endedCalled_) return;
    // Before the next input event, so the person sees what the action did.
    idle_ = g_idle_add_full(G_PRIORITY_DEFAULT - 1,
                            +[](gpointer self) -> gboolean {
                                auto* m = static_cast<Mirror*>(self);
                                // GTK forgets the source when the callback returns
                                // G_SOURCE_REMOVE, so its id is cleared; otherwise the destructor
                                // would remove a source that is gone and Acted would never queue
                                // another.
                                m->idle_ = 0;
                                if (!m->Ended()) m->Sync();
                                return G_SOURCE_REMOVE;
                            },
                            this, nullptr);
}

void Mirror::Sync()
{
    // Keeps Sync from being entered again, for instance when a widget call below leads back here.
    if (syncing_) return;
    ui::CDialog* dialog = Dialog();
    if (!dialog) return;
    syncing_ = true;
    const std::string caption = dialog->GetWindowText();
    if (caption != caption_) {
        caption_ = caption;
        gtk_window_set_title(window_, caption.c_str());
    }
    // Only the size is followed. Where the window stands on the screen is left to GTK and the
    // window manager.
    const platform::Rect r = dialog->GetWindowRect();
    if (r.Width() != size_.Width() || r.Height() != size_.Height()) {
        size_ = r;
        gtk_widget_set_size_request(fixed_, Scaled(r.Width()), Scaled(r.Height()));
        // The window is as big as the dialog (and its menu bar), not as its
        // widgets would like (a long wrapped text asks for the width of its
        // one line).
        int bar = 0;
        if (menuBar_) gtk_widget_get_preferred_height(menuBar_, nullptr, &bar);
        GdkGeometry size{};
        // Equal minimum and maximum fix the size although the window is marked resizable. The
        // bar's height is already in GTK's pixels, so it is added unscaled: a dialog that scales
        // to 300 by 200 with a bar of 25 gets 300 by 225.
        size.min_width = size.max_width = Scaled(r.Width());
        size.min_height = size.max_height = Scaled(r.Height()) + bar;
        gtk_window_set_geometry_hints(window_, nullptr, &size, GdkWindowHints(GDK_HINT_MIN_SIZE | GDK_HINT_MAX_SIZE));
    }
    std::map<HWND, bool> seen;
    SyncChildren(top_, fixed_, seen);
    // Windows gone: their widgets go (a page takes its controls with it).
    std::vector<HWND> gone;
    for (auto& [window, entry] : entries_)
        if (!seen.count(window)) gone.push_back(window);
    for (HWND window : gone) {
        Entry& e = *entries_[window];
        // Only the topmost widget of a vanished branch is destroyed. If a page and the edit on it
        // are both gone, the edit's parent is not in seen, so it is skipped and goes down with the
        // page; destroying it separately could touch a freed widget.
        if (e.parent == top_ || seen.count(e.parent)) gtk_widget_destroy(e.outer);
    }
    // A second loop, because the test above still reads the entries and the dying widgets may
    // still signal to them.
    for (HWND window : gone) entries_.erase(window);
    const bool visible = dialog->IsWindowVisible();
    if (visible != static_cast<bool>(gtk_widget_get_visible(GTK_WIDGET(window_)))) {
        if (visible)
            gtk_widget_show(GTK_WIDGET(window_));
        else
            gtk_widget_hide(GTK_WIDGET(window_));
    }
    // Last, since a widget must exist and be shown before it can take the focus.
    SyncFocus();
    syncing_ = false;
}

// Brings one level of children up to date and calls itself for pages. Each window met is noted in
// seen, and what is missing there at the end is removed by Sync; so skipping a child here also
// removes its widget.
void Mirror::SyncChildren(HWND parent, GtkWidget* fixed, std::map<HWND, bool>& seen)
{
    std::vector<GtkWidget*> chain;
    std::vector<GtkWidget*> pages;
    Entry* label = nullptr;  // a label with a mnemonic, waiting for its field
    for (HWND child : platform::GetChildren(parent)) {
        // A dialog the window owns is a window of its own, not a page of it.
        const CWnd* control = CWnd::FromHandle(child);
        if (!control || ui::IsTopLevelWindow(*control)) continue;
        auto it = entries_.find(child);
        Entry* e = it == entries_.end() ? Create(child, parent, fixed) : it->second.get();
        if (!e) continue;
        seen[child] = true;
        // Done before the label test below, which reads e->text: for a new static it is filled by
        // this call.
        SyncEntry(*e);
        // A label's mnemonic takes the person to the next field, as the
        // system's dialogs do.
        if (e->kind == Kind::Static) {
            // A static without '&' clears the waiting label, and one with it takes its place. With
            // "&Name:", a group box and an edit in this order, the group is passed over and the
            // edit gets the mnemonic.
            label = e->text.find('&') != std::string::npos ? e : nullptr;
        } else if (label && e->kind != Kind::Group && e->kind != Kind::Picture) {
            GtkWidget* target = e->main;
            if (e->kind == Kind::Combo && gtk_combo_box_get_has_entry(GTK_COMBO_BOX(e->main)))
                target = gtk_bin_get_child(GTK_BIN(e->main));
            if (gtk_label_get_mnemonic_widget(GTK_LABEL(label->main)) != target)
                gtk_label_set_mnemonic_widget(GTK_LABEL(label->main), target);
            label = nullptr;
        }
        // Only pages have a fixed of their own. They are synced before their children, so the
        // children find their container in its current state.
        if (e->fixed) SyncChildren(child, e->fixed, seen);
        (e->kind == Kind::Page ? pages : chain).push_back(e->outer);
    }
    // Tab order: the order the controls were made in, a sheet's page first.
    GList* list = nullptr;
    // With OK, Cancel and then a page as children, the order becomes page, OK, Cancel. GTK takes
    // over the contents of the list, so it is freed here afterwards.
    for (GtkWidget* w : pages) list = g_list_append(list, w);
    for (GtkWidget* w : chain) list = g_list_append(list, w);
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    gtk_container_set_focus_chain(GTK_CONTAINER(fixed), list);
    G_GNUC_END_IGNORE_DEPRECATIONS
    g_list_free(list);
}

// Builds the widget, connects its signals and places it, but mostly leaves its contents empty:
// SyncChildren calls SyncEntry right after, and the entry's known is still false, so everything is
// pushed then. The style bits read here are not looked at again later, so they count as fixed for
// the life of the control.
Mirror::Entry* Mirror::Create(HWND window, HWND parent, GtkWidget* fixed)
{
    CWnd* control = CWnd::FromHandle(window);
    auto owned = std::make_unique<Entry>();
    Entry* e = owned.get();
    e->mirror = this;
    e->window = window;
    e->parent = parent;
    e->fixedParent = fixed;
    e->kind = KindOf(*control);
    const std::uint32_t style = control->GetStyle();
    const std::string text = control->GetWindowText();
    switch (e->kind) {
    case Kind::Page:
        e->outer = e->fixed = gtk_fixed_new();
        break;
    case Kind::Static: {
        GtkWidget* label = gtk_label_new(nullptr);
        gtk_label_set_use_underline(GTK_LABEL(label), TRUE);
        const std::uint32_t type = style & ui::SS_TYPEMASK;
        // The alignment places the block of text in the label, while the justification further
        // down aligns the lines of a wrapped text with each other. Both are needed, so SS_CENTER
        // sets 0.5 here and GTK_JUSTIFY_CENTER there.
        const float x = type == ui::SS_RIGHT ? 1.0f : type == ui::SS_CENTER ? 0.5f : 0.0f;
        gtk_label_set_xalign(GTK_LABEL(label), x);
        gtk_label_set_yalign(GTK_LABEL(label), (style & ui::SS_CENTERIMAGE) ? 0.5f : 0.0f);
        if (type == ui::SS_LEFTNOWORDWRAP || type == ui::SS_SIMPLE)
            gtk_label_set_ellipsize(GTK_LABEL(label), PANGO_ELLIPSIZE_END);
        else
            gtk_label_set_line_wrap(GTK_LABEL(label), TRUE);
        gtk_label_set_justify(GTK_LABEL(label), type == ui::SS_RIGHT    ? GTK_JUSTIFY_RIGHT
                                                : type == ui::SS_CENTER ? GTK_JUSTIFY_CENTER
                                                                        : GTK_JUSTIFY_LEFT);
        e->outer = e->main = label;
        if (style & ui::SS_SUNKEN) {
            // The text in a sunken frame, which shows its place while it
            // is empty.
            e->outer = gtk_frame_new(nullptr);
            gtk_frame_set_shadow_type(GTK_FRAME(e->outer), GTK_SHADOW_IN);
            gtk_container_add(GTK_CONTAINER(e->outer), label);
        }
        break;
    }
    case Kind::Separator:
        e->outer = e->main = gtk_separator_new(GTK_ORIENTATION_HORIZONTAL);
        break;
    case Kind::Picture:
    case Kind::Custom:
        e->outer = e->main = gtk_drawing_area_new();
        g_signal_connect(e->main, "draw", G_CALLBACK(OnDraw), e);
        break;
    case Kind::OwnerDraw:
        e->outer = e->main = gtk_drawing_area_new();
        gtk_widget_set_can_focus(e->main, TRUE);
        // A drawing area receives no button or key events unless they are asked for. The press is
        // included so that GTK ties the pointer to this widget until the release.
        gtk_widget_add_events(e->main, GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK | GDK_KEY_PRESS_MASK);
        g_signal_connect(e->main, "draw", G_CALLBACK(OnDraw), e);
        g_signal_connect(e->main, "button-release-event", G_CALLBACK(OnDrawnButtonReleased), e);
        g_signal_connect(e->main, "key-press-event", G_CALLBACK(OnDrawnKey), e);
        ConnectFocus(e, e->main);
        break;
    case Kind::Group:
        e->outer = e->main = gtk_frame_new(nullptr);
        gtk_frame_set_label_align(GTK_FRAME(e->main), 0.0f, 0.5f);
        break;
    case Kind::Push:
        // The caption is empty for now, and the first SyncEntry sets text or icon. The default
        // style below is looks alone; Enter finds the default button through the dialog.
        e->outer = e->main = gtk_button_new_with_mnemonic("");
        if ((style & ui::BS_TYPEMASK) == ui::BS_DEFPUSHBUTTON) AddClass(e->main, "kvx-default");
        g_signal_connect(e->main, "clicked", G_CALLBACK(OnClicked), e);
        ConnectFocus(e, e->main);
        break;
    case Kind::Check:
        e->outer = e->main = gtk_check_button_new_with_mnemonic("");
        g_signal_connect(e->main, "clicked", G_CALLBACK(OnClicked), e);
        ConnectFocus(e, e->main);
        break;
    case Kind::Radio:
        // Each radio button with a hidden partner of its own, so that the
        // layer can clear it; the layer keeps the group.
        e->outer = e->main = gtk_radio_button_new_with_mnemonic(nullptr, "");
        e->dummy = gtk_radio_button_new_from_widget(GTK_RADIO_BUTTON(e->main));
        // The partner is never put into a container, so its floating reference is taken over here
        // and released by ~Entry.
        g_object_ref_sink(e->dummy);
        g_signal_connect(e->main, "clicked", G_CALLBACK(OnClicked), e);
        ConnectFocus(e, e->main);
        break;
    case Kind::Edit: {
        e->outer = e->main = gtk_entry_new();
        gtk_entry_set_has_frame(GTK_ENTRY(e->main), TRUE);
        // A GTK entry asks for a width of many characters by default, which would push it beyond
        // the layer's rectangle. One character lets the requested size rule.
        gtk_entry_set_width_chars(GTK_ENTRY(e->main), 1);
        if (style & ui::ES_PASSWORD) gtk_entry_set_visibility(GTK_ENTRY(e->main), FALSE);
        if (style & ui::ES_RIGHT) gtk_entry_set_alignment(GTK_ENTRY(e->main), 1.0f);
        if (style & ui::ES_CENTER) gtk_entry_set_alignment(GTK_ENTRY(e->main), 0.5f);
        g_signal_connect(e->main, "changed", G_CALLBACK(OnEntryChanged), e);
        ConnectFocus(e, e->main);
        break;
    }
    case Kind::MultiEdit: {
        e->main = gtk_text_view_new();
        // The text set in from the frame, as a single-line field's.
        gtk_text_view_set_left_margin(GTK_TEXT_VIEW(e->main), 3);
        gtk_text_view_set_right_margin(GTK_TEXT_VIEW(e->main), 3);
        gtk_text_view_set_top_margin(GTK_TEXT_VIEW(e->main), 2);
        if (!(style & (ui::WS_HSCROLL | ui::ES_AUTOHSCROLL)))
            gtk_text_view_set_wrap_mode(GTK_TEXT_VIEW(e->main), GTK_WRAP_WORD_CHAR);
        e->outer = Scrolled(e->main);
        // Scroll bars only where the field has them; without one the text
        // still scrolls to the caret and the field keeps the layer's size.
        gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(e->outer),
                                       (style & ui::WS_HSCROLL) ? GTK_POLICY_AUTOMATIC : GTK_POLICY_EXTERNAL,
                                       (style & ui::WS_VSCROLL) ? GTK_POLICY_AUTOMATIC : GTK_POLICY_EXTERNAL);
        g_signal_connect(gtk_text_view_get_buffer(GTK_TEXT_VIEW(e->main)), "changed", G_CALLBACK(OnBufferChanged), e);
        ConnectFocus(e, e->main);
        break;
    }
    case Kind::Combo: {
        auto* combo = static_cast<ui::CComboBox*>(control);
        if (combo->IsOwnerDrawn())
            e->outer = e->main = NewOwnerDrawnCombo(*this, window);
        else
            e->outer = e->main = combo->IsDropDownList() ? gtk_combo_box_text_new() : gtk_combo_box_text_new_with_entry();
        // Connected for both sorts of combo box, so the owner-drawn one also reports its choice
        // through "changed". SyncEntry later tells them apart by the widget's type.
        g_signal_connect(e->main, "changed", G_CALLBACK(OnComboChanged), e);
        if (gtk_combo_box_get_has_entry(GTK_COMBO_BOX(e->main))) {
            GtkWidget* entry = gtk_bin_get_child(GTK_BIN(e->main));
            gtk_entry_set_width_chars(GTK_ENTRY(entry), 1);
            g_signal_connect(entry, "changed", G_CALLBACK(OnComboTyped), e);
            ConnectFocus(e, entry);
        } else {
            ConnectFocus(e, e->main);
        }
        break;
    }
    case Kind::List: {
        e->model = GTK_TREE_MODEL(gtk_list_store_new(1, G_TYPE_STRING));
        e->main = gtk_tree_view_new_with_model(e->model);
        gtk_tree_view_set_headers_visible(GTK_TREE_VIEW(e->main), FALSE);
        gtk_tree_view_append_column(GTK_TREE_VIEW(e->main),
                                    gtk_tree_view_column_new_with_attributes("", gtk_cell_renderer_text_new(), "text", 0, nullptr));
        GtkTreeSelection* selection = gtk_tree_view_get_selection(GTK_TREE_VIEW(e->main));
        gtk_tree_selection_set_mode(selection, static_cast<ui::CListBox*>(control)->IsMultipleSelection()
                                                   ? GTK_SELECTION_MULTIPLE
                                                   : GTK_SELECTION_SINGLE);
        g_signal_connect(selection, "changed", G_CALLBACK(OnListSelection), e);
        g_signal_connect(e->main, "row-activated", G_CALLBACK(OnListActivated), e);
        e->outer = ScrolledList(e->main);
        ConnectFocus(e, e->main);
        break;
    }
    case Kind::Spin:
        // The arrows as the layer draws them; a click on one half steps.
        e->outer = e->main = gtk_drawing_area_new();
        e->flag = (style & ui::UDS_HORZ) != 0;
        gtk_widget_add_events(e->main, GDK_BUTTON_PRESS_MASK);
        g_signal_connect(e->main, "draw", G_CALLBACK(OnDraw), e);
        g_signal_connect(e->main, "button-press-event", G_CALLBACK(OnSpinPressed), e);
        break;
    case Kind::Slider:
    case Kind::ScrollBar: {
        const bool vertical = static_cast<ui::CRangeCtrl*>(control)->IsVertical();
        // The limits are placeholders until the first SyncEntry configures the adjustment from the
        // layer's range. The widget takes over the adjustment's floating reference.
        GtkAdjustment* adjustment = gtk_adjustment_new(0, 0, 100, 1, 10, 0);
        const GtkOrientation o = vertical ? GTK_ORIENTATION_VERTICAL : GTK_ORIENTATION_HORIZONTAL;
        if (e->kind == Kind::Slider) {
            e->main = gtk_scale_new(o, adjustment);
            gtk_scale_set_draw_value(GTK_SCALE(e->main), FALSE);
            // The layer's slider marks no stretch from its start to the
            // thumb.
            gtk_scale_set_has_origin(GTK_SCALE(e->main), FALSE);
        } else {
            e->main = gtk_scrollbar_new(o, adjustment);
        }
        g_signal_connect(e->main, "change-value", G_CALLBACK(OnChangeValue), e);
        g_signal_connect(e->main, "button-release-event", G_CALLBACK(OnRangeReleased), e);
        e->outer = e->main;
        ConnectFocus(e, e->main);
        break;
    }
    case Kind::Progress:
        e->outer = e->main = gtk_progress_bar_new();
        if (style & ui::PBS_VERTICAL) {
            gtk_orientable_set_orientation(GTK_ORIENTABLE(e->main), GTK_ORIENTATION_VERTICAL);
            // A vertical GTK bar grows downwards from the top; inverted, it fills from the bottom
            // up.
            gtk_progress_bar_set_inverted(GTK_PROGRESS_BAR(e->main), TRUE);
        }
        break;
    case Kind::Tab:
        if (static_cast<ui::CTabCtrl*>(control)->IsMultiLine()) {
            // Rows of tabs, as the layer stacks them: drawn by the layer.
            e->outer = e->main = NewTabStrip(*this, window);
        } else {
            e->outer = e->main = gtk_notebook_new();
            // Connected after the default handler, so the notebook has already turned to the new
            // page when the layer hears of it.
            g_signal_connect_after(e->main, "switch-page", G_CALLBACK(OnSwitchPage), e);
        }
        ConnectFocus(e, e->main);
        break;
    case Kind::Tree: {
        // The label, the item's handle, its image and its selected image.
        e->model = GTK_TREE_MODEL(gtk_tree_store_new(4, G_TYPE_STRING, G_TYPE_UINT64, GDK_TYPE_PIXBUF, GDK_TYPE_PIXBUF));
        e->main = gtk_tree_view_new_with_model(e->model);
        // Rows as tall as the layer's: no gap between rows, expanders that
        // fit the row (host.cpp's style of trees).
        AddClass(e->main, "kvx-tree");
        gtk_tree_view_set_headers_visible(GTK_TREE_VIEW(e->main), FALSE);
        GtkTreeViewColumn* column = gtk_tree_view_column_new();
        GtkCellRenderer* image = PackTreeImageCell(GTK_TREE_VIEW(e->main), column, 2, 3);
        GtkCellRenderer* label = gtk_cell_renderer_text_new();
        // Rows as tall as the layer's: GTK gives each row its tallest cell and
        // a focus line above and below it.
        gint focusLine = 1;
        gtk_widget_style_get(e->main, "focus-line-width", &focusLine, nullptr);
        // The focus line is counted twice, above and below: a row of 18 pixels with a line of 1
        // leaves 16 for the cell. The limit of 1 keeps the height usable with a very thick line.
        const int cellHeight = std::max(1, Scaled(ui::CTreeCtrl::kRowHeight) - 2 * focusLine);
        gtk_cell_renderer_set_fixed_size(label, -1, cellHeight);
        g_object_set(label, "ypad", 0, nullptr);
        gtk_cell_renderer_set_fixed_size(image, -1, cellHeight);
        gtk_tree_view_column_pack_start(column, label, TRUE);
        gtk_tree_view_column_add_attribute(column, label, "text", 0);
        gtk_tree_view_append_column(GTK_TREE_VIEW(e->main), column);
        gtk_tree_view_set_enable_tree_lines(GTK_TREE_VIEW(e->main), (style & ui::TVS_HASLINES) != 0);
        gtk_tree_view_set_show_expanders(GTK_TREE_VIEW(e->main), (style & ui::TVS_HASBUTTONS) != 0);
        GtkTreeSelection* selection = gtk_tree_view_get_selection(GTK_TREE_VIEW(e->main));
        gtk_tree_selection_set_mode(selection, GTK_SELECTION_SINGLE);
        g_signal_connect(selection, "changed", G_CALLBACK(OnTreeSelection), e);
        g_signal_connect(e->main, "row-expanded", G_CALLBACK(OnTreeExpanded), e);
        g_signal_connect(e->main, "row-collapsed", G_CALLBACK(OnTreeCollapsed), e);
        g_signal_connect(e->main, "row-activated", G_CALLBACK(OnTreeActivated), e);
        g_signal_connect(e->main, "button-press-event", G_CALLBACK(OnTreeButton), e);
        ConnectTreeEditing(*this, window, GTK_TREE_VIEW(e->main));
        e->outer = ScrolledList(e->main);
        ConnectFocus(e, e->main);
        break;
    }
    case Kind::ListView: {
        // No store yet: its layout depends on the number of columns, so SyncEntry makes it
        // together with the columns and makes a new one when they change.
        e->main = gtk_tree_view_new();
        GtkTreeSelection* selection = gtk_tree_view_get_selection(GTK_TREE_VIEW(e->main));
        gtk_tree_selection_set_mode(selection,
                                    (style & ui::LVS_SINGLESEL) ? GTK_SELECTION_SINGLE : GTK_SELECTION_MULTIPLE);
        gtk_tree_view_set_headers_visible(GTK_TREE_VIEW(e->main), (style & ui::LVS_NOCOLUMNHEADER) == 0);
        g_signal_connect(selection, "changed", G_CALLBACK(OnListViewSelection), e);
        g_signal_connect(e->main, "row-activated", G_CALLBACK(OnListViewActivated), e);
        g_signal_connect(e->main, "button-press-event", G_CALLBACK(OnListViewButton), e);
        e->outer = ScrolledList(e->main);
        ConnectFocus(e, e->main);
        break;
    }
    }
    (void)text;
    // The control's id names the widget, so that a script (or a person's
    // accessibility tool) can find it.
    gtk_widget_set_name(e->outer, ("kvx-" + std::to_string(control->GetDlgCtrlID())).c_str());
    Put(fixed, e->outer, control->GetWindowRect());
    // Moving the unique_ptr does not move the Entry, so the pointers given to the signal handlers
    // above, and the one returned, stay valid.
    entries_[window] = std::move(owned);
    return e;
}

namespace {

// Ends each part with a separator instead of putting it between parts, so that an empty list
// differs from a list with one empty text, and {"ab"} from {"a","b"}. The result serves for
// comparison and is not split again.
std::string Joined(const std::vector<std::string>& parts)
{
    std::string out;
    for (const std::string& p : parts) {
        out += p;
        out += '\x1f';
    }
    return out;
}

void SetListStore(GtkListStore* store, const std::vector<std::string>& texts)
{
    gtk_list_store_clear(store);
    for (const std::string& t : texts) {
        GtkTreeIter iter;
        gtk_list_store_append(store, &iter);
        gtk_list_store_set(store, &iter, 0, t.c_str(), -1);
    }
}

// Describes the tree depth first, with handle, depth, images and text of each item, so that a new
// item, a renamed one or one moved to another level changes the string. Expansion and selection
// are left out: SyncEntry applies those without rebuilding the rows.
void TreeSignature(const ui::CTreeCtrl& tree, ui::HTREEITEM parent, int depth, std::string& out)
{
    for (ui::HTREEITEM h = tree.GetChildItem(parent); h; h = tree.GetNextSiblingItem(h)) {
        int image = -1, selectedImage = -1;
        tree.GetItemImage(h, image, selectedImage);
        out += std::to_string(h) + ':' + std::to_string(depth) + ':' + std::to_string(image) + ':' +
               std::to_string(selectedImage) + ':' + tree.GetItemText(h) + '\x1f';
        TreeSignature(tree, h, depth + 1, out);
    }
}

// Walks in the same order as TreeSignature and adds one row per item; a null parent iterator makes
// top-level rows. The store must be empty before the first call.
void FillTree(Entry& e, const ui::CTreeCtrl& tree, ui::HTREEITEM parent, GtkTreeIter* at)
{
    for (ui::HTREEITEM h = tree.GetChildItem(parent); h; h = tree.GetNextSiblingItem(h)) {
        GtkTreeIter iter;
        gtk_tree_store_append(GTK_TREE_STORE(e.model), &iter, at);
        gtk_tree_store_set(GTK_TREE_STORE(e.model), &iter, 0, tree.GetItemText(h).c_str(), 1,
                           static_cast<guint64>(h), -1);
        int image = -1, selectedImage = -1;
        tree.GetItemImage(h, image, selectedImage);
        const ui::CImageList* images = tree.GetImageList(ui::TVSIL_NORMAL);
        for (auto [column, index] : {std::pair{2, image}, std::pair{3, selectedImage}})
            if (GdkPixbuf* pixbuf = ImagePixbuf(images, index)) {
                gtk_tree_store_set(GTK_TREE_STORE(e.model), &iter, column, pixbuf, -1);
                // The store holds its own reference to the image, so the one received from
                // ImagePixbuf is given back. An index without an image leaves the cell empty.
                g_object_unref(pixbuf);
            }
        e.treeItems[h] = iter;
        FillTree(e, tree, h, &iter);
    }
}

// Whether a widget is to be given now: the first time, or when now differs
// from what it was given last (kept in shown).
template <typename T>
bool Changed(T& shown, const std::type_identity_t<T>& now, bool first)
{
    // The cached defaults may happen to equal the first real value. A control that is disabled
    // from the start compares false with false, yet its new widget is enabled, so first forces the
    // call.
    if (!first && shown == now) return false;
    shown = now;
    return true;
}

// A slider's ticks as GTK marks: where the layer draws them, on the sides
// its style asks for.
void SyncTicks(Entry& e, const ui::CSliderCtrl& slider)
{
    const std::vector<int> ticks = slider.TickPositions();
    const bool before = slider.TicksBefore(), after = slider.TicksAfter();
    // The sides and positions form the signature: ticks at 0, 50 and 100 on both sides give
    // "ba,0,50,100". A slider without ticks or sides gives an empty string, which matches a new
    // entry and a new scale without marks.
    std::string shown = std::string(before ? "b" : "") + (after ? "a" : "");
    for (int tick : ticks) shown += ',' + std::to_string(tick);
    if (shown == e.items) return;
    e.items = shown;
    GtkScale* scale = GTK_SCALE(e.main);
    gtk_scale_clear_marks(scale);
    // For a vertical scale GTK_POS_TOP is its left, GTK_POS_BOTTOM its right.
    for (int tick : ticks) {
        if (before) gtk_scale_add_mark(scale, tick, GTK_POS_TOP, nullptr);
        if (after) gtk_scale_add_mark(scale, tick, GTK_POS_BOTTOM, nullptr);
    }
}

// Works from the top down, because a GTK row can open only when its parent is open. Items below a
// closed one are skipped and put right when it opens. The rows must already be in treeItems, so
// FillTree comes first whenever the tree has changed.
void ExpandTree(Entry& e, const ui::CTreeCtrl& tree, ui::HTREEITEM parent)
{
    for (ui::HTREEITEM h = tree.GetChildItem(parent); h; h = tree.GetNextSiblingItem(h)) {
        if (!tree.ItemHasChildren(h)) continue;
        GtkTreePath* path = gtk_tree_model_get_path(e.model, &e.treeItems[h]);
        const bool want = tree.GetItemState(h, ui::TVIS_EXPANDED) != 0;
        const bool shown = gtk_tree_view_row_expanded(GTK_TREE_VIEW(e.main), path);
        if (want && !shown) gtk_tree_view_expand_row(GTK_TREE_VIEW(e.main), path, FALSE);
        if (!want && shown) gtk_tree_view_collapse_row(GTK_TREE_VIEW(e.main), path);
        gtk_tree_path_free(path);
        if (want) ExpandTree(e, tree, h);
    }
}

}  // namespace

// Pushes position, visibility and enabled state for any kind, then the contents by kind. What a
// person cannot alter in the widget is compared with the cache; texts, selections and positions
// they can alter are compared with the widget itself.
void Mirror::SyncEntry(Entry& e)
{
    CWnd* control = CWnd::FromHandle(e.window);
    if (!control) return;
    GtkWidget* w = e.main;
    const bool first = !e.known;
    e.known = true;

    platform::Rect r = control->GetWindowRect();
    // With a template rectangle of 100 in height the bottom becomes top + 21; a lower rectangle
    // stays as it is. Without this the closed box would stretch over the controls beneath it.
    if (e.kind == Kind::Combo) r.bottom = std::min(r.bottom, r.top + kClosedComboHeight);
    if (Changed(e.rect, r, first)) {
        gtk_fixed_move(GTK_FIXED(e.fixedParent), e.outer, Scaled(r.left), Scaled(r.top));
        // GTK reads -1 as "natural size" and rejects smaller numbers, so an inverted rectangle is
        // asked for as 0.
        gtk_widget_set_size_request(e.outer, std::max(0, Scaled(r.Width())), std::max(0, Scaled(r.Height())));
    }
    // Goes by the control's own style, not by whether its parents are visible: a hidden page hides
    // its children in GTK anyway. An empty rectangle counts as hidden because GTK would still give
    // the widget its minimum size.
    const bool visible = (control->GetStyle() & platform::WS_VISIBLE) != 0 && r.Width() > 0 && r.Height() > 0;
    if (Changed(e.visible, visible, first)) {
        // Showing reaches down to all descendants, among them controls the layer keeps hidden, so
        // the loop below hides a page's own children again where their cache says so. On a page's
        // first pass there are none, since they are made afterwards.
        if (visible)
            gtk_widget_show_all(e.outer);
        else
            gtk_widget_hide(e.outer);
        // Pages show their own children by their own state.
        if (visible && e.fixed)
            for (auto& [window, child] : entries_)
                if (child->parent == e.window && child->known && !child->visible) gtk_widget_hide(child->outer);
    }
    const bool enabled = control->IsWindowEnabled();
    if (Changed(e.enabled, enabled, first)) {
        gtk_widget_set_sensitive(e.outer, enabled);
    }
    const std::string text = control->GetWindowText();

    switch (e.kind) {
    case Kind::Page:
    case Kind::Separator:
        break;
    case Kind::Progress: {
        auto* bar = static_cast<ui::CProgressCtrl*>(control);
        int lo = 0, hi = 0;
        bar->GetRange(lo, hi);
        // The share of the way from lo to hi: in a range of 0 to 200, position 50 gives 0.25. An
        // empty range would divide by zero and counts as 0, and the clamp below holds positions
        // outside the range to the ends.
        const double fraction = hi == lo ? 0.0 : static_cast<double>(bar->GetPos() - lo) / (hi - lo);
        gtk_progress_bar_set_fraction(GTK_PROGRESS_BAR(w), std::clamp(fraction, 0.0, 1.0));
        break;
    }
    case Kind::Static:
        if (Changed(e.text, text, first)) {
            gtk_label_set_text_with_mnemonic(GTK_LABEL(w), Mnemonic(ToGtkLines(text)).c_str());
        }
        break;
    case Kind::Picture:
    case Kind::Custom:
    case Kind::OwnerDraw:
    case Kind::Spin:
        // What the owner draws may change with any state: drawn afresh.
        gtk_widget_queue_draw(w);
        break;
    case Kind::Group:
        if (Changed(e.text, text, first)) {
            // A null label removes the title altogether, so that the frame's line has no gap.
            gtk_frame_set_label(GTK_FRAME(w), text.empty() ? nullptr : Plain(text).c_str());
        }
        break;
    case Kind::Push: {
        // An icon button shows the layer's icon; its text stays its name.
        const ui::BitmapResource* icon = ui::PushButtonIcon(*control);
        const int iconId = icon ? control->GetIcon() : 0;
        // Evaluated on its own line: inside the condition below, a changed icon would skip it and
        // e.text would keep the old text.
        const bool textChanged = Changed(e.text, text, first);
        if (Changed(e.value, iconId, first) || textChanged) {
            if (icon) {
                ui::WindowPicture picture;
                picture.width = icon->width;
                picture.height = icon->height;
                picture.pixels = icon->pixels;
                GdkPixbuf* pixbuf = PixbufOf(picture);
                gtk_button_set_label(GTK_BUTTON(w), nullptr);
                gtk_button_set_image(GTK_BUTTON(w), gtk_image_new_from_pixbuf(pixbuf));
                gtk_button_set_always_show_image(GTK_BUTTON(w), TRUE);
                if (pixbuf) g_object_unref(pixbuf);
            } else {
                gtk_button_set_image(GTK_BUTTON(w), nullptr);
                gtk_button_set_label(GTK_BUTTON(w), Mnemonic(text).c_str());
            }
            // With an icon the button has no label to take its accessible name from, so the name
            // is given explicitly, without mnemonic marks.
            atk_object_set_name(gtk_widget_get_accessible(w), Plain(text).c_str());
        }
        break;
    }
    case Kind::Check:
    case Kind::Radio: {
        if (Changed(e.text, text, first)) {
            gtk_button_set_label(GTK_BUTTON(w), Mnemonic(text).c_str());
        }
        const int check = static_cast<ui::CButton*>(control)->GetCheck();
        if (Changed(e.value, check, first)) {
            // An indeterminate state is shown by this flag, on a button that is otherwise not
            // active. GTK does not let a radio button be switched off directly, so clearing one
            // means activating its partner.
            gtk_toggle_button_set_inconsistent(GTK_TOGGLE_BUTTON(w), check == ui::BST_INDETERMINATE);
            if (check == ui::BST_CHECKED)
                gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(w), TRUE);
            else if (e.dummy)
                gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(e.dummy), TRUE);
            else
                gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(w), FALSE);
        }
        break;
    }
    case Kind::Edit: {
        auto* edit = static_cast<ui::CEdit*>(control);
        // Compared with the entry and not with a cache, because typing changes the widget without
        // going through here. Setting the same text again would move the cursor with each key; a
        // text the layer refused or altered does differ and is put back.
        if (text != gtk_entry_get_text(GTK_ENTRY(w))) gtk_entry_set_text(GTK_ENTRY(w), text.c_str());
        const bool editable = !edit->IsReadOnly();
        if (Changed(e.flag, editable, first)) {
            gtk_editable_set_editable(GTK_EDITABLE(w), editable);
            ShowReadOnly(w, !editable);
        }
        break;
    }
    case Kind::MultiEdit: {
        auto* edit = static_cast<ui::CEdit*>(control);
        GtkTextBuffer* buffer = gtk_text_view_get_buffer(GTK_TEXT_VIEW(w));
        GtkTextIter start, end;
        gtk_text_buffer_get_bounds(buffer, &start, &end);
        gchar* shown = gtk_text_buffer_get_text(buffer, &start, &end, FALSE);
        const std::string want = ToGtkLines(text);
        // Both sides have bare LFs here, so an unchanged text is left alone and the cursor and
        // scroll position survive.
        if (want != (shown ? shown : "")) gtk_text_buffer_set_text(buffer, want.c_str(), -1);
        g_free(shown);
        const bool editable = !edit->IsReadOnly();
        if (Changed(e.flag, editable, first)) {
            gtk_text_view_set_editable(GTK_TEXT_VIEW(w), editable);
            ShowReadOnly(w, !editable);
        }
        break;
    }
    case Kind::Combo: {
        auto* combo = static_cast<ui::CComboBox*>(control);
        if (!GTK_IS_COMBO_BOX_TEXT(w)) {
            SyncOwnerDrawnCombo(w);
            break;
        }
        std::vector<std::string> texts;
        for (int i = 0; i < combo->GetCount(); ++i) texts.push_back(combo->GetLBText(i));
        const std::string items = Joined(texts);
        if (Changed(e.items, items, first)) {
            gtk_combo_box_text_remove_all(GTK_COMBO_BOX_TEXT(w));
            for (const std::string& t : texts) gtk_combo_box_text_append_text(GTK_COMBO_BOX_TEXT(w), t.c_str());
            // Replacing the items loses GTK's selection. No index is -2, so the test below sets
            // the selection again, even when GTK reports the same number as the layer.
            e.value = -2;
        }
        const int sel = combo->GetCurSel();
        if (sel != gtk_combo_box_get_active(GTK_COMBO_BOX(w)) || e.value == -2) {
            e.value = sel;
            gtk_combo_box_set_active(GTK_COMBO_BOX(w), sel);
        }
        if (!combo->IsDropDownList()) {
            GtkWidget* entry = gtk_bin_get_child(GTK_BIN(w));
            // Comes after the selection because choosing an item fills the entry with that item's
            // text; the layer's own text has the last word.
            if (text != gtk_entry_get_text(GTK_ENTRY(entry))) gtk_entry_set_text(GTK_ENTRY(entry), text.c_str());
        }
        break;
    }
    case Kind::List: {
        auto* list = static_cast<ui::CListBox*>(control);
        std::vector<std::string> texts;
        for (int i = 0; i < list->GetCount(); ++i) texts.push_back(list->GetText(i));
        const std::string items = Joined(texts);
        if (Changed(e.items, items, first)) {
            SetListStore(GTK_LIST_STORE(e.model), texts);
        }
        ShowSelection(e.model, gtk_tree_view_get_selection(GTK_TREE_VIEW(w)), [list](int i) {
            return list->IsMultipleSelection() ? list->GetSel(i) : list->GetCurSel() == i;
        });
        break;
    }
    case Kind::Slider:
    case Kind::ScrollBar: {
        auto* range = static_cast<ui::CRangeCtrl*>(control);
        int lo = 0, hi = 0;
        range->GetRange(lo, hi);
        // A scroll bar without a page shows a thumb of one position, as the
        // layer's pictures do (GTK's would shrink to a dot).
        const int page = e.kind == Kind::ScrollBar ? std::max(1, range->GetPageSize()) : 0;
        if (first || lo != e.lower || hi != e.upper || page != e.page) {
            e.lower = lo;
            e.upper = hi;
            e.page = page;
            GtkAdjustment* a = gtk_range_get_adjustment(GTK_RANGE(w));
            // GTK's highest value is the upper limit less the page size, so the page is added: a
            // range of 0 to 100 with a page of 10 gets an upper limit of 110 and the thumb stops
            // at 100. The limits are ordered first, and steps are at least 1.
            gtk_adjustment_configure(a, range->GetPos(), std::min(lo, hi), std::max(lo, hi) + page,
                                     std::max(1, range->GetLineSize()), std::max(1, range->GetPageSize()), page);
        }
        // Compared as whole numbers, so a fraction in GTK's value causes no move. This is also
        // where the thumb follows a drag, once the owner has set the position.
        if (range->GetPos() != static_cast<int>(std::lround(gtk_range_get_value(GTK_RANGE(w)))))
            gtk_range_set_value(GTK_RANGE(w), range->GetPos());
        if (e.kind == Kind::Slider) SyncTicks(e, *static_cast<ui::CSliderCtrl*>(control));
        break;
    }
    case Kind::Tab: {
        auto* tab = static_cast<ui::CTabCtrl*>(control);
        if (!GTK_IS_NOTEBOOK(w)) {
            SyncTabStrip(w);
            break;
        }
        std::vector<std::string> texts;
        for (int i = 0; i < tab->GetItemCount(); ++i) texts.push_back(tab->GetItemText(i));
        const std::string items = Joined(texts);
        if (Changed(e.items, items, first)) {
            while (gtk_notebook_get_n_pages(GTK_NOTEBOOK(w)) > 0) gtk_notebook_remove_page(GTK_NOTEBOOK(w), -1);
            for (const std::string& t : texts) {
                // The box stays empty, as the notebook serves only for its row of tabs: its entry
                // has no fixed, so SyncChildren puts no controls into it. It is shown all the
                // same, because GTK does not switch to a hidden page.
                GtkWidget* page = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
                gtk_widget_show(page);
                GtkWidget* label = gtk_label_new(Plain(t).c_str());
                gtk_widget_show(label);
                gtk_notebook_append_page(GTK_NOTEBOOK(w), page, label);
            }
            // Scroll arrows make the row taller: only where the layer's
            // tabs do not fit one row either (GTK's tabs are narrower).
            gtk_notebook_set_scrollable(GTK_NOTEBOOK(w), tab->RowCount() > 1 || tab->HasScrollArrows());
        }
        const int sel = tab->GetCurSel();
        if (sel >= 0 && sel != gtk_notebook_get_current_page(GTK_NOTEBOOK(w)))
            gtk_notebook_set_current_page(GTK_NOTEBOOK(w), sel);
        break;
    }
    case Kind::Tree: {
        auto* tree = static_cast<ui::CTreeCtrl*>(control);
        // The image list's own signature goes in front, so that new images rebuild the rows even
        // if the items' indices are unchanged.
        std::string signature = ImageListSignature(tree->GetImageList(ui::TVSIL_NORMAL));
        TreeSignature(*tree, ui::TVI_ROOT, 0, signature);
        if (Changed(e.items, signature, first)) {
            gtk_tree_store_clear(GTK_TREE_STORE(e.model));
            e.treeItems.clear();
            FillTree(e, *tree, ui::TVI_ROOT, nullptr);
        }
        // Done on each pass, since opening and closing items does not change the signature, and a
        // refilled store starts with its rows closed.
        ExpandTree(e, *tree, ui::TVI_ROOT);
        GtkTreeSelection* selection = gtk_tree_view_get_selection(GTK_TREE_VIEW(w));
        const ui::HTREEITEM selected = tree->GetSelectedItem();
        auto it = e.treeItems.find(selected);
        // No selected item, or one without a row, clears the selection in GTK.
        if (it == e.treeItems.end())
            gtk_tree_selection_unselect_all(selection);
        else if (!gtk_tree_selection_iter_is_selected(selection, &it->second))
            gtk_tree_selection_select_iter(selection, &it->second);
        SyncTreeEditing(GTK_TREE_VIEW(w));
        break;
    }
    case Kind::ListView: {
        auto* list = static_cast<ui::CListCtrl*>(control);
        // At least one column, so that a list view for which none was defined still shows its
        // items' texts.
        const int columns = std::max(1, list->GetColumnCount());
        const bool checks = (list->GetExtendedStyle() & ui::LVS_EX_CHECKBOXES) != 0;
        std::vector<std::string> heads;
        // Title, width and format of each column go into the signature, so a change in one of them
        // builds the columns anew. The entries for check boxes and images follow, as those change
        // the first column and the cells packed into it.
        for (int c = 0; c < list->GetColumnCount(); ++c)
            heads.push_back(list->GetColumnText(c) + '\x1e' + std::to_string(list->GetColumnWidth(c)) + '\x1e' +
                            std::to_string(list->GetColumnFormat(c)));
        heads.push_back(checks ? "checks" : "");
        // The rows' images go in a last column of the store.
        const bool images = list->GetImageList(ui::LVSIL_SMALL) != nullptr;
        // With three columns the store has the check mark in 0, the texts in 1 to 3 and the image
        // in 4, five in all. Hence c + 1 for texts and columns + 2 for the size.
        const int imageColumn = columns + 1;
        heads.push_back(images ? "images " + std::to_string(list->GetImageMargin()) : "");
        std::vector<std::string> cells;
        for (int row = 0; row < list->GetItemCount(); ++row)
            for (int c = 0; c < columns; ++c) cells.push_back(list->GetItemText(row, c));
        std::vector<std::string> ticks;
        for (int row = 0; checks && row < list->GetItemCount(); ++row) ticks.push_back(list->GetCheck(row) ? "1" : "0");
        const std::string head = Joined(heads);
        if (Changed(e.text, head, first)) {
            // New columns: a new store with a check column and one text per column.
            e.items.clear();
            GList* old = gtk_tree_view_get_columns(GTK_TREE_VIEW(w));
            for (GList* l = old; l; l = l->next) gtk_tree_view_remove_column(GTK_TREE_VIEW(w), GTK_TREE_VIEW_COLUMN(l->data));
            g_list_free(old);
            std::vector<GType> types(static_cast<std::size_t>(columns) + 2, G_TYPE_STRING);
            types[0] = G_TYPE_BOOLEAN;
            types[imageColumn] = GDK_TYPE_PIXBUF;
            // Gives up the entry's reference; the view still holds its own to the old store until
            // it receives the new one.
            if (e.model) g_object_unref(e.model);
            e.model = GTK_TREE_MODEL(gtk_list_store_newv(columns + 2, types.data()));
            gtk_tree_view_set_model(GTK_TREE_VIEW(w), e.model);
            for (int c = 0; c < columns; ++c) {
                GtkTreeViewColumn* column = gtk_tree_view_column_new();
                gtk_tree_view_column_set_title(column, c < list->GetColumnCount() ? list->GetColumnText(c).c_str() : "");
                // Cells appear in the order they are packed, so the check box comes first, then
                // the image, then the text.
                if (c == 0 && checks) {
                    GtkCellRenderer* toggle = gtk_cell_renderer_toggle_new();
                    g_signal_connect(toggle, "toggled", G_CALLBACK(OnCheckToggled), &e);
                    gtk_tree_view_column_pack_start(column, toggle, FALSE);
                    gtk_tree_view_column_add_attribute(column, toggle, "active", 0);
                }
                if (c == 0 && images) PackImageCell(column, imageColumn, list->GetImageMargin());
                GtkCellRenderer* cell = gtk_cell_renderer_text_new();
                gtk_tree_view_column_pack_start(column, cell, TRUE);
                gtk_tree_view_column_add_attribute(column, cell, "text", c + 1);
                const int format = list->GetColumnFormat(c);
                if (format != ui::LVCFMT_LEFT) {
                    const float x = format == ui::LVCFMT_RIGHT ? 1.0f : 0.5f;
                    g_object_set(cell, "xalign", x, nullptr);
                    gtk_tree_view_column_set_alignment(column, x);
                }
                // A fixed width has an effect only with this sizing; otherwise GTK would measure
                // the contents.
                gtk_tree_view_column_set_sizing(column, GTK_TREE_VIEW_COLUMN_FIXED);
                if (c < list->GetColumnCount())
                    gtk_tree_view_column_set_fixed_width(column, std::max(1, Scaled(list->GetColumnWidth(c))));
                gtk_tree_view_column_set_resizable(column, TRUE);
                gtk_tree_view_column_set_clickable(column, TRUE);
                g_object_set_data(G_OBJECT(column), "kvx-column", GINT_TO_POINTER(c));
                g_signal_connect(column, "clicked", G_CALLBACK(OnHeaderClicked), &e);
                gtk_tree_view_append_column(GTK_TREE_VIEW(w), column);
            }
        }
        // Cells, ticks and images are set apart by a separator of their own, so that text at the
        // end of one part cannot be taken for the start of the next. A change in one cell refills
        // all rows.
        const std::string items = Joined(cells) + '\x1d' + Joined(ticks) + '\x1d' + RowImagesSignature(*list);
        if (items != e.items) {
            e.items = items;
            GtkListStore* store = GTK_LIST_STORE(e.model);
            gtk_list_store_clear(store);
            for (int row = 0; row < list->GetItemCount(); ++row) {
                GtkTreeIter iter;
                gtk_list_store_append(store, &iter);
                gtk_list_store_set(store, &iter, 0, checks && list->GetCheck(row) ? TRUE : FALSE, -1);
                for (int c = 0; c < columns; ++c)
                    gtk_list_store_set(store, &iter, c + 1, list->GetItemText(row, c).c_str(), -1);
                if (GdkPixbuf* image = images ? RowImage(*list, row) : nullptr) {
                    gtk_list_store_set(store, &iter, imageColumn, image, -1);
                    g_object_unref(image);
                }
            }
        }
        // After the refill, because clearing the store also drops GTK's selection.
        ShowSelection(e.model, gtk_tree_view_get_selection(GTK_TREE_VIEW(w)),
                      [list](int row) { return list->GetItemState(row, ui::LVIS_SELECTED) != 0; });
        break;
    }
    }
}

void Mirror::SyncFocus()
{
    // Focus is per thread: a remote dialog's is that of its thread.
    CWnd* focused = remote_ ? CWnd::FromHandle(remote_->Focus()) : CWnd::GetFocus();
    const HWND focus = focused ? focused->GetSafeHwnd() : 0;
    // Acts only when the layer's focus has moved since the last Sync, so focus that wandered
    // inside GTK, say to the menu bar, is not pulled back each time.
    if (focus == focus_) return;
    // Remembered even when the window has no widget or its widget cannot take the focus, so the
    // attempt is not repeated on each pass.
    focus_ = focus;
    auto it = entries_.find(focus);
    if (it == entries_.end()) return;
    Entry& e = *it->second;
    GtkWidget* target = e.main;
    if (e.kind == Kind::Combo && gtk_combo_box_get_has_entry(GTK_COMBO_BOX(e.main))) target = gtk_bin_get_child(GTK_BIN(e.main));
    if (!gtk_widget_get_can_focus(target)) return;
    gtk_widget_grab_focus(target);
    // The layer's selection of an edit's text (a refused value is selected).
    if (auto* edit = dynamic_cast<ui::CEdit*>(focused); edit && GTK_IS_ENTRY(target)) {
        // Must follow the grab: a GTK entry by default selects its whole text when it gains the
        // focus, which would replace the layer's range.
        int start = 0, end = 0;
        edit->GetSel(start, end);
        gtk_editable_select_region(GTK_EDITABLE(target), start, end);
    }
}

}  // namespace kvxgtk
