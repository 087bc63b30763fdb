#pragma once
// The optimisation method of a multiple run: its criterion values are
// simulation runs of the owning CMultipleRun.

#include "simulator/multirun/optimcore.h"

class CMultipleRun;

class MultipleRunCriterion : public OptimizationCriterion {
public:
    explicit MultipleRunCriterion(CMultipleRun& owner) : owner(owner) {}
    // A failed run is worse than any value and ends the method: after a stop
    // request every further run would fail too.
    void Evaluate(double& f, OptVector& x, COptimizationMethod& method) override;

private:
    CMultipleRun& owner;
};
