#pragma once
// LinearSystemModel: a model that holds linear systems instead of a
// simulation: either one system ("Linear System", the linear-system tool)
// or the eight systems of a control loop, whose last four (loop transfer
// function, sensitivity, complementary sensitivity and command response)
// follow from the first four blocks. The single-system operations address
// the selected slot; every change recalculates the analysis of all
// sub-systems and redraws their plots.

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "include/matrix.h"
#include "platform/windows.h"
#include "simulator/linearsystems/frequencyresponse.h"
#include "simulator/linearsystems/linearsubsystem.h"
#include "simulator/linearsystems/margins.h"
#include "simulator/model/model.h"

class CABCDEditorDialog;
class CTransferFunctionEditorDialog;
class CZerosPolesEditorDialog;
class Plot;
class PlotManager;

class LinearSystemModel : public Model {
public:
    static constexpr int kSlots = 8;
    static constexpr int kNoSelection = 8;
    enum Slot { PreFilter, Compensator, Plant, Measurement, LoopTransfer, Sensitivity, ComplSensitivity, CommandResponse };

    LinearSystemModel();
    ~LinearSystemModel() override;

    // ---- Creation and selection ----
    // single = 1: one system in slot 2; 0: the eight systems of a loop.
    void CreateSubSystems(int single);
    LinearSubSystem* GetSubSystem(int slot);
    // A different slot closes the open editors; outside 0..7 means none.
    void SetSelectedLinearSubSystem(int slot);
    int GetSelectedLinearSubSystem() const { return selected; }
    LinearSubSystem* GetSelectedSubSystem() { return GetSubSystem(selected); }
    LinearSystem* GetSelectedLinearSystem();

    // ---- Forwarders to the selected system; the setters recalculate ----
    void SetTolerance(double tolerance);
    double GetTolerance();
    int SetTransferPolynoms(double* num, double* den, int order, int flag);
    int GetTransferPolynoms(double* num, double* den);
    int SetABCD(double* a, double* b, double* c, double* d, int n);
    int SetABCD(CMatrix& a, CMatrix& b, CMatrix& c, CMatrix& d);
    int GetABCD(double* a, double* b, double* c, double* d);
    int GetOrder(int form);
    int GetNrZeros();
    int GetNrPoles();
    // Zeros and poles as (re, im) pairs; arrays of 2 GetNrZeros() and
    // 2 GetNrPoles() doubles.
    int GetZerosPoles(double* zeros, double* poles, double* systemGain, double* rootLocusGain);
    int SetZerosPoles(double* zRe, double* zIm, double* pRe, double* pIm, int n, double gain, int gainKind);
    double GetSystemGain();
    double GetRootLocusGain();
    int BalanceABCD();
    // The selected system becomes 1/1 (no recalculation).
    void ResetSelectedToUnity();
    int IsDiscrete();
    double GetSampleTime();
    int GetTransformMethod();

    // The editors' Apply: the selected system becomes 1/1 with the sample
    // time h (0 continuous, -1 the stored marker), then takes the edited
    // form. A sample time that cannot be set leaves the system as it was.
    int ApplyEditedSystem(double h, const std::function<int(LinearSystem&)>& setForm);

    // ---- Sample time ----
    int SetSampleTime(double h);
    // Every sub-system; 1 only when each took it.
    int SetAllSampleTimes(double h, int method);
    double GetProposedSampleTime();
    int IsPlantDiscrete();

    // ---- Settings (profile section "LinearSystem") ----
    // Unit switches convert what the plots show; the others recalculate.
    void SetUseRadPerSec(int on);
    void SetUseDecibels(int on);
    void SetUseDegrees(int on);
    void SetCalculatePhaseGainMargin(int on);
    void SetCalculateStabilityMargin(int on);
    void SetCalculatePeakResponse(int on);
    void SetCalculateRootLocus(int on);
    void SetCalculateStepResponseValues(int on);
    int GetUseRadPerSec() const { return units.radPerSec; }
    int GetUseDecibels() const { return units.decibels; }
    int GetUseDegrees() const { return units.degrees; }
    int GetCalculatePhaseGainMargin() const { return markers.phaseGainMargin; }
    int GetCalculateStabilityMargin() const { return markers.stabilityMargin; }
    int GetCalculatePeakResponse() const { return markers.peakResponse; }
    int GetCalculateRootLocus() const { return calculateRootLocus; }
    int GetCalculateStepResponseValues() const { return calculateStepResponseValues; }
    // Stores the range; the unit follows inHz, and what the plots show is
    // converted to it. 0 for a range that is no range.
    int SetFrequencyRange(int automatic, double minimum, double maximum, int inHz);

