#include "kernel/methods/bdfmethod.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>

#include "kernel/constraints/hybridsolve.h"
#include "kernel/engineoutput.h"
#include "kernel/methods/algebraicstart.h"
#include "kernel/methods/experimentfields.h"
#include "kernel/run/stepprogress.h"
#include "kernel/scopedvalue.h"
#include "kernel/solvers/ddassl.h"
#include "kernel/solvers/leaststep.h"
#include "platform/cnumbers.h"
#include "platform/messagebox.h"

namespace {

// DDASSL gives its residual no pointer of ours (RPAR and IPAR are plain
// numbers), so the method in use is registered on this thread for one call.
thread_local BDFMethod* activeMethod = nullptr;

void DdasslResidual(double* t, double* y, double* yprime, double* delta, int* ires, double*, int*)
{
    if (activeMethod) activeMethod->Residual(*t, y, yprime, delta, ires);
}

int AlgebraicResidualOf(void* method, const double* x, double* residuals)
{
    return static_cast<BDFMethod*>(method)->AlgebraicResidual(x, residuals);
}

enum class OnYes { Nothing, Continue, Restart };

struct FailureText {
    int idid;
    OnYes onYes;
    const char* const* lines;  // null-terminated
    const char* reason;        // for the error line that says where the run ended
};

const char* const tooManySteps[] = {"Warning in BDF integration method:", "About 500 steps are taken.", "Continue integration?",
                                    nullptr};
const char* const tooStringent[] = {"Warning in BDF integration method:", "The error tolerances are too stringent.",
                                    "Continue integration with relaxed tolerances?", nullptr};
const char* const zeroTolerance[] = {"Warning in BDF integration method:",
                                     "A solution component is zero and its absolute tolerance is zero",
                                     "so a relative error test is impossible.",
                                     "Change tolerance(s) if you want to continue.", nullptr};
const char* const unknownError[] = {"Error in BDF integration method:", "Unknown error:", "",
                                    "No further integration is possible.", nullptr};
const char* const errorTestFailures[] = {"Warning in BDF integration method:",
                                         "Repeated error test failures occurred on the last attempted step.",
                                         "A singularity in the solution may be present.", "Continue integration?",
                                         nullptr};
const char* const convergenceFailures[] = {"Warning in BDF integration method:",
                                           "Repeated convergence test failures occurred on the last attempted step",
                                           "probably due to an inaccurate or illconditioned jacobian.",
                                           "Continue integration?", nullptr};
const char* const singularMatrix[] = {"The matrix of partial derivatives is singular.",
                                      "Warning in BDF integration method:",
                                      "Some of the model's equations may be redundant.", "No integration is possible.",
                                      nullptr};
const char* const bothFailures[] = {"Warning in BDF integration method:", "Multiple convergence test failures preceeded by",
                                    "multiple error test failures on the last attempted step.",
                                    "There may be a discontinuity or a singularity in the solution.",
                                    "Continue integration?", nullptr};
const char* const modelFailures[] = {"Warning in BDF integration method:", "Multiple convergence test failures",
                                     "due to problems in the calculation of the model.", "Continue integration?",
                                     nullptr};
const char* const stopCondition[] = {"Error in BDF integration method:", "Stop condition encountered in model calculation.",
                                     "No further integration is possible.", nullptr};
const char* const initialDerivatives[] = {"Error in BDF integration method:",
                                          "Failure in computation of the initial set of derivatives.",
                                          "No integration is possible.", nullptr};
const char* const trouble[] = {"Error in BDF integration method:", "Trouble. Can not recover from it.",
                               "No further integration is possible.", nullptr};

const char* const unknownReason = "the solver reports an unknown error";

const FailureText failureTexts[] = {
    {-1, OnYes::Continue, tooManySteps,
     "the solver took 500 steps without reaching its output time, and going on was not asked for"},
    {-2, OnYes::Continue, tooStringent, "the error tolerances are too stringent for the precision of the numbers"},
    {-3, OnYes::Nothing, zeroTolerance, "a solution component is zero and its absolute tolerance is zero"},
    {-4, OnYes::Nothing, unknownError, unknownReason},
    {-5, OnYes::Nothing, unknownError, unknownReason},
    {-6, OnYes::Restart, errorTestFailures,
     "repeated error test failures on the last attempted step; a singularity in the solution may be present"},
    {-7, OnYes::Restart, convergenceFailures,
     "repeated convergence test failures on the last attempted step; the jacobian may be inaccurate or "
     "ill-conditioned"},
    {-8, OnYes::Nothing, singularMatrix,
     "the matrix of partial derivatives is singular; some of the model's equations may be redundant"},
    {-9, OnYes::Restart, bothFailures,
     "convergence test failures after error test failures on the last attempted step; a discontinuity or a "
     "singularity in the solution may be present"},
    {-10, OnYes::Restart, modelFailures, "the model could not be calculated at the points the solver tried"},
    {-11, OnYes::Nothing, stopCondition, "a stop condition was met in the model calculation"},
    {-12, OnYes::Nothing, initialDerivatives, "the initial set of derivatives could not be computed"},
    {-33, OnYes::Nothing, trouble, "the solver refused its input"},
};

FailureText FailureTextOf(int code)
{
    for (const FailureText& f : failureTexts)
        if (f.idid == code) return f;
    return {code, OnYes::Nothing, unknownError, unknownReason};
}

// The lines of a text with a line break between them, or after each one
// as the engine's outputs show a message of several lines.
std::string JoinLines(const char* const* lines, bool breakAfterLast)
{
    std::string text;
    for (const char* const* line = lines; *line; ++line) {
        if (line != lines) text += "\r\n";
        text += *line;
    }
    if (breakAfterLast && !text.empty()) text += "\r\n";
    return text;
}

}  // namespace

