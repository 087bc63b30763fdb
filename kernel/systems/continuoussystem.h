#pragma once
// ContinuousSystem: the main system of a Simulator. It holds the lists the
// front end fills and the vectors the integration methods work on, and it
// solves algebraic loops when the integration method cannot.
//
// Packed state vector: [independent states | nDep places | loop inputs |
// constraint inputs]; packed rate vector: [nIndep places | dependent rates |
// unused]. Independent rates, dependent states, loop outputs and constraint
// residuals have buffers of their own. Model order is what the front end
// sized and the instructions point at; kernel order adds the parts of the
// S-functions after the model's part of each kind.

#include <vector>

#include "kernel/run/chatterwatch.h"
#include "kernel/run/runawaywatch.h"
#include "kernel/run/stepprogress.h"
#include "kernel/systems/continuousproblem.h"
#include "kernel/systems/dynamicsystem.h"

class Instruction;
class IntegrationMethod;

class ContinuousSystem : public DynamicSystem {
public:
    IntegrationMethod* integrationMethod = nullptr;  // not owned
    double algebraicTolerance = 1e-7;
    int loopWorkSize = 0;
    int loopInfo = 0;
    int loopFailed = 0;  // a failure was reported (set by the solve, cleared by the run loop)
    // An intermediate evaluation's loop could not be closed (its failure is
    // not reported; a method that can reject the trial step asks for it).
    int trialLoopFailed = 0;
    // Counts the runs started, so that what is said once per run (a "warn")
    // is said once however often the start evaluates the model.
    unsigned runSerial = 0;
    int stepRejected = 0;  // the method's step must not count (set through the problem, cleared by the run loop)
    // The run loop's last step was taken back (a failed loop, a table look-up
    // that gave up for a stop): the time and states are the step's start
    // again, the model's other values those of the point given up, which no
    // row may show. Cleared as the next step begins.
    int stepTakenBack = 0;
    double* loopWork = nullptr;
    double* loopResiduals = nullptr;
    // The loop inputs a solve starts from, the sizes its tolerance is
    // measured against when the hybrid solver stalls; pivots of the
    // corrections then made.
    std::vector<double> loopStart;
    std::vector<int> loopPivots;
    InstructionList* initList;
    InstructionList* staticList;
    InstructionList* inputList;
    InstructionList* outputList;
    InstructionList* exitList;
    InstructionList* algebraicList;
    int hasAlgebraicList = 0;
    int kernelSolvesLoop = 1;
    int steadyStateInstructionsInserted = 0;
    double savedTime = 0.0;
    // Kernel order.
    double* indepStates = nullptr;
    double* indepRates = nullptr;
    double* depStates = nullptr;
    double* depRates = nullptr;
    double* algLoopIn = nullptr;
    double* algLoopOut = nullptr;
    double* constraintIn = nullptr;
    double* constraintOut = nullptr;
    double* loopUnknowns = nullptr;
    int nIndep = 0;
    int nDep = 0;
    int nAlgLoop = 0;
    int nConstraints = 0;
    // Model order.
    double* modelIndepStates = nullptr;
    double* modelIndepRates = nullptr;
    double* modelDepStates = nullptr;
    double* modelDepRates = nullptr;
    double* modelAlgLoopIn = nullptr;
    double* modelAlgLoopOut = nullptr;
    double* modelConstraintIn = nullptr;
    double* modelConstraintOut = nullptr;
    int modelIndep = 0;
    int modelDep = 0;
    int modelAlgLoop = 0;
    int modelConstraints = 0;
    // This system, with its Simulator's run state, as the problem its
    // integration method advances; the Simulator hands it to the method.
    ContinuousProblem problem;

    explicit ContinuousSystem(Simulator* simulator);
    ~ContinuousSystem() override;

    int AllocateStatesAndRates(int nIndep, int nDep, int nAlgLoop, int nConstraints);
    // Room for one S-function; the index of its segment, -1 when none.
    int AddStateSegment(int nIndep, int nDep, int nAlgLoop, int nConstraints);
    void ClearAlgebraicInstructions();

    void ClearInstructions() override;
    StateSegment* NewStateSegment() override;
    void CompileInstructions() override;
    void AllocateStateVectors() override;
    void RatesFromSegments() override;
    void StatesToSegments() override;
    void FreeStateSegments() override;
    void InitialCondsToStates() override;
    void CondsToInitialValues() override;
    void CalcDynamic() override;
    void CalculateOnce() override;
    void RememberState() override;
    void AnalyzeSteadyState() override;
    void CacheInstructions() override;
    void RestoreInstructions() override;

    int InitialModelCalculation(int reinitialize);
    void ZeroVectors();
    // The residual handed to the loop solver: x into the loop inputs, the
    // model once, residual = output - input. 1 to go on.
    int AlgebraicLoopResidual(const double* x, double* residuals);
    // Closes the algebraic loop; 1 when solved (or nothing to solve).
    // Failures on major steps are reported and stop the run.
    int SolveAlgebraicLoop();
    // The time, states and rates at the start of a method's step, and the
    // way back to them when the step fails.
    void KeepStepStart();
    void ReturnToStepStart();
    // The input list of a step, before the method takes it; true when it
    // changed a cell it writes (a step input switching, a table read at the
    // time), so that rates evaluated before it are stale.
    bool CalcStepInputs();
    // The rates at the step's start again, with the inputs just computed
    // (an intermediate evaluation: nothing is sampled or drawn as at the
    // end of a step).
    void RefreshStepStartRates();
    // Whether the run's events accumulate at one time, whether a rate
    // chatters and whether a state runs away (kept by the run loop).
    kernel::ProgressWatch progress;
    kernel::ChatterWatch chatter;
    kernel::RunawayWatch runaway;
    // The state events of the firing going on (the run loop's, kept for
    // their room).
    std::vector<int> firingEvents;
    // Whether the method of the run chooses its steps, found out once per
    // method (the run loop asks at every step; RunStart clears it).
    const IntegrationMethod* stepKindOf = nullptr;
    bool methodChoosesSteps = false;

private:
    // The cells the input list writes and their values before its last pass.
    std::vector<double*> inputCells;
    std::vector<double> inputValues;
    std::vector<Instruction*> inputItems;  // the items they were found in
    double stepStartTime = 0.0;
    std::vector<double> stepStartStates;  // packed states, then packed rates, then independent rates

    void FreeKernelBuffers();
    void FreeModelBuffers();
    void FreeLoopBuffers();
    void UseModelVectorsAsKernelVectors();
};
