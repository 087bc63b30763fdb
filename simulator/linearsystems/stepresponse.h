#pragma once
// The step response of a linear system, simulated: the system's state
// space becomes a small kernel model (x' = A x + B u, y = C x + D u with
// the matrix instructions, u = 1 from time 0) that is run to the horizon
// with BDF, Vode Adams, Runge-Kutta-Fehlberg and Runge-Kutta 8 in turn
// (tolerances 1e-6) until one finishes.

#include <vector>

class LinearSystem;

namespace linearsystems {

struct StepResponse {
    std::vector<double> time, output;
    int method = -1;  // the table entry that finished
};

// A discrete system steps its difference equation at its sample times
// (zero-order hold between them). 0 for a horizon that is no positive
// number, or when no method finishes.
int SimulateStepResponse(LinearSystem& system, double finish, StepResponse& out);

}  // namespace linearsystems
