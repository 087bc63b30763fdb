/*
 * Keeps the drawing state of a device and hands it, with every drawing call, to a surface that
 * paints, records or writes vector output. Selected objects are held twice: as handles, which go
 * back to callers, and as plain pen, brush and font values in state_, which is what surfaces
 * receive. Both must change together. Shapes are passed on in logical units; the mapping is used
 * here for clipping, text extents, pixel reads and blit origins. The functions at the end build
 * devices over images, display lists and vector surfaces.
 */
#include "platform/draw/dc.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "platform/draw/cairosurface.h"
#include "platform/draw/displaylist.h"
#include "platform/draw/rasterimage.h"
#include "platform/draw/text.h"

namespace draw {

namespace {

// Points per call: more is taken as a caller's mistake.
constexpr int kMaxPoints = 1 << 20;

Rect Normalized(Rect r)
{
    if (r.left > r.right) std::swap(r.left, r.right);
    if (r.top > r.bottom) std::swap(r.top, r.bottom);
    return r;
}

}  // namespace

// Handles and state_ are filled from the same stock objects, so drawing works before anything is
// selected.
DeviceContext::DeviceContext(std::shared_ptr<Surface> surface, DeviceKind kind, const DeviceMetrics& metrics)
    : surface_(std::move(surface)), kind_(kind), metrics_(metrics)
{
    pen_ = GetStockObject(BLACK_PEN);
    brush_ = GetStockObject(WHITE_BRUSH);
    font_ = GetStockObject(SYSTEM_FONT);
    state_.pen = pen_->pen;
    state_.brush = brush_->brush;
    state_.font = font_->font;
    printing_ = kind == DeviceKind::Printer;
}

DeviceContext::~DeviceContext() = default;

// Copies the object's values into the state that surfaces receive. A bitmap has nothing to copy,
// because SelectObject puts a new surface in place for it.
void DeviceContext::Apply(const HGDIOBJ& object)
{
    switch (object->kind) {
    case ObjectKind::Pen: state_.pen = object->pen; break;
    case ObjectKind::Brush: state_.brush = object->brush; break;
    case ObjectKind::Font: state_.font = object->font; break;
    case ObjectKind::Bitmap: break;
    }
}

HGDIOBJ DeviceContext::SelectObject(const HGDIOBJ& object)
{
    if (!object) return nullptr;
    HGDIOBJ previous;
    switch (object->kind) {
    case ObjectKind::Pen: previous = std::exchange(pen_, object); break;
    case ObjectKind::Brush: previous = std::exchange(brush_, object); break;
    case ObjectKind::Font: previous = std::exchange(font_, object); break;
    case ObjectKind::Bitmap:
        // The refusal comes before any member changes, so a failed selection leaves the device as
        // it was.
        if (kind_ != DeviceKind::Memory || !object->bitmap) return nullptr;
        previous = std::exchange(bitmap_, object);
        // Drawing now goes into the bitmap's own image, and the pixel size follows it, so
        // GetClipBox and HORZRES report the new extent. Resolution, mapping and clip stay as they
        // were.
        surface_ = std::make_shared<CairoSurface>(object->bitmap);
        metrics_.widthPixels = object->bitmap->Width();
        metrics_.heightPixels = object->bitmap->Height();
        break;
    }
    Apply(object);
    return previous;
}

HGDIOBJ DeviceContext::GetCurrentObject(ObjectKind kind) const
{
    switch (kind) {
    case ObjectKind::Pen: return pen_;
    case ObjectKind::Brush: return brush_;
    case ObjectKind::Font: return font_;
    case ObjectKind::Bitmap: return bitmap_;
    }
    return nullptr;
}

COLORREF DeviceContext::SetBkColor(COLORREF color) { return std::exchange(state_.bkColor, color & 0xFFFFFFu); }

int DeviceContext::SetBkMode(int mode)
{
    // An unknown mode returns 0 and leaves the current one in force.
    if (mode != TRANSPARENT && mode != OPAQUE) return 0;
    return std::exchange(state_.bkMode, mode);
}

COLORREF DeviceContext::SetTextColor(COLORREF color) { return std::exchange(state_.textColor, color & 0xFFFFFFu); }

unsigned DeviceContext::SetTextAlign(unsigned align) { return std::exchange(state_.textAlign, align); }

int DeviceContext::IntersectClipRect(int left, int top, int right, int bottom)
{
    // The clip is kept in device units, so later mapping changes do not move it. A mapping that
    // flips an axis swaps the edges, hence the normalizing.
    Rect r = Normalized(state_.map.ToDevice(Rect{left, top, right, bottom}));
    if (state_.clip) {
        const Rect c = *state_.clip;
        r = Rect{std::max(r.left, c.left), std::max(r.top, c.top), std::min(r.right, c.right),
                 std::min(r.bottom, c.bottom)};
        // Rectangles that do not meet collapse to zero size: 0..10 with 20..30 gives left 20 and
        // right 10, and right is raised to 20. The empty clip stays set, which differs from having
        // no clip.
        if (r.right < r.left) r.right = r.left;
        if (r.bottom < r.top) r.bottom = r.top;
    }
    state_.clip = r;
    return r.Width() > 0 && r.Height() > 0 ? SIMPLEREGION : NULLREGION;
}

int DeviceContext::SelectClipRgn(const Rect* deviceRect)
{
    if (!deviceRect) {
        state_.clip.reset();
        return SIMPLEREGION;
    }
    state_.clip = Normalized(*deviceRect);
    return state_.clip->Width() > 0 && state_.clip->Height() > 0 ? SIMPLEREGION : NULLREGION;
}

int DeviceContext::GetClipBox(Rect& logical) const
{
    // Without a clip the whole device area counts. Emptiness is judged on this device rectangle,
    // before the conversion to logical units.
    Rect device = state_.clip ? *state_.clip : Rect{0, 0, metrics_.widthPixels, metrics_.heightPixels};
    const Point a = state_.map.ToLogical(Point{device.left, device.top});
    const Point b = state_.map.ToLogical(Point{device.right, device.bottom});
    logical = Normalized(Rect{a.x, a.y, b.x, b.y});
    return device.Width() > 0 && device.Height() > 0 ? SIMPLEREGION : NULLREGION;
}

int DeviceContext::SaveDC()
{
    saved_.push_back(Saved{state_, pen_, brush_, font_, bitmap_, position_});
    // The level is the new depth, so the first save returns 1.
    return static_cast<int>(saved_.size());
}

bool DeviceContext::RestoreDC(int level)
{
    const int depth = static_cast<int>(saved_.size());
    // Negative levels count back from the newest: with three saved states, -1 becomes 3 and -3
    // becomes 1. Level 0 and anything beyond the depth are refused.
    if (level < 0) level = depth + 1 + level;
    if (level < 1 || level > depth) return false;
    Saved saved = std::move(saved_[level - 1]);
    // Drops the restored level together with all states saved after it, so those levels cannot be
    // restored again.
    saved_.resize(level - 1);
    state_ = saved.state;
    pen_ = saved.pen;
    brush_ = saved.brush;
    font_ = saved.font;
    position_ = saved.position;
    // Selecting the bitmap rebuilds the surface and the pixel size, which are not part of the
    // saved state. The state_ restored above survives, since selecting a bitmap does not touch it.
    // An unchanged bitmap keeps its surface.
    if (saved.bitmap != bitmap_ && saved.bitmap) SelectObject(saved.bitmap);
    return true;
}

int DeviceContext::SetMapMode(int mode)
{
    if (mode != MM_TEXT && mode != MM_ANISOTROPIC && mode != MM_ISOTROPIC) return 0;
    const int previous = state_.map.mode;
    state_.map.mode = mode;
    // Going to MM_TEXT replaces the whole mapping, so extents and origins set earlier are lost.
    // Switching between the other two modes keeps them.
    if (mode == MM_TEXT) state_.map = Mapping{};
    return previous;
}

Size DeviceContext::SetWindowExt(int cx, int cy)
{
    const Size previous = state_.map.windowExt;
    // Extents are ignored in MM_TEXT, and a zero on either axis rejects both values. The previous
    // extent is returned in any case, so the result does not tell whether the change took place.
    if (state_.map.mode != MM_TEXT && cx != 0 && cy != 0) state_.map.windowExt = Size{cx, cy};
    return previous;
}

Point DeviceContext::SetWindowOrg(int x, int y) { return std::exchange(state_.map.windowOrg, Point{x, y}); }

Size DeviceContext::SetViewportExt(int cx, int cy)
{
    const Size previous = state_.map.viewportExt;
    if (state_.map.mode != MM_TEXT && cx != 0 && cy != 0) state_.map.viewportExt = Size{cx, cy};
    return previous;
}

Point DeviceContext::SetViewportOrg(int x, int y) { return std::exchange(state_.map.viewportOrg, Point{x, y}); }

Point DeviceContext::MoveTo(int x, int y) { return std::exchange(position_, Point{x, y}); }

bool DeviceContext::LineTo(int x, int y)
{
    const Point to{x, y};
    // The line starts at the current position, which then moves to its end. Polyline neither uses
    // nor moves that position.
    surface_->Polyline(state_, {position_, to});
    position_ = to;
    return true;
}

bool DeviceContext::Polyline(const Point* points, int count)
{
    // Refuses a null array, a single point or more than 1048576 points before the array is read.
    if (!points || count < 2 || count > kMaxPoints) return false;
    surface_->Polyline(state_, std::vector<Point>(points, points + count));
    return true;
}

bool DeviceContext::Polygon(const Point* points, int count)
{
    if (!points || count < 2 || count > kMaxPoints) return false;
    surface_->Polygon(state_, std::vector<Point>(points, points + count));
    return true;
}

bool DeviceContext::Rectangle(int left, int top, int right, int bottom)
{
    surface_->Rectangle(state_, Rect{left, top, right, bottom});
    return true;
}

bool DeviceContext::Ellipse(int left, int top, int right, int bottom)
{
    surface_->Ellipse(state_, Rect{left, top, right, bottom});
    return true;
}

bool DeviceContext::Arc(int left, int top, int right, int bottom, int xStart, int yStart, int xEnd, int yEnd)
{
    surface_->Arc(state_, Rect{left, top, right, bottom}, Point{xStart, yStart}, Point{xEnd, yEnd});
    return true;
}

bool DeviceContext::FillRect(const Rect& rect, const HGDIOBJ& brush)
{
    if (!brush || brush->kind != ObjectKind::Brush) return false;
    // Fills with the colour of the brush passed in, not of the selected one. A null brush draws
    // nothing and still counts as success.
    if (brush->brush.style != BS_NULL) surface_->FillRect(state_, rect, brush->brush.color);
    return true;
}

void DeviceContext::FillSolidRect(const Rect& rect, COLORREF color)
{
    surface_->FillRect(state_, rect, color & 0xFFFFFFu);
}

COLORREF DeviceContext::SetPixel(int x, int y, COLORREF color)
{
    surface_->SetPixel(state_, Point{x, y}, color & 0xFFFFFFu);
    // Returns the colour asked for without its top byte, not a value read back from the surface.
    return color & 0xFFFFFFu;
}

COLORREF DeviceContext::GetPixel(int x, int y) const
{
    const RasterImage* image = Raster();
    if (!image) return CLR_INVALID;
    const Point d = state_.map.ToDevice(Point{x, y});
    return image->Pixel(d.x, d.y);
}

bool DeviceContext::TextOut(int x, int y, const std::string& text)
{
    surface_->TextOut(state_, Point{x, y}, text);
    return true;
}

Size DeviceContext::GetTextExtent(const std::string& text) const
{
    // The reference measures with its own font and mapping and may pass the call on to a reference
    // of its own. The comparison with this keeps a device set as its own reference from recursing
    // endlessly.
    if (reference_ && reference_ != this) return reference_->GetTextExtent(text);
    const double sx = std::fabs(state_.map.ScaleX());
    const double sy = std::fabs(state_.map.ScaleY());
    // Measures at the device height and scales back: at scale 2 a font height of 10 is measured at
    // 20, and a device width of 90 is reported as 45. The absolute scales keep a flipped axis from
    // changing the sign.
    const Size device = MeasureText(state_.font, state_.font.lfHeight * sy, text);
    return Size{static_cast<int>(std::lround(device.cx / sx)), static_cast<int>(std::lround(device.cy / sy))};
}

bool DeviceContext::BitBlt(int x, int y, int width, int height, const DeviceContext& source, int xSource,
                           int ySource, std::uint32_t rop)
{
    const RasterImage* image = source.Raster();
    if (!image) return false;
    if (rop != SRCCOPY && rop != SRCAND && rop != SRCPAINT && rop != SRCINVERT) return false;
    // The source origin goes through the source's mapping, while the target rectangle stays
    // logical and is passed with this device's state.
    const Point origin = source.state_.map.ToDevice(Point{xSource, ySource});
    surface_->BitBlt(state_, Rect{x, y, x + width, y + height}, *image, origin, rop);
    return true;
}

void DeviceContext::DrawDragRect(const Rect& rect, int thickness) { surface_->DrawDragRect(state_, rect, thickness); }

RasterImage* DeviceContext::Raster() const { return surface_->Raster(); }

int DeviceContext::GetDeviceCaps(int index) const
{
    switch (index) {
    case TECHNOLOGY:
        switch (kind_) {
        case DeviceKind::Metafile: return DT_METAFILE;
        case DeviceKind::Printer: return DT_RASPRINTER;
        // Screen and memory devices both answer as raster displays.
        default: return DT_RASDISPLAY;
        }
    case HORZSIZE: return metrics_.widthMm;
    case VERTSIZE: return metrics_.heightMm;
    case HORZRES: return metrics_.widthPixels;
    case VERTRES: return metrics_.heightPixels;
    case BITSPIXEL: return 32;
    case LOGPIXELSX: return metrics_.dpiX;
    case LOGPIXELSY: return metrics_.dpiY;
    default: return 0;
    }
}

std::unique_ptr<DeviceContext> CreateImageDC(int width, int height, COLORREF background)
{
    if (width < 1 || height < 1 || width > 32768 || height > 32768) return nullptr;
    auto image = std::make_shared<RasterImage>(width, height, background);
    const DeviceMetrics metrics = MetricsFor(width, height, 96);
    return std::make_unique<DeviceContext>(std::make_shared<CairoSurface>(image), DeviceKind::Memory, metrics);
}

std::unique_ptr<DeviceContext> CreateCompatibleDC(const DeviceContext* reference)
{
    DeviceMetrics metrics = reference ? reference->Metrics() : ScreenMetrics();
    // The one-pixel image gives the device a surface to draw on until a bitmap is selected.
    // Resolution and millimetre size stay those of the reference.
    auto image = std::make_shared<RasterImage>(1, 1, 0);
    metrics.widthPixels = metrics.heightPixels = 1;
    return std::make_unique<DeviceContext>(std::make_shared<CairoSurface>(image), DeviceKind::Memory, metrics);
}

HGDIOBJ CreateCompatibleBitmap(const DeviceContext*, int width, int height) { return CreateBitmap(width, height); }

std::unique_ptr<DeviceContext> CreateRecordingDC(std::shared_ptr<DisplayList> list, DeviceKind kind,
                                                 const DeviceMetrics* metrics)
{
    return std::make_unique<DeviceContext>(std::move(list), kind, metrics ? *metrics : ScreenMetrics());
}

std::unique_ptr<DeviceContext> CreateVectorDC(std::shared_ptr<CairoSurface> surface, const DeviceMetrics& metrics,
                                              DeviceKind kind)
{
    // A null surface gives a null device, so the result of CreatePdfSurface or CreateSvgSurface
    // can be passed straight in.
    if (!surface) return nullptr;
    return std::make_unique<DeviceContext>(std::move(surface), kind, metrics);
}

}  // namespace draw
