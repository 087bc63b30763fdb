/*
 * Turns window pixels into rays through a scene, and eye-space points into clip coordinates.
 * ProjectionMatrix and RayThrough both take the view's edges from GetExtents, so a change to the
 * edges belongs there to keep drawing and picking in step. Pick casts one ray in root coordinates,
 * Collect walks the frame tree and tests triangles with Intersect, and Pick then turns ray lengths
 * into depths and sorts them. The setters check or clamp their input before storing it, which
 * keeps zero out of later divisions.
 */
#include "platform/scene3d/viewport.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace scene3d {

Viewport::Viewport(const Frame* camera, int width, int height) : camera_(camera), width_(1), height_(1)
{
    SetSize(width, height);
}

void Viewport::SetSize(int width, int height)
{
    width_ = std::max(1, width);
    height_ = std::max(1, height);
}

bool Viewport::SetField(double field)
{
    // Written as a negated comparison so that NaN is refused too; a refused value leaves the field
    // and any explicit plane in force.
    if (!(field > 0.0) || !std::isfinite(field)) return false;
    field_ = field;
    usePlane_ = false;
    return true;
}

bool Viewport::SetPlane(double left, double right, double bottom, double top)
{
    for (double v : {left, right, bottom, top})
        if (!std::isfinite(v)) return false;
    // Equal edges would make r - l or t - b zero in ProjectionMatrix. Nothing is stored until all
    // checks pass.
    if (left == right || bottom == top) return false;
    plane_[0] = left;
    plane_[1] = right;
    plane_[2] = bottom;
    plane_[3] = top;
    usePlane_ = true;
    return true;
}

void Viewport::GetExtents(double& left, double& right, double& bottom, double& top) const
{
    if (usePlane_) {
        left = plane_[0];
        right = plane_[1];
        bottom = plane_[2];
        top = plane_[3];
        return;
    }
    const double shorter = std::min(width_, height_);
    // The shorter side gets the field itself: 200 by 100 pixels with field 0.5 gives right = 1 and
    // top = 0.5.
    right = field_ * width_ / shorter;
    top = field_ * height_ / shorter;
    left = -right;
    bottom = -top;
}

Mat4 Viewport::ProjectionMatrix() const
{
    double l, r, b, t;
    GetExtents(l, r, b, t);
    const double n = front_, f = back_;
    Mat4 p{};
    if (projection_ == Projection::Perspective) {
        p.m[0][0] = 2 * n / (r - l);
        p.m[0][2] = (r + l) / (r - l);
        p.m[1][1] = 2 * n / (t - b);
        p.m[1][2] = (t + b) / (t - b);
        p.m[2][2] = -(f + n) / (f - n);
        p.m[2][3] = -2 * f * n / (f - n);
        // Makes clip w equal to -z, so the later division by w shrinks distant points; z = -n then
        // lands at depth -1 and z = -f at 1.
        p.m[3][2] = -1;
    } else {
        p.m[0][0] = 2 / (r - l);
        p.m[0][3] = -(r + l) / (r - l);
        p.m[1][1] = 2 / (t - b);
        p.m[1][3] = -(t + b) / (t - b);
        p.m[2][2] = -2 / (f - n);
        p.m[2][3] = -(f + n) / (f - n);
        p.m[3][3] = 1;
    }
    return p;
}

bool Viewport::SetPlanes(double front, double back)
{
    if (!(front > 0.0) || !(back > front) || !std::isfinite(back)) return false;
    front_ = front;
    back_ = back;
    return true;
}

