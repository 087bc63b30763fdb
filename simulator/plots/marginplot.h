#pragma once
// MarginPlot: a graph that keeps the gain-, phase- and modulus-margin
// markers of the Bode halves, the Nichols chart and the Nyquist diagram,
// and their label font.

#include "simulator/plots/graphplot.h"
#include "simulator/plots/plotmarkers.h"

class KVX_SIMULATOR_CLASS MarginPlot : public GraphPlot {
public:
    explicit MarginPlot(PlotManager* owner) : GraphPlot(owner), markerFont(CreateMarkerFont()) { stored = 1; }

    void AddGainMarginMarker(double margin, double magnitude, double phase, double frequency)
    {
        markers.AddGain(margin, magnitude, phase, frequency);
    }
    void AddPhaseMarginMarker(double margin, double phase, double magnitude, double real, double imaginary,
                              double frequency)
    {
        markers.AddPhase(margin, phase, magnitude, real, imaginary, frequency);
    }
    // Magnitude before phase here, phase before magnitude in the record.
    void AddModulusMarginMarker(double margin, double magnitude, double phase, double frequency)
    {
        markers.AddModulus(margin, magnitude, phase, frequency);
    }
    virtual void ClearMarkers() { markers.Clear(); }
    const MarginMarkerLists& Markers() const { return markers; }

protected:
    // The first X axis and the first curve's Y axis, when both have a
    // range.
    bool MarkerAxes(Axis*& x, Axis*& y) const;

    MarginMarkerLists markers;
    draw::HGDIOBJ markerFont;
};
