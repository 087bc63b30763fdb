// Mouse gestures on scene objects and cameras: half a degree per unit,
// locks that keep coordinates, and a camera that orbits its look-at point
// at a constant distance.

#include <cmath>

#include <gtest/gtest.h>

#include "platform/windows.h"
#include "simulator/scene3d/d3dcamera.h"
#include "simulator/scene3d/d3dscene.h"
#include "simulator/scene3d/d3dshapes.h"

namespace {

// The tests pass drag amounts to ManipulateObject for an object and to MoveScene for the camera,
// then read positions and angles back. The fixture paints once into a 32 by 32 window through a
// NullRenderer, after which a current camera must exist. The last test changes camera fields
// instead and reads the viewport after each Refresh. The constant is in radians, pi / 360.
constexpr double kHalfDegree = 0.008726646;

class Gestures : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::WindowDesc desc;
        desc.rect = platform::Rect{0, 0, 32, 32};
        window = platform::CreateWindow(desc);
        ASSERT_NE(window, 0u);
        scene.SetWindow(window);
        scene.SetRendererFactory([] { return std::make_unique<scene3d::NullRenderer>(); });
        ASSERT_EQ(scene.EnsureScene(), 1);
        cube = new D3DCube(&scene, scene.GetRoot()->Children()[1]);
        cube->position.Set(1, 2, 3);
        ASSERT_EQ(cube->CreateVisual(), 1);
        ASSERT_EQ(scene.Paint(), 1);
        ASSERT_NE(scene.GetCurrentCamera(), nullptr);
    }
    // The renderer factory is set on the class, not on one scene, so left in place it would reach
    // later tests. TearDown also runs when SetUp stops at a failed assertion, hence the check for
    // a window.
    void TearDown() override
    {
        D3DScene::SetRendererFactory(nullptr);
        if (window) platform::DestroyWindow(window);
    }
    D3DScene scene;
    D3DCube* cube = nullptr;
    platform::HWND window = 0;
};

// Ten units turn the cube by 10 * 0.008726646 = 0.0873 radians about y. In mode 1 both amounts add
// up to one roll: 3 + 4 = 7 units, 0.0611 radians.
TEST_F(Gestures, TurnInAbsoluteModeSwitchesToBryantAngles)
{
    scene.SetObjectMovement(D3DScene::Absolute);
    cube->orientation.SetOrientationType(D3DOrientation::DirectX);
    scene.ManipulateObject(cube, 10, 0, 0, 1);
    EXPECT_EQ(cube->orientation.GetOrientationType(), D3DOrientation::Bryant);
    EXPECT_NEAR(cube->orientation.Angles().Y().Get(), 10 * kHalfDegree, 1e-6);
    EXPECT_NEAR(cube->orientation.Angles().X().Get(), 0, 1e-6);
    scene.ManipulateObject(cube, 3, 4, 1, 1);  // mode 1 rolls about z
    EXPECT_NEAR(cube->orientation.Angles().Z().Get(), 7 * kHalfDegree, 1e-6);
}

TEST_F(Gestures, LockedCoordinatesStayInEveryMode)
{
    cube->positionLocks[0] = 1;
    for (int movement : {D3DScene::Absolute, D3DScene::RelativeToParent, D3DScene::RelativeToCamera})
        for (int mode : {0, 1}) {
            scene.SetObjectMovement(movement);
            // Moves pile up over the six combinations, so the start is read anew each time. The
            // length check below shows that y or z did move, so x stayed because of its lock and
            // not because the gesture had no effect.
            const scene3d::Vec3 before = cube->position.Get();
            scene.ManipulateObject(cube, 7, -5, mode, 0);
            EXPECT_EQ(cube->position.X().Get(), 1.0f) << movement << " " << mode;
            EXPECT_NE(scene3d::Length(cube->position.Get() - before), 0.0) << movement << " " << mode;
        }
}

TEST_F(Gestures, CameraOrbitsItsLookAtPointAtConstantDistance)
{
    D3DCamera* camera = scene.GetCurrentCamera();
    ASSERT_EQ(camera->GetName(), "Camera Looking At Origin");
    const double distance = scene3d::Length(camera->position.Get());
    scene.MoveScene(15, 8, 0, 0);
    EXPECT_NEAR(scene3d::Length(camera->position.Get()), distance, 1e-4);
    // Still looking at the origin.
    const scene3d::Vec3 dir = camera->orientation.Direction().Get(), p = camera->position.Get();
    EXPECT_NEAR(scene3d::Length(dir + p * (1 / distance)), 0, 1e-4);
    // Zooming onto the point steps through it rather than stopping on it.
    camera->position.Set(0, 0, 1);
    camera->orientation.SetFromDirectionAndUp({0, 0, -1}, {0, 1, 0});
    camera->BackPlane = 1000;  // a step of 1 per unit
    scene.MoveScene(0, -1, 1, 0);
    // One step of 1 from z = 1 would land on the origin itself, so the camera ends at the same
    // distance beyond it.
    EXPECT_FLOAT_EQ(camera->position.Z().Get(), -1.0f);
}

}  // namespace

namespace {

// A camera without field hands its explicit plane to the view; one whose
// plane has no width keeps a picture through its field.
TEST_F(Gestures, CameraWithoutFieldShowsItsViewPlane)
{
    D3DCamera* camera = scene.GetCurrentCamera();
    camera->UseField = 0;
    // The plane is off centre on both axes, so swapped or mirrored edges would show in the
    // extents.
    camera->PlaneLeft = -0.2f;
    camera->PlaneRight = 0.6f;
    camera->PlaneBottom = 0.1f;
    camera->PlaneTop = 0.3f;
    camera->FrontPlane = 0.5f;
    camera->BackPlane = 20.0f;
    camera->Refresh();
    const scene3d::Viewport* vp = scene.GetViewport();
    ASSERT_NE(vp, nullptr);
    EXPECT_TRUE(vp->UsesPlane());
    double l, r, b, t;
    vp->GetExtents(l, r, b, t);
    EXPECT_FLOAT_EQ(l, -0.2f);
    EXPECT_FLOAT_EQ(r, 0.6f);
    EXPECT_FLOAT_EQ(b, 0.1f);
    EXPECT_FLOAT_EQ(t, 0.3f);
    EXPECT_FLOAT_EQ(vp->GetFront(), 0.5f);
    EXPECT_FLOAT_EQ(vp->GetBack(), 20.0f);

    camera->PlaneRight = camera->PlaneLeft;
    camera->PlaneField = 0.25f;
    camera->Refresh();
    EXPECT_FALSE(vp->UsesPlane());
    EXPECT_FLOAT_EQ(vp->GetField(), 0.25f);
    // The plane is 0.8 wide again, from -0.2 to 0.6, so UseField alone keeps it out of the view.
    camera->UseField = 1;
    camera->PlaneRight = 0.6f;
    camera->Refresh();
    EXPECT_FALSE(vp->UsesPlane());
}

}  // namespace
