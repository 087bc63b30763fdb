#include "kernel/methods/vodeadams.h"

#include <cvode/cvode.h>
#include <nvector/nvector_serial.h>
#include <sunlinsol/sunlinsol_dense.h>
#include <sunmatrix/sunmatrix_dense.h>
#include <sunnonlinsol/sunnonlinsol_fixedpoint.h>

#include <algorithm>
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
    if (CVodeInit(solverMemory, VodeRightHandSide, problem.Time(), y) != CV_SUCCESS) return 0;
    if (CVodeSStolerances(solverMemory, relativeTolerance, absoluteTolerance) != CV_SUCCESS) return 0;
    if (CVodeSetUserData(solverMemory, this) != CV_SUCCESS) return 0;
    // The finish time is never stepped past, so a run ends on it exactly.
    if (CVodeSetStopTime(solverMemory, problem.FinishTime()) != CV_SUCCESS) return 0;
    if (useInitialStep || useMaximumStep) {
        const double maximum = useMaximumStep ? maximumStepSize : (problem.FinishTime() - problem.StartTime()) * 0.001;
        if (CVodeSetInitStep(solverMemory, initialStepSize) != CV_SUCCESS) return 0;
        if (CVodeSetMaxStep(solverMemory, maximum) != CV_SUCCESS) return 0;
        if (CVodeSetMinStep(solverMemory, 0.0) != CV_SUCCESS) return 0;
        if (CVodeSetMaxOrd(solverMemory, useBDF ? 5 : 12) != CV_SUCCESS) return 0;
        if (CVodeSetMaxNumSteps(solverMemory, 100000) != CV_SUCCESS) return 0;
        if (CVodeSetMaxHnilWarns(solverMemory, 10) != CV_SUCCESS) return 0;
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
        problem.SetTime(t);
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
    double t = t0;
    modelError = nullptr;
    long stepsBefore = 0;
    CVodeGetNumSteps(solverMemory, &stepsBefore);
    // Steps the error control would make shorter than the time resolves are
    // taken at the least resolved step; the solver fails only there.
    const double least = solvers::LeastResolvedStep(t0);
    CVodeSetMinStep(solverMemory, least);
    if (useNewton && !linearSolverAttached)
        returnValue = CV_LINIT_FAIL;
    else
        returnValue = CVode(solverMemory, problem.FinishTime(), y, &t, insideDesiredStep ? CV_NORMAL : CV_ONE_STEP);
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
    // The solver steps on where t + h == t and only warns; the states then
    // moved by steps the time did not make. A step is measured against the
    // least step the solver was given, which it takes rounded a hair below
    // (it scales its steps by ratios); near its stop time it returns on it
    // without a step shorter than its own rounding allowance.
    double internal = 0.0;
    if (returnValue >= 0 && CVodeGetLastStep(solverMemory, &internal) == CV_SUCCESS &&
        solvers::BelowLeastStep(internal, least)) {
        kernel::ErrorOutput(
            kernel::UnresolvedStepMessage(name, t0, internal, problem.FinishTime() - problem.StartTime()).c_str());
        problem.RejectStep();
    }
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
