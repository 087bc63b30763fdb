#pragma once
// Curve: one line of a graph plot. Its X, Y and Z coordinates are bound
// through CurveData to recorded variables and axes; it holds its look (line
// colour, style, thickness and order, tick marks) and draws its runs into
// the plot area, the newest run on top and older runs at half colour.

#include <string>
#include <vector>

#include "platform/draw/dc.h"
#include "simulator/export.h"

class Axis;
class CurveData;
class PlotTextReader;
class PlotTextWriter;
class VariableDataList;

// The colours of new curves, by curve id mod 18.
extern const draw::COLORREF kCurveColors[18];
// Tick style (list number) <-> stored code; unknown codes give 11 (none).
int TickStyleToCode(int style);
int TickStyleFromCode(int code);

class KVX_SIMULATOR_CLASS Curve {
public:
    enum { kNoLine = 5, kNoTick = 11 };

    explicit Curve(int id);
    virtual ~Curve();
    Curve(const Curve&) = delete;
    Curve& operator=(const Curve&) = delete;

    virtual CurveData* SetXVariable(VariableDataList& list, const std::string& name, double* live);
    virtual CurveData* SetYVariable(VariableDataList& list, const std::string& name, double* live);
    virtual CurveData* SetZVariable(VariableDataList& list, const std::string& name, double* live);
    virtual void SetXAxis(Axis* axis);
    virtual void SetYAxis(Axis* axis);
    virtual void SetZAxis(Axis* axis);
    virtual Axis* GetXAxis() const;
    virtual Axis* GetYAxis() const;
    virtual Axis* GetZAxis() const;
    virtual void AutoScaleAxes(Axis* sharedY);
    virtual void AppendValuesText(std::vector<std::string>& lines) const;

    void ReadDefaults();
    void DeleteXData();
    void DeleteYData();
    void DeleteZData();
    CurveData* GetXData() const { return xData; }
    CurveData* GetYData() const { return yData; }
    CurveData* GetZData() const { return zData; }

    int GetId() const { return id; }
    void SetLineColor(draw::COLORREF c) { lineColor = c; }
    draw::COLORREF GetLineColor() const { return lineColor; }
    void SetLineStyle(int style) { lineStyle = style; }
    int GetLineStyle() const { return lineStyle; }
    void SetLineThickness(int t) { lineThickness = t; }
    int GetLineThickness() const { return lineThickness; }
    void SetTickStyle(int style) { tickStyle = style; }
    int GetTickStyle() const { return tickStyle; }
    void SetTickColor(draw::COLORREF c) { tickColor = c; }
    draw::COLORREF GetTickColor() const { return tickColor; }
    // Clamped to 1..1024.
    void SetTickDistance(int d);
    int GetTickDistance() const { return tickDistance; }
    bool IsVisible() const { return !(lineStyle == kNoLine && tickStyle == kNoTick); }
    // The pens of the newest run and of older ones (half colour).
    draw::Pen LinePen() const;
    draw::Pen OldRunsPen() const;

    void Write(PlotTextWriter& out, double version) const;
    void Read(VariableDataList& list, PlotTextReader& in);

    // Drawing and hit tests into the plot area, against the given Y axis
    // (a shared one) or the curve's own.
    void Draw(const draw::Rect& area, Axis* y, draw::DeviceContext& dc);
    void DrawLines(const draw::Rect& area, Axis* y, draw::DeviceContext& dc);
    void DrawTicks(const draw::Rect& area, Axis* y, draw::DeviceContext& dc);
    // 1 when an axis was widened and the plot must be drawn again.
    int DrawNewPoints(const draw::Rect& area, Axis* y, draw::DeviceContext& dc);
    int DrawLastPoints(int n, const draw::Rect& area, Axis* y, draw::DeviceContext& dc);
    int DrawNewLines(const draw::Rect& area, Axis* y, draw::DeviceContext& dc);
    int DrawLastLines(int n, const draw::Rect& area, Axis* y, draw::DeviceContext& dc);
    int DrawNewTicks(const draw::Rect& area, Axis* y, draw::DeviceContext& dc);
    // The sample nearest to the point (-1 for none), its clamped pixel and
    // its run.
    int FindClosestSample(const draw::Rect& area, Axis* y, draw::Point query, draw::Point& pixel, int& run) const;
    int GetSamplePoint(const draw::Rect& area, Axis* y, int sample, int run, draw::Point& pixel) const;
    // The pixel polylines that DrawLines draws, one per run (none without
    // a line): what labels placed later keep off.
    std::vector<std::vector<draw::Point>> LinePixels(const draw::Rect& area, Axis* y) const;
    // One tick with the cell's top-left corner at (x0, y0); the printer
    // rendition draws shapes with the selected pen and brush.
    void DrawTick(draw::DeviceContext& dc, int x0, int y0, bool printer) const;

    int lineOrder = 1;  // 1 straight segments, 0 steps
    int arrow = 0;
    int showYValues = 1;
    int showXUnit = 1, showYUnit = 1, showZUnit = 1;

private:
    struct Mapping;
    bool MakeMapping(const draw::Rect& area, Axis* y, Mapping& m) const;
    bool RunPoints(const Mapping& m, int run, std::vector<draw::Point>& points) const;
    int ReRange(const Mapping& m, double value, bool isX, int& pixel) const;
    void StampTick(draw::DeviceContext& dc, const draw::DeviceContext& cell, int x, int y) const;
    std::unique_ptr<draw::DeviceContext> MakeTickCell(draw::DeviceContext& target) const;
    // Reads a key line; false for a line that is none, and also for a key of
    // a curve without its value alone or with a value outside the key's
    // values, which sets `bad` (and `why`, for a value outside them).
    bool ReadKeyLine(const std::string& line, bool* bad = nullptr, std::string* why = nullptr);
    static bool IsCurveKey(const std::string& key);

    int id;
    draw::COLORREF lineColor = 0x00FF0000;
    int lineStyle = 0;
    int tickStyle = kNoTick;
    draw::COLORREF tickColor = 0x00FF0000;
    int lineThickness = 1;
    int tickDistance = 10;
    CurveData* xData = nullptr;
    CurveData* yData = nullptr;
    CurveData* zData = nullptr;
};
