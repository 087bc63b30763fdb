#pragma once
// NicholsPlot: open-loop magnitude over phase, behind it the closed-loop
// magnitude (dB) and phase contours of the Nichols chart, on top the
// margin markers.

#include <vector>

#include "simulator/plots/marginplot.h"

class KVX_SIMULATOR_CLASS NicholsPlot final : public MarginPlot {
public:
    explicit NicholsPlot(PlotManager* owner) : MarginPlot(owner) {}

    void Draw(draw::DeviceContext& target, const draw::DeviceContext* reference, int layout) override;
    void DrawGrid(draw::DeviceContext& dc, const draw::DeviceContext* reference) override;

    int radians = 1;  // 0: the phase axis is in degrees

    // The open-loop points G of the chart's contours, in drawing order:
    // each closed-loop magnitude contour (dB list, then the 0 dB line)
    // and the pieces of each closed-loop phase contour.
    struct Contour {
        double value;  // dB or degrees
        bool phase;
        std::vector<double> re, im;
    };
    static const std::vector<double>& MagnitudeValues();
    static const std::vector<double>& PhaseValues();
    static Contour MagnitudeContour(double dB);
    static Contour ZeroDbContour();
    // The pieces outside the 6 dB circle, each with the counter of its
    // points (for the labels at counter 1 and 99).
    static std::vector<Contour> PhaseContour(double degrees, std::vector<std::vector<int>>* counters = nullptr);

private:
    // Pixel of an open-loop point; the phase is put into [-2pi, 0).
    draw::Point ToPixel(const Axis& x, const Axis& y, double re, double im) const;
    // The grid labels of the last drawing with the room beside them: the
    // markers' labels keep off them by as much as they keep off one another.
    std::vector<draw::Rect> gridLabels;
    // And the contours, which they keep off where they can.
    std::vector<std::vector<draw::Point>> contours;
};
