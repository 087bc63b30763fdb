#pragma once
// Passes over the continuous system's lists outside the method's steps: the
// model evaluated once without integrating, and the init and exit lists,
// which are prepared for the run before they are evaluated.

class Simulator;

class ModelPasses {
public:
    explicit ModelPasses(Simulator& simulator) : s(simulator) {}

    // inputsOnly 0: compiles the lists and adds the init, static and exit
    // lists to the passes of a time point. 1, or 0 after a caught error.
    int CalculateOnce(int inputsOnly);
    void CalcInit();
    void CalcExit();

private:
    Simulator& s;
};
