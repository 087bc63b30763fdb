// Marker records, mapping and labelled dots of the analysis plots.
#include "simulator/plots/plotmarkers.h"

#include <algorithm>
#include <cmath>
#include <compare>
#include <cstdlib>
#include <cstdio>
#include <functional>
#include <limits>
#include <optional>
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

namespace {

void DrawDisc(draw::DeviceContext& dc, int x, int y)
{
    draw::HGDIOBJ old = dc.SelectObject(draw::CreateSolidBrush(0));
    dc.Ellipse(x - 2, y - 2, x + 3, y + 3);
    dc.SelectObject(old);
}

draw::Rect DotPlace(int x, int y, bool wholeDot)
{
    return wholeDot ? draw::Rect{x - 2, y - 2, x + 3, y + 3} : draw::Rect{x, y, x + 3, y + 3};
}

}  // namespace

void MarkerPainter::Dot(int x, int y, bool wholeDot)
{
    DrawDisc(dc, x, y);
    occupied.push_back(DotPlace(x, y, wholeDot));
    dots.push_back({x, y});
}

namespace {

// A line's pixels in short pieces, so a label may sit close beside the line
// but never across it.
void AppendLinePieces(std::vector<draw::Rect>& out, const std::vector<draw::Point>& points)
{
    constexpr int kPiece = 4;
    if (points.size() == 1) out.push_back({points[0].x, points[0].y, points[0].x + 1, points[0].y + 1});
    for (std::size_t i = 0; i + 1 < points.size(); ++i) {
        const draw::Point a = points[i], b = points[i + 1];
        const int dx = b.x - a.x, dy = b.y - a.y;
        const int n = std::max(1, (std::max(std::abs(dx), std::abs(dy)) + kPiece - 1) / kPiece);
        draw::Point p = a;
        for (int k = 1; k <= n; ++k) {
            const draw::Point q{a.x + RoundPixel(double(dx) * k / n), a.y + RoundPixel(double(dy) * k / n)};
            out.push_back({std::min(p.x, q.x), std::min(p.y, q.y), std::max(p.x, q.x) + 1, std::max(p.y, q.y) + 1});
            p = q;
        }
    }
}

}  // namespace

void MarkerPainter::OccupyPolyline(const std::vector<draw::Point>& points) { AppendLinePieces(occupied, points); }

void MarkerPainter::PreferOffPolyline(const std::vector<draw::Point>& points) { AppendLinePieces(avoided, points); }

void MarkerPainter::PreferOffEllipse(const draw::Rect& box)
{
    const double cx = (box.left + box.right) / 2.0, cy = (box.top + box.bottom) / 2.0;
    const double rx = std::fabs(box.right - box.left) / 2.0, ry = std::fabs(box.bottom - box.top) / 2.0;
    // Only the part near the plot area matters; far-off circles of a zoomed
    // diagram would otherwise take millions of points.
    if (cx + rx < area.left - 8 || cx - rx > area.right + 8 || cy + ry < area.top - 8 || cy - ry > area.bottom + 8)
        return;
    const int n = std::clamp(static_cast<int>((rx + ry) * 2), 16, 8192);
    std::vector<draw::Point> points;
    for (int k = 0; k <= n; ++k) {
        const double t = 6.283185307179586 * k / n;
        const draw::Point p{RoundPixel(cx + rx * std::cos(t)), RoundPixel(cy + ry * std::sin(t))};
        const bool near = p.x >= area.left - 8 && p.x <= area.right + 8 && p.y >= area.top - 8 && p.y <= area.bottom + 8;
        if (near) points.push_back(p);
        if ((!near || k == n) && !points.empty()) {
            PreferOffPolyline(points);
            points.clear();
        }
    }
}

void MarkerPainter::KeepSideOf(const draw::Rect& band)
{
    occupied.push_back(band);
    sides.push_back(band);
}

draw::Size MarkerPainter::Extent(const std::string& text) const { return ref.GetTextExtent(text); }

