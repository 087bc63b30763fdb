#pragma once
// The cairo back ends: raster on an ARGB32 image (antialiasing off by
// default, so pixels follow the classic rules: right and bottom edges of
// rectangles and ellipses exclusive, the last pixel of a line not drawn),
// and vector on a PDF or SVG surface.

#include <memory>
#include <string>

#include "platform/draw/export.h"
#include "platform/draw/surface.h"

typedef struct _cairo cairo_t;
typedef struct _cairo_surface cairo_surface_t;

namespace draw {

class KVX_DRAW_API CairoSurface : public Surface {
public:
    // Draws into the image.
    explicit CairoSurface(std::shared_ptr<RasterImage> image);
    // Draws on a vector surface (taken over), whose user units are points;
    // device units are pixels at dpi.
    CairoSurface(cairo_surface_t* vector, int dpi);
    ~CairoSurface() override;
    CairoSurface(const CairoSurface&) = delete;
    CairoSurface& operator=(const CairoSurface&) = delete;

    void SetAntialias(bool on) { antialias_ = on; }
    bool Antialias() const { return antialias_; }
    RasterImage* Raster() override { return image_.get(); }
    std::shared_ptr<RasterImage> Image() const { return image_; }
    // Vector surfaces: ends the page; finishes the file (no drawing after).
    void ShowPage();
    bool Finish();

    void Polyline(const DcState& s, const std::vector<Point>& points) override;
    void Polygon(const DcState& s, const std::vector<Point>& points) override;
    void Rectangle(const DcState& s, const Rect& r) override;
    void Ellipse(const DcState& s, const Rect& r) override;
    void Arc(const DcState& s, const Rect& r, Point start, Point end) override;
    void FillRect(const DcState& s, const Rect& r, COLORREF color) override;
    void SetPixel(const DcState& s, Point p, COLORREF color) override;
    void TextOut(const DcState& s, Point p, const std::string& text) override;
    void BitBlt(const DcState& s, const Rect& target, const RasterImage& source, Point sourceOrigin,
                std::uint32_t rop) override;
    void DrawDragRect(const DcState& s, const Rect& r, int thickness) override;

private:
    cairo_t* Begin(const DcState& s);
    void End();
    Rect DeviceBounds(const DcState& s) const;
    int DevicePenWidth(const DcState& s) const;
    void ThinPolyline(const DcState& s, const std::vector<Point>& device, bool closed);
    void StrokePath(const DcState& s, bool closed);
    void SetColor(COLORREF color);
    bool Ready() const;

    std::shared_ptr<RasterImage> image_;
    cairo_surface_t* vector_ = nullptr;
    cairo_t* cr_ = nullptr;
    bool antialias_ = false;
    bool finished_ = false;
};

// Opens a PDF or SVG surface of that size in device pixels at dpi; null
// when the file cannot be created.
KVX_DRAW_API std::unique_ptr<CairoSurface> CreatePdfSurface(const std::string& path, int widthPixels,
                                                            int heightPixels, int dpi);
KVX_DRAW_API std::unique_ptr<CairoSurface> CreateSvgSurface(const std::string& path, int widthPixels,
                                                            int heightPixels, int dpi);

}  // namespace draw
