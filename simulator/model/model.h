#pragma once
// Model: one simulation model. It owns its variables and the bindings of
// its recorded results, and runs every simulation on a thread of its own;
// the front end's calls check the model under the global simulation lock
// and post the work to that thread.
//
// Life cycle: the thread object is never deleted by its own thread. The
// clearing export asks the run to stop, lets the model thread end it under
// the lock, ends the thread, joins it and then deletes the model.

#include <atomic>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/simulationlock.h"
#include "platform/threads.h"
#include "simulator/app/simulatorthread.h"
#include "simulator/model/boundobject.h"
#include "simulator/model/keptstart.h"
#include "simulator/model/nonfinitescan.h"
#include "simulator/model/runrecorder.h"
#include "simulator/model/modeldescription.h"
#include "simulator/model/runend.h"
#include "simulator/model/variable.h"

class AnimationPlaybackClock;
class BreakPointList;
class CMultipleRun;
class DataFileManager;
class ModelEditor;
class UnitProxies;
class PlotManager;
class D3DPlot;
class Simulator;
class TModel;
class Plot;

// Thread messages of a model.
enum : unsigned {
    StartSimulationMessage = 0x465,
    MultipleRunMessage = 0x466,
    ReadDataFileMessage = 0x467,
    ContinueSimulationMessage = 0x468,
    ReplayMessage = 0x469,
    RealTimeReplayMessage = 0x46A,
    RealTimeSimulationMessage = 0x46B,
    OneStepMessage = 0x46C,
    StartMatlabMessage = 0x46D,
    CalculateOnceMessage = 0x472,
    StopThreadMessage = 0x4C9,
};

enum RunState : int { RunIdle = 0, RunRunning = 1, RunStopRequested = 2, RunFinished = 3 };

using CompletionCallback = void (*)();

// Lock waits (ms).
inline constexpr int kCommandLockWaitMs = 5000;
inline constexpr int kStopLockWaitMs = 10000;
// StopSimulation waits for the lock in slices of this, looking for a run's
// set-up between them.
inline constexpr int kStopLockSliceMs = 50;
inline constexpr int kDrawLockWaitMs = 500;
// How long CalculateModelOnce waits for the model thread.
inline constexpr int kCalculateOnceWaitMs = 60000;

class VariableNameIndex;

class Model : public CSimulatorThread {
public:
    // The variable lists, by kind letter.
    enum ListId {
        Parameters,       // P
        PlainVariables,   // V
        InitialValues,    // I, B
        States,           // s, D
        Rates,            // R, N
        DependentStates,  // S
        DependentRates,   // r
        AlgLoopIn,        // A
        AlgLoopOut,       // a
        ConstraintIn,     // C
        ConstraintOut,    // c
        Constants,        // k
        ImportVariables,  // e
        ExportVariables,  // E
        ListCount
    };

    Model();
    ~Model() override;

    // ---- Binding, names, settings ----
    int SetSimulatorAndPlotManager(int simulator, int plotManager);
    // The plot manager the library made for this model: no caller holds its
    // handle, so it is cleared once the model is bound to another one.
    void OwnPlotManager(int handle) { ownPlotManager = handle; }
    void SetName(const char* text);
    std::string GetName();
    void ReadSettings();
    void SetExperimentName(const char* file);
    int GetExperimentName(std::string& out) const;
    int GetExperimentFileName(std::string& out) const;
    int GetExperimentDirectory(std::string& out) const;
    int GetModelFileName(std::string& out) const;
    // The handles the model was bound with, and the objects they gave then
    // (null once cleared).
    int GetSimulator() const { return simulator; }
    int GetPlotManager() const { return plotManager; }
    // The name under which the time is recorded.
    const std::string& GetTimeName() const { return timeName; }
    Simulator* GetBoundSimulator() const { return boundSimulator.Get(); }
    PlotManager* GetBoundPlotManager() const { return boundPlotManager.Get(); }
    // The simulator or plot manager is being cleared, which its exports
    // refuse while the model runs (simulator/model/runuse.h): the model, idle,
    // lets go of it.
    void ForgetSimulator() { boundSimulator.Forget(); }
    void ForgetPlotManager()
    {
        ListenToPlotsOf(nullptr);
        boundPlotManager.Forget();
        if (plotManager == ownPlotManager) ownPlotManager = -1;
    }
    DataFileManager* GetDataFiles() { return dataFiles.get(); }
    RunState GetRunState() const { return static_cast<RunState>(runState.load()); }
    // How the last run ended (set before its completion is reported).
    RunEnd GetRunEnd() const { return static_cast<RunEnd>(runEnd.load()); }
    // What the last loaded model file declares (a copy, under the lock).
    ModelDescription GetDescription();
    // The same into copy, asking stopAsked every 4096 variables; false (copy
    // left empty) when it said stop.
    bool CopyDescription(ModelDescription& copy, const std::function<bool()>& stopAsked);
    CMultipleRun* GetMultipleRun() const { return multipleRun.get(); }
    void SetValuesChangedWindow(platform::HWND window) { valuesChangedWindow = window; }

