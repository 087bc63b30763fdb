#include "kernel/methods/vodeadams.h"

#include <cvode/cvode.h>
#include <nvector/nvector_serial.h>
#include <sunlinsol/sunlinsol_dense.h>
#include <sunmatrix/sunmatrix_dense.h>
#include <sunnonlinsol/sunnonlinsol_fixedpoint.h>

#include <algorithm>
#include <limits>
#include <cmath>
#include <cstdio>
#include <string>

#include "kernel/engineoutput.h"
#include "kernel/run/stepprogress.h"
#include "kernel/solvers/fortranunits.h"
#include "kernel/solvers/leaststep.h"
#include "platform/cnumbers.h"

namespace {

// Every vector of the solver is serial (made here or cloned from one), so
// its data is read directly instead of through a call into the library.
int VodeRightHandSide(sunrealtype t, N_Vector v, N_Vector d, void* method)
{
    return static_cast<VodeAdams*>(method)->RightHandSide(t, NV_DATA_S(v), NV_DATA_S(d));
}

// The solver's own messages go where the other solvers' lines go (standard
// error), as its default would print them, and never to standard output,
// which may carry a program's results.
void ReportSolverMessage(int code, const char* module, const char* function, char* message, void*)
{
    try {
        const std::string text = std::string("[") + (module ? module : "CVODE") +
                                 (code < 0 ? " ERROR]  " : " WARNING]  ") + (function ? function : "") + "\n  " +
                                 (message ? message : "");
        solvers::FortranUnits::WriteLine(solvers::FortranUnits::standardError, text);
    } catch (...) {
        // Nothing may unwind through the solver.
    }
}

}  // namespace

VodeAdams::VodeAdams(Simulator* simulator) : ExplicitVariableStep(simulator)
{
    name = "Vode Adams";
    experimentName = "VodeAdams";
}

VodeAdams::~VodeAdams()
{
    FreeSolver();
    if (context) SUNContext_Free(&context);
}

int VodeAdams::GetUseBDF() { return useBDF; }

int VodeAdams::GetUseNewton() { return useNewton; }

void VodeAdams::SetUseBDF(int on) { useBDF = on; }

void VodeAdams::SetUseNewton(int on) { useNewton = on; }

void VodeAdams::FreeSolver()
{
    if (solverMemory) CVodeFree(&solverMemory);
    solverMemory = nullptr;
    if (linearSolver) SUNLinSolFree(linearSolver);
    linearSolver = nullptr;
    if (matrix) SUNMatDestroy(matrix);
    matrix = nullptr;
    if (nonlinearSolver) SUNNonlinSolFree(nonlinearSolver);
    nonlinearSolver = nullptr;
    if (y) N_VDestroy(y);
    y = nullptr;
    linearSolverAttached = 0;
}

int VodeAdams::Initialize()
{
    if (!ExplicitMethod::Initialize()) return 0;
    restartStep = 0.0;
    return ReInitialize(1, 1);
}

