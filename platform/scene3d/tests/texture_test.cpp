// Texture pictures from the fixtures of testdata/scene3d/make_fixtures.py:
// pixel (x, y), row 0 at the top, is red 40 x + 10, green 50 y + 5, blue 7.

#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "platform/scene3d/texture.h"

namespace scene3d {
namespace {

// Loads small bitmaps and pixmaps and compares their pixels with colours computed from the
// position, so a swapped channel or a flipped row shows up at once. Files are looked up under the
// folder in the environment variable KORVEX_TEST_DATA, or under the compiled-in one when it is
// unset. Files that must fail are matched against the exact error text, and short pixmaps are also
// read straight from memory.
std::string Fixture(const std::string& name)
{
    const char* root = std::getenv("KORVEX_TEST_DATA");
    return std::string(root ? root : KORVEX_TEST_DATA_DIR) + "/scene3d/" + name;
}

// Packs alpha, red, green and blue from the high byte down: Texel(2, 1) has red 90 and green 55,
// giving 0xFF5A3707. Beyond x = 6 or y = 5 a channel would spill into the next.
Argb Texel(int x, int y) { return 0xFF000000u | std::uint32_t(40 * x + 10) << 16 | std::uint32_t(50 * y + 5) << 8 | 7u; }

class TexturePattern : public ::testing::TestWithParam<const char*> {};

TEST_P(TexturePattern, PixelsInPlace)
{
    Texture t;
    std::string error;
    ASSERT_TRUE(LoadTexture(Fixture(GetParam()), t, &error)) << error;
    ASSERT_EQ(t.width, 3);
    ASSERT_EQ(t.height, 2);
    // The 16-bit samples are reduced to 8 bits, where rounding may differ by one; the other files
    // must match exactly.
    const int tolerance = std::string(GetParam()) == "raw16_3x2.ppm" ? 1 : 0;
    // Each channel is compared by itself, because a tolerance on the packed value would cover only
    // blue.
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            for (int shift : {0, 8, 16, 24})
                EXPECT_NEAR(int(t.Pixel(x, y) >> shift & 255), int(Texel(x, y) >> shift & 255), tolerance)
                    << x << "," << y;
}

INSTANTIATE_TEST_SUITE_P(Files, TexturePattern,
                         ::testing::Values("rgb24_3x2.bmp", "rgb32_topdown_3x2.bmp", "indexed8_3x2.bmp",
                                           "plain_3x2.ppm", "raw_3x2.ppm", "raw16_3x2.ppm"),
                         [](const auto& info) {
                             std::string n = info.param;
                             // Test names in GoogleTest may hold only letters, digits and
                             // underscores, so the dot has to go.
                             for (char& c : n)
                                 if (c == '.') c = '_';
                             return n;
                         });

TEST(Texture, MonochromeAndRunLengths)
{
    Texture t;
    ASSERT_TRUE(LoadTexture(Fixture("mono1_10x2.bmp"), t));
    ASSERT_EQ(t.width, 10);
    // A checkerboard with white where x + y is odd; ten pixels at one bit each run past the first
    // byte of a row.
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 10; ++x) EXPECT_EQ(t.Pixel(x, y), (x + y) % 2 ? 0xFFFFFFFFu : 0xFF000000u);
    ASSERT_TRUE(LoadTexture(Fixture("rle8_3x2.bmp"), t));
    // Palette entry i is texel(i % 3, i / 3).
    EXPECT_EQ(t.Pixel(0, 1), Texel(1, 0));
    EXPECT_EQ(t.Pixel(2, 1), Texel(1, 0));
    // The top row holds palette entries 0, 2 and 4; entry 4 is Texel(4 % 3, 4 / 3) = Texel(1, 1).
    EXPECT_EQ(t.Pixel(0, 0), Texel(0, 0));
    EXPECT_EQ(t.Pixel(1, 0), Texel(2, 0));
    EXPECT_EQ(t.Pixel(2, 0), Texel(1, 1));
}

TEST(Texture, BadFilesRefusedWithReason)
{
    struct Case {
        const char* file;
        const char* error;
    };
    const Case cases[] = {
        {"truncated.bmp", "The bitmap file is cut short in its pixels"},
        {"huge.bmp", "The bitmap's size is out of range"},
        {"truncated.ppm", "The pixmap file is cut short in its pixels"},
        {"zero_max.ppm", "The pixmap's largest value is out of range"},
        {"two_faces.dxf", "The file is neither a bitmap nor a pixmap"},
        {"missing.bmp", "The texture file cannot be opened"},
    };
    for (const auto& c : cases) {
        Texture t;
        std::string error;
        EXPECT_FALSE(LoadTexture(Fixture(c.file), t, &error)) << c.file;
        EXPECT_EQ(error, c.error) << c.file;
        // A failed load must not leave a partly filled picture behind.
        EXPECT_TRUE(t.pixels.empty());
    }
    Texture t;
    // In turn: a header that ends after the width, a pixel without its blue, and a sample above
    // the declared maximum of 255. The same texture must then still take a good picture.
    EXPECT_FALSE(ReadTexture("P6 3", t));
    EXPECT_FALSE(ReadTexture("P3 1 1 255 1 2", t));
    EXPECT_FALSE(ReadTexture("P3 1 1 255 1 2 300", t));
    EXPECT_TRUE(ReadTexture("P3 1 1 255 1 2 3", t));
    EXPECT_EQ(t.Pixel(0, 0), 0xFF010203u);
}

}  // namespace
}  // namespace scene3d
