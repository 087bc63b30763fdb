/*
 * Picks the time span for a step response from the system's slowest and fastest frequencies, its
 * settling time and an optional manual axis, then bounds it by the fastest time scale and the
 * sample time. HorizonInputsOf fills the system's part of the inputs and leaves the manual-axis
 * fields at their defaults for the caller to set. The pole test stands apart from both.
 */
#include "simulator/linearsystems/stephorizon.h"

#include <cmath>
#include <numbers>

#include "linear/linearsystem.h"

namespace linearsystems {

double StepResponseHorizon(const HorizonInputs& in, const LongRunQuestion& keepLong)
{
    const double fmin = in.minFrequency / (2 * std::numbers::pi);
    const double fmax = in.maxFrequency / (2 * std::numbers::pi);
    const double ts = fmax > 0 ? 1 / (10 * fmax) : 0;
    double t = fmin > 0 ? 4 / fmin : 0;
    if (in.manualAxis) t = in.manualMaximum;
    const double s = in.settlingKnown ? in.settlingTime : t;
    if (!in.manualAxis) {
        // With t = 10, a settling time of 20 gives 20, and one of 40 gives 60.
        if (s > 0 && s < 3 * t)
            t = s;
        else if (s > t)
            t = 1.5 * s;
        if (10000 * s < t) t = 2 * s;
    }
    if (ts > 0 && t / ts > 100000) {
        const double shorter = 100000 * ts;
        if (!in.manualAxis || !keepLong || !keepLong(t, shorter)) t = shorter;
    }
    // A horizon that is no number or not positive would never end a run.
    if (!(t > 0) || !std::isfinite(t)) t = 10;
    // Comes after the cap, so ten samples win even over a shortened or manual time.
    if (in.sampleTime > 0 && 10 * in.sampleTime > t) t = 10 * in.sampleTime;
    return t;
}

HorizonInputs HorizonInputsOf(LinearSystem& system)
{
    HorizonInputs in;
    system.GetMinMaxFrequency(in.minFrequency, in.maxFrequency);
    double settling = 0;
    in.settlingKnown = system.GetSettlingTime(settling) != 0;
    in.settlingTime = settling;
    if (system.IsDiscrete()) in.sampleTime = system.GetSampleTime();
    return in;
}

int IsStableForPlot(LinearSystem& system)
{
    MyCArray<Complex*>* poles = system.GetPoles();
    if (!poles || poles->GetSize() == 0) return 0;
    const bool discrete = system.IsDiscrete() != 0;
    for (int i = 0; i < poles->GetSize(); ++i) {
        const Complex* p = (*poles)[i];
        if (!p) return 0;
        const double re = p->re, im = p->im;
        // Strict comparisons let a pole exactly on the boundary pass.
        if (discrete ? re * re + im * im > 1 : re > 0) return 0;
    }
    return 1;
}

}  // namespace linearsystems
