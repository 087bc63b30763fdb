#pragma once
// LinearSubSystem: one named linear system of a linear-system model (a
// block of a control loop, a loop function, or the single system of the
// linear-system tool) with its analysis data (frequency response, margins,
// poles, zeros, root locus, step response) and up to five bound plots.
//
// The sub-system reads its units and calculation flags from its owner: a
// LinearSystemModel (its public fields units, markers, calculateRootLocus,
// calculateStepResponseValues, automaticRange, minimumFrequency,
// maximumFrequency, and slot 2's system for the plant's discreteness; all
// read in subsystemsettings.cpp only). A sub-system without owner uses the
// settings given with SetStandaloneSettings.

#include <memory>
#include <string>
#include <vector>

#include "linear/linearsystem.h"
#include "simulator/linearsystems/frequencyresponse.h"
#include "simulator/linearsystems/margins.h"

class BodePlot;
class GraphPlot;
class LinearSystemModel;
class NicholsPlot;
class NyquistPlot;
class Plot;
class PoleZeroPlot;
class VariableData;

namespace linearsystems {

// What a sub-system reads of its model.
struct AnalysisSettings {
    Units units;
    MarkerFlags markers{0, 0, 0};
    int calculateRootLocus = 0;
    int calculateStepResponseValues = 1;
    int automaticRange = 1;
    double minimumFrequency = 0.1, maximumFrequency = 100000;  // rad/s
    int plantDiscrete = 0;
};

// Unit-flag word bits of ConvertUnits.
enum UnitBits { kRadPerSecBit = 1, kDecibelsBit = 2, kDegreesBit = 4 };

}  // namespace linearsystems

class LinearSubSystem {
public:
    LinearSubSystem(LinearSystemModel* owner, std::string name);
    // Without owner (root locus allowed as given).
    LinearSubSystem(std::string name, int rootLocusAllowed);
    // Removes and deletes the bound plots from their plot manager.
    ~LinearSubSystem();
    LinearSubSystem(const LinearSubSystem&) = delete;
    LinearSubSystem& operator=(const LinearSubSystem&) = delete;

    const std::string& GetName() const { return name; }
    LinearSystem& System() { return *system; }
    int RootLocusAllowed() const { return rootLocusAllowed; }
    void SetRootLocusAllowed(int allowed) { rootLocusAllowed = allowed; }
    void SetStandaloneSettings(const linearsystems::AnalysisSettings& s) { standalone = s; }
    linearsystems::AnalysisSettings Settings() const;

    // The system becomes 1/1.
    void ResetToUnity();
    int SetSampleTime(double h, int method);
    double GetSampleTime();
    int IsDiscrete();

    // Markers, step response (full = 1), data pushes, pole-zero plot (its
    // curves rebuilt when the order or the root-locus flag changed).
    void Recalculate(int full);
    // The response over the owner's range, or over a manual frequency axis
    // of the Bode plot (whose manual phase axis then moves the phase by
    // whole turns towards it). Empty without a Bode, Nyquist or Nichols
    // plot, or when the system cannot give it; 1 when computed.
    // A calculation stopped through the system's stop check keeps the
    // response as it was and returns 0.
    int CalculateFrequencyResponse();
    // The same into the given response, leaving this one's as it is: 1 when
    // computed, 0 when empty, -1 when the system's stop check stopped it.
    int ComputeFrequencyResponse(linearsystems::FrequencyResponse& into);
    // A computed response becomes this sub-system's.
    void TakeFrequencyResponse(linearsystems::FrequencyResponse&& computed) { response = std::move(computed); }
    // Clears the bound plots' markers and adds the margins and peak of the
    // current response.
    void RecomputeMarkers();
    // Converts the plotted runs and the arrays for every unit bit of the
    // word that differs from the owner's current units.
    void ConvertUnits(int unitFlags);
    // Simulates the step response into the bound step-response plot, in
    // the owner's simulator (nothing without an owner).
    void CalculateStepResponse();

