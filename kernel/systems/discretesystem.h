#pragma once
// DiscreteSystem: a sampled (or triggered) part of a model with its own
// list, states, sample time and delays, hold instructions, name and order.
// Its list computes, from the states, the outputs and the new states
// (`rates`); a sample makes the new states current and runs the list.

#include "kernel/systems/dynamicsystem.h"
#include "mycstring.h"

class Random;

class DiscreteSystem : public DynamicSystem {
public:
    double sampleTime = 1.0;  // 0 or less: never sampled
    double initialSampleTimeDelay = 0.0;
    double fixedSampleTimeDelay = 0.0;
    double variableTimeDelayMin = 0.0;
    double variableTimeDelayMax = 0.0;
    double variableTimeDelayMean = 0.0;
    double variableTimeDelayDeviation = 0.0;
    int useVariableTimeDelay = 0;
    int uniformTimeDelay = 0;
    int useGlobalTime = 1;
    double holdTimeDelay = 0.0;
    int actionOnSampleMissed = 0;  // stored with the experiment only
    double nextSampleTime = 0.0;
    double nextHoldTime = 0.0;
    Random* delayGenerator = nullptr;  // owned while variable delays are on
    int timeEventsAdded = 0;
    int sampleCount = 1;  // the number of the next sample
    int triggered;
    int triggerPending = 0;
    MyCArray<Instruction*> holdList;        // owned
    MyCArray<Instruction*> cachedHoldList;  // owned
    int orderNumber = 0;
    MyCString name;

    DiscreteSystem(Simulator* simulator, const MyCString& name, int triggered);
    ~DiscreteSystem() override;

    void ClearInstructions() override;
    Instruction* AddInstruction(const char* mnemonic, double* p, double* q, double* r) override;
    void PrepareRun() override;
    void InitialCondsToStates() override;
    void CondsToInitialValues() override;
    void CacheInstructions() override;
    void RestoreInstructions() override;

    virtual void SampleHit();
    virtual void Trigger();
    virtual int IsTriggered();
    virtual void GetName(MyCString& out);
    virtual MyCString& GetNameString();

    // Timing settings back to their defaults (as an experiment block finds
    // them before its lines are read).
    void ResetTimingSettings();
    void ComputeNextSampleTime();
    void UpdateHoldTime();
    // Adds the time events that watch the sample and hold times and
    // schedules the first sample; 1 when the lists may have changed.
    int ScheduleFirstSample();

private:
    void ExecuteHolds();
    void TakeSample();
};
