// Text through pango: the classic face names resolve to the Liberation
// fonts, and extents are pango's own measurement of those fonts.

#include <cairo.h>
#include <pango/pangocairo.h>

#include <gtest/gtest.h>

#include "platform/draw/dc.h"
#include "platform/draw/displaylist.h"
#include "platform/draw/text.h"
#include "testpicture.h"

namespace draw {
namespace {

using draw::testing::Font;

struct FaceCase {
    const char* face;
    const char* family;
};

class FaceTest : public ::testing::TestWithParam<FaceCase> {};

TEST_P(FaceTest, ResolvesToTheLiberationFont)
{
    // The result depends on the fonts fontconfig finds, so the Liberation fonts must be installed
    // for these cases to pass.
    EXPECT_EQ(ResolveFontFamily(GetParam().face), GetParam().family);
}

// The lower-case "arial" checks that case is ignored, and the empty face checks the default
// family.
INSTANTIATE_TEST_SUITE_P(Faces, FaceTest,
                         ::testing::Values(FaceCase{"Arial", "Liberation Sans"}, FaceCase{"arial", "Liberation Sans"},
                                           FaceCase{"Helvetica", "Liberation Sans"},
                                           FaceCase{"Times New Roman", "Liberation Serif"},
                                           FaceCase{"Courier New", "Liberation Mono"},
                                           FaceCase{"", "Liberation Sans"}),
                         [](const ::testing::TestParamInfo<FaceCase>& info) {
                             std::string name = info.param.face;
                             // Spaces are not allowed in gtest names, so "Times New Roman" becomes
                             // "TimesNewRoman"; an empty face needs a name of its own.
                             std::erase(name, ' ');
                             return name.empty() ? std::string("Empty") : name;
                         });

// Pango's own measurement, made here without the layer's code.
Size PangoSize(const char* family, double pixels, const char* text)
{
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
    cairo_t* cr = cairo_create(surface);
    PangoLayout* layout = pango_cairo_create_layout(cr);
    cairo_font_options_t* options = cairo_font_options_create();
    // Both hinting settings must equal those in ConfigureContext in text.cpp, or the two
    // measurements would differ by rounding.
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    pango_cairo_context_set_font_options(pango_layout_get_context(layout), options);
    cairo_font_options_destroy(options);
    // A layout keeps cached results, so it has to be told that its context changed.
    pango_layout_context_changed(layout);
    PangoFontDescription* desc = pango_font_description_new();
    pango_font_description_set_family(desc, family);
    // An absolute size is in device units, so no screen resolution enters: 16 pixels become 16 *
    // PANGO_SCALE.
    pango_font_description_set_absolute_size(desc, pixels * PANGO_SCALE);
    pango_layout_set_font_description(layout, desc);
    pango_layout_set_text(layout, text, -1);
    int w = 0;
    int h = 0;
    pango_layout_get_pixel_size(layout, &w, &h);
    pango_font_description_free(desc);
    g_object_unref(layout);
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    return Size{w, h};
}

class ExtentTest : public ::testing::TestWithParam<int> {};

TEST_P(ExtentTest, MatchesPangoForLiberationSans)
{
    const int height = GetParam();
    auto dc = CreateImageDC(10, 10);
    // A negative height gives the em size directly, so the same number can be handed to PangoSize
    // as pixels.
    dc->SelectObject(CreateFontIndirect(Font("Arial", -height)));
    const char* text = "Time [s] 0.25 W";
    const Size extent = dc->GetTextExtent(text);
    EXPECT_EQ(extent, PangoSize("Liberation Sans", height, text));
    // Stable: the same on a recording device and a second time.
    auto recording = CreateRecordingDC(std::make_shared<DisplayList>());
    // Here the real family name is used instead of "Arial", so equal extents also show that the
    // mapping leads to the same font.
    recording->SelectObject(CreateFontIndirect(Font("Liberation Sans", -height)));
    EXPECT_EQ(recording->GetTextExtent(text), extent);
    // Published advance of Liberation Sans (as Arial): "W" is 0.944 em.
    EXPECT_NEAR(dc->GetTextExtent("W").cx, 0.944 * height, 1.0);
}

INSTANTIATE_TEST_SUITE_P(Sizes, ExtentTest, ::testing::Values(8, 11, 16, 24, 48));

TEST(TextTest, CharacterAdvancesAddUpToTheExtent)
{
    const LOGFONT font = Font("Arial", -16);
    const std::string text = "Wi\xc3\xa4 \xf0\x9d\x90\x80x";  // with a character outside the 16-bit plane
    const std::vector<int> advances = CharacterAdvances(font, -16, text);
    // "W", "i", the accented letter, the space and "x" take one unit each and the character beyond
    // 16 bits takes two, which makes 7. Its units are entries 4 and 5.
    ASSERT_EQ(advances.size(), 7u);  // UTF-16 units
    EXPECT_EQ(advances[5], 0);       // the pair's second half
    int sum = 0;
    for (int a : advances) sum += a;
    // The advances are differences of rounded edges, so their sum is the last rounded edge and may
    // differ from the measured width by a pixel.
    EXPECT_NEAR(sum, MeasureText(font, -16, text).cx, 1);
    EXPECT_GT(advances[0], advances[1]);  // "W" is wider than "i"
}

TEST(TextTest, PositiveHeightIsTheCellHeight)
{
    auto dc = CreateImageDC(10, 10);
    // A positive height includes ascent and descent, so 23 asks for an em of about 20. The font of
    // -20 below therefore has nearly the same cell.
    dc->SelectObject(CreateFontIndirect(Font("Arial", 23)));
    // Liberation Sans: ascent 0.905 + descent 0.212 em = 1.149 em per cell.
    const Size cell = dc->GetTextExtent("Hg");
    EXPECT_NEAR(cell.cy, 23, 1);
    dc->SelectObject(CreateFontIndirect(Font("Arial", -20)));
    EXPECT_NEAR(dc->GetTextExtent("Hg").cy, 23, 1);
}

TEST(TextTest, ExtentOnTheReferenceDevice)
{
    auto reference = CreateImageDC(10, 10);
    reference->SelectObject(CreateFontIndirect(Font("Arial", -30)));
    auto dc = CreateRecordingDC(std::make_shared<DisplayList>());
    dc->SelectObject(CreateFontIndirect(Font("Arial", -10)));
    const Size own = dc->GetTextExtent("abc");
    // From here on text is measured with the reference context's font of 30, not this context's
    // own font of 10.
    dc->SetAttribDC(reference.get());
    EXPECT_EQ(dc->GetTextExtent("abc"), reference->GetTextExtent("abc"));
    EXPECT_GT(dc->GetTextExtent("abc").cx, own.cx);
}

TEST(TextTest, FaceNamesKeepAtMost31Characters)
{
    LOGFONT font;
    SetFaceName(font, std::string(40, 'x'));
    // The face field has room for 32 characters including the closing zero, so 31 of the 40
    // remain.
    EXPECT_EQ(std::string(font.lfFaceName).size(), 31u);
    HGDIOBJ object = CreateFontIndirect(font);
    LOGFONT back;
    ASSERT_TRUE(GetObject(object, back));
    EXPECT_EQ(back, font);
    // Asking a brush for font data must fail instead of filling the structure.
    EXPECT_FALSE(GetObject(CreateSolidBrush(0), back));
}

TEST(TextTest, InvalidUtf8IsDrawnAndMeasured)
{
    auto dc = CreateImageDC(50, 20);
    // The literal is split before "b" because b is a hex digit and would otherwise be read as part
    // of the escape.
    EXPECT_TRUE(dc->TextOut(0, 0, std::string("a\xff\xfe" "b")));
    EXPECT_GT(dc->GetTextExtent(std::string("a\xff" "b")).cx, 0);
}

}  // namespace
}  // namespace draw
