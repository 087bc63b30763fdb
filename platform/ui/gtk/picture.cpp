#include "platform/ui/gtk/picture.h"

#include <algorithm>
#include <cstdint>

#include "platform/ui/gtk/host.h"

namespace kvxgtk {

namespace {

// Cairo's premultiplied ARGB of the picture's pixels.
cairo_surface_t* SurfaceOf(const ui::WindowPicture& picture)
{
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, picture.width, picture.height);
    cairo_surface_flush(surface);
    unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    for (int y = 0; y < picture.height; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
        for (int x = 0; x < picture.width; ++x) {
            const ui::COLORREF c = picture.Pixel(x, y);
            row[x] = c == ui::CLR_NONE ? 0u : 0xFF000000u | ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
        }
    }
    cairo_surface_mark_dirty(surface);
    return surface;
}

}  // namespace

bool PaintPicture(cairo_t* cr, const ui::WindowPicture& picture)
{
    if (picture.width <= 0 || picture.height <= 0) return false;
    cairo_surface_t* surface = SurfaceOf(picture);
    cairo_save(cr);
    cairo_scale(cr, Scale(), Scale());
    cairo_set_source_surface(cr, surface, 0, 0);
    cairo_paint(cr);
    cairo_restore(cr);
    cairo_surface_destroy(surface);
    return true;
}

GdkPixbuf* PixbufOf(const ui::WindowPicture& picture)
{
    if (picture.width <= 0 || picture.height <= 0) return nullptr;
    const int width = std::max(1, Scaled(picture.width)), height = std::max(1, Scaled(picture.height));
    cairo_surface_t* target = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    cairo_t* cr = cairo_create(target);
    PaintPicture(cr, picture);
    cairo_destroy(cr);
    GdkPixbuf* pixbuf = gdk_pixbuf_get_from_surface(target, 0, 0, width, height);
    cairo_surface_destroy(target);
    return pixbuf;
}

}  // namespace kvxgtk
