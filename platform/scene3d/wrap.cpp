/*
 * Computes one texture coordinate per vertex of a mesh builder by projecting positions or normals
 * through the wrap's axes. Apply first builds the axes, then fills a local array, and hands it to
 * the builder only at the end, so a failure leaves the builder untouched.
 */
#include "platform/scene3d/wrap.h"

#include <cmath>

namespace scene3d {

namespace {

constexpr double kPi = 3.14159265358979323846;

double Turn(double y, double x)
{
    double a = std::atan2(y, x);
    // atan2 gives -π to π; the negative half is moved up so the turn runs from 0 to 1: y = -1, x =
    // 0 gives 0.75.
    if (a < 0.0) a += 2.0 * kPi;
    return a / (2.0 * kPi);
}

}  // namespace

bool Wrap::Apply(MeshBuilder& builder, const Mat4& toReference) const
{
    Mat4 axes;
    if (!OrientationFromDirectionUp(direction, up, axes)) return false;
    const Vec3 ax = axes.Column(0), ay = axes.Column(1), az = axes.Column(2);
    const auto& vertices = builder.Vertices();
    std::vector<TexCoord> uv(vertices.size());
    // Chrome takes each vertex's normal from the first face corner that uses it.
    std::vector<Vec3> normals;
    if (type == WrapType::Chrome) {
        // Vertices that no face uses keep this z normal.
        normals.assign(vertices.size(), Vec3{0, 0, 1});
        std::vector<bool> seen(vertices.size(), false);
        for (std::size_t i = 0; i < builder.GetFaceCount(); ++i) {
            const BuilderFace& f = builder.GetFace(i);
            for (std::size_t c = 0; c < f.vertices.size(); ++c)
                if (!seen[f.vertices[c]]) {
                    seen[f.vertices[c]] = true;
                    normals[f.vertices[c]] = builder.Normals()[f.normals[c]];
                }
        }
    }
    for (std::size_t i = 0; i < vertices.size(); ++i) {
        const Vec3 d = vertices[i] - origin;
        const Vec3 q{Dot(d, ax), Dot(d, ay), Dot(d, az)};
        double u = 0.0, v = 0.0;
        switch (type) {
        case WrapType::Flat:
            u = su * q.x - ou;
            v = -sv * q.y - ov;
            break;
        case WrapType::Cylinder:
            u = su * Turn(q.y, q.x) - ou;
            v = -sv * q.z - ov;
            break;
        case WrapType::Sphere: {
            const double l = Length(q);
            u = su * Turn(q.y, q.x) - ou;
            // Rounding can push the ratio just past 1, where acos gives NaN, hence the clamp. A
            // vertex at the origin has no angle and takes 0; one on the equator gives 0.5.
            v = sv * (l > 0.0 ? std::acos(std::fmax(-1.0, std::fmin(1.0, q.z / l))) / kPi : 0.0) - ov;
            break;
        }
        case WrapType::Chrome: {
            Vec3 n = toReference.TransformDirection(normals[i]);
            // A normal without a usable length falls back to z, the middle of the picture before
            // offsets.
            if (!Normalize(n)) n = {0, 0, 1};
            u = su * (n.x + 1.0) / 2.0 - ou;
            v = sv * (1.0 - n.y) / 2.0 - ov;
            break;
        }
        }
        uv[i] = {float(u), float(v)};
    }
    builder.SetTextureCoordinates(std::move(uv));
    return true;
}

}  // namespace scene3d
