/*
 * Pixel geometry for polylines that may reach far outside the plot area. Clipping first adds
 * points where segments cross the lines of the rectangle's borders, if asked to, and then clamps
 * every point, so the visible part keeps its slope and the rest runs along the border. Merging
 * then drops repeated points and joins segments of equal direction; it expects clipped
 * coordinates.
 */
#include "simulator/plots/curvegeometry.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

using draw::Point;
using draw::Rect;

Point ClampPointToRect(Point p, const Rect& r)
{
    return Point{std::clamp(p.x, r.left, std::max(r.left, r.right)), std::clamp(p.y, r.top, std::max(r.top, r.bottom))};
}

namespace {

bool Inside(Point p, const Rect& r) { return p.x >= r.left && p.x <= r.right && p.y >= r.top && p.y <= r.bottom; }

// A point to insert ahead of points[before].
struct Crossing {
    Point p;
    std::size_t before;  // index of the segment's end point
};

// Ends lying exactly on c do not count, which also rules out a zero divisor in SegmentCrossings.
bool StrictlyBetween(double c, double a, double b) { return (c > a && c < b) || (c < a && c > b); }

// Coordinates may lie near +-2^31, so differences are taken in double.
void SegmentCrossings(Point P, Point Q, const Rect& r, std::size_t index, std::vector<Crossing>& out)
{
    Crossing found[4];
    int n = 0;
    const double dx = static_cast<double>(Q.x) - P.x;
    const double dy = static_cast<double>(Q.y) - P.y;
    for (int c : {r.top, r.bottom}) {
        if (!StrictlyBetween(c, P.y, Q.y)) continue;
        const double x = P.x + std::trunc((c - static_cast<double>(P.y)) / dy * dx);
        found[n++] = Crossing{Point{static_cast<int>(x), c}, index};
    }
    for (int c : {r.left, r.right}) {
        if (!StrictlyBetween(c, P.x, Q.x)) continue;
        const double y = std::trunc((c - static_cast<double>(P.x)) / dx * dy + P.y);
        found[n++] = Crossing{Point{c, static_cast<int>(y)}, index};
    }
    auto distance = [P](const Crossing& c) {
        return std::fabs(static_cast<double>(c.p.x) - P.x) + std::fabs(static_cast<double>(c.p.y) - P.y);
    };
    // Sorted by distance from P, so the crossings follow the segment towards Q.
    std::stable_sort(found, found + n, [&](const Crossing& a, const Crossing& b) { return distance(a) < distance(b); });
    out.insert(out.end(), found, found + n);
}

}  // namespace

void ClipPolylineToRect(std::vector<Point>& points, const Rect& r, bool insert)
{
    if (insert) {
        std::vector<Crossing> crossings;
        for (std::size_t i = 1; i < points.size(); ++i) {
            const Point P = points[i - 1], Q = points[i];
            if ((Inside(P, r) && Inside(Q, r)) || P == Q) continue;
            // In a 0 to 100 square, (50,50) to (250,100) crosses at (100,62) and ends clamped at
            // (100,100). Clamping alone would draw a steeper line.
            SegmentCrossings(P, Q, r, i, crossings);
        }
        if (!crossings.empty()) {
            std::vector<Point> merged;
            merged.reserve(points.size() + crossings.size());
            std::size_t c = 0;
            for (std::size_t i = 0; i < points.size(); ++i) {
                while (c < crossings.size() && crossings[c].before == i) merged.push_back(crossings[c++].p);
                merged.push_back(points[i]);
            }
            points.swap(merged);
        }
    }
    for (Point& p : points) p = ClampPointToRect(p, r);
}

namespace {

// Angle in whole milliradians, cut toward zero: (10,10) gives 785. The vertical constants match
// what atan2 would yield.
int Direction(Point from, Point to)
{
    const int dx = to.x - from.x, dy = to.y - from.y;
    if (dx == 0) return dy > 0 ? 1570 : -1570;
    return static_cast<int>(std::trunc(1000.0 * std::atan2(static_cast<double>(dy), static_cast<double>(dx))));
}

}  // namespace

// Works in place: (0,0), (5,0), (9,0), (9,4) becomes (0,0), (9,0), (9,4). A reversal has another
// direction, so turning points survive.
void MergeCollinearPoints(std::vector<Point>& points)
{
    if (points.size() < 2) return;
    std::size_t last = 1;  // the last kept point
    int direction = Direction(points[0], points[1]);
    for (std::size_t i = 2; i < points.size(); ++i) {
        const Point p = points[i];
        if (p == points[last]) continue;
        const int d = Direction(points[last], p);
        if (d == direction) {
            points[last] = p;
        } else {
            points[++last] = p;
            direction = d;
        }
    }
    points.resize(last + 1);
}
