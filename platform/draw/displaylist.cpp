/*
 * Records drawing calls as items and plays them back onto another surface. Each item holds a full
 * copy of the drawing state at the time of the call, so replay does not depend on the device that
 * recorded it or on earlier items. Items are played in the order they were recorded, either
 * unchanged or with a source rectangle fitted to a destination. The scaled form changes only the
 * mapping and clip of a copied state; the recorded coordinates stay logical.
 */
#include "platform/draw/displaylist.h"

#include <algorithm>
#include <cmath>

#include "platform/draw/rasterimage.h"

namespace draw {

namespace {

// Copies the state by value, so later changes on the device do not reach the item. The caller
// fills in the fields that its operation needs.
DrawItem Make(DrawOp op, const DcState& s)
{
    DrawItem item;
    item.op = op;
    item.state = s;
    return item;
}

}  // namespace

DisplayList::DisplayList() = default;
DisplayList::~DisplayList() = default;

void DisplayList::Polyline(const DcState& s, const std::vector<Point>& points)
{
    DrawItem item = Make(DrawOp::Polyline, s);
    item.points = points;
    items_.push_back(std::move(item));
}

void DisplayList::Polygon(const DcState& s, const std::vector<Point>& points)
{
    DrawItem item = Make(DrawOp::Polygon, s);
    item.points = points;
    items_.push_back(std::move(item));
}

void DisplayList::Rectangle(const DcState& s, const Rect& r)
{
    DrawItem item = Make(DrawOp::Rectangle, s);
    item.rect = r;
    items_.push_back(std::move(item));
}

void DisplayList::Ellipse(const DcState& s, const Rect& r)
{
    DrawItem item = Make(DrawOp::Ellipse, s);
    item.rect = r;
    items_.push_back(std::move(item));
}

void DisplayList::Arc(const DcState& s, const Rect& r, Point start, Point end)
{
    DrawItem item = Make(DrawOp::Arc, s);
    item.rect = r;
    // The order matters: PlayItem reads the start from index 0 and the end from index 1.
    item.points = {start, end};
    items_.push_back(std::move(item));
}

void DisplayList::FillRect(const DcState& s, const Rect& r, COLORREF color)
{
    DrawItem item = Make(DrawOp::FillRect, s);
    item.rect = r;
    item.color = color;
    items_.push_back(std::move(item));
}

void DisplayList::SetPixel(const DcState& s, Point p, COLORREF color)
{
    DrawItem item = Make(DrawOp::SetPixel, s);
    item.points = {p};
    item.color = color;
    items_.push_back(std::move(item));
}

void DisplayList::TextOut(const DcState& s, Point p, const std::string& text)
{
    DrawItem item = Make(DrawOp::Text, s);
    item.points = {p};
    item.text = text;
    items_.push_back(std::move(item));
}

void DisplayList::BitBlt(const DcState& s, const Rect& target, const RasterImage& source, Point sourceOrigin,
                         std::uint32_t rop)
{
    // Keep only the part that is copied, so later changes of the source do
    // not reach the recording.
    // No more than the source has: a wild size must not allocate a
    // picture of its own.
    const int w = std::clamp(std::abs(target.Width()), 1, source.Width());
    // A target 200 high over a source 50 high keeps 50 rows. The lower bound of 1 keeps the image
    // from being empty when the target has no height.
    const int h = std::clamp(std::abs(target.Height()), 1, source.Height());
    auto copy = std::make_shared<RasterImage>(w, h, 0);
    source.BeginDirectAccess();
    for (int y = 0; y < h; ++y) {
        const long sy = static_cast<long>(sourceOrigin.y) + y;
        // Rows and columns that fall outside the source are skipped, and their pixels in the copy
        // keep the initial 0.
        if (sy < 0 || sy >= source.Height()) continue;
        for (int x = 0; x < w; ++x) {
            const long sx = static_cast<long>(sourceOrigin.x) + x;
            if (sx >= 0 && sx < source.Width()) copy->Row(y)[x] = source.Row(static_cast<int>(sy))[sx];
        }
    }
    copy->EndDirectAccess();
    DrawItem item = Make(DrawOp::BitBlt, s);
    // The copy begins at the requested origin, so replay reads it from 0, 0 and not from the
    // original offset.
    item.points = {Point{0, 0}};
    item.rect = target;
    item.image = std::move(copy);
    item.rop = rop;
    items_.push_back(std::move(item));
}

void DisplayList::DrawDragRect(const DcState& s, const Rect& r, int thickness)
{
    DrawItem item = Make(DrawOp::DragRect, s);
    item.rect = r;
    item.thickness = thickness;
    items_.push_back(std::move(item));
}

namespace {

// Counts on the recording methods for its indexes: an arc has two points, a pixel or text one, and
// a blit an image. The state comes as a separate argument so that a scaled replay can replace the
// recorded one.
void PlayItem(const DrawItem& item, const DcState& s, Surface& target)
{
    switch (item.op) {
    case DrawOp::Polyline: target.Polyline(s, item.points); break;
    case DrawOp::Polygon: target.Polygon(s, item.points); break;
    case DrawOp::Rectangle: target.Rectangle(s, item.rect); break;
    case DrawOp::Ellipse: target.Ellipse(s, item.rect); break;
    case DrawOp::Arc: target.Arc(s, item.rect, item.points[0], item.points[1]); break;
    case DrawOp::FillRect: target.FillRect(s, item.rect, item.color); break;
    case DrawOp::SetPixel: target.SetPixel(s, item.points[0], item.color); break;
    case DrawOp::Text: target.TextOut(s, item.points[0], item.text); break;
    case DrawOp::BitBlt: target.BitBlt(s, item.rect, *item.image, item.points[0], item.rop); break;
    case DrawOp::DragRect: target.DrawDragRect(s, item.rect, item.thickness); break;
    }
}

}  // namespace

void Replay(const DisplayList& list, Surface& target)
{
    for (const DrawItem& item : list.Items()) PlayItem(item, item.state, target);
}

void Replay(const DisplayList& list, Surface& target, const Rect& source, const Rect& destination)
{
    // An empty source would mean dividing by zero below, so nothing is drawn.
    if (source.Width() == 0 || source.Height() == 0) return;
    for (const DrawItem& item : list.Items()) {
        // The recorded mapping is applied first, then the source rectangle
        // (in the list's device units) is put onto the destination.
        DcState s = item.state;
        const Mapping& m = item.state.map;
        Mapping composed;
        composed.mode = MM_ANISOTROPIC;
        const double sx = static_cast<double>(destination.Width()) / source.Width();
        const double sy = static_cast<double>(destination.Height()) / source.Height();
        // x' = ((x - wo) * vx / wx + vo - source.left) * sx + destination.left
        composed.windowOrg = m.windowOrg;
        // The scale is carried as a ratio of whole extents. With window extent 10, viewport extent
        // 20, source width 100 and destination width 50, both products are 1000, a scale of 1: the
        // recorded 2 times the fitting 0.5. In MM_TEXT the recorded scale is 1, so the two
        // rectangle sizes are enough.
        composed.windowExt = m.mode == MM_TEXT ? Size{source.Width(), source.Height()} :
                                                 Size{m.windowExt.cx * source.Width(), m.windowExt.cy * source.Height()};
        composed.viewportExt = m.mode == MM_TEXT ?
                                   Size{destination.Width(), destination.Height()} :
                                   Size{m.viewportExt.cx * destination.Width(), m.viewportExt.cy * destination.Height()};
        const int vox = m.mode == MM_TEXT ? 0 : m.viewportOrg.x;
        const int voy = m.mode == MM_TEXT ? 0 : m.viewportOrg.y;
        // The recorded viewport origin is moved and scaled like any device point: origin 30,
        // source left 10, scale 0.5 and destination left 5 give 15.
        composed.viewportOrg = Point{static_cast<int>(std::lround((vox - source.left) * sx)) + destination.left,
                                     static_cast<int>(std::lround((voy - source.top) * sy)) + destination.top};
        if (m.mode == MM_TEXT) composed.windowOrg = Point{0, 0};
        s.map = composed;
        // The clip is held in device units and does not pass through the mapping, so it needs the
        // same shift and scale here. An item without a clip stays unclipped: the source rectangle
        // sets the scale but does not cut off what lies outside it.
        if (s.clip) {
            const Rect c = *s.clip;
            s.clip = Rect{static_cast<int>(std::lround((c.left - source.left) * sx)) + destination.left,
                          static_cast<int>(std::lround((c.top - source.top) * sy)) + destination.top,
                          static_cast<int>(std::lround((c.right - source.left) * sx)) + destination.left,
                          static_cast<int>(std::lround((c.bottom - source.top) * sy)) + destination.top};
        }
        PlayItem(item, s, target);
    }
}

}  // namespace draw
