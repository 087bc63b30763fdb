#pragma once
// The start that InitializeSimulatorTime made for a model's next run. A
// front end sets the run's times with it and then starts the run
// (docs/libraries.md); the run takes that start as its own instead of
// initialising again, which would run the model's start lists, counters,
// warnings and messages a second time before the first row. The start
// stands while the simulator's does (Simulator::InitializationStands: no
// list has run since, the times, the method and its settings are the same)
// and every cell of the model's variables holds what the initialisation
// left; a parameter or initial value set in between makes the run
// initialise again.

#include <vector>

class Model;
class Simulator;

class KeptStart {
public:
    // After a successful initialisation of the model's simulator.
    void Keep(const Model& model, Simulator& simulator);
    // Whether the start kept is still the simulator's present one.
    bool Stands(const Model& model, Simulator& simulator) const;
    void Forget();

private:
    static void Cells(const Model& model, std::vector<double>& out);
    bool kept = false;
    std::vector<double> cells;
};
