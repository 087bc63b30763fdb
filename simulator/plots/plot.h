#pragma once
// Plot: the base of everything a plot manager holds (the 2-D graph and its
// analysis kinds, the 3-D animation plot, the empty VisualPlot). It keeps
// the plot rectangle in its window, the background, the title and the
// window it draws into, and draws double-buffered: into a memory bitmap
// first, then only the plot rectangle onto the window.

#include <string>
#include <vector>

#include "platform/draw/dc.h"
#include "simulator/export.h"

class PlotManager;
class PlotTextReader;
class PlotTextWriter;

class KVX_SIMULATOR_CLASS Plot {
public:
    enum Kind { kGraph = 0, k3D = 1, kBode = 2, kPoleZero = 3, kHistogram = 4, kVisual = -1 };

    explicit Plot(PlotManager* owner);
    Plot(PlotManager* owner, const draw::Rect& rect);
    // Windows that show the plot (the numerical values, its properties)
    // close with it.
    virtual ~Plot();
    Plot(const Plot&) = delete;
    Plot& operator=(const Plot&) = delete;

    virtual void SetBounds(int left, int top, int right, int bottom);
    virtual void SetRect(const draw::Rect& r) { rect = r; }
    virtual void SetBackgroundColor(draw::COLORREF c) { backgroundColor = c; }
    virtual void SetUseWindowsDefaultColors(int flag);
    virtual void NewRun() {}
    virtual void SetWindowHandle(platform::HWND w) { window = w; }
    virtual void Redraw();
    virtual void DrawNewPointsOnWindow();
    virtual void DrawLastPointsOnWindow(int n);
    virtual int ReplayPoint(int, int) { return 0; }
    virtual void DrawLastPoints(int n, draw::DeviceContext& dc) = 0;
    virtual int DistributeCurves() { return 1; }
    virtual void Draw(draw::DeviceContext& target, const draw::DeviceContext* reference, int layout);
    virtual void DrawNewPoints(draw::DeviceContext& dc) = 0;
    virtual void SetTitle(const std::string& text) { title = text; }
    virtual void SetShowTitle(int flag) { showTitle = flag; }
    virtual void GetTitle(std::string& out) const { out = title; }
    virtual int GetShowTitle() const { return showTitle; }
    virtual void AutoScale() {}
    virtual void ReadDefaults();
    virtual void WriteDefaults();
    virtual int Write(PlotTextWriter& out, double version);
    virtual int Read(PlotTextReader& in, double version);
    virtual void Describe(std::vector<std::string>&) {}
    virtual int IsStored() { return stored; }
    virtual void SetStored(int flag) { stored = flag; }
    virtual void UpdateDefaultTitle(const std::string& newPath, const std::string& oldPath);
    virtual void CollectUsedFiles(std::vector<std::string>&) {}

    const draw::Rect& GetRect() const { return rect; }
    draw::COLORREF GetBackgroundColor() const { return backgroundColor; }
    int GetUseWindowsDefaultColors() const { return useWindowsColors; }
    // The colour the background is drawn in on screen.
    draw::COLORREF ShownBackground() const { return useWindowsColors ? systemColor : backgroundColor; }
    platform::HWND GetWindowHandle() const { return window; }
    PlotManager* GetOwner() const { return owner; }
    int GetKind() const { return kind; }
    const std::string& Title() const { return title; }

protected:
    draw::Rect rect{0, 200, 0, 100};
    draw::COLORREF backgroundColor = 0;
    draw::COLORREF systemColor = 0;
    int useWindowsColors = 1;
    PlotManager* owner = nullptr;
    int showTitle = 1;
    std::string title;
    int kind = kGraph;
    platform::HWND window = 0;
    int stored = 1;
};

// A plot that draws nothing; only experiments name it.
class KVX_SIMULATOR_CLASS VisualPlot final : public Plot {
public:
    explicit VisualPlot(PlotManager* owner) : Plot(owner) { kind = kVisual; }
    void DrawLastPoints(int, draw::DeviceContext&) override {}
    void DrawNewPoints(draw::DeviceContext&) override {}
    int Write(PlotTextWriter& out, double version) override;
};

// Label placement of the analysis plots: the first placed rectangle that
// the rectangle grown by the margin meets, or -1.
KVX_SIMULATOR_CLASS int FindOverlappingRect(const std::vector<draw::Rect>& placed, const draw::Rect& r, int margin);
KVX_SIMULATOR_CLASS bool RectInsideWithMargin(const draw::Rect& r, const draw::Rect& area, int margin);
// Moves the label on a spiral around its place until it is free; 0 (label
// unchanged) when no place is found or the margin is not positive.
KVX_SIMULATOR_CLASS int PlaceLabelRect(const std::vector<draw::Rect>& placed, draw::Rect& label, const draw::Rect& area,
                                       int margin);
