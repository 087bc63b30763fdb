#pragma once
// The gain and the phase half of a Bode diagram, and BodePlot that lays
// them out one above the other with aligned frequency axes. The halves
// draw their margin and peak markers only when the BodePlot draws them
// (layout 0); a half drawn alone shows its curve only.

#include <vector>

#include "simulator/plots/marginplot.h"

class KVX_SIMULATOR_CLASS BodeHalfPlot : public MarginPlot {
public:
    explicit BodeHalfPlot(PlotManager* owner) : MarginPlot(owner) {}

    void AddPeakMarker(double amplitude, double phase, double frequency) { peaks.push_back({amplitude, phase, frequency}); }
    void ClearMarkers() override
    {
        markers.Clear();
        peaks.clear();
    }
    const std::vector<PeakMarker>& Peaks() const { return peaks; }

    void Draw(draw::DeviceContext& target, const draw::DeviceContext* reference, int layout) override;

protected:
    struct Formats {
        const char *gain, *phase, *modulus, *peak;
    };
    virtual Axis* MarkerYAxis() const = 0;
    virtual bool PhaseValues() const = 0;
    virtual Formats LabelFormats() const = 0;
    // The lines of the half's own drawn under the curves (beside the
    // graph's), which labels keep off.
    virtual std::vector<draw::Rect> ReferenceLines(const Axis&) const { return {}; }

    std::vector<PeakMarker> peaks;
};

class KVX_SIMULATOR_CLASS BodeGainPlot final : public BodeHalfPlot {
public:
    explicit BodeGainPlot(PlotManager* owner) : BodeHalfPlot(owner) {}

protected:
    Axis* MarkerYAxis() const override;
    bool PhaseValues() const override { return false; }
    Formats LabelFormats() const override
    {
        return {"GM=%lg; freq=%lg", "PM=%lg; freq=%lg", "MM = %lg; freq = %lg", "peak = %lg; freq = %lg"};
    }
};

class KVX_SIMULATOR_CLASS BodePhasePlot final : public BodeHalfPlot {
public:
    explicit BodePhasePlot(PlotManager* owner) : BodeHalfPlot(owner) {}
    void DrawGrid(draw::DeviceContext& dc, const draw::DeviceContext* reference) override;
    int degrees = 1;  // 0: the phase axis is in radians

protected:
    Axis* MarkerYAxis() const override;
    bool PhaseValues() const override { return true; }
    Formats LabelFormats() const override
    {
        return {"GM = %lg; freq = %lg", "PM = %lg; freq = %lg", "MM = %lg; freq = %lg", "peak = %lg; freq = %lg"};
    }
    std::vector<draw::Rect> ReferenceLines(const Axis& y) const override;

private:
    // The row of the -180 degree (-pi) line on a linear axis; the top row
    // (never drawn) on a logarithmic one.
    int MinusPiRow(const Axis& y) const;
};

class KVX_SIMULATOR_CLASS BodePlot final : public GraphPlot {
public:
    explicit BodePlot(PlotManager* owner);
    ~BodePlot() override;

    BodeGainPlot& Gain() { return *gain; }
    BodePhasePlot& Phase() { return *phase; }
    void LayoutHalves();
    void ClearMarkers();
    void CopyGainXAxisToPhase();

    void SetRect(const draw::Rect& r) override;
    void SetBackgroundColor(draw::COLORREF c) override;
    void SetUseWindowsDefaultColors(int flag) override;
    void SetWindowHandle(platform::HWND w) override;
    void Draw(draw::DeviceContext& target, const draw::DeviceContext* reference, int layout) override;
    void DrawNewPoints(draw::DeviceContext& dc) override;
    void SetTitle(const std::string& text) override;
    void SetShowTitle(int flag) override;
    void AutoScale() override;
    void ZoomNormal() override;
    // The half under the point, or null between and outside the halves.
    GraphPlot* HalfAt(draw::Point p);
    GraphPlot* AsGraphPlot(draw::Point p) override { return HalfAt(p); }
    // The gain half stands for the diagram: its plot area, curves and
    // first curve; a point is in the plot area when it is in either half's.
    const draw::Rect& GetPlotArea() const override;
    const std::vector<Curve*>& GetCurves() const override;
    Curve* GetFirstCurve() const override;
    bool IsInPlotArea(draw::Point p) const override;
    // Its own setting, then both halves'.
    void SetPlotBackgroundColor(draw::COLORREF c) override;
    void SetTitleFont(const draw::LOGFONT& font, draw::COLORREF color) override;
    void SetValuesFont(const draw::LOGFONT& font, draw::COLORREF color) override;
    void SetLabelFont(const draw::LOGFONT& font, draw::COLORREF color) override;
    void SetShowXValues(int flag) override;
    void SetTitlePosition(int p) override;
    void SetUse3DLook(int flag) override;
    // A rectangle over one half zooms it; the other half follows in
    // frequency only.
    void ZoomInArea(const draw::Rect& selection) override;
    void ZoomOut() override;
    // Both halves restore their last zoomed-out range, whatever the point.
    void UndoZoomOut(draw::Point p) override;

private:
    BodeGainPlot* gain;
    BodePhasePlot* phase;
};
