// Ray-cast picking: rays through pixels against the closed form of the
// projection, and the nearest visual with its frame path.

#include <cmath>
#include <memory>

#include <gtest/gtest.h>

#include "platform/scene3d/mesh.h"
#include "platform/scene3d/viewport.h"

namespace scene3d {
namespace {

// A unit cube centred on the frame's origin, built from 6 quads.
std::shared_ptr<MeshBuilder> UnitCube()
{
    std::vector<Vec3> v;
    for (int i = 0; i < 8; ++i) v.push_back({(i & 1) ? 0.5 : -0.5, (i & 2) ? 0.5 : -0.5, (i & 4) ? 0.5 : -0.5});
    const unsigned quads[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
    std::vector<unsigned> data;
    for (const auto& q : quads) {
        data.push_back(4);
        for (unsigned c : q) {
            data.push_back(c);
            data.push_back(0);
        }
    }
    data.push_back(0);
    auto cube = std::make_shared<MeshBuilder>();
    EXPECT_TRUE(cube->AddFaces(v, {{0, 0, 1}}, data));
    return cube;
}

TEST(Viewport, RayThroughPixelMatchesFieldAndFront)
{
    Frame root;
    Frame* camera = root.CreateChild();
    Viewport vp(camera, 200, 100);
    vp.SetField(0.5);
    vp.SetPlanes(1.0, 50.0);
    Vec3 o, d;
    // The right edge of a 200 × 100 window is twice the field off the axis.
    ASSERT_TRUE(vp.RayThrough(200, 50, o, d));
    EXPECT_NEAR(o.x, 1.0, 1e-12);
    EXPECT_NEAR(o.z, 1.0, 1e-12);
    EXPECT_NEAR(d.x, 1 / std::sqrt(2.0), 1e-12);
    vp.SetRightHanded(true);
    ASSERT_TRUE(vp.RayThrough(100, 0, o, d));
    EXPECT_NEAR(o.y, 0.5, 1e-12);
    EXPECT_NEAR(o.z, -1.0, 1e-12);
    EXPECT_FALSE(vp.SetField(0.0));
    EXPECT_FALSE(vp.SetPlanes(2.0, 1.0));
    EXPECT_FALSE(vp.SetField(std::nan("")));
}

// Clip coordinates of an eye-space point, divided by w.
Vec3 Ndc(const Mat4& p, const Vec3& e)
{
    double c[4];
    for (int r = 0; r < 4; ++r) c[r] = p.m[r][0] * e.x + p.m[r][1] * e.y + p.m[r][2] * e.z + p.m[r][3];
    return {c[0] / c[3], c[1] / c[3], c[2] / c[3]};
}

struct PlaneCase {
    const char* name;
    Projection projection;
    bool plane;  // else the field 0.5 in a 200 × 100 window: x ±1, y ±0.5
    double l, r, b, t;
};

class ViewPlanes : public ::testing::TestWithParam<PlaneCase> {};

// The view's edges at the front plane go to the edges of the clip cube,
// the same edges pushed out to the back plane (along the rays through the
// eye for a perspective) to its far corners; the centre of the plane goes
// to the centre of the picture.
TEST_P(ViewPlanes, ProjectionTakesThePlanesEdgesToTheClipCube)
{
    const auto& c = GetParam();
    Viewport vp(nullptr, 200, 100);
    vp.SetProjection(c.projection);
    ASSERT_TRUE(vp.SetPlanes(2.0, 40.0));
    if (c.plane) {
        ASSERT_TRUE(vp.SetPlane(c.l, c.r, c.b, c.t));
    } else {
        vp.SetPlane(-3, 3, -3, 3);
        ASSERT_TRUE(vp.SetField(0.5));  // back to the field
    }
    EXPECT_EQ(vp.UsesPlane(), c.plane);
    const Mat4 p = vp.ProjectionMatrix();
    const double n = 2.0, f = 40.0;
    const double k = c.projection == Projection::Perspective ? f / n : 1.0;
    const struct {
        Vec3 eye, ndc;
    } points[] = {
        {{c.l, c.b, -n}, {-1, -1, -1}},
        {{c.r, c.t, -n}, {1, 1, -1}},
        {{c.l, c.t, -n}, {-1, 1, -1}},
        {{c.r * k, c.b * k, -f}, {1, -1, 1}},
        {{(c.l + c.r) / 2 * k, (c.b + c.t) / 2 * k, -f}, {0, 0, 1}},
    };
    for (const auto& pt : points) {
        const Vec3 q = Ndc(p, pt.eye);
        EXPECT_NEAR(q.x, pt.ndc.x, 1e-12);
        EXPECT_NEAR(q.y, pt.ndc.y, 1e-12);
        EXPECT_NEAR(q.z, pt.ndc.z, 1e-12);
    }
    // The picker's ray through the top-left corner starts at that corner of
    // the plane, on the front plane (left-handed: looking along +z).
    Frame root;
    vp.SetCamera(&root);
    Vec3 o, d;
    ASSERT_TRUE(vp.RayThrough(0, 0, o, d));
    EXPECT_NEAR(o.x, c.l, 1e-12);
    EXPECT_NEAR(o.y, c.t, 1e-12);
    EXPECT_NEAR(o.z, n, 1e-12);
    ASSERT_TRUE(vp.RayThrough(200, 100, o, d));
    EXPECT_NEAR(o.x, c.r, 1e-12);
    EXPECT_NEAR(o.y, c.b, 1e-12);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ViewPlanes,
    ::testing::Values(PlaneCase{"PerspectiveField", Projection::Perspective, false, -1, 1, -0.5, 0.5},
                      PlaneCase{"OrthographicField", Projection::Orthographic, false, -1, 1, -0.5, 0.5},
                      PlaneCase{"PerspectiveOffCentre", Projection::Perspective, true, 0, 1, -0.25, 0.75},
                      PlaneCase{"OrthographicOffCentre", Projection::Orthographic, true, -4, 2, 1, 3},
                      PlaneCase{"PerspectiveMirrored", Projection::Perspective, true, 0.5, -0.5, -0.2, 0.3}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Viewport, PlanesWithoutExtentAreRefused)
{
    Viewport vp(nullptr, 10, 10);
    EXPECT_FALSE(vp.SetPlane(1, 1, -1, 1));
    EXPECT_FALSE(vp.SetPlane(-1, 1, 0, 0));
    EXPECT_FALSE(vp.SetPlane(-1, std::nan(""), -1, 1));
    EXPECT_FALSE(vp.SetPlane(-1, 1, -1, INFINITY));
    EXPECT_FALSE(vp.UsesPlane());
    double l, r, b, t;
    vp.GetExtents(l, r, b, t);
    EXPECT_EQ(r, 0.5);  // the default field
    EXPECT_EQ(b, -0.5);
}

TEST(Viewport, PickReturnsNearestWithFramePath)
{
    Frame root;
    Frame* camera = root.CreateChild("camera");
    camera->SetPosition(nullptr, {0, 0, -10});  // looking along +z at the origin
    Frame* group = root.CreateChild("group");
    Frame* nearBody = group->CreateChild("near");
    nearBody->SetPosition(nullptr, {0, 0, -2});
    Frame* farBody = root.CreateChild("far");
    auto cube = UnitCube();
    farBody->AddVisual(cube);  // shared geometry in both frames
    nearBody->AddVisual(cube);
    Viewport vp(camera, 101, 101);
    vp.SetPlanes(1.0, 100.0);
    const auto hits = vp.Pick(&root, 50, 50);
    ASSERT_EQ(hits.size(), 2u);
    // Front face of the near cube at z = -2.5: 7.5 along the axis.
    EXPECT_NEAR(hits[0].distance, 7.5, 1e-9);
    ASSERT_EQ(hits[0].framePath.size(), 3u);
    EXPECT_EQ(hits[0].framePath[1], group);
    EXPECT_EQ(hits[0].framePath[2], nearBody);
    EXPECT_EQ(hits[1].framePath.back(), farBody);
    EXPECT_NEAR(hits[1].distance, 9.5, 1e-9);
    // Off to the side of both cubes: nothing; outside the window: nothing.
    EXPECT_TRUE(vp.Pick(&root, 0, 0).empty());
    EXPECT_TRUE(vp.Pick(&root, 101, 50).empty());
    // A back plane in front of the cubes hides them.
    vp.SetPlanes(1.0, 7.0);
    EXPECT_TRUE(vp.Pick(&root, 50, 50).empty());
}

TEST(Viewport, OrthographicPickAtKnownOffset)
{
    Frame root;
    Frame* camera = root.CreateChild();
    camera->SetPosition(nullptr, {0, 0, 10});
    camera->SetOrientation(nullptr, {0, 0, -1}, {0, 1, 0});  // left-handed: looks along its +z
    Frame* body = root.CreateChild();
    body->SetPosition(nullptr, {2, 0, 0});
    body->AddVisual(UnitCube());
    Viewport vp(camera, 100, 100);
    vp.SetProjection(Projection::Orthographic);
    vp.SetField(5.0);  // 10 units across 100 pixels
    // The camera's x points to world -x when looking along -z with y up.
    EXPECT_EQ(vp.Pick(&root, 70, 50).size(), 0u);
    const auto hits = vp.Pick(&root, 30, 50);
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_NEAR(hits[0].point.z, 0.5, 1e-9);
    EXPECT_NEAR(hits[0].point.x, 1.95, 1e-9);
}

TEST(MeshBuilder, MalformedFaceDataAddsNothing)
{
    MeshBuilder b;
    const std::vector<Vec3> v{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    const std::vector<Vec3> n{{0, 0, 1}};
    EXPECT_FALSE(b.AddFaces(v, n, {3, 0, 0, 1, 0, 2, 0}));     // no terminating 0
    EXPECT_FALSE(b.AddFaces(v, n, {3, 0, 0, 1, 0, 3, 0, 0}));  // vertex index out of range
    EXPECT_FALSE(b.AddFaces(v, n, {2, 0, 0, 1, 0, 0}));        // fewer than 3 corners
    EXPECT_FALSE(b.AddFaces(v, n, {4000000000u, 0, 0, 0}));    // count beyond the data
    EXPECT_EQ(b.GetVertexCount(), 0u);
    EXPECT_TRUE(b.AddFaces(v, n, {3, 0, 0, 1, 0, 2, 0, 0}));
    EXPECT_EQ(b.GetFaceCount(), 1u);
    b.Scale({2, 2, 2});
    b.Translate({1, 0, 0});
    const Box box = b.GetBox();
    EXPECT_EQ(box.min.x, 1.0);
    EXPECT_EQ(box.max.x, 3.0);
    EXPECT_EQ(box.max.y, 2.0);
}

}  // namespace
}  // namespace scene3d

namespace scene3d {
namespace {

// A moving part keeps the changes made to the whole builder after it was
// marked: its rest is moved by the motion, then scaled and translated.
TEST(MeshBuilder, PartMotionComposesWithLaterScaleAndTranslate)
{
    MeshBuilder b;
    ASSERT_TRUE(b.AddFaces({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {5, 0, 0}, {6, 0, 0}, {5, 1, 0}},
                           {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}, {0, 0, 1}, {0, 0, 1}, {0, 0, 1}},
                           {3, 0, 0, 1, 1, 2, 2, 3, 3, 3, 4, 4, 5, 5, 0}));
    b.SetVertexParts({0, 0, 0, 1, 1, 1});
    b.Translate({1, 0, 0});
    b.Scale({2, 2, 2});
    // A quarter turn about z around the origin, then 1 up.
    const Mat4 motion = Mat4::Translation({0, 1, 0}) * Mat4::Rotation({0, 0, 1}, 3.14159265358979323846 / 2);
    b.SetPartMotion(1, motion);
    const Vec3 expected[6] = {{2, 0, 0}, {4, 0, 0}, {2, 2, 0}, {2, 12, 0}, {2, 14, 0}, {0, 12, 0}};
    for (int i = 0; i < 6; ++i) {
        EXPECT_NEAR(b.Vertices()[std::size_t(i)].x, expected[i].x, 1e-12) << i;
        EXPECT_NEAR(b.Vertices()[std::size_t(i)].y, expected[i].y, 1e-12) << i;
    }
    EXPECT_NEAR(b.Normals()[3].z, 1, 1e-12);  // turned about its own axis
    // The identity puts the part back; part 0 and unknown parts move nothing.
    b.SetPartMotion(1, Mat4::Identity());
    EXPECT_NEAR(b.Vertices()[4].x, 14, 1e-12);
    b.SetPartMotion(0, motion);
    b.SetPartMotion(7, motion);
    EXPECT_NEAR(b.Vertices()[1].x, 4, 1e-12);
    EXPECT_NEAR(b.Vertices()[4].x, 14, 1e-12);
}

}  // namespace
}  // namespace scene3d
