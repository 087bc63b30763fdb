#pragma once
// The optimiser of runseries: bounded quasi-Newton (BFGS with every trial
// point clamped into the parameter ranges) over the host's parameters,
// each criterion value one run of the host.

#include "runseries/mulrunobject/mulrunobject.h"
#include "simulator/multirun/optimcore.h"

class QuasiNewtonOptimizer : public MulRunObject, private OptimizationCriterion {
public:
    void StartMultipleRun() override;
    // Evaluations made by the last minimisation.
    int Evaluations() const { return evaluations; }

private:
    // A failed host run (or a missing callback) ends the minimisation:
    // after a stop request every further run fails.
    void Evaluate(double& f, OptVector& x, COptimizationMethod& method) override;
    int evaluations = 0;
};
