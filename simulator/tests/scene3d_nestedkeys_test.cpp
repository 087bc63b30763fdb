// Animation keys of frames nested in other frames of an .x file: the
// nested frame's keys compose with its animated parent's. The file (written
// here) has a top-level "Arm" whose keys move it from x 0 to 2 and scale it
// from 1 to 1.5 in x and y over times 0 to 10; inside it "Hand" (turned a
// quarter about z, keys moving it from (1, 0) to (1, 1)) with a static
// "Finger" 2 along the hand's x; and a still top-level "Stand" at x = -3
// whose "Wheel" keys move from y -2 to -1. Squares: Arm blue at its origin,
// Hand red at (1, 0) of the hand, Finger green, Wheel yellow. The same
// motion shows whether the frames are sub-objects or melted into one.

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "simulator/scene3d/d3dxfile.h"
#include "simulator/tests/plottest.h"
#include "simulator/tests/scene3dtest.h"

namespace {

constexpr int kSize = 128;

std::string Square(double cx, double cy, const char* material, const char* rgb)
{
    const double h = 0.25;
    std::string s = " Mesh {\n  4;\n";
    const double corners[4][2] = {{-h, -h}, {h, -h}, {h, h}, {-h, h}};
    for (int i = 0; i < 4; ++i)
        s += "  " + std::to_string(cx + corners[i][0]) + ";" + std::to_string(cy + corners[i][1]) + ";0.0;" +
             (i == 3 ? ";\n" : ",\n");
    s += "  2;\n  3;0,1,2;,\n  3;0,2,3;;\n  MeshMaterialList {\n   1;\n   2;\n   0,\n   0;;\n   Material ";
    s += std::string(material) + " {\n    " + rgb + ";1.0;;\n    0.0;\n    0.0;0.0;0.0;;\n    " + rgb + ";;\n   }\n  }\n }\n";
    return s;
}

std::string Matrix(const char* rows) { return " FrameTransformMatrix {\n  " + std::string(rows) + ";;\n }\n"; }

const char* kIdentityAt = "1.0,0.0,0.0,0.0,0.0,1.0,0.0,0.0,0.0,0.0,1.0,0.0,";

std::string FixtureText()
{
    std::string x = "xof 0302txt 0032\n";
    x += "Frame Arm {\n" + Matrix((std::string(kIdentityAt) + "0.0,0.0,0.0,1.0").c_str()) + Square(0, 0, "Blue", "0.0;0.0;1.0");
    x += "Frame Hand {\n" + Matrix("0.0,1.0,0.0,0.0,-1.0,0.0,0.0,0.0,0.0,0.0,1.0,0.0,1.0,0.0,0.0,1.0") + Square(1, 0, "Red", "1.0;0.0;0.0");
    x += "Frame Finger {\n" + Matrix((std::string(kIdentityAt) + "2.0,0.0,0.0,1.0").c_str()) +
         Square(0, 0, "Green", "0.0;1.0;0.0") + "}\n}\n}\n";
    x += "Frame Stand {\n" + Matrix((std::string(kIdentityAt) + "-3.0,0.0,0.0,1.0").c_str());
    x += "Frame Wheel {\n" + Matrix((std::string(kIdentityAt) + "0.0,-2.0,0.0,1.0").c_str()) +
         Square(0, 0, "Yellow", "1.0;1.0;0.0") + "}\n}\n";
    x += "AnimationSet Reach {\n"
         " Animation {\n  {Arm}\n"
         "  AnimationKey {\n   2;\n   2;\n   0;3;0.0,0.0,0.0;;,\n   10;3;2.0,0.0,0.0;;;\n  }\n"
         "  AnimationKey {\n   1;\n   2;\n   0;3;1.0,1.0,1.0;;,\n   10;3;1.5,1.5,1.0;;;\n  }\n }\n"
         " Animation {\n  {Hand}\n"
         "  AnimationKey {\n   2;\n   2;\n   0;3;1.0,0.0,0.0;;,\n   10;3;1.0,1.0,0.0;;;\n  }\n }\n"
         " Animation {\n  {Wheel}\n"
         "  AnimationKey {\n   2;\n   2;\n   0;3;0.0,-2.0,0.0;;,\n   10;3;0.0,-1.0,0.0;;;\n  }\n }\n"
         "}\n";
    return x;
}

struct Expected {
    const char* name;
    scene3d::Argb face;  // the material's colour in the faces
    int sub;             // 0 Arm, 1 Stand
    double x, y;
};

// Where the keys put each square's centre at time t.
std::vector<Expected> CentresAt(double t)
{
    const double f = std::clamp(t / 10, 0.0, 1.0), s = 1 + 0.5 * f;
    return {{"blue", 0xFF0000FF, 0, 2 * f, 0},
            {"red", 0xFFFF0000, 0, 2 * f + s, s * (f + 1)},
            {"green", 0xFF00FF00, 0, 2 * f + s, s * (f + 2)},
            {"yellow", 0xFFFFFF00, 1, -3, f - 2}};
}

bool Looks(scene3d::Argb p, scene3d::Argb face)
{
    auto on = [](unsigned v) { return v > 60; };
    auto off = [](unsigned v) { return v < 40; };
    const unsigned r = (p >> 16) & 255, g = (p >> 8) & 255, b = p & 255;
    const unsigned wr = (face >> 16) & 255, wg = (face >> 8) & 255, wb = face & 255;
    return (wr ? on(r) : off(r)) && (wg ? on(g) : off(g)) && (wb ? on(b) : off(b));
}

// Shown as sub-objects (0) or melted into one object (1).
class XFileNestedKeys : public ::testing::TestWithParam<int> {};

TEST_P(XFileNestedKeys, NestedFramesMoveWithTheirAnimatedParents)
{
    const bool melted = GetParam() == 1;
    const auto dir = std::filesystem::temp_directory_path() / ("scene3d_nestedkeys_test" + std::to_string(GetParam()));
    std::filesystem::create_directories(dir);
    const std::string file = (dir / "reach.x").string();
    std::ofstream(file, std::ios::binary) << FixtureText();

    scene3dtest::RenderedPlot view(kSize);
    D3DScene& scene = view.Scene();
    auto* x = new D3DXFile(&scene, view.Scenery(), file);
    x->AsOneObject = GetParam();
    x->NormalizeSize = 0;
    x->ToCenter = 0;
    ASSERT_EQ(x->CreateVisual(), 1);
    if (melted) {
        ASSERT_TRUE(x->SubObjects().empty());
    } else {
        ASSERT_EQ(x->SubObjects().size(), 2u);
        ASSERT_EQ(x->SubObjects()[0]->GetName(), "Arm");
        ASSERT_EQ(x->SubObjects()[1]->GetName(), "Stand");
    }
    ASSERT_TRUE(view.ShowFront());

    // Each drawn sample moves the scene by 1 after showing the time, so
    // sample k shows time k - 1.
    const double scale = view.Scale();
    for (int k = 1; k <= 16; ++k) {
        view.Manager().DrawLastPoints(1);
        if (k != 1 && k != 6 && k != 11 && k != 16) continue;
        const scene3d::RenderImage& image = scene.LastImage();
        ASSERT_TRUE(image.SavePng(plottest::PictureDir() + "/scene3d_nestedkeys_" + (melted ? "melted_" : "") +
                                  std::to_string(k) + ".png"));
        for (const Expected& e : CentresAt(k - 1)) {
            // The geometry: the mean of the square's corners in the world.
            const D3DMesh* shown = melted ? static_cast<const D3DMesh*>(x) : x->SubObjects()[std::size_t(e.sub)];
            const scene3d::MeshBuilder& b = *shown->GetMeshBuilder();
            const scene3d::Mat4 world = shown->GetVisualFrame()->World();
            scene3d::Vec3 sum;
            int corners = 0;
            for (std::size_t i = 0; i < b.GetFaceCount(); ++i) {
                if (b.GetFace(i).color != e.face) continue;
                for (unsigned v : b.GetFace(i).vertices) {
                    sum = sum + world.TransformPoint(b.Vertices()[v]);
                    ++corners;
                }
            }
            ASSERT_EQ(corners, 6) << e.name;
            EXPECT_NEAR(sum.x / corners, e.x, 1e-6) << e.name << " at sample " << k;
            EXPECT_NEAR(sum.y / corners, e.y, 1e-6) << e.name << " at sample " << k;
            EXPECT_NEAR(sum.z / corners, 0, 1e-6) << e.name << " at sample " << k;
            // The picture: the centroid of the square's pixels, looked for
            // within 12 pixels of the place; only pixels whose four
            // neighbours look alike count, so the default scene's axis lines
            // (a pixel or two across, in the same colours) do not.
            const int cx = int(kSize / 2 + e.x * scale), cy = int(kSize / 2 - e.y * scale);
            auto looks = [&](int x, int y) {
                return x >= 0 && y >= 0 && x < kSize && y < kSize && Looks(image.Pixel(x, y), e.face);
            };
            double px = 0, py = 0;
            int count = 0;
            for (int y = std::max(0, cy - 12); y < std::min(kSize, cy + 13); ++y)
                for (int xx = std::max(0, cx - 12); xx < std::min(kSize, cx + 13); ++xx)
                    if (looks(xx, y) && looks(xx - 1, y) && looks(xx + 1, y) && looks(xx, y - 1) && looks(xx, y + 1)) {
                        px += xx + 0.5;
                        py += y + 0.5;
                        ++count;
                    }
            ASSERT_GT(count, 8) << e.name << " at sample " << k;
            EXPECT_NEAR(px / count, kSize / 2 + e.x * scale, 0.6) << e.name << " at sample " << k;
            EXPECT_NEAR(py / count, kSize / 2 - e.y * scale, 0.6) << e.name << " at sample " << k;
        }
    }
    std::filesystem::remove_all(dir);
}

INSTANTIATE_TEST_SUITE_P(Shown, XFileNestedKeys, ::testing::Values(0, 1), [](const ::testing::TestParamInfo<int>& info) {
    return std::string(info.param ? "AsOneObject" : "AsSubObjects");
});

}  // namespace
