#pragma once
// Fires what is due at the present time: the state events marked by event
// location, the pending time events, the samples of the discrete systems
// and the integration resets requested in the step.

class Simulator;

class EventFiring {
public:
    explicit EventFiring(Simulator& simulator) : s(simulator) {}

    // -1 when nothing fired, 0 when state events fired or resets were
    // performed, 1 when only time events fired.
    int FirePending();

private:
    Simulator& s;
};
