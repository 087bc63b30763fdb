#pragma once
// DynamicSystem: the base of the systems that hold a model's equations. It
// owns the dynamic list, the state vectors and the state segments through
// which S-function libraries get room in the vectors.

#include "mycarray.h"

class Instruction;
class Simulator;
class InstructionList;
class SteadyStateDetector;

// One part of the state vectors. A discrete system uses the first three
// fields only; the continuous system uses them all.
struct StateSegment {
    double* states = nullptr;
    double* rates = nullptr;
    int stateCount = 0;
    double* dependentStates = nullptr;
    double* dependentRates = nullptr;
    double* algebraicLoopIn = nullptr;
    double* algebraicLoopOut = nullptr;
    double* constraintIn = nullptr;
    double* constraintOut = nullptr;
    int dependentStateCount = 0;
    int algebraicLoopCount = 0;
    int constraintCount = 0;
};

class DynamicSystem {
public:
    MyCArray<StateSegment*> segments;  // owned; segment 0 is the model's own part
    Simulator* simulator;
    InstructionList* dynamicList;      // owned
    // The vectors in kernel order; each has one spare entry after stateCount.
    double* states = nullptr;
    double* rates = nullptr;           // a discrete system: the new states
    double* initialStates = nullptr;
    double* previousStates = nullptr;
    int stateCount = 0;
    // One per state while the steady-state analysis is on; the analysis
    // creates and releases them.
    MyCArray<SteadyStateDetector*> detectors;
    // The buffers sized by AllocateStatesAndRates; the model's cells.
    double* ownStates = nullptr;
    double* ownRates = nullptr;
    double* ownInitialStates = nullptr;
    double* ownPreviousStates = nullptr;
    int ownStateCount = 0;

    explicit DynamicSystem(Simulator* simulator);
    DynamicSystem(const DynamicSystem&) = delete;
    DynamicSystem& operator=(const DynamicSystem&) = delete;
    virtual ~DynamicSystem();

    // Sizes the own buffers to n states (each n + 1 long, zeroed) after
    // freeing everything the system allocated.
    int AllocateStatesAndRates(int n);

    virtual void ClearInstructions();
    virtual Instruction* AddInstruction(const char* mnemonic, double* p, double* q, double* r);
    virtual StateSegment* NewStateSegment();
    virtual StateSegment* GetStateSegment(int index);
    virtual void CompileInstructions();
    virtual void AllocateStateVectors();
    virtual void RatesFromSegments();
    virtual void StatesToSegments();
    virtual void FreeStateSegments();
    virtual void PrepareRun();
    virtual void InitialCondsToStates() = 0;
    virtual void CondsToInitialValues() = 0;
    virtual void CalcDynamic();
    virtual void CalculateOnce();
    virtual void RememberState();
    virtual void AnalyzeSteadyState();
    // 1 when every detector judges its signal settled (none: settled).
    int IsSteadyState(double relativeTolerance, double absoluteTolerance);
    virtual void CacheInstructions();
    virtual void RestoreInstructions();

protected:
    // Frees the own buffers, the packed vectors and the segments.
    void FreeVectors();
    // Replaces the packed state, rate and previous-state vectors with new
    // ones of n entries; the own buffers stay allocated as the model's cells.
    void NewPackedVectors(int n);
};

