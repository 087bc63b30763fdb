#pragma once
// Simulator: the run-control object of one simulation. It owns what a
// compiled model becomes inside the engine (systems, instruction lists,
// registries) and keeps the run settings and the run state.
//
// The class is exported and the simulator library is built from this same
// declaration, so the field order is part of the interface. Fields are public:
// instructions and systems read and write the run state directly.
//
// The class has no virtual operations; everything runs on the calling thread.
// Its members hand their work to internal classes with one job each (the
// run's start and loop in run/, event location and firing in events/, the
// discrete-system table in systems/, ...), which act on these fields.

#include <atomic>
#include <cstdint>
#include <istream>
#include <ostream>

#include "kernel/export.h"
#include "kernel/run/initializedstart.h"
#include "mycarray.h"
#include "mycstring.h"

class Instruction;
class UserDllList;
class MatlabBridge;
class IntegrationMethod;
class ContinuousSystem;
class DiscreteSystem;
class SimulatorConstraintSolver;

// The registries and run scalars put aside while a temporary model runs in
// place of the handed-over one.
struct SimulatorRunCache {
    MyCArray<Instruction*> stateEvents;
    MyCArray<Instruction*> timeEvents;
    MyCArray<Instruction*> holds;
    MyCArray<Instruction*> delays;
    MyCArray<Instruction*> timeDelays;
    MyCArray<Instruction*> dllInstructions;
    MyCArray<Instruction*> matlabInstructions;
    MyCArray<Instruction*> randomInstructions;
    double time = 0.0;
    int timeDelayUpdatePending = 0;
    int delayUpdatePending = 0;
    int hasEvents = 0;
    double startTime = 0.0;
    double finishTime = 0.0;
    int stopRequested = 0;
    int initializing = 0;
    int initialCalculation = 0;
    int eventPending = 0;
    int resetPending = 0;
    int preInitialized = 0;
    double rememberedTime = 0.0;
};

class KVX_KERNEL_API Simulator {
public:
    // The engine's output functions take one text and return nothing.
    using MessageFunction = void (*)(const char*);

    int everythingOk = 1;
    // Set by a run error (RunError): a pass of a list ended before its end,
    // so the values of the point it evaluated are no whole row; the run ends
    // there and records no row of that point. Cleared at a run's start.
    int evaluationFailed = 0;
    int majorStepsRequired = 0;
    int timeDelayUpdatePending = 0;
    int delayUpdatePending = 0;
    int hasEvents = 0;
    double eventEpsilon = 1e-6;
    // Registries: instructions make themselves known here when they are
    // created. The arrays own their buffers, never the instructions.
    MyCArray<Instruction*> stateEvents;
    MyCArray<Instruction*> timeEvents;
    MyCArray<Instruction*> crossedEvents;
    MyCArray<Instruction*> holds;
    MyCArray<Instruction*> delays;
    MyCArray<Instruction*> timeDelays;
    MyCArray<Instruction*> dllInstructions;
    MyCArray<Instruction*> matlabInstructions;
    MyCArray<Instruction*> pendingResets;
    MyCArray<Instruction*> randomInstructions;
    SimulatorRunCache runCache;
    UserDllList* userDlls = nullptr;             // owned
    MatlabBridge* matlabBridge = nullptr;        // owned, created on first use
    IntegrationMethod* integrationMethod = nullptr;  // not owned
    ContinuousSystem* continuousSystem = nullptr;    // owned
    MyCArray<DiscreteSystem*> discreteSystems;
    MyCArray<DiscreteSystem*> discreteSystemCache;
    MyCArray<DiscreteSystem*> sampledSystems;
    SimulatorConstraintSolver* constraintSolver = nullptr;  // owned, created by the first constraint
    MyCString experimentName;
    int warp = 0;
    double startTime = 0.0;
    double finishTime = 10.0;
    double time = 0.0;
    // Set by StopSimulation from the caller's thread while a step may run.
    std::atomic<int> stopRequested{0};
    // How many callers wait to stop the run between two calls of the run
    // loop (the model's stop takes the lock the caller of the loop holds):
    // while any does, a call that steps on to its next output point returns
    // after the step it is on, and a table file's read-ahead gives up. Counted
    // by those callers (and by a stop of a model's run set-up until the
    // set-up ends), never reset here.
    std::atomic<int> stopWaiters{0};
    int initializing = 1;
    int initialCalculation = 1;
    int steadyStateAnalysis = 0;
    int randomSeeded = 0;
    int eventPending = 0;
    int resetPending = 0;
    int inMultipleRun = 0;
    int discreteSectionCount = 0;
    int majorStep = 1;
    int preInitialized = 0;
    double rememberedTime = 0.0;
    int stepCount = 0;
    int outputAfterEach = 0;
    double outputAfterEachTime = 0.1;
    int explicitEndSimulation = 0;
    // Passes of any of the simulator's lists, ever (InstructionList::Execute).
    std::uint64_t listPasses = 0;
    // The start the last successful Initialize left (run/initializedstart.h);
    // kept only while initializedStartKept is 1.
    InitializedStart initializedStart;
    int initializedStartKept = 0;

