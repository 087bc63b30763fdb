// The tick shapes of curves in their 7 x 7 cell: single pixels on screen,
// shapes with the selected pen and brush on printers.
#include "simulator/plots/curve.h"

using draw::Point;

namespace {

// The order is significant: tickStyle holds these numbers, from 0 for CircleClosed to 10 for Plus,
// and ApplyToCurve checks against that range. Moving an entry would change the shape of curves
// already set up.
enum Tick { CircleClosed, CircleOpen, RectClosed, RectOpen, DiamondClosed, DiamondOpen, SmallDot, LargeDot, Star, Cross, Plus };

// Whether pixel (c, r) of the cell belongs to the screen shape.
bool InShape(int style, int c, int r)
{
    const bool circleOpen = ((r == 0 || r == 6) && c >= 2 && c <= 4) || ((r == 1 || r == 5) && (c == 1 || c == 5)) ||
                            (r >= 2 && r <= 4 && (c == 0 || c == 6));
    // Only the inside of the ring, so the closed circle is the union of both masks.
    const bool circleFill = ((r == 1 || r == 5) && c >= 2 && c <= 4) || (r >= 2 && r <= 4 && c >= 1 && c <= 5);
    const bool rectOpen = r == 0 || r == 6 || c == 0 || c == 6;
    // Column and row distances from the centre pixel (3, 3). Their sum decides the diamond: pixel
    // (1, 2) gives 2 + 1 = 3 and lies on the outline, (2, 2) gives 2 and belongs to the fill.
    const int dc = c > 3 ? c - 3 : 3 - c, dr = r > 3 ? r - 3 : 3 - r;
    const bool diamondOpen = dc + dr == 3;
    const bool diamondFill = dc + dr < 3;
    const bool diagonals = c == r || c == 6 - r;
    const bool centreLines = c == 3 || r == 3;
    switch (style) {
    case CircleOpen: return circleOpen;
    case CircleClosed: return circleOpen || circleFill;
    case RectOpen: return rectOpen;
    case RectClosed: return true;
    case DiamondOpen: return diamondOpen;
    case DiamondClosed: return diamondOpen || diamondFill;
    case SmallDot: return c == 3 && r == 3;
    case LargeDot: return c >= 2 && c <= 4 && r >= 2 && r <= 4;
    case Star: return diagonals || centreLines;
    case Cross: return diagonals;
    case Plus: return centreLines;
    default: return false;
    }
}

void Line(draw::DeviceContext& dc, int x0, int y0, int x1, int y1)
{
    dc.MoveTo(x0, y0);
    dc.LineTo(x1, y1);
}

}  // namespace

// The point (x0, y0) is the cell's top left corner, so the tick's centre lies at (x0 + 3, y0 + 3).
// For printers the caller selects pen and brush beforehand; tickColor is used there only for
// SmallDot.
void Curve::DrawTick(draw::DeviceContext& dc, int x0, int y0, bool printer) const
{
    if (!printer) {
        for (int r = 0; r < 7; ++r)
            for (int c = 0; c < 7; ++c)
                if (InShape(tickStyle, c, r)) dc.SetPixel(x0 + c, y0 + r, tickColor);
        return;
    }
    const bool open = tickStyle == CircleOpen || tickStyle == RectOpen || tickStyle == DiamondOpen;
    draw::HGDIOBJ brush;
    // Keeps the caller's brush from filling open shapes; the previous brush is held for restoring
    // at the end.
    if (open) brush = dc.SelectStockObject(draw::HOLLOW_BRUSH);
    const Point diamond[4] = {{x0 + 3, y0}, {x0 + 6, y0 + 3}, {x0 + 3, y0 + 6}, {x0, y0 + 3}};
    switch (tickStyle) {
    case CircleOpen:
    // Ellipse and Rectangle exclude their right and bottom bounds, so x0 + 7 covers columns 0 to 6
    // as on screen. The diamond's corners are real vertices and therefore use 6.
    case CircleClosed: dc.Ellipse(x0, y0, x0 + 7, y0 + 7); break;
    case RectOpen:
    case RectClosed: dc.Rectangle(x0, y0, x0 + 7, y0 + 7); break;
    case DiamondOpen:
    case DiamondClosed: dc.Polygon(diamond, 4); break;
    case SmallDot: dc.SetPixel(x0 + 3, y0 + 3, tickColor); break;
    // Bounds 2 to 5 cover pixels 2 to 4, the same 3 x 3 block InShape uses.
    case LargeDot: dc.Ellipse(x0 + 2, y0 + 2, x0 + 5, y0 + 5); break;
    case Star:
    case Cross:
    case Plus:
        // Star passes all four tests, Cross draws only the two diagonals and Plus only the two
        // centre lines.
        if (tickStyle != Plus) Line(dc, x0, y0, x0 + 6, y0 + 6);
        if (tickStyle != Cross) Line(dc, x0, y0 + 3, x0 + 6, y0 + 3);
        if (tickStyle != Plus) Line(dc, x0, y0 + 6, x0 + 6, y0);
        if (tickStyle != Cross) Line(dc, x0 + 3, y0, x0 + 3, y0 + 6);
        break;
    default: break;
    }
    if (open) dc.SelectObject(brush);
}