namespace {

// Whether the rectangle lies on its dots' side of every reference line
// (bands across the area); dots on a line, or on both sides of it, bind none.
bool OnSides(const std::vector<draw::Rect>& sides, const std::vector<draw::Point>& own, const draw::Rect& r)
{
    if (own.empty()) return true;
    for (const draw::Rect& band : sides) {
        const bool across = band.right - band.left >= band.bottom - band.top;
        const int at = across ? (band.top + band.bottom - 1) / 2 : (band.left + band.right - 1) / 2;
        constexpr int kOnLine = 2;
        const bool before = std::all_of(own.begin(), own.end(), [&](draw::Point p) { return (across ? p.y : p.x) < at - kOnLine; });
        const bool after = std::all_of(own.begin(), own.end(), [&](draw::Point p) { return (across ? p.y : p.x) > at + kOnLine; });
        if ((before && (across ? r.bottom : r.right) > at) || (after && (across ? r.top : r.left) <= at)) return false;
    }
    return true;
}

bool SharesDot(const std::vector<draw::Point>& a, const std::vector<draw::Point>& b)
{
    return std::any_of(a.begin(), a.end(), [&](draw::Point p) { return std::find(b.begin(), b.end(), p) != b.end(); });
}

// Whether another label stands between a label and its dots: across the
// straight way from its nearest dot to the nearest point of the label. A
// label read past another one stands by that one's dot, not its own.
bool Obstructed(const draw::Rect& r, const std::vector<draw::Point>& own, const std::vector<draw::Rect>& others)
{
    if (own.empty() || others.empty()) return false;
    draw::Point from = own[0];
    long long nearest = -1;
    for (draw::Point p : own) {
        const long long dx = std::max({r.left - p.x, 0, p.x - r.right}), dy = std::max({r.top - p.y, 0, p.y - r.bottom});
        if (nearest < 0 || dx * dx + dy * dy < nearest) nearest = dx * dx + dy * dy, from = p;
    }
    const draw::Point to{std::clamp(from.x, r.left, r.right), std::clamp(from.y, r.top, r.bottom)};
    const int steps = std::max(std::abs(to.x - from.x), std::abs(to.y - from.y));
    for (int k = 0; k <= steps; ++k) {
        const int x = from.x + (steps ? static_cast<int>(std::lround(static_cast<double>(to.x - from.x) * k / steps)) : 0);
        const int y = from.y + (steps ? static_cast<int>(std::lround(static_cast<double>(to.y - from.y) * k / steps)) : 0);
        for (const draw::Rect& o : others)
            if (o != r && x > o.left && x < o.right && y > o.top && y < o.bottom) return true;
    }
    return false;
}

// The free place for a label nearest to its anchor (the start rectangle's
// top-left corner, the marker's dot), or to its dot when it has one dot:
// nearest by the distance from there to the label's rectangle, ties going
// to the place whose corner is nearest the anchor. The circles of the plain placement move the label's
// corner, so a wide label beside a falling curve landed tens of pixels
// away although a place right next to its dot was free. A place that also
// keeps off the avoided lines is taken when it is at most `window` pixels
// farther than the nearest free one. A label never shares rows with one
// placed before: two labels on one row read as one line even with a few
// text heights between them, and a place farther along the row only pushes
// the two to the plot's ends, so the label goes to another row instead.
// A label with dots of its own (own) must not read as another marker's
// (others; a dot on the same pixel as its own is the same place): it goes
// where it is a text height nearer its own dots than any other, or else at
// least `margin` pixels nearer, within the same window; the nearest free
// place only when no free place is nearer its own dots at all. Before
// both, a label keeps to its dots' side of every reference line (sides)
// where such a place lies within the window.
bool PlaceLabelNear(const std::vector<draw::Rect>& occupied, const std::vector<draw::Rect>& labels,
                    const std::vector<draw::Rect>& strangers, const std::vector<draw::Rect>& avoided,
                    const std::vector<draw::Rect>& sides, const std::vector<draw::Point>& own,
                    const std::vector<draw::Point>& others, draw::Rect& label, const draw::Rect& area, int margin,
                    int reach, int window)
{
    const int lineGap = std::max(margin, area.right - area.left);
    auto free = [&](const draw::Rect& r) {
        return FindOverlappingRect(occupied, r, margin) < 0 &&
               FindOverlappingRect(labels, draw::Rect{r.left - lineGap, r.top, r.right + lineGap, r.bottom}, 0) < 0;
    };
    auto clear = [&](const draw::Rect& r) { return FindOverlappingRect(avoided, r, 1) < 0; };
    auto distance = [](const draw::Rect& r, draw::Point p) {
        const double dx = std::max({r.left - p.x, 0, p.x - r.right}), dy = std::max({r.top - p.y, 0, p.y - r.bottom});
        return std::hypot(dx, dy);
    };
    const int h = label.bottom - label.top;
    auto nearestOwn = [&](const draw::Rect& r) {
        double nearest = std::numeric_limits<double>::infinity();
        for (draw::Point p : own) nearest = std::min(nearest, distance(r, p));
        return nearest;
    };
    // 2: clearly its own dots' (or no dots), 1: just, 0: another marker's.
    auto ownership = [&](const draw::Rect& r) {
        if (own.empty()) return 2;
        const double nearest = nearestOwn(r);
        double other = std::numeric_limits<double>::infinity();
        for (draw::Point q : others)
            if (std::find(own.begin(), own.end(), q) == own.end()) other = std::min(other, distance(r, q));
        return other >= nearest + h ? 2 : other >= nearest + margin ? 1 : 0;
    };
    auto onSide = [&](const draw::Rect& r) { return OnSides(sides, own, r); };
    // Within two text heights of its dots, where it reads as theirs, with
    // no label placed before between them.
    auto close = [&](const draw::Rect& r) { return own.empty() || (nearestOwn(r) <= 2 * h && !Obstructed(r, own, strangers)); };
    // Better places: on its side first, then close, then its own, then off
    // the avoided lines. A place that is its own is good enough to bound
    // the search.
    auto grade = [&](const draw::Rect& r) {
        return 12 * (onSide(r) ? 1 : 0) + 6 * (close(r) ? 1 : 0) + 2 * ownership(r) + (clear(r) ? 1 : 0);
    };
    auto enough = [](int g) { return g >= 0 && g % 6 >= 2; };
    constexpr int kBest = 23;
    if (RectInsideWithMargin(label, area, margin) && free(label) && grade(label) == kBest) return true;
    const draw::Rect start = label;
    const int w = start.right - start.left;
    const int ax = start.left, ay = start.top;
    // Ordered nearest first; the row, then the column, settle what ties remain.
    struct Candidate {
        long long distance, corner;
        int y, x;
        auto operator<=>(const Candidate&) const = default;
    };
    std::vector<Candidate> candidates;
    // A 2-pixel grid on screen-sized plots (rows 1 pixel apart, below, so
    // at most about twice as many places); on large pictures (printing at a
    // high resolution) the grid widens so that at most about 60,000 places
    // are tried, which keeps a label's search bounded in time and memory.
    constexpr double kMaxCandidates = 60000.0;
    const double places = std::max(0.0, static_cast<double>(area.right - area.left - w)) *
                          std::max(0.0, static_cast<double>(area.bottom - area.top - h));
    const int kStep = std::max(2, static_cast<int>(std::ceil(std::sqrt(places / kMaxCandidates))));
    int top = area.top + margin, left = area.left + margin, bottom = area.bottom, right = area.right;
    if (reach >= 0) {
        // Only the places whose rectangle comes within reach of the anchor.
        top = std::max(top, ay - h - reach);
        left = std::max(left, ax - w - reach);
        bottom = std::min(bottom, ay + reach + h + margin);
        right = std::min(right, ax + reach + w + margin);
    }
    // Rows one pixel apart on screen-sized plots, so that labels stacked
    // below one another keep as close as the space between them allows.
    const int rowStep = kStep == 2 ? 1 : kStep;
    for (int y = top; y + h + margin <= bottom; y += rowStep)
        for (int x = left; x + w + margin <= right; x += kStep) {
            const long long dx = std::max({x - ax, 0, ax - (x + w)}), dy = std::max({y - ay, 0, ay - (y + h)});
            const long long cx = x - ax, cy = y - ay;
            if (reach >= 0 && dx * dx + dy * dy > static_cast<long long>(reach) * reach) continue;
            // A label of one dot is read by the dot beside it, so the
            // nearness that counts is to the dot; its start place settles
            // ties. A label of a span (several dots) starts on the span.
            long long d = dx * dx + dy * dy;
            if (own.size() == 1) {
                const draw::Point p = own[0];
                const long long ox = std::max({x - p.x, 0, p.x - (x + w)}), oy = std::max({y - p.y, 0, p.y - (y + h)});
                d = ox * ox + oy * oy;
            }
            candidates.push_back({d, cx * cx + cy * cy, y, x});
        }
    // A heap hands the places out nearest first; the free one is usually
    // among the first few, so the rest are never put in order.
    std::priority_queue queue(std::greater<>{}, std::move(candidates));
    int best = -1;
    double limit = 0;
    for (; !queue.empty(); queue.pop()) {
        const Candidate& c = queue.top();
        // A text height farther still for a place on its side of the lines.
        if (enough(best) && std::sqrt(static_cast<double>(c.distance)) > limit + (best < 12 ? h : 0)) break;
        const draw::Rect r{c.x, c.y, c.x + w, c.y + h};
        if (!free(r)) continue;
        const int g = grade(r);
        if (g <= best) continue;
        if (!enough(best) && enough(g)) limit = std::sqrt(static_cast<double>(c.distance)) + window;
        best = g;
        label = r;
        if (g == kBest) return true;
    }
    return best >= 0;
}

}  // namespace