    // Frequency data files (Hz as read); 0 when the file cannot be opened
    // (the arrays are then empty).
    int LoadFreqGainPhase(const std::string& path);
    int LoadFreqRealImag(const std::string& path);
    // The least B-spline width for this (complementary sensitivity) system
    // and the text that explains it; 1 when found.
    int CalculateMinimumBSplineWidth(double* width, std::string& report);

    linearsystems::FrequencyResponse& Response() { return response; }

    // Plots (owned by the plot manager). Binding names the curves' data
    // after the sub-system: "<name> frequency", "<name> amplitude", ...
    void SetStepResponsePlot(GraphPlot* plot);
    void SetBodePlot(BodePlot* plot);
    void SetNyquistPlot(NyquistPlot* plot);
    void SetNicholsPlot(NicholsPlot* plot);
    void SetPoleZeroPlot(PoleZeroPlot* plot);
    GraphPlot* GetStepResponsePlot() const { return stepPlot; }
    BodePlot* GetBodePlot() const { return bodePlot; }
    NyquistPlot* GetNyquistPlot() const { return nyquistPlot; }
    NicholsPlot* GetNicholsPlot() const { return nicholsPlot; }
    PoleZeroPlot* GetPoleZeroPlot() const { return poleZeroPlot; }
    bool HasFrequencyPlot() const { return bodePlot || nyquistPlot || nicholsPlot; }
    int ShowsPlot(const Plot* plot) const;
    // The plot is being deleted.
    void ForgetPlot(const Plot* plot);

    // Poles and zeros (or the root locus) into the pole-zero plot.
    void PushPoleZeroData();
    // Load the response into the recorded variables the bound plots show,
    // with axis labels and scales for the owner's units.
    void PushFrequencyData();
    // The name of one of the sub-system's recorded variables.
    std::string VariableName(const char* what) const { return name + " " + what; }

    // Earlier forms with the settings given (the sub-system's own units
    // and flags are not consulted).
    void RecomputeMarkers(const linearsystems::Units& units, const linearsystems::MarkerFlags& flags);
    void PushFrequencyData(const linearsystems::Units& units);
    void PushPoleZeroData(int discrete);

private:
    void PushBodeData(const linearsystems::Units& units);
    void PushNyquistData();
    void PushNicholsData(const linearsystems::Units& units);
    void PushPoleZeroData(int discrete, int rootLocus);
    void BindPoleZeroCurves(int rootLocus);
    bool ShowsRootLocus(const linearsystems::AnalysisSettings& s) const;
    // Loads the values into the newest run of the recorded variable.
    void Load(Plot* plot, const char* what, const std::vector<double>& values) const;
    void Load(Plot* plot, const std::string& variable, const std::vector<double>& values) const;
    // The manual Bode frequency axis as decades and the phase window; false
    // when the gain half's X axis is not manual.
    bool ManualBodeRange(const linearsystems::Units& units, double& lo, double& hi, double& pmin,
                         double& pmax) const;
    void ConvertFrequencyUnit(int radPerSec);
    void ConvertMagnitudeUnit(int decibels);
    void ConvertPhaseUnit(int degrees);
    // The recorded variables of the sub-system's frequency plots with that
    // name (each once).
    std::vector<VariableData*> FrequencyVariables(const char* what) const;

    GraphPlot* stepPlot = nullptr;
    BodePlot* bodePlot = nullptr;
    NyquistPlot* nyquistPlot = nullptr;
    NicholsPlot* nicholsPlot = nullptr;
    PoleZeroPlot* poleZeroPlot = nullptr;

    std::string name;
    LinearSystemModel* owner = nullptr;
    std::unique_ptr<LinearSystem> system;
    int rootLocusAllowed = 1;
    linearsystems::FrequencyResponse response;
    linearsystems::AnalysisSettings standalone;
    int rememberedOrder = -1;
    int rememberedRootLocus = 0;
};
