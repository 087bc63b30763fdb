#include "kernel/methods/mebdfimethod.h"

#include <algorithm>
#include <exception>
#include <cmath>
#include <limits>
#include <new>
#include <string>

#include "kernel/constraints/hybridsolve.h"
#include "kernel/engineoutput.h"
#include "kernel/methods/algebraicstart.h"
#include "kernel/methods/experimentfields.h"
#include "kernel/run/stepprogress.h"
#include "kernel/scopedvalue.h"
#include "platform/messagebox.h"

namespace {

// The solver's residual has no user argument: the method being stepped is
// registered on this thread for the duration of each solver call.
thread_local MeBDFiMethod* currentMethod = nullptr;

// G(t, y, y'): independent rate - y', computed dependent state - y,
// algebraic-loop output - y, constraint output.
void Residual(int*, double* t, double* y, double* delta, double* yprime, int*, double*, int* ierr)
{
    MeBDFiMethod* method = currentMethod;
    if (!method) return;
    IntegrationProblem& p = method->Problem();
    const int nI = p.StateCount(), nD = p.DependentCount(), nA = p.LoopCount(), nC = p.ConstraintCount();
    p.SetTime(*t);
    if (y != p.PackedStates()) {
        std::copy(y, y + nI, p.States());
        if (nA > 0) std::copy(y + nI + nD, y + nI + nD + nA, p.LoopInputs());
        if (nC > 0) std::copy(y + nI + nD + nA, y + nI + nD + nA + nC, p.ConstraintInputs());
    }
    if (nD > 0) std::copy(yprime + nI, yprime + nI + nD, p.DependentRates());
    // A trial point of the solver. One where the model cannot be evaluated
    // (a square root of a concentration the predictor took below zero) is
    // an illegal call: the solver halves its step and tries again, and the
    // model's error stands only if the step cannot be made small enough.
    try {
        p.Evaluate(0);
    } catch (const char*) {
        method->trialError = std::current_exception();
        *ierr = 1;
        return;
    }
    const double* rates = p.Rates();
    for (int i = 0; i < nI; ++i) delta[i] = rates[i] - yprime[i];
    const double* dep = p.DependentStates();
    for (int i = 0; i < nD; ++i) delta[nI + i] = dep[i] - y[nI + i];
    const double* loopOut = p.LoopOutputs();
    for (int i = 0; i < nA; ++i) delta[nI + nD + i] = loopOut[i] - y[nI + nD + i];
    const double* constraintOut = p.ConstraintOutputs();
    for (int i = 0; i < nC; ++i) delta[nI + nD + nA + i] = constraintOut[i];
}

// A step the solver accepted inside a call of its interval mode (which the
// run's steps keep after a location whose crossing turned back): the model
// at its end, told to the run's watches as a step of the run, so that a
// sliding mode the solver chatters along inside the call is seen there.
void IntervalStep(double t, const double* y)
{
    MeBDFiMethod* method = currentMethod;
    if (!method) return;
    IntegrationProblem& p = method->Problem();
    const int nI = p.StateCount(), nD = p.DependentCount(), nA = p.LoopCount(), nC = p.ConstraintCount();
    p.SetTime(t);
    std::copy(y, y + nI, p.States());
    if (nA > 0) std::copy(y + nI + nD, y + nI + nD + nA, p.LoopInputs());
    if (nC > 0) std::copy(y + nI + nD + nA, y + nI + nD + nA + nC, p.ConstraintInputs());
    try {
        p.Evaluate(0);
    } catch (...) {
        return;  // the solver's next trial point meets the model's error
    }
    p.SolverStepEnded(t);
}

// The algebraic-loop and constraint residuals for the initial solve.
int AlgebraicResidual(void* context, const double* x, double* residuals)
{
    kernel::EvaluateAlgebraicResidual(*static_cast<IntegrationProblem*>(context), x, residuals);
    return 1;
}

const char* ErrorText(int idid)
{
    switch (idid) {
    case -1:
        return "Modified BDF Method: The integration was halted after failing\nto pass the error test even after "
               "reducing the stepsize by a\nfactor of 1e10 from its initial value";
    case -2:
        return "Modified BDF Method: After some initial success, the integration\nwas halted either by repeated error "
               "test failures or by\na test on (relative tolerance)/(absolute tolerance).\nToo much accuracy has been "
               "requested.";
    case -3:
        return "Modified BDF Method: The integration was halted after failing\nto achieve corrector convergence even "
               "after reducing the stepsize\nby a factor of 1e10 from its initial value";
    case -4: return "Modified BDF Method: Immediate halt because of illegal values\nof input parameters.";
    case -5:
        return "Modified BDF Method: idid was -1 on input, but the desired changes\nof parameters were not implemented "
               "because tout was beyond t.\nInterpolation at t = tout was performed as on a normal return.\nTo try "
               "again simply call again with idid = -1 and a new tout.";
    case -6: return "Modified BDF Method: Maximum allowable number of integration steps\nexceeded to continue.";
    case -7: return "Modified BDF Method: Stepsize is too small";
    case -11: return "Modified BDF Method: Insufficient real workspace for the integration.";
    case -12: return "Modified BDF Method: Insufficient integer workspace for the integration.";
    default: return "Modified BDF Method: Unknown Error";
    }
}

}  // namespace

