#include "kernel/methods/backwardeuler.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "kernel/constraints/hybridsolve.h"
#include "kernel/engineoutput.h"
#include "kernel/methods/experimentfields.h"
#include "platform/cnumbers.h"

namespace {

int BackwardEulerResidual(void* method, const double* v, double* r)
{
    return static_cast<BackwardEuler*>(method)->Residual(v, r);
}

// hybrd1 stops when two iterates differ by less than its tolerance
// relative to their size; below a few units of rounding that can never
// happen and it reports "no further improvement" or "no progress" instead.
constexpr double smallestSolveTolerance = 10.0 * std::numeric_limits<double>::epsilon();

double ClampAlpha(double value)
{
    if (!(value >= 0.0)) return 0.0;
    if (value > 1.0) return 1.0;
    return value;
}

}  // namespace

BackwardEuler::BackwardEuler(Simulator* simulator) : ImplicitFixedStep(simulator)
{
    name = "Backward Euler";
    experimentName = "BackwardEuler";
}

BackwardEuler::~BackwardEuler() = default;

void BackwardEuler::SetAlpha(double value) { alpha = ClampAlpha(value); }

void BackwardEuler::FreeVectors()
{
    for (std::vector<double>* v : {&solveVector, &startValues, &startRates, &residuals, &work, &lastTrial}) {
        v->clear();
        v->shrink_to_fit();
    }
    workLength = 0;
}

int BackwardEuler::Initialize()
{
    FreeVectors();
    IntegrationProblem& problem = Problem();
    if (problem.LoopCount() > 0 || problem.ConstraintCount() > 0) {
        kernel::ErrorOutput("The Backward Euler method cannot handle algebraic loops or constraints.");
        return 0;
    }
    const int nI = problem.StateCount();
    const int nD = problem.DependentCount();
    const int n = nI + nD;
    const std::size_t size = static_cast<std::size_t>(n) + 1;
    solveVector.assign(size, 0.0);
    startValues.assign(size, 0.0);
    residuals.assign(size, 0.0);
    lastTrial.assign(size, 0.0);
    workLength = n * (3 * n + 16) / 2;
    work.assign(static_cast<std::size_t>(workLength) + 1, 0.0);
    if (alpha > 0.0 && alpha < 1.0) startRates.assign(static_cast<std::size_t>(nI) + 1, 0.0);
    if (alpha != 1.0 && nD > 0) {
        kernel::ErrorOutput("Integration method error: Alpha value must be 1.0 when the model itself is implicit.");
        return 0;
    }
    return ReInitialize(1, 1);
}

int BackwardEuler::ReInitialize(int major, int evaluate)
{
    std::fill(residuals.begin(), residuals.end(), 0.0);
    std::fill(work.begin(), work.end(), 0.0);
    IntegrationProblem& problem = Problem();
    if (evaluate) problem.EvaluateInputs();
    problem.SetMajorStep(major);
    if (evaluate) {
        problem.Evaluate(major);
        problem.EvaluateOutput();
    }
    if (problem.FinishTime() < problem.Time()) {
        kernel::ErrorOutput("Integration method error: finish time must be larger than time.");
        return 0;
    }
    return 1;
}

int BackwardEuler::Residual(const double* v, double* r)
{
    IntegrationProblem& problem = Problem();
    const int nI = problem.StateCount();
    const int nD = problem.DependentCount();
    double* x = problem.States();
    double* q = problem.DependentRates();
    for (int i = 0; i < nI; ++i) x[i] = v[i];
    for (int j = 0; j < nD; ++j) q[j] = v[nI + j];
    std::memcpy(lastTrial.data(), v, sizeof(double) * static_cast<std::size_t>(nI + nD));
    problem.Evaluate(0);  // a trial point inside the step
    const double h = stepSizeInSolve;
    const double* f = problem.Rates();
    const double* d = problem.DependentStates();
    const double* s = startValues.data();
    for (int i = 0; i < nI; ++i) r[i] = x[i] - h * f[i] - s[i];
    for (int j = 0; j < nD; ++j) r[nI + j] = d[j] - h * q[j] - s[nI + j];
    return 1;
}

// hybrd1 returns its best point with "no further improvement" or "not
// making good progress" also when the equations already hold to the
// rounding of their terms (a tight tolerance): that point is a solution.
// The residuals x - h f - s (d - h q - s for a dependent state) are
// compared with the largest of their terms, as hybrd1 measures its steps
// against the whole vector: the rounding of a rate computed from several
// states lands on the smaller components as well.
bool BackwardEuler::SolvedToRounding(const double* v)
{
    IntegrationProblem& problem = Problem();
    const int nI = problem.StateCount();
    const int n = nI + problem.DependentCount();
    const double h = stepSizeInSolve;
    double scale = 0.0, largest = 0.0;
    for (int i = 0; i < n; ++i) {
        const double r = residuals[i];
        const double s = startValues[i];
        // The three terms, the one not held in v recovered from the residual.
        const double stepTerm = i < nI ? v[i] - s - r : h * v[i];
        const double value = i < nI ? v[i] : r + stepTerm + s;
        scale = std::max({scale, std::fabs(value), std::fabs(stepTerm), std::fabs(s)});
        largest = std::max(largest, std::fabs(r));
    }
    // Below the smallest normal number doubles are evenly spaced: a decay
    // into subnormal values is solved to their rounding, which is absolute.
    scale = std::max(scale, std::numeric_limits<double>::min());
    return largest <= 64.0 * std::numeric_limits<double>::epsilon() * scale;
}

