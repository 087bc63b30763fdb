// Pixel rules of the raster back end, which follow the classic device:
// right and bottom edges exclusive, the last pixel of a line not drawn.

#include <gtest/gtest.h>

#include "platform/draw/dc.h"
#include "platform/draw/displaylist.h"
#include "platform/draw/rasterimage.h"

namespace draw {
namespace {

// InkBox treats this exact value as blank paper, so its result is meaningful only on an image that
// starts white.
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kBlack = RGB(0, 0, 0);

// The bounding box of the pixels that are not white.
Rect InkBox(const DeviceContext& dc)
{
    const RasterImage& image = *dc.Raster();
    // The box starts inside out, so the first ink pixel sets all four sides. A blank 20 x 20 image
    // gives {20, 20, -1, -1}.
    Rect box{image.Width(), image.Height(), -1, -1};
    for (int y = 0; y < image.Height(); ++y)
        for (int x = 0; x < image.Width(); ++x)
            if (image.Pixel(x, y) != kWhite) {
                box.left = std::min(box.left, x);
                box.top = std::min(box.top, y);
                // Adding one keeps right and bottom exclusive, as in the rectangles the tests pass
                // in. If the rightmost ink is at x = 11, right becomes 12.
                box.right = std::max(box.right, x + 1);
                box.bottom = std::max(box.bottom, y + 1);
            }
    return box;
}

TEST(RasterTest, LineToLeavesOutItsLastPixel)
{
    auto dc = CreateImageDC(20, 20);
    dc->MoveTo(2, 5);
    dc->LineTo(12, 5);
    EXPECT_EQ(dc->GetPixel(2, 5), kBlack);
    EXPECT_EQ(dc->GetPixel(11, 5), kBlack);
    EXPECT_EQ(dc->GetPixel(12, 5), kWhite);
    // The box covers the whole image, so a stray pixel in another row or past column 11 would
    // widen it and fail here.
    EXPECT_EQ(InkBox(*dc), (Rect{2, 5, 12, 6}));
    // The position moves to the requested end even though that pixel stays blank, so a following
    // LineTo starts at (12, 5).
    EXPECT_EQ(dc->GetCurrentPosition(), (Point{12, 5}));
}

TEST(RasterTest, DiagonalLineStopsBeforeItsEnd)
{
    auto dc = CreateImageDC(20, 20);
    dc->MoveTo(1, 1);
    dc->LineTo(6, 6);
    for (int i = 1; i < 6; ++i) EXPECT_EQ(dc->GetPixel(i, i), kBlack) << i;
    EXPECT_EQ(dc->GetPixel(6, 6), kWhite);
}

struct ShapeCase {
    const char* name;
    bool ellipse;
    bool nullPen;
    Rect expected;  // the ink's bounding box for the shape (2, 3, 12, 9)
};

class ShapeEdgeTest : public testing::TestWithParam<ShapeCase> {};

TEST_P(ShapeEdgeTest, RightAndBottomEdgesAreExclusive)
{
    const ShapeCase& c = GetParam();
    auto dc = CreateImageDC(20, 20);
    // The solid brush makes the interior count as ink. In the case without a pen it is the fill
    // alone that InkBox can find.
    dc->SelectObject(CreateSolidBrush(RGB(255, 0, 0)));
    if (c.nullPen) dc->SelectStockObject(NULL_PEN);
    if (c.ellipse)
        dc->Ellipse(2, 3, 12, 9);
    else
        dc->Rectangle(2, 3, 12, 9);
    // With the pen the ink fills columns 2 to 11 and rows 3 to 8. Without it the rectangle loses
    // one more column and row, ending at 11 and 8.
    EXPECT_EQ(InkBox(*dc), c.expected);
}

// The lambda turns each name into the test's suffix, so names must be unique and hold only
// characters gtest accepts.
INSTANTIATE_TEST_SUITE_P(Shapes, ShapeEdgeTest,
                         testing::Values(ShapeCase{"Rectangle", false, false, Rect{2, 3, 12, 9}},
                                         ShapeCase{"RectangleWithoutPen", false, true, Rect{2, 3, 11, 8}},
                                         ShapeCase{"Ellipse", true, false, Rect{2, 3, 12, 9}}),
                         [](const testing::TestParamInfo<ShapeCase>& info) { return std::string(info.param.name); });

TEST(RasterTest, RectangleOutlineAndFill)
{
    auto dc = CreateImageDC(20, 20);
    dc->SelectObject(CreateSolidBrush(RGB(0, 0, 255)));
    // The outline takes columns and rows 2 and 7, the brush fills 3 to 6 between them, and 8 is
    // already outside.
    dc->Rectangle(2, 2, 8, 8);
    EXPECT_EQ(dc->GetPixel(2, 2), kBlack);
    EXPECT_EQ(dc->GetPixel(7, 7), kBlack);
    EXPECT_EQ(dc->GetPixel(4, 4), RGB(0, 0, 255));
    EXPECT_EQ(dc->GetPixel(8, 4), kWhite);
}

TEST(RasterTest, FillRectCoversExactlyItsPixels)
{
    auto dc = CreateImageDC(20, 20);
    dc->FillSolidRect(Rect{3, 4, 7, 9}, RGB(0, 128, 0));
    EXPECT_EQ(InkBox(*dc), (Rect{3, 4, 7, 9}));
}

TEST(RasterTest, DrawDragRectTwiceRestoresThePixels)
{
    auto dc = CreateImageDC(40, 30);
    // The ellipse and the text give the frame several colours to cross, so restoring is checked on
    // more than plain white.
    dc->SelectObject(CreateSolidBrush(RGB(10, 200, 30)));
    dc->Ellipse(0, 0, 40, 30);
    dc->TextOut(2, 2, "Drag");
    std::vector<COLORREF> before;
    // Pixels are stored row by row, so (x, y) is found at y * 40 + x; (15, 15) is entry 615.
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x) before.push_back(dc->GetPixel(x, y));
    dc->DrawDragRect(Rect{5, 4, 30, 25}, 2);
    int changed = 0;
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x) changed += dc->GetPixel(x, y) != before[y * 40 + x];
    // A solid frame 2 thick inside this 25 x 21 rectangle would cover 525 - 357 = 168 pixels.
    // Asking for more than 40 leaves room for a pattern that skips some.
    EXPECT_GT(changed, 40);
    EXPECT_EQ(dc->GetPixel(15, 15), before[15 * 40 + 15]);  // the inside is left alone
    // The second call must repeat the same rectangle and thickness, because it undoes the first by
    // changing the same pixels again.
    dc->DrawDragRect(Rect{5, 4, 30, 25}, 2);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x) ASSERT_EQ(dc->GetPixel(x, y), before[y * 40 + x]) << x << "," << y;
}

