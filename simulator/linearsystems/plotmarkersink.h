#pragma once
// Hands a frequency response's margins and peak to the Bode, Nyquist and
// Nichols plots that a sub-system has bound, each in the argument order
// that plot keeps (the Nyquist diagram takes points, the others magnitude
// and phase; only the Bode halves show the peak).

#include "simulator/linearsystems/margins.h"

class BodePlot;
class NyquistPlot;
class NicholsPlot;

namespace linearsystems {

class PlotMarkerSink final : public MarkerSink {
public:
    PlotMarkerSink(BodePlot* bode, NyquistPlot* nyquist, NicholsPlot* nichols)
        : bode(bode), nyquist(nyquist), nichols(nichols)
    {
    }
    // Removes the markers of every bound plot (both Bode halves).
    void ClearMarkers();

    void AddGainMarginMarker(double gain, double magnitude, double phase, double frequency) override;
    void AddPhaseMarginMarker(double margin, double phase, double magnitude, double x, double y,
                              double frequency) override;
    void AddModulusMarginMarker(double value, double re, double im, double amplitude, double phase,
                                double frequency) override;
    void AddPeakMarker(double amplitude, double phase, double frequency) override;

private:
    BodePlot* bode;
    NyquistPlot* nyquist;
    NicholsPlot* nichols;
};

}  // namespace linearsystems
