#pragma once
// The test sequence: one table of primitives drawn on every back end, and
// helpers to keep the pictures of the outputs and to run the checking tools.

#include <sys/stat.h>

#include <string>

#include "platform/draw/dc.h"
#include "platform/draw/displaylist.h"
#include "platform/draw/tests/tools.h"
#include "platform/tests/testpictures.h"

namespace draw::testing {

constexpr int kPictureWidth = 320;
constexpr int kPictureHeight = 240;

inline LOGFONT Font(const char* face, int height, int escapement = 0)
{
    LOGFONT font;
    font.lfHeight = height;
    font.lfEscapement = font.lfOrientation = escapement;
    SetFaceName(font, face);
    return font;
}

// Every kind of primitive and state the plots use.
inline void DrawTestPicture(DeviceContext& dc)
{
    dc.FillSolidRect(Rect{0, 0, kPictureWidth, kPictureHeight}, RGB(250, 250, 240));
    const int styles[] = {PS_SOLID, PS_DASH, PS_DOT, PS_DASHDOT, PS_DASHDOTDOT};
    for (int i = 0; i < 5; ++i) {
        HGDIOBJ pen = CreatePen(styles[i], 1, RGB(40 * i, 0, 200 - 40 * i));
        HGDIOBJ old = dc.SelectObject(pen);
        dc.MoveTo(10, 10 + 8 * i);
        dc.LineTo(150, 10 + 8 * i);
        dc.SelectObject(old);
    }
    HGDIOBJ wide = CreatePen(PS_SOLID, 3, RGB(0, 128, 0));
    HGDIOBJ oldPen = dc.SelectObject(wide);
    HGDIOBJ oldBrush = dc.SelectObject(CreateSolidBrush(RGB(255, 200, 0)));
    dc.Rectangle(10, 60, 90, 110);
    dc.SelectObject(CreateSolidBrush(RGB(100, 180, 255)));
    dc.Ellipse(100, 60, 180, 110);
    dc.SelectObject(oldPen);
    dc.SelectStockObject(NULL_BRUSH);
    dc.Arc(190, 60, 260, 110, 260, 85, 190, 85);  // the upper half
    dc.SelectObject(CreateSolidBrush(RGB(220, 50, 50)));
    const Point triangle[] = {{270, 110}, {310, 110}, {290, 60}};
    dc.Polygon(triangle, 3);
    const Point zigzag[] = {{10, 130}, {40, 160}, {70, 130}, {100, 160}, {130, 130}};
    dc.Polyline(zigzag, 5);
    for (int i = 0; i < 20; ++i) dc.SetPixel(150 + 2 * i, 140, RGB(255, 0, 255));
    dc.SelectObject(oldBrush);

    dc.SetBkMode(TRANSPARENT);
    dc.SetTextColor(RGB(0, 0, 128));
    HGDIOBJ oldFont = dc.SelectObject(CreateFontIndirect(Font("Arial", -16)));
    dc.TextOut(10, 175, "Korvex plot 3.3");
    dc.SetTextAlign(TA_CENTER);
    dc.SelectObject(CreateFontIndirect(Font("Times New Roman", -14)));
    dc.TextOut(240, 175, "centred");
    dc.SetTextAlign(TA_LEFT | TA_TOP);
    dc.SelectObject(CreateFontIndirect(Font("Courier New", -12, 900)));
    // A line's height above the bottom edge: the EMF converter draws turned
    // text that much lower, and its picture would cut the first letter.
    dc.TextOut(300, 222, "upward");
    dc.SelectObject(oldFont);

    // A 7 x 7 tick cell copied in.
    auto memory = CreateCompatibleDC(&dc);
    HGDIOBJ bitmap = CreateCompatibleBitmap(&dc, 7, 7);
    memory->SelectObject(bitmap);
    memory->FillSolidRect(Rect{0, 0, 7, 7}, RGB(255, 255, 255));
    memory->SelectObject(CreatePen(PS_SOLID, 1, RGB(0, 0, 0)));
    memory->MoveTo(3, 0);
    memory->LineTo(3, 7);
    memory->MoveTo(0, 3);
    memory->LineTo(7, 3);
    dc.BitBlt(200, 200, 7, 7, *memory, 0, 0, SRCCOPY);

    // Clipped drawing.
    dc.SaveDC();
    dc.IntersectClipRect(10, 200, 60, 230);
    dc.FillSolidRect(Rect{0, 190, 100, 240}, RGB(0, 160, 160));
    dc.RestoreDC(-1);
}

inline std::shared_ptr<DisplayList> RecordTestPicture()
{
    auto list = std::make_shared<DisplayList>();
    auto dc = CreateRecordingDC(list);
    DrawTestPicture(*dc);
    return list;
}

inline std::string PictureDir()
{
    return testpictures::Folder();
}

}  // namespace draw::testing