int VodeAdams::CreateSolver()
{
    if (n <= 0) return 0;
    if (!context && SUNContext_Create(nullptr, &context) != 0) return 0;
    y = N_VNew_Serial(n, context);
    if (!y) return 0;
    IntegrationProblem& problem = Problem();
    std::copy(problem.States(), problem.States() + n, N_VGetArrayPointer(y));
    // A zero error weight (absolute tolerance 0 and a state at 0) is refused
    // here, as the solver would refuse it only at its first step.
    if (absoluteTolerance == 0.0) {
        const double* x = N_VGetArrayPointer(y);
        for (int i = 0; i < n; ++i)
            if (!(relativeTolerance * std::abs(x[i]) > 0.0)) return 0;
    }
    solverMemory = CVodeCreate(useBDF ? CV_BDF : CV_ADAMS, context);
    if (!solverMemory) return 0;
    // Before any other call, so that every message of the solver goes there.
    if (CVodeSetErrHandlerFn(solverMemory, ReportSolverMessage, nullptr) != CV_SUCCESS) return 0;
    // Far from 0 the solver counts the time from where it starts (see
    // origin): where the least step the time resolves is a noticeable share
    // of the run left.
    stopAt = problem.FinishTime();
    greatestStep = 0.0;
    const double t0 = problem.Time();
    origin = solvers::LeastResolvedStep(t0) > kernel::kCoarseTimeShare * std::fabs(stopAt - t0) ? t0 : 0.0;
    if (CVodeInit(solverMemory, VodeRightHandSide, t0 - origin, y) != CV_SUCCESS) return 0;
    if (CVodeSStolerances(solverMemory, relativeTolerance, absoluteTolerance) != CV_SUCCESS) return 0;
    if (CVodeSetUserData(solverMemory, this) != CV_SUCCESS) return 0;
    // The finish time is never stepped past, so a run ends on it exactly.
    if (CVodeSetStopTime(solverMemory, stopAt - origin) != CV_SUCCESS) return 0;
    if (useInitialStep || useMaximumStep) {
        const double maximum = useMaximumStep ? maximumStepSize : (problem.FinishTime() - problem.StartTime()) * 0.001;
        if (CVodeSetInitStep(solverMemory, initialStepSize) != CV_SUCCESS) return 0;
        if (CVodeSetMaxStep(solverMemory, maximum) != CV_SUCCESS) return 0;
        greatestStep = maximum;
        if (CVodeSetMinStep(solverMemory, 0.0) != CV_SUCCESS) return 0;
        if (CVodeSetMaxOrd(solverMemory, useBDF ? 5 : 12) != CV_SUCCESS) return 0;
        if (CVodeSetMaxNumSteps(solverMemory, 100000) != CV_SUCCESS) return 0;
        if (CVodeSetMaxHnilWarns(solverMemory, 10) != CV_SUCCESS) return 0;
    } else if (restartStep > 0.0 && !insideDesiredStep) {
        // A restart inside the run (after an event, a continuation) starts
        // with a tenth of the step the solver was about to take: its own
        // first-step estimate would start tiny again at every restart (a
        // clamp reset at every step would crawl), while the whole step could
        // carry a ball past its next landing. The maximum step the step is
        // given bounds it, as it bounds every step.
        if (CVodeSetInitStep(solverMemory, kRestartShare * restartStep) != CV_SUCCESS) return 0;
    }
    if (!useNewton) {
        nonlinearSolver = SUNNonlinSol_FixedPoint(y, 0, context);
        if (!nonlinearSolver) return 0;
        if (CVodeSetNonlinearSolver(solverMemory, nonlinearSolver) != CV_SUCCESS) return 0;
    }
    return 1;
}

int VodeAdams::ReInitialize(int major, int evaluate)
{
    ExplicitMethod::ReInitialize(major, evaluate);
    FreeSolver();
    IntegrationProblem& problem = Problem();
    n = problem.StateCount();
    states = problem.States();
    rates = problem.Rates();
    registered = 1;
    problem.SetMajorStep(major);
    const int created = CreateSolver();
    registered = 0;
    // A model without states is valid: it is stepped in time only, with no
    // solver to make.
    if (!created && n > 0) {
        FreeSolver();
        kernel::WarningOutput(absoluteTolerance != 0.0
                              ? "Error allocating memory for Vode method."
                              : "Error initialize Vode method, because absolute tolerance is 0.0.");
        problem.RequestStop();
        return 0;
    }
    return 1;
}

int VodeAdams::RightHandSide(double t, const double* v, double* d)
{
    if (!registered) return 0;
    try {
        IntegrationProblem& problem = Problem();
        std::copy(v, v + n, states);
        problem.SetTime(TimeAt(t));
        problem.Evaluate(problem.MajorStep());
        std::copy(rates, rates + n, d);
        return 0;
    } catch (...) {
        // Nothing unwinds through the solver: the error stops it and is
        // thrown again when it has returned.
        modelError = std::current_exception();
        return -1;
    }
}

double VodeAdams::TimeAt(double solverTime) const
{
    // Short of the stop time the time is never rounded past it.
    const double stop = stopAt - origin;
    if (solverTime == stop) return stopAt;
    return solverTime < stop ? std::min(origin + solverTime, stopAt) : origin + solverTime;
}

