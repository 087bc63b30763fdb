/*
 * Draws a progress bar and its caption straight onto a device context, placed by the same
 * geometry. No state is kept between calls, and the pen, font and background mode selected before
 * are put back.
 */
#include "simulator/model/progressbar.h"

#include "platform/draw/dc.h"

void DrawProgressBar(draw::DeviceContext& dc, const ProgressBarGeometry& b, int percent)
{
    if (percent > 100) return;
    // One pixel more than the frame's outermost lines at x2 + 2 and y2 + 2, because a filled
    // rectangle leaves out its right and bottom edges.
    if (percent < 0) {
        dc.FillSolidRect(draw::Rect{b.x1 - 2, b.y1 - 2, b.x2 + 3, b.y2 + 3}, draw::GetSysColor(draw::COLOR_BTNFACE));
        return;
    }
    const draw::HGDIOBJ shadow = draw::CreatePen(draw::PS_SOLID, 1, draw::GetSysColor(draw::COLOR_BTNSHADOW));
    const draw::HGDIOBJ light = draw::CreatePen(draw::PS_SOLID, 1, draw::GetSysColor(draw::COLOR_BTNHIGHLIGHT));
    const draw::HGDIOBJ oldPen = dc.SelectObject(shadow);
    dc.MoveTo(b.x1 - 2, b.y2 + 1);
    dc.LineTo(b.x1 - 2, b.y1 - 2);
    dc.LineTo(b.x2 + 1, b.y1 - 2);
    dc.SelectObject(light);
    dc.MoveTo(b.x1 - 2, b.y2 + 2);
    dc.LineTo(b.x2 + 2, b.y2 + 2);
    dc.LineTo(b.x2 + 2, b.y1 - 2);
    dc.SelectObject(oldPen);
    // The bar is 170 pixels wide, so 50 percent fills 85. Fractions are cut off, and the part
    // beyond the fill is not repainted.
    const int xf = b.x1 + static_cast<int>(percent * 0.01 * (b.x2 - b.x1));
    if (xf > b.x1) dc.FillSolidRect(draw::Rect{b.x1, b.y1, xf, b.y2 + 1}, draw::RGB(0, 0, 128));
}

void DrawProgressText(draw::DeviceContext& dc, const ProgressBarGeometry& b, const std::string& text)
{
    const draw::Rect box{b.x1 - 200, b.y1, b.x1 - 10, b.y2};
    dc.FillSolidRect(box, draw::GetSysColor(draw::COLOR_BTNFACE));
    const draw::HGDIOBJ oldFont = dc.SelectStockObject(draw::DEFAULT_GUI_FONT);
    const int oldMode = dc.SetBkMode(draw::TRANSPARENT);
    const draw::Size size = dc.GetTextExtent(text);
    // Text wider than the box runs out over its left edge.
    dc.TextOut(box.right - size.cx, box.top + (box.bottom - box.top - size.cy) / 2, text);
    dc.SetBkMode(oldMode);
    dc.SelectObject(oldFont);
}
