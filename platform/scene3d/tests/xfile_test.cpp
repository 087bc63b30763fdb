// X files through assimp: the scene gets the file's own left-handed
// coordinates and corner order, frame by frame, with material colours,
// texture names and animation sets (fixtures written by hand).

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/scene3d/xfile.h"
#include "platform/scene3d/xfilescan.h"

namespace scene3d {
namespace {

std::string Fixture(const char* name) { return std::string(KORVEX_TEST_DATA_DIR) + "/scene3d/xfiles/" + name; }

// The file is refused with this message, followed by the file and the
// place, and nothing of it is kept.
void ExpectRefused(const char* name, const char* message, const char* place = "")
{
    XFileContents x;
    std::string error;
    EXPECT_FALSE(LoadXFile(Fixture(name), x, &error)) << name;
    EXPECT_EQ(error, std::string(message) + " (the X file \"" + Fixture(name) + "\"" + place + ")") << name;
    EXPECT_TRUE(x.frames.empty()) << name;
}

TEST(XFile, KeepsHandednessWindingAndMaterialColour)
{
    XFileContents x;
    std::string error;
    ASSERT_TRUE(LoadXFile(Fixture("triangle.x"), x, &error)) << error;
    ASSERT_EQ(x.frames.size(), 1u);
    EXPECT_EQ(x.frames[0].name, "Tri");
    const MeshBuilder& b = *x.frames[0].builder;
    ASSERT_EQ(b.GetFaceCount(), 1u);
    const BuilderFace& f = b.GetFace(0);
    ASSERT_EQ(f.vertices.size(), 3u);
    const Vec3 expected[3] = {{0, 0, 1}, {1, 0, 1}, {0, 1, 1}};
    for (int c = 0; c < 3; ++c) {
        const Vec3 v = b.Vertices()[f.vertices[std::size_t(c)]];
        EXPECT_NEAR(v.x, expected[c].x, 1e-6) << c;
        EXPECT_NEAR(v.y, expected[c].y, 1e-6) << c;
        EXPECT_NEAR(v.z, expected[c].z, 1e-6) << c;
    }
    EXPECT_EQ(f.color, 0xFFFF0000u);
}

TEST(XFile, TopLevelFramesKeepNamesTransformsTexturesAndAnimations)
{
    XFileContents x;
    std::string error;
    ASSERT_TRUE(LoadXFile(Fixture("threeframes.x"), x, &error)) << error;
    ASSERT_EQ(x.frames.size(), 3u);
    EXPECT_EQ(x.frames[0].name, "Base");
    EXPECT_EQ(x.frames[1].name, "Arm");
    const Box base = x.frames[0].builder->GetBox();
    EXPECT_NEAR(base.min.x, 10, 1e-6);
    EXPECT_NEAR(base.max.x, 30, 1e-6);
    EXPECT_NEAR(base.max.y, 5, 1e-6);
    EXPECT_NEAR(base.max.z, 1, 1e-6);
    EXPECT_EQ(x.frames[0].builder->GetFace(0).color, 0xFF0000FFu);
    EXPECT_NEAR(x.frames[0].builder->GetTextureCoordinate(2).u, 1.0f, 1e-6);
    const Box arm = x.frames[1].builder->GetBox();
    EXPECT_NEAR(arm.min.x, 2, 1e-6);  // the frame's translation
    EXPECT_NEAR(arm.max.x, 3, 1e-6);
    EXPECT_NEAR(x.frames[2].builder->GetBox().min.z, 3, 1e-6);
    ASSERT_EQ(x.textureNames.size(), 1u);
    EXPECT_EQ(x.textureNames[0], "checker.ppm");
    EXPECT_EQ(x.animationSets, 1);
}

TEST(XFile, RefusesOtherAndBrokenFiles)
{
    for (const char* name : {"notanx.x", "truncated.x", "missing.x"}) {
        XFileContents x;
        std::string error;
        EXPECT_FALSE(LoadXFile(Fixture(name), x, &error)) << name;
        EXPECT_FALSE(error.empty()) << name;
        EXPECT_TRUE(x.frames.empty()) << name;
    }
}

// A pipe without a writer (whose ordinary open waits for one) and an endless
// device are refused at once, with the reason.
TEST(XFile, WhatIsNotARegularFileIsRefusedWithoutWaiting)
{
    namespace fs = std::filesystem;
    const fs::path folder = fs::temp_directory_path() / ("kvx_xfile_" + std::to_string(::getpid()));
    fs::create_directories(folder);
    const fs::path fifo = folder / "pipe.x";
    fs::remove(fifo);
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    for (const std::string& path : {fifo.string(), std::string("/dev/zero")}) {
        XFileContents x;
        std::string error;
        EXPECT_FALSE(LoadXFile(path, x, &error)) << path;
        EXPECT_EQ(error, "The X file cannot be read: \"" + path + "\" is not a regular file") << path;
        EXPECT_TRUE(x.frames.empty()) << path;
    }
    fs::remove_all(folder);
}

TEST(XFile, AnimationKeysOfTopLevelFramesGiveTheirMotion)
{
    XFileContents x;
    std::string error;
    ASSERT_TRUE(LoadXFile(Fixture("animated.x"), x, &error)) << error;
    ASSERT_EQ(x.animations.size(), 1u);
    const XFileAnimation& a = x.animations[0];
    EXPECT_EQ(a.frame, "Slider");
    ASSERT_EQ(a.positions.size(), 3u);
    for (const auto& [t, q] : a.rotations) EXPECT_NEAR(std::fabs(q.w), 1.0, 1e-9) << t;  // no turn
    // Rest at x = -1; keys (0, 0, 0) at 0, (4, 0, 0) at 10, (4, 2, 0) at 20.
    const struct {
        double t, x, y;
    } cases[] = {{-5, 0, 0}, {0, 0, 0}, {2.5, 1, 0}, {10, 4, 0}, {15, 4, 1}, {20, 4, 2}, {99, 4, 2}};
    for (const auto& c : cases) {
        const Vec3 origin = a.FrameAt(c.t).TransformPoint({0, 0, 0});
        EXPECT_NEAR(origin.x, c.x, 1e-9) << c.t;
        EXPECT_NEAR(origin.y, c.y, 1e-9) << c.t;
        EXPECT_NEAR(origin.z, 0, 1e-9) << c.t;
        // The loaded geometry sits at the rest place; the motion takes it on.
        const Vec3 corner = a.MotionAt(c.t).TransformPoint({-1.5, -0.5, 0});
        EXPECT_NEAR(corner.x, c.x - 0.5, 1e-9) << c.t;
        EXPECT_NEAR(corner.y, c.y - 0.5, 1e-9) << c.t;
    }
}

TEST(XFile, RotationKeysTurnTheShorterWayAndKeepTheRestScale)
{
    XFileAnimation a;
    a.rest = Mat4::Scale({2, 2, 2});
    const double h = std::sqrt(0.5);
    a.rotations = {{0, Quat{0, 0, 0, 1}}, {10, Quat{0, 0, -h, -h}}};  // 90 degrees about z, negated
    const Mat4 m = a.FrameAt(5);
    // 45 degrees about z, scale 2: x goes to (sqrt 2, sqrt 2, 0).
    const Vec3 p = m.TransformPoint({1, 0, 0});
    EXPECT_NEAR(p.x, std::sqrt(2.0), 1e-9);
    EXPECT_NEAR(p.y, std::sqrt(2.0), 1e-9);
    EXPECT_NEAR(p.z, 0, 1e-9);
}

// The same triangle in binary form and compressed (text and binary, in
// blocks that use the block before as dictionary) reads as the text one.
TEST(XFile, BinaryAndCompressedFormsReadAsTheText)
{
    for (const char* name : {"triangle_bin.x", "triangle_bzip.x", "triangle_tzip.x"}) {
        XFileContents x;
        std::string error;
        ASSERT_TRUE(LoadXFile(Fixture(name), x, &error)) << name << ": " << error;
        ASSERT_EQ(x.frames.size(), 1u) << name;
        EXPECT_EQ(x.frames[0].name, "Tri") << name;
        const MeshBuilder& b = *x.frames[0].builder;
        ASSERT_EQ(b.GetFaceCount(), 1u) << name;
        EXPECT_NEAR(b.GetBox().min.z, 1.0, 1e-6) << name;
        EXPECT_NEAR(b.GetBox().max.x, 1.0, 1e-6) << name;
    }
}

// Counts far beyond the data after them are refused before the importer
// sizes anything by them (it once reserved gigabytes for a few hundred
// bytes), as are empty compressed blocks.
TEST(XFile, CountsBeyondTheDataAreRefusedBeforeTheImporterAllocates)
{
    const struct {
        const char* name;
        const char* error;
        const char* place;
    } cases[] = {
        {"many_vertices.x", "The X file lists 1 vertices where its count gives 20000000 (',' expected).", " at line 4"},
        {"many_vertices_bin.x", "The X file ends before a number it declares.", " at byte 68"},
        {"many_corners_bin.x", "The X file ends before a number it declares.", " at byte 76"},
        {"many_weights.x", "The X file lists 1 weighted vertices where its count gives 20000000 (',' expected).",
         " at line 9"},
        {"empty_blocks.x", "The compressed X file has an empty block.", " at byte 26"},
    };
    for (const auto& c : cases) ExpectRefused(c.name, c.error, c.place);
}

// Files whose counts are all honest but whose import would cost far more
// than their text: two material lists in one mesh (the importer took the
// second list's indices for faces that are not there, and crashed or grew
// to gigabytes), and a small compressed file of millions of corners, each of
// which the importer makes a vertex with every channel (gigabytes before).
TEST(XFile, WhatTheImporterWouldBuildIsBoundedBeforeItRuns)
{
    const struct {
        const char* name;
        const char* error;
        const char* place;
    } cases[] = {
        {"two_material_lists.x", "The X file gives a mesh more than one material list.", " at line 15"},
        {"many_channels_tzip.x", "The X file holds more geometry than the scene takes.", " at line 2"},
    };
    for (const auto& c : cases) ExpectRefused(c.name, c.error, c.place);
}

// Files whose import would read or write past what the importer made: a
// material index for a mesh without faces (the importer sorted the face it
// thought it had into a mesh and crashed), and a frame name longer than the
// importer's fixed name field, which it copies in whole.
TEST(XFile, WhatTheImporterWouldReachPastIsRefused)
{
    const struct {
        const char* name;
        const char* error;
        const char* place;
    } cases[] = {
        {"faceless_material.x", "The X file's material indices do not match its faces.", " at line 6"},
        {"long_frame_name.x", "The X file names a frame longer than a scene takes.", " at line 2"},
    };
    for (const auto& c : cases) ExpectRefused(c.name, c.error, c.place);
}

// The check alone: a declared count is met only by data that is there, so
// what is accepted is no larger than the file; frames nest only so deep.
TEST(XFileScan, AcceptsOnlyWhatTheDataHolds)
{
    const std::string head = "xof 0302txt 0032\n";
    // Numbers with points: the importer reads "1,0" as one number.
    const std::string kMatrix = " 1.0,0.0,0.0,0.0,0.0,1.0,0.0,0.0,0.0,0.0,1.0,0.0,0.0,0.0,0.0,1.0;;\n";
    const std::string kMesh = "Mesh {\n 1;\n 0;0;0;;\n 1;\n 3;0,0,0;;\n}\n";
    const struct {
        std::string text;
        bool ok;
    } cases[] = {
        {head + "Mesh {\n 1;\n 0.5;0;-1e3;;\n 1;\n 3;0,0,0;;\n}\n", true},
        {head + "// comment\n# comment\ntemplate Foo { <3D82AB43-62DA-11CF-AB39-0020AF71E433> DWORD x; }\nFrame {\n}\n",
         true},
        {head + "Material M {\n 1;1;1;1;;\n 0;\n 0;0;0;;\n 0;0;0;;\n}\n", false},
        {head + "Mesh {\n 4000000000;\n 0;0;0;;\n 1;\n 3;0,0,0;;\n}\n", false},
        {head + "Mesh {\n 1;\n 0;0;0;;\n 4000000000;\n 3;0,0,0;;\n}\n", false},
        {head + "Mesh {\n -3;\n 0;0;0;;\n 1;\n 3;0,0,0;;\n}\n", false},
        {head + "Mesh {\n 1;\n 0;0;0;;\n 1;\n 4000000000;0,0,0;;\n}\n", false},
        {head + "Mesh {\n 1;\n 0;0;0;;\n 1;\n 3;0,0,0;;\n MeshNormals {\n 4000000000;\n 0;0;1;;\n 1;\n 3;0,0,0;;\n }\n}\n",
         false},
        {head + "Mesh {\n 1;\n 0;0;0;;\n 1;\n 3;0,0,0;;\n MeshTextureCoords {\n 2;\n 0;0;;\n }\n}\n", false},
        {head + "Mesh {\n 1;\n 0;0;0;;\n 1;\n 3;0,0,0;;\n MeshMaterialList {\n 1;\n 1;\n 0;;\n }\n}\n", false},
        {head + "Mesh {\n 1;\n 0;0;0;;\n 1;\n 3;0,0,0;;\n MeshMaterialList {\n 1;\n 1;\n 0;;\n {M}\n }\n}\n", true},
        // One index stands for every face, but there must be one.
        {head + "Mesh {\n 1;\n 0;0;0;;\n 0;\n MeshMaterialList {\n 1;\n 1;\n 0;;\n {M}\n }\n}\n", false},
        {head + "Mesh {\n 1;\n 0;0;0;;\n 0;\n MeshMaterialList {\n 1;\n 0;;\n {M}\n }\n}\n", true},
        {head + "Mesh {\n 1;\n 0;0;0;;\n 2;\n 3;0,0,0;,\n 3;0,0,0;;\n MeshMaterialList {\n 1;\n 1;\n 0;;\n {M}\n }\n}\n",
         true},
        {head + "Mesh {\n 1;\n 0;0;0;;\n 1;\n 3;0,0,0;;\n MeshMaterialList {\n 1;\n 2;\n 0,0;;\n {M}\n }\n}\n", false},
        // Numbers are decimal, finite and within a float's range: a comma
        // is a separator (where the importer took "0,5" for 0.5), nan, inf
        // and the exporters' "1.#IND00" are refused.
        {head + "Mesh {\n 1;\n 0,5;0;0;;\n 1;\n 3;0,0,0;;\n}\n", false},
        {head + "Mesh {\n 1;\n 0;0;0,5,;\n 1;\n 3;0,0,0;;\n}\n", false},
        {head + "Mesh {\n 1;\n 0;0;1e39;;\n 1;\n 3;0,0,0;;\n}\n", false},
        {head + "Mesh {\n 1;\n 0;0;-3.4e38;;\n 1;\n 3;0,0,0;;\n}\n", true},
        {head + "Mesh {\n 1;\n 0;0;99999999999999999999.0;;\n 1;\n 3;0,0,0;;\n}\n", false},
        {head + "Mesh {\n 1;\n 0;0;1e99999999999999999999;;\n 1;\n 3;0,0,0;;\n}\n", false},
        {head + "Mesh {\n 1;\n 0;0;1e+;;\n 1;\n 3;0,0,0;;\n}\n", false},
        {head + "Mesh {\n 1;\n 0;0;9999999999999999999.99999999999999999999e-12;;\n 1;\n 3;0,0,0;;\n}\n", true},
        {head + "Mesh {\n 1;\n 0;0;1.#IND00;;;\n 1;\n 3;0,0,0;;\n}\n", false},
        {head + "Mesh {\n 1;\n 0;0;1.#IND00;\n 1;\n 3;0,0,0;;\n}\n", false},
        // Meshes outside frames take the place of those of a single
        // top-level frame (its own, or an unnamed only child's), but sit
        // beside several.
        {head + "Frame F {\n" + kMesh + "}\n" + kMesh, false},
        {head + "Frame F {\n Frame {\n" + kMesh + " }\n}\n" + kMesh, false},
        {head + "Frame F {\n Frame G {\n" + kMesh + " }\n}\n" + kMesh, true},
        {head + "Frame F {\n" + kMesh + "}\nFrame G {\n}\n" + kMesh, true},
        {head + "Frame F {\n" + kMesh + "}\n", true},
        // A name may stand on the line after its kind; of a kind the scene
        // does not use, a word on the next line is a value run on.
        {head + "Frame\n F\n {\n Mesh\n M {\n 1;\n 0;0;0;;\n 1;\n 3;0,0,0;;\n }\n}\n", true},
        {head + "Frame F {\n FrameTransformMatrix\n T {\n" + kMatrix + " }\n}\n", true},
        {head + "Frame F {\n Extra E {\n 1;\n }\n}\n", true},
        {head + "Frame F {\n Extra\n E {\n 1;\n }\n}\n", false},
        // Frame names up to the importer's field.
        {head + "Frame " + std::string(1023, 'F') + " {\n}\n", true},
        {head + "Frame " + std::string(1024, 'F') + " {\n}\n", false},
        {head + "Frame A {\n Frame " + std::string(1024, 'F') + " {\n }\n}\n", false},
        {head + "Mesh {\n 1;\n 0x1;0;0;;\n 1;\n 3;0,0,0;;\n}\n", false},
        {head + "Mesh {\n 1;\n -1.5e-3;NaN;1.#QNAN0;;\n 1;\n 3;0,0,0;;\n}\n", false},
        {head + "Mesh {\n 1;\n -1.5e-3;.5;+2.;;\n 1;\n 3;0,0,0;;\n}\n", true},
        {head + "AnimationSet {\n Animation {\n AnimationKey {\n 0;\n 4000000000;\n 0;4;1,0,0,0;;;\n }\n }\n}\n", false},
        {head + "  \n", false},
        // Indices the importer follows unchecked: a corner past the
        // vertices, a normal past the normals, a weight on a missing vertex.
        {head + "Mesh {\n 1;\n 0;0;0;;\n 1;\n 3;0,0,1;;\n}\n", false},
        {head + "Mesh {\n 1;\n 0;0;0;;\n 1;\n 3;0,0,0;;\n MeshNormals {\n 1;\n 0;0;1;;\n 1;\n 3;0,0,4000000;;\n }\n}\n",
         false},
        {head + "Mesh {\n 1;\n 0;0;0;;\n 1;\n 3;0,0,0;;\n MeshNormals {\n 1;\n 0;0;1;;\n 1;\n 3;0,0,0;;\n }\n}\n", true},
        {head + "Mesh {\n 1;\n 0;0;0;;\n 0;\n SkinWeights {\n \"B\";\n 1;\n 1;\n 1.0;\n" + kMatrix + "}\n}\n", false},
        {head + "Mesh {\n 1;\n 0;0;0;;\n 0;\n SkinWeights {\n \"B\";\n 1;\n 0;\n 1.0;\n" + kMatrix + "}\n}\n", true},
        {head + "Mesh {\n 1;\n 0;0;0;;\n 1;\n 3;0,0,0;;\n MeshMaterialList {\n 1;\n 1;\n 0;;\n {M}\n }\n"
                " MeshMaterialList {\n 1;\n 1;\n 0;;\n {M}\n }\n}\n",
         false},
    };
    for (const auto& c : cases) {
        std::string plain, error;
        EXPECT_EQ(PrepareXFileData(c.text, plain, error), c.ok) << c.text << error;
        EXPECT_EQ(error.empty(), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(plain, c.text);
        }
    }
    std::string deep = head, plain, error;
    for (int i = 0; i < 300; ++i) deep += "Frame {\n";
    for (int i = 0; i < 300; ++i) deep += "}\n";
    EXPECT_FALSE(PrepareXFileData(deep, plain, error));
    EXPECT_EQ(error, "The X file nests its frames deeper than a scene does.");
    for (const std::string& bad : {std::string("xof 0302zzz 0032"), std::string("xof 0302txt 0016\n"), std::string("xof ")}) {
        EXPECT_FALSE(PrepareXFileData(bad, plain, error)) << bad;
        EXPECT_FALSE(error.empty());
    }
}

// The check and the importer agree: what the check lets through the
// importer reads, and a reference ({Name}) where the importer reads data
// objects (the file, a frame, a mesh, a material, an animation set),
// whose '{' it takes for an unknown object's kind, skipping to the next '{'
// (swallowing what follows, or failing and leaking what it read at the
// file's end), is refused naming the file and the line.
TEST(XFile, WhatTheCheckLetsThroughTheImporterReads)
{
    const std::string head = "xof 0302txt 0032\n";
    const std::string kMesh = " Mesh {\n 1;\n 0;0;0;;\n 1;\n 3;0,0,0;;\n }\n";
    const std::string kMaterial = "Material M {\n 1;1;1;1;;\n 0;\n 0;0;0;;\n 0;0;0;;\n}\n";
    const struct {
        std::string text;
        int refusedAt;  // the line named, 0 when the file is read
    } cases[] = {
        {head + "Frame{{A}}", 2},
        {head + "Frame F {\n {A}\n" + kMesh + "}\n", 3},
        {head + "{A}\nFrame F {\n" + kMesh + "}\n", 2},
        {head + "Frame F {\n Mesh {\n 1;\n 0;0;0;;\n 1;\n 3;0,0,0;;\n {A}\n }\n}\n", 8},
        {head + kMaterial + "Material N {\n 1;1;1;1;;\n 0;\n 0;0;0;;\n 0;0;0;;\n {M}\n}\nFrame F {\n" + kMesh + "}\n", 13},
        {head + "Frame F {\n" + kMesh + "}\nAnimationSet S {\n {F}\n}\n", 11},
        // References where the importer reads them.
        {head + "Frame F {\n Extra E {\n {A}\n 1;\n }\n" + kMesh + "}\n", 0},
        {head + kMaterial + "Frame F {\n Mesh {\n 1;\n 0;0;0;;\n 1;\n 3;0,0,0;;\n MeshMaterialList {\n 1;\n 1;\n 0;;\n"
                " {M}\n }\n }\n}\n",
         0},
        {head + "Frame F {\n" + kMesh + "}\nAnimationSet S {\n Animation {\n {F}\n AnimationKey {\n 2;\n 1;\n"
                " 0;3;1.0,2.0,3.0;;;\n }\n }\n}\n",
         0},
        // Whole numbers before ',' in a list of reals: the importer reads
        // "1,2" as 1.2.
        {head + "Frame F {\n" + kMesh + "}\nAnimationSet S {\n Animation {\n {F}\n AnimationKey {\n 2;\n 1;\n"
                " 0;3;1,2,3;;;\n }\n }\n}\n",
         16},
    };
    const std::string path =
        (std::filesystem::path(::testing::TempDir()) / ("agree_" + std::to_string(::getpid()) + ".x")).string();
    for (const auto& c : cases) {
        {
            std::ofstream out(path, std::ios::binary);
            out << c.text;
        }
        XFileContents x;
        std::string error;
        const bool read = LoadXFile(path, x, &error);
        EXPECT_EQ(read, c.refusedAt == 0) << c.text << "\n" << error;
        if (c.refusedAt != 0)
            EXPECT_NE(error.find("(the X file \"" + path + "\" at line " + std::to_string(c.refusedAt) + ")"),
                      std::string::npos)
                << c.text << "\n" << error;
    }
    std::filesystem::remove(path);
}

}  // namespace
}  // namespace scene3d