    Simulator();
    ~Simulator();
    Simulator(const Simulator&) = delete;
    Simulator& operator=(const Simulator&) = delete;

    // Settings.
    void SetIntegrationMethod(IntegrationMethod* method);
    IntegrationMethod* GetIntegrationMethod() { return integrationMethod; }
    void GetIntegrationMethodName(MyCString& name);
    void SetStartTime(double t) { startTime = t; }
    void SetFinishTime(double t) { finishTime = t; }
    void SetExperimentName(MyCString& name);
    void GetExperimentName(MyCString& name);
    int GetWarp() { return warp; }
    // Warp mode: the lists run as compiled machine code (kernel/warp).
    // SetWarp stores the flag and, when on, compiles every list of the
    // continuous system and the dynamic list of every discrete system;
    // InitializeWarp compiles them whatever the flag. All three clear the
    // pending floating-point exception flags.
    void SetWarp(int on);
    void InitializeWarp();
    void TerminateWarp();
    void SetSteadyStateAnalysis(int on) { steadyStateAnalysis = on; }
    int GetSteadyStateAnalysis() { return steadyStateAnalysis; }
    void SetExplicitEndSimulation(int on);
    // Other than 1 also ends the user libraries (outside a series of runs
    // they are unloaded after each run).
    void SetInMultipleRun(int on);
    void SetAlgebraicTolerance(double tolerance);
    double GetAlgebraicTolerance();
    SimulatorConstraintSolver* GetConstraintSolver() { return constraintSolver; }

    // Model hand-over.
    int AllocateStatesAndRates(int independent, int dependent, int algebraicLoop, int constraints);
    Instruction* AddInitInstruction(const char* mnemonic, double* p, double* q, double* r);
    Instruction* AddStaticInstruction(const char* mnemonic, double* p, double* q, double* r);
    Instruction* AddInputInstruction(const char* mnemonic, double* p, double* q, double* r);
    Instruction* AddDynamicInstruction(const char* mnemonic, double* p, double* q, double* r);
    Instruction* AddOutputInstruction(const char* mnemonic, double* p, double* q, double* r);
    Instruction* AddExitInstruction(const char* mnemonic, double* p, double* q, double* r);
    Instruction* AddAlgebraicInstruction(const char* mnemonic, double* p, double* q, double* r);
    void AddConstraintInstruction(double* p, double* q, double* r);
    void ClearInstructions();
    void ClearAlgebraicInstructions();
    int HasAlgebraicRelations();
    int IntMethodCanHandleAlgebraicRelations();
    // Puts the model aside while a temporary one runs, and brings it back.
    void CacheInstructions();
    void RestoreInstructions();

    // Discrete systems. A bad index (negative, beyond the slots, or an empty
    // slot) is reported on the error output and changes nothing.
    int CreateDiscreteSystem(MyCString& name, int triggered);
    void DeleteDiscreteSystem(int index);
    int GetDiscreteIndexFromName(MyCString& name);
    int GetNameFromDiscreteIndex(int index, MyCString& name);
    int AllocateDiscreteStatesAndRates(int index, int n);
    Instruction* AddDiscreteInstruction(int index, const char* mnemonic, double* p, double* q, double* r);
    double* GetDiscreteStates(int index);
    double* GetDiscreteRates(int index);
    double* GetInitialDiscreteStates(int index);
    int GetRealNrDiscreteStates(int index);
    void SetDiscreteTimeInterval(int index, double interval);
    double* GetDiscreteTimeInterval(int index);
    void TransferDiscreteSystemsToCache();
    void ClearDiscreteSystemsCache();
    MyCArray<DiscreteSystem*>* GetDiscreteSystems() { return &discreteSystems; }
    int CalculateDiscreteModelOnce(int index);
    void TriggerDiscreteSystem(int index);

