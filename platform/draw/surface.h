#pragma once
// What a device context hands to its back end: every primitive in logical
// coordinates together with the full drawing state it is drawn with. Back
// ends: the display list (recording), cairo raster, PDF and SVG surfaces;
// metafiles are written from a display list.

#include <optional>
#include <string>
#include <vector>

#include "platform/draw/export.h"
#include "platform/draw/gdi.h"

namespace draw {

class RasterImage;

// Logical to device coordinates (MM_TEXT: the identity).
struct Mapping {
    int mode = MM_TEXT;
    Point windowOrg;
    Size windowExt{1, 1};
    Point viewportOrg;
    Size viewportExt{1, 1};

    double ScaleX() const;
    double ScaleY() const;
    // Device coordinates as doubles, and rounded half away from zero.
    double X(double x) const;
    double Y(double y) const;
    KVX_DRAW_API Point ToDevice(Point p) const;
    KVX_DRAW_API Rect ToDevice(const Rect& r) const;
    KVX_DRAW_API Point ToLogical(Point p) const;
    bool operator==(const Mapping&) const = default;
};

struct DcState {
    Pen pen;
    Brush brush;
    LOGFONT font;
    COLORREF textColor = 0;
    COLORREF bkColor = 0xFFFFFF;
    int bkMode = OPAQUE;
    unsigned textAlign = TA_LEFT | TA_TOP;
    Mapping map;
    std::optional<Rect> clip;  // device coordinates; none: the whole device
};

class KVX_DRAW_API Surface {
public:
    virtual ~Surface();
    virtual void Polyline(const DcState& s, const std::vector<Point>& points) = 0;
    virtual void Polygon(const DcState& s, const std::vector<Point>& points) = 0;
    virtual void Rectangle(const DcState& s, const Rect& r) = 0;
    virtual void Ellipse(const DcState& s, const Rect& r) = 0;
    // Counter-clockwise from the radial through start to the one through end.
    virtual void Arc(const DcState& s, const Rect& r, Point start, Point end) = 0;
    virtual void FillRect(const DcState& s, const Rect& r, COLORREF color) = 0;
    virtual void SetPixel(const DcState& s, Point p, COLORREF color) = 0;
    // UTF-8 text at the reference point given by the alignment.
    virtual void TextOut(const DcState& s, Point p, const std::string& text) = 0;
    // Copies a part of an image (source in its own pixels) to a logical
    // rectangle of the same size in device pixels.
    virtual void BitBlt(const DcState& s, const Rect& target, const RasterImage& source, Point sourceOrigin,
                        std::uint32_t rop) = 0;
    // The inverting halftone frame of a drag rectangle.
    virtual void DrawDragRect(const DcState& s, const Rect& r, int thickness) = 0;
    // The raster behind the surface, or null for vector and recording ones.
    virtual RasterImage* Raster() { return nullptr; }
};

}  // namespace draw
