#pragma once
// Grid: the grid lines (or edge marks) of a graph plot's X and Y axes,
// linear or in decades, the zero lines of a shared Y axis, and the frame
// around the plot area: sunken on screen, a plain rectangle on printers and
// metafiles.

#include <vector>

#include "platform/draw/dc.h"
#include "simulator/export.h"

class Axis;

class KVX_SIMULATOR_CLASS Grid {
public:
    Grid();
    virtual ~Grid() = default;

    virtual void SetGridColor(draw::COLORREF color);
    virtual void SetLineColor(draw::COLORREF color);
    // zeroLines: 0 none, kBothZeroLines (a shared Y axis), or kZeroRowOnly
    // (a histogram, whose counts have no axis at the X value 0).
    static constexpr int kBothZeroLines = 1, kZeroRowOnly = 2;
    virtual void Draw(const draw::Rect& area, draw::DeviceContext& dc, int zeroLines, Axis* x, Axis* y);
    virtual void SetShowGrid(int flag) { showGrid = flag; }
    virtual void SetXTicks(int n) { xTicks = n < 1 ? 1 : n; }
    virtual void SetYTicks(int n) { yTicks = n < 1 ? 1 : n; }
    virtual void SetZTicks(int n) { zTicks = n < 1 ? 1 : n; }

    void SetUse3DLook(int flag) { use3DLook = flag; }
    void SetFrameColors(draw::COLORREF background);

    draw::COLORREF GetGridColor() const { return gridColor; }
    draw::COLORREF GetLineColor() const { return lineColor; }
    draw::COLORREF GetMinorColor() const;
    int GetShowGrid() const { return showGrid; }
    int GetXTicks() const { return xTicks; }
    int GetYTicks() const { return yTicks; }
    int GetZTicks() const { return zTicks; }
    int GetUse3DLook() const { return use3DLook; }
    draw::COLORREF FrameColor(int i) const { return frame[i]; }
    // The zero lines that Draw puts across the area, with their tick
    // marks, as the bands they cover.
    static std::vector<draw::Rect> ZeroLineBands(const draw::Rect& area, const Axis& x, const Axis& y);

private:
    void LinearLines(const draw::Rect& area, draw::DeviceContext& dc, Axis* axis, bool vertical);
    void DecadeLines(const draw::Rect& area, draw::DeviceContext& dc, Axis& axis, bool vertical);
    void ZeroLines(const draw::Rect& area, draw::DeviceContext& dc, Axis& x, Axis& y, bool column);
    void Frame(const draw::Rect& area, draw::DeviceContext& dc);

    draw::COLORREF gridColor = 0xF0CAA6;
    draw::COLORREF lineColor = 0;
    // Outer shadow, inner shadow, outer highlight, inner highlight.
    draw::COLORREF frame[4];
    int showGrid = 1;
    int xTicks = 10;
    int yTicks = 10;
    int zTicks = 10;
    int use3DLook = 1;
};

// Nearest integer, halves away from zero.
int RoundPixel(double v);
