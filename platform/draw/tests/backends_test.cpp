// The same drawing sequence through every back end: raster, recording,
// EMF (read back by libuemf), WMF, PDF (checked with poppler-utils) and
// SVG. Pictures of each output are kept in the build tree.

#include <uemf.h>
#include <uemf_safe.h>
#include <uemf_utf.h>

#include <cairo.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include <gtest/gtest.h>

#include "platform/draw/cairosurface.h"
#include "platform/draw/displaylist.h"
#include "platform/draw/metafilewriter.h"
#include "platform/draw/pngfile.h"
#include "platform/draw/rasterimage.h"
#include "testpicture.h"

namespace draw {
namespace {

using namespace draw::testing;

TEST(BackendsTest, RasterPictureIsSavedAndMatchesTheReplayedRecording)
{
    auto direct = CreateImageDC(kPictureWidth, kPictureHeight);
    DrawTestPicture(*direct);
    const std::string png = PictureDir() + "/raster.png";
    ASSERT_TRUE(direct->Raster()->SavePng(png));

    auto replayed = CreateImageDC(kPictureWidth, kPictureHeight);
    Replay(*RecordTestPicture(), replayed->GetSurface());
    int different = 0;
    for (int y = 0; y < kPictureHeight; ++y)
        for (int x = 0; x < kPictureWidth; ++x) different += direct->GetPixel(x, y) != replayed->GetPixel(x, y);
    EXPECT_EQ(different, 0);
    // A few pixels of the picture itself.
    EXPECT_EQ(direct->GetPixel(50, 85), RGB(255, 200, 0));   // inside the rectangle
    EXPECT_EQ(direct->GetPixel(140, 85), RGB(100, 180, 255));  // inside the ellipse
    EXPECT_EQ(direct->GetPixel(150, 140), RGB(255, 0, 255));   // a set pixel
    EXPECT_EQ(direct->GetPixel(5, 215), RGB(250, 250, 240));   // outside the clip
    EXPECT_EQ(direct->GetPixel(20, 215), RGB(0, 160, 160));    // inside it
    EXPECT_EQ(direct->GetPixel(203, 200), RGB(0, 0, 0));       // the tick's stem
}

TEST(BackendsTest, RecordingKeepsEveryPrimitiveInOrder)
{
    auto list = RecordTestPicture();
    std::vector<DrawOp> ops;
    for (const DrawItem& item : list->Items()) ops.push_back(item.op);
    const std::vector<DrawOp> expected = {
        DrawOp::FillRect, DrawOp::Polyline, DrawOp::Polyline, DrawOp::Polyline, DrawOp::Polyline,
        DrawOp::Polyline, DrawOp::Rectangle, DrawOp::Ellipse, DrawOp::Arc,      DrawOp::Polygon,
        DrawOp::Polyline};
    ASSERT_GE(ops.size(), expected.size());
    EXPECT_EQ(std::vector<DrawOp>(ops.begin(), ops.begin() + expected.size()), expected);
    const DrawItem& rectangle = list->Items()[6];
    EXPECT_EQ(rectangle.rect, (Rect{10, 60, 90, 110}));
    EXPECT_EQ(rectangle.state.pen, (Pen{PS_SOLID, 3, RGB(0, 128, 0)}));
    EXPECT_EQ(rectangle.state.brush.color, RGB(255, 200, 0));
    EXPECT_EQ(list->Items()[2].state.pen.style, PS_DASH);
    const DrawItem& upward = list->Items()[33];
    ASSERT_EQ(upward.op, DrawOp::Text);
    EXPECT_EQ(upward.text, "upward");
    EXPECT_EQ(upward.state.font.lfEscapement, 900);
    EXPECT_EQ(list->Items().back().op, DrawOp::FillRect);
    EXPECT_EQ(list->Items().back().state.clip, (Rect{10, 200, 60, 230}));
}

// One primitive record of the metafile, as the independent reader sees it.
struct EmfPrimitive {
    std::uint32_t type;
    std::vector<int> values;  // the box or points, or the text's characters
    bool operator==(const EmfPrimitive&) const = default;
};

std::vector<EmfPrimitive> ReadPrimitives(const std::string& emf)
{
    std::vector<EmfPrimitive> out;
    std::size_t offset = 0;
    while (offset + 8 <= emf.size()) {
        const char* record = emf.data() + offset;
        const auto* header = reinterpret_cast<const U_EMR*>(record);
        EXPECT_TRUE(U_emf_record_safe(record)) << "record at " << offset;
        EmfPrimitive p{header->iType, {}};
        switch (header->iType) {
        case U_EMR_RECTANGLE:
        case U_EMR_ELLIPSE: {
            const auto* r = reinterpret_cast<const U_EMRRECTANGLE*>(record);
            p.values = {r->rclBox.left, r->rclBox.top, r->rclBox.right, r->rclBox.bottom};
            break;
        }
        case U_EMR_ARC: {
            const auto* r = reinterpret_cast<const U_EMRARC*>(record);
            p.values = {r->rclBox.left,    r->rclBox.top,   r->rclBox.right, r->rclBox.bottom,
                        r->ptlStart.x,     r->ptlStart.y,   r->ptlEnd.x,     r->ptlEnd.y};
            break;
        }
        case U_EMR_LINETO: {
            const auto* r = reinterpret_cast<const U_EMRLINETO*>(record);
            p.values = {r->ptl.x, r->ptl.y};
            break;
        }
        case U_EMR_POLYGON16:
        case U_EMR_POLYLINE16: {
            const auto* r = reinterpret_cast<const U_EMRPOLYLINE16*>(record);
            for (std::uint32_t i = 0; i < r->cpts; ++i) {
                p.values.push_back(r->apts[i].x);
                p.values.push_back(r->apts[i].y);
            }
            break;
        }
        case U_EMR_SETPIXELV: {
            const auto* r = reinterpret_cast<const U_EMRSETPIXELV*>(record);
            p.values = {r->ptlPixel.x, r->ptlPixel.y};
            break;
        }
        case U_EMR_EXTTEXTOUTW: {
            const auto* r = reinterpret_cast<const U_EMREXTTEXTOUTW*>(record);
            const auto* chars = reinterpret_cast<const std::uint16_t*>(record + r->emrtext.offString);
            for (std::uint32_t i = 0; i < r->emrtext.nChars; ++i) p.values.push_back(chars[i]);
            break;
        }
        case U_EMR_STRETCHBLT: {
            const auto* r = reinterpret_cast<const U_EMRSTRETCHBLT*>(record);
            p.values = {r->Dest.x, r->Dest.y, r->cDest.x, r->cDest.y};
            break;
        }
        default: p.type = 0;
        }
        if (p.type) out.push_back(p);
        if (header->nSize < 8 || header->nSize % 4) break;
        offset += header->nSize;
    }
    return out;
}

std::vector<int> Chars(const std::string& ascii) { return std::vector<int>(ascii.begin(), ascii.end()); }

TEST(BackendsTest, EmfReadsBackRecordByRecord)
{
    auto list = RecordTestPicture();
    EmfInfo info;
    info.description = std::string("Korvex\0test picture", 19);
    const std::string emf = WriteEmf(*list, info);
    ASSERT_GE(emf.size(), 108u);
    ASSERT_TRUE(WriteFileBytes(PictureDir() + "/picture.emf", emf));

    const auto* header = reinterpret_cast<const U_EMRHEADER*>(emf.data());
    EXPECT_EQ(header->emr.iType, static_cast<std::uint32_t>(U_EMR_HEADER));
    EXPECT_EQ(header->dSignature, 0x464D4520u);
    EXPECT_EQ(header->nBytes, emf.size());
    EXPECT_EQ(header->szlDevice.cx, 1920);
    EXPECT_EQ(header->rclBounds.left, 0);
    EXPECT_EQ(header->rclBounds.right, kPictureWidth - 1);
    EXPECT_EQ(header->rclBounds.bottom, kPictureHeight - 1);
    // The frame of 320 pixels at 508 mm for 1920 pixels is 84.66 mm.
    EXPECT_EQ(header->rclFrame.right, 8466);
    // Count the records and find the end.
    std::uint32_t records = 0;
    std::uint32_t last = 0;
    for (std::size_t offset = 0; offset + 8 <= emf.size();) {
        const auto* r = reinterpret_cast<const U_EMR*>(emf.data() + offset);
        ++records;
        last = r->iType;
        offset += r->nSize;
    }
    EXPECT_EQ(records, header->nRecords);
    EXPECT_EQ(last, static_cast<std::uint32_t>(U_EMR_EOF));

    const std::vector<EmfPrimitive> expected = {
        {U_EMR_RECTANGLE, {0, 0, 321, 241}},  // the background, one pixel further without a pen
        {U_EMR_LINETO, {150, 10}},
        {U_EMR_LINETO, {150, 18}},
        {U_EMR_LINETO, {150, 26}},
        {U_EMR_LINETO, {150, 34}},
        {U_EMR_LINETO, {150, 42}},
        {U_EMR_RECTANGLE, {10, 60, 90, 110}},
        {U_EMR_ELLIPSE, {100, 60, 180, 110}},
        {U_EMR_ARC, {190, 60, 260, 110, 260, 85, 190, 85}},
        {U_EMR_POLYGON16, {270, 110, 310, 110, 290, 60}},
        {U_EMR_POLYLINE16, {10, 130, 40, 160, 70, 130, 100, 160, 130, 130}},
    };
    const std::vector<EmfPrimitive> read = ReadPrimitives(emf);
    ASSERT_EQ(read.size(), expected.size() + 20 + 3 + 1 + 1);
    EXPECT_EQ(std::vector<EmfPrimitive>(read.begin(), read.begin() + expected.size()), expected);
    EXPECT_EQ(read[expected.size()], (EmfPrimitive{U_EMR_SETPIXELV, {150, 140}}));
    EXPECT_EQ(read[expected.size() + 20], (EmfPrimitive{U_EMR_EXTTEXTOUTW, Chars("Korvex plot 3.3")}));
    EXPECT_EQ(read[expected.size() + 22], (EmfPrimitive{U_EMR_EXTTEXTOUTW, Chars("upward")}));
    EXPECT_EQ(read[expected.size() + 23], (EmfPrimitive{U_EMR_STRETCHBLT, {200, 200, 7, 7}}));
    EXPECT_EQ(read.back(), (EmfPrimitive{U_EMR_RECTANGLE, {0, 190, 101, 241}}));

    // A picture of the EMF by independent converters, to look at. The
    // converter draws every pen without the geometric flag one pixel wide
    // (the frames of the rectangle and the ellipse come out thin) and gives
    // the dash styles runs of its own, 5 and 1 pen widths, with no gaps in
    // the background colour; the records carry the widths and the styles
    // (metafilestate_test.cpp), as a device records CreatePen's pens. It
    // also puts lines on pixel edges, so a one-pixel line comes out as two
    // pale rows.
    ASSERT_TRUE(ToolInstalled("emf2svg-conv", "emf2svg"));
    ASSERT_TRUE(ToolInstalled("rsvg-convert", "librsvg2-bin"));
    const std::string dir = PictureDir();
    RunTool("emf2svg-conv -i '" + dir + "/picture.emf' -o '" + dir + "/picture-emf.svg' 2>&1");
    RunTool("rsvg-convert -o '" + dir + "/emf.png' '" + dir + "/picture-emf.svg' 2>&1");
    // The turned "upward" stands whole inside the converter's picture, clear
    // of its bottom edge: the converter draws turned text about nine tenths
    // of the font's height lower than the drawing has it.
    ArgbPicture played;
    ASSERT_TRUE(ReadPngFile(dir + "/emf.png", played));
    int lowest = -1;
    for (int y = 150; y < played.height; ++y)
        for (int x = 290; x < played.width; ++x) {
            const std::uint32_t p = played.pixels[static_cast<std::size_t>(y) * played.width + x];
            if (static_cast<int>(p & 255) - static_cast<int>((p >> 16) & 255) > 60) lowest = y;  // the navy text on the cream background
        }
    EXPECT_GT(lowest, 200);
    EXPECT_LE(lowest, played.height - 4) << "the word reaches the bottom edge";
}

TEST(BackendsTest, WmfRecordsAreWellFormed)
{
    const std::string wmf = WriteWmf(*RecordTestPicture());
    ASSERT_GE(wmf.size(), 18u);
    ASSERT_TRUE(WriteFileBytes(PictureDir() + "/picture.wmf", wmf));
    std::uint16_t words[9];
    std::memcpy(words, wmf.data(), sizeof words);
    EXPECT_EQ(words[1], 9);  // header size in words
    const std::uint32_t totalWords = words[3] | (static_cast<std::uint32_t>(words[4]) << 16);
    EXPECT_EQ(totalWords * 2, wmf.size());
    std::size_t offset = 18;
    int rectangles = 0;
    int texts = 0;
    std::uint16_t function = 0;
    while (offset + 6 <= wmf.size()) {
        std::uint32_t size = 0;
        std::memcpy(&size, wmf.data() + offset, 4);
        std::memcpy(&function, wmf.data() + offset + 4, 2);
        ASSERT_GE(size, 3u);
        rectangles += function == 0x041B;  // META_RECTANGLE
        texts += function == 0x0521;       // META_TEXTOUT
        offset += size * 2;
    }
    EXPECT_EQ(offset, wmf.size());
    EXPECT_EQ(function, 0);  // the end record
    EXPECT_EQ(rectangles, 3);
    EXPECT_EQ(texts, 3);
    ASSERT_TRUE(ToolInstalled("wmf2svg", "libwmf-bin"));
    ASSERT_TRUE(ToolInstalled("wmf2gd", "libwmf-bin"));
    const std::string dir = PictureDir();
    RunTool("wmf2svg -o '" + dir + "/picture-wmf.svg' '" + dir + "/picture.wmf' 2>&1");
    EXPECT_TRUE(ToolProduced(ReadFile(dir + "/picture-wmf.svg"), "wmf2svg", "libwmf-bin and fonts-urw-base35"));
    // The picture comes from libwmf's raster player. It fills an ellipse as
    // a chord from 0 to 360 degrees, which encloses nothing, so the ellipse
    // stays empty, and draws the dash styles with runs of 2 to 5 pixels,
    // which look alike at this size; the records carry the brush and the
    // styles (metafilestate_test.cpp). Its SVG writer fills the ellipse but
    // leaves polylines to SVG's default fill (black), which no SVG renderer
    // can tell from a filled shape, draws the arc as a whole ellipse and
    // ignores the clipping. The raster player also spreads a bitmap over a
    // pixel more than its size and interpolates, so the tick cell's lines
    // come out grey.
    RunTool("wmf2gd -t png -o '" + dir + "/wmf.png' '" + dir + "/picture.wmf' >/dev/null 2>&1");
}

// One record of an old-style metafile: its function and its 16-bit words.
struct WmfRecord {
    std::uint16_t function = 0;
    std::vector<std::int16_t> words;
};

std::vector<WmfRecord> WmfRecords(const std::string& wmf)
{
    std::vector<WmfRecord> out;
    for (std::size_t offset = 18; offset + 6 <= wmf.size();) {
        std::uint32_t size = 0;
        WmfRecord r;
        std::memcpy(&size, wmf.data() + offset, 4);
        std::memcpy(&r.function, wmf.data() + offset + 4, 2);
        if (size < 3 || offset + size * 2 > wmf.size()) break;
        r.words.resize(size - 3);
        if (!r.words.empty()) std::memcpy(r.words.data(), wmf.data() + offset + 6, r.words.size() * 2);
        out.push_back(r);
        offset += size * 2;
    }
    return out;
}

// The functions of a WMF's records, in order.
std::vector<std::uint16_t> WmfFunctions(const std::string& wmf)
{
    std::vector<std::uint16_t> functions;
    for (const WmfRecord& r : WmfRecords(wmf)) functions.push_back(r.function);
    return functions;
}

TEST(BackendsTest, MetafilePictureRecordsOnlyTheMappingItSets)
{
    // A plot's old-style metafile: the player sets the viewport, so the
    // picture holds the mode and the window only.
    auto list = std::make_shared<DisplayList>();
    auto dc = CreateRecordingDC(list);
    dc->SetMapMode(MM_ANISOTROPIC);
    dc->SetWindowExt(1000, 800);
    dc->SetWindowOrg(-10, -20);
    dc->Rectangle(0, 0, 500, 400);
    const std::vector<std::uint16_t> functions = WmfFunctions(WriteWmf(*list));
    const auto has = [&](std::uint16_t f) { return std::count(functions.begin(), functions.end(), f); };
    EXPECT_EQ(has(0x0103), 1);  // META_SETMAPMODE
    EXPECT_EQ(has(0x020C), 1);  // META_SETWINDOWEXT
    EXPECT_EQ(has(0x020B), 1);  // META_SETWINDOWORG
    EXPECT_EQ(has(0x020E), 0);  // META_SETVIEWPORTEXT
    EXPECT_EQ(has(0x020D), 0);  // META_SETVIEWPORTORG
    EXPECT_EQ(has(0x041B), 1);  // META_RECTANGLE
    const std::string pict = PackMetafilePict(MM_ANISOTROPIC, 2540, 2032, WriteWmf(*list));
    int mode = 0, x = 0, y = 0;
    std::string wmf;
    ASSERT_TRUE(UnpackMetafilePict(pict, mode, x, y, wmf));
    EXPECT_EQ(WmfFunctions(wmf), functions);
}

// A plot as the old-style metafile output draws it: a window of the grown
// client rectangle, filled backgrounds, a 4 x 8 colour mark, the frame and
// a curve. Filled rectangles reach one logical unit past their edges (the
// pen-less rectangle leaves those out), every object made is deleted again,
// and a player (libwmf's GD renderer, when installed) shows the plot area
// in its own colour with only the mark and the curve in blue.
TEST(BackendsTest, WmfOfAWindowMappedPlotPlaysAsDrawn)
{
    auto list = std::make_shared<DisplayList>();
    auto dc = CreateRecordingDC(list);
    dc->SetMapMode(MM_ANISOTROPIC);
    dc->SetWindowExt(320, 220);
    dc->SetWindowOrg(-10, -10);
    dc->FillSolidRect(Rect{0, 0, 300, 200}, RGB(192, 192, 192));
    dc->FillSolidRect(Rect{40, 20, 280, 160}, RGB(255, 255, 255));
    dc->FillSolidRect(Rect{10, 80, 14, 88}, RGB(0, 0, 255));
    HGDIOBJ old = dc->SelectObject(CreatePen(PS_SOLID, 1, RGB(0, 0, 0)));
    const Point frame[] = {{40, 20}, {280, 20}, {280, 160}, {40, 160}, {40, 20}};
    dc->Polyline(frame, 5);
    dc->SelectObject(CreatePen(PS_SOLID, 1, RGB(0, 0, 255)));
    const Point curve[] = {{40, 160}, {100, 140}, {160, 60}, {279, 40}};
    dc->Polyline(curve, 4);
    dc->SelectObject(old);
    const std::string wmf = WriteWmf(*list);

    std::vector<Rect> rectangles;
    std::vector<bool> live;
    int selectedDead = 0;
    for (const WmfRecord& r : WmfRecords(wmf)) {
        if (r.function == 0x041B)  // META_RECTANGLE: bottom, right, top, left
            rectangles.push_back(Rect{r.words[3], r.words[2], r.words[1], r.words[0]});
        if (r.function == 0x02FA || r.function == 0x02FC || r.function == 0x02FB) {  // pen, brush, font
            const auto free = std::find(live.begin(), live.end(), false);  // the lowest free slot
            if (free == live.end())
                live.push_back(true);
            else
                *free = true;
        }
        if (r.function == 0x012D) selectedDead += !(r.words[0] < static_cast<int>(live.size()) && live[r.words[0]]);
        if (r.function == 0x01F0 && r.words[0] < static_cast<int>(live.size())) live[r.words[0]] = false;
    }
    EXPECT_EQ(rectangles, (std::vector<Rect>{{0, 0, 301, 201}, {40, 20, 281, 161}, {10, 80, 15, 89}}));
    EXPECT_EQ(selectedDead, 0);
    EXPECT_EQ(std::count(live.begin(), live.end(), true), 0) << "objects left undeleted";

    ASSERT_TRUE(ToolInstalled("wmf2gd", "libwmf-bin"));
    const std::string dir = PictureDir();
    ASSERT_TRUE(WriteFileBytes(dir + "/plot-shaped.wmf", wmf));
    std::remove((dir + "/wmf-plot.png").c_str());
    RunTool("wmf2gd -t png -o '" + dir + "/wmf-plot.png' '" + dir + "/plot-shaped.wmf' >/dev/null 2>&1");
    cairo_surface_t* played = cairo_image_surface_create_from_png((dir + "/wmf-plot.png").c_str());
    ASSERT_EQ(cairo_surface_status(played), CAIRO_STATUS_SUCCESS);
    const int w = cairo_image_surface_get_width(played), h = cairo_image_surface_get_height(played);
    ASSERT_GT(w, 100);
    ASSERT_GT(h, 100);
    cairo_surface_flush(played);
    const unsigned char* data = cairo_image_surface_get_data(played);
    const int stride = cairo_image_surface_get_stride(played);
    auto rgb = [&](int x, int y) {
        std::uint32_t v = 0;
        std::memcpy(&v, data + y * stride + x * 4, 4);
        return v & 0xFFFFFFu;
    };
    // The player scales the drawing's extent, (0, 0) .. (301, 201), to its picture.
    auto at = [&](int lx, int ly) { return rgb(lx * w / 301, ly * h / 201); };
    EXPECT_EQ(at(200, 140), 0xFFFFFFu) << "inside the plot area";
    EXPECT_EQ(at(20, 40), 0xC0C0C0u) << "the background beside the mark";
    EXPECT_EQ(at(12, 84), 0x0000FFu) << "the colour mark";
    int blue = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) blue += rgb(x, y) == 0x0000FFu;
    EXPECT_LT(blue, w * h / 40) << "more blue than the mark and the curve";
    cairo_surface_destroy(played);
}

TEST(BackendsTest, PdfHasThePageSizeAndTheTexts)
{
    const std::string path = PictureDir() + "/picture.pdf";
    std::shared_ptr<CairoSurface> pdf = CreatePdfSurface(path, kPictureWidth, kPictureHeight, 96);
    ASSERT_TRUE(pdf);
    {
        auto dc = CreateVectorDC(pdf, MetricsFor(kPictureWidth, kPictureHeight, 96), DeviceKind::Printer);
        DrawTestPicture(*dc);
    }
    ASSERT_TRUE(pdf->Finish());
    ASSERT_TRUE(ToolInstalled("pdfinfo", "poppler-utils"));
    const std::string info = RunTool("pdfinfo '" + path + "'");
    EXPECT_NE(info.find("240 x 180 pts"), std::string::npos) << info;
    const std::size_t pages = info.find("Pages:");
    ASSERT_NE(pages, std::string::npos) << info;
    EXPECT_EQ(std::atoi(info.c_str() + pages + 6), 1) << info;
    const std::string text = RunTool("pdftotext '" + path + "' -");
    EXPECT_NE(text.find("Korvex plot 3.3"), std::string::npos) << text;
    EXPECT_NE(text.find("centred"), std::string::npos) << text;
    RunTool("pdftoppm -png -r 96 -singlefile '" + path + "' '" + PictureDir() + "/pdf'");
}

TEST(BackendsTest, SvgIsWritten)
{
    const std::string path = PictureDir() + "/picture.svg";
    {
        std::shared_ptr<CairoSurface> svg = CreateSvgSurface(path, kPictureWidth, kPictureHeight, 96);
        ASSERT_TRUE(svg);
        auto dc = CreateVectorDC(svg, MetricsFor(kPictureWidth, kPictureHeight, 96), DeviceKind::Memory);
        DrawTestPicture(*dc);
    }
    const std::string svg = ReadFile(path);
    EXPECT_NE(svg.find("<svg"), std::string::npos);
    EXPECT_NE(svg.find("width=\"240pt\""), std::string::npos);
    ASSERT_TRUE(ToolInstalled("rsvg-convert", "librsvg2-bin"));
    RunTool("rsvg-convert -o '" + PictureDir() + "/svg.png' '" + path + "' 2>&1");
}

TEST(BackendsTest, UnwritableFilesAreRefused)
{
    EXPECT_EQ(CreatePdfSurface("/nonexistent-folder/x.pdf", 10, 10, 96), nullptr);
    EXPECT_EQ(CreatePdfSurface(PictureDir() + "/x.pdf", 0, 10, 96), nullptr);
    EXPECT_FALSE(WriteFileBytes("/nonexistent-folder/x.emf", "x"));
}

}  // namespace
}  // namespace draw
