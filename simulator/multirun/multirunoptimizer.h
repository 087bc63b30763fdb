#pragma once
// The optimisation method of a multiple run: its criterion values are
// simulation runs of the owning CMultipleRun.

#include "simulator/multirun/optimcore.h"

class CMultipleRun;

class MultipleRunOptimizer : public COptimizationMethod {
public:
    MultipleRunOptimizer(CMultipleRun& owner, int methodIndex) : COptimizationMethod(methodIndex), owner(owner) {}
    // A failed run is worse than any value and ends the method: after a stop
    // request every further run would fail too.
    void Evaluate(double& f, OptVector& x) override;

private:
    CMultipleRun& owner;
};
