// The metafile builder against fixtures made by libuemf or by hand, each
// with the callback sequence it must give; damaged files are refused with a
// message and call nothing.

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fixtures.h"
#include "metafile/builder.h"
#include "metafile/emfreader.h"
#include "platform/testhosts.h"

namespace metafile {
namespace {

using namespace metafile::testing;

// The callbacks are plain functions without a context argument, so they reach the list through
// this pointer. It is set only while a Recorder lives; Add does not check it, so the recording
// callbacks must not run outside that time.
std::vector<std::string>* g_calls = nullptr;

// Coordinates are shown back in metafile units (divided by the scale) and
// rounded, so the lines do not depend on the last digits of the scale.
std::string Num(double v, bool y)
{
    const Mapping m = LastMapping();
    // Undoes v = units * scale - offset, so the expected lines can repeat the numbers written into
    // the records. A v of 30.00014 at scale 1.000005 and offset 0 shows as 30. A shifted origin is
    // added back here, so tests of the offset itself need a callback that keeps raw values.
    const double units = (v + (y ? m.offsetY : m.offsetX)) / (y ? m.scaleY : m.scaleX);
    char text[32];
    std::snprintf(text, sizeof text, "%g", std::round(units * 10) / 10);
    return text;
}

void Add(const std::string& line) { g_calls->push_back(line); }

std::string Box(const char* what, double l, double t, double r, double b)
{
    return std::string(what) + " " + Num(l, false) + " " + Num(t, true) + " " + Num(r, false) + " " + Num(b, true);
}

void OnRectangle(double l, double t, double r, double b) { Add(Box("rectangle", l, t, r, b)); }
void OnEllipse(double l, double t, double r, double b) { Add(Box("ellipse", l, t, r, b)); }
void OnLine(double l, double t, double r, double b) { Add(Box("line", l, t, r, b)); }
void OnArc(double l, double t, double r, double b, double a1, double a2)
{
    char angles[64];
    std::snprintf(angles, sizeof angles, " %g %g", a1, a2);
    Add(Box("arc", l, t, r, b) + angles);
}
std::string PointList(const char* what, double* x, double* y, int n)
{
    std::string s = what;
    for (int i = 0; i < n; ++i) s += " " + Num(x[i], false) + "," + Num(y[i], true);
    return s;
}
void OnPolyline(double* x, double* y, int n) { Add(PointList("polyline", x, y, n)); }
void OnBezier(double* x, double* y, int n) { Add(PointList("bezier", x, y, n)); }
void OnStyle(int style, int width, int pen, int fill)
{
    Add("style " + std::to_string(style) + " " + std::to_string(width) + " " + std::to_string(pen) + " " +
        std::to_string(fill));
}
void OnText(double x, double y, int n, const char* text)
{
    // The length comes from n, so the callback does not rely on a terminating zero after the text.
    Add("text " + Num(x, false) + " " + Num(y, true) + " " + std::string(text, static_cast<std::size_t>(n)));
}
void OnText2(double x, double y, int n, const char* text, const char* face, int size, int italic, int bold,
             int underline, int symbol)
{
    // The last four digits are italic, bold, underline and symbol in that order: 1100 is italic
    // and bold, 0001 is a symbol font.
    Add("text2 " + Num(x, false) + " " + Num(y, true) + " " + std::string(text, static_cast<std::size_t>(n)) + " [" +
        face + " " + std::to_string(size) + " " + std::to_string(italic) + std::to_string(bold) +
        std::to_string(underline) + std::to_string(symbol) + "]");
}

// Replaces the whole callback table for its own scope. Recorders must not be nested: the
// destructor sets g_calls to null and does not return to an outer recorder's list.
class Recorder {
public:
    explicit Recorder(bool fontAware = true)
    {
        g_calls = &calls;
        Callbacks& cb = TheCallbacks();
        // The copy is taken before the table is overwritten, so a test may also change single
        // callbacks afterwards and the destructor still puts back what was there before the
        // recorder.
        saved_ = cb;
        // The initializers go by position. Rectangle, ellipse and line share one signature, so a
        // changed field order in Callbacks could still compile and record calls under the wrong
        // names.
        cb = Callbacks{OnRectangle, OnEllipse, OnArc, OnLine, OnPolyline, OnBezier, OnStyle, OnText,
                       fontAware ? OnText2 : nullptr};
    }
    ~Recorder()
    {
        TheCallbacks() = saved_;
        g_calls = nullptr;
    }
    std::vector<std::string> calls;

private:
    Callbacks saved_;
};

struct FixtureCase {
    const char* name;
    // Only the drawing records; the test lets File add the header, the end record and the sizes.
    std::string records;
    std::vector<std::string> expected;
};

std::string Poly16(std::uint32_t type, std::initializer_list<U_POINT16> points)
{
    // The list's elements are const, so they are copied into a vector whose data can be handed to
    // libuemf. A type other than U_EMR_POLYGON16 builds a polyline.
    std::vector<U_POINT16> p(points);
    const U_RECTL bounds{0, 0, 100, 100};
    const auto n = static_cast<uint32_t>(p.size());
    return Take(type == U_EMR_POLYGON16 ? U_EMRPOLYGON16_set(bounds, n, p.data()) :
                                          U_EMRPOLYLINE16_set(bounds, n, p.data()));
}

// A style line reads style, width, pen colour, fill colour. Colours have red in the lowest byte,
// so (255, 0, 0) is 255 and (0, 0, 255) is 16711680; -1 means no outline or no fill. Open
// polylines and beziers switch the fill off first, while the polygon repeats its first point and
// needs no style call. A single point still gives the style line but no polyline. The "To" records
// start from the current point, so three bezier points become four.
std::vector<FixtureCase> Cases()
{
    // The high bit of a handle marks a stock object, which no record has to create. Here 5 is the
    // null brush, 8 the null pen, 1 the light grey brush (12632256 is 0xC0C0C0), 6 the white pen
    // and 13 the system font, which changes no colour but still repeats the style.
    const uint32_t stock = 0x80000000u;
    // Creating or deleting an object gives no call, nor does selecting a deleted handle, so nine
    // records of pens and brushes give four lines. The arc's angles are degrees with y pointing
    // down: from (100, 50) to (50, 0) around (50, 50) is 0 to -90. Text is placed at the middle of
    // its bounds, 10..50 by 20..40 giving 30 30. Characters arrive as Windows-1252 bytes, with a
    // question mark for one that has no place there.
    return {
        {"Polyline16", Poly16(U_EMR_POLYLINE16, {{10, 20}, {30, 40}, {50, 60}}),
         {"style 0 0 0 -1", "polyline 10,20 30,40 50,60"}},
        {"PolylineOfOnePointDrawsNothing", Poly16(U_EMR_POLYLINE16, {{10, 20}}), {"style 0 0 0 -1"}},
        {"PolygonIsClosed", Poly16(U_EMR_POLYGON16, {{0, 0}, {40, 0}, {20, 30}}),
         {"polyline 0,0 40,0 20,30 0,0"}},
        {"Polyline32", Take(U_EMRPOLYLINE_set(U_RECTL{0, 0, 9, 9}, 2, std::vector<U_POINTL>{{1, 2}, {300, 400}}.data())),
         {"style 0 0 0 -1", "polyline 1,2 300,400"}},
        {"PolyBezierTo",
         Take(U_EMRMOVETOEX_set(point32_set(5, 5))) +
             Take(U_EMRPOLYBEZIERTO_set(U_RECTL{0, 0, 9, 9}, 3, std::vector<U_POINTL>{{1, 1}, {2, 2}, {3, 3}}.data())),
         {"style 0 0 0 -1", "bezier 5,5 1,1 2,2 3,3"}},
        {"MoveAndLine", Take(U_EMRMOVETOEX_set(point32_set(10, 10))) + Take(U_EMRLINETO_set(point32_set(90, 10))) +
                            Take(U_EMRLINETO_set(point32_set(90, 50))),
         {"line 10 10 90 10", "line 90 10 90 50"}},
        {"RectangleEllipseArc",
         Take(U_EMRRECTANGLE_set(U_RECTL{1, 2, 30, 40})) + Take(U_EMRELLIPSE_set(U_RECTL{5, 6, 70, 80})) +
             Take(U_EMRARC_set(U_RECTL{0, 0, 100, 100}, point32_set(100, 50), point32_set(50, 0))),
         {"rectangle 1 2 30 40", "ellipse 5 6 70 80", "arc 0 0 100 100 0 -90"}},
        {"PenAndBrushTakeEffectWhenSelected",
         Take(U_EMRCREATEPEN_set(1, logpen_set(U_PS_DASH, U_POINT{1, 0}, colorref3_set(255, 0, 0)))) +
             Take(U_EMRCREATEPEN_set(2, logpen_set(U_PS_SOLID, U_POINT{2, 0}, colorref3_set(0, 0, 255)))) +
             Take(U_EMRCREATEBRUSHINDIRECT_set(3, logbrush_set(U_BS_SOLID, colorref3_set(0, 255, 0), 0))) +
             Take(U_EMRSELECTOBJECT_set(1)) + Take(U_EMRSELECTOBJECT_set(3)) +
             Take(U_EMRRECTANGLE_set(U_RECTL{0, 0, 10, 10})) + Take(U_EMRSELECTOBJECT_set(2)) +
             Take(U_EMRDELETEOBJECT_set(1)) + Take(U_EMRSELECTOBJECT_set(1)),
         {"style 1 1 255 0", "style 1 1 255 65280", "rectangle 0 0 10 10", "style 0 2 16711680 65280"}},
        {"NullPenAndHollowBrush",
         Take(U_EMRCREATEPEN_set(1, logpen_set(U_PS_NULL, U_POINT{1, 0}, colorref3_set(1, 2, 3)))) +
             Take(U_EMRCREATEBRUSHINDIRECT_set(2, logbrush_set(U_BS_HOLLOW, colorref3_set(9, 9, 9), 0))) +
             Take(U_EMRSELECTOBJECT_set(1)) + Take(U_EMRSELECTOBJECT_set(2)),
         {"style 5 1 -1 0", "style 5 1 -1 -1"}},
        {"StockObjects",
         Take(U_EMRSELECTOBJECT_set(stock | 5)) + Take(U_EMRSELECTOBJECT_set(stock | 8)) +
             Take(U_EMRSELECTOBJECT_set(stock | 1)) + Take(U_EMRSELECTOBJECT_set(stock | 6)) +
             Take(U_EMRSELECTOBJECT_set(stock | 13)),
         {"style 0 0 0 -1", "style 0 0 -1 -1", "style 0 0 -1 12632256", "style 0 1 16777215 12632256",
          "style 0 1 16777215 12632256"}},
        {"TextColourStandsInForThePen",
         Take(U_EMRSETTEXTCOLOR_set(colorref3_set(0, 0, 128))) + Take(U_EMRSETBKCOLOR_set(colorref3_set(1, 0, 0))),
         {"style 0 0 8388608 0", "style 0 0 0 1"}},
        {"StretchBltIsARectangleWithoutOutline",
         Take(U_EMRSTRETCHBLT_set(U_RECTL{10, 10, 17, 17}, point32_set(10, 10), point32_set(7, 7), point32_set(0, 0),
                                  point32_set(0, 0), xform_set(1, 0, 0, 1, 0, 0), colorref3_set(0, 0, 0), 0,
                                  U_BLACKNESS, nullptr, 0, nullptr)),
         {"style 0 0 -1 0", "rectangle 10 10 17 17", "style 0 0 0 0"}},
        {"FontAttributes",
         Take(U_EMRSETTEXTCOLOR_set(colorref3_set(0, 0, 0))) + FontRecord(1, -12, 700, 1, 0, u"Helvetica") + Take(U_EMRSELECTOBJECT_set(1)) +
             TextRecord(10, 20, 50, 40, u"Hi"),
         {"style 0 0 0 0", "style 0 0 0 0", "text2 30 30 Hi [Arial 15 1100]"}},
        {"SymbolFontAndWideCharacters",
         Take(U_EMRSETTEXTCOLOR_set(colorref3_set(0, 0, 0))) + FontRecord(1, 20, 400, 0, 2, u"Symbol") + Take(U_EMRSELECTOBJECT_set(1)) +
             TextRecord(0, 0, 10, 10, u"\u00e9\u20ac\u4e00"),
         {"style 0 0 0 0", "style 0 0 0 0", "text2 5 5 \xe9\x80? [Symbol 20 0001]"}},
        {"UnknownRecordsAreSkipped",
         Words(70, {1, 2, 3}) + Take(U_EMRSETMAPMODE_set(U_MM_TEXT)) + Take(U_EMRRECTANGLE_set(U_RECTL{0, 0, 5, 5})),
         {"rectangle 0 0 5 5"}},
    };
}

class FixtureTest : public ::testing::TestWithParam<FixtureCase> {};

TEST_P(FixtureTest, GivesTheExpectedCallbacks)
{
    // Created before the conversion so that it catches a message shown at any point of it; a good
    // file must show none.
    platform::RecordingMessageHost messages;
    Recorder recorder;
    const std::string file = File(GetParam().records);
    ASSERT_EQ(ConvertEnhancedMetafile(file, "fixture.emf"), 1);
    EXPECT_EQ(recorder.calls, GetParam().expected);
    EXPECT_TRUE(messages.Messages().empty());
}

// GoogleTest builds the test names from this text, so each case name must be unique and made of
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Fixtures, FixtureTest, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<FixtureCase>& info) { return std::string(info.param.name); });

