#pragma once
// StepResponsePlot: the step response of a linear system with its
// steady-state line and, for a stable system, the overshoot, the 10-90 %
// rise time and the 5 % settling time marked on the newest run.

#include <vector>

#include "simulator/plots/graphplot.h"
#include "simulator/plots/plotmarkers.h"

class SampleArray;

// The 10 % and 90 % crossings of the steady state s as fractional sample
// positions; 0 when s is 0, there are fewer than 4 values or a crossing
// is missing.
KVX_SIMULATOR_CLASS int FindRiseTimeIndices(const double* values, int n, double s, double& position10,
                                            double& position90);
// The position where the response last enters the band of +-5 % around s.
KVX_SIMULATOR_CLASS int FindSettlingIndex(const double* values, int n, double s, double& position);

class KVX_SIMULATOR_CLASS StepResponsePlot final : public GraphPlot {
public:
    explicit StepResponsePlot(PlotManager* owner);

    void SetSteadyState(double value, int infinite, int stable);
    double GetSteadyState() const { return steadyState; }
    int showValues = 1;  // 0: only the plain graph

    void Draw(draw::DeviceContext& target, const draw::DeviceContext* reference, int layout) override;
    void DrawGrid(draw::DeviceContext& dc, const draw::DeviceContext* reference) override;

private:
    struct Marks;
    bool Axes(Axis*& x, Axis*& y) const;
    // The pixels of the marks that can be shown; false when nothing of
    // the marks is drawn at all.
    bool ComputeMarks(Marks& m) const;
    // The dotted construction lines of the marks, as polylines.
    std::vector<std::vector<draw::Point>> ConstructionLines(const Marks& m) const;

    draw::HGDIOBJ markerFont;
    double steadyState = 0;
    int infinite = 1;
    int stable = 0;
};
