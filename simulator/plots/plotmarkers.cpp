// Marker records, mapping and labelled dots of the analysis plots.
#include "simulator/plots/plotmarkers.h"

#include <algorithm>
#include <cmath>
#include <compare>
#include <cstdlib>
#include <cstdio>
#include <functional>
#include <queue>

#include "platform/messagebox.h"
#include "simulator/plots/grid.h"
#include "simulator/plots/plot.h"

int MapToPixel(const draw::Rect& area, double minimum, double maximum, double v, bool logarithmic, bool vertical)
{
    if (logarithmic) {
        v = std::log10(v);
        minimum = std::log10(minimum);
        maximum = std::log10(maximum);
    }
    const double span = vertical ? area.bottom - area.top : area.right - area.left;
    const double offset = span * (v - minimum) / (maximum - minimum);
    // Far-off values saturate rather than overflow the pixel type.
    const double clamped = std::isfinite(offset) ? std::fmax(-1e9, std::fmin(1e9, offset)) : (offset > 0 ? 1e9 : -1e9);
    const int pixel = RoundPixel(clamped);
    return vertical ? area.bottom - pixel : area.left + pixel;
}

draw::LOGFONT MarkerFontDescription()
{
    draw::LOGFONT f;
    f.lfHeight = 12;
    f.lfWeight = 400;
    f.lfCharSet = 0;
    f.lfPitchAndFamily = 0x22;  // variable pitch, swiss family
    draw::SetFaceName(f, "Arial");
    return f;
}

draw::HGDIOBJ CreateMarkerFont()
{
    draw::HGDIOBJ font = draw::CreateFontIndirect(MarkerFontDescription());
    if (!font) platform::MessageBox("Failed to create a good font", "", platform::MB_OK);
    return font;
}

MarkerPainter::MarkerPainter(draw::DeviceContext& target, const draw::DeviceContext* reference,
                             const draw::HGDIOBJ& font, const draw::Rect& plotArea)
    : dc(target), ref(reference ? *reference : target), area(plotArea)
{
    oldMode = dc.SetBkMode(draw::TRANSPARENT);
    if (font) {
        oldFont = dc.SelectObject(font);
        if (&ref != &dc) oldRefFont = const_cast<draw::DeviceContext&>(ref).SelectObject(font);
    }
}

MarkerPainter::~MarkerPainter()
{
    if (oldFont) dc.SelectObject(oldFont);
    if (oldRefFont) const_cast<draw::DeviceContext&>(ref).SelectObject(oldRefFont);
    dc.SetBkMode(draw::OPAQUE);
    (void)oldMode;
}

void MarkerPainter::Dot(int x, int y, bool wholeDot)
{
    draw::HGDIOBJ old = dc.SelectObject(draw::CreateSolidBrush(0));
    dc.Ellipse(x - 2, y - 2, x + 3, y + 3);
    dc.SelectObject(old);
    occupied.push_back(wholeDot ? draw::Rect{x - 2, y - 2, x + 3, y + 3} : draw::Rect{x, y, x + 3, y + 3});
}

void MarkerPainter::OccupyPolyline(const std::vector<draw::Point>& points)
{
    constexpr int kPiece = 4;
    if (points.size() == 1) occupied.push_back({points[0].x, points[0].y, points[0].x + 1, points[0].y + 1});
    for (std::size_t i = 0; i + 1 < points.size(); ++i) {
        const draw::Point a = points[i], b = points[i + 1];
        const int dx = b.x - a.x, dy = b.y - a.y;
        const int n = std::max(1, (std::max(std::abs(dx), std::abs(dy)) + kPiece - 1) / kPiece);
        draw::Point p = a;
        for (int k = 1; k <= n; ++k) {
            const draw::Point q{a.x + RoundPixel(double(dx) * k / n), a.y + RoundPixel(double(dy) * k / n)};
            occupied.push_back({std::min(p.x, q.x), std::min(p.y, q.y), std::max(p.x, q.x) + 1, std::max(p.y, q.y) + 1});
            p = q;
        }
    }
}

draw::Size MarkerPainter::Extent(const std::string& text) const { return ref.GetTextExtent(text); }

