// Scene objects against closed forms: the vector arrow's tip and box, the
// line stretched between its ends, the colour tables of meshes and lights,
// and geometry files fitted to unit size with their frames as sub-objects.

#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "platform/scene3d/messages.h"
#include "simulator/scene3d/d3dlight.h"
#include "simulator/scene3d/d3dscene.h"
#include "simulator/scene3d/d3dvectorarrow.h"
#include "simulator/scene3d/d3dxfile.h"

namespace {

using scene3d::Vec3;

// Most tests here hang a new object under the scenery node, set its public fields and call
// CreateVisual to build its mesh and frame. Where a value changes after that, ApplyValues carries
// it into the built object. The results are then read from mesh boxes, face colours and frame
// transforms and compared with numbers worked out by hand. No window or renderer is set up, since
// nothing is painted.
std::string Fixture(const std::string& name) { return std::string(KORVEX_TEST_DATA_DIR) + "/scene3d/" + name; }

// Each test gets a scene of its own. The root's children are read only after EnsureScene has
// succeeded; new objects go under the second one.
class SceneObjects : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(scene.EnsureScene(), 1);
        scenery = scene.GetRoot()->Children()[1];
    }
    D3DScene scene;
    D3DBasicObject* scenery = nullptr;
};

struct ArrowCase {
    const char* name;
    float value, offset, scale;
    double tip, boxLow, boxHigh;
};

// WithParamInterface adds only the parameter; TestWithParam would bring in a second Test base
// beside the one from SceneObjects.
class VectorArrowCases : public SceneObjects, public ::testing::WithParamInterface<ArrowCase> {};

TEST_P(VectorArrowCases, TipAndBoxFollowTheValue)
{
    const auto& c = GetParam();
    auto* arrow = new D3DVectorArrow(&scene, scenery);
    arrow->VectorValue->SetValue(c.value);
    arrow->VectorOffset = c.offset;
    arrow->VectorScale = c.scale;
    ASSERT_EQ(arrow->CreateVisual(), 1);
    arrow->ApplyValues(1);
    // The head's apex, (0, 0, ConeHeight) in its scaled geometry.
    D3DCone* head = arrow->GetHead();
    const Vec3 apex = head->GetVisualFrame()->GetTransform(arrow->GetFrame()).TransformPoint({0, 0, 0.5});
    EXPECT_NEAR(apex.z, c.tip, 1e-6);
    // The shaft's own mesh has a positive length whatever the sign, 2 for a value of -2, and never
    // less than 1e-10.
    EXPECT_NEAR(arrow->GetShaft()->GetMeshBuilder()->GetBox().max.z, std::max(double(std::fabs((c.value + c.offset) * c.scale)), 1e-10), 1e-6);
    Vec3 size, corner;
    scene3d::Argb color = 0;
    ASSERT_EQ(arrow->GetBoxAndColor(size, corner, color), 1);
    EXPECT_NEAR(corner.z, c.boxLow, 1e-6);
    EXPECT_NEAR(corner.z + size.z, c.boxHigh, 1e-6);
    EXPECT_NEAR(size.x, 0.5, 1e-6);
}