TEST(BuilderTest, PlainTextCallbackWithoutTheFontAwareOne)
{
    Recorder recorder(false);
    const std::string records = Take(U_EMRSETTEXTCOLOR_set(colorref3_set(0, 0, 0))) + TextRecord(0, 0, 20, 10, u"ab");
    ASSERT_EQ(ConvertEnhancedMetafile(File(records), "t.emf"), 1);
    // The colour record gives one style line and the text record the other, before the text
    // itself. The point is the middle of the bounds 0..20 by 0..10.
    EXPECT_EQ(recorder.calls, (std::vector<std::string>{"style 0 0 0 0", "style 0 0 0 0", "text 10 5 ab"}));
}

TEST(BuilderTest, ScaleComesFromFrameRightAndBounds)
{
    Recorder recorder;
    Frame f;
    f.boundsRight = 189;
    f.boundsBottom = 76;
    f.frameRight = 5000;
    f.frameBottom = 2000;
    // No drawing record is needed, since the mapping follows from the header alone.
    ASSERT_EQ(ConvertEnhancedMetafile(File("", f), "s.emf"), 1);
    // The frame is in hundredths of a millimetre: 5000 is 50 mm, about 188.98 pixels at 96 dpi,
    // against bounds of 189.
    EXPECT_NEAR(LastMapping().scaleX, 1.0, 0.002);
    // 20 mm is a little over 75.5 pixels against bounds of 76, more than half a percent low, so y
    // needs the wider tolerance.
    EXPECT_NEAR(LastMapping().scaleY, 1.0, 0.01);
}

