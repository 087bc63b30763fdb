/*
 * Passes each marker on to whichever of the Bode, Nyquist and Nichols plots is set, so the margin
 * calculation needs to know nothing of plots. Each plot gets the values in its own coordinates,
 * and a null plot is skipped. A Bode marker goes to both the gain and the phase part.
 */
#include "simulator/linearsystems/plotmarkersink.h"

#include "simulator/plots/bodeplots.h"
#include "simulator/plots/nicholsplot.h"
#include "simulator/plots/nyquistplot.h"

namespace linearsystems {

// AddMarkers does not clear anything itself, so a caller that wants to replace the markers has to
// call this first.
void PlotMarkerSink::ClearMarkers()
{
    if (bode) bode->ClearMarkers();
    if (nyquist) nyquist->ClearMarkers();
    if (nichols) nichols->ClearMarkers();
}

void PlotMarkerSink::AddGainMarginMarker(double gain, double magnitude, double phase, double frequency)
{
    // The gain alone fixes the point on the real axis, -1 / gain: a margin of 2 lies at -0.5.
    if (nyquist) nyquist->AddGainMarginMarker(gain, frequency);
    if (nichols) nichols->AddGainMarginMarker(gain, magnitude, phase, frequency);
    if (bode) {
        bode->Gain().AddGainMarginMarker(gain, magnitude, phase, frequency);
        bode->Phase().AddGainMarginMarker(gain, magnitude, phase, frequency);
    }
}

void PlotMarkerSink::AddPhaseMarginMarker(double margin, double phase, double magnitude, double x, double y,
                                          double frequency)
{
    if (nyquist) nyquist->AddPhaseMarginMarker(margin, x, y, frequency);
    if (nichols) nichols->AddPhaseMarginMarker(margin, phase, magnitude, x, y, frequency);
    if (bode) {
        bode->Gain().AddPhaseMarginMarker(margin, phase, magnitude, x, y, frequency);
        bode->Phase().AddPhaseMarginMarker(margin, phase, magnitude, x, y, frequency);
    }
}

void PlotMarkerSink::AddModulusMarginMarker(double value, double re, double im, double amplitude, double phase,
                                            double frequency)
{
    // Nyquist takes the real and imaginary parts, the other plots the amplitude and phase of the
    // same sample.
    if (nyquist) nyquist->AddModulusMarginMarker(value, re, im, frequency);
    if (nichols) nichols->AddModulusMarginMarker(value, amplitude, phase, frequency);
    if (bode) {
        bode->Gain().AddModulusMarginMarker(value, amplitude, phase, frequency);
        bode->Phase().AddModulusMarginMarker(value, amplitude, phase, frequency);
    }
}

void PlotMarkerSink::AddPeakMarker(double amplitude, double phase, double frequency)
{
    // Peaks are shown on the Bode plot only; without one the marker is dropped.
    if (!bode) return;
    bode->Gain().AddPeakMarker(amplitude, phase, frequency);
    bode->Phase().AddPeakMarker(amplitude, phase, frequency);
}

}  // namespace linearsystems