bool MarkerPainter::Place(draw::Rect& label, int reach, const std::vector<draw::Point>& own) const
{
    // Crossing a dotted line is worth a walk of about two label heights.
    const int window = 2 * (label.bottom - label.top);
    // The labels of other dots: one of them between a label and its dots
    // takes the label away from them (a dot's second label may stack
    // beyond its first).
    std::vector<draw::Rect> strangers;
    for (std::size_t i = 0; i < labels.size(); ++i)
        if (!SharesDot(labelDots[i], own)) strangers.push_back(labels[i]);
    return PlaceLabelNear(occupied, labels, strangers, avoided, sides, own, dots, label, area, 3, reach, window);
}

bool MarkerPainter::Label(const std::string& text, draw::Rect start, const std::vector<draw::Point>& own)
{
    if (!Place(start, -1, own)) return false;
    Write(text, start, own);
    return true;
}

void MarkerPainter::Write(const std::string& text, const draw::Rect& place, const std::vector<draw::Point>& own)
{
    if (hasBackground) dc.FillSolidRect(place, background);
    dc.TextOut(place.left, place.top, text);
    occupied.push_back(place);
    labels.push_back(place);
    labelDots.push_back(own);
}

std::vector<std::optional<draw::Rect>> MarkerPainter::Plan(const std::vector<std::size_t>& order)
{
    const std::vector<draw::Rect> keptOccupied = occupied, keptLabels = labels;
    const std::vector<std::vector<draw::Point>> keptLabelDots = labelDots;
    std::vector<std::optional<draw::Rect>> places(pending.size());
    for (std::size_t i : order) {
        draw::Rect r = pending[i].start;
        if (!Place(r, -1, pending[i].dots)) continue;
        places[i] = r;
        occupied.push_back(r);
        labels.push_back(r);
        labelDots.push_back(pending[i].dots);
    }
    occupied = keptOccupied;
    labels = keptLabels;
    labelDots = keptLabelDots;
    return places;
}

