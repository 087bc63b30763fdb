#include "platform/ui/gtk/tabstrip.h"

#include <cmath>
#include <string>
#include <vector>

#include "platform/ui/gtk/host.h"
#include "platform/ui/gtk/mirror.h"
#include "platform/ui/gtk/picture.h"
#include "platform/ui/tabctrl.h"

namespace kvxgtk {

namespace {

// What the strip shows of the tab control: its picture and where its tabs
// are.
struct Seen {
    bool valid = false;
    std::string signature;
    platform::Rect rect;
    int rows = 0;
    int sel = -1;
    std::vector<platform::Rect> items;
    GdkPixbuf* drawn = nullptr;
};

struct Strip {
    Mirror* mirror = nullptr;
    platform::HWND window = 0;
    // Read from the control when the strip is drawn or used; for another
    // thread's dialog only when the mirror syncs (the thread stands still
    // then), the handlers working from what was read.
    Seen seen;
    ~Strip()
    {
        if (seen.drawn) g_object_unref(seen.drawn);
    }
};

Strip* StripOf(GtkWidget* widget) { return static_cast<Strip*>(g_object_get_data(G_OBJECT(widget), "kvx-strip")); }

ui::CTabCtrl* TabOf(platform::HWND window) { return dynamic_cast<ui::CTabCtrl*>(ui::CWnd::FromHandle(window)); }

bool OfOtherThread(const Strip* s) { return s->mirror->RemoteSide() != nullptr; }

std::string Signature(const ui::CTabCtrl& tab)
{
    const platform::Rect r = tab.GetWindowRect();
    std::string out = std::to_string(r.Width()) + 'x' + std::to_string(r.Height()) + ':' +
                      std::to_string(tab.GetCurSel()) + (tab.IsWindowEnabled() ? "e" : "d");
    for (int i = 0; i < tab.GetItemCount(); ++i) out += '\x1f' + tab.GetItemText(i);
    return out;
}

// Reads the control; its picture is made again when it changed (always,
// with redraw).
void Read(Strip* s, bool redraw)
{
    ui::CTabCtrl* tab = TabOf(s->window);
    Seen& v = s->seen;
    v.valid = tab != nullptr;
    if (!tab) return;
    std::string signature = Signature(*tab);
    v.rect = tab->GetWindowRect();
    v.rows = tab->RowCount();
    v.sel = tab->GetCurSel();
    v.items.clear();
    for (int i = 0; i < tab->GetItemCount(); ++i) v.items.push_back(tab->GetItemRect(i));
    if (!redraw && v.drawn && signature == v.signature) return;
    v.signature = std::move(signature);
    if (v.drawn) g_object_unref(v.drawn);
    // The dialog's face shows through the page and beside the tabs: only
    // the tabs and the page's frame are the layer's.
    v.drawn = ClearPixbuf(v.rect.Width(), v.rect.Height(), [tab](ui::DrawContext& dc) { ui::PaintControl(*tab, dc); });
}

// What the handlers work from: the control now, or for another thread's
// dialog what the last sync read.
const Seen& Look(Strip* s, bool redraw = false)
{
    if (!OfOtherThread(s)) Read(s, redraw);
    return s->seen;
}

gboolean OnDraw(GtkWidget* widget, cairo_t* cr, gpointer)
{
    Strip* s = StripOf(widget);
    const Seen& v = Look(s, true);
    if (!v.valid || !v.drawn) return FALSE;
    GdkPixbuf* drawn = v.drawn;
    const platform::Rect r = v.rect;
    const double scale = Scale();
    const int pageTop = v.rows * ui::CTabCtrl::kTabHeight + 1;
    cairo_save(cr);
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
    cairo_rectangle(cr, 0, 0, r.Width() * scale, r.Height() * scale);
    if (r.Width() > 2 && r.Height() > pageTop + 1)
        cairo_rectangle(cr, scale, pageTop * scale, (r.Width() - 2) * scale, (r.Height() - pageTop - 1) * scale);
    cairo_clip(cr);
    gdk_cairo_set_source_pixbuf(cr, drawn, 0, 0);
    cairo_paint(cr);
    cairo_restore(cr);
    if (gtk_widget_has_focus(widget) && v.sel >= 0 && v.sel < static_cast<int>(v.items.size())) {
        // The keyboard's place: a dotted frame inside the chosen tab.
        const platform::Rect t = v.items[v.sel];
        const double dash[] = {scale, scale};
        cairo_set_dash(cr, dash, 2, 0);
        cairo_set_line_width(cr, 1);
        cairo_set_source_rgb(cr, 0, 0, 0);
        cairo_rectangle(cr, std::floor((t.left + 3) * scale) + 0.5, std::floor((t.top + 3) * scale) + 0.5,
                        std::floor((t.Width() - 7) * scale), std::floor((t.Height() - 5) * scale));
        cairo_stroke(cr);
    }
    return TRUE;
}

void Choose(Strip* s, int index)
{
    // Keys pressed before the control's thread chose go on from there.
    s->seen.sel = index;
    s->mirror->Act([window = s->window, index] {
        if (ui::CTabCtrl* tab = TabOf(window)) tab->Choose(index);
    });
}

gboolean OnPressed(GtkWidget* widget, GdkEventButton* event, gpointer)
{
    Strip* s = StripOf(widget);
    const Seen& v = Look(s);
    if (!v.valid || event->button != 1 || event->type != GDK_BUTTON_PRESS) return FALSE;
    const ui::Point at{static_cast<int>(event->x / Scale()), static_cast<int>(event->y / Scale())};
    for (int i = 0; i < static_cast<int>(v.items.size()); ++i) {
        if (!ui::PtInRect(v.items[i], at)) continue;
        gtk_widget_grab_focus(widget);
        Choose(s, i);
        return TRUE;
    }
    return FALSE;
}

gboolean OnKey(GtkWidget* widget, GdkEventKey* event, gpointer)
{
    Strip* s = StripOf(widget);
    const Seen& v = Look(s);
    const int count = static_cast<int>(v.items.size());
    if (!v.valid || count == 0) return FALSE;
    const int sel = v.sel;
    int next = sel;
    switch (event->keyval) {
    case GDK_KEY_Left: next = sel - 1; break;
    case GDK_KEY_Right: next = sel + 1; break;
    case GDK_KEY_Home: next = 0; break;
    case GDK_KEY_End: next = count - 1; break;
    default: return FALSE;
    }
    if (next >= 0 && next < count && next != sel) Choose(s, next);
    gtk_widget_queue_draw(widget);
    return TRUE;
}

}  // namespace

GtkWidget* NewTabStrip(Mirror& mirror, platform::HWND tab)
{
    GtkWidget* area = gtk_drawing_area_new();
    auto* s = new Strip;
    s->mirror = &mirror;
    s->window = tab;
    g_object_set_data_full(G_OBJECT(area), "kvx-strip", s, +[](gpointer p) { delete static_cast<Strip*>(p); });
    gtk_widget_set_can_focus(area, TRUE);
    gtk_widget_add_events(area, GDK_BUTTON_PRESS_MASK | GDK_KEY_PRESS_MASK);
    g_signal_connect(area, "draw", G_CALLBACK(OnDraw), nullptr);
    g_signal_connect(area, "button-press-event", G_CALLBACK(OnPressed), nullptr);
    g_signal_connect(area, "key-press-event", G_CALLBACK(OnKey), nullptr);
    auto redraw = +[](GtkWidget* w, GdkEvent*, gpointer) -> gboolean {
        gtk_widget_queue_draw(w);
        return FALSE;
    };
    g_signal_connect(area, "focus-in-event", G_CALLBACK(redraw), nullptr);
    g_signal_connect(area, "focus-out-event", G_CALLBACK(redraw), nullptr);
    return area;
}

void SyncTabStrip(GtkWidget* strip)
{
    Strip* s = StripOf(strip);
    const std::string before = s->seen.signature;
    const int sel = s->seen.sel;
    Read(s, false);
    if (s->seen.signature != before || s->seen.sel != sel) gtk_widget_queue_draw(strip);
}

}  // namespace kvxgtk