void VodeAdams::Step()
{
    IntegrationProblem& problem = Problem();
    const double t0 = problem.Time();
    if (n == 0) {
        StepWithoutStates();
        return;
    }
    if (!solverMemory) {
        returnValue = CV_MEM_NULL;
        ReportReturnValue();
        return;
    }
    // The arrays stay where they are while the solver runs.
    states = problem.States();
    rates = problem.Rates();
    double* const v = NV_DATA_S(y);
    std::copy(states, states + n, v);
    registered = 1;
    problem.SetMajorStep(0);
    if (useNewton && !linearSolverAttached) {
        matrix = SUNDenseMatrix(n, n, context);
        linearSolver = matrix ? SUNLinSol_Dense(y, matrix, context) : nullptr;
        if (linearSolver && CVodeSetLinearSolver(solverMemory, linearSolver, matrix) == CVLS_SUCCESS)
            linearSolverAttached = 1;
    }
    double t = t0 - origin;
    modelError = nullptr;
    long stepsBefore = 0;
    CVodeGetNumSteps(solverMemory, &stepsBefore);
    // Steps the error control would make shorter than the time resolves are
    // taken at the least resolved step; the solver fails only there.
    const double least = solvers::LeastResolvedStep(t0);
    // A maximum step below the least leaves the solver only steps that are
    // refused; it takes them (its limits must stay consistent).
    // The model's time delays bound every step (a step longer than a delay
    // would read the delayed signal beyond the last point reached).
    double maximum = greatestStep;
    const double bound = problem.StepBound();
    if (bound < std::numeric_limits<double>::infinity() && (!(maximum > 0.0) || bound < maximum)) {
        maximum = bound;
        CVodeSetMaxStep(solverMemory, maximum);
    }
    CVodeSetMinStep(solverMemory, maximum > 0.0 ? std::min(least, maximum) : least);
    const bool capped = CapCutsOfFailedSteps(least);
    const double tout = problem.FinishTime() - origin;
    const int mode = insideDesiredStep ? CV_NORMAL : CV_ONE_STEP;
    if (useNewton && !linearSolverAttached) {
        returnValue = CV_LINIT_FAIL;
    } else {
        if (stepsBefore == 0 && capped) firstStepFrom.assign(v, v + n);
        returnValue = CVode(solverMemory, tout, y, &t, mode);
        // The first step after a restart has no history to keep: where the
        // capped cuts took it below the least, it is taken again from the
        // start without the cap.
        if (stepsBefore == 0 && capped && returnValue >= 0 && t != stopAt - origin && LastStepBelow(least)) {
            std::copy(firstStepFrom.begin(), firstStepFrom.end(), v);
            t = t0 - origin;
            if (CVodeReInit(solverMemory, t, y) == CV_SUCCESS &&
                CVodeSetNumFailsEtaMaxErrFail(solverMemory, kNoCappedCuts) == CV_SUCCESS)
                returnValue = CVode(solverMemory, tout, y, &t, mode);
        }
    }
    t = t == tout ? problem.FinishTime() : TimeAt(t);
    if (modelError) {
        registered = 0;
        problem.SetMajorStep(1);
        std::exception_ptr error = modelError;
        modelError = nullptr;
        std::rethrow_exception(error);
    }
    std::copy(v, v + n, states);
    problem.SetTime(t);
    problem.Evaluate(1);
    registered = 0;
    lastStepSize = problem.Time() - t0;
    // The step a restart inside the run starts from: the next the run's own
    // steps would take, not one of a location's probes.
    double next = 0.0;
    if (returnValue >= 0 && !insideDesiredStep && CVodeGetCurrentStep(solverMemory, &next) == CV_SUCCESS && next != 0.0)
        restartStep = std::fabs(next);
    ReportReturnValue();
    // The solver's text names no time: the run says where it ended.
    long stepsAfter = stepsBefore;
    if (returnValue == CV_TOO_MUCH_WORK && CVodeGetNumSteps(solverMemory, &stepsAfter) == CV_SUCCESS)
        kernel::ErrorOutput(platform::StringFormatC("Integration error: %s ended the run at time %.17g: the solver "
                                                    "took %ld steps without reaching its output time",
                                                    static_cast<const char*>(name), t, stepsAfter - stepsBefore)
                                .c_str());
    double failedAt = 0.0;
    if ((returnValue == CV_ERR_FAILURE || returnValue == CV_CONV_FAILURE) &&
        CVodeGetCurrentStep(solverMemory, &failedAt) == CV_SUCCESS && std::fabs(failedAt) <= 2.0 * least)
        kernel::ErrorOutput(
            kernel::StepShrankMessage(name, t, failedAt, problem.FinishTime() - problem.StartTime()).c_str());
    // A step shorter than the least step the solver was given moves the
    // time mostly by rounding. It is measured against that least, which the
    // solver takes rounded a hair below (it scales its steps by ratios). The
    // last step to the stop time may be as short as it has to be.
    double internal = 0.0;
    if (returnValue >= 0 && t != stopAt && CVodeGetLastStep(solverMemory, &internal) == CV_SUCCESS &&
        LastStepBelow(least)) {
        kernel::ErrorOutput(
            kernel::UnresolvedStepMessage(name, t0, internal, problem.FinishTime() - problem.StartTime()).c_str());
        problem.RejectStep();
    }
}