// OffsetToZero gives (1 - 1) * 1 = 0, where the head still points up and its tip stands at 0.5.
// NegativeScale gives 2 * -1 = -2 and so expects the same numbers as Negative. The names become
// part of the test names, so they must be unique and hold no spaces.
INSTANTIATE_TEST_SUITE_P(
    Values, VectorArrowCases,
    ::testing::Values(ArrowCase{"New", 1, 0, 1, 1.5, 0, 1.5}, ArrowCase{"Negative", -2, 0, 1, -2.5, -2.5, 0},
                      ArrowCase{"OffsetToZero", 1, -1, 1, 0.5, 0, 0.5},
                      ArrowCase{"NegativeScale", 2, 0, -1, -2.5, -2.5, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// The ends differ by (3, 4, 0), a length of 5. The mesh runs along its own z from 0 to 5, and the
// frame turns and moves it so that these two points land on the given ends.
TEST_F(SceneObjects, LineReachesFromItsPositionToItsEnd)
{
    auto* line = new D3DLine(&scene, scenery);
    line->position.Set(1, 2, 3);
    line->EndPosition.Set(4, 6, 3);
    ASSERT_EQ(line->CreateVisual(), 1);
    const scene3d::Mat4 world = line->GetVisualFrame()->World();
    const scene3d::Box box = line->GetMeshBuilder()->GetBox();
    EXPECT_NEAR(box.max.z, 5, 1e-6);
    // An odd number of sides puts a corner opposite a flat, so a section with its corners on a
    // circle 0.1 across measures about 0.099, which the tolerance allows for.
    EXPECT_NEAR(box.max.x - box.min.x, 0.1, 0.002);  // a 15-sided section
    const Vec3 start = world.TransformPoint({0, 0, 0}), end = world.TransformPoint({0, 0, box.max.z});
    EXPECT_NEAR(scene3d::Length(start - Vec3{1, 2, 3}), 0, 1e-6);
    EXPECT_NEAR(scene3d::Length(end - Vec3{4, 6, 3}), 0, 1e-5);
    EXPECT_EQ(line->CanMove() + line->CanRotate() + line->CanScale(), 0);
    // Both ends in one place: no length, the frame keeps its axes.
    line->EndPosition.Set(1, 2, 3);
    line->ApplyValues(1);
    EXPECT_FLOAT_EQ(line->ScaleValue.Z().Get(), 1e-10f);
}

// Colours come out as alpha, red, green, blue. With the 0 to 1 range a channel is multiplied by
// 255 and cut off, so 0.5 gives 127.5 and then 7F; otherwise it is taken as 0 to 255. Both clamp,
// 300 to FF and -5 to 00. Alpha runs from 0 to 1 in either case.
TEST_F(SceneObjects, MeshColourTable)
{
    struct Case {
        float r, g, b, alpha;
        int range01;
        scene3d::Argb expected;
    } cases[] = {{1, 0.5f, 0, 1, 1, 0xFFFF7F00}, {300, 128, -5, 1, 0, 0xFFFF8000}, {0.25f, 2, 0, 1.5f, 1, 0xFF3FFF00},
                 {1, 1, 1, 0, 1, 0x00FFFFFF}};
    auto* square = new D3DSquare(&scene, scenery);
    for (const Case& c : cases) {
        square->MeshColor.Set(c.r, c.g, c.b);
        square->Alpha->SetValue(c.alpha);
        square->Direct3DColorRange = c.range01;
        EXPECT_EQ(square->ComputedColor(), c.expected) << c.r << " " << c.g << " " << c.b;
    }
    ASSERT_EQ(square->CreateVisual(), 1);
    // The square still holds the last row of the table, white with alpha 0, so this value depends
    // on the order of the rows.
    EXPECT_EQ(square->GetMeshBuilder()->GetFace(0).color, 0x00FFFFFFu);
}

TEST_F(SceneObjects, MeshScaleIsAppliedOnce)
{
    auto* cube = new D3DCube(&scene, scenery);
    ASSERT_EQ(cube->CreateVisual(), 1);
    cube->ScaleValue.Set(2, 1, 1);
    cube->ApplyValues(1);
    // The second call must leave the half width at 0.5 * 2 = 1; scaling the already scaled
    // vertices would give 2.
    cube->ApplyValues(1);
    EXPECT_NEAR(cube->GetMeshBuilder()->GetBox().max.x, 1.0, 1e-6);
    // A scale of 0 must not lose the shape: going back to 1 has to restore the half width of 0.5,
    // which vertices multiplied by 0 could not do.
    cube->ScaleValue.Set(0, 1, 1);
    cube->ApplyValues(1);
    cube->ScaleValue.Set(1, 1, 1);
    cube->ApplyValues(1);
    EXPECT_NEAR(cube->GetMeshBuilder()->GetBox().max.x, 0.5, 1e-6);
}

// Results lie between 0 and 1: 0.6 passes through and makes 0.6 * 255 = 153, while 200 with a
// second argument of 2 is held at 1 for either last argument.
TEST(LightColour, ChannelsAreClampedToTheirRange)
{
    EXPECT_DOUBLE_EQ(LightChannel(0.6, 1, 0, 1) * 255, 153);
    EXPECT_DOUBLE_EQ(LightChannel(200, 2, 0, 0), 1.0);
    EXPECT_DOUBLE_EQ(LightChannel(200, 2, 0, 1), 1.0);
    EXPECT_DOUBLE_EQ(LightChannel(0.5, 1, -1, 1), 0.0);
}

TEST_F(SceneObjects, BoundAttenuationFollowsTheRun)
{
    auto* lamp = new D3DLight(&scene, scenery);
    lamp->SetType(1);
    EXPECT_EQ(lamp->GetName(), "Point Light");
    auto linear = std::make_unique<D3DVariable>();
    // The raw pointer is taken before the move, because the light owns the variable afterwards.
    D3DVariable* bound = linear.get();
    lamp->LightLinearAttenuation = std::move(linear);
    ASSERT_EQ(lamp->CreateVisual(), 1);
    D3DValueList values;
    D3DObjectList objects;
    EXPECT_EQ(lamp->CollectVariables(values, objects), 1);
    // The value is set after the light was built and reaches it through ApplyValues, with no
    // second CreateVisual.
    bound->SetValue(0.25f);
    lamp->ApplyValues(0);
    EXPECT_DOUBLE_EQ(lamp->GetLight()->linearAttenuation, 0.25);
}

// NormalizeSize and ToCenter keep their defaults here. The x side spans exactly 1 around the
// origin, while y and z stay smaller, so the shape is not stretched into a cube.
TEST_F(SceneObjects, GeometryFileIsFittedToUnitSize)
{
    auto* file = new D3DXFile(&scene, scenery, Fixture("xfiles/span.x"));
    ASSERT_EQ(file->CreateVisual(), 1);
    const scene3d::Box box = file->GetMeshBuilder()->GetBox();
    EXPECT_NEAR(box.min.x, -0.5, 1e-6);
    EXPECT_NEAR(box.max.x, 0.5, 1e-6);
    EXPECT_NEAR(box.max.y, 0.125, 1e-6);
    EXPECT_NEAR(box.max.z, 0.025, 1e-6);
    EXPECT_NE(file->GetMeshBuilder()->GetTexture(), nullptr);  // found beside the file

    auto* stl = new D3DXFile(&scene, scenery, Fixture("binary_two.stl"));
    ASSERT_EQ(stl->CreateVisual(), 1);
    EXPECT_EQ(stl->GetMeshBuilder()->GetFaceCount(), 2u);
}

TEST_F(SceneObjects, FramesBecomeSubObjectsKeptByName)
{
    auto* file = new D3DXFile(&scene, scenery, Fixture("xfiles/threeframes.x"));
    file->AsOneObject = 0;
    ASSERT_EQ(file->CreateVisual(), 1);
    ASSERT_EQ(file->SubObjects().size(), 3u);
    D3DXFileChildObject* arm = file->SubObjects()[1];
    EXPECT_EQ(arm->GetName(), "Arm");
    arm->MeshColor.Set(0, 1, 0);
    arm->position.Set(0, 0, 4);
    ASSERT_EQ(arm->CreateVisual(), 1);  // loads the whole file again
    ASSERT_EQ(file->SubObjects().size(), 3u);
    // The reload must keep the same object for the same name, so pointers to it and the position
    // set on it survive.
    EXPECT_EQ(file->SubObjects()[1], arm);
    EXPECT_NEAR(arm->GetFrame()->Local().m[2][3], 4, 1e-6);
    file->AsOneObject = 1;
    ASSERT_EQ(file->CreateVisual(), 1);
    EXPECT_TRUE(file->SubObjects().empty());
}

TEST_F(SceneObjects, UnreadableGeometryFileIsReported)
{
    // The variable is static so that the lambda can write to it without a capture. Each report
    // replaces the one before.
    static std::string reported;
    scene3d::SetD3DPlotErrorMessageCallback([](const char* text) { reported = text; });
    auto* file = new D3DXFile(&scene, scenery, "missing.x");
    EXPECT_EQ(file->CreateVisual(), 0);
    // The reader's reason, with the file, follows the message.
    EXPECT_EQ(reported.rfind("Failed to load file 'missing.x'\nThe X file cannot be read: \"missing.x\"", 0), 0u)
        << reported;
    EXPECT_EQ(reported.back(), '\n');
    EXPECT_EQ(file->IsLoading(), 1);
    auto* broken = new D3DXFile(&scene, scenery, Fixture("xfiles/truncated.x"));
    EXPECT_EQ(broken->CreateVisual(), 0);
    EXPECT_NE(reported.find("truncated.x\" at line 5)"), std::string::npos) << reported;
    // The callback is not tied to this scene, so it is taken out before other tests can report
    // through it.
    scene3d::SetD3DPlotErrorMessageCallback(nullptr);
}

}  // namespace
