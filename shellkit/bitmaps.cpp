// Pictures in the canvas, and the stretched copy of a picture.

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/draw/rasterimage.h"
#include "shellkit/canvas.h"
#include "shellkit/guardedexport.h"
#include "shellkit/shellkit.h"

namespace shellkit {

namespace {

// Draws the caller's pixel arrays on the shared canvas and makes stretched copies of them. For
// drawing, the rows become a 32-bit image that is selected into a temporary memory context and
// copied into the canvas's recording, so a canvas must be open. Stretching needs no canvas and
// fills one buffer that both stretch exports share. The exports run their work inside
// GuardedExport with 0 or null as the failure value, and sides above this limit are refused before
// pixels are read.
constexpr int kMaxSide = 32768;

// Rows are padded to whole 32-bit words: 5 pixels of 24 bits are 120 bits, which round up to 4
// words or 16 bytes. Widening before the product keeps it out of int range limits.
std::size_t Stride(int width, int bits) { return (static_cast<std::size_t>(width) * bits + 31) / 32 * 4; }

// A device-independent bitmap (rows from the top) as an image; palette
// entries and true-colour pixels have red first.
std::shared_ptr<draw::RasterImage> ToImage(int width, int height, int bits, const unsigned char* pixels,
                                           const unsigned char* palette)
{
    auto image = std::make_shared<draw::RasterImage>(width, height, 0);
    const std::size_t stride = Stride(width, bits);
    for (int y = 0; y < height; ++y) {
        const unsigned char* row = pixels + y * stride;
        std::uint32_t* to = image->Row(y);
        for (int x = 0; x < width; ++x) {
            const unsigned char* rgb;
            if (bits >= 24) {
                // With 32 bits the step is four bytes and the fourth is ignored.
                rgb = row + static_cast<std::size_t>(x) * (bits / 8);
            } else {
                const int perByte = 8 / bits;
                // The leftmost pixel sits in the highest bits of its byte. With 4 bits and x = 3,
                // perByte is 2 and the shift 0, so the low half of row[1] is the index.
                const int shift = (perByte - 1 - x % perByte) * bits;
                const int index = (row[x / perByte] >> shift) & ((1 << bits) - 1);
                // Entries are four bytes apart and the last byte is unused; the palette must reach
                // as far as the highest index in the pixels.
                rgb = palette + 4 * index;
            }
            // The alpha byte is set to opaque, so red 0x10, green 0x20, blue 0x30 become
            // 0xFF102030.
            to[x] = 0xFF000000u | (static_cast<std::uint32_t>(rgb[0]) << 16) |
                    (static_cast<std::uint32_t>(rgb[1]) << 8) | rgb[2];
        }
    }
    image->EndDirectAccess();
    return image;
}

// A null palette is acceptable only for 24 and 32 bits, where ToImage does not touch it; the
// exports below see to that.
int Draw(int x, int y, int width, int height, int bits, const void* pixels, const void* palette)
{
    Canvas& c = TheCanvas();
    if (!c.open) return 0;
    if (!pixels || width < 1 || height < 1 || width > kMaxSide || height > kMaxSide) return 0;
    auto image = ToImage(width, height, bits, static_cast<const unsigned char*>(pixels),
                         static_cast<const unsigned char*>(palette));
    auto memory = draw::CreateCompatibleDC(c.reference.get());
    draw::HGDIOBJ bitmap = std::make_shared<draw::GdiObject>();
    bitmap->kind = draw::ObjectKind::Bitmap;
    bitmap->bitmap = image;
    memory->SelectObject(bitmap);
    c.metafile->BitBlt(x, y, width, height, *memory, 0, 0, draw::SRCCOPY);
    return 1;
}

// Owned by the library: a returned pointer holds until the next stretch that gets past its checks,
// and the caller must not free it.
std::vector<unsigned char> g_stretched;

void* Stretch(const KvxRect* picture, KvxRect* source, const KvxRect* target, int bits, const void* pixels)
{
    if (bits == 1 || bits == 4 || bits == 8) return nullptr;
    if (!picture || !source || !target || !pixels || (bits != 24 && bits != 32)) return nullptr;
    const int w = picture->right - picture->left;
    const int h = picture->bottom - picture->top;
    if (w < 1 || h < 1 || w > kMaxSide || h > kMaxSide) return nullptr;
    // The caller's rectangle is changed in place. With a picture 100 wide, a source from 20 to 150
    // becomes 20 to 120.
    if (source->right - source->left > w) source->right = source->left + w;
    if (source->bottom - source->top > h) source->bottom = source->top + h;
    const int sw = source->right - source->left;
    const int sh = source->bottom - source->top;
    const int tw = target->right - target->left;
    const int th = target->bottom - target->top;
    if (sw < 1 || sh < 1 || tw < 1 || th < 1 || tw > kMaxSide || th > kMaxSide) return nullptr;
    const int bytes = bits / 8;
    const std::size_t inStride = Stride(w, bits);
    const std::size_t outStride = Stride(tw, bits);
    // Zeros remain in the row padding and in target pixels whose source lies outside the picture.
    g_stretched.assign(outStride * static_cast<std::size_t>(th), 0);
    const auto* in = static_cast<const unsigned char*>(pixels);
    for (int y = 0; y < th; ++y) {
        // Integer division repeats or skips rows without blending: 2 source rows on 4 target rows
        // give 0, 0, 1, 1. The columns below work alike.
        const long sy = source->top + static_cast<long>(y) * sh / th;
        // Limiting the size does not limit the position, so a source can still begin before or run
        // past the pixels.
        if (sy < 0 || sy >= h) continue;
        for (int x = 0; x < tw; ++x) {
            const long sx = source->left + static_cast<long>(x) * sw / tw;
            if (sx < 0 || sx >= w) continue;
            std::memcpy(&g_stretched[y * outStride + static_cast<std::size_t>(x) * bytes],
                        in + sy * inStride + static_cast<std::size_t>(sx) * bytes, bytes);
        }
    }
    return g_stretched.data();
}

}  // namespace

}  // namespace shellkit

