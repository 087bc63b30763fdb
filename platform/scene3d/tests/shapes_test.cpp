// Cube, sphere and helix geometry against closed forms.

#include <cmath>

#include <gtest/gtest.h>

#include "platform/scene3d/shapes.h"

namespace scene3d {
namespace {

// Builds cubes, spheres and helix tubes and compares their counts, boxes, radii and normals with
// values worked out here. The cube and sphere tests fill a MeshBuilder and pass it to a shared
// check that each face's corner order agrees with its normal. The helix tests get a finished mesh
// instead and read its groups, the tube first and then any end caps. Bad input must leave the
// builder without faces or give no mesh.
constexpr double kPi = 3.14159265358979323846;

// (c2 - c1) × (c3 - c1) along the face's normal, for every builder face.
void ExpectFacesAlongNormals(const MeshBuilder& b)
{
    for (std::size_t i = 0; i < b.GetFaceCount(); ++i) {
        const BuilderFace& f = b.GetFace(i);
        const Vec3& c1 = b.Vertices()[f.vertices[0]];
        // The first three corners are enough to give a flat convex face its direction. The
        // comparison is strict, so a triangle without area, whose cross product is zero, fails
        // too.
        const Vec3 n = Cross(b.Vertices()[f.vertices[1]] - c1, b.Vertices()[f.vertices[2]] - c1);
        EXPECT_GT(Dot(n, b.Normals()[f.normals[0]]), 0.0) << "face " << i;
    }
}

TEST(Cube, PlacementsAndRibLength)
{
    struct Case {
        int center;
        float rib;
        double lo[3], hi[3];
    };
    // Placement 0 puts the middle of the base at the origin, 1 a corner and 2 the cube's middle,
    // so rib 3 with placement 2 spans -1.5 to 1.5. A rib of 0 stands for 1.
    const Case cases[] = {
        {0, 1.0f, {-0.5, -0.5, 0}, {0.5, 0.5, 1}},
        {1, 2.0f, {0, 0, 0}, {2, 2, 2}},
        {1, 0.0f, {0, 0, 0}, {1, 1, 1}},
        {2, 3.0f, {-1.5, -1.5, -1.5}, {1.5, 1.5, 1.5}},
    };
    for (const auto& c : cases) {
        MeshBuilder b;
        ASSERT_TRUE(AddCubeFaces(b, c.center, c.rib, false));
        EXPECT_EQ(b.GetFaceCount(), 6u);
        const Box box = b.GetBox();
        for (int i = 0; i < 3; ++i) {
            EXPECT_DOUBLE_EQ(box.min[i], c.lo[i]);
            EXPECT_DOUBLE_EQ(box.max[i], c.hi[i]);
        }
        ExpectFacesAlongNormals(b);
    }
    MeshBuilder inner;
    ASSERT_TRUE(AddCubeFaces(inner, 2, 1.0f, true));
    // The inner quads follow the six outer ones, which makes index 6 below the first of them.
    EXPECT_EQ(inner.GetFaceCount(), 12u);
    ExpectFacesAlongNormals(inner);
    // The inner quads face the centre.
    EXPECT_EQ(inner.Normals()[inner.GetFace(6).normals[0]].x, -1.0);
    MeshBuilder none;
    EXPECT_FALSE(AddCubeFaces(none, 3, 1.0f, false));
    EXPECT_EQ(none.GetFaceCount(), 0u);
}

TEST(Sphere, CountsRadiusAndSides)
{
    const int sides[] = {0, 1, 2, 3};
    // Side 2 asks for both sides, 2 × 432 = 864 faces; the unknown side 3 adds none and raises no
    // error.
    const std::size_t faces[] = {432, 432, 864, 0};
    for (int i = 0; i < 4; ++i) {
        MeshBuilder b;
        AddSphereFaces(b, sides[i]);
        EXPECT_EQ(b.GetFaceCount(), faces[i]);
        if (faces[i] == 0) continue;
        // The count is the same for one side and for both, so the two sides share their vertices.
        EXPECT_EQ(b.GetVertexCount(), std::size_t(kSphereVertexCount));
        for (const Vec3& v : b.Vertices()) EXPECT_NEAR(Length(v), 0.5, 0.5 * 0.003);
        for (const Vec3& n : b.Normals()) EXPECT_NEAR(Length(n), 1.0, 1e-12);
        ExpectFacesAlongNormals(b);
    }
    // The corner order check passes for inward faces as well, since it compares each face with its
    // own normal; the outward direction needs this separate test.
    MeshBuilder outside;
    AddSphereFaces(outside, 0);
    // Outward faces: the normals point away from the centre.
    EXPECT_GT(Dot(outside.Normals()[0], outside.Vertices()[0]), 0.0);
}

TEST(Helix, EveryVertexAtTubeRadiusFromCentreLine)
{
    const double N = 2.5, R = 0.5, r = 0.05, H = 1.0;
    const int S = 40, P = 12;
    const auto m = CreateHelixTubeMesh(N, R, r, H, S, P, false, 0xFFFFFFFF);
    ASSERT_TRUE(m);
    ASSERT_EQ(m->Groups().size(), 3u);  // tube and two end caps
    const auto& tube = m->Groups()[0];
    EXPECT_EQ(tube.vertices.size(), std::size_t((S + 1) * P));
    EXPECT_EQ(tube.FaceCount(), std::size_t(S * P));
    for (int s = 0; s <= S; ++s) {
        // The angle grows evenly over all the turns: at s = 8 it is 2π × 2.5 × 8 / 40 = π, so the
        // centre is (-0.5, 0, 0.2).
        const double t = 2 * kPi * N * s / S;
        const Vec3 c{R * std::cos(t), R * std::sin(t), H * s / S};
        for (int i = 0; i < P; ++i) {
            // Vertices lie ring after ring, P to a ring, and S segments need S + 1 rings.
            const Vertex& v = tube.vertices[std::size_t(s * P + i)];
            EXPECT_NEAR(Length(v.position - c), r, 1e-12);
            EXPECT_NEAR(Length(v.normal), 1.0, 1e-12);
        }
    }
    EXPECT_EQ(m->Groups()[1].verticesPerFace, P);
}

TEST(Helix, TorusRingAndCentring)
{
    const auto torus = CreateHelixTubeMesh(1, 0.5, 0.2, 0, 30, 16, true, 0xFFFFFFFF);
    ASSERT_TRUE(torus);
    EXPECT_EQ(torus->Groups().size(), 1u);  // closes on itself: no caps
    const Box b = torus->GetBox();
    EXPECT_NEAR(b.max.x, 0.7, 1e-12);
    EXPECT_NEAR(b.max.z, 0.2, 1e-3);
    EXPECT_NEAR(b.min.z, -0.2, 1e-3);
    // Centred spiral: the centre line runs from z = -0.5 to 0.5.
    const auto spiral = CreateHelixTubeMesh(5, 0.5, 0.05, 1, 50, 16, true, 0xFFFFFFFF);
    const auto& tube = spiral->Groups()[0];
    double first = 0, last = 0;
    // The points of a ring are spread evenly about its centre, so their mean z is the centre
    // line's z even where the ring is tilted.
    for (int i = 0; i < 16; ++i) {
        first += tube.vertices[std::size_t(i)].position.z / 16;
        last += tube.vertices[tube.vertices.size() - 16 + std::size_t(i)].position.z / 16;
    }
    EXPECT_NEAR(first, -0.5, 1e-12);
    EXPECT_NEAR(last, 0.5, 1e-12);
}

TEST(Helix, CapsAndRefusals)
{
    // 4 × 5000 × 100 > 1,000,000: ten segments a turn and 16 points.
    const auto capped = CreateHelixTubeMesh(5, 0.5, 0.05, 1, 5000, 100, false, 0xFFFFFFFF);
    ASSERT_TRUE(capped);
    // Five turns of ten segments make 50, each with 16 quads around the tube.
    EXPECT_EQ(capped->Groups()[0].FaceCount(), 50u * 16u);
    // Products beyond 32 bits are capped too, not wrapped.
    const auto huge = CreateHelixTubeMesh(1, 0.5, 0.05, 1, 2000000000, 2000000000, false, 0xFFFFFFFF);
    // 4 × 2,000,000,000 × 2,000,000,000 is 1.6e19, which is beyond a signed 64-bit number as well.
    ASSERT_TRUE(huge);
    EXPECT_EQ(huge->Groups()[0].FaceCount(), 10u * 16u);
    EXPECT_EQ(CreateHelixTubeMesh(1, 0.5, 0.05, 0, 10, 8, false, 0)->Groups().size(), 1u);
    // Zero turns would divide by zero; nonsense sizes are refused.
    EXPECT_FALSE(CreateHelixTubeMesh(0, 0.5, 0.05, 1, 10, 8, false, 0));
    EXPECT_FALSE(CreateHelixTubeMesh(-1, 0.5, 0.05, 1, 10, 8, false, 0));
    EXPECT_FALSE(CreateHelixTubeMesh(1, std::nan(""), 0.05, 1, 10, 8, false, 0));
    EXPECT_FALSE(CreateHelixTubeMesh(1, 0.5, 0.05, 1, 0, 8, false, 0));
    // The number of turns has a bound of its own: 4 × 10 × 8 = 320 is far under the cap, yet this
    // is refused.
    EXPECT_FALSE(CreateHelixTubeMesh(1e9, 0.5, 0.05, 1, 10, 8, false, 0));
}

}  // namespace
}  // namespace scene3d
