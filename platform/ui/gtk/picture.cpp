/*
 * Converts the layer's pixels into what GTK can show, at the desktop's scale. A picture becomes a
 * cairo surface, which is painted straight into a widget or onto a clear surface that is then read
 * back as a pixbuf. Drawing code that knows no transparency gets it by being run on two grounds
 * and compared.
 */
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
    // Cairo wants a flush before its pixels are touched directly and a mark afterwards, or it may
    // use stale contents.
    cairo_surface_flush(surface);
    unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    for (int y = 0; y < picture.height; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
        for (int x = 0; x < picture.width; ++x) {
            const ui::COLORREF c = picture.Pixel(x, y);
            // Red and blue change places: 0x00332211 becomes 0xFF112233. Pixels are either opaque
            // or wholly zero, so premultiplying would change nothing.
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
    // A small scale could round a thin picture to nothing, hence at least one pixel each way.
    const int width = std::max(1, Scaled(picture.width)), height = std::max(1, Scaled(picture.height));
    cairo_surface_t* target = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    cairo_t* cr = cairo_create(target);
    PaintPicture(cr, picture);
    cairo_destroy(cr);
    // The pixbuf is a copy with straight alpha, so the surface can go.
    GdkPixbuf* pixbuf = gdk_pixbuf_get_from_surface(target, 0, 0, width, height);
    cairo_surface_destroy(target);
    return pixbuf;
}

GdkPixbuf* ClearPixbuf(int width, int height, const std::function<void(ui::DrawContext&)>& paint)
{
    // Drawn on white and on black: what differs is the ground, wholly or
    // (at a text's soft edges) in part. Per channel, on white
    // c a + 255 (1 - a), on black c a.
    const ui::WindowPicture white = ui::PictureOfDrawing(width, height, ui::RGB(255, 255, 255), paint);
    const ui::WindowPicture black = ui::PictureOfDrawing(width, height, ui::RGB(0, 0, 0), paint);
    // The loops read both pictures at the same positions, so their sizes must agree.
    if (white.width <= 0 || white.width != black.width || white.height != black.height) return nullptr;
    GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, white.width, white.height);
    guchar* px = gdk_pixbuf_get_pixels(pixbuf);
    const int stride = gdk_pixbuf_get_rowstride(pixbuf);
    for (int y = 0; y < white.height; ++y)
        for (int x = 0; x < white.width; ++x) {
            const ui::COLORREF w = white.Pixel(x, y), b = black.Pixel(x, y);
            guchar* p = px + y * stride + x * 4;
            // Starts clear and takes the most opaque channel. A pixel reading 227 on white and 100
            // on black gives 255 - 127 = 128; untouched ground, 255 and 0, gives 0.
            int alpha = 0;
            for (int shift : {0, 8, 16})
                alpha = std::max(alpha, 255 - (static_cast<int>((w >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)));
            alpha = std::clamp(alpha, 0, 255);
            for (int c = 0; c < 3; ++c) {
                const int value = static_cast<int>((b >> (8 * c)) & 0xFF);
                // Undoes the blend with black, as a pixbuf's colours are not premultiplied: 100 *
                // 255 / 128 = 199. Alpha 0 has no colour to recover and would divide by zero.
                p[c] = static_cast<guchar>(alpha ? std::min(255, value * 255 / alpha) : 0);
            }
            p[3] = static_cast<guchar>(alpha);
        }
    // The scaled pixbuf is a new one, so the unscaled one is released below.
    if (Scale() == 1.0) return pixbuf;
    GdkPixbuf* scaled =
        gdk_pixbuf_scale_simple(pixbuf, std::max(1, Scaled(white.width)), std::max(1, Scaled(white.height)), GDK_INTERP_BILINEAR);
    g_object_unref(pixbuf);
    return scaled;
}

}  // namespace kvxgtk