MeBDFiMethod::MeBDFiMethod(Simulator* simulator) : ImplicitVariableStep(simulator)
{
    name = "Modified Backward Differentiation Formula (MeBDF)";
    experimentName = "MeBDFiMethod";
}

MeBDFiMethod::~MeBDFiMethod() = default;

int MeBDFiMethod::Initialize()
{
    lastStepSize = 0.0;
    restartStep = 0.0;
    resetAtEveryStep = false;
    savedWORK.clear();
    savedIWORK.clear();
    IntegrationProblem& problem = Problem();
    const int nI = problem.StateCount(), nD = problem.DependentCount(), nA = problem.LoopCount(),
              nC = problem.ConstraintCount();
    const int n = nI + nD + nA + nC;
    MF = 22;
    IDID = 1;
    LOUT = 0;
    MAXDER = 7;
    ITOL = 2;
    IERR = 0;
    std::fill(MBND, MBND + 5, 0);
    MBND[3] = n;
    LWORK = 2 * n * (n + 32) + 2;
    WORK.assign(static_cast<std::size_t>(LWORK), 0.0);
    LIWORK = 2 * n + 28;
    IWORK.assign(static_cast<std::size_t>(LIWORK), 0);
    if (nI > 0) {
        IWORK[0] = nI;
        IWORK[1] = nD + nA;
        IWORK[2] = nC;
    }
    IWORK[13] = 2147483647;
    const std::size_t size = static_cast<std::size_t>(n) + 1;
    RTOL.assign(size, algRelativeTolerance);
    ATOL.assign(size, algAbsoluteTolerance);
    for (int i = 0; i < nI + nD; ++i) {
        RTOL[static_cast<std::size_t>(i)] = relativeTolerance;
        ATOL[static_cast<std::size_t>(i)] = absoluteTolerance;
    }
    yCopy.assign(size, 0.0);
    yprimeCopy.assign(size, 0.0);
    solverState = solvers::MebdfiState();
    // A failed start is a failed initialisation: the run must not go on
    // from algebraic values that were never solved.
    return ReInitialize(1, 1);
}

int MeBDFiMethod::ReInitialize(int major, int evaluate)
{
    IntegrationProblem& p = Problem();
    const int n = p.EquationCount();
    // The first step is a thousandth of the run, not of the finish time,
    // which would make it (and the minimum step) depend on the start time.
    H0 = useInitialStep ? initialStepSize : (p.FinishTime() - p.StartTime()) * 0.001;
    if (p.IsStarting() || insideDesiredStep) IDID = 1;
    fixedStep = 0;
    if (n > 0) {
        fixedStepSize = useCommunicationInterval ? communicationInterval : 0.0;
    } else {
        if (useCommunicationInterval) fixedStepSize = communicationInterval;
        else if (useMaximumStep) fixedStepSize = maximumStepSize;
        else if (useInitialStep) fixedStepSize = initialStepSize;
        else fixedStepSize = (p.FinishTime() - p.StartTime()) * 0.001;
        if (insideDesiredStep) fixedStepSize = p.FinishTime() - p.Time();
        fixedStep = 1;
    }
    if (evaluate) {
        p.EvaluateInputs();
        p.Evaluate(major);
    }
    if (n == 0) {
        TOUT = p.Time();
    } else {
        if (p.IsInitializing() && !InitialAlgebraicSolve()) return 0;
        TOUT = p.FinishTime();
    }
    if (evaluate) p.EvaluateOutput();
    return 1;
}

