#pragma once
// A problem given by a function, without a Simulator, for the tests of the
// integration methods, and the capture of the engine's outputs they make.
//
// The function sees the packed vectors of the problem interface: the
// states, dependent-state places, loop inputs and constraint inputs in y,
// the dependent rates after the state places in yp. It writes the rates of
// the states, the dependent states, the loop outputs and the constraint
// residuals.

#include <functional>
#include <string>
#include <vector>

#include "kernel/engineoutput.h"
#include "kernel/methods/integrationmethod.h"
#include "kernel/methods/integrationproblem.h"

namespace plainproblem {

struct Sizes {
    int states = 1;
    int dependent = 0;
    int loops = 0;
    int constraints = 0;
};

struct Outputs {
    const double* y;
    const double* yp;
    double* rates;
    double* dependent;
    double* loopOut;
    double* constraintOut;
};

using Model = std::function<void(double t, Outputs& out)>;

class PlainProblem : public IntegrationProblem {
public:
    // x' = rate(t, x) for one state.
    PlainProblem(std::function<double(double, double)> rate, double x0)
        : PlainProblem({}, {x0}, [rate](double t, Outputs& o) { o.rates[0] = rate(t, o.y[0]); })
    {
    }

    // y0 holds the states, the dependent-state places and the loop and
    // constraint inputs; yp0 (if given) the starting dependent rates.
    PlainProblem(Sizes sizes, std::vector<double> y0, Model model, std::vector<double> yp0 = {})
        : sizes(sizes), model(std::move(model)), y(std::move(y0)), yp(std::move(yp0)),
          f(static_cast<std::size_t>(sizes.states)), d(static_cast<std::size_t>(sizes.dependent)),
          loopOut(static_cast<std::size_t>(sizes.loops)), constraintOut(static_cast<std::size_t>(sizes.constraints))
    {
        y.resize(static_cast<std::size_t>(EquationCount()));
        yp.resize(y.size());
    }

    int StateCount() override { return sizes.states; }
    double* States() override { return y.data(); }
    const double* Rates() override { return f.data(); }
    double Time() override { return t; }
    void SetTime(double value) override { t = value; }
    void Evaluate(int isMajor) override
    {
        major = isMajor;
        Outputs o{y.data(), yp.data(), f.data(), d.data(), loopOut.data(), constraintOut.data()};
        model(t, o);
        ++evaluations;
        majors += isMajor;
    }
    int AlgebraicCount() override { return sizes.dependent + sizes.constraints; }
    double StartTime() override { return start; }
    double FinishTime() override { return finish; }
    void SetMajorStep(int isMajor) override { major = isMajor; }
    void EvaluateAll(int isMajor) override
    {
        EvaluateInputs();
        Evaluate(isMajor);
        EvaluateOutput();
    }
    void EvaluateOutput() override { outputTimes.push_back(t); }
    void RequestStop() override { ++stops; }
    int StopRequested() override { return stops > 0; }
    int MajorStep() override { return major; }
    int MajorStepsRequired() override { return 0; }
    int IsStarting() override { return t == start; }
    int IsInitializing() override { return t == start; }
    int DependentCount() override { return sizes.dependent; }
    int LoopCount() override { return sizes.loops; }
    int ConstraintCount() override { return sizes.constraints; }
    double* PackedStates() override { return y.data(); }
    double* PackedRates() override { return yp.data(); }
    const double* DependentStates() override { return d.data(); }
    const double* LoopOutputs() override { return loopOut.data(); }
    const double* ConstraintOutputs() override { return constraintOut.data(); }
    void EvaluateInputs() override { ++inputPasses; }
    void SetFinishTime(double value) override { finish = value; }
    // As a run takes its steps: inputs, the method's step, outputs.
    int TakeRunStep() override
    {
        if (!method || t >= finish || stops > 0) return 0;
        EvaluateInputs();
        method->Step();
        ++runSteps;
        EvaluateOutput();
        return 1;
    }

    // Integrates with the method's own steps to the finish time; the steps taken.
    int StepToFinish(IntegrationMethod& m, int limit)
    {
        int steps = 0;
        while (t < finish && stops == 0 && steps < limit) {
            m.Step();
            ++steps;
        }
        return steps;
    }

    double x() const { return y[0]; }

    Sizes sizes;
    Model model;
    std::vector<double> y, yp, f, d, loopOut, constraintOut;
    double t = 0.0;
    double start = 0.0;
    double finish = 1.0;
    IntegrationMethod* method = nullptr;  // what TakeRunStep steps with
    int evaluations = 0;
    int majors = 0;
    int inputPasses = 0;
    int runSteps = 0;
    int stops = 0;
    int major = 1;
    std::vector<double> outputTimes;
};

// The warnings and errors of the engine while it lives, as "w:" and "e:" texts.
class CapturedOutputs {
public:
    CapturedOutputs()
    {
        texts().clear();
        kernel::SetWarningOutput([](const char* text) { texts().push_back(std::string("w:") + text); });
        kernel::SetErrorOutput([](const char* text) { texts().push_back(std::string("e:") + text); });
    }
    ~CapturedOutputs()
    {
        kernel::SetWarningOutput(nullptr);
        kernel::SetErrorOutput(nullptr);
    }
    CapturedOutputs(const CapturedOutputs&) = delete;
    CapturedOutputs& operator=(const CapturedOutputs&) = delete;

    static std::vector<std::string>& texts()
    {
        static std::vector<std::string> captured;
        return captured;
    }
};

}  // namespace plainproblem
