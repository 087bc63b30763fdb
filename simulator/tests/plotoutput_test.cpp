// Plot output: the metafile frame and print target arithmetic, EMF and WMF
// files read back by independent tools, the clipboard (closed on every
// path) and the printed page rendered from its PDF.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/clipboard.h"
#include "platform/draw/tests/tools.h"
#include "platform/draw/printer.h"
#include "platform/draw/rasterimage.h"
#include "platform/testhosts.h"
#include "platform/tests/filesizelimit.h"
#include "simulator/plots/graphplot.h"
#include "simulator/plots/plotexports.h"
#include "simulator/plots/plotmanager.h"
#include "simulator/plots/plotoutput.h"
#include "simulator/plots/plottables.h"
#include "plottest.h"
#include "simulatortest.h"
#include "testfiles.h"

namespace {

using testfiles::Int32At;
using testfiles::ReadAll;

TEST(PlotOutputArithmetic, FrameOfTheWorkedExample)
{
    // The device has 320 mm over 1280 pixels, which is 0.25 mm a pixel. So 400 x 300 pixels are
    // 100 x 75 mm, or 10000 x 7500 in hundredths of a millimetre, and the frame adds 10 of these
    // units on every side: -10 to 10010 and -10 to 7510.
    EXPECT_EQ(MetafileFrame(draw::Rect{0, 0, 400, 300}, 320, 240, 1280, 960), (draw::Rect{-10, -10, 10010, 7510}));
}

TEST(PlotOutputArithmetic, PrintTargets)
{
    // A4 at 300 dpi: 210 x 297 mm, 2480 x 3508 pixels.
    struct Case {
        // Picture size in hundredths of a millimetre. The first case is 100.2 mm wide, and 100.2 x
        // 2480 / 210 gives 1183 pixels. The second would be 420 mm on a 210 mm page, so it takes
        // all 2480 columns and its height shrinks in proportion. The third takes all 3508 rows,
        // and its width of 3508 / 6 = 584.67 is cut to 584, not rounded up.
        long long w, h;
        draw::Rect target;
    } cases[] = {
        {10020, 7520, {0, 0, 1183, 888}},     // fits: physical size
        {42000, 10000, {0, 0, 2480, 590}},    // wider than the page: full width
        {10000, 60000, {0, 0, 584, 3508}},    // taller: full height
    };
    for (const Case& c : cases) EXPECT_EQ(PrintTargetRect(c.w, c.h, 210, 297, 2480, 3508), c.target) << c.w;
}

// Gives each test a manager with one graph plot of four recorded points. The tests reach the plot
// in two ways: by table index through the exported functions, and by pointer to check its state
// afterwards.
class PlotOutputTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        simtest::UsePrivateProfile();
        draw::ResetSysColors();
        pm = CreatePlotManager();
        index = PlotManagerCreateGraphPlot(pm);
        graph = static_cast<GraphPlot*>(GetGraphPlot(index));
        plottest::RecordRun(*GetPlotManager(pm), "t", "y", {0, 1, 2, 3}, {0, 1, 4, 9});
        const int id = graph->AddCurve();
        graph->SetXVariable(id, "t", nullptr);
        graph->SetYVariable(id, "y", nullptr);
        graph->AutoScale();
        // The rectangle starts away from the origin and differs from the 400 x 300 window the
        // tests draw for, so a plot left at the output's size shows up when a test compares it.
        graph->SetBounds(20, 10, 300, 200);
        // 200, 220, 240 is C8DCF0 in hexadecimal, the colour the SVG check looks for. The default
        // colours are turned off below so that the plot's own background is the one in use.
        graph->SetBackgroundColor(draw::RGB(200, 220, 240));
        graph->SetUseWindowsDefaultColors(0);
        dir = plottest::PictureDir();
    }
    void TearDown() override { ClearPlotManager(pm); }
    int pm = -1, index = -1;
    GraphPlot* graph = nullptr;
    std::string dir;
};

