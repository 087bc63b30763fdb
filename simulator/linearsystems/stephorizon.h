#pragma once
// How long the step response of a linear system is simulated, and whether
// the plot may call the system stable.

#include <functional>

class LinearSystem;

namespace linearsystems {

struct HorizonInputs {
    double minFrequency = 0;  // rad/s, from the system (0: none)
    double maxFrequency = 0;  // rad/s
    bool settlingKnown = false;
    double settlingTime = 0;
    bool manualAxis = false;
    double manualMaximum = 0;
    double sampleTime = 0;  // > 0 for a discrete system
};

// Asked when a manual time axis asks for more than 100000 of the fastest
// time scale: true keeps the manual time, false takes the shorter one.
using LongRunQuestion = std::function<bool(double manual, double shorter)>;

double StepResponseHorizon(const HorizonInputs& in, const LongRunQuestion& keepLong);

// The inputs as the system gives them.
HorizonInputs HorizonInputsOf(LinearSystem& system);

// At least one pole, all in the closed left half plane (continuous) or the
// closed unit disc (discrete).
int IsStableForPlot(LinearSystem& system);

}  // namespace linearsystems
