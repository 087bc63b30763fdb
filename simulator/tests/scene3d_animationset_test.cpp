// Animation sets of .x files play with the scene's moves: the fixture's
// "Slider" frame rests at x = -1 and its keys take it to (0, 0, 0) at time
// 0, (4, 0, 0) at 10 and (4, 2, 0) at 20. Each drawn sample moves the scene
// by one, showing the time before the move, so after k samples the slider
// stands where its keys put time k - 1; the rendered pictures show it there.

#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "platform/scene3d/tests/centroid.h"
#include "platform/windows.h"
#include "simulator/plots/plotmanager.h"
#include "simulator/scene3d/d3dcamera.h"
#include "simulator/scene3d/d3dplot.h"
#include "simulator/scene3d/d3dxfile.h"
#include "simulator/tests/plottest.h"
#include "simulator/tests/scene3dtest.h"

namespace {

constexpr int kSize = 128;

std::string Fixture(const std::string& name) { return std::string(KORVEX_TEST_DATA_DIR) + "/scene3d/" + name; }

// Where the keys put the slider's centre at time t.
void SliderAt(double t, double& x, double& y)
{
    t = std::clamp(t, 0.0, 20.0);
    x = t < 10 ? 0.4 * t : 4.0;
    y = t < 10 ? 0.0 : 0.2 * (t - 10);
}

using scene3d::testing::Centroid;

// The red body's pixels: red ones whose four neighbours are red too, so the
// axis triad's red line (a pixel or two across) does not count.
Centroid RedPixels(const scene3d::RenderImage& image)
{
    return scene3d::testing::CentroidOfInterior(image.Width(), image.Height(), [&](int x, int y) {
        const scene3d::Argb p = image.Pixel(x, y);
        return ((p >> 16) & 255) > 60 && ((p >> 8) & 255) < 40 && (p & 255) < 40;
    });
}

TEST(XFileAnimationSet, TheSliderMovesInRenderedFramesAsItsKeysSay)
{
    scene3dtest::RenderedPlot view(kSize);
    PlotManager& manager = view.Manager();
    D3DScene& scene = view.Scene();
    D3DBasicObject* scenery = view.Scenery();
    auto* file = new D3DXFile(&scene, scenery, Fixture("xfiles/animated.x"));
    file->AsOneObject = 0;
    file->NormalizeSize = 0;
    file->ToCenter = 0;
    ASSERT_EQ(file->CreateVisual(), 1);
    ASSERT_EQ(file->SubObjects().size(), 2u);
    D3DXFileChildObject* slider = file->SubObjects()[1];
    ASSERT_EQ(slider->GetName(), "Slider");
    ASSERT_TRUE(view.ShowFront());

    // The front camera at z = 10 looks along -z with field 0.5 at its front
    // plane 1: (x, y, 0) lands at 64 + 12.8 x, 64 - 12.8 y.
    const double scale = view.Scale();
    for (int k = 1; k <= 24; ++k) {
        manager.DrawLastPoints(1);
        double x, y;
        SliderAt(k - 1, x, y);
        const scene3d::Vec3 centre = slider->GetVisualFrame()->World().TransformPoint({-1, 0, 0});
        EXPECT_NEAR(centre.x, x, 1e-9) << k;
        EXPECT_NEAR(centre.y, y, 1e-9) << k;
        if (k == 1 || k == 6 || k == 16) {
            const scene3d::RenderImage& image = scene.LastImage();
            ASSERT_TRUE(image.SavePng(plottest::PictureDir() + "/scene3d_animationset_" + std::to_string(k) + ".png"));
            const Centroid c = RedPixels(image);
            ASSERT_GT(c.count, 60) << k;
            EXPECT_NEAR(c.x, kSize / 2 + x * scale, 0.5) << k;
            EXPECT_NEAR(c.y, kSize / 2 - y * scale, 0.5) << k;
        }
    }
    // Loaded again (as the property pages do), the set starts from time 0.
    ASSERT_EQ(file->CreateVisual(), 1);
    manager.DrawLastPoints(1);
    const scene3d::Vec3 centre = file->SubObjects()[1]->GetVisualFrame()->World().TransformPoint({-1, 0, 0});
    EXPECT_NEAR(centre.x, 0, 1e-9);
}

// Melted into one object the file plays its set all the same: the slider's
// vertices move in the object's one builder, the base's stay.
TEST(XFileAnimationSet, AFileMeltedIntoOneObjectPlaysItsSet)
{
    scene3dtest::RenderedPlot view(kSize);
    D3DScene& scene = view.Scene();
    auto* whole = new D3DXFile(&scene, view.Scenery(), Fixture("xfiles/animated.x"));
    whole->NormalizeSize = 0;
    whole->ToCenter = 0;
    ASSERT_EQ(whole->AsOneObject, 1);
    ASSERT_EQ(whole->CreateVisual(), 1);
    ASSERT_TRUE(whole->SubObjects().empty());
    ASSERT_FALSE(whole->PlayedAnimation().expired());
    ASSERT_TRUE(view.ShowFront());
    // The mean of the faces' corners in one colour, in the world (the
    // builder is a new one after each load).
    auto centre = [&](scene3d::Argb face) {
        const scene3d::MeshBuilder& builder = *whole->GetMeshBuilder();
        const scene3d::Mat4 world = whole->GetVisualFrame()->World();
        scene3d::Vec3 sum;
        int corners = 0;
        for (std::size_t i = 0; i < builder.GetFaceCount(); ++i)
            if (builder.GetFace(i).color == face)
                for (unsigned v : builder.GetFace(i).vertices) {
                    sum = sum + world.TransformPoint(builder.Vertices()[v]);
                    ++corners;
                }
        EXPECT_EQ(corners, 6);
        return scene3d::Vec3{sum.x / corners, sum.y / corners, sum.z / corners};
    };
    const double scale = view.Scale();
    for (int k = 1; k <= 24; ++k) {
        view.Manager().DrawLastPoints(1);
        double x, y;
        SliderAt(k - 1, x, y);
        const scene3d::Vec3 slider = centre(0xFFFF0000), base = centre(0xFF0000FF);
        EXPECT_NEAR(slider.x, x, 1e-6) << k;
        EXPECT_NEAR(slider.y, y, 1e-6) << k;
        EXPECT_NEAR(base.x, -2.5, 1e-9) << k;
        EXPECT_NEAR(base.y, -2.5, 1e-9) << k;
        if (k == 1 || k == 6 || k == 16) {
            const scene3d::RenderImage& image = scene.LastImage();
            ASSERT_TRUE(image.SavePng(plottest::PictureDir() + "/scene3d_animationset_melted_" + std::to_string(k) + ".png"));
            const Centroid c = RedPixels(image);
            ASSERT_GT(c.count, 60) << k;
            EXPECT_NEAR(c.x, kSize / 2 + x * scale, 0.5) << k;
            EXPECT_NEAR(c.y, kSize / 2 - y * scale, 0.5) << k;
        }
    }
    // Loaded again, the set that played is released and a new one starts
    // from time 0; deleting the object releases that one.
    const auto played = whole->PlayedAnimation();
    ASSERT_EQ(whole->CreateVisual(), 1);
    EXPECT_TRUE(played.expired());
    const auto replayed = whole->PlayedAnimation();
    ASSERT_FALSE(replayed.expired());
    view.Manager().DrawLastPoints(1);
    EXPECT_NEAR(centre(0xFFFF0000).x, 0, 1e-6);
    view.Manager().DrawLastPoints(1);
    EXPECT_NEAR(centre(0xFFFF0000).x, 0.4, 1e-6);
    ASSERT_TRUE(view.Scenery()->RemoveChild(whole));
    EXPECT_TRUE(replayed.expired());
    view.Manager().DrawLastPoints(1);  // the scene moves on without it
}

TEST(XFileAnimationSet, AFileWithoutKeysStaysInPlace)
{
    PlotManager manager;
    auto* plot = static_cast<D3DPlot*>(manager.CreateD3DPlot());
    D3DScene& scene = plot->GetScene();
    ASSERT_EQ(scene.EnsureScene(), 1);
    D3DBasicObject* scenery = scene.GetRoot()->Children()[1];
    auto* still = new D3DXFile(&scene, scenery, Fixture("xfiles/triangle.x"));
    still->NormalizeSize = 0;
    still->ToCenter = 0;
    ASSERT_EQ(still->CreateVisual(), 1);
    EXPECT_TRUE(still->PlayedAnimation().expired());
    const scene3d::Box before = still->GetMeshBuilder()->GetBox();
    scene.GetRoot()->GetFrame()->Move(5);
    scene.GetRoot()->GetFrame()->Move(5);
    const scene3d::Box after = still->GetMeshBuilder()->GetBox();
    EXPECT_EQ(before.min.x, after.min.x);
    EXPECT_EQ(before.max.y, after.max.y);
    manager.DeleteAllPlots();
}

}  // namespace
