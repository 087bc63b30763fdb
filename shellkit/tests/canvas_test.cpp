// The drawing canvas: its metafile read back by the metafile builder
// primitive by primitive, the clipboard and file modes, the kept settings,
// printing to PDF and the stretched copy of a picture.

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "metafile/builder.h"
#include "metafile/emfreader.h"
#include "metafile/metafile.h"
#include "platform/clipboard.h"
#include "platform/draw/printer.h"
#include "platform/draw/tests/tools.h"
#include "platform/windows.h"
#include "shellkit/canvasstate.h"
#include "shellkit/printfit.h"
#include "shellkit/shellkit.h"

namespace shellkit {
namespace {

constexpr KvxRect kCanvas{0, 0, 400, 300};

// What the metafile builder reports, one line per callback, coordinates
// back in canvas pixels: the builder scales by the frame's right edge over
// the drawn bounds, which is about 1 here.
std::vector<std::string>* g_calls = nullptr;

std::string Round(double v) { return std::to_string(static_cast<long>(std::lround(v))); }
// Inverts the builder's v = pixel x scale - offset with the mapping it used last.
std::string X(double v) { return Round((v + metafile::LastMapping().offsetX) / metafile::LastMapping().scaleX); }
std::string Y(double v) { return Round((v + metafile::LastMapping().offsetY) / metafile::LastMapping().scaleY); }
// The callbacks stay registered after ReadBack, so what the builder reports outside it is dropped
// here.
void Add(const std::string& s)
{
    if (g_calls) g_calls->push_back(s);
}
std::string Box(const char* what, double l, double t, double r, double b)
{
    return std::string(what) + " " + X(l) + " " + Y(t) + " " + X(r) + " " + Y(b);
}
void OnRectangle(double l, double t, double r, double b) { Add(Box("rectangle", l, t, r, b)); }
void OnEllipse(double l, double t, double r, double b) { Add(Box("ellipse", l, t, r, b)); }
void OnLine(double l, double t, double r, double b) { Add(Box("line", l, t, r, b)); }
void OnPolyline(double* x, double* y, int n)
{
    std::string s = "polyline";
    for (int i = 0; i < n; ++i) s += " " + X(x[i]) + "," + Y(y[i]);
    Add(s);
}
// Written as style, width, pen and fill: "style 2 3 255 -1" is style 2, width 3, pen colour 255
// and fill -1.
void OnStyle(int style, int width, int pen, int fill)
{
    Add("style " + std::to_string(style) + " " + std::to_string(width) + " " + std::to_string(pen) + " " +
        std::to_string(fill));
}
// The text comes with a length, so n decides where it ends. The two flags are written together,
// italic first: 01 is upright and bold.
void OnText(double x, double y, int n, const char* text, const char* face, int size, int italic, int bold, int, int)
{
    Add("text " + std::string(text, static_cast<std::size_t>(n)) + " " + face + " " + std::to_string(size) + " " +
        std::to_string(italic) + std::to_string(bold) + " at " + X(x) + "," + Y(y));
}

// Gives a test a 400 x 300 window, default settings and an empty pending text, and hooks the
// recording callbacks into the metafile builder. A test draws, ends the canvas with DrawTerminate,
// then asks ReadBack what the clipboard's metafile holds.
class CanvasTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::WindowDesc desc;
        desc.className = "canvas";
        desc.rect = platform::Rect{0, 0, 400, 300};
        window_ = platform::CreateWindow(desc);
        ASSERT_NE(window_, 0u);
        // The settings and the pending text outlive a canvas; without the reset one test's pen or
        // text would reach the next.
        SharedDrawSettings() = DrawSettings{};
        PendingModelText().clear();
        SetRectangleBlock(OnRectangle);
        SetEllipseBlock(OnEllipse);
        SetLineBlock(OnLine);
        SetPolylineBlock(OnPolyline);
        SetDrawStyleBlock(OnStyle);
        SetTextBlock2(OnText);
    }
    void TearDown() override
    {
        // Closes a canvas that a test left open, as BadPointArraysAreRefused does; without one it
        // just returns 0.
        DrawTerminate();
        platform::DestroyWindow(window_);
        g_calls = nullptr;
    }
    // The primitives the builder reads back from the clipboard's metafile,
    // without the style calls.
    std::vector<std::string> ReadBack(bool withStyles = false)
    {
        std::vector<std::string> calls;
        // The callbacks are plain functions, so the list reaches them through the global, which is
        // cleared before the local list goes.
        g_calls = &calls;
        // EXPECT rather than ASSERT, because ASSERT can only be used in functions that return
        // void.
        EXPECT_EQ(MakeMetaFile(), 1);
        g_calls = nullptr;
        std::vector<std::string> kept;
        for (const std::string& c : calls)
            if (withStyles || c.rfind("style", 0) != 0) kept.push_back(c);
        return kept;
    }
    platform::HWND window_ = 0;
};

