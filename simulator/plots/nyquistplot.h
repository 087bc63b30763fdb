#pragma once
// NyquistPlot: imaginary over real part of the open-loop response, with a
// dotted unit circle, a circle around -1 for every modulus margin and the
// margin markers.

#include "simulator/plots/marginplot.h"

class KVX_SIMULATOR_CLASS NyquistPlot final : public MarginPlot {
public:
    explicit NyquistPlot(PlotManager* owner) : MarginPlot(owner) {}

    // These adders take the diagram's own values and hide the base's.
    void AddGainMarginMarker(double margin, double frequency);
    // The point where the curve crosses the unit circle.
    void AddPhaseMarginMarker(double margin, double real, double imaginary, double frequency);
    // The curve point closest to -1.
    void AddModulusMarginMarker(double margin, double real, double imaginary, double frequency);

    void Draw(draw::DeviceContext& target, const draw::DeviceContext* reference, int layout) override;
    void DrawGrid(draw::DeviceContext& dc, const draw::DeviceContext* reference) override;

private:
    // The bounding boxes of the unit circle and the modulus-margin circles.
    std::vector<draw::Rect> CircleBoxes(const Axis& x, const Axis& y) const;
};
