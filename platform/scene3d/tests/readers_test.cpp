// The STL and DXF readers against the fixtures of
// testdata/scene3d/make_fixtures.py, whose coordinate rules the expected
// values restate: STL triangle j has normal (0, 0, j) and corners (j, 0, 0),
// (j + 1, 0, 0), (j, 1, j / 2); DXF mesh point (r, c) lies at (c, r, r c).

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/scene3d/dxfreader.h"
#include "platform/scene3d/stlreader.h"
#include "platform/scene3d/texture.h"
#include "platform/tests/testfolder.h"

namespace scene3d {
namespace {

std::string Fixture(const char* name)
{
    const char* root = std::getenv("KORVEX_TEST_DATA");
    return std::string(root ? root : KORVEX_TEST_DATA_DIR) + "/scene3d/" + name;
}

void ExpectVector(const Vector3f& v, float x, float y, float z)
{
    EXPECT_EQ(v.x, x);
    EXPECT_EQ(v.y, y);
    EXPECT_EQ(v.z, z);
}

struct StlCase {
    const char* file;
    bool ok;
    std::size_t triangles, normals, vertices;
};

const StlCase kStlCases[] = {
    {"two_facets.stl", true, 2, 2, 6},
    {"two_facets_crlf.stl", true, 2, 2, 6},
    {"empty_solid.stl", true, 0, 0, 0},
    {"broken_facet.stl", true, 1, 2, 4},
    {"binary_none.stl", true, 0, 0, 0},
    {"binary_two.stl", true, 2, 2, 6},
    {"binary_extra_record.stl", true, 2, 2, 6},
    {"binary_truncated.stl", true, 2, 2, 6},
    // Its header begins with "solid", but its size is that of two records.
    {"binary_solid_header.stl", true, 2, 2, 6},
    {"header_only.stl", false, 0, 0, 0},
    {"missing.stl", false, 0, 0, 0},
};

class StlFiles : public ::testing::TestWithParam<StlCase> {};

TEST_P(StlFiles, CountsAndCorners)
{
    const auto& c = GetParam();
    StlReader reader;
    EXPECT_EQ(reader.Read(Fixture(c.file)), c.ok);
    std::vector<Vector3f> vertices, normals;
    std::vector<unsigned> faces;
    reader.CopyVertices(vertices);
    reader.BuildFaces(faces, normals);
    EXPECT_EQ(reader.TriangleCount(), c.triangles);
    EXPECT_EQ(vertices.size(), c.vertices);
    EXPECT_EQ(normals.size(), c.normals);
    EXPECT_EQ(faces.size(), 7 * c.triangles + 1);
    for (std::size_t j = 0; j < c.triangles; ++j) {
        const float fj = float(j);
        ExpectVector(normals[j], 0, 0, fj);
        ExpectVector(vertices[3 * j], fj, 0, 0);
        ExpectVector(vertices[3 * j + 1], fj + 1, 0, 0);
        ExpectVector(vertices[3 * j + 2], fj, 1, 0.5f * fj);
    }
}

INSTANTIATE_TEST_SUITE_P(Fixtures, StlFiles, ::testing::ValuesIn(kStlCases), [](const auto& info) {
    std::string n = info.param.file;
    for (char& ch : n)
        if (ch == '.') ch = '_';
    return n;
});

TEST(StlReader, FaceDataOfTwoFacets)
{
    StlReader reader;
    ASSERT_TRUE(reader.Read(Fixture("two_facets.stl")));
    std::vector<unsigned> faces;
    std::vector<Vector3f> normals;
    reader.BuildFaces(faces, normals);
    EXPECT_EQ(faces, (std::vector<unsigned>{3, 0, 0, 1, 0, 2, 0, 3, 3, 1, 4, 1, 5, 1, 0}));
}

TEST(StlReader, MalformedTextEndsReading)
{
    const char* cases[] = {
        "solid",                                          // no line break after the name
        "solid x\nfacet normal 1 2\n",                    // too few numbers
        "solid x\nfacet normal nan 0 0 outer loop\n",     // not finite
        "solid x\nfacet normal 1e99 0 0 outer loop\n",    // beyond float
    };
    for (const char* text : cases) {
        std::istringstream in(text);
        StlReader reader;
        reader.Read(in, std::string(text).size());
        EXPECT_EQ(reader.TriangleCount(), 0u) << text;
    }
    // A word longer than the word buffer ends the reading.
    std::istringstream in("solid x\nfacet " + std::string(5000, 'n'));
    StlReader reader;
    EXPECT_TRUE(reader.Read(in, 5014));
    EXPECT_EQ(reader.TriangleCount(), 0u);
}

TEST(StlReader, HugeCountWithoutRecordsAllocatesNothing)
{
    std::string data(80, ' ');
    data += std::string("\xff\xff\xff\xff", 4);
    std::istringstream in(data);
    StlReader reader;
    EXPECT_TRUE(reader.Read(in, data.size()));
    EXPECT_EQ(reader.TriangleCount(), 0u);
}

struct DxfResult {
    std::vector<Vector3f> vertices, normals;
    std::vector<unsigned> faces;
    std::vector<int> colors;
};

DxfResult ReadDxf(const char* name)
{
    DxfReader reader;
    EXPECT_TRUE(reader.Read(Fixture(name))) << name;
    DxfResult r;
    reader.CopyVertices(r.vertices);
    reader.BuildFaces(r.faces, r.normals, r.colors);
    return r;
}

TEST(DxfReader, TwoQuadsOnOneLayer)
{
    const DxfResult r = ReadDxf("two_faces.dxf");
    ASSERT_EQ(r.vertices.size(), 8u);
    EXPECT_EQ(r.faces, (std::vector<unsigned>{4, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 4, 5, 5, 6, 6, 7, 7}));
    ASSERT_EQ(r.normals.size(), 8u);
    ExpectVector(r.normals[0], 0, 0, 1);  // (1,0,0) × (1,1,0)
    ExpectVector(r.normals[7], 0, 0, 6);  // (2,0,0) × (2,3,0), unnormalised
    ExpectVector(r.vertices[7], 0, 3, 2);
    EXPECT_EQ(r.colors, (std::vector<int>{7, 7}));
}

TEST(DxfReader, RepeatedFourthCornerMakesTriangle)
{
    const DxfResult r = ReadDxf("triangle.dxf");
    EXPECT_EQ(r.vertices.size(), 3u);
    EXPECT_EQ(r.faces, (std::vector<unsigned>{3, 0, 0, 1, 1, 2, 2}));
    EXPECT_EQ(r.colors, (std::vector<int>{3}));
}

TEST(DxfReader, EveryLayerIsHandedOver)
{
    DxfReader reader;
    ASSERT_TRUE(reader.Read(Fixture("two_layers.dxf")));
    ASSERT_NE(reader.CurrentLayerMesh(), nullptr);
    EXPECT_EQ(reader.CurrentLayerMesh()->layer, "first");
    std::vector<Vector3f> vertices, normals;
    std::vector<unsigned> faces;
    std::vector<int> colors;
    reader.CopyVertices(vertices);
    reader.BuildFaces(faces, normals, colors);
    // Layer "first" (two quads) then "second" (a triangle).
    EXPECT_EQ(vertices.size(), 11u);
    EXPECT_EQ(colors.size(), 3u);
    EXPECT_EQ(faces.size(), 9u + 9u + 7u);
    EXPECT_EQ(faces[18], 3u);
    EXPECT_EQ(faces[19], 8u);
}

struct MeshCase {
    const char* file;
    std::size_t faces;
};

TEST(DxfReader, PolygonMeshFaces)
{
    const MeshCase cases[] = {{"mesh_3x4_closed.dxf", 12}, {"mesh_3x4_open.dxf", 6}};
    for (const auto& c : cases) {
        const DxfResult r = ReadDxf(c.file);
        EXPECT_EQ(r.colors.size(), c.faces) << c.file;
        EXPECT_EQ(r.vertices.size(), 4 * c.faces) << c.file;
        // First face: P(0,0), P(1,0), P(1,1), P(0,1).
        ASSERT_GE(r.vertices.size(), 4u);
        ExpectVector(r.vertices[0], 0, 0, 0);
        ExpectVector(r.vertices[1], 0, 1, 0);
        ExpectVector(r.vertices[2], 1, 1, 1);
        ExpectVector(r.vertices[3], 1, 0, 0);
    }
    // Closed both ways, the last face is P(2,3), P(0,3), P(0,0), P(2,0).
    const DxfResult r = ReadDxf("mesh_3x4_closed.dxf");
    ExpectVector(r.vertices[44], 3, 2, 6);
    ExpectVector(r.vertices[45], 3, 0, 0);
    ExpectVector(r.vertices[46], 0, 0, 0);
    ExpectVector(r.vertices[47], 0, 2, 0);
}

TEST(DxfReader, SkippedAndPartialInput)
{
    struct Case {
        const char* file;
        std::size_t vertices;
    };
    const Case cases[] = {
        {"polyline_2d.dxf", 3},     // the 2D polyline adds nothing, the face after it counts
        {"inserts_only.dxf", 4},    // the block's own face at its own coordinates
        {"crlf_blanks.dxf", 4},     // CRLF, blanks before codes, no EOF group
        {"blank_keyword.dxf", 0},   // "3DFACE " is no keyword
        {"truncated.dxf", 4},       // the face cut off is dropped
        {"bad_number.dxf", 4},      // reading stops at the malformed number
        {"huge_mesh.dxf", 3},       // the oversized mesh adds nothing
    };
    for (const auto& c : cases) EXPECT_EQ(ReadDxf(c.file).vertices.size(), c.vertices) << c.file;
    DxfReader reader;
    EXPECT_FALSE(reader.Read(Fixture("missing.dxf")));
}

// Eight polygon meshes of 500 by 500 points in a few hundred bytes: some
// six million vertices on one layer, read in one go (the lists once grew
// by fixed steps, copying the whole layer thousands of times).
TEST(DxfReader, LargeMeshesOfAFewLinesAreReadWhole)
{
    std::string text = "0\nSECTION\n2\nENTITIES\n";
    for (int i = 0; i < 8; ++i) text += "0\nPOLYLINE\n8\nM\n66\n1\n70\n16\n71\n500\n72\n500\n0\nSEQEND\n";
    text += "0\nENDSEC\n0\nEOF\n";
    std::istringstream in(text);
    DxfReader reader;
    reader.Read(in);
    ASSERT_NE(reader.CurrentLayerMesh(), nullptr);
    EXPECT_EQ(reader.CurrentLayerMesh()->faces.size(), 8u * 499u * 499u);
    // All points are at the origin: every face is a triangle.
    EXPECT_EQ(reader.CurrentLayerMesh()->vertices.size(), 3u * 8u * 499u * 499u);
}

TEST(DxfReader, OverlongLineStopsReading)
{
    std::istringstream in("0\nSECTION\n2\nENTITIES\n0\n3DFACE\n8\n" + std::string(300, 'L') + "\n0\nEOF\n");
    DxfReader reader;
    reader.Read(in);
    EXPECT_EQ(reader.CurrentLayerMesh(), nullptr);
}

// The readers of geometry and texture files named by a scene refuse a pipe
// without a writer (whose ordinary open waits for one) and an endless device
// at once, instead of blocking or reading without end.
using GeometryFiles = platform::TestFolderTest;

TEST_F(GeometryFiles, WhatIsNotARegularFileIsRefusedWithoutWaiting)
{
    const std::filesystem::path fifo = folder / "pipe.stl";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    for (const std::string& path : {fifo.string(), std::string("/dev/zero")}) {
        StlReader stl;
        EXPECT_FALSE(stl.Read(path)) << path;
        DxfReader dxf;
        EXPECT_FALSE(dxf.Read(path)) << path;
        Texture texture;
        std::string error;
        EXPECT_FALSE(LoadTexture(path, texture, &error)) << path;
        EXPECT_EQ(error, "The texture file cannot be read: \"" + path + "\" is not a regular file") << path;
    }
    Texture texture;
    std::string error;
    EXPECT_FALSE(LoadTexture((folder / "missing.bmp").string(), texture, &error));
    EXPECT_EQ(error, "The texture file cannot be opened");
}

}  // namespace
}  // namespace scene3d