// One drawing call and what the builder must report for it. draw runs on an open canvas that
// already holds the frame rectangle; expected leaves out that frame and the style calls.
struct RoundTripCase {
    const char* name;
    std::function<void()> draw;
    std::vector<std::string> expected;
};

const KvxPoint kTriangle[] = {{100, 250}, {200, 250}, {150, 150}};

// A filled rectangle is expected to read back just like an outlined one, as the style calls are
// dropped. A filled polygon comes back with its first point repeated at the end, so three points
// become four.
std::vector<RoundTripCase> RoundTripCases()
{
    return {
        {"Line", [] { DrawLine(KvxPoint{10, 20}, KvxPoint{300, 200}); }, {"line 10 20 300 200"}},
        {"Polyline", [] { DrawPolyline(kTriangle, 3); }, {"polyline 100,250 200,250 150,150"}},
        {"FilledPolygonIsClosed", [] { FillPolyline(kTriangle, 3); }, {"polyline 100,250 200,250 150,150 100,250"}},
        {"OutlinedPolygon", [] { DrawAndFillPolyline(kTriangle, 3); },
         {"polyline 100,250 200,250 150,150 100,250"}},
        {"Rectangle", [] { DrawRectangle(KvxRect{50, 60, 150, 160}); }, {"rectangle 50 60 150 160"}},
        {"FilledRectangle", [] { FillRectangle(KvxRect{50, 60, 150, 160}); }, {"rectangle 50 60 150 160"}},
        {"Ellipse", [] { DrawEllipse(KvxRect{20, 30, 220, 130}); }, {"ellipse 20 30 220 130"}},
        {"FilledEllipse", [] { DrawAndFillEllipse(KvxRect{20, 30, 220, 130}); }, {"ellipse 20 30 220 130"}},
        {"Text",
         [] {
             SetFont("Helvetica", -20, 1, 0, 0, nullptr);
             DrawTextString(KvxRect{100, 100, 300, 140}, "Gain");
         },
         {"text Gain Arial 26 01 at 122,111"}},
        {"Bitmap",
         [] {
             // Two rows of two pixels with four bytes each. The builder reports the picture as a
             // rectangle whose far corner is the last pixel: 200 + 2 - 1 = 201.
             const unsigned char pixels[2 * 2 * 4] = {255, 0, 0, 0, 0, 255, 0, 0, 0, 0, 255, 0, 9, 9, 9, 0};
             DrawBitmap(200, 100, 2, 2, 0, 32, pixels);
         },
         {"rectangle 200 100 201 101"}},
    };
}

// CanvasTest already is a gtest Test, so only the parameter interface is added; TestWithParam
// would bring in a second Test base.
class RoundTripTest : public CanvasTest, public ::testing::WithParamInterface<RoundTripCase> {};

TEST_P(RoundTripTest, CanvasMetafileGivesBackThePrimitive)
{
    ASSERT_EQ(DrawInitialize(window_, kCanvas, nullptr), 1);
    // A frame over the whole canvas makes the picture's bounds the canvas,
    // so the builder's scale is 1.
    ASSERT_EQ(FillRectangle(kCanvas), 1);
    GetParam().draw();
    ASSERT_EQ(DrawTerminate(), 1);
    std::vector<std::string> read = ReadBack();
    // front and erase below need at least one element, so an empty result must stop the test.
    ASSERT_FALSE(read.empty());
    EXPECT_EQ(read.front(), "rectangle 0 0 400 300");
    read.erase(read.begin());
    EXPECT_EQ(read, GetParam().expected);
}

// The case name becomes part of the test name, so it must be unique and made of letters and
// digits.
INSTANTIATE_TEST_SUITE_P(Primitives, RoundTripTest, ::testing::ValuesIn(RoundTripCases()),
                         [](const ::testing::TestParamInfo<RoundTripCase>& info) { return std::string(info.param.name); });