TEST_F(PlotOutputTest, EnhancedMetafileFileAtWindowSize)
{
    auto window = draw::CreateImageDC(400, 300);
    const std::string path = dir + "/plot_output.emf";
    // A file left by an earlier run would let the checks pass even if nothing was written now.
    std::remove(path.c_str());
    PlotDrawMetaFileWithName(index, window.get(), path.c_str());
    const std::string emf = ReadAll(path);
    // The fixed part of an enhanced metafile header is 88 bytes, so the offsets read below exist.
    // The frame rectangle lies at 24 to 39 as left, top, right, bottom, and the signature follows
    // at 40.
    ASSERT_GT(emf.size(), 88u);
    EXPECT_EQ(Int32At(emf, 0), 1);  // EMR_HEADER
    const draw::DeviceMetrics m = window->Metrics();
    const draw::Rect frame = MetafileFrame(draw::Rect{0, 0, 400, 300}, m.widthMm, m.heightMm, m.widthPixels,
                                           m.heightPixels);
    EXPECT_EQ(Int32At(emf, 24), frame.left);
    EXPECT_EQ(Int32At(emf, 36), frame.bottom);
    EXPECT_EQ(emf.substr(40, 4), " EMF");
    // The header's description is UTF-16, so ten characters take 20 bytes. The length is given
    // because the text holds zero bytes, and the last of the 20 is the literal's own terminator.
    // The digits are written as \x33 because \0 followed by a 3 would be read as one octal escape.
    EXPECT_NE(emf.find(std::string("K\0o\0r\0v\0e\0x\0 \0\x33\0.\0\x33", 20)), std::string::npos);
    EXPECT_EQ(graph->GetRect(), (draw::Rect{20, 10, 300, 200}));  // restored
    // An independent reader turns it into SVG with the plot's own background.
    ASSERT_TRUE(draw::testing::ToolInstalled("emf2svg-conv", "emf2svg"));
    const std::string svg = draw::testing::RunTool("emf2svg-conv -i '" + path + "' -o /dev/stdout 2>/dev/null");
    ASSERT_TRUE(draw::testing::ToolProduced(svg, "emf2svg-conv", "emf2svg"));
    EXPECT_NE(svg.find("<svg"), std::string::npos);
    EXPECT_NE(svg.find("#C8DCF0"), std::string::npos) << "plot background";
}

TEST_F(PlotOutputTest, OldStyleMetafileKeepsThePlotRectangle)
{
    auto window = draw::CreateImageDC(400, 300);
    const std::string path = dir + "/plot_output.wmf";
    std::remove(path.c_str());
    PlotDrawOldStyleMetaFileWithName(index, window.get(), path.c_str());
    const std::string wmf = ReadAll(path);
    // A standard WMF header alone takes 18 bytes, so a longer file holds something after it.
    ASSERT_GT(wmf.size(), 18u);
    ASSERT_TRUE(draw::testing::ToolInstalled("wmf2svg", "libwmf-bin"));
    const std::string svg = draw::testing::RunTool("wmf2svg '" + path + "' 2>/dev/null");
    // libwmf draws text with the URW fonts, which it only recommends.
    ASSERT_TRUE(draw::testing::ToolProduced(svg, "wmf2svg", "libwmf-bin and fonts-urw-base35"));
    EXPECT_NE(svg.find("<svg"), std::string::npos);
    EXPECT_EQ(graph->GetRect(), (draw::Rect{20, 10, 300, 200}));
}

TEST_F(PlotOutputTest, ClipboardHoldsTheMetafileAndIsAlwaysClosed)
{
    platform::RecordingMessageHost messages;
    auto window = draw::CreateImageDC(400, 300);
    PlotCopyToClipboard(index, window.get());
    std::string emf;
    ASSERT_TRUE(platform::GetClipboardData(platform::CF_ENHMETAFILE, emf));
    EXPECT_EQ(Int32At(emf, 0), 1);
    EXPECT_TRUE(messages.Messages().empty());
    // The copy is made to fail while emptying the clipboard, a step that comes after opening it,
    // so this path also has to close it. The failure is switched off straight after the call, so
    // the later calls run normally.
    platform::InjectClipboardFailure(platform::ClipboardFailure::Empty);
    PlotCopyToClipboard(index, window.get());
    platform::InjectClipboardFailure(platform::ClipboardFailure::None);
    ASSERT_EQ(messages.Messages().size(), 1u);
    EXPECT_EQ(messages.Messages()[0].text, "Cannot empty the Clipboard");
    // Closed again: another owner can open it.
    int other = 0;
    ASSERT_TRUE(platform::OpenClipboard(&other));
    platform::CloseClipboard();
    PlotCopyToClipboard(index + 1000, window.get());  // no such plot: nothing
    EXPECT_EQ(messages.Messages().size(), 1u);
}

