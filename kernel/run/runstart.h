#pragma once
// The start of a run in two stages: the preparation once per hand-over
// (update instructions, state segments, user-library binding, sampling
// order, steady-state wrappers) and the initialisation of every run
// (initial states, init list, initial model calculation, constraints).

class Simulator;

class RunStart {
public:
    explicit RunStart(Simulator& simulator) : s(simulator) {}

    int PreInitialize();
    int Initialize();
    int InitialModelCalculation(int reinitialize);

private:
    void ResetRunState();
    void BuildSampledSystems();

    Simulator& s;
};
