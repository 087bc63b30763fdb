#pragma once
// Numerical linearisation of a simulation model around an operating point
// into a single-input single-output state space (A, B, C, D): central
// differences of the rates, dependent states, loop outputs and the output
// against each state, dependent rate, loop input and the input, then the
// algebraic loop and the dependent states are eliminated. Also the
// discrete form (one discrete system) and the output's sensitivities to the
// parameters.
//
// The evaluations run on the caller's thread under the global simulation
// lock, which is held for the whole linearisation so that no run can start
// in between; the call is marked (Model::CallMark) from before it waits for
// the lock, so that a stop ends it as soon as it has the lock or between
// two perturbations without a result. DetermineABCD keeps the simulator's state for
// AfterCalculationOfABCD, one saved set per model.

class Model;

namespace linearisation {

struct AbcdArguments {
    int useCurrent = 0;
    double* point = nullptr;    // N (discrete: H)
    double* initial = nullptr;  // N
    double* rates = nullptr;    // N
    double* a = nullptr;        // n x n, row by row
    double* b = nullptr;        // n x 1
    double* c = nullptr;        // 1 x n
    double* d = nullptr;        // 1 x 1
    double* inputCell = nullptr;
    double* outputCell = nullptr;
    double* inputValue = nullptr;
    double* outputValue = nullptr;
    double absoluteStep = 0.0;
    double relativeStep = 0.0;
};

int DetermineABCD(Model& model, const AbcdArguments& io);
int DetermineDiscreteABCD(Model& model, const AbcdArguments& io, int system);
int DetermineS(Model& model, int useCurrent, double* sensitivities, double* outputCell);
int AfterCalculationOfABCD(Model& model);

}  // namespace linearisation
