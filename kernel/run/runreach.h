#pragma once
// Run settings that cannot end a run: a step, output interval or sample time
// that cannot advance the time, a span too short for a step of its own, or more of them than the engine can count
// (it counts steps and samples in int). Such a run would loop for ever, so
// it is refused before it starts, whoever set the values.

class IntegrationMethod;
class Simulator;

// Whether the method chooses the length of its steps (the variable-step
// families), so that only the run's span can be checked before it starts.
bool ChoosesItsSteps(IntegrationMethod* method);
// The absolute and relative tolerances of a method that chooses its steps
// (0 and 0 for another).
void StepTolerances(IntegrationMethod* method, double& absolute, double& relative);

class RunReach {
public:
    explicit RunReach(Simulator& simulator) : s(simulator) {}

    // 0 (after an error message) when the run settings cannot end a run.
    int Check();

private:
    Simulator& s;
};
