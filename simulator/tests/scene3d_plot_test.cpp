// The 3D animation plot driven by a recorded run: a pendulum whose angle is
// recorded step by step moves a sphere in the scene, live and in replay; the
// sphere's frame takes the closed-form place at each sample, and the
// centroid of its pixels in frames rendered through Mesa lies where the
// front camera's projection puts it.

#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "platform/draw/rasterimage.h"
#include "platform/draw/windowsurface.h"
#include "platform/scene3d/tests/centroid.h"
#include "platform/windows.h"
#include "simulator/plots/plotmanager.h"
#include "simulator/scene3d/d3dcamera.h"
#include "simulator/scene3d/d3dplot.h"
#include "simulator/scene3d/d3dshapes.h"
#include "simulator/tests/plottest.h"

namespace {

constexpr int kSize = 128;
constexpr double kLength = 3.0, kAmplitude = 0.5, kOmega = 2.0, kStep = 0.1;
constexpr int kSamples = 20;

double Angle(int i) { return kAmplitude * std::cos(kOmega * i * kStep); }

using scene3d::testing::Centroid;

// Pixels of the magenta bob.
Centroid BobPixels(const scene3d::RenderImage& image)
{
    return scene3d::testing::CentroidWhere(image.Width(), image.Height(), [&](int x, int y) {
        const scene3d::Argb p = image.Pixel(x, y);
        return ((p >> 16) & 255) > 200 && ((p >> 8) & 255) < 60 && (p & 255) > 200;
    });
}

class PendulumScene : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::WindowDesc desc;
        desc.rect = platform::Rect{0, 0, kSize, kSize};
        window = platform::CreateWindow(desc);
        ASSERT_NE(window, 0u);
        plot = static_cast<D3DPlot*>(manager.CreateD3DPlot());
        D3DScene& scene = plot->GetScene();
        scene.SetTransitionTime(0);
        ASSERT_EQ(scene.EnsureScene(), 1);
        D3DBasicObject* scenery = scene.GetRoot()->Children()[1];
        ASSERT_EQ(scenery->GetName(), "Scenery");
        pivot = new D3DFrame(&scene, scenery);
        pivot->SetName("Pivot");
        pivot->orientation.Angles().SetZ(std::make_unique<D3DVariable>(nullptr, "theta"));
        bob = new D3DSphere(&scene, pivot);
        bob->position.Set(0, float(-kLength), 0);
        bob->ScaleValue.Set(1, 1, 1);
        bob->MeshColor.Set(1, 0, 1);
        bob->OverrideRenderQuality = 1;
        bob->RenderQuality = 128;  // unlit: the bob keeps its colour
        ASSERT_EQ(pivot->CreateVisual(), 1);
        manager.GetVariableDataList().Acquire("theta", &theta);
        plot->SetWindowHandle(window);
        plot->SetBounds(0, 0, kSize, kSize);
    }
    void TearDown() override
    {
        manager.DeleteAllPlots();
        if (window) platform::DestroyWindow(window);
    }

    void ExpectBobAt(double angle, const char* where)
    {
        const scene3d::Vec3 p = bob->GetFrame()->World().TransformPoint({0, 0, 0});
        EXPECT_NEAR(p.x, kLength * std::sin(angle), 1e-5) << where;
        EXPECT_NEAR(p.y, -kLength * std::cos(angle), 1e-5) << where;
        EXPECT_NEAR(p.z, 0, 1e-6) << where;
    }

    // The front camera at z = 10 looks along -z with field 0.5 at its
    // front plane 1: a point (x, y, 0) lands at 64 + x·12.8, 64 - y·12.8.
    void ExpectPictureAt(double angle, const std::string& name)
    {
        const scene3d::RenderImage& image = plot->GetScene().LastImage();
        ASSERT_EQ(image.Width(), kSize);
        ASSERT_TRUE(image.SavePng(plottest::PictureDir() + "/scene3d_pendulum_" + name + ".png"));
        const Centroid c = BobPixels(image);
        const double scale = (kSize / 2) / 0.5 / 10.0;
        ASSERT_GT(c.count, 60) << name;
        EXPECT_NEAR(c.x, kSize / 2 + kLength * std::sin(angle) * scale, 0.5) << name;
        EXPECT_NEAR(c.y, kSize / 2 + kLength * std::cos(angle) * scale, 0.5) << name;
        // The window shows the same picture.
        auto surface = draw::GetWindowSurface(window);
        ASSERT_NE(surface, nullptr);
        EXPECT_EQ(surface->Row(int(c.y))[int(c.x)], image.Pixel(int(c.x), int(c.y)) & 0xFFFFFF) << name;
    }

    PlotManager manager;
    D3DPlot* plot = nullptr;
    D3DFrame* pivot = nullptr;
    D3DSphere* bob = nullptr;
    double theta = 0;
    platform::HWND window = 0;
};