    // ---- Locking helpers ----
    int TryLockIdle(platform::SingleLock& lock);
    // TryLockIdle, with the "still running" message on refusal: the lock of
    // every command that opens a dialog about the model.
    bool LockIdleOrReport(platform::SingleLock& lock);
    // A heap lock through TryLockIdle, for dialogs that hold it across
    // calls; null (nothing allocated) when refused. UnlockSimulation ends it.
    platform::SingleLock* LockIfIdle();

    // ---- Name lookup (caller holds the lock) ----
    double* FindStorage(const std::string& name);
    double* FindStorageLocked(const std::string& name);
    // While one lives, this thread's look-ups of names in the model's lists
    // go through an index built once (variables added meanwhile are indexed
    // as they come), so that binding many names stays linear in their
    // number. Removing a variable meanwhile drops the index.
    class ManyLookups {
    public:
        explicit ManyLookups(Model& model);
        ~ManyLookups();
        ManyLookups(const ManyLookups&) = delete;
        ManyLookups& operator=(const ManyLookups&) = delete;

    private:
        std::unique_ptr<VariableNameIndex> index;
    };
    Variable* FindVariable(const std::string& name, int& row, int& column, int wholeAllowed);
    Variable* FindVariableLocked(const std::string& name, int& row, int& column, int wholeAllowed);
    Variable* FindParameter(const std::string& name, int& row, int& column, int wholeAllowed);
    Variable* FindParameterLocked(const std::string& name, int& row, int& column, int wholeAllowed);
    // Appends the parameters, then the initial values, whose names all
    // contain the filter.
    void CollectParametersMatching(const std::string& filter, std::vector<Variable*>& out);
    void SplitHierarchicalName(const std::string& name, std::vector<std::string>& parts) const;
    // The newest run of the recorded variable of that name, or null.
    const class SampleArray* GetRecordedRun(const std::string& name);
    // Files an experiment refers to, for packing: only files inside the
    // experiment folder are listed.
    int CollectReferencedFiles(std::vector<std::string>& files);

    // ---- Variables ----
    int AllocateStatesAndRates(int nIndependent, int nDependent, int nAlgebraicLoop, int nConstraints);
    int AllocateDiscreteStatesAndRates(int system, int nStates);
    double* AddVariable(const char* name, char kind, int arithType, int flag, double* storage, const char* unit,
                        const char* description);
    void AddVariableStructure(VariableStructure* record);
    void AddAliasName(const char* name, const char* alias, int flag);
    void ClearModelVariables();
    void RemoveVariable(const char* name);
    void AddFavoriteByName(const char* name) { AddSelectionByName(favorites, name); }
    void AddInputProbeByName(const char* name) { AddSelectionByName(inputProbes, name); }
    void AddOutputProbeByName(const char* name) { AddSelectionByName(outputProbes, name); }
    void RemoveFromFavorites(const char* name) { RemoveFromSelection(favorites, name); }
    void RemoveFromInputProbes(const char* name);
    void RemoveFromOutputProbes(const char* name);
    // The element of the name's [r] or [r,c] suffix, else (row, col); row or
    // col -1 without a suffix: every element. New entries are also appended
    // to `added` (may be null); an element outside the variable adds nothing.
    void AddToFavorites(Variable* variable, const char* name, int row, int col, std::vector<Variable*>* added);
    void AddToInputProbes(Variable* variable, const char* name, int row, int col, std::vector<Variable*>* added);
    void AddToOutputProbes(Variable* variable, const char* name, int row, int col, std::vector<Variable*>* added);
    const std::vector<Variable*>& GetList(ListId id) const { return lists[id]; }
    const std::vector<Variable*>& GetFavorites() const { return favorites; }
    // The selection lists of the experiment: 1 favorites, 2 input probes,
    // 3 output probes; null for any other type.
    std::vector<Variable*>* SelectionList(int type);
    void SetExperimentChanged(int changed) { experimentChanged = changed; }
    int GetExperimentChanged() const { return experimentChanged; }
    // Parameter and initial-value names of the last experiment loaded that
    // the model does not have (each was logged as not found).
    void SetUnmatchedExperimentNames(int count) { unmatchedExperimentNames = count; }
    void AddUnmatchedExperimentName() { ++unmatchedExperimentNames; }
    int GetUnmatchedExperimentNames() const { return unmatchedExperimentNames; }
    // The error lines the last model or experiment load, or experiment
    // write, posted (what it refused), for a caller that has no log to read.
    void SetCommandErrors(std::vector<std::string> errors) { commandErrors = std::move(errors); }
    const std::vector<std::string>& GetCommandErrors() const { return commandErrors; }