bool Viewport::RayThrough(double x, double y, Vec3& origin, Vec3& direction) const
{
    if (!camera_) return false;
    double left, right, bottom, top;
    GetExtents(left, right, bottom, top);
    const double sx = left + x / width_ * (right - left);
    // Pixel rows count downwards while eye-space y goes up, hence the subtraction from top.
    const double sy = top - y / height_ * (top - bottom);
    const double forward = rightHanded_ ? -1.0 : 1.0;
    Vec3 o, d;
    if (projection_ == Projection::Perspective) {
        o = {sx, sy, forward * front_};
        // The eye is the camera frame's origin, so the point on the front plane is also the
        // direction to it.
        d = o;
    } else {
        o = {sx, sy, forward * front_};
        d = {0.0, 0.0, forward};
    }
    const Mat4 w = camera_->World();
    origin = w.TransformPoint(o);
    direction = w.TransformDirection(d);
    // The camera's world transform may scale, so the length is made 1 only after it.
    return Normalize(direction);
}

namespace {

// Möller–Trumbore; both sides count. Returns the ray parameter or -1.
double Intersect(const Vec3& o, const Vec3& d, const Vec3& a, const Vec3& b, const Vec3& c)
{
    const Vec3 e1 = b - a, e2 = c - a;
    const Vec3 p = Cross(d, e2);
    const double det = Dot(e1, p);
    if (std::fabs(det) < 1e-300) return -1.0;
    const double inv = 1.0 / det;
    const Vec3 s = o - a;
    const double u = Dot(s, p) * inv;
    if (u < 0.0 || u > 1.0) return -1.0;
    const Vec3 q = Cross(s, e1);
    const double v = Dot(d, q) * inv;
    if (v < 0.0 || u + v > 1.0) return -1.0;
    // Negative for a triangle behind the origin; Collect's t >= 0 test drops these along with the
    // -1 misses.
    return Dot(e2, q) * inv;
}

void Collect(const Frame& f, const Vec3& o, const Vec3& d, double maxT, std::vector<PickResult>& out)
{
    const Mat4 w = f.World();
    for (const auto& v : f.Visuals()) {
        double best = std::numeric_limits<double>::infinity();
        v->ForEachTriangle([&](const Vec3& a, const Vec3& b, const Vec3& c) {
            const double t = Intersect(o, d, w.TransformPoint(a), w.TransformPoint(b), w.TransformPoint(c));
            // Keeps one hit per visual, its nearest triangle within range; a NaN t fails the
            // comparisons.
            if (t >= 0.0 && t <= maxT && t < best) best = t;
        });
        if (std::isfinite(best)) {
            PickResult r;
            r.visual = v.get();
            r.framePath = f.PathFromRoot();
            r.distance = best;
            r.point = o + d * best;
            out.push_back(std::move(r));
        }
    }
    for (const auto& c : f.Children()) Collect(*c, o, d, maxT, out);
}

}  // namespace

std::vector<PickResult> Viewport::Pick(const Frame* scene, int x, int y) const
{
    std::vector<PickResult> hits;
    Vec3 o, d;
    if (!scene || x < 0 || y < 0 || x >= width_ || y >= height_) return hits;
    // The half steps aim at the pixel's centre. Past this line camera_ is not null, since
    // RayThrough fails without one.
    if (!RayThrough(x + 0.5, y + 0.5, o, d)) return hits;
    // Distances are measured along the view axis from the front plane, so
    // the back plane cuts a ray at (back - front) / cos(angle to the axis).
    const Mat4 cw = camera_->World();
    Vec3 axis = cw.TransformDirection({0.0, 0.0, rightHanded_ ? -1.0 : 1.0});
    Normalize(axis);
    const double cosine = Dot(axis, d);
    const double maxT = cosine > 0.0 ? (back_ - front_) / cosine : 0.0;
    Collect(*scene, o, d, maxT, hits);
    // From length along the ray to depth along the axis: with front 1 and cosine 0.5, a hit at 20
    // becomes 11. Collect has already computed the hit point from the ray length.
    for (auto& h : hits) h.distance = front_ + h.distance * cosine;
    std::stable_sort(hits.begin(), hits.end(),
                     [](const PickResult& a, const PickResult& b) { return a.distance < b.distance; });
    return hits;
}

}  // namespace scene3d
