// Window surfaces, the virtual screen, system colours, printing to PDF and
// the clipboard formats of pictures.

#include <unistd.h>

#include <filesystem>

#include <gtest/gtest.h>

#include "platform/clipboard.h"
#include "platform/draw/metafilewriter.h"
#include "platform/draw/printer.h"
#include "platform/draw/rasterimage.h"
#include "platform/draw/windowsurface.h"
#include "platform/windows.h"
#include "testpicture.h"

namespace draw {
namespace {

using namespace draw::testing;

TEST(ScreenTest, VirtualScreenHas96Dpi)
{
    auto dc = CreateRecordingDC(std::make_shared<DisplayList>(), DeviceKind::Screen);
    EXPECT_EQ(dc->GetDeviceCaps(LOGPIXELSX), 96);
    EXPECT_EQ(dc->GetDeviceCaps(HORZRES), 1920);
    // The width in millimetres follows from the other two values: 1920 / 96 * 25.4 = 508.
    EXPECT_EQ(dc->GetDeviceCaps(HORZSIZE), 508);
    EXPECT_EQ(dc->GetDeviceCaps(TECHNOLOGY), DT_RASDISPLAY);
    EXPECT_NEAR(ScreenPixelsPerMmX(), 96 / 25.4, 1e-9);
    EXPECT_FALSE(dc->IsPrinting());
}

TEST(ScreenTest, SystemColoursCanBeOverridden)
{
    EXPECT_EQ(GetSysColor(COLOR_WINDOW), RGB(255, 255, 255));
    EXPECT_EQ(GetSysColor(COLOR_BTNFACE), RGB(192, 192, 192));
    SetSysColorOverride(COLOR_WINDOW, RGB(1, 2, 3));
    EXPECT_EQ(GetSysColor(COLOR_WINDOW), RGB(1, 2, 3));
    // The override is set through a free function and belongs to no device context, so without
    // this reset it would carry over into later tests.
    ResetSysColors();
    EXPECT_EQ(GetSysColor(COLOR_WINDOW), RGB(255, 255, 255));
    // An index outside the table gives 0, which is also the value of black.
    EXPECT_EQ(GetSysColor(-1), 0u);
}

TEST(WindowSurfaceTest, GetDcDrawsIntoTheWindowsPixels)
{
    platform::WindowDesc desc;
    desc.className = "plot";
    // The window is 420 - 100 = 320 wide and 340 - 100 = 240 high, the size of the test picture,
    // and its client area starts at (0, 0).
    desc.rect = Rect{100, 100, 420, 340};
    const platform::HWND window = platform::CreateWindow(desc);
    ASSERT_NE(window, 0u);
    Rect client;
    ASSERT_TRUE(GetClientRect(window, client));
    EXPECT_EQ(client, (Rect{0, 0, 320, 240}));
    auto dc = GetDC(window);
    ASSERT_TRUE(dc);
    EXPECT_EQ(dc->WindowFromDC(), window);
    DrawTestPicture(*dc);
    // Releasing with the wrong window fails and leaves the context with the caller, so the correct
    // release below can still succeed and clear the pointer.
    EXPECT_FALSE(ReleaseDC(window + 1, dc));
    ASSERT_TRUE(ReleaseDC(window, dc));
    EXPECT_FALSE(dc);
    EXPECT_EQ(LastDrawnWindow(), window);
    auto surface = GetWindowSurface(window);
    ASSERT_TRUE(surface);
    // (50, 85) lies inside the test picture's filled rectangle from (10, 60) to (90, 110), well
    // away from its 3 pixel outline.
    EXPECT_EQ(surface->Pixel(50, 85), RGB(255, 200, 0));
    EXPECT_TRUE(SaveWindowPng(window, PictureDir() + "/window.png"));
    // Drawing outside the client area is cut off, not a fault.
    auto again = GetDC(window);
    again->FillSolidRect(Rect{-50, -50, 1000, 1000}, RGB(0, 0, 0));
    // The surface was fetched before this second context existed. Seeing the fill in its last
    // pixel shows that both use the same pixels.
    EXPECT_EQ(surface->Pixel(319, 239), RGB(0, 0, 0));
    ReleaseDC(window, again);
    platform::DestroyWindow(window);
    // Surfaces of destroyed windows are dropped in this separate step, after which both lookups
    // return null.
    ForgetClosedWindowSurfaces();
    EXPECT_EQ(GetWindowSurface(window), nullptr);
    EXPECT_EQ(GetDC(window), nullptr);
}

class PrintFolder : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id keeps test processes that run at the same time out of each other's
        // folder.
        folder_ = std::filesystem::temp_directory_path() / ("kvxprint-" + std::to_string(::getpid()));
        // The folder must exist before printing starts, because StartDoc fails on a missing one.
        std::filesystem::create_directories(folder_);
        ::setenv("KORVEX_PRINT_DIR", folder_.c_str(), 1);
    }
    void TearDown() override
    {
        ::unsetenv("KORVEX_PRINT_DIR");
        // Removes the folder with all PDFs in it, so OutputPath names a file only while the test
        // runs.
        std::filesystem::remove_all(folder_);
    }
    std::filesystem::path folder_;
};