namespace {

// The free place for a label nearest to its anchor (the start rectangle's
// top-left corner, the marker's dot): nearest by the distance from the
// anchor to the label's rectangle, ties going to the place whose corner is
// nearest the anchor. The circles of the plain placement move the label's
// corner, so a wide label beside a falling curve landed tens of pixels
// away although a place right next to its dot was free.
bool PlaceLabelNear(const std::vector<draw::Rect>& occupied, draw::Rect& label, const draw::Rect& area, int margin)
{
    if (FindOverlappingRect(occupied, label, margin) < 0 && RectInsideWithMargin(label, area, margin)) return true;
    const draw::Rect start = label;
    const int w = start.right - start.left, h = start.bottom - start.top;
    const int ax = start.left, ay = start.top;
    // Ordered nearest first; the row, then the column, settle what ties remain.
    struct Candidate {
        long long distance, corner;
        int y, x;
        auto operator<=>(const Candidate&) const = default;
    };
    std::vector<Candidate> candidates;
    // A 2-pixel grid on screen-sized plots; on large pictures (printing at a
    // high resolution) the grid widens so that at most about 60,000 places
    // are tried, which keeps a label's search bounded in time and memory.
    constexpr double kMaxCandidates = 60000.0;
    const double places = std::max(0.0, static_cast<double>(area.right - area.left - w)) *
                          std::max(0.0, static_cast<double>(area.bottom - area.top - h));
    const int kStep = std::max(2, static_cast<int>(std::ceil(std::sqrt(places / kMaxCandidates))));
    for (int y = area.top + margin; y + h + margin <= area.bottom; y += kStep)
        for (int x = area.left + margin; x + w + margin <= area.right; x += kStep) {
            const long long dx = std::max({x - ax, 0, ax - (x + w)}), dy = std::max({y - ay, 0, ay - (y + h)});
            const long long cx = x - ax, cy = y - ay;
            candidates.push_back({dx * dx + dy * dy, cx * cx + cy * cy, y, x});
        }
    // A heap hands the places out nearest first; the free one is usually
    // among the first few, so the rest are never put in order.
    std::priority_queue queue(std::greater<>{}, std::move(candidates));
    for (; !queue.empty(); queue.pop()) {
        const Candidate& c = queue.top();
        const draw::Rect r{c.x, c.y, c.x + w, c.y + h};
        if (FindOverlappingRect(occupied, r, margin) < 0) {
            label = r;
            return true;
        }
    }
    return false;
}

}  // namespace

bool MarkerPainter::Label(const std::string& text, draw::Rect start)
{
    if (!PlaceLabelNear(occupied, start, area, 3)) return false;
    dc.TextOut(start.left, start.top, text);
    occupied.push_back(start);
    return true;
}

void MarkerPainter::Marker(int x, int y, const std::string& text)
{
    Dot(x, y);
    const draw::Size s = Extent(text);
    Label(text, draw::Rect{x, y, x + s.cx, y + s.cy});
}

void MarkerPainter::MarkerWithin(const Axis& x, double xValue, bool xLog, const Axis& y, double yValue, bool yLog,
                                 const std::string& text)
{
    if (!StrictlyBetween(xValue, x.GetMinimum(), x.GetMaximum()) ||
        !StrictlyBetween(yValue, y.GetMinimum(), y.GetMaximum()))
        return;
    Marker(MapX(area, x, xValue, xLog), MapY(area, y, yValue, yLog), text);
}

std::string FormatLabel(const char* format, double a, double b)
{
    char text[128];
    std::snprintf(text, sizeof text, format, a, b);
    return text;
}

std::string FormatLabel(const char* format, double a)
{
    char text[128];
    std::snprintf(text, sizeof text, format, a);
    return text;
}

AreaClip::AreaClip(draw::DeviceContext& target, const draw::DeviceContext* reference, const draw::Rect& a)
    : dc(target), ref(reference && reference != &target ? const_cast<draw::DeviceContext*>(reference) : nullptr)
{
    savedDc = dc.SaveDC();
    dc.IntersectClipRect(a.left, a.top, a.right, a.bottom);
    if (ref) {
        savedRef = ref->SaveDC();
        ref->IntersectClipRect(a.left, a.top, a.right, a.bottom);
    }
}

AreaClip::~AreaClip()
{
    dc.RestoreDC(savedDc);
    if (ref) ref->RestoreDC(savedRef);
}