BDFMethod::BDFMethod(Simulator* simulator) : ImplicitVariableStep(simulator)
{
    name = "Backward Differentiation Formula (BDF)";
    experimentName = "BDFMethod";
}

BDFMethod::~BDFMethod() = default;

int BDFMethod::CanHandleAlgebraicRelations() { return 1; }


void BDFMethod::FreeArrays()
{
    for (std::vector<double>* v : {&rtol, &atol, &rwork, &savedRwork, &lastAlgebraicTrial}) {
        v->clear();
        v->shrink_to_fit();
    }
    for (std::vector<int>* v : {&iwork, &savedIwork}) {
        v->clear();
        v->shrink_to_fit();
    }
    lrw = liw = 0;
}

int BDFMethod::Initialize()
{
    lastStepSize = 0.0;
    restartStep = 0.0;
    resetAtEveryStep = false;
    FreeArrays();
    const int n = Problem().EquationCount();
    equationCount = n;
    lrw = n * (n + 9) + 40;
    liw = n + 20;
    try {
        rwork.assign(static_cast<std::size_t>(lrw), 0.0);
        iwork.assign(static_cast<std::size_t>(liw), 0);
        rtol.assign(static_cast<std::size_t>(n) + 1, 0.0);
        atol.assign(static_cast<std::size_t>(n) + 1, 0.0);
    } catch (const std::bad_alloc&) {
        FreeArrays();
        kernel::ErrorOutput("Error allocating memory in BDF integration method");
        return 0;
    }
    // A start from values the model cannot make consistent is a failed start.
    return ReInitialize(1, 1);
}

int BDFMethod::ReInitialize(int major, int evaluate)
{
    IntegrationProblem& problem = Problem();
    const int n = equationCount;
    idid = 0;
    fixedStepFlag = 0;
    if (n > 0) {
        fixedStepSize = useCommunicationInterval ? communicationInterval : 0.0;
    } else {
        if (useCommunicationInterval)
            fixedStepSize = communicationInterval;
        else if (useMaximumStep)
            fixedStepSize = maximumStepSize;
        else if (useInitialStep)
            fixedStepSize = initialStepSize;
        else
            fixedStepSize = (problem.FinishTime() - problem.StartTime()) * 0.001;
        if (insideDesiredStep) fixedStepSize = problem.FinishTime() - problem.Time();
        fixedStepFlag = 1;
    }
    if (evaluate) {
        problem.EvaluateInputs();
        problem.Evaluate(major);
    }
    if (n > 0 && problem.IsStarting()) {
        std::fill(std::begin(info), std::end(info), 0);
        if (!InitialAlgebraicSolve()) return 0;
        if (!useCommunicationInterval) info[2] = 1;
        if (useMaximumStep) {
            rwork[solvers::ddassl::LHMAX - 1] = maximumStepSize;
            info[6] = 1;
        }
        if (useInitialStep) {
            rwork[solvers::ddassl::LH - 1] = initialStepSize;
            info[7] = 1;
        } else if (resetAtEveryStep && restartStep > 0.0 && !insideDesiredStep) {
            // A restart inside the run (after an event's reset) starts from
            // the solver's first-step estimate, which is tiny where the rates
            // are large against the tolerance, and the solver doubles its
            // steps from there; a reset at every step (a clamp) would deny it
            // that growth and take every step at the estimate. Where the step
            // before the restart was itself the first after a restart, the
            // restart starts with twice that step instead, the growth the
            // solver's start would have made, no longer than a thousandth of
            // the run. The maximum step bounds it, as it bounds every step.
            const double bound = 0.001 * std::abs(problem.FinishTime() - problem.StartTime());
            rwork[solvers::ddassl::LH - 1] = std::min(2.0 * restartStep, bound);
            info[7] = bound > 0.0 ? 1 : 0;
        }
        info[1] = 1;
        const int nStates = problem.StateCount() + problem.DependentCount();
        for (int i = 0; i < n; ++i) {
            rtol[i] = i < nStates ? relativeTolerance : algRelativeTolerance;
            atol[i] = i < nStates ? absoluteTolerance : algAbsoluteTolerance;
        }
    }
    tout = n > 0 ? problem.FinishTime() : problem.Time();
    if (evaluate) problem.EvaluateOutput();
    return 1;
}