int MeBDFiMethod::InitialAlgebraicSolve()
{
    IntegrationProblem& p = Problem();
    const int nI = p.StateCount(), nD = p.DependentCount(), nA = p.LoopCount(), nC = p.ConstraintCount();
    if (nD > 0) std::copy(p.DependentStates(), p.DependentStates() + nD, p.PackedStates() + nI);
    const int m = nA + nC;
    if (m == 0) return 1;
    std::vector<double> x, residuals, work;
    int workSize = 0;
    try {
        // hybrd1 counts its work array in an int: a larger one cannot be had.
        const long long wanted = static_cast<long long>(m) * (3LL * m + 16) / 2;
        if (wanted > std::numeric_limits<int>::max()) throw std::bad_alloc();
        workSize = static_cast<int>(wanted);
        x.resize(static_cast<std::size_t>(m));
        residuals.resize(static_cast<std::size_t>(m));
        work.resize(static_cast<std::size_t>(workSize));
    } catch (const std::bad_alloc&) {
        kernel::ErrorOutput("Memory allocation error in Modified BDF method");
        return 0;
    }
    kernel::GatherAlgebraicInputs(p, x.data());
    const double tolerance = algAbsoluteTolerance > 0.0 ? algAbsoluteTolerance : 1e-4;
    p.SetMajorStep(0);
    const int info =
        kernel::SolveHybrid(AlgebraicResidual, &p, m, x.data(), residuals.data(), tolerance, work.data(), workSize);
    if (info == 1) {
        // Leave the model at the solution, not at hybrd1's last trial point.
        AlgebraicResidual(&p, x.data(), residuals.data());
        return 1;
    }
    // The multipliers of index-2 and index-3 groups do not enter their
    // constraints, so hybrd1 cannot settle them; the solver's first step
    // makes them consistent. Such a start goes on where hybrd1's best point
    // meets every equation; a loop or constraint that does not hold there
    // has no solution the solver could find, and the run does not start.
    if (info >= 2 && info <= 5) {
        AlgebraicResidual(&p, x.data(), residuals.data());
        if (kernel::AlgebraicEquationsHold(x.data(), residuals.data(), m, tolerance)) return 1;
    }
    kernel::ErrorOutput(kernel::InitialAlgebraicErrorText(info));
    return 0;
}