    // ---- Variable trees of the editors (modeltrees.cpp) ----
    // A new tree rooted at a node named after the model (the caller owns
    // it); null when the lock cannot be had. With variables: the variables
    // of every list but parameters, initial values and constants, and these
    // too when withParameters; without: only these.
    std::unique_ptr<TModel> BuildVariableTree(int withVariables, int withParameters);
    // "favorites", "input probes", "output probes"; null when the list is
    // empty or the lock cannot be had.
    std::unique_ptr<TModel> BuildFavoritesTree();
    std::unique_ptr<TModel> BuildInputProbesTree();
    std::unique_ptr<TModel> BuildOutputProbesTree();
    void AddVariableToTree(TModel* root, Variable* variable);
    char GetHierarchySeparator() const { return hierarchySeparator; }
    // Recorded results of variables whose display unit changed are rescaled
    // to it, the change marks cleared and the plots redrawn (caller holds
    // the lock).
    void ApplyUnitChangesToRecordedData();

    // ---- Choosers and editors (modelcommands.cpp) ----
    // The lock is taken to build or refresh a tree and to write back, not
    // while the person works in the dialog, so that other models' runs go
    // on meanwhile.
    int ChooseParsInitsOnName(const std::string& preset, std::string& chosen, double** cell, int* rows,
                              int* columns);
    int ShowParsInits(const std::string& preset);
    int PopupVariablesDialog(const std::string& preset, std::string& chosen, double** cell, int* rows,
                             int* columns, int treeOption);
    int ShowHierarchy(const std::string& preset);
    int ChooseModelName(const std::string& preset, std::string& chosen, const std::string& secondText);
    // The only 2-D plot, or the one chosen in the plot chooser; null without
    // plots or on cancel.
    Plot* ChoosePlot();
    // Closes the plot property sheet when it shows that 2-D plot.
    void ClosePlotPropertiesFor(int plot);
    // Offers a front end's message to the model's visible modeless windows;
    // 1 when one took it.
    int CheckForDialogMessage(const platform::Message& message);
    // The run state becomes idle unless a run goes on or is stopping.
    void ResetRunStateUnlessBusy();
    // The model's kept trees (null while not built).
    TModel* GetVariableTree() const { return variableTree.get(); }
    TModel* GetParameterTree() const { return parameterTree.get(); }
    // Deletes the kept trees (their dialogs must be closed).
    void DeleteVariableTrees();

    // ---- Clearing ----
    void ClearModel(int keepBindings);
    void ClearModelData(int keepBindings);
    void ClearVariableValues();
    void BindRecordedData();
    // The start InitializeSimulatorTime made for the next run
    // (simulator/model/keptstart.h), kept after it succeeded, forgotten
    // otherwise.
    void KeepInitializedStart(Simulator& simulator) { keptStart.Keep(*this, simulator); }
    void ForgetInitializedStart() { keptStart.Forget(); }

    // ---- Plots (the plot tables' indices) ----
    // A 2-D plot of the variables whose name ends in "plot" against time.
    int CreateGraphPlot();
    // Plots of the linear-system kinds, each with one empty curve (the
    // Bode pair without one); -1 when refused.
    int CreateStepResponsePlot();
    int CreateBodePlot();
    int CreateBodeGainPlot();
    int CreateBodePhasePlot();
    int CreatePoleZeroPlot();
    int CreateNyquistPlot();
    int CreateNicholsPlot();
    // Virtual so that a model kind's own handling is reached through any
    // Model reference (the exports hold one).
    virtual void ClearGraphPlot(int plot);
    virtual void ZoomInArea(int plot, int left, int top, int right, int bottom);
    virtual void ZoomOut(int plot);
    virtual void ZoomNormal(int plot);
    virtual void DistributeCurves(int plot);
    void DrawPlot(int plot);
    int GetNthPlotId(int n);
    const std::vector<int>& GetGraphPlots() const { return graphPlots; }
    // Plots made elsewhere for this model (an experiment's plot
    // specifications) join its list of graph plots.
    void AddGraphPlots(const std::vector<int>& plots);
    // The graph and 3-D plots an experiment load made: the next load that
    // reads plots replaces them, so that loads one after another leave only
    // the plots of the last. Plots made through the exports stay.
    void AddLoadedPlots(const std::vector<int>& plots, const std::vector<int>& d3dPlots = {});
    void ClearLoadedPlots();
    // The bound plot manager tells the model of every plot it deletes, by
    // whichever member: the plot leaves the model's lists (and a 3-D plot's
    // dialog closes) before it is freed.
    void ListenToPlotsOf(PlotManager* manager);
    // Plot -1: the model's only plot.
    void AddVariableToPlot(const std::string& variable, int plot);
    // Fourier analysis of a 2-D plot's curves, with the settings asked for
    // in a dialog, into the target plot or a new one: the index of the plot
    // that shows the result, or -1.
    int DoFastFourierAnalysis(int sourcePlot, int targetPlot);
    // Resamples (or cuts) the newest run of the recorded variables with the
    // settings asked for in a dialog: 1 when done, 0 when busy, without
    // recorded time, cancelled or declined.
    int ResampleData();
    // 3-D animation plots. A new one takes over the settings of the last
    // one cleared, once.
    int CreateD3DPlot();
    void ClearD3DPlot(int plot);
    void RegisterD3DPlotWindowHandle(int plot, platform::HWND window);
    // During a run the rectangle waits for the model thread's next sample.
    void D3DPlotSetBounds(int plot, int left, int top, int right, int bottom);
    void DrawD3DPlot(int plot);
    void ActivateD3DPlot(int plot, int active);
    void D3DPlotNextCamera(int plot);
    int GetNthD3DPlotId(int n);
    const std::string& GetLastD3DPlotSettings() const { return lastD3DPlotSettings; }
    // A loaded experiment starts afresh: no closed 3D plot of the old one to
    // offer for saving, no finished run to continue.
    void ForgetForNewExperiment()
    {
        lastD3DPlotSettings.clear();
        runState = RunIdle;
    }
    // Model thread, holding the lock: a rectangle deferred during the run.
    void ApplyPendingD3DPlotBounds();
    // Holding the lock: the 3-D plot, its window and any rectangle waiting
    // for it go; its settings are not kept.
    void RemoveD3DPlotLocked(int plot);
    // The 3-D animation window (front end's thread): opened for a plot, its
    // next camera (1 when it is open and visible), closed for a plot, the
    // object it last selected (borrowed, may be gone: compared only), and
    // the front end's gestures and picks forwarded to it.
    void ShowD3DPlotProperties(D3DPlot* plot);
    int D3DDialogNextCamera();
    void CloseD3DPlotDialogFor(int plot);
    void SetD3DDialogSelection(void* object) { d3dDialogSelection = object; }
    void* GetD3DDialogSelection() const { return d3dDialogSelection; }
    void D3DPlotMoveScene(int plot, int dx, int dy, int mode, int rotate);
    void D3DPlotPick(int plot, int x, int y);

