#pragma once
// Locates the event detected in the last step: the state ends at the
// earliest crossing (or at a time event due before it) with the events to
// fire marked; firing them is left to the next output step.

class Simulator;

class EventLocator {
public:
    explicit EventLocator(Simulator& simulator) : s(simulator) {}

    // 1 when the step was already within the event tolerance (every crossed
    // event is marked to fire where it is), else 0.
    int Locate();

private:
    Simulator& s;
};
