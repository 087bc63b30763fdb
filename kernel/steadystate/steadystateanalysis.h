#pragma once
// The steady-state analysis of a run: the wrappers that hold the model's
// time at the start time, and the end-of-run judgement of the detectors.
// The systems feed their detectors themselves (AnalyzeSteadyState).

class Simulator;

class SteadyStateAnalysis {
public:
    explicit SteadyStateAnalysis(Simulator& simulator) : s(simulator) {}

    // Wraps the input, dynamic and output lists once per model; 1 when the
    // lists changed.
    int InsertSteadyStateInstructions();
    // Whether every detector of the continuous system judges its signal steady.
    int Reached();

private:
    Simulator& s;
};
