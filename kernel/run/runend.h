#pragma once
// The end of a run: the exit list, the steady-state judgement and the
// end-of-run calls of the user libraries, and the release of what a run
// holds when it could not start.

class Simulator;

class RunEnd {
public:
    explicit RunEnd(Simulator& simulator) : s(simulator) {}

    void EndSimulation();
    // The end-of-run actions other than the exit list: table files and the
    // user libraries.
    void ReleaseRunResources();

private:
    Simulator& s;
};