void MeBDFiMethod::Step()
{
    IntegrationProblem& p = Problem();
    if (fixedStep) {
        lastStepSize = fixedStepSize;
        const double h = fixedStepClock.StepTowards(p.Time(), fixedStepSize, p.FinishTime());
        p.SetTime(fixedStepClock.Advance(p.Time(), h));
        p.Evaluate(1);
        return;
    }
    int n = p.EquationCount();
    const std::size_t size = static_cast<std::size_t>(n);
    if (yCopy.size() < size + 1 || WORK.size() < static_cast<std::size_t>(LWORK)) return;
    kernel::ScopedValue<MeBDFiMethod*> registration(currentMethod, this);
    p.SetMajorStep(0);
    const double t0 = p.Time();
    std::copy(p.PackedStates(), p.PackedStates() + n, yCopy.begin());
    std::copy(p.PackedRates(), p.PackedRates() + n, yprimeCopy.begin());
    // A first call starts from the model's present derivatives.
    if (IDID == 1) {
        const int nI = p.StateCount();
        std::copy(p.Rates(), p.Rates() + nI, yprimeCopy.begin());
    }
    // A step of the run heads for the finish time: the time of a location
    // stays the target after it where nothing fired there (a crossing that
    // turned back re-initialises nothing), and a step towards a target
    // already reached would not move the time. (A call the solver is to
    // take with changed parameters, IDID -1, keeps its own.)
    if (!insideDesiredStep && n > 0 && IDID >= 0 && !(TOUT > t0)) TOUT = p.FinishTime();
    const double savedH0 = H0;
    if (insideDesiredStep) H0 = TOUT - t0;
    // The run ends on the finish time itself: a first step is no longer than
    // the run, and a step that would pass the finish time is taken in the
    // solver's mode that lands on it exactly.
    if (IDID == 1 && H0 > TOUT - t0) H0 = TOUT - t0;
    // A restart inside the run (after an event's reset) starts from the
    // first-step estimate, which is tiny where the rates are large against
    // the tolerance, and the solver grows its steps from there; a reset at
    // every step (a clamp) would deny it that growth and take every step at
    // the estimate. Where the step before the restart was itself the first
    // after a restart, the restart starts with twice that step instead, the
    // growth the solver's start would have made, bounded as the estimate is.
    const bool restarted = IDID == 1;
    if (IDID == 1 && !useInitialStep && !insideDesiredStep) {
        const double estimate = BoundedFirstStep(H0);
        H0 = resetAtEveryStep && restartStep > 0.0 ? std::min(H0, std::max(estimate, 2.0 * restartStep)) : estimate;
    }
    // Landing is one step per call as well (the steps of a run are watched
    // one by one); a call of the communication interval integrates over all
    // of it.
    const bool landing = (IDID == 3 && (solverState.t + solverState.h - TOUT) * solverState.h > 0.0) ||
                         (IDID == 2 && !insideDesiredStep);
    if (landing) IDID = 2;
    solverState.landStepByStep = !insideDesiredStep;
    solverState.intervalStep = insideDesiredStep ? nullptr : IntervalStep;
    double tend = TOUT;
    // The maximum step bounds every step directly (a TEND ahead of the
    // time would bound it only at the first call, and ten times too wide).
    solverState.maximumStep = useMaximumStep && !insideDesiredStep ? maximumStepSize : 0.0;
    // The model's time delays bound every step as well (a step longer than
    // a delay would read the delayed signal beyond the last point reached).
    const double bound = p.StepBound();
    if (bound < std::numeric_limits<double>::infinity() && !insideDesiredStep &&
        (!(solverState.maximumStep > 0.0) || bound < solverState.maximumStep))
        solverState.maximumStep = bound;
    if (IDID == 1 && solverState.maximumStep > 0.0 && H0 > solverState.maximumStep) H0 = solverState.maximumStep;
    // The solver's time, written back by it when it returns.
    double t = t0;
    solvers::MEBDFI(&n, &t, &H0, yCopy.data(), yprimeCopy.data(), &TOUT, &tend, &MF, &IDID, &LOUT, &LWORK,
                    WORK.data(), &LIWORK, IWORK.data(), MBND, &MAXDER, &ITOL, RTOL.data(), ATOL.data(), &RPAR, &IPAR,
                    nullptr, Residual, &IERR, solverState);
    p.SetTime(t);
    const double stepTried = H0;
    std::exception_ptr modelError = trialError;
    trialError = nullptr;
    IERR = 0;
    if (IDID == -7 && modelError) std::rethrow_exception(modelError);
    if (insideDesiredStep) H0 = savedH0;
    lastStepSize = p.Time() - t0;
    p.SetMajorStep(1);
    if (IDID < 0) {
        if (IDID == -5) {
            const int answer = platform::MessageBox("About 500 steps are taken, Continue integration?",
                                                    "Modified BDF-Message", platform::MB_YESNO | platform::MB_TOPMOST);
            if (answer == platform::IDYES) {
                IDID = -1;
                p.SetMajorStep(0);
                if (InitialAlgebraicSolve()) {
                    p.Evaluate(1);
                    return;
                }
            }
        }
        // The run ends at the solver's last point of the solution, not at
        // the trial point the model saw last.
        std::copy(yCopy.begin(), yCopy.begin() + n, p.PackedStates());
        std::copy(yprimeCopy.begin(), yprimeCopy.begin() + n, p.PackedRates());
        p.Evaluate(1);
        p.RequestStop();
        if (IDID >= -12 && IDID <= -1) kernel::ErrorOutput(ErrorText(IDID));
        // The solver's text names no time: the run says where it ended.
        if (IDID == -7)
            kernel::ErrorOutput(
                kernel::StepShrankMessage(GetName(), p.Time(), stepTried, p.FinishTime() - p.StartTime()).c_str());
        return;
    }
    // The run's own steps, not a location's probes, tell whether a restart
    // came after a single step.
    if (!insideDesiredStep) {
        resetAtEveryStep = restarted;
        restartStep = lastStepSize;
    }
    // After a first call, or the landing on the finish time, one step per call.
    if (IDID == 1 || (landing && IDID == 0)) IDID = insideDesiredStep ? 2 : 3;
    std::copy(yCopy.begin(), yCopy.begin() + n, p.PackedStates());
    std::copy(yprimeCopy.begin(), yprimeCopy.begin() + n, p.PackedRates());
    p.Evaluate(1);
}

