#pragma once
// The analysis plots of the loop G(s) = 1 / (s (s + 1) (s + 2))
// (plottest::Loop) that the layout and label tests draw: its Bode diagram,
// Nyquist and Nichols curves and a second-order step response, each on
// fixed axes and without markers (a test adds the markers it looks at).

#include <cmath>
#include <complex>
#include <vector>

#include "simulator/plots/bodeplots.h"
#include "simulator/plots/nicholsplot.h"
#include "simulator/plots/nyquistplot.h"
#include "simulator/plots/plotmanager.h"
#include "simulator/plots/stepresponseplot.h"
#include "plottest.h"

namespace plottest {

// The loop's phase in degrees, unwrapped: -90 minus the two lags.
inline double LoopPhase(double w) { return -90 - (std::atan(w) + std::atan(w / 2)) * 180 / 3.141592653589793; }

// Gain and phase from 0.01 to 100 rad/s on logarithmic X axes.
inline BodePlot* LoopBode(PlotManager& m)
{
    std::vector<double> w, mag, ph;
    for (int i = 0; i <= 400; ++i) {
        const double f = std::pow(10.0, -2 + i / 100.0);
        w.push_back(f);
        mag.push_back(20 * std::log10(std::abs(Loop(f))));
        ph.push_back(LoopPhase(f));
    }
    RecordRun(m, "w", "mag", w, mag);
    RecordRun(m, "w2", "phase", w, ph);
    auto* bode = static_cast<BodePlot*>(m.CreateBodePlot());
    Bind(bode->Gain(), "w", "mag", 0.01, 100, -100, 50);
    Bind(bode->Phase(), "w2", "phase", 0.01, 100, -270, 0);
    bode->Gain().SetXLinear(0);
    bode->Phase().SetXLinear(0);
    return bode;
}

// From 10^-0.5 to 10^1.5 rad/s, around the critical point.
inline NyquistPlot* LoopNyquist(PlotManager& m)
{
    std::vector<double> re, im;
    for (int i = 0; i <= 400; ++i) {
        const auto G = Loop(std::pow(10.0, -0.5 + i / 200.0));
        re.push_back(G.real());
        im.push_back(G.imag());
    }
    RecordRun(m, "re", "im", re, im);
    auto* q = static_cast<NyquistPlot*>(m.CreateNyquistPlot());
    Bind(*q, "re", "im", -2, 1, -1.5, 1.5);
    return q;
}

// From 0.1 to 100 rad/s, the phase in degrees.
inline NicholsPlot* LoopNichols(PlotManager& m)
{
    std::vector<double> ph, mag;
    for (int i = 0; i <= 300; ++i) {
        const double f = std::pow(10.0, -1 + i / 100.0);
        ph.push_back(LoopPhase(f));
        mag.push_back(20 * std::log10(std::abs(Loop(f))));
    }
    RecordRun(m, "phase", "mag", ph, mag);
    auto* n = static_cast<NicholsPlot*>(m.CreateNicholsPlot());
    Bind(*n, "phase", "mag", -360, 0, -50, 40);
    n->radians = 0;
    return n;
}

// Step2 with damping 0.4 up to t = 15, settling at 1.
inline StepResponsePlot* DampedStep(PlotManager& m)
{
    std::vector<double> t, y;
    for (int i = 0; i <= 1500; ++i) t.push_back(i * 0.01), y.push_back(Step2(i * 0.01, 0.4));
    RecordRun(m, "t", "y", t, y);
    auto* plot = static_cast<StepResponsePlot*>(m.CreateStepResponsePlot());
    Bind(*plot, "t", "y", 0, 15, 0, 1.5);
    plot->SetSteadyState(1, 0, 1);
    return plot;
}

}  // namespace plottest