    // ---- Recorded runs ----
    // Further consumers of the output points, after the plot manager's
    // recording and the data file; refused (0) while a run goes on. The
    // recorder must stay alive until removed.
    int AddRecorder(RunRecorder* recorder);
    int RemoveRecorder(RunRecorder* recorder);
    void CreateNewRun();
    void ClearLastRun();
    void ClearLastRunUnlocked();
    // ClearLastRunUnlocked, then the plots are redrawn.
    void ClearLastRunAndRedraw();
    void ClearPreviousRuns();
    void ClearAllRuns();
    // Refused while a run is going on.
    void SetModelNotInitialized();

    // ---- Modeless windows ----
    // The model keeps the editor; an older one is closed first.
    void SetParameterEditor(std::unique_ptr<ModelEditor> editor);
    void SetVariableWindow(std::unique_ptr<ModelEditor> editor);
    ModelEditor* GetParameterEditor() const { return parameterEditor.get(); }
    ModelEditor* GetVariableWindow() const { return variableWindow.get(); }
    // The visible editors show the current values: through
    // RefreshValuesMessage when viaMessage, else directly.
    void RefreshEditors(int viaMessage);
    // Closes the editors and the plot property sheet of this model.
    virtual void CloseModelWindows();
    // Posts ModelValuesChangedMessage to the values-changed window while it
    // is still a window.
    void NotifyValuesChanged();
    // experimentChanged 1; the run state goes back to idle unless
    // keepRunStateOnChange, so that the next start initialises again.
    void MarkExperimentChanged();
    // The Run Properties sheet under the idle lock; OK marks the experiment
    // changed.
    void SimSpecsDialog();
    void SetFastMode(int on);
    int GetFastMode() const { return fastMode; }

    // ---- Run commands (caller's thread) ----
    // Each is false when the model did not take it: a command already under
    // way (queued, running, a series, a replay, or stopping) refuses another
    // with the "still running" line and never reports an end for it; one
    // taken reports its end exactly once.
    bool StartSimulation(CompletionCallback callback, platform::HWND window, unsigned message);
    bool BruteForceSimulation(CompletionCallback callback, platform::HWND window, unsigned message);
    bool AttemptRealtimeSimulation(CompletionCallback callback, platform::HWND window, unsigned message);
    bool ContinueSimulation(CompletionCallback callback, platform::HWND window, unsigned message);
    bool StartMultipleRunSimulation(CompletionCallback callback, platform::HWND window, unsigned message);
    bool OneSimulationStep(platform::HWND window, unsigned message);
    bool ReadDataFile(CompletionCallback callback, platform::HWND window, unsigned message);
    bool ReplaySimulation(CompletionCallback callback, platform::HWND window, unsigned message);
    bool ReplayRealTimeSimulation(CompletionCallback callback, platform::HWND window, unsigned message);
    // Whether a command that runs the model is under way: from its taking
    // (before the model thread has seen it) to the report of its end, a
    // series from its start to its end, and a run stepped on another thread
    // (a step response). Exports that change or free what a run uses refuse
    // meanwhile (simulator/model/runuse.h).
    bool IsRunUnderWay() const
    {
        return runUnderWay.load() || runState.load() == RunRunning || multipleRunBusy.load() != 0;
    }
    void StartMatlab();
    int StopSimulation();
    void CalculateModelOnce();
    // One whole run of a multiple run (model thread, lock held on entry and
    // return) with the checks of a single run; how it ended (a RunEnd),
    // RunEndFinished when it reached its normal end.
    int RunOnceForMultipleRun(int record, int accumulate);
    void CalculateDiscreteModelOnce(int system);
    void ExplicitEndSimulation();
    void InitializeModel();
    int InitializeSimulator();
    int IsSimulatorInitialized();
    void CopyStatesToInitials();
    // The same between two runs of a series, on the model thread, which
    // holds the lock there (the model is busy, so the export refuses).
    void CopyStatesToInitialsBetweenRuns();
    void CacheInstructions();
    void RestoreInstructions();
    int GetInWarpMode();
    void SetWarpMode(int on);
    void SetUpdateAfterNPoints(int n);

