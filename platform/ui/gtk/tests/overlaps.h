#pragma once
// Whether each control's widget keeps to the place the layer gave it: GTK
// gives a widget at least its own minimum size, and some draw further
// still (a scale's thumb, shadows), while a GtkFixed lets them spill over
// whatever lies beside them. The check walks a shown window and names
// each widget that draws past its place onto the place of another control,
// each box (a list, a text, a combo box) that paints past its own, and
// each control placed past the dialog's edge.

#include <gtk/gtk.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/ui/gtk/tests/desktop.h"
#include "platform/ui/tests/layoutfaults.h"

namespace desktop {

// How far a widget may paint past its place unnoticed: the edges of a
// rounded, antialiased frame and a focus ring may reach a pixel outside,
// and the desktop's scale rounds a place by up to a pixel; anything
// further covers what its neighbour shows.
inline constexpr int kOverlapTolerance = 2;

namespace detail {

struct Placed {
    std::string name;
    GdkRectangle place;  // where the layer put it, in the window's coordinates
    GdkRectangle drawn;  // where it paints
    bool boxed = false;  // a list, tree, text or combo box: all of it lies in its place
};

// The widgets whose whole face is a box the layer sizes (lists, trees and
// list views, texts of several lines in their scrolled windows, combo
// boxes): taller or wider than their place, they run across whatever frame
// holds them, which the check of neighbours lets pass.
inline bool Boxed(GtkWidget* widget) { return GTK_IS_SCROLLED_WINDOW(widget) || GTK_IS_COMBO_BOX(widget); }

inline bool Contains(const GdkRectangle& outer, const GdkRectangle& inner)
{
    return inner.x >= outer.x && inner.y >= outer.y && inner.x + inner.width <= outer.x + outer.width &&
           inner.y + inner.height <= outer.y + outer.height;
}

inline bool Intersect(const GdkRectangle& a, const GdkRectangle& b, GdkRectangle* out)
{
    return gdk_rectangle_intersect(&a, &b, out) && out->width > 0 && out->height > 0;
}

// Where the widget really paints, in its own coordinates: drawn alone onto
// a clear surface with room around it, the box of the pixels it covered
// (GTK's clip of a widget is no guide: a scale's marks put it at the
// window's corner). Faint shadows are not counted.
inline GdkRectangle PaintedBox(GtkWidget* widget, int width, int height)
{
    constexpr int kRoom = 48;
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width + 2 * kRoom, height + 2 * kRoom);
    cairo_t* cr = cairo_create(surface);
    cairo_translate(cr, kRoom, kRoom);
    gtk_widget_draw(widget, cr);
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    int left = width + 2 * kRoom, top = height + 2 * kRoom, right = -1, bottom = -1;
    for (int y = 0; y < height + 2 * kRoom; ++y) {
        const auto* row = reinterpret_cast<const std::uint32_t*>(data + y * stride);
        for (int x = 0; x < width + 2 * kRoom; ++x) {
            if ((row[x] >> 24) < 0x80) continue;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    }
    cairo_surface_destroy(surface);
    if (right < 0) return {0, 0, 0, 0};
    return {left - kRoom, top - kRoom, right - left + 1, bottom - top + 1};
}

inline void CollectPlaced(GtkWidget* widget, GtkWidget* top, std::vector<Placed>& out)
{
    if (!gtk_widget_get_mapped(widget)) return;
    const std::string name = gtk_widget_get_name(widget);
    int width = -1, height = -1;
    gtk_widget_get_size_request(widget, &width, &height);
    int x = 0, y = 0;
    // A page draws its controls, which are looked at one by one.
    if (name.rfind("kvx-", 0) == 0 && width >= 0 && height >= 0 && !GTK_IS_FIXED(widget) &&
        gtk_widget_translate_coordinates(widget, top, 0, 0, &x, &y)) {
        GdkRectangle painted = PaintedBox(widget, gtk_widget_get_allocated_width(widget),
                                          gtk_widget_get_allocated_height(widget));
        painted.x += x;
        painted.y += y;
        out.push_back({name, {x, y, width, height}, painted, Boxed(widget)});
    }
    if (GTK_IS_CONTAINER(widget)) {
        struct Walk {
            GtkWidget* top;
            std::vector<Placed>* out;
        } walk{top, &out};
        gtk_container_forall(
            GTK_CONTAINER(widget),
            +[](GtkWidget* child, gpointer data) {
                auto* w = static_cast<Walk*>(data);
                CollectPlaced(child, w->top, *w->out);
            },
            &walk);
    }
}

// The fixed that holds the dialog's controls (below a menu bar, if any):
// its size is the dialog's.
inline GtkWidget* DialogArea(GtkWidget* widget)
{
    if (GTK_IS_FIXED(widget)) return widget;
    if (!GTK_IS_CONTAINER(widget)) return nullptr;
    GList* children = gtk_container_get_children(GTK_CONTAINER(widget));
    GtkWidget* found = nullptr;
    for (GList* l = children; l && !found; l = l->next) found = DialogArea(GTK_WIDGET(l->data));
    g_list_free(children);
    return found;
}

inline std::string Box(const GdkRectangle& r)
{
    return std::to_string(r.width) + "x" + std::to_string(r.height) + " at " + std::to_string(r.x) + "," +
           std::to_string(r.y);
}

}  // namespace detail

// The widgets of the shown window with that title that draw more than
// kOverlapTolerance pixels past their place onto another control's place,
// each as "kvx-<id> draws <w>x<h> at <x>,<y> over kvx-<id>", and the
// boxes (detail::Boxed) that paint more than that past their own place,
// over anything or nothing, as "kvx-<id> paints <w>x<h> at <x>,<y>, its
// place is <w>x<h> at <x>,<y>", and the controls placed past the dialog's
// edge, as "kvx-<id> placed <w>x<h> at <x>,<y>, past the window's edge".
inline std::vector<std::string> Overlaps(const std::string& title)
{
    return OnDesktop<std::vector<std::string>>([title] {
        std::vector<std::string> found;
        GtkWindow* window = detail::FindWindow(title);
        if (!window) return found;
        std::vector<detail::Placed> placed;
        detail::CollectPlaced(GTK_WIDGET(window), GTK_WIDGET(window), placed);
        // The dialog's own area, the tolerance given: GTK widens the window
        // for a control placed past it, which a person then sees at its edge.
        GdkRectangle inside{0, 0, 0, 0};
        if (GtkWidget* area = detail::DialogArea(GTK_WIDGET(window))) {
            gtk_widget_get_size_request(area, &inside.width, &inside.height);
            gtk_widget_translate_coordinates(area, GTK_WIDGET(window), 0, 0, &inside.x, &inside.y);
        }
        inside.x -= kOverlapTolerance;
        inside.y -= kOverlapTolerance;
        inside.width += 2 * kOverlapTolerance;
        inside.height += 2 * kOverlapTolerance;
        for (const detail::Placed& a : placed) {
            GdkRectangle allowed = a.place;
            allowed.x -= kOverlapTolerance;
            allowed.y -= kOverlapTolerance;
            allowed.width += 2 * kOverlapTolerance;
            allowed.height += 2 * kOverlapTolerance;
            if (a.boxed && !detail::Contains(allowed, a.drawn))
                found.push_back(a.name + " paints " + detail::Box(a.drawn) + ", its place is " + detail::Box(a.place));
            if (!detail::Contains(inside, a.place))
                found.push_back(a.name + " placed " + detail::Box(a.place) + ", past the window's edge");
            for (const detail::Placed& b : placed) {
                // A control placed on another (in a group box, on tabs) may draw there.
                if (&a == &b || detail::Contains(b.place, a.place)) continue;
                GdkRectangle over;
                if (!detail::Intersect(a.drawn, b.place, &over)) continue;
                // Only what lies past a's own place counts: neighbours may be
                // placed over each other on purpose.
                if (detail::Contains(allowed, over)) continue;
                found.push_back(a.name + " draws " + std::to_string(over.width) + "x" + std::to_string(over.height) +
                                " at " + std::to_string(over.x) + "," + std::to_string(over.y) + " over " + b.name);
            }
        }
        return found;
    });
}

// Every control of the window with that title within its place.
inline void ExpectNoOverlaps(const std::string& title)
{
    EXPECT_EQ(Overlaps(title), std::vector<std::string>{}) << title;
}

// The layout of the window with that title as its controls are placed
// (platform/ui/tests/layoutfaults.h): margins alike, no empty band at the
// foot, the controls of a row on one line.
inline void ExpectTidyLayout(const std::string& title)
{
    EXPECT_EQ(OnDesktop<std::vector<std::string>>([title] {
                  ui::CDialog* dialog = ui::FindDialog(title);
                  return dialog ? layoutcheck::LayoutFaults(*dialog) : std::vector<std::string>{};
              }),
              std::vector<std::string>{})
        << title;
}

#ifdef KVX_PICTURE_DIR
// The pictures of Pictures (desktop.h), every control within its place and
// the layout tidy.
inline void PicturesInPlace(const std::string& title, const std::string& name)
{
    Pictures(title, name);
    ExpectNoOverlaps(title);
    ExpectTidyLayout(title);
}
#endif

}  // namespace desktop