TEST_F(CanvasTest, DrawingWithoutCanvasReturnsZero)
{
    EXPECT_EQ(DrawLine(KvxPoint{0, 0}, KvxPoint{1, 1}), 0);
    EXPECT_EQ(DrawRectangle(KvxRect{0, 0, 5, 5}), 0);
    EXPECT_EQ(DrawPolyline(kTriangle, 3), 0);
    EXPECT_EQ(DrawTextString(kCanvas, "x"), 0);
    EXPECT_EQ(DrawTerminate(), 0);
    EXPECT_EQ(PrintTerminate(), 0);
}

TEST_F(CanvasTest, BadPointArraysAreRefused)
{
    ASSERT_EQ(DrawInitialize(window_, kCanvas, nullptr), 1);
    EXPECT_EQ(DrawPolyline(nullptr, 3), 0);
    EXPECT_EQ(DrawPolyline(kTriangle, -1), 0);
    // The width of 100000 must be refused before the pixels are read: kTriangle holds just 24
    // bytes and serves only as a non-null pointer.
    EXPECT_EQ(DrawBitmap(0, 0, 100000, 2, 0, 32, kTriangle), 0);
}

TEST_F(CanvasTest, NoWindowNoCanvas)
{
    EXPECT_EQ(DrawInitialize(0, kCanvas, nullptr), 0);
    EXPECT_EQ(DrawLine(KvxPoint{0, 0}, KvxPoint{1, 1}), 0);
}

// Style and colour set before DrawInitialize are kept but do not change the new canvas's pen.
// SetWidth then brings in all the kept values, so the second line has style 2, width 3 and red,
// which is 255 as a number.
TEST_F(CanvasTest, KeptPenSettingsApplyOnTheNextChange)
{
    SetStyle(2);
    SetDrawColor(0x0000FF);
    ASSERT_EQ(DrawInitialize(window_, kCanvas, nullptr), 1);
    FillRectangle(kCanvas);
    DrawLine(KvxPoint{0, 0}, KvxPoint{10, 10});  // the canvas's own black pen
    SetWidth(3);                                 // now style 2, red, width 3
    DrawLine(KvxPoint{0, 0}, KvxPoint{10, 10});
    ASSERT_EQ(DrawTerminate(), 1);
    std::vector<std::string> styles;
    for (const std::string& c : ReadBack(true))
        if (c.rfind("style", 0) == 0) styles.push_back(c);
    ASSERT_GE(styles.size(), 2u);
    EXPECT_NE(std::find(styles.begin(), styles.end(), "style 0 1 0 -1"), styles.end());
    EXPECT_EQ(styles.back(), "style 2 3 255 -1");
}

// DrawTerminate must leave both the metafile and the text from SetPasteBuffer on the clipboard: if
// the text were lost on the way, GetPasteBuffer would give null.
TEST_F(CanvasTest, ClipboardCanvasCarriesTheModelText)
{
    SetPasteBuffer("model text");
    ASSERT_EQ(DrawInitialize(window_, kCanvas, nullptr), 1);
    DrawRectangle(KvxRect{1, 1, 5, 5});
    ASSERT_EQ(DrawTerminate(), 1);
    EXPECT_TRUE(platform::IsClipboardFormatAvailable(platform::CF_ENHMETAFILE));
    EXPECT_EQ(HasMetaFileOnClipboard(), 1);
    ASSERT_NE(GetPasteBuffer(), nullptr);
    EXPECT_STREQ(GetPasteBuffer(), "model text");
    std::string emf;
    ASSERT_TRUE(platform::GetClipboardData(platform::CF_ENHMETAFILE, emf));
    metafile::EmfHeader header;
    std::string error;
    ASSERT_TRUE(metafile::ReadEmfHeader(emf, header, error)) << error;
    // The length 6 keeps the two closing zeros in the expected string; without it the string would
    // end after four characters.
    EXPECT_EQ(header.description, std::u16string(u"DAZI\0\0", 6));
    // 400 pixels at 508 mm for 1920: 105.83 mm, widened by 0.1 mm.
    EXPECT_EQ(header.frameLeft, -10);
    // In hundredths of a millimetre: 400 x 508 x 100 / 1920 = 10583, plus 10.
    EXPECT_EQ(header.frameRight, 10593);
}

