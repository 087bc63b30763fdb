#pragma once
// BackwardEuler: the implicit Euler method with a constant step, solved with
// MINPACK's hybrid method for the independent and the dependent states. Alpha
// weighs the rates at the end of the step against those at its start
// (1 implicit Euler, 0.5 trapezoidal, 0 explicit Euler).

#include <vector>

#include "kernel/methods/integrationmethod.h"

class KVX_KERNEL_API BackwardEuler : public ImplicitFixedStep {
public:
    std::vector<double> solveVector;  // N + 1: guess and solution
    std::vector<double> startValues;  // N + 1: states and dependent states at the start of the step
    std::vector<double> startRates;   // nI + 1, only when 0 < Alpha < 1
    std::vector<double> residuals;    // N + 1
    int workLength = 0;               // N (3N + 16) / 2
    std::vector<double> work;         // work length + 1
    double alpha = 1.0;

    explicit BackwardEuler(Simulator* simulator);
    ~BackwardEuler() override;

    int Initialize() override;
    int ReInitialize(int major, int evaluate) override;
    void Step() override;
    int WriteExperimentData(std::ostream& out) override;
    int ReadExperimentData(std::istream& in) override;
    void WriteExperimentStrings(MyCArray<MyCString*>& strings) override;

    double GetAlpha() { return alpha; }
    // Kept in [0, 1]: below 0 (or not a number) gives 0, above 1 gives 1.
    void SetAlpha(double value);

    // The residual of the implicit Euler equations at v (N values); 1 to go on.
    int Residual(const double* v, double* r);

private:
    std::vector<double> lastTrial;  // N + 1: the values of the last residual evaluation
    int stepUnknowns = 0;
    double stepSizeInSolve = 0.0;
    void FreeVectors();
    bool SolvedToRounding(const double* v);
};
