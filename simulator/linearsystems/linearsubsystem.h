#pragma once
// LinearSubSystem: one named linear system of a linear-system model (a
// block of a control loop, a loop function, or the single system of the
// linear-system tool) with its frequency-response data.

#include <memory>
#include <string>

#include "linear/linearsystem.h"
#include "simulator/linearsystems/frequencyresponse.h"
#include "simulator/linearsystems/margins.h"

class BodePlot;
class GraphPlot;
class NicholsPlot;
class NyquistPlot;
class Plot;
class PoleZeroPlot;

class LinearSubSystem {
public:
    LinearSubSystem(std::string name, int rootLocusAllowed);
    const std::string& GetName() const { return name; }
    LinearSystem& System() { return *system; }
    int RootLocusAllowed() const { return rootLocusAllowed; }
    // The system becomes 1/1.
    void ResetToUnity();
    linearsystems::FrequencyResponse& Response() { return response; }

    // Plots (owned by the plot manager). Binding names the curves' data
    // after the sub-system: "<name> frequency", "<name> amplitude", ...
    void SetStepResponsePlot(GraphPlot* plot);
    void SetBodePlot(BodePlot* plot);
    void SetNyquistPlot(NyquistPlot* plot);
    void SetNicholsPlot(NicholsPlot* plot);
    // Poles and zeros as points (the root-locus branches are not bound yet).
    void SetPoleZeroPlot(PoleZeroPlot* plot);
    // Loads the poles followed by the zeros and hands them to the plot.
    void PushPoleZeroData(int discrete);
    GraphPlot* GetStepResponsePlot() const { return stepPlot; }
    BodePlot* GetBodePlot() const { return bodePlot; }
    NyquistPlot* GetNyquistPlot() const { return nyquistPlot; }
    NicholsPlot* GetNicholsPlot() const { return nicholsPlot; }
    PoleZeroPlot* GetPoleZeroPlot() const { return poleZeroPlot; }
    bool HasFrequencyPlot() const { return bodePlot || nyquistPlot || nicholsPlot; }
    int ShowsPlot(const Plot* plot) const;
    // The plot is being deleted.
    void ForgetPlot(const Plot* plot);

    // Clears the bound plots' markers and adds the margins and peak of the
    // current response.
    void RecomputeMarkers(const linearsystems::Units& units, const linearsystems::MarkerFlags& flags);
    // Load the response into the recorded variables the bound plots show,
    // with axis labels and scales for the units.
    void PushFrequencyData(const linearsystems::Units& units);
    // The name of one of the sub-system's recorded variables.
    std::string VariableName(const char* what) const { return name + " " + what; }

private:
    void PushBodeData(const linearsystems::Units& units);
    void PushNyquistData();
    void PushNicholsData(const linearsystems::Units& units);
    // Loads the values into the newest run of the recorded variable.
    void Load(Plot* plot, const char* what, const std::vector<double>& values) const;

    GraphPlot* stepPlot = nullptr;
    BodePlot* bodePlot = nullptr;
    NyquistPlot* nyquistPlot = nullptr;
    NicholsPlot* nicholsPlot = nullptr;
    PoleZeroPlot* poleZeroPlot = nullptr;

    std::string name;
    std::unique_ptr<LinearSystem> system;
    int rootLocusAllowed;
    linearsystems::FrequencyResponse response;
};