    // ---- Analysis ----
    // The loop functions from the four blocks (only with all eight slots);
    // 0 when they cannot be formed. Then every sub-system's frequency
    // response, marked (AnalysisMark): a stop of this model meanwhile leaves
    // each response as it was before (the systems as they are now) and logs
    // so.
    int CalculateLoopFunctions();
    // Marks a change of the model and its recalculation for as long as it
    // goes on, from the change's start (before the system is changed) to
    // its return, as a Model::CallMark marks a linearisation: StopSimulation
    // of this model then asks it to stop instead of finding nothing to stop,
    // at whatever phase the call is in. Each sub-system's linear system looks
    // for that every 64 frequencies (LinearSystem::SetStopCheck), and a run
    // of a step response after every step. A mark made within a marked call
    // leaves the mark to the first. phase, when given, is the phase the mark
    // begins (for the watcher of Model::WatchCallPhases).
    class AnalysisMark {
    public:
        explicit AnalysisMark(LinearSystemModel& model, const char* phase = nullptr);
        ~AnalysisMark();
        AnalysisMark(const AnalysisMark&) = delete;
        AnalysisMark& operator=(const AnalysisMark&) = delete;
        // Whether a stop was asked for the marked call so far.
        bool Stopped() const;
        // Stopped(), said at the start of a phase of the call.
        bool Look(const char* phase) const;

    private:
        LinearSystemModel& model;
        std::unique_ptr<CallMark> call;
    };
    // Whether a stop was asked for the marked call going on (false outside
    // one); phase, when given, is the phase the call begins.
    bool AnalysisStopped(const char* phase = nullptr) const;
    // The loop functions and every sub-system's frequency response (full),
    // then fresh runs for the analysis data, every sub-system's data, and
    // the plots scaled and redrawn. A stop before the responses are all
    // calculated leaves the runs and what the plots show as they were; one
    // after them ends a step response's run at the point it reached and
    // starts none.
    void Recalculate(int full);
    // Every sub-system converts its plotted data to the units of the word
    // (linearsystems::UnitBits), then the plots are scaled and redrawn.
    void ConvertUnits(int word);
    // After a change of the marker flags or units.
    void RecomputeMarkers();
    // Asks the complementary sensitivity (slot 6); 0 without it.
    int CalculateMinimumBSplineWidth(double* width, std::string& report);

    // ---- Step response (in this model's own simulator) ----
    // The sub-system's state space as this model's variables and
    // instructions, integrated with method 0 BDF, 1 Vode Adams,
    // 2 Runge-Kutta-Fehlberg or 3 Runge-Kutta 8 (a discrete system as one
    // discrete system); the time variable is "<name> time", the output
    // "<name> y". 0 for no sub-system, another method or a failed
    // allocation. Replaces the model's variables and instruction lists.
    int BuildStepResponseSimulation(LinearSubSystem* sub, int method);
    // Runs the built simulation from 0 to the finish on the calling thread
    // (no drawing during the run); 1 when it reached the finish without an
    // error or a stop request.
    int RunStepResponseSimulation(double finish);
    // The step-response matrices of the last build.
    enum StepMatrix { kU, kY, kA, kB, kC, kD, kK, kL, kM, kN, kX, kXdot, kX0, kStepMatrices };
    const CMatrix* GetStepMatrix(StepMatrix which) const { return stepMatrices[which].get(); }
    int GetStepDiscreteSystem() const { return stepDiscreteSystem; }