    // Run control.
    int PreInitialize();
    int Initialize();
    int Initialize(double start, double finish);
    // Whether the last Initialize succeeded and its start stands as it left
    // it (nothing run or changed since): a run starting now may take it as
    // its own instead of initialising again.
    int InitializationStands();
    void SetNotInitialized();
    int InitialModelCalculation(int reinitialize);
    void InitialCondsToStates();
    void CondsToInitialValues();
    // One output step: 1 to go on, 0 when the run ended or failed.
    int OneSimulationStep();
    int TakeStep();
    int OneNormalSimulationStep();
    int FinishTimeReached();
    int OneWarpSimulationStep();
    int CalculateOnce(int inputsOnly);
    void CalcInit();
    void CalcStatic();
    void CalcInput();
    void CalcDynamic();
    void CalcOutput();
    void CalcExit();
    void RememberState();
    void SetBackRememberedState();
    // Values the model reads were set from outside between two steps (the
    // inputs of an external master): the method starts its next step afresh
    // from the point reached, as after an event, so that no rates or history
    // computed with the old values carry over into it.
    void InputsChangedBetweenSteps();
    void TerminateSimulation();
    void AddTimeToFinishTime(double extra);
    void StopSimulation() { stopRequested = 1; }
    int IsEverythingOk() { return everythingOk; }
    double GetLastStepSize();
    int GetNumberOfStepsTaken();
    void GetResultsDescription(MyCString& text);

    // State vectors of the continuous system: kernel order (GetReal...) and
    // the model's own order (GetKorvex...).
    double* GetRealStates();
    double* GetRealRates();
    double* GetRealPreviousStates();
    double* GetRealInitialStates();
    double* GetRealIndepStates();
    double* GetRealIndepRates();
    double* GetRealDepStates();
    double* GetRealDepRates();
    double* GetRealAlgLoopIn();
    double* GetRealAlgLoopOut();
    double* GetRealConstraintIn();
    double* GetRealConstraintOut();
    int GetRealNrIndStates();
    int GetRealNrDepStates();
    int GetRealNrAlgLoop();
    int GetRealNrConstraints();
    double* GetKorvexInitialStates();
    double* GetKorvexIndepStates();
    double* GetKorvexIndepRates();
    double* GetKorvexDepStates();
    double* GetKorvexDepRates();
    double* GetKorvexAlgLoopIn();
    double* GetKorvexAlgLoopOut();
    double* GetKorvexConstraintIn();
    double* GetKorvexConstraintOut();

    // Run settings in the experiment text.
    int WriteExperimentData(std::ostream& out, double version);
    void WriteExperimentStrings(MyCArray<MyCString*>& strings);
    void PreReadExperimentActions();
    // 1 when the line is one of the Simulator's (it may read the rest of a
    // discrete-system block from the stream), 0 otherwise.
    int InterpretExperimentString(std::istream& in, const char* line);
    // The same, a refusal said in `refused` with the number of lines after
    // `line` it stands on (RunSettingsText::Interpret).
    int InterpretExperimentString(std::istream& in, const char* line, std::string& refused, long& refusedOffset);
    int ReadExperimentData(std::istream& in);

    // Used by instructions and systems.
    void UpdateDelayInstructions();
    void UpdateTimeDelayInstructions();
    void AnalyzeSteadyState();
    // Seeds the C library's generator once per run; 0 takes the clock.
    void SeedRandomGenerator(int seed);
    void RegisterRandomInstruction(Instruction* instruction);
    void RegisterMatlabInstruction(Instruction* instruction);
    MatlabBridge* GetMatlabBridge() { return matlabBridge; }
    // The MATLAB connection (matlab/matlabconnection.cpp). Create gives 1
    // when a connected bridge exists afterwards; a failed one is deleted.
    // Release drops one reference, the last one disconnects. The others
    // connect first when there is no connected bridge (0 when that fails).
    int CreateMatlabConnection();
    void ReleaseMatlabConnection();
    int SendValueToMatlab(const char* name, double* values, int rows, int cols);
    int GetValueFromMatlab(const char* name, double* values, int rows, int cols, int element);
    int MatlabExecute(const char* command);

    // Messages: one text, or a null-terminated array of texts that is joined
    // into one text, each line followed by "\r\n". The outputs are shared by
    // every Simulator of the process.
    static void ShowMessage(const char* text);
    static void ShowMessage(const char* const* texts);
    static void ShowWarningMessage(const char* text);
    static void ShowWarningMessage(const char* const* texts);
    static void ShowErrorMessage(const char* text);
    static void ShowErrorMessage(const char* const* texts);
    static void SetMessageFunction(MessageFunction function);
    static void SetWarningMessageFunction(MessageFunction function);
    // Also becomes the error output of the matrix type.
    static void SetErrorMessageFunction(MessageFunction function);

    // Event handling, constrained steps and the steady-state analysis.
    int LocateEventCrossing();
    int FirePendingEvents();
    int TakeConstrainedStep();
};
