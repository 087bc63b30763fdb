// Clipping, clamping and collinear merging of curve point lists.
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "platform/draw/dc.h"
#include "platform/draw/rasterimage.h"
#include "simulator/plots/curvegeometry.h"

namespace {

using draw::Point;
using draw::Rect;

// Left, top, right and bottom in that order; the border coordinates count as inside, so x = 10, x
// = 110, y = 10 and y = 60 need no clipping.
const Rect kArea{10, 10, 110, 60};

TEST(ClipPolyline, HandCases)
{
    struct Case {
        const char* name;
        std::vector<Point> in;
        std::vector<Point> out;
    };
    // Points that coincide after clipping are expected to stay: a segment that leaves at x = 110
    // gives the crossing (110, 20), and its end (220, 20) is clamped onto the same place, so the
    // pair appears twice.
    const Case cases[] = {
        {"inside stays", {{20, 20}, {30, 40}}, {{20, 20}, {30, 40}}},
        {"inside to far right ends at the border", {{20, 20}, {220, 20}}, {{20, 20}, {110, 20}, {110, 20}}},
        // From (0, 20) to (40, 0): crosses x = 10 at y = 15 and y = 10 at x = 20.
        {"corner cut", {{0, 20}, {40, 0}}, {{10, 20}, {10, 15}, {20, 10}, {40, 10}}},
        {"outside stays on the border", {{0, 0}, {0, 100}}, {{10, 10}, {10, 10}, {10, 60}, {10, 60}}},
    };
    for (const Case& c : cases) {
        std::vector<Point> points = c.in;
        ClipPolylineToRect(points, kArea, true);
        EXPECT_EQ(points, c.out) << c.name;
    }
    // With the last argument false no crossing points are inserted, and the ends are merely moved
    // into the rectangle: (0, 20) goes to (10, 20) and (40, 0) to (40, 10).
    std::vector<Point> clampOnly{{0, 20}, {40, 0}};
    ClipPolylineToRect(clampOnly, kArea, false);
    EXPECT_EQ(clampOnly, (std::vector<Point>{{10, 20}, {40, 10}}));
}

// Where a segment crosses a border line strictly between its ends, by the
// parametric form.
std::vector<Point> Crossings(Point p, Point q, const Rect& r)
{
    std::vector<std::pair<double, Point>> found;
    for (int c : {r.top, r.bottom}) {
        // Both comparisons are strict, so an end lying on the border line yields no crossing, and
        // p.y differs from q.y whenever the division below is reached.
        if ((c > p.y && c < q.y) || (c < p.y && c > q.y)) {
            const double t = double(c - p.y) / (q.y - p.y);
            // The rounding differs by axis and has to match the clipper exactly: here the offset
            // is truncated before p.x is added, while the other loop truncates the finished sum.
            // With a start of -5 and an offset of 2.5 the first gives -3, the second -2.
            found.push_back({t, Point{p.x + int(std::trunc(t * (q.x - p.x))), c}});
        }
    }
    for (int c : {r.left, r.right}) {
        if ((c > p.x && c < q.x) || (c < p.x && c > q.x)) {
            const double t = double(c - p.x) / (q.x - p.x);
            found.push_back({t, Point{c, int(std::trunc(t * (q.y - p.y) + p.y))}});
        }
    }
    // The loops above find crossings border by border; sorting by t puts them in the order met
    // when walking from p to q, which is the order the polyline needs.
    std::sort(found.begin(), found.end(), [](auto& a, auto& b) { return a.first < b.first; });
    std::vector<Point> out;
    for (auto& f : found) out.push_back(f.second);
    return out;
}

TEST(ClipPolyline, AgreesWithParametricCrossings)
{
    unsigned seed = 7;
    auto next = [&seed](int lo, int hi) {
        // A fixed seed repeats the same 2000 segments on each run. The shift drops the low bits,
        // which in a generator modulo a power of two repeat after short periods.
        seed = seed * 1103515245u + 12345u;
        return lo + int((seed >> 8) % unsigned(hi - lo + 1));
    };
    for (int trial = 0; trial < 2000; ++trial) {
        const Point p{next(-100, 220), next(-100, 170)};
        const Point q{next(-100, 220), next(-100, 170)};
        std::vector<Point> points{p, q};
        ClipPolylineToRect(points, kArea, true);
        std::vector<Point> expected{p};
        const bool inside = p.x >= 10 && p.x <= 110 && p.y >= 10 && p.y <= 60 && q.x >= 10 && q.x <= 110 &&
                            q.y >= 10 && q.y <= 60;
        if (!inside && !(p == q))
            for (Point c : Crossings(p, q, kArea)) expected.push_back(c);
        expected.push_back(q);
        // A crossing with the line through a border may lie beyond the rectangle's corner, so
        // crossings are clamped like the ends: (0, 0) to (0, 100) meets y = 10 at (0, 10), which
        // becomes (10, 10).
        for (Point& e : expected) e = ClampPointToRect(e, kArea);
        ASSERT_EQ(points, expected) << p.x << "," << p.y << " -> " << q.x << "," << q.y;
    }
}

TEST(ClipPolyline, FarCoordinatesDoNotOverflow)
{
    // The ends are 4294967292 apart in x, more than a 32-bit int holds. x = 10 lies just past the
    // middle of the segment, so y is just above 35 and truncates to 35.
    std::vector<Point> points{{-2147483646, 30}, {2147483646, 40}};
    ClipPolylineToRect(points, kArea, true);
    ASSERT_EQ(points.size(), 4u);
    EXPECT_EQ(points[1].x, 10);
    EXPECT_EQ(points[1].y, 35);
    EXPECT_EQ(points[2].x, 110);
}

TEST(MergeCollinear, KeepsCornersOnly)
{
    // The repeated (2, 0) lies within the straight stretch from (0, 0) to (3, 0) and vanishes with
    // it; (3, 1) goes likewise, and (3, 2) stays because the direction changes there.
    std::vector<Point> points{{0, 0}, {1, 0}, {2, 0}, {2, 0}, {3, 0}, {3, 1}, {3, 2}, {4, 3}};
    MergeCollinearPoints(points);
    EXPECT_EQ(points, (std::vector<Point>{{0, 0}, {3, 0}, {3, 2}, {4, 3}}));
    std::vector<Point> twice{{5, 5}, {5, 5}, {6, 6}};
    MergeCollinearPoints(twice);
    EXPECT_EQ(twice, (std::vector<Point>{{5, 5}, {5, 5}, {6, 6}}));
}

std::set<std::pair<int, int>> Rasterise(const std::vector<Point>& points)
{
    auto dc = draw::CreateImageDC(200, 120, 0xFFFFFF);
    dc->Polyline(points.data(), static_cast<int>(points.size()));
    std::set<std::pair<int, int>> on;
    for (int y = 0; y < 120; ++y)
        for (int x = 0; x < 200; ++x)
            if (dc->Raster()->Pixel(x, y) != 0xFFFFFF) on.insert({x, y});
    return on;
}

TEST(MergeCollinear, ZeroOrderStepsRasteriseAlike)
{
    // A step curve: horizontal then vertical pieces, several points per
    // straight stretch.
    std::vector<Point> points;
    int y = 100;
    for (int x = 0; x < 190; x += 5) {
        points.push_back({x, y});
        // A step ends where the next one begins, so points repeat unless y changes in between. The
        // 38 steps give 76 points with nine drops of 7; keeping two corners per drop and the two
        // ends leaves 20, below the bound of 25.
        points.push_back({x + 5, y});
        if (x % 20 == 15) y -= 7;
    }
    std::vector<Point> merged = points;
    MergeCollinearPoints(merged);
    EXPECT_LT(merged.size(), points.size() / 3);
    EXPECT_EQ(Rasterise(merged), Rasterise(points));
}

}  // namespace
