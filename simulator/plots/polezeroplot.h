#pragma once
// PoleZeroPlot: poles (crosses) and zeros (circles) of a linear system in
// the complex plane, over the root-locus curves, with a dotted grid of
// damping ratios and natural frequencies, or the unit circle for a
// discrete system.

#include <optional>
#include <vector>

#include "linear/linearsystem.h"
#include "simulator/plots/graphplot.h"

class KVX_SIMULATOR_CLASS PoleZeroPlot final : public GraphPlot {
public:
    explicit PoleZeroPlot(PlotManager* owner);

    void SetPolesAndZeros(const std::vector<Complex>& poles, const std::vector<Complex>& zeros);
    void SetRealAxisCrossings(const std::vector<double>& crossings) { this->crossings = crossings; }
    void SetDiscrete(int flag) { discrete = flag; }
    int GetDiscrete() const { return discrete; }
    void SetThickness(int t) { thickness = t; }
    int GetThickness() const { return thickness; }
    const std::vector<Complex>& Poles() const { return poles; }
    const std::vector<Complex>& Zeros() const { return zeros; }
    void ResetCurveIds() { nextCurveId = 1; }

    void Draw(draw::DeviceContext& target, const draw::DeviceContext* reference, int layout) override;
    void AutoScale() override;
    void ReadDefaults() override;
    void WriteDefaults() override;
    // Each root-locus branch keeps an X variable of its own.
    void SetXVariable(int id, const std::string& name, double* live) override;
    void SetSharedYAxis(int) override { sharedY = 1; }
    void ZoomNormal() override;
    void DrawGrid(draw::DeviceContext& dc, const draw::DeviceContext* reference) override;

    static constexpr draw::COLORREF kZeroColor = 0x00006400;
    static constexpr draw::COLORREF kPoleColor = 0x00640000;

private:
    void DrawDampingGrid(draw::DeviceContext& dc, const Axis& x, Axis& y);
    std::optional<draw::Point> DampingLabelPlace(draw::Size size, draw::Point end, draw::Point origin,
                                  const std::vector<std::vector<draw::Point>>& branches,
                                  const std::vector<draw::Rect>& placed) const;

    std::vector<Complex> poles, zeros;
    std::vector<double> crossings;
    draw::HGDIOBJ labelFont;
    int discrete = 0;
    int thickness = 1;
};