    // ---- Breakpoints, playback, units ----
    BreakPointList& BreakPoints() { return *breakPoints; }
    // Changes whenever a variable is declared, removed or cleared, so that
    // whoever keeps a Variable* found by name knows to look it up again.
    unsigned GetVariablesGeneration() const { return variablesGeneration; }
    // Null until the first real-time replay.
    AnimationPlaybackClock* GetPlaybackClock() { return playbackClock.get(); }
    UnitProxies& GetUnitProxies() { return *unitProxies; }
    // The progress bar and remaining-time text in the completion window
    // (the progress timer's procedure).
    void UpdateProgressIndicator();

    // Asks a running model to stop and waits (real ms) until its thread has
    // ended the run and the thread itself has ended; false on time-out.
    bool Shutdown(int timeoutMs);

    // ---- Older model file ----
    int LoadOldModel(const char* file);
    // True from the call of LoadOldModel (or of an experiment's load) to its
    // return (StopSimulation then ends the load).
    bool IsLoading() const { return loadState.load() != NotLoading; }
    // Whether StopSimulation asked the load going on to stop; long passes of
    // a load look every few thousand entries.
    bool LoadStopAsked() const { return loadState.load(std::memory_order_relaxed) == LoadStopRequested; }
    // Marks a load for its whole call, from before its wait for the lock, so
    // that a stop asked for at any moment ends it. A second load at once,
    // from another thread, leaves the mark to the first (and is not stopped).
    class LoadMark {
    public:
        explicit LoadMark(Model& model);
        ~LoadMark();
        LoadMark(const LoadMark&) = delete;
        LoadMark& operator=(const LoadMark&) = delete;
        // The lock is taken: false when a stop came while the load waited.
        bool BeginReading();
        // Whether a stop was asked for this load (at any moment so far).
        bool Stopped() const;

    private:
        std::atomic<int>& state;
        bool owner;
    };
    // A load that failed after it began to replace the model leaves a part
    // of a model: false until a load succeeds again.
    bool IsLoadedWhole() const { return !loadIncomplete.load(); }
    // The start commands' check: false, with a log error, for a model that
    // is not loaded whole (nothing is run or written).
    bool MayStartRun();
    // LoadOldModel under the lock it took.
    int ReadOldModelFile(const char* file);

    // Marks a long call on the caller's thread (a linearisation, a linear
    // system's frequency responses) from its entry to its return, so that
    // StopSimulation asks it to stop instead of waiting for the lock or
    // finding nothing to stop; the call looks every state or few frequencies
    // and ends without a result. Made before the call waits for the lock: a
    // stop asked for meanwhile ends the call as soon as it has the lock, and
    // whatever holds the lock is stopped as usual. A call made within a
    // marked one leaves the mark to it.
    class CallMark {
    public:
        explicit CallMark(Model& model);
        ~CallMark();
        CallMark(const CallMark&) = delete;
        CallMark& operator=(const CallMark&) = delete;
        // The call has what it waited for (the lock) and goes on: false when
        // a stop came before.
        bool Begin();
        // Whether a stop was asked for this call (at any moment so far).
        bool Stopped() const;
        // Stopped(), said at the start of each phase of the call (its name,
        // for the watcher that tests set).
        bool Look(const char* phase) const;

    private:
        Model& model;
        bool owner;
    };
    // Tests ask for a stop at a given phase of a marked call: the watcher
    // hears each phase a call names on the call's own thread (none by
    // default).
    using CallPhaseWatcher = void (*)(Model& model, const char* phase);
    static void WatchCallPhases(CallPhaseWatcher watcher);

    // Settings (from the profile "GenSimProps").
    int catchUpInRealtime = 0, maximumLagTimeMs = 0, performRealtime = 0, updateAfterNPoints = 15,
        bruteForceAlways = 0, clearVarsAtStart = 1, distributeCurvesAtEnd = 0, maxVarsToShow = 0, loop3DReplay = 0,
        progressIntervalMs = 250;
    int explicitEnd = 1;
    // 0: a change of run settings sets the run state back to idle; 1: it
    // is kept (written by the simulator dialogs).
    int keepRunStateOnChange = 0;
    int endless = 0;
    int bruteForce = 0;
    // A command that steps to the run's last step ends its log with
    // "Finished Simulation", said by EndRun before the caller hears of the
    // end: a caller that ends the process then has every line of the run.
    bool finishLineDue = false;
    int newRunPerStart = 1;

    // Counters of the current run (model thread, under the lock).
    int outputPoints = 0;
    int pointsSinceRedraw = 0;
    // The simulator's time at the last recorded point.
    double lastRecordedTime = 0.0;
    unsigned runTimeMs = 0;