void BDFMethod::Residual(double t, const double* y, const double* yprime, double* delta, int* ires)
{
    IntegrationProblem& problem = Problem();
    // Every evaluation of an attempted step is at its end, t = tn + h, with
    // h the first entry of the solver's step history.
    if (watchSteps) {
        const double h = rwork[solvers::ddassl::LPSI - 1];
        if (!kernel::StepLengthResolved(t, h)) {
            unresolvedStep = h;
            *ires = -2;
            return;
        }
    }
    const int nI = problem.StateCount();
    const int nD = problem.DependentCount();
    const int nA = problem.LoopCount();
    const int nC = problem.ConstraintCount();
    const int n = nI + nD + nA + nC;
    try {
        // The model reads the packed vectors; the solver may hand others.
        double* states = problem.PackedStates();
        double* rates = problem.PackedRates();
        if (y != states) std::copy(y, y + n, states);
        if (yprime != rates) std::copy(yprime, yprime + n, rates);
        problem.SetTime(t);
        problem.Evaluate(0);  // a trial point of the solver
        const double* f = problem.Rates();
        const double* d = problem.DependentStates();
        const double* loopOut = problem.LoopOutputs();
        const double* constraintOut = problem.ConstraintOutputs();
        int k = 0;
        for (int i = 0; i < nI; ++i, ++k) delta[k] = f[i] - yprime[k];
        for (int j = 0; j < nD; ++j, ++k) delta[k] = d[j] - y[k];
        for (int j = 0; j < nA; ++j, ++k) delta[k] = loopOut[j] - y[k];
        for (int j = 0; j < nC; ++j, ++k) delta[k] = constraintOut[j];
    } catch (...) {
        // Nothing unwinds through the solver: the error stops it and is
        // thrown again when it has returned.
        if (!modelError) modelError = std::current_exception();
        *ires = -2;
    }
}

int BDFMethod::AlgebraicResidual(const double* x, double* residuals)
{
    IntegrationProblem& problem = Problem();
    const int m = problem.LoopCount() + problem.ConstraintCount();
    std::copy(x, x + m, lastAlgebraicTrial.begin());
    kernel::EvaluateAlgebraicResidual(problem, x, residuals);
    return 1;
}

