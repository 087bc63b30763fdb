// What a player of our metafiles sees: the records of the test picture are
// read byte by byte here, with an object table of their own, and the pen
// and brush in force at each shape are compared with what the picture
// selected. Where a converter's picture differs from raster.png while these
// hold, the converter draws correct records its own way.

#include <cstdint>
#include <cstring>
#include <map>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "platform/draw/displaylist.h"
#include "platform/draw/metafilewriter.h"
#include "testpicture.h"

namespace draw {
namespace {

using namespace draw::testing;

struct Tool {
    int style = 0;  // pen or brush style
    int width = 0;  // pens only
    COLORREF color = 0;
    bool operator==(const Tool&) const = default;
};

// One shape with the pen and brush selected when it was drawn.
struct Shape {
    char kind;  // 'L' line, 'R' rectangle, 'E' ellipse, 'P' polygon
    Tool pen;
    Tool brush;
    bool operator==(const Shape&) const = default;
};

void PrintTo(const Shape& s, std::ostream* os)
{
    *os << s.kind << " pen " << s.pen.style << "/" << s.pen.width << "/" << std::hex << s.pen.color << " brush "
        << std::dec << s.brush.style << "/" << std::hex << s.brush.color << std::dec;
}

// The shapes of the test picture, in order, as it selects pens and brushes.
std::vector<Shape> ExpectedShapes()
{
    const Tool noPen{PS_NULL, 1, 0};
    const Tool wide{PS_SOLID, 3, RGB(0, 128, 0)};
    const Tool black{PS_SOLID, 1, 0};
    std::vector<Shape> shapes = {{'R', noPen, {BS_SOLID, 0, RGB(250, 250, 240)}}};
    const int styles[] = {PS_SOLID, PS_DASH, PS_DOT, PS_DASHDOT, PS_DASHDOTDOT};
    for (int i = 0; i < 5; ++i)
        shapes.push_back({'L', {styles[i], 1, RGB(40 * i, 0, 200 - 40 * i)}, {BS_SOLID, 0, RGB(255, 255, 255)}});
    shapes.push_back({'R', wide, {BS_SOLID, 0, RGB(255, 200, 0)}});
    shapes.push_back({'E', wide, {BS_SOLID, 0, RGB(100, 180, 255)}});
    shapes.push_back({'P', black, {BS_SOLID, 0, RGB(220, 50, 50)}});
    shapes.push_back({'R', noPen, {BS_SOLID, 0, RGB(0, 160, 160)}});  // the clipped fill
    return shapes;
}

std::uint32_t U32(const std::string& b, std::size_t at)
{
    std::uint32_t v = 0;
    std::memcpy(&v, b.data() + at, 4);
    return v;
}

std::uint16_t U16(const std::string& b, std::size_t at)
{
    std::uint16_t v = 0;
    std::memcpy(&v, b.data() + at, 2);
    return v;
}

// Enhanced metafile: objects live at the index each record names; stock
// objects have the high bit set.
std::vector<Shape> EmfShapes(const std::string& emf)
{
    struct Object {
        bool isPen;
        Tool tool;
    };
    std::map<std::uint32_t, Object> objects = {
        {0x80000000u, {false, {BS_SOLID, 0, RGB(255, 255, 255)}}},  // WHITE_BRUSH
        {0x80000005u, {false, {BS_NULL, 0, 0}}},                    // NULL_BRUSH
        {0x80000007u, {true, {PS_SOLID, 1, 0}}},                    // BLACK_PEN
        {0x80000008u, {true, {PS_NULL, 1, 0}}},                     // NULL_PEN
    };
    Tool pen = objects[0x80000007u].tool, brush = objects[0x80000000u].tool;
    std::vector<std::pair<Tool, Tool>> saved;
    std::vector<Shape> shapes;
    for (std::size_t at = 0; at + 8 <= emf.size();) {
        const std::uint32_t type = U32(emf, at), size = U32(emf, at + 4);
        if (size < 8 || at + size > emf.size()) break;
        switch (type) {
        case 38:  // EMR_CREATEPEN: index, style, width (x, y), colour
            objects[U32(emf, at + 8)] = {true, {static_cast<int>(U32(emf, at + 12)),
                                                static_cast<int>(U32(emf, at + 16)), U32(emf, at + 24) & 0xFFFFFFu}};
            break;
        case 39:  // EMR_CREATEBRUSHINDIRECT: index, style, colour, hatch
            objects[U32(emf, at + 8)] = {false, {static_cast<int>(U32(emf, at + 12)), 0, U32(emf, at + 16) & 0xFFFFFFu}};
            break;
        case 37: {  // EMR_SELECTOBJECT
            const auto it = objects.find(U32(emf, at + 8));
            if (it != objects.end()) (it->second.isPen ? pen : brush) = it->second.tool;
            break;
        }
        case 40: objects.erase(U32(emf, at + 8)); break;  // EMR_DELETEOBJECT
        case 33: saved.emplace_back(pen, brush); break;   // EMR_SAVEDC
        case 34:                                          // EMR_RESTOREDC (-1)
            if (!saved.empty()) {
                std::tie(pen, brush) = saved.back();
                saved.pop_back();
            }
            break;
        case 54: shapes.push_back({'L', pen, brush}); break;  // EMR_LINETO
        case 43: shapes.push_back({'R', pen, brush}); break;  // EMR_RECTANGLE
        case 42: shapes.push_back({'E', pen, brush}); break;  // EMR_ELLIPSE
        case 86: shapes.push_back({'P', pen, brush}); break;  // EMR_POLYGON16
        default: break;
        }
        at += size;
    }
    return shapes;
}

// Old-style metafile: a created object takes the lowest free slot.
std::vector<Shape> WmfShapes(const std::string& wmf)
{
    struct Object {
        int kind;  // 0 pen, 1 brush, 2 font
        Tool tool;
    };
    std::vector<Object> slots;
    std::vector<bool> used;
    const auto create = [&](const Object& o) {
        std::size_t i = 0;
        while (i < used.size() && used[i]) ++i;
        if (i == used.size()) {
            used.push_back(false);
            slots.emplace_back();
        }
        used[i] = true;
        slots[i] = o;
    };
    const auto color = [&](std::size_t at) { return COLORREF{U16(wmf, at) | (U16(wmf, at + 2) & 0xFFu) << 16}; };
    Tool pen{PS_SOLID, 1, 0}, brush{BS_SOLID, 0, RGB(255, 255, 255)};
    std::vector<std::pair<Tool, Tool>> saved;
    std::vector<Shape> shapes;
    for (std::size_t at = 18; at + 6 <= wmf.size();) {
        const std::uint32_t words = U32(wmf, at);
        const std::uint16_t function = U16(wmf, at + 4);
        const std::size_t p = at + 6;  // the parameters
        if (words < 3 || at + words * 2 > wmf.size()) break;
        switch (function) {
        case 0x02FA:  // META_CREATEPENINDIRECT: style, width (x, y), colour
            create({0, {U16(wmf, p), static_cast<std::int16_t>(U16(wmf, p + 2)), color(p + 6)}});
            break;
        case 0x02FC: create({1, {U16(wmf, p), 0, color(p + 2)}}); break;  // META_CREATEBRUSHINDIRECT
        case 0x02FB: create({2, {}}); break;                             // META_CREATEFONTINDIRECT
        case 0x012D: {                                                   // META_SELECTOBJECT
            const std::uint16_t i = U16(wmf, p);
            if (i < used.size() && used[i] && slots[i].kind < 2) (slots[i].kind == 0 ? pen : brush) = slots[i].tool;
            break;
        }
        case 0x01F0:  // META_DELETEOBJECT
            if (U16(wmf, p) < used.size()) used[U16(wmf, p)] = false;
            break;
        case 0x001E: saved.emplace_back(pen, brush); break;  // META_SAVEDC
        case 0x0127:                                         // META_RESTOREDC (-1)
            if (!saved.empty()) {
                std::tie(pen, brush) = saved.back();
                saved.pop_back();
            }
            break;
        case 0x0213: shapes.push_back({'L', pen, brush}); break;  // META_LINETO
        case 0x041B: shapes.push_back({'R', pen, brush}); break;  // META_RECTANGLE
        case 0x0418: shapes.push_back({'E', pen, brush}); break;  // META_ELLIPSE
        case 0x0324: shapes.push_back({'P', pen, brush}); break;  // META_POLYGON
        default: break;
        }
        at += words * 2;
    }
    return shapes;
}

TEST(MetafileStateTest, EveryShapeIsDrawnWithThePenAndBrushThePictureSelected)
{
    const std::shared_ptr<DisplayList> list = RecordTestPicture();
    EXPECT_EQ(EmfShapes(WriteEmf(*list, EmfInfo{})), ExpectedShapes()) << "enhanced metafile";
    EXPECT_EQ(WmfShapes(WriteWmf(*list)), ExpectedShapes()) << "old-style metafile";
}

// The 7 x 7 tick cell the picture copies in: in the old-style metafile too,
// as a stretched blit of a device-independent bitmap at the same place.
TEST(MetafileStateTest, OldStyleMetafileCarriesTheCopiedBitmap)
{
    const std::string wmf = WriteWmf(*RecordTestPicture());
    std::vector<std::size_t> blits;
    for (std::size_t at = 18; at + 6 <= wmf.size(); at += U32(wmf, at) * 2) {
        if (U32(wmf, at) < 3) break;
        if (U16(wmf, at + 4) == 0x0B41) blits.push_back(at + 6);  // META_DIBSTRETCHBLT
    }
    ASSERT_EQ(blits.size(), 1u);
    const std::size_t p = blits[0];
    EXPECT_EQ(U32(wmf, p), static_cast<std::uint32_t>(SRCCOPY));
    // Source height, width, y, x; then the destination's.
    const std::vector<int> geometry = {U16(wmf, p + 4),  U16(wmf, p + 6),  U16(wmf, p + 8),  U16(wmf, p + 10),
                                       U16(wmf, p + 12), U16(wmf, p + 14), U16(wmf, p + 16), U16(wmf, p + 18)};
    EXPECT_EQ(geometry, (std::vector<int>{7, 7, 0, 0, 7, 7, 200, 200}));
    const std::size_t dib = p + 20;
    ASSERT_EQ(U32(wmf, dib), 40u);
    ASSERT_EQ(U32(wmf, dib + 4), 7u);
    ASSERT_EQ(U32(wmf, dib + 8), 7u);  // rows from the bottom
    ASSERT_EQ(U16(wmf, dib + 14), 32);
    const auto pixel = [&](int x, int y) { return U32(wmf, dib + 40 + ((6 - y) * 7 + x) * 4) & 0xFFFFFFu; };
    EXPECT_EQ(pixel(0, 0), 0xFFFFFFu);
    EXPECT_EQ(pixel(3, 0), 0u);  // the stem
    EXPECT_EQ(pixel(0, 3), 0u);  // the bar
    EXPECT_EQ(pixel(6, 6), 0xFFFFFFu);
}

}  // namespace
}  // namespace draw
