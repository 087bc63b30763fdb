/*
 * Builds the unit shapes as meshes of one or more groups. Each round shape limits its segment
 * count, computes one ring of points and passes it to the side, cap and cone helpers, which lay
 * out vertices and indices and add them through AddFilledGroup. Outward and inward surfaces are
 * separate groups with opposite normals and opposite winding. If a group is refused, the
 * unfinished mesh is dropped and the caller gets null.
 */
#include "platform/scene3d/meshgenerators.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace scene3d {

namespace {

struct RingPoint {
    double x, y;
};

// Angles accumulated step by step in single precision from 2π = 6.2831855f,
// as the stored geometry was made.
std::vector<RingPoint> Ring(int n)
{
    // The first point is not repeated at the end, so users of the ring close it themselves. For n
    // = 4 the points lie close to (0.5, 0), (0, 0.5), (-0.5, 0) and (0, -0.5).
    std::vector<RingPoint> ring(static_cast<std::size_t>(n));
    const float step = 6.2831855f / float(n);
    float angle = 0.0f;
    for (int k = 0; k < n; ++k) {
        ring[std::size_t(k)] = {0.5f * std::cos(angle), 0.5f * std::sin(angle)};
        // Rounding errors build up with each addition; computing k * step instead would give
        // slightly different vertices.
        angle += step;
    }
    return ring;
}

Vertex MakeVertex(double x, double y, double z, const Vec3& normal, Argb color)
{
    Vertex v;
    v.position = {x, y, z};
    v.normal = normal;
    v.color = color;
    return v;
}

bool AddFilledGroup(Mesh& mesh, const std::vector<Vertex>& vertices, std::size_t faceCount, int perFace,
                    const std::vector<unsigned>& indices, Argb color)
{
    // A negative index stops the chain before any vertex is written. The colour is set on the
    // group as well as in the vertices, since MeshBuilder::AddMesh reads only the group's.
    const int g = mesh.AddGroup(vertices.size(), faceCount, perFace, indices);
    return g >= 0 && mesh.SetVertices(g, 0, vertices) && mesh.SetGroupColor(g, color);
}

// A side of 2n vertices (bottom ring, top ring), outward or inward.
bool AddSide(Mesh& mesh, const std::vector<RingPoint>& ring, double z0, double z1, bool inward, Argb color)
{
    const unsigned n = unsigned(ring.size());
    std::vector<Vertex> v(2 * n);
    const double s = inward ? -1.0 : 1.0;
    for (unsigned k = 0; k < n; ++k) {
        // Neighbouring quads share the ring's vertices, so the normal points along the radius at
        // each vertex and not straight out of one quad.
        const Vec3 normal{s * ring[k].x, s * ring[k].y, 0.0};
        v[k] = MakeVertex(ring[k].x, ring[k].y, z0, normal, color);
        v[n + k] = MakeVertex(ring[k].x, ring[k].y, z1, normal, color);
    }
    std::vector<unsigned> idx;
    for (unsigned k = 0; k < n; ++k) {
        // The modulo joins the last quad to the first vertices. For n = 4 and k = 3 the outward
        // quad is 3, 0, 4, 7, counter-clockwise seen from outside; the inward one is 7, 4, 0, 3.
        const unsigned k1 = (k + 1) % n;
        const unsigned outward[4] = {k, k1, n + k1, n + k};
        const unsigned reversed[4] = {n + k, n + k1, k1, k};
        const unsigned* f = inward ? reversed : outward;
        idx.insert(idx.end(), f, f + 4);
    }
    return AddFilledGroup(mesh, v, n, 4, idx, color);
}

// A cap: centre, the ring and the first ring vertex again, as one face.
// Down: (0, n, n-1, ..., 1, n); up: (0, 1, 2, ..., n, 1).
bool AddCap(Mesh& mesh, const std::vector<RingPoint>& ring, double z, bool up, Argb color)
{
    const unsigned n = unsigned(ring.size());
    const Vec3 normal{0.0, 0.0, up ? 1.0 : -1.0};
    // Centre at 0, ring at 1 to n, and one more at n + 1 that no face refers to. The vertex count
    // and the face's corner count are both n + 2.
    std::vector<Vertex> v(n + 2);
    v[0] = MakeVertex(0.0, 0.0, z, normal, color);
    for (unsigned k = 0; k < n; ++k) v[k + 1] = MakeVertex(ring[k].x, ring[k].y, z, normal, color);
    // The declared last vertex is never filled by the ring: it stays at the
    // centre with the cap's normal.
    v[n + 1] = v[0];
    // Repeating the first ring corner closes the fan. For n = 4 the upward face 0, 1, 2, 3, 4, 1
    // splits into four triangles, the last being (0, 4, 1); without the repeat that wedge would be
    // open.
    std::vector<unsigned> idx{0};
    if (up) {
        for (unsigned k = 1; k <= n; ++k) idx.push_back(k);
        idx.push_back(1);
    } else {
        for (unsigned k = n; k >= 1; --k) idx.push_back(k);
        idx.push_back(n);
    }
    return AddFilledGroup(mesh, v, 1, int(n + 2), idx, color);
}

// The cone's side: ring vertices and the apex per segment.
bool AddConeSide(Mesh& mesh, const std::vector<RingPoint>& ring, bool inward, Argb color)
{
    const unsigned n = unsigned(ring.size());
    std::vector<Vertex> v(2 * n);
    const double s = inward ? -1.0 : 1.0;
    for (unsigned k = 0; k < n; ++k) {
        const Vec3 normal{s * ring[k].x, s * ring[k].y, s};
        v[k] = MakeVertex(ring[k].x, ring[k].y, 0.0, normal, color);
        // The apex has one copy per segment so that each can carry the normal of its ring vertex
        // k.
        v[n + k] = MakeVertex(0.0, 0.0, 1.0, normal, color);
    }
    std::vector<unsigned> idx;
    for (unsigned k = 0; k < n; ++k) {
        // For n = 4 and k = 3 the outward triangle is 3, 0, 7 and the inward one 7, 0, 3.
        const unsigned k1 = (k + 1) % n;
        if (inward)
            idx.insert(idx.end(), {n + k, k1, k});
        else
            idx.insert(idx.end(), {k, k1, n + k});
    }
    return AddFilledGroup(mesh, v, n, 3, idx, color);
}

// Limits both ends: 0 or a negative count becomes 3, and counts above kMaxGeneratorSegments become
// that maximum.
int AtLeastThree(int segments) { return std::clamp(segments, 3, kMaxGeneratorSegments); }

}  // namespace

