// Rendering through Mesa: where the body lands on the picture is checked by
// the centroid of its pixels against the projection's closed form, and the
// picker finds the body under that centroid.

#include <cmath>
#include <filesystem>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "platform/scene3d/light.h"
#include "platform/scene3d/meshgenerators.h"
#include "platform/scene3d/renderer.h"
#include "platform/scene3d/shapes.h"
#include "platform/scene3d/tests/centroid.h"
#include "platform/tests/testpictures.h"

namespace scene3d {
namespace {

using testing::Centroid;

Centroid CentroidOf(const RenderImage& image, Argb color)
{
    return testing::CentroidWhere(image.Width(), image.Height(),
                                  [&](int x, int y) { return image.Pixel(x, y) == color; });
}

struct HandCase {
    const char* name;
    bool rightHanded;
    double z;  // the cube's centre: in front of the camera in each convention
};

class RenderHandedness : public ::testing::TestWithParam<HandCase> {};

// A unit cube with x from 0 to 1 at depth 5, seen by a camera at the origin:
// the face towards the camera (depth 4.5) is its whole silhouette, spanning
// x/4.5 = 0 .. 0.222 and y = ±0.111 of the view, whose field 0.5 covers 32 pixels.
TEST_P(RenderHandedness, CubeCentroidMatchesProjection)
{
    const auto& c = GetParam();
    Frame root;
    Frame* camera = root.CreateChild("camera");
    Frame* body = root.CreateChild("body");
    body->SetPosition(nullptr, {0.5, 0, c.z});
    auto cube = std::make_shared<MeshBuilder>();
    ASSERT_TRUE(AddCubeFaces(*cube, 2, 1.0f, false));
    cube->SetColor(0xFFFF0000);
    body->AddVisual(cube);
    Frame* lamp = root.CreateChild("lamp");
    auto ambient = std::make_shared<Light>();
    lamp->AddLight(ambient);

    Viewport vp(camera, 64, 64);
    vp.SetRightHanded(c.rightHanded);
    vp.SetField(0.5);
    vp.SetPlanes(1.0, 100.0);
    RenderImage image;
    auto renderer = CreateOsMesaRenderer();
    ASSERT_TRUE(renderer->Render(root, vp, RenderSettings{0xFF000020}, image));
    EXPECT_TRUE(image.SavePng(testpictures::Folder() + "/scene3d_cube_" + c.name + ".png"));

    const Centroid red = CentroidOf(image, 0xFFFF0000);
    const double scale = 32 / 0.5;  // pixels per unit of the view at the front plane
    ASSERT_GT(red.count, 50);
    EXPECT_NEAR(red.x, 32 + 0.5 * (1.0 / 4.5) * scale, 0.6);
    EXPECT_NEAR(red.y, 32, 0.6);
    EXPECT_NEAR(red.count, (1.0 / 4.5) * (1.0 / 4.5) * scale * scale, 40);
    EXPECT_EQ(image.Pixel(2, 2), 0xFF000020u);

    const auto hits = vp.Pick(&root, int(red.x), int(red.y));
    ASSERT_FALSE(hits.empty());
    EXPECT_EQ(hits[0].framePath.back(), body);
    EXPECT_NEAR(hits[0].distance, 4.5, 1e-9);
}

INSTANTIATE_TEST_SUITE_P(Conventions, RenderHandedness,
                         ::testing::Values(HandCase{"LeftHanded", false, 5.0}, HandCase{"RightHanded", true, -5.0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Render, DirectionalLightFollowsLambert)
{
    // A square facing the camera, lit head-on and then at 60 degrees.
    Frame root;
    Frame* camera = root.CreateChild();
    Frame* body = root.CreateChild();
    body->SetPosition(nullptr, {0, 0, 3});
    auto square = std::make_shared<MeshBuilder>();
    ASSERT_TRUE(square->AddFaces({{-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, 1, 0}}, {{0, 0, -1}},
                                 {4, 0, 0, 1, 0, 2, 0, 3, 0, 0}));
    square->SetColor(0xFFFFFFFF);
    body->AddVisual(square);
    Frame* lamp = root.CreateChild();
    auto light = std::make_shared<Light>();
    light->type = LightType::Directional;
    lamp->AddLight(light);
    Viewport vp(camera, 16, 16);
    auto renderer = CreateOsMesaRenderer();
    RenderImage image;
    for (double angle : {0.0, 60.0}) {
        const double a = angle * 3.14159265358979323846 / 180;
        // The light shines along its frame's z axis.
        ASSERT_TRUE(lamp->SetOrientation(nullptr, {std::sin(a), 0, std::cos(a)}, {0, 1, 0}));
        ASSERT_TRUE(renderer->Render(root, vp, RenderSettings{}, image));
        const Argb p = image.Pixel(8, 8);
        EXPECT_NEAR(double(p & 255), 255 * std::cos(a), 2.0) << angle;
    }
}

// A camera at the origin looking along +z through the off-centre plane
// x 0 .. 1, y -0.5 .. 0.5 at the front plane 2, back plane 10, in a 64 × 64
// window: view point (vx, vy) at depth z shows at pixel (64 vx, 64 (0.5 - vy))
// for a point (vx z / 2, vy z / 2, z). Four squares, each 0.4 of the view
// wide, aimed at the four quarters: the one before the front plane and the
// one beyond the back plane are clipped away.
TEST(Render, ExplicitViewPlaneAndClippingPlanes)
{
    Frame root;
    Frame* camera = root.CreateChild("camera");
    const struct {
        const char* name;
        Argb color;
        double px, py, z;
        bool shown;
    } squares[] = {
        {"red", 0xFFFF0000, 48, 48, 5, true},
        {"yellow", 0xFFFFFF00, 16, 48, 9, true},
        {"green", 0xFF00FF00, 48, 16, 1, false},  // before the front plane
        {"blue", 0xFF0000FF, 16, 16, 20, false},  // beyond the back plane
    };
    const double n = 2.0;
    for (const auto& s : squares) {
        Frame* body = root.CreateChild(s.name);
        const double vx = s.px / 64, vy = 0.5 - s.py / 64, h = 0.2 * s.z / n;
        body->SetPosition(nullptr, {vx * s.z / n, vy * s.z / n, s.z});
        auto square = std::make_shared<MeshBuilder>();
        ASSERT_TRUE(square->AddFaces({{-h, -h, 0}, {h, -h, 0}, {h, h, 0}, {-h, h, 0}}, {{0, 0, -1}},
                                     {4, 0, 0, 1, 0, 2, 0, 3, 0, 0}));
        square->SetColor(s.color);
        body->AddVisual(square);
    }
    root.CreateChild("lamp")->AddLight(std::make_shared<Light>());

    Viewport vp(camera, 64, 64);
    ASSERT_TRUE(vp.SetPlane(0, 1, -0.5, 0.5));
    ASSERT_TRUE(vp.SetPlanes(n, 10.0));
    RenderImage image;
    auto renderer = CreateOsMesaRenderer();
    ASSERT_TRUE(renderer->Render(root, vp, RenderSettings{0xFF000020}, image));
    EXPECT_TRUE(image.SavePng(testpictures::Folder() + "/scene3d_view_plane.png"));
    for (const auto& s : squares) {
        const Centroid c = CentroidOf(image, s.color);
        if (!s.shown) {
            EXPECT_EQ(c.count, 0) << s.name;
            EXPECT_TRUE(vp.Pick(&root, int(s.px), int(s.py)).empty()) << s.name;
            continue;
        }
        EXPECT_NEAR(c.x, s.px, 0.6) << s.name;
        EXPECT_NEAR(c.y, s.py, 0.6) << s.name;
        EXPECT_NEAR(c.count, 0.4 * 64 * 0.4 * 64, 60) << s.name;
        const auto hits = vp.Pick(&root, int(s.px), int(s.py));
        ASSERT_EQ(hits.size(), 1u) << s.name;
        EXPECT_EQ(hits[0].framePath.back()->name, s.name);
        EXPECT_NEAR(hits[0].distance, s.z, 1e-9);
    }
}

// A strip far thinner than a pixel, across the view at a slant: every
// column between its ends holds some of it, as a drawn line would.
TEST(Render, ThinLinesHaveNoGaps)
{
    Frame root;
    Frame* camera = root.CreateChild();
    Frame* body = root.CreateChild();
    body->SetPosition(nullptr, {0, 0, 5});
    const double w = 0.0005;  // half the strip's breadth: a tenth of a pixel
    auto strip = std::make_shared<MeshBuilder>();
    ASSERT_TRUE(strip->AddFaces({{-1 + 0.6 * w, -0.6 - w, 0}, {1 + 0.6 * w, 0.6 - w, 0}, {1 - 0.6 * w, 0.6 + w, 0},
                                 {-1 - 0.6 * w, -0.6 + w, 0}},
                                {{0, 0, -1}}, {4, 0, 0, 1, 0, 2, 0, 3, 0, 0}));
    strip->SetColor(0xFFFF0000);
    body->AddVisual(strip);
    root.CreateChild()->AddLight(std::make_shared<Light>());
    Viewport vp(camera, 640, 480);
    RenderImage image;
    ASSERT_TRUE(CreateOsMesaRenderer()->Render(root, vp, RenderSettings{0xFF000020}, image));
    int first = -1, last = -1, empty = 0;
    std::vector<bool> inked(image.Width());
    for (int x = 0; x < image.Width(); ++x)
        for (int y = 0; y < image.Height(); ++y)
            if (image.Pixel(x, y) != 0xFF000020u) inked[x] = true;
    for (int x = 0; x < image.Width(); ++x)
        if (inked[x]) {
            if (first < 0) first = x;
            last = x;
        }
    ASSERT_GE(first, 0);
    EXPECT_GT(last - first, 100);
    for (int x = first; x <= last; ++x) empty += !inked[x];
    EXPECT_EQ(empty, 0) << "columns " << first << ".." << last;
}

// A picture a person can judge: lit shapes of several kinds, with thin
// lines along the axes as the axis triad draws them.
TEST(Render, LitSceneOfSeveralShapes)
{
    Frame root;
    Frame* camera = root.CreateChild();
    camera->SetPosition(nullptr, {0, 2.5, -7});
    ASSERT_TRUE(camera->SetOrientation(nullptr, {0, -2.5, 7}, {0, 1, 0}));
    // Turned first (which sets the frame's scale back to 1), then scaled in
    // its own axes.
    auto place = [&](std::shared_ptr<Visual> visual, Vec3 at, Vec3 scale, Vec3 dir = {0, 0, 1}, Vec3 up = {0, 1, 0}) {
        Frame* f = root.CreateChild();
        EXPECT_TRUE(f->SetOrientation(nullptr, dir, up));
        f->SetPosition(nullptr, at);
        f->AddScale(Combine::Before, scale);
        f->AddVisual(std::move(visual));
        return f;
    };
    auto cube = std::make_shared<MeshBuilder>();
    ASSERT_TRUE(AddCubeFaces(*cube, 2, 1.0f, false));
    cube->SetColor(0xFFE0C030);
    place(cube, {-1.7, 0, 0}, {1, 1, 1});
    auto sphere = std::make_shared<MeshBuilder>();
    AddSphereFaces(*sphere, 0);
    sphere->SetColor(0xFF3070E0);
    place(sphere, {0, 0, 0}, {1.3, 1.3, 1.3});
    place(std::shared_ptr<Mesh>(CreateClosedCylinderMesh(24, false, true, 0xFF30B040)), {1.7, 0, 0}, {1, 1, 1.2},
          {0, 1, 0}, {0, 0, -1});
    place(std::shared_ptr<Mesh>(CreateClosedConeMesh(24, 0xFFD04040)), {0.9, -0.5, -1.6}, {0.8, 0.8, 1}, {0, 1, 0},
          {0, 0, -1});
    // The triad: thin cylinders from one corner along x, y and z, as the
    // axes of a scene are drawn.
    const Vec3 corner{-2.4, -0.6, -1.4};
    place(std::shared_ptr<Mesh>(CreateClosedCylinderMesh(8, false, false, 0xFFFF0000)), corner, {0.015, 0.015, 1.5},
          {1, 0, 0}, {0, 1, 0});
    place(std::shared_ptr<Mesh>(CreateClosedCylinderMesh(8, false, false, 0xFF00FF00)), corner, {0.015, 0.015, 1.5},
          {0, 1, 0}, {0, 0, -1});
    place(std::shared_ptr<Mesh>(CreateClosedCylinderMesh(8, false, false, 0xFF0000FF)), corner, {0.015, 0.015, 1.5});
    Frame* lamp = root.CreateChild();
    auto sun = std::make_shared<Light>();
    sun->type = LightType::Directional;
    lamp->AddLight(sun);
    // A directional light shines against its frame's direction: this one
    // comes from above, the left and the camera's side.
    ASSERT_TRUE(lamp->SetOrientation(nullptr, {-0.5, 0.7, -0.6}, {0, 1, 0}));
    auto ambient = std::make_shared<Light>();
    ambient->color = {0.3, 0.3, 0.3};
    root.CreateChild()->AddLight(ambient);

    Viewport vp(camera, 640, 480);
    vp.SetPlanes(0.5, 100.0);
    ASSERT_TRUE(vp.SetField(0.2));
    RenderImage image;
    const Argb background = 0xFF202030;
    ASSERT_TRUE(CreateOsMesaRenderer()->Render(root, vp, RenderSettings{background}, image));
    EXPECT_TRUE(image.SavePng(testpictures::Folder() + "/scene3d_lit_scene.png"));
    // The shapes fill a good part of the picture, and the light from one
    // side gives the sphere many shades.
    int drawn = 0;
    std::set<Argb> sphereShades;
    for (int y = 0; y < image.Height(); ++y)
        for (int x = 0; x < image.Width(); ++x) {
            drawn += image.Pixel(x, y) != background;
            if (std::abs(x - 320) < 40 && std::abs(y - 240) < 40) sphereShades.insert(image.Pixel(x, y));
        }
    EXPECT_GT(drawn, 640 * 480 / 10);
    EXPECT_GT(sphereShades.size(), 20u);
}

TEST(Render, NullRendererClearsOnly)
{
    Frame root;
    Viewport vp(&root, 8, 4);
    NullRenderer r;
    RenderImage image;
    EXPECT_TRUE(r.Render(root, vp, RenderSettings{0xFF123456}, image));
    EXPECT_EQ(image.Width(), 8);
    EXPECT_EQ(image.Pixel(7, 3), 0xFF123456u);
    EXPECT_EQ(r.RenderCount(), 1);
    Viewport none(nullptr, 8, 4);
    EXPECT_FALSE(CreateOsMesaRenderer()->Render(root, none, RenderSettings{}, image));
}

}  // namespace
}  // namespace scene3d