void BackwardEuler::Step()
{
    IntegrationProblem& problem = Problem();
    const int nI = problem.StateCount();
    const int nD = problem.DependentCount();
    const int n = nI + nD;
    const double h = clock.StepTowards(problem.Time(), stepSize, problem.FinishTime());
    double* x = problem.States();
    const double* f = problem.Rates();

    if (alpha == 0.0) {
        if (nD > 0) {
            problem.RequestStop();
            return;
        }
        for (int i = 0; i < nI; ++i) x[i] += h * f[i];
        problem.SetTime(clock.Advance(problem.Time(), h));
        problem.Evaluate(1);
        return;
    }
    const bool blend = alpha < 1.0;
    if (blend) {
        if (nD > 0) {
            problem.RequestStop();
            return;
        }
        if (startRates.size() < static_cast<std::size_t>(nI) + 1) startRates.assign(static_cast<std::size_t>(nI) + 1, 0.0);
        for (int i = 0; i < nI; ++i) startRates[i] = f[i];
    }

    double* s = startValues.data();
    double* v = solveVector.data();
    const double* d = problem.DependentStates();
    double* q = problem.DependentRates();
    for (int i = 0; i < nI; ++i) s[i] = x[i];
    for (int j = 0; j < nD; ++j) s[nI + j] = d[j];
    for (int i = 0; i < nI; ++i) v[i] = x[i] + h * f[i];
    for (int j = 0; j < nD; ++j) v[nI + j] = q[j];
    const double stepStart = problem.Time();
    const double stepEnd = clock.Advance(stepStart, h);
    // The equations of the step are solved just before its end: an input
    // that switches at that time (a step, a pulse's edge) belongs to the
    // next step, which starts from the major evaluation at the end.
    problem.SetTime(std::nextafter(stepEnd, stepStart));

    int info = 1;
    if (n > 0) {
        stepSizeInSolve = h;
        // Trial evaluations are intermediate ones: the model's major-step
        // actions (noise, delays, holds, events) must not see them.
        problem.SetMajorStep(0);
        double tolerance = relativeTolerance;
        if (tolerance >= 0.0 && tolerance < smallestSolveTolerance) tolerance = smallestSolveTolerance;
        info = kernel::SolveHybrid(BackwardEulerResidual, this, n, v, residuals.data(), tolerance, work.data(),
                                   workLength);
        if (info >= 3 && info <= 5 && SolvedToRounding(v)) info = 1;
        // hybrd1's last evaluation may be a rejected trial; the model goes on
        // from the solution itself.
        if (info == 1 && std::memcmp(lastTrial.data(), v, sizeof(double) * static_cast<std::size_t>(n)) != 0)
            Residual(v, residuals.data());
    }
    problem.SetMajorStep(1);
    if (info != 1) {
        const char* text;
        switch (info) {
        case 0: text = "Error determining solution for dependent states: improper input parameters for hybrid function."; break;
        case 2: text = "Error determining solution for dependent states: too much model evaluations were taken."; break;
        case 3: text = "Error determining solution for dependent states: no further improvement, tolerance too small."; break;
        case 4:
        case 5: text = "Error determining solution for dependent states: iteration for dependent states is not making good progress."; break;
        default: text = "Error determining solution for dependent states: ???"; break;
        }
        kernel::ErrorOutput(text);
        // The text above speaks of dependent states, which a model may not
        // have; the states of the last trial are no solution, and the run
        // ends where the step began.
        kernel::ErrorOutput(platform::StringFormatC("Integration error: %s cannot take its step from time %.17g to "
                                                    "%.17g: the equations of the implicit step have no solution the "
                                                    "solver can find; the solution may grow too fast for the step "
                                                    "size %g there, or without bound (a singularity)",
                                                    GetName().operator const char*(), stepStart, stepEnd, h)
                                .c_str());
        problem.RejectStep();
        return;
    }

    if (alpha == 1.0) {
        for (int i = 0; i < nI; ++i) x[i] = s[i] + h * f[i];
    } else {
        const double* g = startRates.data();
        for (int i = 0; i < nI; ++i) x[i] = s[i] + h * ((1.0 - alpha) * g[i] + alpha * f[i]);
    }
    for (int j = 0; j < nD; ++j) q[j] = (d[j] - s[nI + j]) / h;
    problem.SetTime(stepEnd);
    problem.Evaluate(1);
}

int BackwardEuler::WriteExperimentData(std::ostream& out)
{
    out << experimentName.operator const char*() << '\n';
    WriteToleranceValues(out);
    out << '\t' << stepSize << '\t' << alpha << '\n';
    return 1;
}

int BackwardEuler::ReadExperimentData(std::istream& in)
{
    ExperimentFields fields(in, experimentName);
    ReadToleranceValues(fields);
    fields.Number("step size", stepSize);
    fields.Number("Alpha", alpha);
    if (!fields.Commit()) return 0;
    alpha = ClampAlpha(alpha);
    return 1;
}

void BackwardEuler::WriteExperimentStrings(MyCArray<MyCString*>& strings)
{
    ImplicitFixedStep::WriteExperimentStrings(strings);
    AppendString(strings, "Alpha = %g", alpha);
}