TEST_F(PlotOutputTest, PrintedPageIsAPdfWithAWhiteBackground)
{
    const std::string folder = dir + "/print";
    std::filesystem::create_directories(folder);
    setenv("KORVEX_PRINT_DIR", folder.c_str(), 1);
    // The test does not know the name the print will get. With the folder emptied first, whatever
    // file is found there afterwards is the one just printed.
    for (const auto& e : std::filesystem::directory_iterator(folder)) std::filesystem::remove(e.path());
    PlotPrintFromWindowHandle(index, 0);
    unsetenv("KORVEX_PRINT_DIR");
    std::string pdf;
    for (const auto& e : std::filesystem::directory_iterator(folder)) pdf = e.path().string();
    ASSERT_FALSE(pdf.empty());
    ASSERT_TRUE(draw::testing::ToolInstalled("pdfinfo", "poppler-utils"));
    // pdfinfo pads its labels into a column, so the run of spaces is part of the match.
    EXPECT_NE(draw::testing::RunTool("pdfinfo '" + pdf + "'").find("Pages:           1"), std::string::npos);
    // Rendered: the top-left corner of the picture is white, not the
    // plot's blue-grey background.
    const std::string ppm = draw::testing::RunTool("pdftoppm -r 20 -f 1 -l 1 '" + pdf + "' 2>/dev/null");
    ASSERT_TRUE(draw::testing::ToolProduced(ppm, "pdftoppm", "poppler-utils"));
    ASSERT_GT(ppm.size(), 20u);
    std::istringstream header(ppm);
    std::string magic;
    int w, h, maxValue;
    header >> magic >> w >> h >> maxValue;
    ASSERT_EQ(magic, "P6");
    // In a binary PPM exactly one whitespace byte follows the maximum value. The stream stands
    // right after the last digit, so the first pixel begins one byte further on.
    const std::size_t pixels = static_cast<std::size_t>(header.tellg()) + 1;
    const unsigned char* p = reinterpret_cast<const unsigned char*>(ppm.data() + pixels);
    // The three bytes are the red, green and blue of the first pixel. Their sum reaches 765 only
    // if each is 255.
    EXPECT_EQ(p[0] + p[1] + p[2], 3 * 255);
    EXPECT_EQ(graph->GetRect(), (draw::Rect{20, 10, 300, 200}));
}

// A print that cannot be written (here a file-size limit, as a full disk)
// says why and leaves no file.
TEST_F(PlotOutputTest, APrintThatCannotBeWrittenSaysWhyAndLeavesNoFile)
{
    const std::string folder = dir + "/print_failed";
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    setenv("KORVEX_PRINT_DIR", folder.c_str(), 1);
    platform::RecordingMessageHost boxes;
    platform::FileSizeLimit limit(1024);
    // Without a limit in force the print would succeed and the checks below would say nothing
    // about a failed one.
    ASSERT_TRUE(limit.Active());
    PlotPrintFromWindowHandle(index, 0);
    // The limit covers just the print, so nothing the test writes afterwards can run into it.
    limit.Lift();
    unsetenv("KORVEX_PRINT_DIR");
    ASSERT_EQ(boxes.Messages().size(), 1u);
    // The file's name inside the folder is not known here, so the message is checked in two parts:
    // rfind from position 0 tests that it starts with the folder, and the find below looks for the
    // extension with the system's reason.
    EXPECT_EQ(boxes.Messages()[0].text.rfind("Cannot finish printing: cannot write \"" + folder + "/", 0), 0u)
        << boxes.Messages()[0].text;
    EXPECT_NE(boxes.Messages()[0].text.find(".pdf\": File too large"), std::string::npos) << boxes.Messages()[0].text;
    // An empty folder shows that the part already written was removed as well.
    EXPECT_TRUE(std::filesystem::is_empty(folder));
    std::filesystem::remove_all(folder);
}

}  // namespace