TEST_F(PendulumScene, RecordedRunMovesTheBobLiveAndInReplay)
{
    ASSERT_EQ(plot->Paint(), 1);
    D3DScene& scene = plot->GetScene();
    scene.NextCamera();
    scene.NextCamera();
    ASSERT_NE(scene.GetCurrentCamera(), nullptr);
    ASSERT_EQ(scene.GetCurrentCamera()->GetName(), "Front(XY)-Camera");

    manager.CreateNewRun();
    ASSERT_EQ(plot->Values().size(), 1u);
    ASSERT_EQ(plot->AnimatedObjects().size(), 1u);
    EXPECT_EQ(plot->AnimatedObjects()[0], pivot);
    for (int i = 0; i < kSamples; ++i) {
        theta = Angle(i);
        manager.RecordValues();
        manager.DrawLastPoints(1);
        ExpectBobAt(Angle(i), "live");
        if (i == 0 || i == 7) ExpectPictureAt(Angle(i), "live" + std::to_string(i));
    }
    for (int i : {3, 11, kSamples - 1}) {
        EXPECT_EQ(manager.ReplayPoint(0, i), 1);
        ExpectBobAt(Angle(i), "replay");
        ExpectPictureAt(Angle(i), "replay" + std::to_string(i));
    }
    EXPECT_EQ(manager.ReplayPoint(0, kSamples), 0);
    ExpectBobAt(Angle(kSamples - 1), "after the end");
    EXPECT_EQ(manager.ReplayPoint(1, 0), 0);

    // The bob under its centroid is picked; the background is not.
    const Centroid c = BobPixels(scene.LastImage());
    EXPECT_EQ(scene.Pick(int(c.x), int(c.y)), bob);
    EXPECT_EQ(scene.GetSelectedObject(), bob);
    EXPECT_EQ(scene.Pick(2, 2), nullptr);
    EXPECT_EQ(scene.GetSelectedObject(), nullptr);
}

TEST_F(PendulumScene, CamerasCycleInTheDefaultOrder)
{
    D3DScene& scene = plot->GetScene();
    scene.NextCamera();  // no device yet: nothing
    EXPECT_EQ(scene.GetCurrentCamera(), nullptr);
    auto* cube = new D3DCube(&scene, scene.GetRoot()->Children()[1]);
    cube->CubeCenter = 2;
    cube->position.Set(0, 1.5f, 0);
    cube->MeshColor.Set(0.9f, 0.8f, 0.2f);
    ASSERT_EQ(cube->CreateVisual(), 1);
    ASSERT_EQ(plot->Paint(), 1);
    // For a person to look at: the default view, lit from above.
    plot->GetScene().LastImage().SavePng(plottest::PictureDir() + "/scene3d_default_view.png");
    const char* const order[] = {"Camera Looking At Origin", "Perspective Camera", "Front(XY)-Camera",
                                 "Side(YZ)-Camera", "Top(XZ)-Camera", "Camera Looking At Origin"};
    for (const char* name : order) {
        ASSERT_NE(scene.GetCurrentCamera(), nullptr);
        EXPECT_EQ(scene.GetCurrentCamera()->GetName(), name);
        plot->NextCamera();
    }
}

TEST_F(PendulumScene, BackgroundImageFillsWhatNothingCovers)
{
    D3DScene& scene = plot->GetScene();
    scene.SetBackgroundImage(std::string(KORVEX_TEST_DATA_DIR) + "/scene3d/xfiles/checker.ppm", 0);
    ASSERT_EQ(plot->Paint(), 1);
    EXPECT_EQ(scene.LastImage().Pixel(1, 1), scene.GetSceneBackground());
    scene.SetApplyBackgroundImage(1);
    ASSERT_EQ(plot->Paint(), 1);
    // A 2 × 2 checker stretched over the window: white top left, black top right.
    EXPECT_EQ(scene.LastImage().Pixel(1, 1), 0xFFFFFFFFu);
    EXPECT_EQ(scene.LastImage().Pixel(kSize - 2, 1), 0xFF000000u);
    EXPECT_GT(BobPixels(scene.LastImage()).count, 0);
}

TEST_F(PendulumScene, WithoutWindowNothingIsDrawnAndTheSceneStillBinds)
{
    plot->SetWindowHandle(0);
    plot->Redraw();
    EXPECT_FALSE(plot->GetScene().IsDeviceReady());
    manager.CreateNewRun();
    theta = 0.25;
    manager.RecordValues();
    plot->AutoScale();
    ExpectBobAt(0.25, "headless");
    EXPECT_EQ(manager.ReplayPoint(0, 0), 1);
}

}  // namespace
