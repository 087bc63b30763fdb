#pragma once
// The recording back end: a display list of primitives with their states,
// which tests assert on, metafiles are written from and printing replays.

#include <memory>
#include <vector>

#include "platform/draw/export.h"
#include "platform/draw/surface.h"

namespace draw {

enum class DrawOp { Polyline, Polygon, Rectangle, Ellipse, Arc, FillRect, SetPixel, Text, BitBlt, DragRect };

struct DrawItem {
    DrawOp op = DrawOp::Polyline;
    DcState state;
    std::vector<Point> points;  // polylines, polygons; arc start and end; pixel, text and blit origin
    Rect rect;
    COLORREF color = 0;         // FillRect, SetPixel
    std::string text;
    std::shared_ptr<const RasterImage> image;  // a copy of the blitted part
    std::uint32_t rop = 0;
    int thickness = 0;
};

class KVX_DRAW_API DisplayList : public Surface {
public:
    // Made and destroyed in the library, so that a program that links it on
    // first use needs none of its data (platform/lazylink/).
    DisplayList();
    ~DisplayList() override;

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

    const std::vector<DrawItem>& Items() const { return items_; }
    void Clear() { items_.clear(); }

private:
    std::vector<DrawItem> items_;
};

// Plays the items onto another surface. With a source and a target
// rectangle the picture is mapped from the one (logical units of the list)
// onto the other (device units of the target).
KVX_DRAW_API void Replay(const DisplayList& list, Surface& target);
KVX_DRAW_API void Replay(const DisplayList& list, Surface& target, const Rect& source, const Rect& destination);

}  // namespace draw
