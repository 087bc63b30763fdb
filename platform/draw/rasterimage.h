#pragma once
// A picture of 32-bit pixels (cairo ARGB32, always opaque), the storage of
// bitmaps, window surfaces and raster device contexts.

#include <cstdint>
#include <string>

#include "platform/draw/export.h"
#include "platform/draw/gdi.h"

typedef struct _cairo_surface cairo_surface_t;

namespace draw {

class KVX_DRAW_API RasterImage {
public:
    // Sizes below 1 are taken as 1; callers check their own limits.
    RasterImage(int width, int height, COLORREF fill = 0);
    ~RasterImage();
    RasterImage(const RasterImage&) = delete;
    RasterImage& operator=(const RasterImage&) = delete;

    int Width() const { return width_; }
    int Height() const { return height_; }
    // CLR_INVALID outside the picture.
    COLORREF Pixel(int x, int y) const;
    void SetPixel(int x, int y, COLORREF color);
    void Fill(COLORREF color);
    // The pixels as 0x00RRGGBB words, row after row (stride in words).
    std::uint32_t* Row(int y);
    const std::uint32_t* Row(int y) const;
    // Writes a PNG file; false when it cannot be written.
    // Replaces the file whole (platform/atomicfile.h): on failure the old
    // file stays, and `error` says why.
    bool SavePng(const std::string& path) const;
    bool SavePng(const std::string& path, std::string& error) const;

    // Library-internal: the cairo surface (flush before reading pixels
    // directly, mark dirty after writing them).
    cairo_surface_t* CairoSurface() const { return surface_; }
    void BeginDirectAccess() const;
    void EndDirectAccess();

private:
    cairo_surface_t* surface_;
    int width_;
    int height_;
};

KVX_DRAW_API std::uint32_t ToPixel(COLORREF color);
KVX_DRAW_API COLORREF FromPixel(std::uint32_t pixel);

}  // namespace draw