    // ---- Plots (indices of the plot table; only this model's plots) ----
    void SetStepResponsePlot(int plot);
    void SetBodePlot(int plot);
    void SetNyquistPlot(int plot);
    void SetNicholsPlot(int plot);
    void SetPoleZeroPlot(int plot);
    // The frequency data of a file beside the system's own response:
    // 0 without a selected sub-system or when the file cannot be read.
    int LoadFreqGainPhase(const std::string& path);
    int LoadFreqRealImag(const std::string& path);
    // The sub-system that shows the plot, or null.
    LinearSubSystem* FindSubSystemOfPlot(const Plot* plot);
    // A zoomed Bode plot is computed again over the range it shows.
    void RefreshBodeAfterZoom(int plot);
    // The model's own plot manager, or null.
    PlotManager* GetOwnPlotManager() const;

    // ---- Model operations, then the linear-system part ----
    // Zooming and distributing refresh a zoomed Bode plot. A cleared plot
    // needs no override: the plot manager tells the model of every plot it
    // deletes.
    void CloseModelWindows() override;
    void ZoomInArea(int plot, int left, int top, int right, int bottom) override;
    void ZoomOut(int plot) override;
    void ZoomNormal(int plot) override;
    void DistributeCurves(int plot) override;

    // ---- Editors (modeless, one open at a time) ----
    // Opened under the idle lock, closing the open one unapplied; 0 when
    // the lock is refused or nothing is selected. The editor posts the
    // message to the window on Apply.
    int ABCDEditDialog(platform::HWND notifyWindow, unsigned message);
    int TransferFunctionEditDialog(platform::HWND notifyWindow, unsigned message);
    int ZerosPolesEditDialog(platform::HWND notifyWindow, unsigned message);
    // apply = 1 applies each editor's edits first.
    void CloseEditors(int apply);
    CABCDEditorDialog* GetABCDEditor() const { return abcdEditor.get(); }
    CTransferFunctionEditorDialog* GetTransferFunctionEditor() const { return transferEditor.get(); }
    CZerosPolesEditorDialog* GetZerosPolesEditor() const { return zerosPolesEditor.get(); }

    // Read by the sub-systems.
    linearsystems::Units units;
    linearsystems::MarkerFlags markers{0, 0, 0};
    int calculateRootLocus = 0;
    int calculateStepResponseValues = 1;
    int automaticRange = 1;
    double minimumFrequency = 0.1, maximumFrequency = 100000;

private:
    // Stores the flag, writes its key and recalculates, when it changes.
    void SetCalculationFlag(int& flag, const char* key, int on);
    void SwitchUnit(int bit, int on);
    // The plot of that index when this model's plot manager owns it.
    Plot* OwnPlot(int plot) const;
    // The own plot of the index for the selected sub-system, having started
    // to hear of the manager's deletions; null without either.
    Plot* PlotToBind(int plot);
    // Starts listening to the plot manager's removals (once per manager).
    void ListenToPlotRemovals();
    void ForgetPlot(const Plot* plot);
    void ScaleAndRedraw();
    // Runs the lock and selection checks of opening an editor, then
    // open() with read-only; 1 when it opened one.
    int OpenEditor(const std::function<bool(bool readOnly)>& open);
    // The model's simulator, created when it has none; 0 when refused.
    int EnsureSimulator();

    std::array<std::unique_ptr<LinearSubSystem>, kSlots> slots;
    int selected = kNoSelection;
    int discrete = 0;
    double rememberedSampleTime = 0.1;
    PlotManager* listenedManager = nullptr;
    std::unique_ptr<CABCDEditorDialog> abcdEditor;
    std::unique_ptr<CTransferFunctionEditorDialog> transferEditor;
    std::unique_ptr<CZerosPolesEditorDialog> zerosPolesEditor;
    // Step response: the instructions' operands, the discrete system, and
    // the simulator this model made (-1: none).
    std::array<std::unique_ptr<CMatrix>, kStepMatrices> stepMatrices;
    int stepDiscreteSystem = -1;
    int ownSimulator = -1;
    // The mark of the calculation going on, or null.
    AnalysisMark* analysisMark = nullptr;
};

// The model of that handle when it is a linear-system model.
LinearSystemModel* LinearSystemModelFromIndex(int model);
