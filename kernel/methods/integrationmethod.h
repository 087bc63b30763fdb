#pragma once
// The integration-method interface and its base family. A method advances
// the continuous system of one Simulator in time; the Simulator points to
// its current method and calls it only through these virtual operations.
//
//   IntegrationMethod
//     ExplicitMethod:  ExplicitFixedStep, ExplicitVariableStep
//     ImplicitMethod:  ImplicitFixedStep, ImplicitVariableStep

#include <cstddef>
#include <istream>
#include <ostream>

#include "kernel/export.h"
#include "kernel/methods/integrationproblem.h"
#include "mycarray.h"
#include "mycstring.h"

class ExperimentFields;
class Simulator;

// The time after the next step of a fixed step h: the time where steps of
// this size began, plus k h after the k-th step. Summing h step by step
// drifts by the rounding of every sum, so that a finish time that is a
// whole number of steps away was missed by a hair and one more step taken.
// The count starts again whenever the time was not left by the last step
// (start, events, a return to a remembered state) or h changed.
class FixedStepClock {
public:
    // The time after the step h from `now`; the finish time itself after
    // the step StepTowards chose to land on it.
    double Advance(double now, double h);
    // The step to take from `now`: h, or the rest of the way to `finish`
    // when a whole step would end beyond it, or short of it by no more than
    // a millionth of h (no step to take after it). After an event the steps
    // start again from the event's time and no longer meet the finish time;
    // the last one is shortened or stretched to land on it.
    double StepTowards(double now, double h, double finish);

private:
    double origin = 0.0;
    double step = 0.0;
    double last = 0.0;
    long long count = -1;
    // The step that lands on the finish time: from where, how long, and the
    // finish time it lands on (now + step may round beside it).
    double landFrom = 0.0;
    double landStep = 0.0;
    double landAt = 0.0;
    bool landing = false;
};

class KVX_KERNEL_API IntegrationMethod {
public:
    Simulator* simulator;      // not owned
    MyCString name;            // display name
    MyCString experimentName;  // key in experiment files
    int insideDesiredStep = 0;

    explicit IntegrationMethod(Simulator* simulator);
    IntegrationMethod(const IntegrationMethod&) = delete;
    IntegrationMethod& operator=(const IntegrationMethod&) = delete;

    virtual MyCString& GetNameInExperiment();
    virtual int Initialize() = 0;
    virtual int ReInitialize(int major, int evaluate) = 0;
    virtual void Step() = 0;
    virtual int ReadOldVersionString(const char* line) = 0;
    virtual void TakeDesiredStep(double h) = 0;
    virtual int WriteExperimentData(std::ostream& out);
    virtual int ReadExperimentData(std::istream& in);
    virtual void WriteExperimentStrings(MyCArray<MyCString*>& strings);
    virtual void RememberState() = 0;
    virtual void SetBackRememberedState() = 0;
    virtual double GetLastStepSize() = 0;
    virtual double GetMinimumVersion();
    virtual int CanHandleAlgebraicRelations();
    virtual int ReInitializeOnTimeEvent();
    virtual ~IntegrationMethod();

    // Every method lives on the engine library's plain heap.
    static void* operator new(std::size_t size);
    static void operator delete(void* memory);

    MyCString& GetName() { return name; }
    Simulator* GetSimulator() { return simulator; }
    // The problem the steps advance, handed over by whoever runs the method
    // (the Simulator hands its continuous system). Until then, and after
    // null, the method sees an empty problem that cannot run.
    IntegrationProblem& Problem() { return *problem; }
    void SetProblem(IntegrationProblem* other);
    // Deletes the strings of the array, last to first, and empties it.
    static void ClearExperimentStrings(MyCArray<MyCString*>& strings);

protected:
    // Appends a new string formatted with one number.
    static void AppendString(MyCArray<MyCString*>& strings, const char* format, double value);
    static void AppendString(MyCArray<MyCString*>& strings, const char* text);

private:
    IntegrationProblem* problem;
};

class KVX_KERNEL_API ExplicitMethod : public IntegrationMethod {
public:
    explicit ExplicitMethod(Simulator* simulator);

    // Refuses models with dependent states or constraints and runs whose
    // finish time is not after the start time.
    int Initialize() override;
    // With evaluate: the static, input, dynamic and output lists once, with
    // the major-step flag given.
    int ReInitialize(int major, int evaluate) override;
};

class KVX_KERNEL_API ImplicitMethod : public IntegrationMethod {
public:
    double absoluteTolerance = 1e-5;
    double relativeTolerance = 1e-5;
    double algAbsoluteTolerance = 1e-5;
    double algRelativeTolerance = 1e-5;

    explicit ImplicitMethod(Simulator* simulator);

    int Initialize() override;
    int ReInitialize(int major, int evaluate) override;
    int ReadOldVersionString(const char* line) override;
    int WriteExperimentData(std::ostream& out) override;
    int ReadExperimentData(std::istream& in) override;
    void WriteExperimentStrings(MyCArray<MyCString*>& strings) override;
    void RememberState() override;
    void SetBackRememberedState() override;

    double GetAbsoluteTolerance() { return absoluteTolerance; }
    void SetAbsoluteTolerance(double v) { absoluteTolerance = v; }
    double GetRelativeTolerance() { return relativeTolerance; }
    void SetRelativeTolerance(double v) { relativeTolerance = v; }
    double GetAlgAbsoluteTolerance() { return algAbsoluteTolerance; }
    void SetAlgAbsoluteTolerance(double v) { algAbsoluteTolerance = v; }
    double GetAlgRelativeTolerance() { return algRelativeTolerance; }
    void SetAlgRelativeTolerance(double v) { algRelativeTolerance = v; }

protected:
    void WriteToleranceValues(std::ostream& out);
    void ReadToleranceValues(ExperimentFields& fields);
    void AppendToleranceStrings(MyCArray<MyCString*>& strings);
};

