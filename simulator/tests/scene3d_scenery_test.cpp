// Scenery text: a camera block written as the key tables give it reads and
// writes back byte for byte; a scene of every object class round-trips at
// both precisions; legacy spellings, CRLF lines and stray end markers are
// read; malformed and hostile texts are refused without losing the rest.

#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "simulator/plots/plotmanager.h"
#include "simulator/scene3d/d3dcamera.h"
#include "simulator/scene3d/d3dlight.h"
#include "simulator/scene3d/d3dplot.h"
#include "simulator/scene3d/d3dscene.h"
#include "simulator/scene3d/d3dvectorarrow.h"
#include "simulator/scene3d/d3dxfile.h"
#include "simulator/tests/everyshape.h"

namespace {

std::string Write(D3DScene& scene, int precision = 13)
{
    std::ostringstream text;
    SceneryWriter out(text, precision);
    EXPECT_EQ(scene.WriteScenery(out), 1);
    return text.str();
}

// The first line where two texts differ, for a readable failure.
std::string FirstDifference(const std::string& a, const std::string& b)
{
    std::istringstream x(a), y(b);
    std::string l1, l2;
    for (int line = 1;; ++line) {
        const bool m1 = bool(std::getline(x, l1)), m2 = bool(std::getline(y, l2));
        if (!m1 && !m2) return {};
        if (!m1 || !m2 || l1 != l2) return "line " + std::to_string(line) + ": '" + l1 + "' / '" + l2 + "'";
    }
}

int Read(D3DScene& scene, const std::string& text)
{
    std::istringstream in(text);
    SceneryReader reader(in);
    return scene.ReadScenery(reader);
}

std::string WriteObject(D3DBasicObject& o)
{
    std::ostringstream text;
    SceneryWriter out(text);
    EXPECT_EQ(o.WriteScenery(out), 1);
    return text.str();
}

D3DBasicObject* ReadObject(D3DBasicObject& parent, const std::string& text)
{
    std::istringstream in(text);
    SceneryReader reader(in);
    return parent.ReadChild(reader);
}

const char* const kOrientationLines =
    "Orientation\n"
    "value\t0\nvalue\t0\nvalue\t-1\n"
    "value\t0\nvalue\t1\nvalue\t0\n"
    "value\t0\nvalue\t0\nvalue\t0\n"
    "value\t0\nvalue\t0\nvalue\t0\n"
    "value\t0\n"
    "OrientationType\t0\n";

const char* const kBaseTail =
    "HasDuplicates\t0\n"
    "NrDuplicates\t4\n"
    "DuplicatePositionOffset\t0\t0\t0\n"
    "DuplicateOrientationOffset\t0\t0\t0\n"
    "DuplicateScaleOffset\t1\t1\t1\n"
    "Rotation\n"
    "NumberOfChilds\t0\n"
    "BasicObjectEnd\n";

TEST(Scenery, CameraBlockMatchesTheKeyTable)
{
    const std::string block = std::string(
                                  "D3DCamera\n"
                                  "FrontPlane\t0.5\n"
                                  "BackPlane\t250\n"
                                  "PlaneLeft\t-0.25\n"
                                  "PlaneRight\t0.25\n"
                                  "PlaneBottom\t-0.125\n"
                                  "PlaneTop\t0.125\n"
                                  "PlaneField\t0.75\n"
                                  "UseField\t0\n"
                                  "RightHanded\t1\n"
                                  "Perspective\t0\n"
                                  "CameraIsSelected\t0\n"
                                  "UseLookAtPosition\t1\n"
                                  "LookAtPosition\n"
                                  "value\t1\nvariable\t\"target.y\"\t2.5\nvalue\t-3\n"
                                  "UseAlwaysLookUp\t0\n"
                                  "AlwaysLookUpVector\n"
                                  "value\t0\nvalue\t0\nvalue\t1\n"
                                  "CameraEnd\n"
                                  "ObjectName\t\"Overview\"\n"
                                  "Position\n"
                                  "value\t0\nvalue\t0\nvalue\t12\n") +
                              kOrientationLines + kBaseTail;
    D3DScene scene;
    D3DFrame parent(&scene, nullptr);
    D3DBasicObject* camera = ReadObject(parent, block);
    ASSERT_NE(camera, nullptr);
    EXPECT_EQ(camera->GetKind(), D3DBasicObject::kCamera);
    EXPECT_EQ(camera->GetName(), "Overview");
    EXPECT_EQ(WriteObject(*camera), block);
}

// Every class with bound values, a texture, a material, duplicates and
// nested children.
void BuildEveryClass(D3DScene& scene)
{
    ASSERT_EQ(scene.EnsureScene(), 1);
    D3DBasicObject* scenery = scene.GetRoot()->Children()[1];
    scene3dtest::AddEveryShape(scene, scenery).spiral->SpiralRadius = 1.0 / 3;  // more digits than 13 hold
    auto* file = new D3DXFile(&scene, scenery, std::string(KORVEX_TEST_DATA_DIR) + "/scene3d/binary_two.stl");
    file->NormalizeSize = 0;
    auto* camera = new D3DCamera(&scene, scenery);
    camera->orientation.SetOrientationType(D3DOrientation::EulerParameters);
    auto* frame = new D3DFrame(&scene, scenery);
    frame->Scale().scale.Set(2, 1, 0.5f);
    frame->HideReferenceFrame(0);
    // Made visible, every placement is applied once, as in a shown scene.
    ASSERT_EQ(scene.GetRoot()->CreateVisual(), 1);
}

TEST(Scenery, EveryClassRoundTripsAtBothPrecisions)
{
    D3DScene first;
    BuildEveryClass(first);
    if (HasFatalFailure()) return;
    // At 13 digits the text reads back to the same numbers; at 6 digits the
    // numbers derived from rounded ones (Euler parameters) settle after one
    // reading.
    for (int precision : {13, 6}) {
        const std::string text = Write(first, precision);
        D3DScene second, third;
        ASSERT_EQ(Read(second, text), 1) << precision;
        const std::string again = Write(second, precision);
        if (precision == 13) {
            EXPECT_EQ(FirstDifference(again, text), "");
        }
        ASSERT_EQ(Read(third, again), 1) << precision;
        EXPECT_EQ(FirstDifference(Write(third, precision), again), "") << precision;
    }
    const std::string text = Write(first);
    for (const char* keyword : {"D3DCube", "D3DCylinder", "D3DCone", "D3DSquare", "D3DCircle", "D3DSphere",
                                "D3DSpiral", "D3DTorus", "D3DLine", "D3DVectorArrow", "D3DLight", "D3DXFile",
                                "D3DCamera", "variable\t\"force\"", "variable\t\"umbra\"", "LightUmbra",
                                "TextureTransparentColor", "MaterialPower", "NrTurns\t2.25"})
        EXPECT_NE(text.find(keyword), std::string::npos) << keyword;
    // A double of the file reads back to the very same number.
    EXPECT_NE(text.find("SpiralRadius\t0.3333333333333333\n"), std::string::npos) << text;
}

TEST(Scenery, LegacySpellingsAndCrlfAreReadAndWrittenNew)
{
    const std::string block = std::string("D3DCilinder\r\nCircleElements\t7\r\nCilinderEnd\r\n") +
                              "TextrueHasTransparentColor\t1\r\nApplyTexture\t1\r\nTextureFileName\t\"a b.ppm\"\r\n"
                              "MeshEnd\r\n" +
                              "ObjectName\t\"Old\"\r\nBasicObjectEnd \r\nShowReferenceFrame\t1\r\nBasicObjectEnd\r\n";
    D3DScene scene;
    D3DFrame parent(&scene, nullptr);
    auto* cylinder = dynamic_cast<D3DCilinder*>(ReadObject(parent, block));
    ASSERT_NE(cylinder, nullptr);
    EXPECT_EQ(cylinder->CircleElements, 7);
    EXPECT_EQ(cylinder->TextureHasTransparentColor, 1);
    EXPECT_EQ(cylinder->TextureFileName, "a b.ppm");
    EXPECT_EQ(cylinder->GetName(), "Old");
    // The keys after the stray end marker were skipped with it.
    EXPECT_EQ(cylinder->IsReferenceFrameShown(), 0);
    const std::string written = WriteObject(*cylinder);
    EXPECT_EQ(written.rfind("D3DCylinder\n", 0), 0u);
    EXPECT_NE(written.find("CylinderEnd\n"), std::string::npos);
    EXPECT_NE(written.find("TextureHasTransparentColor\t1\n"), std::string::npos);
    EXPECT_EQ(written.find("Cilinder"), std::string::npos);
    EXPECT_EQ(written.find("Textrue"), std::string::npos);
}

// An orientation block cut short (so that the lines after it are taken for
// its values) leaves the object's orientation as it was; one ending in a
// type beyond the known ones keeps the type and turns as its parts say.
// Either way what is written then reads back to the same text.
TEST(Scenery, DamagedOrientationLeavesTheOrientation)
{
    const std::string tail = "HasDuplicates\t0\nNrDuplicates\t4\nRotation\nNumberOfChilds\t0\nBasicObjectEnd\n";
    const std::string twelve = "value\t0\nvalue\t1\nvalue\t0\nvalue\t0.5\nvalue\t0\nvalue\t0\n"
                                "value\t0\nvalue\t0\nvalue\t0\nvalue\t0\nvalue\t0\nvalue\t0\n";
    // Enough key lines after the cut block that its end marker is still
    // found after the thirteen value lines the block takes.
    std::string keys;
    for (int i = 0; i < 8; ++i) keys += "ShowReferenceFrame\t0\n";
    const std::string cases[] = {
        "D3DFrame\nFrameEnd\nObjectName\t\"x\"\nOrientation\nvalue\t1\nvalue\t0\nOrientationType\t0\n" + keys + tail,
        "D3DFrame\nFrameEnd\nObjectName\t\"x\"\nOrientation\nvalue\t1\n" + twelve + "OrientationType\t9\n" + tail,
    };
    for (const std::string& text : cases) {
        D3DScene scene;
        D3DFrame parent(&scene, nullptr);
        D3DBasicObject* object = ReadObject(parent, text);
        ASSERT_NE(object, nullptr) << text;
        const scene3d::Vec3 direction = object->orientation.Direction().Get(), up = object->orientation.Up().Get();
        EXPECT_EQ(direction.x, 0);
        EXPECT_EQ(direction.y, 0);
        EXPECT_EQ(direction.z, 1);
        EXPECT_EQ(up.y, 1);
        EXPECT_EQ(object->orientation.GetOrientationType(), D3DOrientation::Bryant);
        const std::string written = WriteObject(*object);
        D3DBasicObject* again = ReadObject(parent, written);
        ASSERT_NE(again, nullptr);
        EXPECT_EQ(WriteObject(*again), written) << FirstDifference(WriteObject(*again), written);
    }
}

TEST(Scenery, MalformedTextsAreRefused)
{
    D3DScene scene;
    D3DFrame parent(&scene, nullptr);
    struct Case {
        const char* name;
        std::string text;
    } cases[] = {
        {"NoEndMarker", "D3DFrame\nScaleValue\nvalue\t1\nvalue\t1\nvalue\t1\nFrameEnd\nObjectName\t\"x\"\n"},
        {"NoKeyword", "D3DTeapot\nTeapotEnd\n"},
        {"Empty", ""},
        {"CutInOrientation", "D3DFrame\nFrameEnd\nOrientation\nvalue\t0\n"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ReadObject(parent, c.text), nullptr) << c.name;
        EXPECT_TRUE(parent.Children().empty()) << c.name;
    }
    // A child count beyond any scene ends the key part; the block still ends.
    D3DBasicObject* huge = ReadObject(parent, "D3DFrame\nFrameEnd\nNumberOfChilds\t999999999\nBasicObjectEnd\n");
    ASSERT_NE(huge, nullptr);
    EXPECT_TRUE(huge->Children().empty());
    // Nesting far beyond the depth bound neither recurses nor crashes.
    std::string deep;
    for (int i = 0; i < 5000; ++i) deep += "D3DFrame\nFrameEnd\nNumberOfChilds\t1\n";
    D3DBasicObject* nested = ReadObject(parent, deep);
    int depth = 0;
    for (D3DBasicObject* o = nested; o && !o->Children().empty(); o = o->Children()[0]) ++depth;
    EXPECT_LE(depth, SceneryReader::kMaxDepth);
}

TEST(Scenery, SceneWithoutRootFrameFailsAndPaintsTheDefaultAgain)
{
    D3DScene scene;
    EXPECT_EQ(Read(scene, "SceneBackgroundColor\t4278190080\nD3DCube\n"), 0);
    EXPECT_EQ(scene.GetRoot(), nullptr);
    EXPECT_EQ(scene.GetSceneBackground(), 0xFF000000u);
    ASSERT_EQ(scene.EnsureScene(), 1);
    EXPECT_EQ(scene.GetRoot()->Children().size(), 2u);
    // Fog keys switch fog on; without them fog stays as it was.
    EXPECT_EQ(Read(scene, "\nFogParamEnd\t50\nD3DFrame\nFrameEnd\nBasicObjectEnd\n"), 1);
    EXPECT_EQ(scene.IsFogEnabled(), 1);
    EXPECT_EQ(scene.GetRoot()->GetName(), "World");
}

TEST(Scenery, DuplicatesAreCopiesThatShareGeometryAndAreNeverWritten)
{
    D3DScene scene;
    ASSERT_EQ(scene.EnsureScene(), 1);
    D3DBasicObject* scenery = scene.GetRoot()->Children()[1];
    auto* cube = new D3DCube(&scene, scenery);
    cube->HasDuplicates = 1;
    cube->NrDuplicates = 4;
    cube->DuplicatePositionOffset[0] = 1;
    cube->DuplicateScaleOffset[0] = 2;
    new D3DSphere(&scene, cube);
    ASSERT_EQ(cube->CreateVisual(), 1);
    scene.MakePendingDuplicates();
    std::vector<D3DMesh*> copies;
    for (D3DBasicObject* c : cube->Children())
        if (c->isDuplicate && c->sourceObject == cube) copies.push_back(static_cast<D3DMesh*>(c));
    ASSERT_EQ(copies.size(), 3u);
    for (std::size_t i = 0; i < copies.size(); ++i) {
        const double n = double(i + 1);
        const scene3d::Mat4 local = copies[i]->GetFrame()->Local();
        EXPECT_NEAR(local.m[0][3], n, 1e-6);
        EXPECT_NEAR(local.m[0][0], 1 + n, 1e-6);  // scale 1 + i(2 - 1) along x
        EXPECT_NEAR(local.m[1][1], 1, 1e-6);
        EXPECT_EQ(copies[i]->GetMeshBuilder(), cube->GetMeshBuilder());
        ASSERT_EQ(copies[i]->Children().size(), 1u);  // the sphere came along
        EXPECT_TRUE(copies[i]->Children()[0]->isDuplicate);
    }
    const std::string text = Write(scene);
    EXPECT_EQ(text.find("D3DCube"), text.rfind("D3DCube"));
    const std::size_t faces = cube->GetMeshBuilder()->GetFaceCount();
    cube->RemoveChild(copies[0]);
    EXPECT_EQ(cube->GetMeshBuilder()->GetFaceCount(), faces);
    // NrDuplicates 1: no copy.
    cube->NrDuplicates = 1;
    ASSERT_EQ(cube->CreateVisual(), 1);
    scene.MakePendingDuplicates();
    EXPECT_EQ(cube->Children().size(), 1u);
}

TEST(Scenery, PlotBlockRoundTripsThroughThePlotSpecifications)
{
    PlotManager first;
    auto* plot = static_cast<D3DPlot*>(first.CreateD3DPlot());
    plot->GetScene().SetBackgroundColor(0xFF102030);
    std::ostringstream text;
    ASSERT_EQ(first.WritePlots(text, 3.3, ""), 1);
    // Never painted, yet written with its default scene.
    EXPECT_NE(text.str().find("\"Camera Looking At Origin\""), std::string::npos);

    PlotManager second;
    std::istringstream in(text.str() + "[Next Section]\n");
    ASSERT_EQ(second.ReadPlots(in, 3.3), 1);
    ASSERT_EQ(second.GetPlotCount(), 1);
    auto* read = dynamic_cast<D3DPlot*>(second.GetPlot(0));
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->GetScene().GetSceneBackground(), 0xFF102030u);
    std::ostringstream again;
    ASSERT_EQ(second.WritePlots(again, 3.3, ""), 1);
    EXPECT_EQ(FirstDifference(again.str(), text.str()), "");
}

}  // namespace
