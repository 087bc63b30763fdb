// Texture decal transparency: a square textured half with the transparent
// colour (magenta) and half green stands in front of a red cube. Where the
// texture is transparent the cube behind shows; without the transparent
// colour the magenta texels are drawn. Unlit, so the colours are exact.

#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "simulator/scene3d/d3dshapes.h"
#include "simulator/tests/plottest.h"
#include "simulator/tests/scene3dtest.h"

namespace {

constexpr int kSize = 128;

struct Counts {
    int red = 0, green = 0, magenta = 0, other = 0;
};

// Pixels of the square's inside (the front camera shows 12.8 pixels a
// unit in a 128-pixel window; the square is 4 units wide, centred).
Counts CountSquare(const scene3d::RenderImage& image)
{
    Counts c;
    for (int y = 42; y < 86; ++y)
        for (int x = 42; x < 86; ++x) {
            const scene3d::Argb p = image.Pixel(x, y) & 0xFFFFFF;
            if (p == 0xFF0000)
                ++c.red;
            else if (p == 0x00FF00)
                ++c.green;
            else if (p == 0xFF00FF)
                ++c.magenta;
            else
                ++c.other;
        }
    return c;
}

TEST(TextureDecal, TransparentTexelsShowWhatLiesBehind)
{
    const auto dir = std::filesystem::temp_directory_path() / "scene3d_decal_test";
    std::filesystem::create_directories(dir);
    const std::string texture = (dir / "halves.ppm").string();
    {
        // 2 × 2: magenta on the left, green on the right.
        std::ofstream out(texture, std::ios::binary);
        out << "P6\n2 2\n255\n";
        const unsigned char row[] = {255, 0, 255, 0, 255, 0};
        out.write(reinterpret_cast<const char*>(row), 6);
        out.write(reinterpret_cast<const char*>(row), 6);
    }
    scene3dtest::RenderedPlot view(kSize);
    D3DScene& scene = view.Scene();
    D3DPlot* plot = &view.Plot();
    D3DBasicObject* scenery = view.Scenery();

    auto* cube = new D3DCube(&scene, scenery);
    cube->position.Set(0, 0, -3);
    cube->ScaleValue.Set(6, 6, 1);
    cube->MeshColor.Set(1, 0, 0);
    cube->OverrideRenderQuality = 1;
    cube->RenderQuality = 128;  // unlit flat
    ASSERT_EQ(cube->CreateVisual(), 1);
    auto* square = new D3DSquare(&scene, scenery);
    square->ScaleValue.Set(4, 4, 1);
    square->OverrideRenderQuality = 1;
    square->RenderQuality = 128;
    square->ApplyTexture = 1;
    square->TextureFileName = texture;
    square->TextureHasTransparentColor = 1;
    square->TextureTransparentColor.Set(1, 0, 1);
    ASSERT_EQ(square->CreateVisual(), 1);

    ASSERT_TRUE(view.ShowFront());
    ASSERT_EQ(plot->Paint(), 1);
    const scene3d::RenderImage keyed = scene.LastImage();
    ASSERT_TRUE(keyed.SavePng(plottest::PictureDir() + "/scene3d_decal_transparent.png"));
    const Counts a = CountSquare(keyed);
    EXPECT_EQ(a.magenta, 0);
    // The default scene's marks at the origin: its axis lines, the y axis
    // up across half the square.
    EXPECT_LT(a.other, 16 + 22);
    EXPECT_NEAR(a.red, 44 * 22, 44 * 2);
    EXPECT_NEAR(a.green, 44 * 22, 44 * 2);
    // The cube is picked through the transparent half only as geometry: the
    // square is in front everywhere.
    EXPECT_EQ(scene.Pick(kSize / 2 - 15, kSize / 2), square);

    // Without the transparent colour the magenta texels are drawn; a
    // transparent colour the texture does not hold changes nothing.
    for (int hasColor : {0, 1}) {
        square->TextureHasTransparentColor = hasColor;
        square->TextureTransparentColor.Set(0, 0, 1);
        ASSERT_EQ(square->CreateVisual(), 1);
        ASSERT_EQ(plot->Paint(), 1);
        const Counts b = CountSquare(scene.LastImage());
        EXPECT_EQ(b.red, 0) << hasColor;
        EXPECT_NEAR(b.magenta, 44 * 22, 44 * 2) << hasColor;
        EXPECT_GT(b.magenta + b.green, 44 * 44 - 16) << hasColor;
    }
    ASSERT_TRUE(scene.LastImage().SavePng(plottest::PictureDir() + "/scene3d_decal_opaque.png"));
    std::filesystem::remove_all(dir);
}

}  // namespace
