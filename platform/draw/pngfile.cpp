/*
 * Turns a PNG file into straight-alpha 0xAARRGGBB words. The size is taken from the header bytes
 * first, so an oversized picture is refused before cairo decodes it. Cairo then reads the file,
 * the result is painted into one known pixel format, and each pixel is divided by its alpha. On
 * failure the picture is left empty.
 */
#include "platform/draw/pngfile.h"

#include <cairo.h>

#include <algorithm>
#include <fstream>

namespace draw {

namespace {

// The size in the header chunk, which the format puts right after the
// signature.
bool PngSize(const std::string& path, std::uint32_t& width, std::uint32_t& height)
{
    std::ifstream in(path, std::ios::binary);
    // Signature (8 bytes), chunk length and type (4 each), width and height (4 each), hence the
    // offsets 16 and 20 below. A shorter file fails here.
    unsigned char head[24];
    if (!in.read(reinterpret_cast<char*>(head), sizeof head)) return false;
    static const unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    for (int i = 0; i < 8; ++i)
        if (head[i] != kSignature[i]) return false;
    const auto be32 = [&](int at) {
        // Big-endian. Each byte is widened before its shift, as a byte of 0x80 or more shifted by
        // 24 would not fit an int.
        return static_cast<std::uint32_t>(head[at]) << 24 | static_cast<std::uint32_t>(head[at + 1]) << 16 |
               static_cast<std::uint32_t>(head[at + 2]) << 8 | head[at + 3];
    };
    width = be32(16);
    height = be32(20);
    return true;
}

}  // namespace

bool ReadPngFile(const std::string& path, ArgbPicture& picture, int maxSide)
{
    picture = ArgbPicture();
    std::uint32_t width = 0, height = 0;
    if (!PngSize(path, width, height) || width < 1 || height < 1 || width > static_cast<std::uint32_t>(maxSide) ||
        height > static_cast<std::uint32_t>(maxSide))
        return false;
    cairo_surface_t* file = cairo_image_surface_create_from_png(path.c_str());
    // Cairo reports failure through an error surface, not null, so the status must be asked.
    if (cairo_surface_status(file) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(file);
        return false;
    }
    const int w = cairo_image_surface_get_width(file), h = cairo_image_surface_get_height(file);
    // Whatever format the file gave, painted into premultiplied ARGB32.
    cairo_surface_t* argb = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    cairo_t* cr = cairo_create(argb);
    cairo_set_source_surface(cr, file, 0, 0);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_destroy(file);
    cairo_surface_flush(argb);
    const bool ok = cairo_surface_status(argb) == CAIRO_STATUS_SUCCESS && w > 0 && h > 0;
    if (ok) {
        picture.width = w;
        picture.height = h;
        picture.pixels.reserve(static_cast<std::size_t>(w) * h);
        const unsigned char* data = cairo_image_surface_get_data(argb);
        const int stride = cairo_image_surface_get_stride(argb);
        for (int y = 0; y < h; ++y) {
            const auto* row = reinterpret_cast<const std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
            for (int x = 0; x < w; ++x) {
                const std::uint32_t p = row[x], a = p >> 24;
                const auto channel = [&](int shift) {
                    const std::uint32_t c = (p >> shift) & 0xFF;
                    // Undoes the premultiplication, with a / 2 added to round to nearest: c = 64
                    // at a = 128 gives (16320 + 64) / 128 = 128. At alpha 0 there is no colour to
                    // recover and the division must be skipped.
                    return a == 0 ? 0u : std::min<std::uint32_t>(255, (c * 255 + a / 2) / a);
                };
                picture.pixels.push_back(a << 24 | channel(16) << 16 | channel(8) << 8 | channel(0));
            }
        }
    }
    cairo_surface_destroy(argb);
    return ok;
}

}  // namespace draw
