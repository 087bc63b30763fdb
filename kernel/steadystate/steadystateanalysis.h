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
    // 1 when the run that ended had begun and a detector of the continuous
    // system judges its signal not steady; a run whose start failed had no
    // steady state to look for and is not judged.
    int Missed();

private:
    Simulator& s;
};