TEST(RasterTest, ClippingKeepsDrawingInside)
{
    auto dc = CreateImageDC(20, 20);
    // The state is saved before clipping because a clip can only be narrowed by intersection;
    // RestoreDC(-1) returns to this latest save.
    dc->SaveDC();
    EXPECT_EQ(dc->IntersectClipRect(5, 5, 10, 10), SIMPLEREGION);
    Rect box;
    dc->GetClipBox(box);
    EXPECT_EQ(box, (Rect{5, 5, 10, 10}));
    // The fill asks for the whole image, so whatever stays white was held back by the clip.
    dc->FillSolidRect(Rect{0, 0, 20, 20}, kBlack);
    EXPECT_EQ(InkBox(*dc), (Rect{5, 5, 10, 10}));
    dc->RestoreDC(-1);
    dc->GetClipBox(box);
    EXPECT_EQ(box, (Rect{0, 0, 20, 20}));
}

struct RopCase {
    const char* name;
    std::uint32_t rop;
    COLORREF expected;  // source 0x00F0F0 (as RGB) onto destination 0x0F0FF0
};

class BitBltTest : public testing::TestWithParam<RopCase> {};

TEST_P(BitBltTest, CombinesSourceAndDestination)
{
    auto target = CreateImageDC(10, 10, RGB(0x0F, 0x0F, 0xF0));
    auto memory = CreateCompatibleDC(target.get());
    HGDIOBJ bitmap = CreateCompatibleBitmap(target.get(), 7, 7);
    ASSERT_TRUE(bitmap);
    // The bitmap has to be selected before the fill, since the fill is meant to land in it and be
    // the source of the blit.
    memory->SelectObject(bitmap);
    memory->FillSolidRect(Rect{0, 0, 7, 7}, RGB(0x00, 0xF0, 0xF0));
    // The 7 x 7 block lands on 2 to 8 in both directions, so (4, 4) shows the combined colour and
    // (9, 9) must keep the target's own.
    ASSERT_TRUE(target->BitBlt(2, 2, 7, 7, *memory, 0, 0, GetParam().rop));
    EXPECT_EQ(target->GetPixel(4, 4), GetParam().expected);
    EXPECT_EQ(target->GetPixel(9, 9), RGB(0x0F, 0x0F, 0xF0));
}