TEST(BuilderTest, PenWidthIsFlooredAfterAddingFourTenths)
{
    Recorder recorder;
    Frame half;
    half.boundsRight = 1000;
    half.frameRight = 13229;  // scale x about 0.5
    const std::string records =
        Take(U_EMRCREATEPEN_set(1, logpen_set(U_PS_SOLID, U_POINT{3, 0}, colorref3_set(0, 0, 0)))) +
        Take(U_EMRCREATEPEN_set(2, logpen_set(U_PS_SOLID, U_POINT{1, 0}, colorref3_set(0, 0, 0)))) +
        Take(U_EMRSELECTOBJECT_set(1)) + Take(U_EMRSELECTOBJECT_set(2));
    ASSERT_EQ(ConvertEnhancedMetafile(File(records, half), "w.emf"), 1);
    EXPECT_NEAR(LastMapping().scaleX, 0.5, 0.001);
    // Width 3 gives 3 * 0.5 + 0.4 = 1.9 and so 1, where rounding would give 2; width 1 gives 0.9
    // and so 0. Only the x scale is halved here, so the result also shows that the width follows
    // x.
    EXPECT_EQ(recorder.calls, (std::vector<std::string>{"style 0 1 0 0", "style 0 0 0 0"}));
}

TEST(BuilderTest, WorldTransformScalesBothAxesFromTheOldValues)
{
    Recorder recorder;
    // A rotation by 90 degrees swaps the scales; both come from the values
    // before the transform.
    const std::string records = Take(U_EMRSETWORLDTRANSFORM_set(xform_set(0, 2, 3, 0, 0, 0))) +
                                Take(U_EMRSETWORLDTRANSFORM_set(xform_set(0, 2, 3, 0, 0, 0))) +
                                Take(U_EMRRECTANGLE_set(U_RECTL{10, 10, 20, 20})) +
                                Take(U_EMRMODIFYWORLDTRANSFORM_set(xform_set(1, 0, 0, 1, 0, 0), U_MWT_IDENTITY)) +
                                Take(U_EMRRECTANGLE_set(U_RECTL{10, 10, 20, 20}));
    ASSERT_EQ(ConvertEnhancedMetafile(File(records), "x.emf"), 1);
    // Checked with ASSERT because the next lines index the list. Setting the same transform twice
    // must replace it: if it compounded, the factors would no longer be 3 and 2. The identity
    // modification then brings the plain coordinates back.
    ASSERT_EQ(recorder.calls.size(), 2u);
    EXPECT_EQ(recorder.calls[0], "rectangle 30 20 60 40");  // x * 3, y * 2
    EXPECT_EQ(recorder.calls[1], "rectangle 10 10 20 20");
}

