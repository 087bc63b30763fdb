#include "platform/ui/gtk/tabstrip.h"

#include <cmath>
#include <string>

#include "platform/ui/gtk/host.h"
#include "platform/ui/gtk/mirror.h"
#include "platform/ui/gtk/picture.h"
#include "platform/ui/tabctrl.h"

namespace kvxgtk {

namespace {

struct Strip {
    Mirror* mirror = nullptr;
    platform::HWND window = 0;
    std::string shown;  // what was drawn last
};

Strip* StripOf(GtkWidget* widget) { return static_cast<Strip*>(g_object_get_data(G_OBJECT(widget), "kvx-strip")); }

ui::CTabCtrl* TabOf(const Strip* s) { return s ? dynamic_cast<ui::CTabCtrl*>(ui::CWnd::FromHandle(s->window)) : nullptr; }

std::string Signature(const ui::CTabCtrl& tab)
{
    const platform::Rect r = tab.GetWindowRect();
    std::string out = std::to_string(r.Width()) + 'x' + std::to_string(r.Height()) + ':' +
                      std::to_string(tab.GetCurSel()) + (tab.IsWindowEnabled() ? "e" : "d");
    for (int i = 0; i < tab.GetItemCount(); ++i) out += '\x1f' + tab.GetItemText(i);
    return out;
}

gboolean OnDraw(GtkWidget* widget, cairo_t* cr, gpointer)
{
    Strip* s = StripOf(widget);
    ui::CTabCtrl* tab = TabOf(s);
    if (!tab) return FALSE;
    s->shown = Signature(*tab);
    const platform::Rect r = tab->GetWindowRect();
    // The dialog's face shows through the page and beside the tabs: only
    // the tabs and the page's frame are the layer's.
    GdkPixbuf* drawn = ClearPixbuf(r.Width(), r.Height(), [tab](ui::DrawContext& dc) { ui::PaintControl(*tab, dc); });
    if (!drawn) return FALSE;
    const double scale = Scale();
    const int pageTop = tab->RowCount() * ui::CTabCtrl::kTabHeight + 1;
    cairo_save(cr);
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
    cairo_rectangle(cr, 0, 0, r.Width() * scale, r.Height() * scale);
    if (r.Width() > 2 && r.Height() > pageTop + 1)
        cairo_rectangle(cr, scale, pageTop * scale, (r.Width() - 2) * scale, (r.Height() - pageTop - 1) * scale);
    cairo_clip(cr);
    gdk_cairo_set_source_pixbuf(cr, drawn, 0, 0);
    cairo_paint(cr);
    g_object_unref(drawn);
    cairo_restore(cr);
    if (gtk_widget_has_focus(widget) && tab->GetCurSel() >= 0) {
        // The keyboard's place: a dotted frame inside the chosen tab.
        const platform::Rect t = tab->GetItemRect(tab->GetCurSel());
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
    s->mirror->Act([s, index] {
        if (ui::CTabCtrl* tab = TabOf(s)) tab->Choose(index);
    });
}

gboolean OnPressed(GtkWidget* widget, GdkEventButton* event, gpointer)
{
    Strip* s = StripOf(widget);
    ui::CTabCtrl* tab = TabOf(s);
    if (!tab || event->button != 1 || event->type != GDK_BUTTON_PRESS) return FALSE;
    const ui::Point at{static_cast<int>(event->x / Scale()), static_cast<int>(event->y / Scale())};
    for (int i = 0; i < tab->GetItemCount(); ++i) {
        if (!ui::PtInRect(tab->GetItemRect(i), at)) continue;
        gtk_widget_grab_focus(widget);
        Choose(s, i);
        return TRUE;
    }
    return FALSE;
}

gboolean OnKey(GtkWidget* widget, GdkEventKey* event, gpointer)
{
    Strip* s = StripOf(widget);
    ui::CTabCtrl* tab = TabOf(s);
    if (!tab || tab->GetItemCount() == 0) return FALSE;
    const int sel = tab->GetCurSel();
    int next = sel;
    switch (event->keyval) {
    case GDK_KEY_Left: next = sel - 1; break;
    case GDK_KEY_Right: next = sel + 1; break;
    case GDK_KEY_Home: next = 0; break;
    case GDK_KEY_End: next = tab->GetItemCount() - 1; break;
    default: return FALSE;
    }
    if (next >= 0 && next < tab->GetItemCount() && next != sel) Choose(s, next);
    gtk_widget_queue_draw(widget);
    return TRUE;
}

}  // namespace

GtkWidget* NewTabStrip(Mirror& mirror, platform::HWND tab)
{
    GtkWidget* area = gtk_drawing_area_new();
    auto* s = new Strip{&mirror, tab, {}};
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
    if (ui::CTabCtrl* tab = TabOf(s); tab && Signature(*tab) != s->shown) gtk_widget_queue_draw(strip);
}

}  // namespace kvxgtk
