#pragma once
// Histogram: the samples of one variable's newest run counted into equally
// wide bars between the variable's smallest and largest recorded value,
// linear or in decades. Histograms are never written into experiments.

#include <memory>
#include <vector>

#include "simulator/plots/graphplot.h"

class CurveData;

class KVX_SIMULATOR_CLASS Histogram final : public GraphPlot {
public:
    explicit Histogram(PlotManager* owner);
    ~Histogram() override;

    // The most bars a histogram counts into (the property page's limit); a
    // larger number, from a profile or a caller, is taken as this one.
    static constexpr int kMaxBars = 100000;

    void SetVariable(const std::string& name, double* live);
    void ComputeBars();
    void SetNumberOfBars(int n);
    int GetNumberOfBars() const { return numberOfBars; }
    void SetBarColor(draw::COLORREF c) { barColor = c; }
    draw::COLORREF GetBarColor() const { return barColor; }
    void SetLineColor(draw::COLORREF c) { lineColor = c; }
    draw::COLORREF GetLineColor() const { return lineColor; }
    Axis* GetXAxis() const { return xAxes.empty() ? nullptr : xAxes[0]; }
    const std::vector<int>& Counts() const { return counts; }

    void Draw(draw::DeviceContext& target, const draw::DeviceContext* reference, int layout) override;
    void AutoScale() override;
    void ReadDefaults() override;
    void WriteDefaults() override;

private:
    // The bar width (linear or in decades) and the variable's range; false
    // when the range is not available.
    bool BarGeometry(double& minimum, double& maximum, double& width, bool log) const;

    CurveData* data = nullptr;
    int numberOfBars = 20;
    draw::COLORREF barColor = 255;
    draw::COLORREF lineColor = 0;
    std::vector<int> counts;
};