// Raw coordinates as the callback got them, since Num would add the offset back and hide it.
double g_left = 0;
double g_top = 0;
void RawRectangle(double l, double t, double, double)
{
    g_left = l;
    g_top = t;
}

TEST(BuilderTest, WindowOriginShiftsTheMapping)
{
    Recorder recorder;
    // Must come after the recorder, which would otherwise overwrite it; its destructor removes it
    // again.
    TheCallbacks().rectangle = RawRectangle;
    const std::string records =
        Take(U_EMRSETWINDOWORGEX_set(point32_set(100, 50))) + Take(U_EMRRECTANGLE_set(U_RECTL{100, 50, 200, 150}));
    ASSERT_EQ(ConvertEnhancedMetafile(File(records), "o.emf"), 1);
    // x * scale - trunc(100 * scale): the origin lands near 0.
    const Mapping m = LastMapping();
    EXPECT_DOUBLE_EQ(g_left, 100 * m.scaleX - static_cast<int>(100 * m.scaleX));
    // Truncating the offset leaves the fraction of 100 * scale, which can be anything from 0 up to
    // 1, hence the wide tolerance.
    EXPECT_NEAR(g_left, 0.0, 1.0);
    EXPECT_NEAR(g_top, 50 * m.scaleY - static_cast<int>(50 * m.scaleY), 1e-12);
}