double MeBDFiMethod::BoundedFirstStep(double h)
{
    // As DDASSL bounds its first step: the change h y' at the start is at
    // most half the tolerance in the root-mean-square norm of the error
    // weights. A thousandth of a long run is far beyond the fast transient
    // of a stiff problem, and its first trial point can leave the region
    // where the model is defined (a concentration under a square root).
    IntegrationProblem& p = Problem();
    const int count = p.StateCount() + p.DependentCount();
    if (count == 0) return h;
    double sum = 0.0;
    for (int i = 0; i < count; ++i) {
        const double weight = RTOL[0] * std::fabs(yCopy[static_cast<std::size_t>(i)]) + ATOL[0];
        if (!(weight > 0.0)) return h;
        const double v = yprimeCopy[static_cast<std::size_t>(i)] / weight;
        sum += v * v;
    }
    const double norm = std::sqrt(sum / count);
    return norm > 0.5 / h ? 0.5 / norm : h;
}

void MeBDFiMethod::RememberState()
{
    savedWORK = WORK;
    savedIWORK = IWORK;
    savedIDID = IDID;
    savedSolverState = solverState;
    savedLastStepSize = lastStepSize;
}

void MeBDFiMethod::SetBackRememberedState()
{
    if (savedWORK.empty() || savedIWORK.empty()) return;
    WORK = savedWORK;
    IWORK = savedIWORK;
    IDID = savedIDID;
    solverState = savedSolverState;
    lastStepSize = savedLastStepSize;
}

double MeBDFiMethod::GetLastStepSize() { return lastStepSize; }

double MeBDFiMethod::GetMinimumVersion() { return 3.1; }

int MeBDFiMethod::CanHandleAlgebraicRelations() { return 1; }

int MeBDFiMethod::WriteExperimentData(std::ostream& out)
{
    out << experimentName.operator const char*() << '\n';
    WriteToleranceValues(out);
    out << '\t' << useInitialStep << '\t' << initialStepSize << '\t' << useMaximumStep << '\t' << maximumStepSize
        << '\t' << fixedStep << '\t' << fixedStepSize << '\t' << useCommunicationInterval << '\t'
        << communicationInterval << '\n';
    return 1;
}

int MeBDFiMethod::ReadExperimentData(std::istream& in)
{
    ExperimentFields fields(in, experimentName);
    ReadVariableStepFields(fields);
    ReadStepModeFields(fields, fixedStep, fixedStepSize, useCommunicationInterval, communicationInterval);
    return fields.Commit();
}

void MeBDFiMethod::WriteExperimentStrings(MyCArray<MyCString*>& strings)
{
    ImplicitVariableStep::WriteExperimentStrings(strings);
    AppendString(strings, fixedStepSize == 1.0 ? "Use Fixed Step Size:\tTRUE" : "Use Fixed Step Size:\tFALSE");
}