TEST_F(CanvasTest, LargeCoordinatesDoNotOverflowTheFrame)
{
    // 508 mm x 100000 px x 100 is beyond 32 bits.
    ASSERT_EQ(DrawInitialize(window_, KvxRect{0, 0, 100000, 60000}, nullptr), 1);
    DrawRectangle(KvxRect{0, 0, 100000, 60000});
    ASSERT_EQ(DrawTerminate(), 1);
    std::string emf;
    ASSERT_TRUE(platform::GetClipboardData(platform::CF_ENHMETAFILE, emf));
    metafile::EmfHeader header;
    std::string error;
    ASSERT_TRUE(metafile::ReadEmfHeader(emf, header, error)) << error;
    // The LL suffix keeps the expected value itself in 64 bits: 5080000000 / 1920 + 10 = 2645843.
    EXPECT_EQ(header.frameRight, 508LL * 100000 * 100 / 1920 + 10);
    EXPECT_EQ(header.frameBottom, 286LL * 60000 * 100 / 1080 + 10);
}

TEST_F(CanvasTest, ClipboardThatCannotBeOpenedGetsNothing)
{
    // Emptying the clipboard first removes a metafile left by an earlier test, which would make
    // the final check fail. It has to precede the injected failure, as it needs to open the
    // clipboard itself.
    int other = 0;
    ASSERT_TRUE(platform::OpenClipboard(&other));
    ASSERT_TRUE(platform::EmptyClipboard());
    ASSERT_TRUE(platform::CloseClipboard());
    platform::InjectClipboardFailure(platform::ClipboardFailure::Open);
    ASSERT_EQ(DrawInitialize(window_, kCanvas, nullptr), 1);
    DrawRectangle(KvxRect{1, 1, 5, 5});
    DrawTerminate();
    // Switched off again so that the failure does not carry over into later tests.
    platform::InjectClipboardFailure(platform::ClipboardFailure::None);
    EXPECT_FALSE(platform::IsClipboardFormatAvailable(platform::CF_ENHMETAFILE));
}

TEST_F(CanvasTest, FileCanvasWritesTheFileAndLeavesTheClipboard)
{
    int other = 0;
    ASSERT_TRUE(platform::OpenClipboard(&other));
    ASSERT_TRUE(platform::EmptyClipboard());
    ASSERT_TRUE(platform::CloseClipboard());
    const std::string path =
        (std::filesystem::temp_directory_path() / ("kvxcanvas-" + std::to_string(::getpid()) + ".emf")).string();
    ASSERT_EQ(DrawInitialize(window_, kCanvas, path.c_str()), 1);
    DrawEllipse(KvxRect{10, 10, 50, 50});
    ASSERT_EQ(DrawTerminate(), 1);
    EXPECT_GT(std::filesystem::file_size(path), 100u);
    EXPECT_FALSE(platform::IsClipboardFormatAvailable(platform::CF_ENHMETAFILE));
    std::filesystem::remove(path);
    // A file that cannot be created is reported at the start, before anything is drawn.
    EXPECT_EQ(DrawInitialize(window_, kCanvas, "/nonexistent-folder/x.emf"), 0);
}

struct FitCase {
    const char* name;
    long long w, h;
    platform::Rect expected;  // on an A4 page at 300 dpi: 2480 x 3507 pixels
};

class FitTest : public ::testing::TestWithParam<FitCase> {};

TEST_P(FitTest, FollowsTheFitRule)
{
    const FitCase& c = GetParam();
    EXPECT_EQ(FitOnPage(c.w, c.h, 210, 297, 2480, 3507), c.expected);
}

// The wide picture takes the full width and is 2480 / 4.2 = 590 high; the tall one takes the full
// height and is 3507 x 10000 / 59400 = 590 wide. Fractions are cut off, not rounded.
INSTANTIATE_TEST_SUITE_P(
    Fit, FitTest,
    ::testing::Values(FitCase{"SmallKeepsItsSize", 10000, 5000, platform::Rect{0, 0, 1180, 590}},
                      FitCase{"WiderIsScaledToTheWidth", 42000, 10000, platform::Rect{0, 0, 2480, 590}},
                      FitCase{"TallerIsScaledToTheHeight", 10000, 59400, platform::Rect{0, 0, 590, 3507}}),
    [](const ::testing::TestParamInfo<FitCase>& info) { return std::string(info.param.name); });