    static std::string FormatRemainingTime(unsigned ms);
    static int RoundToFive(int value);

private:
    friend class OldModelReader;
    friend class ModelExternalLink;  // runs the model to a time for an outside master
    friend class LinearSystemModel;  // builds and runs its step response in its own simulator

    // SetSimulatorAndPlotManager without letting go of the own plot manager.
    int BindSimulatorAndPlotManager(int simulator, int plotManager);

    // Run-loop members (model thread, lock held).
    int CheckPreInitialize();
    int BeginRun();
    // BeginRun of a run that starts afresh.
    int BeginFreshRun();
    int InitializeRun();
    int SimulationStep();
    int SimulationStepForMultipleRun(int record, int accumulate);
    // False when the recorded runs could not take the point: the error is
    // logged and the run marked failed; the caller ends it.
    bool RecordOutputPoint();
    // After a point that could not be recorded: the run loops end the run.
    void EndRecordingRun();
    // After the step that ended the run: the point where it ended, when no
    // point was recorded there: at the finish time of a normal end (with an
    // output grid the last step's state is no grid call's result), or where
    // a stop ended it.
    void RecordFinishPoint();
    // The run that records no points: its final values pass the check of
    // recorded ones (a value infinite or NaN fails the run).
    void CheckFinishPoint();
    // The points recorded since the last drawing, drawn into the plots.
    void DrawNewPoints();
    // With the cells of RunCheckedCells, the variables are looked at one by
    // one only when a cell is NaN or infinite.
    int CheckBreakPoints(const NonFiniteScan* cells = nullptr);
    int CheckForNan(const std::vector<Variable*>& list);
    // The cells CheckBreakPoints tests after every step, gathered.
    NonFiniteScan RunCheckedCells() const;
    // Ends the run: its results, log lines and editors, then the report to
    // its caller. `settled`, when given, is the state the run is left in; it
    // is set before the report, so that a caller who hears of the end reads
    // the state the next command acts on.
    void EndRun(int settled = -1);
    // Sets runEnd from runFailed, the run state and the engine (EndRun).
    void JudgeRunEnd();
    void AddElapsedTime();
    // A run that could not begin: ends it as finished (as interrupted when
    // its set-up was stopped) and leaves the model idle.
    void AbandonRunStart();
    // A command of the model's thread that threw (memory ran out while a run
    // ended or wrote its log): the run ends as failed, its caller hears of
    // it and the lock is let go, so that nobody waits for a run that is over.
    void EndCommandAfterException(const std::exception& e) noexcept;
    // The model's own thread message handler, ended as above if it throws.
    platform::ThreadMessageHandler Guarded(std::function<void(platform::Message&)> handler);
    // Steps until the steps run out (false) or a stop is requested (true);
    // the lock is held on return either way.
    bool StepUntilStopped();
    // After the last step: in endless mode halves the run and posts a
    // continue (the end itself was reported by EndRun).
    void FinishOrContinue();
    // Rescales, distributes the curves if so set, and redraws.
    void RefreshPlots();
    // Fewer or other runs: the change on the plot manager, then the
    // numerical-values cross follows what is left.
    void ChangeRuns(void (PlotManager::*change)());
    void ReleaseRecordedTime();
    // A new data-file manager takes the old one's place among the recorders.
    void ReplaceDataFiles();
    // As LockIdleOrReport, after asking a playing replay to end; the
    // playback clock is paused under the lock.
    bool LockIdleStoppingReplay(platform::SingleLock& lock);

    // Handlers.
    void OnStartSimulation();
    void OnContinueSimulation();
    void OnRealTimeSimulation();
    void OnOneStep();
    void OnMultipleRun();
    void OnReadDataFile();
    void OnCalculateOnce(platform::Message& message);
    void OnStartMatlab();
    void OnReplay();
    void OnRealTimeReplay();
    // Completion of a replay: a posted message clears the window and
    // message, a callback stays.
    void ReportReplayCompletion();
    void StartProgressTimer();
    void StopProgressTimer();

