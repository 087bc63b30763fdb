// The unit meshes against closed forms: counts, groups, spans, the radius
// of the rings and the orientation of faces.

#include <cmath>

#include <gtest/gtest.h>

#include "platform/scene3d/meshgenerators.h"

namespace scene3d {
namespace {

// Builds the unit meshes and compares their groups, index lists, boxes and normals with values
// known from the geometry. Two helpers serve several tests: one adds up the faces of all groups,
// the other checks that faces are wound to match their normals. The colour is handed to each
// generator and must reach the groups unchanged where a test looks at it.
constexpr Argb kRed = 0xFFFF0000;

std::size_t Faces(const Mesh& m)
{
    std::size_t n = 0;
    for (const auto& g : m.Groups()) n += g.FaceCount();
    return n;
}

// Every face of the group turns its front (counter-clockwise seen from
// outside) towards the group's normals: (c2 - c1) × (c3 - c1) · n > 0.
void ExpectFacesAlongNormals(const MeshGroup& g)
{
    // All faces of a group have the same number of corners, so face f starts at index f * n.
    const std::size_t n = std::size_t(g.verticesPerFace);
    for (std::size_t f = 0; f < g.FaceCount(); ++f) {
        const Vertex& a = g.vertices[g.indices[f * n]];
        const Vertex& b = g.vertices[g.indices[f * n + 1]];
        const Vertex& c = g.vertices[g.indices[f * n + 2]];
        const Vec3 face = Cross(b.position - a.position, c.position - a.position);
        // Only the sign counts, since a smooth side's vertex normal is tilted against the flat
        // face. A face without area gives 0 and fails too.
        EXPECT_GT(Dot(face, b.normal), 0.0) << "face " << f;
    }
}

TEST(MeshGenerators, ClosedCylinderSegmentsAndGroups)
{
    struct Case {
        int asked, segments;
        bool inner;
        std::size_t groups;
    };
    // A request for 2 segments is raised to 3 and one for 100 is cut to 55. The inner surface
    // doubles the side and two caps from 3 groups to 6.
    const Case cases[] = {{2, 3, false, 3}, {100, 55, true, 6}, {10, 10, false, 3}};
    for (const auto& c : cases) {
        const auto m = CreateClosedCylinderMesh(c.asked, c.inner, true, kRed);
        ASSERT_TRUE(m);
        ASSERT_EQ(m->Groups().size(), c.groups);
        EXPECT_EQ(m->Groups()[0].vertices.size(), std::size_t(2 * c.segments));
        EXPECT_EQ(m->Groups()[0].FaceCount(), std::size_t(c.segments));
        EXPECT_EQ(m->Groups()[1].verticesPerFace, c.segments + 2);
        // One face per side segment plus two caps: 55 segments with an inner surface give (55 + 2)
        // * 2 = 114.
        EXPECT_EQ(Faces(*m), std::size_t(c.segments + 2) * (c.inner ? 2 : 1));
        for (const auto& g : m->Groups()) {
            EXPECT_EQ(g.color, kRed);
            ExpectFacesAlongNormals(g);
        }
    }
}

TEST(MeshGenerators, CylinderSpansAndRadius)
{
    for (bool centred : {true, false}) {
        const auto m = CreateClosedCylinderMesh(16, false, centred, kRed);
        const Box b = m->GetBox();
        EXPECT_DOUBLE_EQ(b.min.z, centred ? -0.5 : 0.0);
        EXPECT_DOUBLE_EQ(b.max.z, centred ? 0.5 : 1.0);
        EXPECT_NEAR(b.max.x, 0.5, 1e-7);
        EXPECT_NEAR(b.min.x, -0.5, 1e-7);
        for (const auto& v : m->Groups()[0].vertices) {
            EXPECT_NEAR(std::hypot(v.position.x, v.position.y), 0.5, 1e-7);
            EXPECT_NEAR(Length(v.normal), 0.5, 1e-7);  // unnormalised
        }
    }
    // The cap face lists the centre, the ring and its first vertex again.
    const auto m = CreateClosedCylinderMesh(4, false, true, kRed);
    // The two caps run round the ring in opposite directions, which turns their fronts away from
    // each other.
    EXPECT_EQ(m->Groups()[1].indices, (std::vector<unsigned>{0, 4, 3, 2, 1, 4}));
    EXPECT_EQ(m->Groups()[2].indices, (std::vector<unsigned>{0, 1, 2, 3, 4, 1}));
}

TEST(MeshGenerators, TubeKeepsLargeSegmentCounts)
{
    // The tube keeps all 100 segments, where the closed cylinder stops at 55; its own limit is
    // tested with 1 << 30 below.
    const auto m = CreateTubeMesh(100, true, false, kRed);
    ASSERT_EQ(m->Groups().size(), 2u);
    EXPECT_EQ(m->Groups()[0].FaceCount(), 100u);
    EXPECT_EQ(CreateTubeMesh(1, false, false, kRed)->Groups()[0].FaceCount(), 3u);
    EXPECT_EQ(CreateTubeMesh(1 << 30, false, false, kRed)->Groups()[0].FaceCount(),
              std::size_t(kMaxGeneratorSegments));
    ExpectFacesAlongNormals(m->Groups()[0]);
    ExpectFacesAlongNormals(m->Groups()[1]);
}

TEST(MeshGenerators, ConeApexPerSegment)
{
    const int n = 12;
    const auto m = CreateClosedConeMesh(n, kRed);
    ASSERT_EQ(m->Groups().size(), 2u);
    const auto& side = m->Groups()[0];
    EXPECT_EQ(side.FaceCount(), std::size_t(n));
    for (int k = 0; k < n; ++k) {
        // The first n vertices are the base ring and the next n are copies of the apex, one per
        // segment. A single shared apex could hold only one normal, while each copy takes its x
        // from the ring vertex k.
        const Vertex& apex = side.vertices[std::size_t(n + k)];
        EXPECT_EQ(apex.position.z, 1.0);
        EXPECT_EQ(apex.position.x, 0.0);
        EXPECT_EQ(apex.normal.x, side.vertices[std::size_t(k)].position.x);
        EXPECT_EQ(apex.normal.z, 1.0);
    }
    for (const auto& g : m->Groups()) ExpectFacesAlongNormals(g);
    const auto open = CreateOpenConeMesh(n, true, kRed);
    ASSERT_EQ(open->Groups().size(), 2u);
    ExpectFacesAlongNormals(open->Groups()[1]);
    // The inner surface has its own vertices with reversed normals, hence -1 where the outer side
    // has 1.
    EXPECT_EQ(open->Groups()[1].vertices[0].normal.z, -1.0);
}

TEST(MeshGenerators, DiscAndSquare)
{
    const auto disc = CreateDiscMesh(8, kRed);
    ASSERT_EQ(disc->Groups().size(), 2u);
    // The disc has two groups facing opposite ways, first -z and then +z.
    EXPECT_EQ(disc->Groups()[0].vertices[1].normal.z, -1.0);
    EXPECT_EQ(disc->Groups()[1].vertices[1].normal.z, 1.0);
    for (const auto& g : disc->Groups()) ExpectFacesAlongNormals(g);

    for (bool corner : {true, false}) {
        const auto sq = CreateSquareMesh(corner, kRed);
        ASSERT_EQ(sq->Groups().size(), 1u);
        EXPECT_EQ(sq->Groups()[0].FaceCount(), 2u);
        const Box b = sq->GetBox();
        EXPECT_EQ(b.min.x, corner ? 0.0 : -0.5);
        EXPECT_EQ(b.max.y, corner ? 1.0 : 0.5);
        EXPECT_EQ(b.max.z, 0.0);
        ExpectFacesAlongNormals(sq->Groups()[0]);
    }
}

}  // namespace
}  // namespace scene3d