// CVODE cuts a step that failed its error test no shorter than the least
// step, but from the second failure in a row it then caps the cut at a
// fifth of the step, which can take a step within a few hundred times the
// least below it: a step the time does not resolve, which passes the error
// test and is refused. Where the step to try is that short, the cap is
// lifted; three failures in a row then lower the order, or restart the
// step at a tenth, never below the least. Elsewhere (and where the step is
// not chosen yet, as after a restart) it stays as CVODE has it.
bool VodeAdams::CapCutsOfFailedSteps(double least)
{
    double next = 0.0;
    const bool capped = CVodeGetCurrentStep(solverMemory, &next) != CV_SUCCESS || next == 0.0 ||
                        std::fabs(next) >= kCappedCutsAbove * least;
    CVodeSetNumFailsEtaMaxErrFail(solverMemory, capped ? kCappedCutsFrom : kNoCappedCuts);
    return capped;
}

bool VodeAdams::LastStepBelow(double least)
{
    double last = 0.0;
    return CVodeGetLastStep(solverMemory, &last) == CV_SUCCESS && solvers::BelowLeastStep(last, least);
}

// The codes of the solver mapped by meaning onto the method's messages; every
// failure stops the run.
void VodeAdams::ReportReturnValue()
{
    const int code = returnValue;
    if (code >= 0) return;  // success, stop time reached, warnings
    switch (code) {
    case CV_MEM_NULL:
    case CV_NO_MALLOC:
    case CV_MEM_FAIL:
        kernel::WarningOutput("No memory given in VODE Call.");
        kernel::ErrorOutput("Bailing Out");
        break;
    case CV_ILL_INPUT:
    case CV_BAD_T:
    case CV_TOO_CLOSE:
        kernel::ErrorOutput("Method arguments inaccurate in the Vode Adams method.");
        break;
    case CV_TOO_MUCH_WORK: kernel::ErrorOutput("Too many steps taken in the Vode Adams method."); break;
    case CV_TOO_MUCH_ACC:
    case CV_ERR_FAILURE: kernel::ErrorOutput("Tolerance test failed in the Vode Adams method."); break;
    case CV_CONV_FAILURE:
    case CV_NLS_FAIL: kernel::ErrorOutput("Failed to converge in the Vode Adams method."); break;
    case CV_LINIT_FAIL:
    case CV_LSETUP_FAIL:
    case CV_LSOLVE_FAIL:
    case CV_NLS_INIT_FAIL:
    case CV_NLS_SETUP_FAIL:
        kernel::ErrorOutput("The linear solver's setup routine failed in the Vode Adams method.");
        break;
    default: kernel::ErrorOutput("Something's rotten in the Vode Adams method."); break;
    }
    Problem().RequestStop();
}
