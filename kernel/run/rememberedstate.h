#pragma once
// The state a run can go back to: the continuous system's states, what the
// stateful instructions keep, the time and the method's own memory. Event
// location and the constraint solve go back to it for every trial.

class Simulator;

class RememberedState {
public:
    explicit RememberedState(Simulator& simulator) : s(simulator) {}

    void Remember();
    // Back to the remembered state, evaluated once with the inputs only.
    void SetBack();

private:
    Simulator& s;
};