    bool PostCommand(unsigned message, int retries, std::any payload = {});
    // Posts the command of a run command taken (runUnderWay set): a command
    // that cannot be posted is reported as ended at once.
    bool PostRunCommand(unsigned message);
    // A run command's handler: a handler that ends without reporting its
    // command's end (the lock not had, nothing to do) reports it then, unless
    // it posted the command's continuation (an endless run's next span).
    platform::ThreadMessageHandler RunHandler(std::function<void()> handler);
    bool continuationPosted = false;
    // Set while a run command is under way (IsRunUnderWay); cleared as its
    // end is reported, before the caller hears of it, so that the caller may
    // start the next run from its completion callback.
    std::atomic<bool> runUnderWay{false};
    // A stop asked while a command was under way but not running (not yet
    // begun, between an endless run's spans): its handler ends it at once.
    std::atomic<bool> stopBeforeBegin{false};
    // After a report: the target is cleared unless a new command (given from
    // the report's callback or from another thread) already has its own.
    void ClearReportedCompletionTarget();
    // A run command taken: its target stored and the command under way, in
    // one step against the report of the command before (ReportCompletion).
    void TakeCommand(CompletionCallback callback, platform::HWND window, unsigned message);
    // The "still running" refusal of a run command; false.
    bool RefuseRunCommand();
    // A run (or a run command not yet ended) goes on for any thread but the
    // model's own (its completion callback).
    bool BusyForOthers() const;
    void StoreCompletionTarget(CompletionCallback callback, platform::HWND window, unsigned message);
    void ReportCompletion(int stopped);
    std::atomic<unsigned long> completionsReported{0};
    void ClearCompletionTarget();
    // Tells the caller at once that the command is complete (not stopped).
    void CompleteAtOnce(CompletionCallback callback, platform::HWND window, unsigned message);
    // With an explicit end, a model that fails its pre-initialisation
    // finishes here: the lock is released and completion reported (true).
    bool FinishedBeforeStart(platform::SingleLock& lock);
    bool HasExternalVariables() const;
    // The lock (5000 ms); a playing replay is asked to stop first unless
    // keepReplay (the real-time replay's own command).
    int StartPrologue(platform::SingleLock& lock, bool keepReplay = false);
    // The rest of a run command's start: refused while a run goes on;
    // bruteForce takes setBruteForce unless that is -1; the completion
    // target is kept, and with checkStart a model that fails its
    // pre-initialisation finishes here. True when the command is to be
    // posted.
    bool AcceptRunCommand(platform::SingleLock& lock, CompletionCallback callback, platform::HWND window,
                          unsigned message, int setBruteForce = -1, bool checkStart = true);

    std::vector<Variable*>* ListOfKind(char kind, double** base, long* baseSize);
    Variable* FindInList(const std::vector<Variable*>& list, const std::string& name, int& row, int& column,
                         int wholeAllowed, bool& found);
    double* FindStorageInList(const std::vector<Variable*>& list, const std::string& name);
    void MakeTimeVariable();
    void AddSelectionByName(std::vector<Variable*>& list, const char* name);
    void AddToSelection(std::vector<Variable*>& list, Variable* variable, const std::string& name, int row, int col);
    void RemoveFromSelection(std::vector<Variable*>& list, const char* name);
    void AddToSelectionLocked(std::vector<Variable*>& list, Variable* variable, const char* name, int row, int col,
                              std::vector<Variable*>* added);
    void FreeOldFormatStorage();
    // Whatever points at a variable that is about to be deleted lets go of
    // it: selection entries of its cells are dropped, recorded variables
    // bound to them unbound (a later binding finds the name again).
    void ForgetVariable(const Variable* variable);

    platform::SingleLock lock_;  // the model thread's hold on the global lock
    std::atomic<int> runState{RunIdle};
    // A model or experiment file being loaded: waiting for the lock, then
    // read under it; and whether StopSimulation asked to stop it, at any of
    // these moments.
    enum LoadState { NotLoading, LoadWaiting, Loading, LoadStopRequested };
    std::atomic<int> loadState{NotLoading};
    std::atomic<bool> loadIncomplete{false};
    // A fresh run's set-up (BeginRun outside a multiple run), which holds
    // the lock until the first point is recorded; and whether StopSimulation
    // asked to stop it meanwhile.
    enum SetUpState { NotSettingUp, SettingUp, SetUpStopRequested };
    std::atomic<int> setUpState{NotSettingUp};
    // Whether a stop was asked for during the set-up going on (false
    // outside one): its long passes look every few thousand variables.
    bool SetUpStopAsked() const { return setUpState.load(std::memory_order_relaxed) == SetUpStopRequested; }
    // Asks a set-up going on to stop; false when none goes on.
    bool StopSetUp();
    // A long call marked by a CallMark: waiting for the lock, going on, and
    // whether StopSimulation asked it to stop while it waited or after.
    enum CallState { NotCalling, CallWaiting, Calling, CallWaitingStopRequested, CallStopRequested };
    std::atomic<int> callState{NotCalling};
    // Asks a marked call to stop: what it found (no call, one still waiting
    // for the lock, one going on).
    enum CallStopAnswer { NoCallToStop, StoppedWaitingCall, StoppedCall };
    CallStopAnswer StopCall();
    // Whether a stop was asked for the marked call going on (false outside
    // one): a run made within the call (a step response) ends with it.
    bool CallStopAsked() const { return callState.load(std::memory_order_relaxed) == CallStopRequested; }
    // The last BeginRun failed because its set-up was stopped (model
    // thread, under the lock).
    bool setUpStopped = false;
    // A continued run's finish time, given back to the simulator when the
    // continued span ends (before its caller hears of the end); NaN when
    // none is owed (model thread, under the lock).
    double finishTimeOwed = std::numeric_limits<double>::quiet_NaN();
    void GiveBackFinishTime();
    std::atomic<int> runEnd{RunEndNone};
    // An error the engine does not know about ends this run (the start
    // failed, a value became infinite or NaN); cleared by JudgeRunEnd.
    int runFailed = 0;
    ModelDescription description;
    std::atomic<int> multipleRunBusy{0};
    int refreshPlotsAtRunEdges = 1;
    unsigned runStartTick = 0;
    int multipleRunTimeMs = 0;
    int fastMode = 0;