int BDFMethod::InitialAlgebraicSolve()
{
    IntegrationProblem& problem = Problem();
    const int nI = problem.StateCount();
    const int nD = problem.DependentCount();
    const int nA = problem.LoopCount();
    const int nC = problem.ConstraintCount();
    double* states = problem.PackedStates();
    double* rates = problem.PackedRates();
    // Y and YPRIME are taken as consistent at the start: the dependent
    // states as the model computes them, the derivatives of the independent
    // states as its rates.
    auto makeConsistent = [&]() {
        std::copy(problem.DependentStates(), problem.DependentStates() + nD, states + nI);
        std::copy(problem.Rates(), problem.Rates() + nI, rates);
    };
    makeConsistent();
    const int m = nA + nC;
    if (m == 0) return 1;

    int workLength = 0;
    std::vector<double> work, residuals, x;
    try {
        // hybrd1 counts its work array in an int: a larger one cannot be had.
        const long long wanted = static_cast<long long>(m) * (3LL * m + 16) / 2;
        if (wanted > std::numeric_limits<int>::max()) throw std::bad_alloc();
        workLength = static_cast<int>(wanted);
        work.assign(static_cast<std::size_t>(workLength) + 1, 0.0);
        residuals.assign(static_cast<std::size_t>(m) + 1, 0.0);
        x.assign(static_cast<std::size_t>(m) + 1, 0.0);
        lastAlgebraicTrial.assign(static_cast<std::size_t>(m) + 1, 0.0);
    } catch (const std::bad_alloc&) {
        kernel::ErrorOutput("Memory allocation error in BDF method");
        return 0;
    }
    kernel::GatherAlgebraicInputs(problem, x.data());
    const double tolerance = algAbsoluteTolerance > 0.0 ? algAbsoluteTolerance : 1e-4;
    problem.SetMajorStep(0);
    const int result = kernel::SolveHybrid(AlgebraicResidualOf, this, m, x.data(), residuals.data(), tolerance,
                                           work.data(), workLength);
    if (result == 1) {
        // hybrd1's last evaluation may be a rejected trial; the model goes on
        // from the solution itself.
        if (!std::equal(x.begin(), x.begin() + m, lastAlgebraicTrial.begin())) AlgebraicResidual(x.data(), residuals.data());
        makeConsistent();
        return 1;
    }
    kernel::ErrorOutput(kernel::InitialAlgebraicErrorText(result));
    return 0;
}

void BDFMethod::Step()
{
    IntegrationProblem& problem = Problem();
    if (fixedStepFlag) {
        lastStepSize = fixedStepSize;
        const double h = fixedStepClock.StepTowards(problem.Time(), fixedStepSize, problem.FinishTime());
        problem.SetTime(fixedStepClock.Advance(problem.Time(), h));
        problem.Evaluate(1);
        return;
    }
    int n = equationCount;
    const double t0 = problem.Time();
    // The finish time may have moved since the last re-initialisation (the
    // end of a step towards a chosen time restores it without one).
    tout = problem.FinishTime();
    // Returning after each step, the solver needs the output time only as a
    // bound, but it also takes its smallest step from it, 4 u max(|t|, |tout|):
    // a far finish (1e11 on a reaction problem) would forbid the small steps
    // of a fast transient. Past the first step the bound sits just beyond the
    // step the solver will try next, which a step never passes.
    if (info[0] == 1 && info[2] == 1) {
        const double reach = t0 + 2.0 * std::abs(rwork[solvers::ddassl::LH - 1]);
        if (reach > t0 && reach < tout) tout = reach;
    }
    // The model's time delays bound every step, as a maximum step does (a
    // step longer than a delay would read the delayed signal beyond the
    // last point reached).
    const double bound = problem.StepBound();
    if (bound < std::numeric_limits<double>::infinity()) {
        const bool ownMaximum = useMaximumStep && maximumStepSize > 0.0;
        rwork[solvers::ddassl::LHMAX - 1] = ownMaximum ? std::min(maximumStepSize, bound) : bound;
        info[6] = 1;
    }
    problem.SetMajorStep(0);
    modelError = nullptr;
    // Returning after each step, the run checks each one itself.
    watchSteps = info[2] == 0 && !insideDesiredStep;
    unresolvedStep = 0.0;
    const bool restarted = info[0] == 0;
    bool called;
    // The solver's time, written back by it when it returns.
    double t = t0;
    {
        kernel::ScopedValue<BDFMethod*> scope(activeMethod, this);
        called = solvers::DDASSL(DdasslResidual, &n, &t, problem.PackedStates(), problem.PackedRates(), &tout, info,
                                 rtol.data(), atol.data(), &idid, rwork.data(), &lrw, iwork.data(), &liw, &rpar, &ipar,
                                 nullptr);
    }
    problem.SetTime(t);
    if (!called) idid = -33;
    lastStepSize = problem.Time() - t0;
    problem.SetMajorStep(1);
    if (modelError) {
        std::exception_ptr error = modelError;
        modelError = nullptr;
        std::rethrow_exception(error);
    }
    if (idid >= 0) {
        // The run's own steps, not a location's probes, tell whether a
        // restart came after a single step.
        if (!insideDesiredStep && info[2] == 1) {
            resetAtEveryStep = restarted;
            restartStep = std::abs(lastStepSize);
        }
        problem.Evaluate(1);
        return;
    }
    const double span = problem.FinishTime() - problem.StartTime();
    if (unresolvedStep != 0.0) {
        // The solver went back to its last step, a point of the solution.
        problem.Evaluate(1);
        problem.RequestStop();
        kernel::ErrorOutput(
            kernel::UnresolvedStepMessage(GetName(), problem.Time(), unresolvedStep, span).c_str());
        return;
    }

    const FailureText failure = FailureTextOf(idid);
    if (failure.onYes != OnYes::Nothing) {
        // The question is the code's own; No is the default, so that a run
        // nobody watches stops instead of retrying for ever.
        const std::string question = JoinLines(failure.lines, false);
        const int answer = platform::MessageBox(question.c_str(), "BDF-Message",
                                                platform::MB_YESNO | platform::MB_DEFBUTTON2 | platform::MB_TOPMOST);
        if (answer == platform::IDYES) {
            if (failure.onYes == OnYes::Continue) {
                info[0] = 1;
                problem.Evaluate(1);
                return;
            }
            info[0] = 0;
            problem.SetMajorStep(0);
            if (InitialAlgebraicSolve()) {
                problem.Evaluate(1);
                return;
            }
        }
    }
    problem.RequestStop();
    const std::string text = JoinLines(failure.lines, true);
    if (idid >= -10)
        kernel::WarningOutput(text.c_str());
    else
        kernel::ErrorOutput(text.c_str());
    // The lines above are the solver's code, a warning for most: the run
    // ends, and says where and why. A step that failed at the solver's
    // least step says so: the least the time resolves, as the time makes it
    // (up to twice that), or DASSL's own 4 u max(|t|, |tout|).
    const double h = rwork[solvers::ddassl::LH - 1];
    const double least =
        std::max(4.0 * rwork[solvers::ddassl::LROUND - 1] * std::max(std::abs(problem.Time()), std::abs(tout)),
                 solvers::LeastResolvedStep(problem.Time()));
    if ((idid == -6 || idid == -7 || idid == -9) && std::abs(h) < 2.0 * least) {
        kernel::ErrorOutput(kernel::StepShrankMessage(GetName(), problem.Time(), h, span).c_str());
        return;
    }
    kernel::ErrorOutput(platform::StringFormatC("Integration error: %s ended the run at time %.17g: %s",
                                                GetName().operator const char*(), problem.Time(), failure.reason)
                            .c_str());
}

