/*
 * Draws lines, shapes, text and pictures either into a RasterImage or onto a cairo vector surface
 * such as PDF or SVG; image_ being set tells the two apart. The drawing methods map logical
 * coordinates to device pixels through the DcState, and cairo work runs between Begin and End,
 * which confine clip and settings to that one call. On raster targets thin straight lines, single
 * pixels, picture copies and drag frames bypass cairo and write pixels directly, so they apply the
 * clip themselves through DeviceBounds. Finish ends the output, and drawing calls after it do
 * nothing.
 */
#include "platform/draw/cairosurface.h"

#include <cairo-pdf.h>
#include <cairo-svg.h>
#include <cairo.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>

#include "platform/draw/rasterimage.h"
#include "platform/draw/text.h"

namespace draw {

namespace {

constexpr double kPi = 3.14159265358979323846;

// On/off runs of the cosmetic pen styles, in pixels.
std::vector<int> DashPattern(int style)
{
    // Even positions are drawn and odd ones are gaps, so each list needs an even length to repeat
    // properly. An empty list means a solid line.
    switch (style) {
    case PS_DASH: return {18, 6};
    case PS_DOT: return {3, 3};
    case PS_DASHDOT: return {9, 6, 3, 6};
    case PS_DASHDOTDOT: return {9, 3, 3, 3, 3, 3};
    default: return {};
    }
}

Rect Normalized(Rect r)
{
    // Mapping can leave the edges in either order, and the size checks and loops below need left
    // <= right and top <= bottom.
    if (r.left > r.right) std::swap(r.left, r.right);
    if (r.top > r.bottom) std::swap(r.top, r.bottom);
    return r;
}

Rect Intersect(const Rect& a, const Rect& b)
{
    Rect r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
    // Areas that do not meet collapse to an empty rectangle instead of a negative one: x ranges 0
    // to 10 and 20 to 30 give left 20 and right 20.
    if (r.right < r.left) r.right = r.left;
    if (r.bottom < r.top) r.bottom = r.top;
    return r;
}

// Right and bottom are exclusive, so a rectangle of the image's size admits exactly its valid rows
// and columns.
bool Contains(const Rect& r, int x, int y) { return x >= r.left && x < r.right && y >= r.top && y < r.bottom; }

// Pixel coordinates are limited so that a wild coordinate cannot make a
// line loop for ever.
constexpr long kCoordLimit = 1 << 24;

long Clamp(long v) { return std::clamp(v, -kCoordLimit, kCoordLimit); }

}  // namespace

// The image must not be null. The surface shares ownership, so the pixels outlive the cairo
// context drawing on them.
CairoSurface::CairoSurface(std::shared_ptr<RasterImage> image) : image_(std::move(image))
{
    cr_ = cairo_create(image_->CairoSurface());
}

// Takes over the caller's reference to the surface and releases it in the destructor. The scale
// lets callers draw in pixels while cairo counts 72 points to the inch: at 300 dpi, 300 units come
// out as 72 points. A dpi of zero or less counts as 72.
CairoSurface::CairoSurface(cairo_surface_t* vector, int dpi) : vector_(vector), antialias_(true)
{
    cr_ = cairo_create(vector_);
    const double scale = 72.0 / (dpi > 0 ? dpi : 72);
    cairo_scale(cr_, scale, scale);
}

CairoSurface::~CairoSurface()
{
    // Output is completed before the context and surface are released; after an earlier explicit
    // Finish this does nothing.
    Finish();
    if (cr_) cairo_destroy(cr_);
    if (vector_) cairo_surface_destroy(vector_);
}

// A cairo context keeps its first error, so one failed operation makes the drawing methods skip
// their work from then on.
bool CairoSurface::Ready() const { return cr_ && !finished_ && cairo_status(cr_) == CAIRO_STATUS_SUCCESS; }

void CairoSurface::ShowPage()
{
    if (Ready() && vector_) cairo_show_page(cr_);
}

bool CairoSurface::Finish()
{
    if (finished_ || !cr_) return !finished_ ? false : true;
    finished_ = true;
    bool ok = cairo_status(cr_) == CAIRO_STATUS_SUCCESS;
    if (vector_) {
        cairo_surface_finish(vector_);
        // The surface is asked again after finishing, because errors in writing the last output
        // show up only then.
        ok = ok && cairo_surface_status(vector_) == CAIRO_STATUS_SUCCESS;
    } else {
        // Drawing that cairo still holds back must reach the image's memory before others read it.
        cairo_surface_flush(image_->CairoSurface());
    }
    return ok;
}

Rect CairoSurface::DeviceBounds(const DcState& s) const
{
    // A vector target has no pixel size of its own, so its bounds are just the coordinate limit.
    Rect bounds{-static_cast<int>(kCoordLimit), -static_cast<int>(kCoordLimit), static_cast<int>(kCoordLimit),
                static_cast<int>(kCoordLimit)};
    if (image_) bounds = Rect{0, 0, image_->Width(), image_->Height()};
    if (s.clip) bounds = Intersect(bounds, Normalized(*s.clip));
    return bounds;
}

cairo_t* CairoSurface::Begin(const DcState& s)
{
    // Every Begin needs its End on the same path. The restore takes back the clip, dashes,
    // antialiasing and any translation or rotation, which would otherwise leak into the next call.
    cairo_save(cr_);
    if (s.clip) {
        const Rect c = Normalized(*s.clip);
        cairo_rectangle(cr_, c.left, c.top, c.Width(), c.Height());
        cairo_clip(cr_);
    }
    cairo_set_antialias(cr_, antialias_ ? CAIRO_ANTIALIAS_DEFAULT : CAIRO_ANTIALIAS_NONE);
    return cr_;
}

void CairoSurface::End() { cairo_restore(cr_); }

void CairoSurface::SetColor(COLORREF color)
{
    cairo_set_source_rgb(cr_, GetRValue(color) / 255.0, GetGValue(color) / 255.0, GetBValue(color) / 255.0);
}

int CairoSurface::DevicePenWidth(const DcState& s) const
{
    const double w = s.pen.width * std::fabs(s.map.ScaleX());
    // Widths below 1.5 pixels, zero included, become the one-pixel pen that can carry dashes. A
    // width of 3 at scale 0.5 gives 1.5 and rounds to 2. The upper limit keeps the conversion to
    // int in range.
    if (!std::isfinite(w) || w < 1.5) return 1;
    return static_cast<int>(std::min(std::round(w), 100000.0));
}

void CairoSurface::ThinPolyline(const DcState& s, const std::vector<Point>& device, bool closed)
{
    if (device.size() < 2) return;
    std::vector<Point> points = device;
    // Repeating the first point adds the closing segment. As each raster segment omits its last
    // pixel, a corner is drawn once, by the segment that starts there, while an open line leaves
    // its end point unpainted.
    if (closed) points.push_back(device.front());
    const std::vector<int> dashes = DashPattern(s.pen.style);
    if (!image_) {
        // Vector targets: a one-pixel stroke through the pixel centres.
        cairo_new_path(cr_);
        cairo_move_to(cr_, points[0].x + 0.5, points[0].y + 0.5);
        for (std::size_t i = 1; i < points.size(); ++i) cairo_line_to(cr_, points[i].x + 0.5, points[i].y + 0.5);
        if (!dashes.empty()) {
            std::vector<double> d(dashes.begin(), dashes.end());
            cairo_set_dash(cr_, d.data(), static_cast<int>(d.size()), 0);
        }
        cairo_set_line_width(cr_, 1.0);
        SetColor(s.pen.color);
        cairo_stroke(cr_);
        return;
    }
    // Raster: Bresenham segments, each without its last pixel; the dash
    // pattern runs on across the segments, gaps take the background colour
    // in opaque mode.
    const Rect bounds = DeviceBounds(s);
    const std::uint32_t ink = ToPixel(s.pen.color);
    const std::uint32_t paper = ToPixel(s.bkColor);
    std::size_t dashIndex = 0;
    int dashLeft = dashes.empty() ? 0 : dashes[0];
    image_->BeginDirectAccess();
    for (std::size_t i = 0; i + 1 < points.size(); ++i) {
        long x = Clamp(points[i].x);
        long y = Clamp(points[i].y);
        const long x1 = Clamp(points[i + 1].x);
        const long y1 = Clamp(points[i + 1].y);
        const long dx = std::labs(x1 - x);
        // dy is kept negative, so err weighs both axes in one number. From (0,0) to (3,1) err
        // starts at 2 and the pixels painted are (0,0), (1,0) and (2,1); the loop stops on
        // reaching (3,1).
        const long dy = -std::labs(y1 - y);
        const long sx = x < x1 ? 1 : -1;
        const long sy = y < y1 ? 1 : -1;
        long err = dx + dy;
        while (x != x1 || y != y1) {
            bool on = true;
            if (!dashes.empty()) {
                on = dashIndex % 2 == 0;
                // The pattern advances for pixels outside the bounds too, so clipping does not
                // shift the dashes. `on` was read before this step, so a run of 3 covers exactly 3
                // pixels.
                if (--dashLeft <= 0) {
                    dashIndex = (dashIndex + 1) % dashes.size();
                    dashLeft = dashes[dashIndex];
                }
            }
            // This check keeps the row access within the image as well as within the clip, since
            // cairo's own clip has no effect on direct writes.
            if (Contains(bounds, static_cast<int>(x), static_cast<int>(y))) {
                if (on)
                    image_->Row(static_cast<int>(y))[x] = ink;
                else if (s.bkMode == OPAQUE)
                    image_->Row(static_cast<int>(y))[x] = paper;
            }
            const long e2 = 2 * err;
            if (e2 >= dy) {
                err += dy;
                x += sx;
            }
            if (e2 <= dx) {
                err += dx;
                y += sy;
            }
        }
    }
    image_->EndDirectAccess();
}

// Strokes the current path with a pen wider than one pixel (or any pen on
// a vector target); wide pens are solid, as the classic styles are only
// for one-pixel pens.
void CairoSurface::StrokePath(const DcState& s, bool closed)
{
    if (closed) cairo_close_path(cr_);
    const int width = DevicePenWidth(s);
    // Thin pens arrive here from Ellipse and Arc; the straight-edged shapes send theirs to
    // ThinPolyline.
    if (width <= 1) {
        const std::vector<int> dashes = DashPattern(s.pen.style);
        if (!dashes.empty()) {
            std::vector<double> d(dashes.begin(), dashes.end());
            cairo_set_dash(cr_, d.data(), static_cast<int>(d.size()), 0);
        }
    }
    cairo_set_line_width(cr_, width);
    cairo_set_line_cap(cr_, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr_, CAIRO_LINE_JOIN_ROUND);
    SetColor(s.pen.color);
    cairo_stroke(cr_);
}

void CairoSurface::Polyline(const DcState& s, const std::vector<Point>& points)
{
    if (!Ready() || points.size() < 2 || s.pen.style == PS_NULL) return;
    std::vector<Point> device;
    for (const Point& p : points) device.push_back(s.map.ToDevice(p));
    Begin(s);
    if (DevicePenWidth(s) <= 1) {
        ThinPolyline(s, device, false);
    } else {
        cairo_new_path(cr_);
        // The half pixel puts the stroke's middle on the pixel centres, matching where
        // ThinPolyline paints.
        cairo_move_to(cr_, device[0].x + 0.5, device[0].y + 0.5);
        for (std::size_t i = 1; i < device.size(); ++i) cairo_line_to(cr_, device[i].x + 0.5, device[i].y + 0.5);
        StrokePath(s, false);
    }
    End();
}

void CairoSurface::Polygon(const DcState& s, const std::vector<Point>& points)
{
    if (!Ready() || points.size() < 2) return;
    std::vector<Point> device;
    for (const Point& p : points) device.push_back(s.map.ToDevice(p));
    Begin(s);
    // The inside is filled first so that the outline lies on top of it.
    if (s.brush.style != BS_NULL) {
        cairo_new_path(cr_);
        cairo_move_to(cr_, device[0].x + 0.5, device[0].y + 0.5);
        for (std::size_t i = 1; i < device.size(); ++i) cairo_line_to(cr_, device[i].x + 0.5, device[i].y + 0.5);
        cairo_close_path(cr_);
        // Where the outline crosses itself, areas enclosed an even number of times stay empty,
        // like the middle of a five-pointed star.
        cairo_set_fill_rule(cr_, CAIRO_FILL_RULE_EVEN_ODD);
        SetColor(s.brush.color);
        cairo_fill(cr_);
    }
    if (s.pen.style != PS_NULL) {
        if (DevicePenWidth(s) <= 1) {
            ThinPolyline(s, device, true);
        } else {
            cairo_new_path(cr_);
            cairo_move_to(cr_, device[0].x + 0.5, device[0].y + 0.5);
            for (std::size_t i = 1; i < device.size(); ++i)
                cairo_line_to(cr_, device[i].x + 0.5, device[i].y + 0.5);
            StrokePath(s, true);
        }
    }
    End();
}

void CairoSurface::Rectangle(const DcState& s, const Rect& logical)
{
    if (!Ready()) return;
    // A device rectangle of 10 by 5 at the origin has its outline on columns 0 to 9 and rows 0 to
    // 4. Its filling covers columns 1 to 8 and rows 1 to 3 with a pen, or columns 0 to 8 and rows
    // 0 to 3 without one.
    const Rect r = Normalized(s.map.ToDevice(logical));
    if (r.Width() < 1 || r.Height() < 1) return;
    Begin(s);
    const bool pen = s.pen.style != PS_NULL;
    if (s.brush.style != BS_NULL) {
        // Without a pen the filled area is one pixel smaller on the right
        // and at the bottom; with one the outline covers the border.
        const Rect fill = pen ? Rect{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1} :
                                Rect{r.left, r.top, r.right - 1, r.bottom - 1};
        // With a pen, a rectangle two pixels wide or high has no inside left and shows only its
        // outline.
        if (fill.Width() > 0 && fill.Height() > 0) {
            cairo_rectangle(cr_, fill.left, fill.top, fill.Width(), fill.Height());
            SetColor(s.brush.color);
            cairo_fill(cr_);
        }
    }
    if (pen) {
        if (DevicePenWidth(s) <= 1) {
            ThinPolyline(s,
                         {Point{r.left, r.top}, Point{r.right - 1, r.top}, Point{r.right - 1, r.bottom - 1},
                          Point{r.left, r.bottom - 1}},
                         true);
        } else {
            cairo_new_path(cr_);
            // The path runs through the centres of the border pixels, from 0.5 to 9.5 for a width
            // of 10, so a wide pen reaches equally far to both sides of it.
            cairo_rectangle(cr_, r.left + 0.5, r.top + 0.5, r.Width() - 1, r.Height() - 1);
            cairo_set_line_join(cr_, CAIRO_LINE_JOIN_MITER);
            StrokePath(s, false);
        }
    }
    End();
}

namespace {

// The ellipse inscribed in the pixels of r (right and bottom exclusive).
void EllipsePath(cairo_t* cr, const Rect& r, double start, double end, bool arc)
{
    const double cx = (r.left + r.right) / 2.0;
    const double cy = (r.top + r.bottom) / 2.0;
    // The radius ends at the centres of the outermost pixels: a width of 10 from 0 gives centre 5
    // and radius 4.5. The minimum keeps the scale above zero for a one-pixel size, since a zero
    // scale would put the context into a lasting error.
    const double rx = std::max((r.Width() - 1) / 2.0, 0.01);
    const double ry = std::max((r.Height() - 1) / 2.0, 0.01);
    cairo_new_path(cr);
    cairo_save(cr);
    cairo_translate(cr, cx, cy);
    cairo_scale(cr, rx, ry);
    // Decreasing angles run counterclockwise on the screen, because y grows downwards.
    if (arc)
        cairo_arc_negative(cr, 0, 0, 1, start, end);
    else
        cairo_arc(cr, 0, 0, 1, 0, 2 * kPi);
    // The scale is undone before anything is stroked, as the path keeps its shape but the pen
    // would be stretched along with it.
    cairo_restore(cr);
}

}  // namespace

void CairoSurface::Ellipse(const DcState& s, const Rect& logical)
{
    if (!Ready()) return;
    const Rect r = Normalized(s.map.ToDevice(logical));
    if (r.Width() < 1 || r.Height() < 1) return;
    Begin(s);
    if (s.brush.style != BS_NULL) {
        EllipsePath(cr_, r, 0, 0, false);
        SetColor(s.brush.color);
        cairo_fill(cr_);
    }
    if (s.pen.style != PS_NULL) {
        // Filling used up the first path, so the outline needs a new one.
        EllipsePath(cr_, r, 0, 0, false);
        StrokePath(s, true);
    }
    End();
}

void CairoSurface::Arc(const DcState& s, const Rect& logical, Point start, Point end)
{
    if (!Ready() || s.pen.style == PS_NULL) return;
    const Rect r = Normalized(s.map.ToDevice(logical));
    if (r.Width() < 1 || r.Height() < 1) return;
    const Point a = s.map.ToDevice(start);
    const Point b = s.map.ToDevice(end);
    const double cx = (r.left + r.right) / 2.0;
    const double cy = (r.top + r.bottom) / 2.0;
    const double rx = std::max(r.Width() / 2.0, 0.5);
    const double ry = std::max(r.Height() / 2.0, 0.5);
    // Parametric angles of the radials' crossings with the ellipse.
    const double t1 = std::atan2((a.y - cy) * rx, (a.x - cx) * ry);
    double t2 = std::atan2((b.y - cy) * rx, (b.x - cx) * ry);
    if (t2 == t1) t2 = t1 - 2 * kPi;  // the same radial: the whole ellipse
    Begin(s);
    EllipsePath(cr_, r, t1, t2, true);
    StrokePath(s, false);
    End();
}

void CairoSurface::FillRect(const DcState& s, const Rect& logical, COLORREF color)
{
    if (!Ready()) return;
    // Unlike Rectangle without a pen, the fill includes the last column and row: 10 by 5 device
    // pixels paint all 50. Pen and brush play no part.
    const Rect r = Normalized(s.map.ToDevice(logical));
    if (r.Width() < 1 || r.Height() < 1) return;
    Begin(s);
    cairo_rectangle(cr_, r.left, r.top, r.Width(), r.Height());
    SetColor(color);
    cairo_fill(cr_);
    End();
}

void CairoSurface::SetPixel(const DcState& s, Point p, COLORREF color)
{
    if (!Ready()) return;
    const Point d = s.map.ToDevice(p);
    if (image_) {
        // Begin is not used on this route, so the bounds check has to apply both the clip and the
        // image's edges.
        if (Contains(DeviceBounds(s), d.x, d.y)) image_->SetPixel(d.x, d.y, color);
        return;
    }
    Begin(s);
    cairo_rectangle(cr_, d.x, d.y, 1, 1);
    SetColor(color);
    cairo_fill(cr_);
    End();
}

void CairoSurface::TextOut(const DcState& s, Point p, const std::string& text)
{
    if (!Ready() || text.empty()) return;
    const Point d = s.map.ToDevice(p);
    // Only the size of the vertical scale is used, so a mapping that flips y leaves the sign of
    // lfHeight as it was.
    const double height = s.font.lfHeight * std::fabs(s.map.ScaleY());
    Begin(s);
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_antialias(options, antialias_ ? CAIRO_ANTIALIAS_GRAY : CAIRO_ANTIALIAS_NONE);
    cairo_set_font_options(cr_, options);
    cairo_font_options_destroy(options);
    PangoLayout* layout = MakeLayout(cr_, s.font, height, text);
    int w = 0;
    int h = 0;
    pango_layout_get_pixel_size(layout, &w, &h);
    double x = 0;
    double y = 0;
    // TA_CENTER serves as the mask for the horizontal choice and TA_BASELINE for the vertical one.
    // The offsets move the layout's top left corner relative to the reference point; left and top
    // alignment keep zero.
    switch (s.textAlign & TA_CENTER) {
    case TA_CENTER: x = -w / 2.0; break;
    case TA_RIGHT: x = -w; break;
    default: break;
    }
    switch (s.textAlign & TA_BASELINE) {
    case TA_BASELINE: y = -LayoutBaseline(layout); break;
    case TA_BOTTOM: y = -h; break;
    default: break;
    }
    // The origin moves to the reference point before the rotation, so the text turns about that
    // point and the alignment offsets follow the turned direction. Escapement is in tenths of a
    // degree: 900 rotates by -90 degrees, which makes the text run upwards.
    cairo_translate(cr_, d.x, d.y);
    if (s.font.lfEscapement != 0) cairo_rotate(cr_, -s.font.lfEscapement / 10.0 * kPi / 180.0);
    // Whole pixels, so raster text does not shift with half-pixel offsets.
    x = std::round(x);
    y = std::round(y);
    // The box is painted before the glyphs and in the rotated system, so it turns with the text.
    if (s.bkMode == OPAQUE) {
        cairo_rectangle(cr_, x, y, w, h);
        SetColor(s.bkColor);
        cairo_fill(cr_);
    }
    cairo_move_to(cr_, x, y);
    SetColor(s.textColor);
    pango_cairo_show_layout(cr_, layout);
    g_object_unref(layout);
    End();
}

void CairoSurface::BitBlt(const DcState& s, const Rect& target, const RasterImage& source, Point sourceOrigin,
                          std::uint32_t rop)
{
    if (!Ready()) return;
    const Rect d = Normalized(s.map.ToDevice(target));
    // The source area is as large as the target in logical units, one source pixel for each unit;
    // stretching comes only from the mapping to device pixels.
    const int sw = std::abs(target.Width());
    const int sh = std::abs(target.Height());
    if (d.Width() < 1 || d.Height() < 1 || sw < 1 || sh < 1) return;
    if (!image_) {
        // Vector targets can only paint the picture.
        Begin(s);
        // Clipping to the target keeps out the parts of the source that lie beyond the requested
        // area.
        cairo_rectangle(cr_, d.left, d.top, d.Width(), d.Height());
        cairo_clip(cr_);
        cairo_translate(cr_, d.left, d.top);
        cairo_scale(cr_, static_cast<double>(d.Width()) / sw, static_cast<double>(d.Height()) / sh);
        cairo_set_source_surface(cr_, source.CairoSurface(), -sourceOrigin.x, -sourceOrigin.y);
        // Nearest-pixel sampling keeps enlarged pixels hard-edged, as the raster loop below does.
        cairo_pattern_set_filter(cairo_get_source(cr_), CAIRO_FILTER_NEAREST);
        cairo_paint(cr_);
        End();
        return;
    }
    const Rect bounds = Intersect(DeviceBounds(s), d);
    source.BeginDirectAccess();
    image_->BeginDirectAccess();
    for (int y = bounds.top; y < bounds.bottom; ++y) {
        // Multiplying before dividing keeps the fraction until the end. With 10 source rows on 20
        // device rows, rows 4 and 5 both read source row 2. Offsets count from d.top, so clipping
        // does not move the picture.
        const long sy = sourceOrigin.y + static_cast<long>(y - d.top) * sh / d.Height();
        // Rows and columns outside the source leave the target pixels as they are.
        if (sy < 0 || sy >= source.Height()) continue;
        const std::uint32_t* from = source.Row(static_cast<int>(sy));
        std::uint32_t* to = image_->Row(y);
        for (int x = bounds.left; x < bounds.right; ++x) {
            const long sx = sourceOrigin.x + static_cast<long>(x - d.left) * sw / d.Width();
            if (sx < 0 || sx >= source.Width()) continue;
            // Only the colour bits are combined and the top byte is set to full afterwards; an
            // exclusive or of two opaque pixels would otherwise clear it. Any other rop copies the
            // source.
            const std::uint32_t src = from[sx] & 0xFFFFFFu;
            const std::uint32_t dst = to[x] & 0xFFFFFFu;
            std::uint32_t out = src;
            switch (rop) {
            case SRCAND: out = src & dst; break;
            case SRCPAINT: out = src | dst; break;
            case SRCINVERT: out = src ^ dst; break;
            default: break;
            }
            to[x] = 0xFF000000u | out;
        }
    }
    image_->EndDirectAccess();
}

void CairoSurface::DrawDragRect(const DcState& s, const Rect& logical, int thickness)
{
    if (!Ready() || !image_ || thickness < 1) return;
    const Rect r = Normalized(s.map.ToDevice(logical));
    const Rect bounds = Intersect(DeviceBounds(s), r);
    image_->BeginDirectAccess();
    for (int y = bounds.top; y < bounds.bottom; ++y) {
        std::uint32_t* row = image_->Row(y);
        // Rows in the top and bottom bands are handled over their whole width, the others only at
        // the sides: 10 wide with thickness 2 touches columns 0, 1, 8 and 9. The edges are
        // measured from r, not from bounds, so a clipped frame gets no false edge at the clip.
        const bool band = y < r.top + thickness || y >= r.bottom - thickness;
        for (int x = bounds.left; x < bounds.right; ++x) {
            if (!band && x >= r.left + thickness && x < r.right - thickness) continue;
            // A halftone: every other pixel, so the frame is drawn and
            // removed by the same call.
            if (((x + y) & 1) == 0) row[x] ^= 0x00FFFFFFu;
        }
    }
    image_->EndDirectAccess();
}

namespace {

std::unique_ptr<CairoSurface> OpenVector(bool pdf, const std::string& path, int widthPixels, int heightPixels,
                                         int dpi)
{
    if (widthPixels < 1 || heightPixels < 1 || dpi < 1) return nullptr;
    // cairo wants the page size in points: 2480 pixels at 300 dpi make 595.2.
    const double w = widthPixels * 72.0 / dpi;
    const double h = heightPixels * 72.0 / dpi;
    cairo_surface_t* surface =
        pdf ? cairo_pdf_surface_create(path.c_str(), w, h) : cairo_svg_surface_create(path.c_str(), w, h);
    // On failure cairo returns a surface in an error state rather than null, so the status has to
    // be asked before the surface is used.
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return nullptr;
    }
    // Ownership of the surface passes to the new object, which scales by the same dpi so that the
    // pixel size given here fills the page.
    return std::make_unique<CairoSurface>(surface, dpi);
}

}  // namespace

std::unique_ptr<CairoSurface> CreatePdfSurface(const std::string& path, int widthPixels, int heightPixels, int dpi)
{
    return OpenVector(true, path, widthPixels, heightPixels, dpi);
}

std::unique_ptr<CairoSurface> CreateSvgSurface(const std::string& path, int widthPixels, int heightPixels, int dpi)
{
    return OpenVector(false, path, widthPixels, heightPixels, dpi);
}

}  // namespace draw