// Each operation works bit by bit on every channel. For green, source F0 and destination 0F give
// 00 with AND, and FF with OR or XOR; for blue, F0 with F0 gives 00 with XOR.
INSTANTIATE_TEST_SUITE_P(
    Rops, BitBltTest,
    testing::Values(RopCase{"SrcCopy", SRCCOPY, RGB(0x00, 0xF0, 0xF0)}, RopCase{"SrcAnd", SRCAND, RGB(0x00, 0x00, 0xF0)},
                    RopCase{"SrcPaint", SRCPAINT, RGB(0x0F, 0xFF, 0xF0)},
                    RopCase{"SrcInvert", SRCINVERT, RGB(0x0F, 0xFF, 0x00)}),
    [](const testing::TestParamInfo<RopCase>& info) { return std::string(info.param.name); });

TEST(RasterTest, SelectObjectReturnsThePreviousObject)
{
    auto dc = CreateImageDC(5, 5);
    HGDIOBJ red = CreatePen(PS_SOLID, 1, RGB(255, 0, 0));
    HGDIOBJ first = dc->SelectObject(red);
    // A new context already holds the stock black pen. Callers rely on getting it back so that
    // they can restore it later.
    EXPECT_EQ(first, GetStockObject(BLACK_PEN));
    EXPECT_EQ(dc->SelectObject(first), red);
    EXPECT_EQ(dc->SelectObject(nullptr), nullptr);
}

TEST(RasterTest, AnisotropicMappingScalesCoordinates)
{
    auto dc = CreateImageDC(40, 40);
    // The mode comes first because the fixed mapping modes ignore window and viewport extents.
    dc->SetMapMode(MM_ANISOTROPIC);
    dc->SetWindowExt(100, 100);
    dc->SetViewportExt(20, 20);
    dc->SetWindowOrg(0, 0);
    // 100 logical units map to 20 pixels, a factor of 1/5, so 50 becomes 10 and 100 becomes 20.
    dc->FillSolidRect(Rect{50, 50, 100, 100}, kBlack);
    EXPECT_EQ(InkBox(*dc), (Rect{10, 10, 20, 20}));
}

TEST(RasterTest, OutOfRangeBitmapsAreRefused)
{
    EXPECT_EQ(CreateBitmap(0, 5), nullptr);
    EXPECT_EQ(CreateBitmap(5, 100000), nullptr);
    EXPECT_EQ(CreateImageDC(-1, 5), nullptr);
}

TEST(RasterTest, RecordedBlitKeepsNoMoreThanTheSource)
{
    auto list = std::make_shared<DisplayList>();
    auto dc = CreateRecordingDC(list);
    auto memory = CreateCompatibleDC(dc.get());
    memory->SelectObject(CreateCompatibleBitmap(dc.get(), 7, 7));
    // The requested size far exceeds the 7 x 7 source. The recorded item keeps the full target
    // rectangle but an image only as wide as the source.
    ASSERT_TRUE(dc->BitBlt(0, 0, 30000, 30000, *memory, 0, 0, SRCCOPY));
    ASSERT_EQ(list->Items().size(), 1u);
    EXPECT_EQ(list->Items()[0].image->Width(), 7);
    EXPECT_EQ(list->Items()[0].rect, (Rect{0, 0, 30000, 30000}));
    EXPECT_FALSE(dc->BitBlt(0, 0, 7, 7, *memory, 0, 0, 0x00FF0062));  // an unknown operation
}

TEST(RasterTest, WildCoordinatesDoNotHang)
{
    auto dc = CreateImageDC(10, 10);
    // The two ends are 4,000,000,000 apart, more than a 32-bit int can hold, and stepping through
    // each pixel would take far too long. Reaching the end of the test is the main check.
    dc->MoveTo(-2000000000, -2000000000);
    dc->LineTo(2000000000, 2000000000);
    dc->Ellipse(-2000000000, 0, 2000000000, 5);
    const Point points[] = {{-2000000000, 0}, {2000000000, 9}, {0, 2000000000}};
    dc->Polygon(points, 3);
    // A null array with a positive count must be turned away before any point is read.
    dc->Polyline(nullptr, 3);
    EXPECT_FALSE(dc->Polygon(points, -1));
}

}  // namespace
}  // namespace draw