using namespace shellkit;

extern "C" {

int DrawBitmap(int x, int y, int width, int height, int, int bitsPerPixel, const void* pixels)
{
    return GuardedExport(0, [&]() -> int {
        // True colour only: the caller's pixels have red first.
        if (bitsPerPixel != 24 && bitsPerPixel != 32) return TheCanvas().open ? 1 : 0;
        return Draw(x, y, width, height, bitsPerPixel, pixels, nullptr);
    });
}

int DrawPallettedBitmap(int x, int y, int width, int height, int bitsPerPixel, const void* pixels,
                        const void* palette)
{
    return GuardedExport(0, [&]() -> int {
        // The depth is tested before the palette, so an unsupported depth with a null palette
        // still returns 1 on an open canvas.
        if (bitsPerPixel != 1 && bitsPerPixel != 4 && bitsPerPixel != 8) return TheCanvas().open ? 1 : 0;
        if (!palette) return 0;
        return Draw(x, y, width, height, bitsPerPixel, pixels, palette);
    });
}

void* StretchBitmap(const KvxRect* picture, KvxRect* source, const KvxRect* target, int bitsPerPixel,
                    const void* pixels)
{
    // The cast gives the failure value the type void*, matching what the lambda returns.
    return GuardedExport(static_cast<void*>(nullptr), [&]() -> void* {
        return Stretch(picture, source, target, bitsPerPixel, pixels);
    });
}

void* StretchPallettedBitmap(const KvxRect* picture, KvxRect* source, const KvxRect* target, int bitsPerPixel,
                             const void* pixels)
{
    return GuardedExport(static_cast<void*>(nullptr), [&]() -> void* {
        return Stretch(picture, source, target, bitsPerPixel, pixels);
    });
}

}  // extern "C"