// Has the printer's PDF files written to a folder of its own through KORVEX_PRINT_DIR and checks
// them with the poppler tools. Tests that install no dialog host rely on the default one to
// accept.
class PrintTest : public CanvasTest {
protected:
    void SetUp() override
    {
        CanvasTest::SetUp();
        folder_ = std::filesystem::temp_directory_path() / ("kvxshellprint-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder_);
        ::setenv("KORVEX_PRINT_DIR", folder_.c_str(), 1);
    }
    void TearDown() override
    {
        // The hosts are local objects of the tests and are already gone here, so the pointer to
        // them must not stay installed.
        draw::SetPrintDialogHost(nullptr);
        draw::SetDefaultPrinter(draw::PrinterInfo{});
        ::unsetenv("KORVEX_PRINT_DIR");
        std::filesystem::remove_all(folder_);
        CanvasTest::TearDown();
    }
    // Reads the number after "Pages:", whose six characters are skipped; atoi passes over the
    // blanks. Gives -1 when pdfinfo printed no such line.
    int Pages(const std::string& path)
    {
        const std::string info = draw::testing::RunTool("pdfinfo '" + path + "'");
        const std::size_t at = info.find("Pages:");
        return at == std::string::npos ? -1 : std::atoi(info.c_str() + at + 6);
    }
    // The file is named after the print document, so this must change together with
    // KORVEX_VERSION.
    std::string Pdf() { return (folder_ / "Korvex 3.3 model.pdf").string(); }
    std::filesystem::path folder_;
};

class Cancel : public draw::PrintDialogHost {
public:
    bool ShowPrintDialog(const draw::PrintDialogRequest&, draw::PrintDialogAnswer&) override { return false; }
};

// Always answers with the selection, offered or not, which lets a test show that an answer without
// an offer is ignored.
class ChooseSelection : public draw::PrintDialogHost {
public:
    bool ShowPrintDialog(const draw::PrintDialogRequest& request, draw::PrintDialogAnswer& answer) override
    {
        offered = request.selectionEnabled;
        answer.selection = true;
        answer.printer = draw::DefaultPrinter();
        return true;
    }
    bool offered = false;
};

TEST_F(PrintTest, CancelledDialogLeavesNoCanvas)
{
    Cancel cancel;
    draw::SetPrintDialogHost(&cancel);
    EXPECT_EQ(PrintInitialize(window_, kCanvas), 0);
    EXPECT_EQ(DrawLine(KvxPoint{0, 0}, KvxPoint{1, 1}), 0);
    EXPECT_EQ(PrintText(0, "x"), 0);
}

TEST_F(PrintTest, CanvasIsPrintedOnOnePage)
{
    ASSERT_EQ(PrintInitialize(window_, kCanvas), 1);
    SetFont("Arial", -24, 0, 0, 0, nullptr);
    DrawRectangle(KvxRect{10, 10, 390, 290});
    DrawTextString(KvxRect{50, 50, 300, 100}, "Printed block diagram");
    ASSERT_EQ(PrintTerminate(), 1);
    ASSERT_TRUE(std::filesystem::exists(Pdf()));
    ASSERT_TRUE(draw::testing::ToolInstalled("pdfinfo", "poppler-utils"));
    EXPECT_EQ(Pages(Pdf()), 1);
    EXPECT_NE(draw::testing::RunTool("pdftotext '" + Pdf() + "' -").find("Printed block diagram"), std::string::npos);
}

TEST_F(PrintTest, SelectionIsChosenWhenOffered)
{
    ChooseSelection choose;
    draw::SetPrintDialogHost(&choose);
    EXPECT_EQ(PrintInitializeWithSelection(window_, kCanvas, KvxRect{0, 0, 100, 100}, 1), 2);
    EXPECT_TRUE(choose.offered);
    ASSERT_EQ(PrintTerminate(), 1);
    // With preselect 0 nothing is offered; the host answers with the selection all the same, and
    // the result must still be 1.
    EXPECT_EQ(PrintInitializeWithSelection(window_, kCanvas, KvxRect{0, 0, 100, 100}, 0), 1);
    EXPECT_FALSE(choose.offered);
    PrintTerminate();
}

// Covers a lone carriage return, a CR LF pair and a last line without an end, all on one page.
TEST_F(PrintTest, TextLinesSplitAtCarriageReturns)
{
    ASSERT_EQ(PrintText(0, "first line\rsecond line\r\nthird line"), 1);
    ASSERT_TRUE(draw::testing::ToolInstalled("pdfinfo", "poppler-utils"));
    EXPECT_EQ(Pages(Pdf()), 1);
    const std::string text = draw::testing::RunTool("pdftotext -layout '" + Pdf() + "' -");
    EXPECT_NE(text.find("first line"), std::string::npos) << text;
    EXPECT_NE(text.find("second line"), std::string::npos) << text;
    EXPECT_NE(text.find("third line"), std::string::npos) << text;
}

TEST_F(PrintTest, LongTextContinuesOnFurtherPages)
{
    // A5 at 72 dpi: 595 pixels high, 12-pixel lines: 49 lines a page.
    draw::SetDefaultPrinter(draw::PrinterInfo{"PDF", 148, 210, 72});
    std::string text;
    // The carriage return after the last line opens no further line: 49 + 49 + 2 lines make 3
    // pages.
    for (int i = 0; i < 100; ++i) text += "line " + std::to_string(i) + "\r";
    ASSERT_EQ(PrintText(0, text.c_str()), 1);
    ASSERT_TRUE(draw::testing::ToolInstalled("pdfinfo", "poppler-utils"));
    EXPECT_EQ(Pages(Pdf()), 3);
}

TEST_F(PrintTest, PageShorterThanALineStillEnds)
{
    // 14 / 6 gives two lines a page, so five lines need 3 pages.
    draw::SetDefaultPrinter(draw::PrinterInfo{"PDF", 10, 10, 36});  // 14 pixels high, 6-pixel lines
    ASSERT_EQ(PrintText(0, "a\rb\rc\rd\re"), 1);
    ASSERT_TRUE(draw::testing::ToolInstalled("pdfinfo", "poppler-utils"));
    EXPECT_EQ(Pages(Pdf()), 3);
}

TEST(StretchTest, PalettedDepthsGiveNull)
{
    // The rectangles are valid, so the bit depth alone causes the first two nulls; the last call
    // has a good depth but no pixels.
    KvxRect picture{0, 0, 2, 2}, source{0, 0, 2, 2}, target{0, 0, 4, 4};
    unsigned char pixels[16] = {};
    EXPECT_EQ(StretchBitmap(&picture, &source, &target, 8, pixels), nullptr);
    EXPECT_EQ(StretchPallettedBitmap(&picture, &source, &target, 4, pixels), nullptr);
    EXPECT_EQ(StretchBitmap(&picture, &source, &target, 24, nullptr), nullptr);
}

TEST(StretchTest, DoublesAPictureAndCutsTheSource)
{
    // 2 x 2 at 24 bits: rows of 6 bytes padded to 8.
    const unsigned char pixels[16] = {1, 1, 1, 2, 2, 2, 0, 0, 3, 3, 3, 4, 4, 4, 0, 0};
    KvxRect picture{0, 0, 2, 2};
    KvxRect source{0, 0, 5, 9};  // larger than the picture: cut to 2 x 2
    KvxRect target{0, 0, 4, 4};
    auto* out = static_cast<unsigned char*>(StretchBitmap(&picture, &source, &target, 24, pixels));
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(source.right, 2);
    EXPECT_EQ(source.bottom, 2);
    // Rows of 12 bytes: 1 1 2 2 / 1 1 2 2 / 3 3 4 4 / 3 3 4 4.
    EXPECT_EQ(out[0], 1);
    EXPECT_EQ(out[3], 1);
    EXPECT_EQ(out[6], 2);
    // Rows are 12 bytes and pixels 3: 12 + 9 is the last pixel of the second row, 36 + 9 the last
    // of the fourth.
    EXPECT_EQ(out[12 + 9], 2);
    EXPECT_EQ(out[24], 3);
    EXPECT_EQ(out[36 + 9], 4);
}

TEST_F(CanvasTest, PasteBufferWithoutTextGivesNull)
{
    int other = 0;
    ASSERT_TRUE(platform::OpenClipboard(&other));
    ASSERT_TRUE(platform::EmptyClipboard());
    ASSERT_TRUE(platform::CloseClipboard());
    EXPECT_EQ(GetPasteBuffer(), nullptr);
    // Empty and null text are ignored, so the clipboard stays without a model text.
    SetPasteBuffer("");
    SetPasteBuffer(nullptr);
    EXPECT_EQ(GetPasteBuffer(), nullptr);
}

}  // namespace
}  // namespace shellkit
