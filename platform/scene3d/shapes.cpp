/*
 * Builds the geometry of the cube, the sphere and the helix tube. The cube and sphere go to a
 * MeshBuilder as one flat list of faces: a corner count, then a vertex index and a normal index
 * per corner, with a closing 0 after the last face. Winding is tested against a known outward
 * direction through the sign of a cross product. The sphere's points and triangles are computed
 * once and shared by later calls, which only read them. The tube bypasses the builder and fills
 * the groups of a Mesh directly.
 */
#include "platform/scene3d/shapes.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <map>
#include <vector>

namespace scene3d {

namespace {

constexpr double kPi = 3.14159265358979323846;

// Appends one face with the given corners and a single normal index.
void AppendFace(std::vector<unsigned>& data, const std::array<unsigned, 4>& corners, unsigned normal)
{
    data.push_back(4);
    for (unsigned c : corners) {
        data.push_back(c);
        data.push_back(normal);
    }
}

// Orders the corners so that (c2 - c1) × (c3 - c1) points along n.
std::array<unsigned, 4> Outward(std::array<unsigned, 4> c, const std::vector<Vec3>& v, const Vec3& n)
{
    // Swapping the second and fourth corners reverses the cycle and keeps the first in place: {a,
    // b, c, d} becomes {a, d, c, b}. Swapping two neighbours would make the quad cross itself.
    if (Dot(Cross(v[c[1]] - v[c[0]], v[c[2]] - v[c[0]]), n) < 0.0) std::swap(c[1], c[3]);
    return c;
}

}  // namespace

bool AddCubeFaces(MeshBuilder& builder, int cubeCenter, float ribLength, bool showInnerSide)
{
    double lo[3], hi[3];
    switch (cubeCenter) {
    case 0: lo[0] = lo[1] = -0.5, hi[0] = hi[1] = 0.5, lo[2] = 0.0, hi[2] = 1.0; break;
    case 1: lo[0] = lo[1] = lo[2] = 0.0, hi[0] = hi[1] = hi[2] = 1.0; break;
    case 2: lo[0] = lo[1] = lo[2] = -0.5, hi[0] = hi[1] = hi[2] = 0.5; break;
    default: return false;
    }
    // Zero, NaN and infinity all fall back to a rib of 1, so the corners stay finite and a zero
    // rib does not collapse the cube.
    const double scale = (ribLength != 0.0f && ribLength != 1.0f && std::isfinite(ribLength)) ? ribLength : 1.0;
    std::vector<Vec3> v;
    // Bits 0, 1 and 2 of i choose the high end of x, y and z, so corner 5 (binary 101) is high x,
    // low y, high z. The side table below depends on this numbering: side +x is {1, 3, 7, 5}, the
    // corners with bit 0 set.
    for (int i = 0; i < 8; ++i)
        v.push_back(Vec3{(i & 1) ? hi[0] : lo[0], (i & 2) ? hi[1] : lo[1], (i & 4) ? hi[2] : lo[2]} * scale);
    // +x, +y, -x, -y, -z, +z with the four corners of each side.
    const Vec3 normals[6] = {{1, 0, 0}, {0, 1, 0}, {-1, 0, 0}, {0, -1, 0}, {0, 0, -1}, {0, 0, 1}};
    const std::array<unsigned, 4> sides[6] = {{1, 3, 7, 5}, {2, 6, 7, 3}, {0, 4, 6, 2},
                                              {0, 1, 5, 4}, {0, 2, 3, 1}, {4, 5, 7, 6}};
    std::vector<Vec3> n(normals, normals + 6);
    std::vector<unsigned> data;
    for (unsigned s = 0; s < 6; ++s) AppendFace(data, Outward(sides[s], v, normals[s]), s);
    // The inner faces reuse the eight corners. Their negated normals are appended in side order,
    // so side s finds its own at 6 + s, and reading the outward order backwards turns the winding
    // round.
    if (showInnerSide) {
        for (unsigned s = 0; s < 6; ++s) {
            n.push_back(-normals[s]);
            const auto o = Outward(sides[s], v, normals[s]);
            AppendFace(data, {o[3], o[2], o[1], o[0]}, 6 + s);
        }
    }
    data.push_back(0);
    return builder.AddFaces(v, n, data);
}

namespace {

struct SphereTables {
    std::vector<Vec3> vertices;               // radius 0.5
    std::vector<std::array<unsigned, 3>> triangles;  // outward
};

const SphereTables& Sphere()
{
    // Built on first use (never while the library loads); thread-safe.
    static const SphereTables tables = [] {
        SphereTables t;
        // Points are keyed by grid integers, so a point on an edge or corner of the cube is shared
        // by its faces without comparing floating-point values. The 6 × 49 = 294 grid points thus
        // shrink to 7³ - 5³ = 218 vertices.
        std::map<std::array<int, 3>, unsigned> index;
        auto point = [&](std::array<int, 3> key) {
            auto it = index.find(key);
            if (it != index.end()) return it->second;
            Vec3 p{std::tan(key[0] * kPi / 12), std::tan(key[1] * kPi / 12), std::tan(key[2] * kPi / 12)};
            Normalize(p);
            t.vertices.push_back(p * 0.5);
            return index[key] = unsigned(t.vertices.size() - 1);
        };
        // Grid lines at 15° steps: indices -3..3, the cube face at ±3.
        for (int axis = 0; axis < 3; ++axis)
            for (int side : {-3, 3})
                for (int a = -3; a < 3; ++a)
                    for (int b = -3; b < 3; ++b) {
                        auto key = [&](int da, int db) {
                            std::array<int, 3> k{};
                            k[std::size_t(axis)] = side;
                            k[std::size_t((axis + 1) % 3)] = a + da;
                            k[std::size_t((axis + 2) % 3)] = b + db;
                            return point(k);
                        };
                        // All four corners are looked up before p0 refers into the vertex vector,
                        // because adding a point later could reallocate it and leave p0 dangling.
                        const unsigned c00 = key(0, 0), c10 = key(1, 0), c11 = key(1, 1), c01 = key(0, 1);
                        for (std::array<unsigned, 3> tri : {std::array<unsigned, 3>{c00, c10, c11},
                                                            std::array<unsigned, 3>{c00, c11, c01}}) {
                            const Vec3& p0 = t.vertices[tri[0]];
                            // The sphere is centred on the origin, so p0 itself serves as the
                            // outward direction.
                            if (Dot(Cross(t.vertices[tri[1]] - p0, t.vertices[tri[2]] - p0), p0) < 0.0)
                                std::swap(tri[1], tri[2]);
                            t.triangles.push_back(tri);
                        }
                    }
        return t;
    }();
    return tables;
}

}  // namespace

void AddSphereFaces(MeshBuilder& builder, int showSides)
{
    const SphereTables& s = Sphere();
    if (showSides < 0 || showSides > 2) return;
    std::vector<Vec3> normals;
    // Positions have length 0.5, so doubling them gives unit normals. Normal i belongs to vertex
    // i.
    for (const Vec3& p : s.vertices) normals.push_back(p * 2.0);
    if (showSides != 0)
        for (const Vec3& p : s.vertices) normals.push_back(p * -2.0);
    // Inward normals follow the outward ones, so their index is the vertex index plus 218. The
    // outward ones stay in the list for showSides 1 too, which keeps this offset the same.
    const unsigned inner = showSides == 0 ? 0 : unsigned(s.vertices.size());
    std::vector<unsigned> data;
    auto add = [&](unsigned a, unsigned b, unsigned c, unsigned normalBase) {
        data.insert(data.end(), {3, a, normalBase + a, b, normalBase + b, c, normalBase + c});
    };
    for (const auto& t : s.triangles) {
        if (showSides == 0 || showSides == 2) add(t[0], t[1], t[2], 0);
        if (showSides == 1 || showSides == 2) add(t[0], t[2], t[1], inner);
    }
    data.push_back(0);
    builder.AddFaces(s.vertices, normals, data);
}

std::unique_ptr<Mesh> CreateHelixTubeMesh(double turns, double helixRadius, double tubeRadius, double height,
                                          int segments, int pointsPerSegment, bool centre, Argb color)
{
    const double N = turns, R = helixRadius, r = tubeRadius, H = height;
    // The negated comparison also rejects a NaN turn count, which N <= 0.0 would let through.
    if (!(N > 0.0) || N > 10000.0 || !std::isfinite(R) || !std::isfinite(r) || !std::isfinite(H) || R < 0.0 ||
        r < 0.0 || segments < 1 || pointsPerSegment < 3)
        return nullptr;
    const bool caps = !(H == 0.0 && N == 1.0);
    std::int64_t S = segments, P = pointsPerSegment;
    // Each factor is bounded first, so that the product cannot wrap past the cap.
    if (S > 1000000 || P > 1000000 || 4 * S * P > 1000000) {
        // A small part of a turn still gets one segment: 0.05 turns give 0.5, cut to 0 and raised
        // to 1.
        S = std::max<std::int64_t>(1, std::int64_t(10.0 * N));
        P = 16;
    }
    // S segments need S + 1 rings. A closed ring also stores its last ring separately instead of
    // joining back to the first.
    const std::size_t rings = std::size_t(S) + 1, p = std::size_t(P);
    std::vector<unsigned> quads;
    quads.reserve(std::size_t(S) * p * 4);
    for (std::size_t s = 0; s < std::size_t(S); ++s)
        for (std::size_t k = 0; k < p; ++k) {
            // The last point of a ring joins its first. With p = 16, s = 0 and k = 15 the quad is
            // {31, 16, 0, 15}.
            const std::size_t k1 = (k + 1) % p;
            quads.insert(quads.end(), {unsigned((s + 1) * p + k), unsigned((s + 1) * p + k1), unsigned(s * p + k1),
                                       unsigned(s * p + k)});
        }
    std::vector<Vertex> v(rings * p);
    // The slope is the rise per radian. Dividing by m gives b unit length: one turn with H = 2π
    // has slope 1 and m = √2.
    const double slope = H / (2.0 * kPi * N), m = std::sqrt(slope * slope + 1.0);
    for (std::size_t s = 0; s < rings; ++s) {
        const double t = 2.0 * kPi * N * double(s) / double(S);
        const Vec3 c{R * std::cos(t), R * std::sin(t), H * double(s) / double(S) - (centre ? H / 2.0 : 0.0)};
        Vec3 u{std::cos(t), std::sin(t), 0.0};
        if (R == 0.0) u = {};
        const Vec3 b{slope * std::sin(t) / m, -slope * std::cos(t) / m, 1.0 / m};
        for (std::size_t i = 0; i < p; ++i) {
            // The quarter-π offset puts four points at 45°, 135°, 225° and 315°, so the section is
            // a square with its sides along u and b.
            const double f = 2.0 * kPi * double(i) / double(P) + kPi / 4.0;
            const Vec3 n = u * std::cos(f) + b * std::sin(f);
            Vertex& vx = v[s * p + i];
            vx.position = c + n * r;
            vx.normal = n;
            vx.color = color;
        }
    }
    auto mesh = std::make_unique<Mesh>();
    int g = mesh->AddGroup(v.size(), std::size_t(S) * p, 4, quads);
    if (g < 0 || !mesh->SetVertices(g, 0, v) || !mesh->SetGroupColor(g, color)) return nullptr;
    if (caps) {
        std::vector<unsigned> ring(p);
        for (std::size_t i = 0; i < p; ++i) ring[i] = unsigned(i);
        std::vector<Vertex> first(v.begin(), v.begin() + std::ptrdiff_t(p));
        std::vector<Vertex> last(v.end() - std::ptrdiff_t(p), v.end());
        // The stored order of the first ring faces back out of the tube's start. The last ring is
        // reversed to face the other way, out of its end. Both caps can then share the same index
        // list, each being one polygon of p corners.
        std::reverse(last.begin(), last.end());
        for (const auto* cap : {&first, &last}) {
            g = mesh->AddGroup(p, 1, int(p), ring);
            if (g < 0 || !mesh->SetVertices(g, 0, *cap) || !mesh->SetGroupColor(g, color)) return nullptr;
        }
    }
    return mesh;
}

}  // namespace scene3d