namespace {

// How far a label lies from its dots (from the span between them).
double DistanceToDots(const draw::Rect& r, const std::vector<draw::Point>& dots)
{
    draw::Rect span{dots[0].x, dots[0].y, dots[0].x, dots[0].y};
    for (draw::Point p : dots)
        span = {std::min(span.left, p.x), std::min(span.top, p.y), std::max(span.right, p.x), std::max(span.bottom, p.y)};
    const int dx = std::max({span.left - r.right, 0, r.left - span.right});
    const int dy = std::max({span.top - r.bottom, 0, r.top - span.bottom});
    return std::hypot(dx, dy);
}

}  // namespace

void MarkerPainter::Add(std::vector<draw::Point> markerDots, const std::string& text, draw::Rect start,
                        bool wholeDots)
{
    pending.push_back({std::move(markerDots), text, start, wholeDots});
}

void MarkerPainter::Marker(int x, int y, const std::string& text)
{
    const draw::Size s = Extent(text);
    Add({{x, y}}, text, draw::Rect{x, y, x + s.cx, y + s.cy});
}

void MarkerPainter::DrawMarkers()
{
    for (const Pending& m : pending)
        for (draw::Point p : m.dots) {
            occupied.push_back(DotPlace(p.x, p.y, m.wholeDots));
            dots.push_back(p);
        }
    // Labels placed in turn take the rows near the markers after them; when
    // that leaves a label more than two text heights from its dots (three
    // for a second label of one dot), the order that leaves out fewest
    // labels, then leaves fewest so, then nearest, is taken instead.
    std::vector<std::size_t> order(pending.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    // A label across a reference line from its dots, or with another label
    // between them, counts as far.
    struct Score {
        std::size_t left, far;
        double farness;
        auto operator<=>(const Score&) const = default;
    };
    // A second label of one dot (in the order they are added) stacks beside
    // the first; the first keeps close.
    std::vector<bool> shared(pending.size());
    for (std::size_t i = 0; i < pending.size(); ++i)
        shared[i] = std::any_of(pending.begin(), pending.begin() + static_cast<std::ptrdiff_t>(i), [&](const Pending& m) {
            return std::any_of(m.dots.begin(), m.dots.end(), [&](draw::Point p) {
                       return std::find(pending[i].dots.begin(), pending[i].dots.end(), p) != pending[i].dots.end();
                   });
        });
    auto score = [&](const std::vector<std::optional<draw::Rect>>& places) {
        Score out{0, 0, 0};
        for (std::size_t i = 0; i < places.size(); ++i) {
            if (!places[i]) {
                ++out.left;
                continue;
            }
            if (pending[i].dots.empty()) continue;
            const double d = DistanceToDots(*places[i], pending[i].dots);
            if (!OnSides(sides, pending[i].dots, *places[i])) ++out.far;
            std::vector<draw::Rect> others;
            for (std::size_t j = 0; j < places.size(); ++j)
                if (j != i && places[j] && !SharesDot(pending[j].dots, pending[i].dots)) others.push_back(*places[j]);
            const bool obstructed = Obstructed(*places[i], pending[i].dots, others);
            if (!obstructed && d <= (shared[i] ? 3 : 2) * (places[i]->bottom - places[i]->top)) continue;
            ++out.far;
            out.farness += d;
        }
        return out;
    };
    std::vector<std::optional<draw::Rect>> places = Plan(order);
    Score best = score(places);
    // Every order of a few labels (the margin markers of one plot); many
    // would take too long, and keep theirs.
    constexpr std::size_t kMostReordered = 5;
    std::vector<std::size_t> other = order;
    while (best.far > 0 && order.size() <= kMostReordered && std::next_permutation(other.begin(), other.end())) {
        std::vector<std::optional<draw::Rect>> tried = Plan(other);
        const Score s = score(tried);
        if (s < best) {
            best = s;
            places = std::move(tried);
        }
    }
    for (std::size_t i = 0; i < pending.size(); ++i) {
        for (draw::Point p : pending[i].dots) DrawDisc(dc, p.x, p.y);
        if (places[i]) Write(pending[i].text, *places[i], pending[i].dots);
    }
    pending.clear();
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
