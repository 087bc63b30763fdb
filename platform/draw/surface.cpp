/*
 * Maps between logical and device coordinates with a scale and two origins per axis, computing in
 * doubles and rounding to int last.
 */
#include "platform/draw/surface.h"

#include <cmath>

namespace draw {

Surface::~Surface() = default;

double Mapping::ScaleX() const
{
    // MM_TEXT fixes only the scale; the origins still apply. A zero extent would divide by zero.
    if (mode == MM_TEXT || windowExt.cx == 0) return 1.0;
    return static_cast<double>(viewportExt.cx) / windowExt.cx;
}

double Mapping::ScaleY() const
{
    if (mode == MM_TEXT || windowExt.cy == 0) return 1.0;
    return static_cast<double>(viewportExt.cy) / windowExt.cy;
}

double Mapping::X(double x) const { return (x - windowOrg.x) * ScaleX() + viewportOrg.x; }

double Mapping::Y(double y) const { return (y - windowOrg.y) * ScaleY() + viewportOrg.y; }

namespace {

int Round(double v)
{
    // Values an int cannot hold must be caught before the cast, which is undefined for them.
    if (!std::isfinite(v)) return 0;
    if (v > 2147483647.0) return 2147483647;
    if (v < -2147483648.0) return -2147483647 - 1;
    return static_cast<int>(std::round(v));
}

}  // namespace

Point Mapping::ToDevice(Point p) const { return Point{Round(X(p.x)), Round(Y(p.y))}; }

Rect Mapping::ToDevice(const Rect& r) const
{
    // Corners are mapped separately, so a negative scale yields right below left.
    const Point a = ToDevice(Point{r.left, r.top});
    const Point b = ToDevice(Point{r.right, r.bottom});
    return Rect{a.x, a.y, b.x, b.y};
}

Point Mapping::ToLogical(Point p) const
{
    // A zero viewport extent makes the division non-finite, which Round turns into 0.
    return Point{Round((p.x - viewportOrg.x) / ScaleX() + windowOrg.x),
                 Round((p.y - viewportOrg.y) / ScaleY() + windowOrg.y)};
}

}  // namespace draw