TEST_F(PrintFolder, PrinterWritesOnePdfPagePerPage)
{
    // An A5 sheet, 148 x 210 mm, at 150 dots per inch.
    PrinterInfo a5{"PDF", 148, 210, 150};
    PrinterDC printer(a5);
    EXPECT_TRUE(printer.IsPrinting());
    EXPECT_EQ(printer.GetDeviceCaps(TECHNOLOGY), DT_RASPRINTER);
    EXPECT_EQ(printer.GetDeviceCaps(HORZSIZE), 148);
    // Multiplying by 10 and dividing by 254 converts millimetres to inches in whole numbers:
    // 222000 / 254 gives 874, rounded down.
    EXPECT_EQ(printer.GetDeviceCaps(HORZRES), 148 * 150 * 10 / 254);
    EXPECT_EQ(printer.GetDeviceCaps(LOGPIXELSY), 150);
    ASSERT_EQ(printer.StartDoc("Korvex 3.3 model"), 1);
    // A second StartDoc while a document is open returns -1 and leaves the first one usable, as
    // the pages below show.
    EXPECT_EQ(printer.StartDoc("again"), -1);
    for (int page = 0; page < 2; ++page) {
        ASSERT_EQ(printer.StartPage(), 1);
        printer.SelectObject(CreateFontIndirect(Font("Arial", -40)));
        printer.TextOut(100, 100, "page " + std::to_string(page + 1));
        ASSERT_EQ(printer.EndPage(), 1);
    }
    ASSERT_EQ(printer.EndDoc(), 1);
    EXPECT_EQ(printer.OutputPath(), (folder_ / "Korvex 3.3 model.pdf").string());
    EXPECT_EQ(printer.PagesPrinted(), 2);
    ASSERT_TRUE(ToolInstalled("pdfinfo", "poppler-utils"));
    // The path is quoted because the document name, and so the file name, contains spaces.
    const std::string info = RunTool("pdfinfo '" + printer.OutputPath() + "'");
    // PDF points are 1/72 inch: 148 / 25.4 * 72 = 419.528 and 210 / 25.4 * 72 = 595.276.
    EXPECT_NE(info.find("419.528 x 595.276 pts"), std::string::npos) << info;  // 148 x 210 mm
    // The trailing dash makes pdftotext write to standard output, which is what RunTool collects.
    const std::string text = RunTool("pdftotext '" + printer.OutputPath() + "' -");
    EXPECT_NE(text.find("page 1"), std::string::npos);
    EXPECT_NE(text.find("page 2"), std::string::npos);
}

TEST_F(PrintFolder, SecondDocumentOfTheSameNameGetsANumber)
{
    for (int i = 0; i < 2; ++i) {
        PrinterDC printer(DefaultPrinter());
        // The slash becomes an underscore in the file name, so the title cannot name a subfolder.
        ASSERT_EQ(printer.StartDoc("a/b"), 1);
        printer.StartPage();
        printer.EndPage();
        printer.EndDoc();
    }
    EXPECT_TRUE(std::filesystem::exists(folder_ / "a_b.pdf"));
    EXPECT_TRUE(std::filesystem::exists(folder_ / "a_b (2).pdf"));
}

TEST_F(PrintFolder, MissingFolderFailsStartDoc)
{
    ::setenv("KORVEX_PRINT_DIR", "/nonexistent-korvex-folder", 1);
    PrinterDC printer(DefaultPrinter());
    // Any value of zero or less counts as failure, and StartPage then returns 0 because no
    // document is open.
    EXPECT_LE(printer.StartDoc("x"), 0);
    EXPECT_EQ(printer.StartPage(), 0);
}

TEST(ClipboardFormatsTest, PicturesRoundTripThroughTheClipboard)
{
    auto dc = CreateImageDC(9, 5);
    // The marked pixel is off centre in both directions, so a mirrored or upside-down image would
    // fail: flipping 5 rows would move it from y = 3 to y = 1.
    dc->SetPixel(2, 3, RGB(10, 20, 30));
    const std::string dib = ImageToDib(*dc->Raster());
    // The variable's address merely serves as an owner token; its value plays no part.
    int owner = 0;
    ASSERT_TRUE(platform::OpenClipboard(&owner));
    // Emptying comes after opening and before storing. Both formats are then set in one session,
    // so the second does not replace the first.
    ASSERT_TRUE(platform::EmptyClipboard());
    ASSERT_TRUE(platform::SetClipboardData(platform::CF_DIB, dib));
    ASSERT_TRUE(platform::SetClipboardData(platform::CF_METAFILEPICT, PackMetafilePict(MM_ANISOTROPIC, 100, 50, "WMF")));
    ASSERT_TRUE(platform::CloseClipboard());
    std::string data;
    ASSERT_TRUE(platform::GetClipboardData(platform::CF_DIB, data));
    auto image = DibToImage(data);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->Width(), 9);
    EXPECT_EQ(image->Pixel(2, 3), RGB(10, 20, 30));
    ASSERT_TRUE(platform::GetClipboardData(platform::CF_METAFILEPICT, data));
    int mode = 0, x = 0, y = 0;
    std::string wmf;
    ASSERT_TRUE(UnpackMetafilePict(data, mode, x, y, wmf));
    EXPECT_EQ(mode, MM_ANISOTROPIC);
    EXPECT_EQ(x, 100);
    EXPECT_EQ(wmf, "WMF");
    EXPECT_EQ(DibToImage(dib.substr(0, 60)), nullptr);  // cut short
    // Five bytes cannot hold even a bitmap header, so the data must be refused before any header
    // field is used.
    EXPECT_EQ(DibToImage("short"), nullptr);
}

}  // namespace
}  // namespace draw