void BDFMethod::RememberState()
{
    if (savedRwork.size() != rwork.size()) savedRwork.assign(rwork.size(), 0.0);
    if (savedIwork.size() != iwork.size()) savedIwork.assign(iwork.size(), 0);
    std::copy(rwork.begin(), rwork.end(), savedRwork.begin());
    std::copy(iwork.begin(), iwork.end(), savedIwork.begin());
    std::copy(std::begin(info), std::end(info), std::begin(savedInfo));
    savedLastStepSize = lastStepSize;
}

void BDFMethod::SetBackRememberedState()
{
    if (savedRwork.empty() || savedIwork.empty()) return;
    std::copy(savedRwork.begin(), savedRwork.end(), rwork.begin());
    std::copy(savedIwork.begin(), savedIwork.end(), iwork.begin());
    std::copy(std::begin(savedInfo), std::end(savedInfo), std::begin(info));
    lastStepSize = savedLastStepSize;
}

int BDFMethod::WriteExperimentData(std::ostream& out)
{
    out << experimentName.operator const char*() << '\n';
    WriteToleranceValues(out);
    out << '\t' << useInitialStep << '\t' << initialStepSize << '\t' << useMaximumStep << '\t' << maximumStepSize << '\t'
        << fixedStepFlag << '\t' << fixedStepSize << '\t' << useCommunicationInterval << '\t' << communicationInterval
        << '\n';
    return 1;
}

int BDFMethod::ReadExperimentData(std::istream& in)
{
    ExperimentFields fields(in, experimentName);
    ReadVariableStepFields(fields);
    ReadStepModeFields(fields, fixedStepFlag, fixedStepSize, useCommunicationInterval, communicationInterval);
    return fields.Commit();
}

void BDFMethod::WriteExperimentStrings(MyCArray<MyCString*>& strings)
{
    ImplicitVariableStep::WriteExperimentStrings(strings);
    // The mode itself, not the coincidence of a step of exactly 1.
    const bool fixed = fixedStepFlag || useCommunicationInterval;
    AppendString(strings, fixed ? "Use Fixed Step Size:\tTRUE" : "Use Fixed Step Size:\tFALSE");
}
