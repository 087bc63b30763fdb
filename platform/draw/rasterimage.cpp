/*
 * Wraps a cairo ARGB32 surface whose pixels are also read and written directly. Direct writes sit
 * between BeginDirectAccess, which completes cairo's pending drawing, and EndDirectAccess, which
 * tells cairo that its pixels changed. Saving streams a PNG into an AtomicFile and commits it only
 * when cairo reports success.
 */
#include "platform/draw/rasterimage.h"

#include <cairo.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/atomicfile.h"

namespace draw {

std::uint32_t ToPixel(COLORREF color)
{
    // Red goes to bits 16 to 23 and blue to the lowest: RGB(1, 2, 3) becomes 0xFF010203. With full
    // alpha, premultiplied and plain values are the same.
    return 0xFF000000u | (static_cast<std::uint32_t>(GetRValue(color)) << 16) |
           (static_cast<std::uint32_t>(GetGValue(color)) << 8) | static_cast<std::uint32_t>(GetBValue(color));
}

COLORREF FromPixel(std::uint32_t pixel)
{
    return RGB(static_cast<int>((pixel >> 16) & 0xFF), static_cast<int>((pixel >> 8) & 0xFF),
               static_cast<int>(pixel & 0xFF));
}

RasterImage::RasterImage(int width, int height, COLORREF fill)
    : width_(std::max(width, 1)), height_(std::max(height, 1))
{
    // Created in the body because surface_ is declared before the sizes and needs them already
    // raised to at least 1.
    surface_ = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width_, height_);
    Fill(fill);
}

RasterImage::~RasterImage() { cairo_surface_destroy(surface_); }

void RasterImage::BeginDirectAccess() const { cairo_surface_flush(surface_); }

void RasterImage::EndDirectAccess() { cairo_surface_mark_dirty(surface_); }

// The row is not checked: y must be from 0 to Height() - 1. The stride is in bytes, so the offset
// is added before the cast to words.
std::uint32_t* RasterImage::Row(int y)
{
    unsigned char* data = cairo_image_surface_get_data(surface_);
    return reinterpret_cast<std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) *
                                                       cairo_image_surface_get_stride(surface_));
}

const std::uint32_t* RasterImage::Row(int y) const
{
    return const_cast<RasterImage*>(this)->Row(y);
}

COLORREF RasterImage::Pixel(int x, int y) const
{
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return CLR_INVALID;
    BeginDirectAccess();
    return FromPixel(Row(y)[x]);
}

void RasterImage::SetPixel(int x, int y, COLORREF color)
{
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
    // Done for each pixel; for many at once, one begin and end around writes through Row is
    // cheaper.
    BeginDirectAccess();
    Row(y)[x] = ToPixel(color);
    EndDirectAccess();
}

void RasterImage::Fill(COLORREF color)
{
    BeginDirectAccess();
    const std::uint32_t pixel = ToPixel(color);
    for (int y = 0; y < height_; ++y) std::fill_n(Row(y), width_, pixel);
    EndDirectAccess();
}

bool RasterImage::SavePng(const std::string& path) const
{
    std::string unused;
    return SavePng(path, unused);
}

bool RasterImage::SavePng(const std::string& path, std::string& error) const
{
    // A device or FIFO is written as it is; a file is replaced whole.
    struct stat info;
    // A path for which DescriptorNamedBy gives 0 or more goes through AtomicFile even when it is
    // no regular file.
    if (::stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode) && platform::DescriptorNamedBy(path) < 0) {
        const cairo_status_t status = cairo_surface_write_to_png(surface_, path.c_str());
        if (status != CAIRO_STATUS_SUCCESS) error = "cannot write \"" + path + "\": " + cairo_status_to_string(status);
        return status == CAIRO_STATUS_SUCCESS;
    }
    platform::AtomicFile file;
    if (!file.Open(path, error)) return false;
    const auto put = [](void* stream, const unsigned char* data, unsigned int size) {
        return std::fwrite(data, 1, size, static_cast<std::FILE*>(stream)) == size ? CAIRO_STATUS_SUCCESS
                                                                                   : CAIRO_STATUS_WRITE_ERROR;
    };
    // Cleared so that an older error is not reported as this write's; if a failed write sets none,
    // EIO stands in.
    errno = 0;
    const cairo_status_t status = cairo_surface_write_to_png_stream(surface_, put, file.Stream());
    if (status != CAIRO_STATUS_SUCCESS) {
        error = "cannot write \"" + path + "\": " +
                (status == CAIRO_STATUS_WRITE_ERROR ? std::strerror(errno ? errno : EIO) : cairo_status_to_string(status));
        return false;
    }
    return file.Commit(error);
}

}  // namespace draw