std::unique_ptr<Mesh> CreateClosedCylinderMesh(int segments, bool inner, bool centred, Argb color)
{
    const auto ring = Ring(std::clamp(segments, 3, 55));
    const double z0 = centred ? -0.5 : 0.0, z1 = centred ? 0.5 : 1.0;
    auto mesh = std::make_unique<Mesh>();
    // Groups 0 to 2 are side, bottom and top. The inner set follows as 3 to 5 with the caps'
    // directions swapped, so that the bottom faces up and the top down, into the cylinder.
    bool ok = AddSide(*mesh, ring, z0, z1, false, color) && AddCap(*mesh, ring, z0, false, color) &&
              AddCap(*mesh, ring, z1, true, color);
    if (ok && inner)
        ok = AddSide(*mesh, ring, z0, z1, true, color) && AddCap(*mesh, ring, z0, true, color) &&
             AddCap(*mesh, ring, z1, false, color);
    return ok ? std::move(mesh) : nullptr;
}

std::unique_ptr<Mesh> CreateTubeMesh(int segments, bool inner, bool centred, Argb color)
{
    const auto ring = Ring(AtLeastThree(segments));
    const double z0 = centred ? -0.5 : 0.0, z1 = centred ? 0.5 : 1.0;
    auto mesh = std::make_unique<Mesh>();
    bool ok = AddSide(*mesh, ring, z0, z1, false, color);
    if (ok && inner) ok = AddSide(*mesh, ring, z0, z1, true, color);
    return ok ? std::move(mesh) : nullptr;
}

std::unique_ptr<Mesh> CreateClosedConeMesh(int segments, Argb color)
{
    const auto ring = Ring(AtLeastThree(segments));
    auto mesh = std::make_unique<Mesh>();
    const bool ok = AddConeSide(*mesh, ring, false, color) && AddCap(*mesh, ring, 0.0, false, color);
    return ok ? std::move(mesh) : nullptr;
}

std::unique_ptr<Mesh> CreateOpenConeMesh(int segments, bool inner, Argb color)
{
    const auto ring = Ring(AtLeastThree(segments));
    auto mesh = std::make_unique<Mesh>();
    bool ok = AddConeSide(*mesh, ring, false, color);
    if (ok && inner) ok = AddConeSide(*mesh, ring, true, color);
    return ok ? std::move(mesh) : nullptr;
}

std::unique_ptr<Mesh> CreateDiscMesh(int segments, Argb color)
{
    const auto ring = Ring(AtLeastThree(segments));
    auto mesh = std::make_unique<Mesh>();
    // The two sides lie in the same plane but share no vertices, because each needs its own
    // normal.
    const bool ok = AddCap(*mesh, ring, 0.0, false, color) && AddCap(*mesh, ring, 0.0, true, color);
    return ok ? std::move(mesh) : nullptr;
}

std::unique_ptr<Mesh> CreateSquareMesh(bool cornerAtOrigin, Argb color)
{
    const double o = cornerAtOrigin ? 0.5 : 0.0;
    const double xy[4][2] = {{-0.5, -0.5}, {0.5, -0.5}, {0.5, 0.5}, {-0.5, 0.5}};
    // Walks the corners the other way round, so the second face winds towards -z. With the corner
    // at the origin, c = 1 gives (1, 0) in front and, through corner 3, (0, 1) at the back.
    const int back[4] = {0, 3, 2, 1};
    std::vector<Vertex> v(8);
    for (int c = 0; c < 4; ++c) {
        v[std::size_t(c)] = MakeVertex(xy[c][0] + o, xy[c][1] + o, 0.0, {0, 0, 1}, color);
        v[std::size_t(4 + c)] = MakeVertex(xy[back[c]][0] + o, xy[back[c]][1] + o, 0.0, {0, 0, -1}, color);
    }
    auto mesh = std::make_unique<Mesh>();
    return AddFilledGroup(*mesh, v, 2, 4, {0, 1, 2, 3, 4, 5, 6, 7}, color) ? std::move(mesh) : nullptr;
}

}  // namespace scene3d