class KVX_KERNEL_API ExplicitFixedStep : public ExplicitMethod {
public:
    double stepSize = 0.01;
    FixedStepClock clock;

    explicit ExplicitFixedStep(Simulator* simulator);

    int ReadOldVersionString(const char* line) override;
    // One step of exactly h; the step size stays as it was.
    void TakeDesiredStep(double h) override;
    int WriteExperimentData(std::ostream& out) override;
    int ReadExperimentData(std::istream& in) override;
    void WriteExperimentStrings(MyCArray<MyCString*>& strings) override;
    void RememberState() override;
    void SetBackRememberedState() override;
    double GetLastStepSize() override;

    double GetStepSize() { return stepSize; }
    // Refuses a step not greater than 0 (returns 0, keeps the old one).
    int SetStepSize(double h);
};

class KVX_KERNEL_API ExplicitVariableStep : public ExplicitMethod {
public:
    double savedLastStepSize = 0.0;
    double initialStepSize = 0.001;
    double maximumStepSize = 1.0;
    double absoluteTolerance = 1e-6;
    double relativeTolerance = 1e-6;
    double lastStepSize = 0.0;
    int useInitialStep = 0;
    int useMaximumStep = 0;

    explicit ExplicitVariableStep(Simulator* simulator);

    int ReadOldVersionString(const char* line) override;
    // Runs the Simulator's steps with the finish time moved to t + h.
    void TakeDesiredStep(double h) override;
    int WriteExperimentData(std::ostream& out) override;
    int ReadExperimentData(std::istream& in) override;
    void WriteExperimentStrings(MyCArray<MyCString*>& strings) override;
    void RememberState() override;
    void SetBackRememberedState() override;
    double GetLastStepSize() override;

    double GetInitialStepSize() { return initialStepSize; }
    void SetInitialStepSize(double v) { initialStepSize = v; }
    double GetMaximumStepSize() { return maximumStepSize; }
    void SetMaximumStepSize(double v) { maximumStepSize = v; }
    int GetUseInitialStep() { return useInitialStep; }
    void SetUseInitialStep(int v) { useInitialStep = v; }
    int GetUseMaximumStep() { return useMaximumStep; }
    void SetUseMaximumStep(int v) { useMaximumStep = v; }
    double GetAbsoluteTolerance() { return absoluteTolerance; }
    void SetAbsoluteTolerance(double v) { absoluteTolerance = v; }
    double GetRelativeTolerance() { return relativeTolerance; }
    void SetRelativeTolerance(double v) { relativeTolerance = v; }

protected:
    // The step limits and tolerances of the block, as the derived blocks begin.
    void ReadVariableStepFields(ExperimentFields& fields);
    // The step of a model without states, which has nothing to integrate:
    // the time moves by the maximum step when one is set, else by a
    // thousandth of the run (so the output grid is recorded), and the last
    // step ends on the finish time itself.
    void StepWithoutStates();

    FixedStepClock statelessClock;
};

class KVX_KERNEL_API ImplicitFixedStep : public ImplicitMethod {
public:
    double stepSize = 0.01;
    FixedStepClock clock;

    explicit ImplicitFixedStep(Simulator* simulator);

    void TakeDesiredStep(double h) override;
    int WriteExperimentData(std::ostream& out) override;
    int ReadExperimentData(std::istream& in) override;
    void WriteExperimentStrings(MyCArray<MyCString*>& strings) override;
    double GetLastStepSize() override;

    double GetStepSize() { return stepSize; }
    void SetStepSize(double h) { stepSize = h; }
};

class KVX_KERNEL_API ImplicitVariableStep : public ImplicitMethod {
public:
    double savedLastStepSize = 0.0;
    int useInitialStep = 0;
    int useMaximumStep = 0;
    double initialStepSize = 0.001;
    double maximumStepSize = 1.0;
    double lastStepSize = 0.0;

    explicit ImplicitVariableStep(Simulator* simulator);

    int ReadOldVersionString(const char* line) override;
    void TakeDesiredStep(double h) override;
    int WriteExperimentData(std::ostream& out) override;
    int ReadExperimentData(std::istream& in) override;
    void WriteExperimentStrings(MyCArray<MyCString*>& strings) override;
    void RememberState() override;
    void SetBackRememberedState() override;
    double GetLastStepSize() override;

    double GetInitialStepSize() { return initialStepSize; }
    // Also turns the use of the initial step on.
    void SetInitialStepSize(double v)
    {
        initialStepSize = v;
        useInitialStep = 1;
    }
    int GetUseInitialStepSize() { return useInitialStep; }
    void UseInitialStepSize(int v) { useInitialStep = v; }
    double GetMaximumStepSize() { return maximumStepSize; }
    void SetMaximumStepSize(double v) { maximumStepSize = v; }
    int GetUseMaximumStepSize() { return useMaximumStep; }
    void UseMaximumStepSize(int v) { useMaximumStep = v; }

protected:
    // The variable-step form without the closing re-initialisation.
    void RunToDesiredTime(double h);
    // The tolerances and step limits of the block, as the derived blocks begin.
    void ReadVariableStepFields(ExperimentFields& fields);
};