    // The settings text of the last cleared 3-D plot ("D3DPlot ...").
    std::string lastD3DPlotSettings;
    void* d3dDialogSelection = nullptr;
    // A 3-D window's rectangle that arrived during a run; the mutex only
    // keeps the four numbers together (the global lock is not taken).
    std::mutex pendingBoundsMutex;
    int pendingBoundsSet = 0;
    int pendingBoundsPlot = -1;
    int pendingBoundsLeft = 0, pendingBoundsTop = 0, pendingBoundsRight = 0, pendingBoundsBottom = 0;

    std::unique_ptr<CMultipleRun> multipleRun;
    std::unique_ptr<DataFileManager> dataFiles;

    char hierarchySeparator = '\\';
    std::string name;
    std::string modelFile;
    std::string experimentFile;
    int experimentChanged = 0;
    int unmatchedExperimentNames = 0;
    std::vector<std::string> commandErrors;
    std::string timeName = "time";

    std::vector<Variable*> lists[ListCount];
    std::vector<Variable*> favorites, inputProbes, outputProbes;

    // Storage bases of the kinds that can be declared without storage, with
    // the number of cells behind each.
    double* initialStateBase = nullptr;
    long initialStateSize = 0;
    double* bases[ListCount] = {};
    long baseSizes[ListCount] = {};
    // Storage of the older model format (owned).
    std::vector<std::unique_ptr<double[]>> oldFormatArrays;
    std::vector<std::unique_ptr<double>> oldFormatConstants;

    // The handles, for callers that ask for them; the run works on the
    // bound objects. Both change only through SetSimulatorAndPlotManager.
    int simulator = -1;
    int plotManager = -1;
    int ownPlotManager = -1;
    BoundObject<Simulator> boundSimulator;
    BoundObject<PlotManager> boundPlotManager;
    KeptStart keptStart;
    // The plot manager's recorded variables as a recorder.
    class PlotRecorder final : public RunRecorder {
    public:
        explicit PlotRecorder(const BoundObject<PlotManager>& plots) : plots_(plots) {}
        void RecordPoint() override;
        // Whether the last point could not be recorded (no memory left for
        // the recorded runs).
        bool Refused() const { return refused_; }

    private:
        const BoundObject<PlotManager>& plots_;
        bool refused_ = false;
    };
    PlotRecorder plotRecorder{boundPlotManager};
    std::vector<RunRecorder*> recorders;
    std::vector<int> graphPlots;  // not owned
    std::vector<int> loadedPlots;
    std::vector<int> loadedD3DPlots;
    // The plot manager whose removals the model hears; null once it went.
    PlotManager* listenedPlotManager = nullptr;
    void OnPlotRemoved(const Plot* plot);
    int discreteSystem = -1;

    // The target of the command's end (written by the caller taking a
    // command, read and cleared by the model's thread reporting the end of
    // the one before): under targetMutex.
    std::mutex targetMutex;
    CompletionCallback completionCallback = nullptr;
    platform::HWND notifyWindow = 0;
    unsigned notifyMessage = 0;
    platform::HWND valuesChangedWindow = 0;

    std::unique_ptr<BreakPointList> breakPoints;
    std::unique_ptr<AnimationPlaybackClock> playbackClock;
    std::unique_ptr<UnitProxies> unitProxies;
    std::unique_ptr<ModelEditor> parameterEditor, variableWindow;
    // Shared with a modal chooser that shows one, so that closing the
    // model's windows from another thread cannot free it under the dialog.
    std::shared_ptr<TModel> variableTree, parameterTree;
    // The kept tree, refreshed, or a new one; null when refused.
    std::shared_ptr<TModel> PrepareTree(std::shared_ptr<TModel>& tree, int withVariables, int withParameters);
    std::unique_ptr<TModel> BuildSelectionTree(const std::vector<Variable*>& list, const char* rootName, int kind);
    unsigned variablesGeneration = 0;
    int progressTimerSet = 0;
    platform::HWND progressTimerWindow = 0;
};

// A heap lock on the simulation mutex after a wait of up to 5000 ms; null
// (nothing allocated) when not obtained.
platform::SingleLock* LockSimulation();
// Unlocks and deletes a heap lock of LockSimulation or Model::LockIfIdle.
void UnlockSimulation(platform::SingleLock* lock);

// Model table helpers.
int ModelTableIndexOf(const Model* model);
int ModelIndexOfSimulator(int simulator);
// The live model other than `except` bound to the simulator, or null.
Model* ModelBoundToSimulator(const Simulator* simulator, const Model* except);
// A simulator serves one model at a time: true, with a log error, when
// another model than `except` is bound to it.
bool RefuseSharedSimulator(const Simulator* simulator, const Model* except);
// Installs the listeners that unbind models from a cleared simulator or
// plot manager.
void InstallModelSimulatorListener();