// An origin far out and a transform's offset beyond the int range add up
// to the range's end, not past it: x * scale - offset with the offset at
// the largest (x) and smallest (y) int.
TEST(BuilderTest, WorldTransformOffsetsSaturateAtTheIntRange)
{
    Recorder recorder;
    TheCallbacks().rectangle = RawRectangle;
    // The origin is at the int limits already, and the transform's 3e30 and -3e30 cannot be
    // converted to int at all, so both the conversion and the sum have to be limited.
    const std::string records = Take(U_EMRSETWINDOWORGEX_set(point32_set(2147483647, -2147483647))) +
                                Take(U_EMRSETWORLDTRANSFORM_set(xform_set(1, 0, 0, 1, 3e30f, -3e30f))) +
                                Take(U_EMRRECTANGLE_set(U_RECTL{10, 10, 20, 20}));
    ASSERT_EQ(ConvertEnhancedMetafile(File(records), "far.emf"), 1);
    const Mapping m = LastMapping();
    EXPECT_DOUBLE_EQ(g_left, 10 * m.scaleX - 2147483647.0);
    // Subtracting the smallest int, -2147483648, adds 2147483648. The literals are doubles because
    // that value does not fit an int.
    EXPECT_DOUBLE_EQ(g_top, 10 * m.scaleY + 2147483648.0);
}

TEST(BuilderTest, HeadersOfEachLengthAreAccepted)
{
    for (int size : {88, 100, 108}) {
        // A new recorder for each size, so every length starts with an empty list.
        Recorder recorder;
        EXPECT_EQ(ConvertEnhancedMetafile(File(Take(U_EMRRECTANGLE_set(U_RECTL{0, 0, 5, 5})), Frame{}, size), "h.emf"),
                  1)
            << size;
        EXPECT_EQ(recorder.calls, (std::vector<std::string>{"rectangle 0 0 5 5"})) << size;
    }
}

// A file that must be refused, with the words that tell which check refused it.
struct CorruptCase {
    const char* name;
    std::string bytes;
    const char* reason;  // a part of the message
};

// Works on its own copy, so the calls can be nested and the good file stays as it was. The four
// bytes at the offset must lie inside the file.
std::string Patched(std::string file, std::size_t at, std::uint32_t value)
{
    std::memcpy(&file[at], &value, 4);
    return file;
}

