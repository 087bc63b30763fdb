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

#include "kernel/export.h"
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
    int stopRequested = 0;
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

    Simulator();
    ~Simulator();
    Simulator(const Simulator&) = delete;
    Simulator& operator=(const Simulator&) = delete;

    // Settings.
    IntegrationMethod* GetIntegrationMethod() { return integrationMethod; }
    void SetStartTime(double t) { startTime = t; }
    void SetFinishTime(double t) { finishTime = t; }
    void SetExperimentName(MyCString& name);
    void GetExperimentName(MyCString& name);
    int GetWarp() { return warp; }
    void SetSteadyStateAnalysis(int on) { steadyStateAnalysis = on; }
    int GetSteadyStateAnalysis() { return steadyStateAnalysis; }
    void SetExplicitEndSimulation(int on);
    SimulatorConstraintSolver* GetConstraintSolver() { return constraintSolver; }

    // Model hand-over.
    void AddConstraintInstruction(double* p, double* q, double* r);

    // Run control.
    void SetNotInitialized();
    void StopSimulation() { stopRequested = 1; }
    int IsEverythingOk() { return everythingOk; }

    // Used by instructions and systems.
    void AnalyzeSteadyState();
    void RegisterRandomInstruction(Instruction* instruction);
    void RegisterMatlabInstruction(Instruction* instruction);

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
};