std::vector<CorruptCase> CorruptCases()
{
    const std::string good = File(Take(U_EMRRECTANGLE_set(U_RECTL{0, 0, 5, 5})) +
                                  Poly16(U_EMR_POLYLINE16, {{1, 1}, {2, 2}}) + TextRecord(0, 0, 9, 9, u"abc"));
    // Offsets in the good file: header 108, rectangle 24 bytes, polyline
    // 36 bytes, then the text record.
    const std::size_t poly = 108 + 24;
    // The count and the string offset of the text record are at 44 and 48 from here; the
    // polyline's point count is at 24 from its start, after type, size and bounds.
    const std::size_t text = poly + 36;
    // Each case breaks one rule and keeps the earlier checks satisfied. 0x7FFFFFF0 is a multiple
    // of four, so it fails only for its length. 0x40000000 points of four bytes are 2^32 bytes,
    // which is 0 in 32-bit arithmetic. Cutting off the 20-byte end record also needs the length at
    // 48 lowered, or the header check would answer first. A description of 10 characters at 104
    // takes 20 bytes and ends at 124, beyond the 108-byte header.
    return {
        {"Empty", "", "header"},
        {"NotAMetafile", std::string(200, 'x'), "header"},
        {"BadSignature", Patched(good, 40, 0x12345678), "header"},
        {"Truncated", good.substr(0, good.size() - 20), "header"},
        {"StatedLengthBeyondTheFile", Patched(good, 48, static_cast<std::uint32_t>(good.size() + 4)), "header"},
        {"RecordSizeZero", Patched(good, 108 + 4, 0), "size of 0"},
        {"RecordSizeNotAMultipleOfFour", Patched(good, 108 + 4, 22), "size of 22"},
        {"RecordPastTheEnd", Patched(good, 108 + 4, 0x7FFFFFF0), "does not fit"},
        {"PointCountTooLarge", Patched(good, poly + 24, 0x40000000), "point count"},
        {"TextOffsetOutside", Patched(good, text + 48, 0xFFFFFFF0), "text record"},
        {"TextCountTooLarge", Patched(good, text + 44, 5000), "text record"},
        {"EndRecordZeroed", Patched(good.substr(0, good.size() - 20) + std::string(20, '\0'), 48,
                                    static_cast<std::uint32_t>(good.size())),
         "size of 0"},
        {"NoEndRecord", Patched(good.substr(0, good.size() - 20), 48, static_cast<std::uint32_t>(good.size() - 20)),
         "end record"},
        {"DescriptionOutsideTheHeader", Patched(Patched(good, 60, 10), 64, 104), "header"},
    };
}

class CorruptTest : public ::testing::TestWithParam<CorruptCase> {};

TEST_P(CorruptTest, IsRefusedWithAMessageAndNoCallbacks)
{
    platform::RecordingMessageHost messages;
    Recorder recorder;
    EXPECT_EQ(ConvertEnhancedMetafile(GetParam().bytes, "bad.emf"), 0);
    // Valid shapes stand before the broken text record in some cases, so an empty list shows that
    // the whole file is checked before the first callback runs.
    EXPECT_TRUE(recorder.calls.empty());
    const auto shown = messages.Messages();
    // One refusal shows one message, and the index below depends on it.
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].caption, "error");
    EXPECT_NE(shown[0].text.find("bad.emf"), std::string::npos) << shown[0].text;
    EXPECT_NE(shown[0].text.find(GetParam().reason), std::string::npos) << shown[0].text;
}

INSTANTIATE_TEST_SUITE_P(Corrupt, CorruptTest, ::testing::ValuesIn(CorruptCases()),
                         [](const ::testing::TestParamInfo<CorruptCase>& info) { return std::string(info.param.name); });

TEST(ReaderTest, HeaderFieldsAreRead)
{
    EmfHeader header;
    std::string error;
    Frame f;
    f.boundsRight = 320;
    ASSERT_TRUE(ReadEmfHeader(File(""), header, error)) << error;
    EXPECT_EQ(header.deviceWidth, 1920);
    EXPECT_EQ(header.deviceWidthMm, 508);
    EXPECT_EQ(header.frameRight, 26432);
    // With no drawing records, File counts the header and the end record.
    EXPECT_EQ(header.records, 2u);
}

}  // namespace
}  // namespace metafile
