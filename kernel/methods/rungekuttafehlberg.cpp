#include "kernel/methods/rungekuttafehlberg.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "kernel/engineoutput.h"
#include "kernel/run/stepprogress.h"
#include "kernel/scopedvalue.h"
#include "kernel/solvers/leaststep.h"
#include "kernel/solvers/linpack.h"
#include "platform/cnumbers.h"

// ---- RKF45 ----

namespace rkf45 {
namespace {

// Smallest relative tolerance above 2 eps, and the work limit per call
// (about 500 steps).
constexpr double remin = 1.0e-12;
constexpr int maxnfe = 3000;

// One Fehlberg step of size h from (t, y) with yp = f(t, y); the
// fifth-order solution goes to s (which may be f1). The formulas are
// grouped to control loss of significance.
void Fehl(Derivatives f, int neqn, const double* y, double t, double h, const double* yp, double* f1, double* f2,
          double* f3, double* f4, double* f5, double* s)
{
    double a = 0.0;
    double ch = h / 4.0;
    for (int k = 0; k < neqn; ++k) f5[k] = y[k] + ch * yp[k];
    a = t + ch;
    f(&a, f5, f1);

    ch = 3.0 * h / 32.0;
    for (int k = 0; k < neqn; ++k) f5[k] = y[k] + ch * (yp[k] + 3.0 * f1[k]);
    a = t + 3.0 * h / 8.0;
    f(&a, f5, f2);

    ch = h / 2197.0;
    for (int k = 0; k < neqn; ++k) f5[k] = y[k] + ch * (1932.0 * yp[k] + (7296.0 * f2[k] - 7200.0 * f1[k]));
    a = t + 12.0 * h / 13.0;
    f(&a, f5, f3);

    ch = h / 4104.0;
    for (int k = 0; k < neqn; ++k)
        f5[k] = y[k] + ch * ((8341.0 * yp[k] - 845.0 * f3[k]) + (29440.0 * f2[k] - 32832.0 * f1[k]));
    a = t + h;
    f(&a, f5, f4);

    ch = h / 20520.0;
    for (int k = 0; k < neqn; ++k)
        f1[k] = y[k] + ch * ((-6080.0 * yp[k] + (9295.0 * f3[k] - 5643.0 * f4[k])) + (41040.0 * f1[k] - 28352.0 * f2[k]));
    a = t + h / 2.0;
    f(&a, f1, f5);

    ch = h / 7618050.0;
    for (int k = 0; k < neqn; ++k)
        s[k] = y[k] + ch * ((902880.0 * yp[k] + (3855735.0 * f3[k] - 1371249.0 * f4[k])) +
                            (3953664.0 * f2[k] + 277020.0 * f5[k]));
}

// The step loop of RKF45 (RKFS). The work quantities are the caller's, so
// that the integration can be continued on the next call.
void Rkfs(Derivatives f, int neqn, double* y, double& t, double tout, double& relerr, double& abserr, int& iflag,
          double* yp, double& h, double* f1, double* f2, double* f3, double* f4, double* f5, double& savre,
          double& savae, int& nfe, int& kop, int& init, int& jflag, int& kflag)
{
    const double twoeps = 2.0 * solvers::D1MACH(4);
    const double u26 = 13.0 * twoeps;

    if (neqn < 1 || relerr < 0.0 || abserr < 0.0) {
        iflag = 8;
        return;
    }
    int mflag = std::abs(iflag);
    if (mflag < 1 || mflag > 8) {
        iflag = 8;
        return;
    }

    if (mflag != 1) {
        // Continuation of an earlier call.
        if (t == tout && kflag != 3) {
            iflag = 8;
            return;
        }
        enum { Proceed, ResetCounter, ResetFlag, Refuse } action;
        if (mflag == 2) {
            if (kflag == 3 || init == 0) action = ResetFlag;
            else if (kflag == 4) action = ResetCounter;
            else if ((kflag == 5 && abserr == 0.0) || (kflag == 6 && relerr <= savre && abserr <= savae))
                action = Refuse;
            else action = Proceed;
        } else {
            if (iflag == 3) action = ResetFlag;
            else if (iflag == 4) action = ResetCounter;
            else if (iflag == 5 && abserr > 0.0) action = ResetFlag;
            else action = Refuse;
        }
        // The caller ignored the instructions of flags 5 to 8; the
        // published routine ends the program here, this one refuses the
        // call.
        if (action == Refuse) {
            iflag = 8;
            return;
        }
        if (action == ResetCounter) {
            nfe = 0;
            if (mflag != 2) action = ResetFlag;
        }
        if (action == ResetFlag) {
            iflag = jflag;
            if (kflag == 3) mflag = std::abs(iflag);
        }
    }

    jflag = iflag;
    kflag = 0;
    savre = relerr;
    savae = abserr;

    // Impossible accuracy requests are raised to what the arithmetic allows.
    const double rer = twoeps + remin;
    if (relerr < rer) {
        relerr = rer;
        iflag = 3;
        kflag = 3;
        return;
    }

    double dt = tout - t;
    double a = 0.0;
    bool estimate = false;
    if (mflag == 1) {
        init = 0;
        kop = 0;
        a = t;
        f(&a, y, yp);
        nfe = 1;
        if (t == tout) {
            iflag = 2;
            return;
        }
        estimate = true;
    } else if (init == 0) {
        estimate = true;
    }

    if (estimate) {
        // Starting step: h^5 |y'| within the local tolerance of every
        // component, never longer than the interval.
        init = 1;
        h = std::fabs(dt);
        double toln = 0.0;
        for (int k = 0; k < neqn; ++k) {
            const double tol = relerr * std::fabs(y[k]) + abserr;
            if (tol <= 0.0) continue;
            toln = tol;
            const double ypk = std::fabs(yp[k]);
            const double h2 = h * h;
            if (ypk * (h * (h2 * h2)) > tol) h = std::pow(tol / ypk, 0.2);
        }
        if (toln <= 0.0) h = 0.0;
        h = std::max(h, u26 * std::max(std::fabs(t), std::fabs(dt)));
        jflag = iflag >= 0 ? 2 : -2;
    }

    h = dt >= 0.0 ? std::fabs(h) : -std::fabs(h);

    // Too many output points make the integration inefficient.
    if (std::fabs(h) >= 2.0 * std::fabs(dt)) ++kop;
    if (kop == 100) {
        kop = 0;
        iflag = 7;
        return;
    }

    if (std::fabs(dt) <= u26 * std::fabs(t)) {
        // Too close to the output point: extrapolate.
        for (int k = 0; k < neqn; ++k) y[k] += dt * yp[k];
        a = tout;
        f(&a, y, yp);
        ++nfe;
        t = tout;
        iflag = 2;
        return;
    }

    bool output = false;
    // Scaled tolerances avoid premature underflow in the error test.
    const double scale = 2.0 / relerr;
    const double ae = scale * abserr;

    for (;;) {
        bool hfaild = false;
        const double hmin = u26 * std::fabs(t);

        // Look two steps ahead to hit the output point without drastic
        // changes of the step.
        dt = tout - t;
        if (std::fabs(dt) < 2.0 * std::fabs(h)) {
            if (std::fabs(dt) > std::fabs(h)) {
                h = 0.5 * dt;
            } else {
                output = true;
                h = dt;
            }
        }

        double esttol = 0.0;
        for (;;) {
            if (nfe > maxnfe) {
                iflag = 4;
                kflag = 4;
                return;
            }
            // The step the time makes, so that the states are integrated
            // over the time that passes, however far from 0.
            if (!output) h = kernel::StepTheTimeMakes(t, h);
            Fehl(f, neqn, y, t, h, yp, f1, f2, f3, f4, f5, f1);
            nfe += 5;

            // Relative error against the mean magnitude of the solution at
            // both ends of the step.
            double eeoet = 0.0;
            for (int k = 0; k < neqn; ++k) {
                const double et = std::fabs(y[k]) + std::fabs(f1[k]) + ae;
                if (et <= 0.0) {
                    iflag = 5;
                    return;
                }
                const double ee =
                    std::fabs((-2090.0 * yp[k] + (21970.0 * f3[k] - 15048.0 * f4[k])) + (22528.0 * f2[k] - 27360.0 * f5[k]));
                // A NaN fails the error test instead of passing unnoticed.
                if (!(ee / et <= eeoet)) eeoet = ee / et;
            }
            esttol = std::fabs(h) * eeoet * scale / 752400.0;
            if (esttol <= 1.0) break;

            // Failed: shrink by at most a factor of ten and try again.
            hfaild = true;
            output = false;
            double s = 0.1;
            if (esttol < 59049.0) s = 0.9 / std::pow(esttol, 0.2);
            h = s * h;
            if (std::fabs(h) <= hmin) {
                iflag = 6;
                kflag = 6;
                return;
            }
        }

        // Accepted. A step that completes the interval ends on tout itself.
        t = output ? tout : t + h;
        for (int k = 0; k < neqn; ++k) y[k] = f1[k];
        a = t;
        f(&a, y, yp);
        ++nfe;

        // Growth by at most five, and none right after a failure.
        double s = 5.0;
        if (esttol > 1.889568e-4) s = 0.9 / std::pow(esttol, 0.2);
        if (hfaild) s = std::min(s, 1.0);
        const double size = std::max(s * std::fabs(h), hmin);
        h = h >= 0.0 ? size : -size;

        if (output) {
            t = tout;
            iflag = 2;
            return;
        }
        if (iflag > 0) continue;
        iflag = -2;
        return;
    }
}

}  // namespace

void RKF45(Derivatives f, int neqn, double* y, double& t, double tout, double& relerr, double& abserr, int& iflag,
           double* work, int* iwork)
{
    if (neqn < 1) {
        iflag = 8;
        return;
    }
    // work: yp, h, f1..f5, savre, savae.
    const int k1m = neqn;
    const int k1 = k1m + 1;
    const int k2 = k1 + neqn;
    const int k3 = k2 + neqn;
    const int k4 = k3 + neqn;
    const int k5 = k4 + neqn;
    const int k6 = k5 + neqn;
    Rkfs(f, neqn, y, t, tout, relerr, abserr, iflag, work, work[k1m], work + k1, work + k2, work + k3, work + k4,
         work + k5, work[k6], work[k6 + 1], iwork[0], iwork[1], iwork[2], iwork[3], iwork[4]);
}

}  // namespace rkf45

// ---- RungeKuttaFehlberg ----

namespace {

// The problem RKF45 integrates, for the duration of one call.
thread_local IntegrationProblem* registeredProblem = nullptr;
// Trial points of the call whose algebraic loop could not be closed.
thread_local int trialLoopFailures = 0;

// Leaves the RKF45 call when an evaluation stopped the run (a loop that
// could not be closed, a model's stop): RKF45 would take the bad rates for
// a large error and retry with ever smaller steps, each evaluation failing
// and reporting again.
struct StoppedByEvaluation {};

void RightHandSide(double* t, double* v, double* d)
{
    IntegrationProblem* problem = registeredProblem;
    if (!problem) return;
    const int n = problem->StateCount();
    std::copy(v, v + n, problem->States());
    problem->SetTime(*t);
    problem->Evaluate(problem->MajorStep());
    if (problem->StopRequested()) throw StoppedByEvaluation{};
    const double* rates = problem->Rates();
    // Rates of a trial point whose algebraic loop could not be closed
    // belong to no solution: as NaN they fail the error test, and RKF45
    // tries a shorter step instead of taking them or ending the run.
    if (problem->TakeTrialFailure()) {
        ++trialLoopFailures;
        std::fill(d, d + n, std::numeric_limits<double>::quiet_NaN());
    }
    else
        std::copy(rates, rates + n, d);
}

void Release(std::vector<double>& v)
{
    v.clear();
    v.shrink_to_fit();
}

void Release(std::vector<int>& v)
{
    v.clear();
    v.shrink_to_fit();
}

}  // namespace

RungeKuttaFehlberg::RungeKuttaFehlberg(Simulator* simulator) : ExplicitVariableStep(simulator)
{
    name = "Runge-Kutta-Fehlberg";
    experimentName = "RungeKuttaFehlberg";
}

RungeKuttaFehlberg::~RungeKuttaFehlberg() = default;

double RungeKuttaFehlberg::GetLastStepSize() { return lastStepSize; }

int RungeKuttaFehlberg::Initialize()
{
    lastStepSize = 0.0;
    freeStepSize = 0.0;
    if (!ExplicitMethod::Initialize()) return 0;
    Release(work);
    Release(iwork);
    Release(y);
    Release(savedWork);
    Release(savedIwork);
    const std::size_t n = static_cast<std::size_t>(Problem().StateCount());
    // New storage is zero-filled, which is what an initialising run needs.
    work.assign(6 * n + 3, 0.0);
    iwork.assign(5, 0);
    y.assign(n + 1, 0.0);
    return ReInitialize(1, 1);
}

int RungeKuttaFehlberg::ReInitialize(int major, int evaluate)
{
    restart = Problem().IsStarting();
    flag = -1;
    return ExplicitMethod::ReInitialize(major, evaluate);
}

void RungeKuttaFehlberg::Step()
{
    IntegrationProblem& problem = Problem();
    const double t0 = problem.Time();
    const double finish = problem.FinishTime();
    double tout = finish;
    if (useMaximumStep && maximumStepSize > 0.0 && t0 + maximumStepSize < finish) tout = t0 + maximumStepSize;
    // No step reaches further than the model's time delays can be read.
    const double bound = problem.StepBound();
    if (t0 + bound < tout) tout = t0 + bound;
    // After initialisation or an event the first step is bounded by the
    // initial step or a tenth of the last step the error control chose
    // freely, never beyond the bound above (the finish time, the maximum
    // step), and never shorter than the time resolves there.
    const bool restarted = restart != 0;
    if (restart) {
        const double least = solvers::LeastResolvedStep(t0);
        if (useInitialStep && initialStepSize > 0.0) tout = std::min(tout, t0 + std::max(initialStepSize, least));
        else if (t0 > problem.StartTime()) tout = std::min(tout, t0 + std::max(0.1 * freeStepSize, least));
    }
    restart = 0;
    flag = -1;

    const int n = problem.StateCount();
    if (n == 0) {
        StepWithoutStates();
        return;
    }

    const std::size_t size = static_cast<std::size_t>(n);
    if (work.size() < 6 * size + 3) work.assign(6 * size + 3, 0.0);
    if (iwork.size() < 5) iwork.assign(5, 0);
    if (y.size() < size + 1) y.assign(size + 1, 0.0);
    std::copy(problem.States(), problem.States() + n, y.begin());

    {
        kernel::ScopedValue<IntegrationProblem*> registration(registeredProblem, &problem);
        // The evaluations inside RKF45 are minor where the model tells them
        // apart, and where an algebraic loop that fails at a trial point
        // must reject the step rather than end the run; the point reached
        // then gets a major evaluation of its own.
        const bool minorInside = problem.MajorStepsRequired() || problem.LoopCount() > 0;
        problem.SetMajorStep(minorInside ? 0 : 1);
        problem.TakeTrialFailure();
        trialLoopFailures = 0;
        double t = t0;
        try {
            rkf45::RKF45(RightHandSide, n, y.data(), t, tout, relativeTolerance, absoluteTolerance, flag,
                         work.data(), iwork.data());
        } catch (const StoppedByEvaluation&) {
            // The evaluation reported why; the step ends there.
            problem.SetMajorStep(1);
            return;
        }
        // At its evaluation limit RKF45 returns from inside its step loop:
        // the last evaluation was at a trial point of a step not taken. The
        // point the call reached is (t, y), the last step it accepted (the
        // step's start, in one-step mode), and the run goes on from there.
        if (flag == 4) {
            std::copy(y.begin(), y.begin() + n, problem.States());
            problem.SetTime(t);
        }
        if (problem.Time() > t0) {
            lastStepSize = problem.Time() - t0;
            // Steps to a chosen time (an event's location) are not chosen
            // by the error control.
            if ((!restarted && !insideDesiredStep) || freeStepSize == 0.0) freeStepSize = lastStepSize;
        }
        // A step that failed (the accuracy asked for cannot be had) ends
        // at no point of the solution: the model is not evaluated there as
        // a step's end (its loop may have no solution at the last trial).
        const bool stepped = flag == 2 || flag == -2 || flag == 4 || flag == 7;
        if (flag == 4 || (minorInside && stepped))
            problem.Evaluate(1);
        else
            problem.SetMajorStep(1);
    }

    const char* failure = nullptr;
    switch (flag) {
    case 2:
    case -2:
    case 4: break;
    case 3:
    case 5:
    case 6: failure = "Tolerance test failed in the Runge-Kutta Fehlberg method."; break;
    case 7:
        if (useMaximumStep) flag = -2;
        else failure = "Failed to converge in the Runge-Kutta Fehlberg method.";
        break;
    case 8: failure = "Method arguments inaccurate in the Runge-Kutta Fehlberg method."; break;
    default: failure = "Something's rotten in the Runge-Kutta Fehlberg method."; break;
    }
    if (failure && flag == 6 && trialLoopFailures > 0) {
        // The step shrank because the model's algebraic loop has no
        // solution ahead, not because of the error control: that is what
        // the run is told, and it ends where the step began.
        kernel::ErrorOutput(platform::StringFormatC(
                                "Error determining algebraic loop variables: the loop has no solution the solver can "
                                "find after time %.17g: every step from there, down to %.3g, met a point where it "
                                "could not be closed",
                                t0, std::fabs(work[static_cast<std::size_t>(n)]))
                                .c_str());
        problem.RejectStep();
        return;
    }
    if (failure) {
        kernel::ErrorOutput(failure);
        // A step that shrank to the least the code takes says where (the
        // run goes back to where the step began) and why.
        if (flag == 6)
            kernel::ErrorOutput(kernel::StepShrankMessage(GetName(), t0, work[static_cast<std::size_t>(n)],
                                                          problem.FinishTime() - problem.StartTime())
                                    .c_str());
        // Where the accuracy asked for cannot be had (a zero state with no
        // absolute tolerance, a step at the least the time resolves), the
        // point reached is no result: the run ends where the step began.
        if (flag == 5 || flag == 6)
            problem.RejectStep();
        else
            problem.RequestStop();
    }
}

void RungeKuttaFehlberg::RememberState()
{
    savedWork = work;
    savedIwork = iwork;
    savedLastStepSize = lastStepSize;
    savedFreeStepSize = freeStepSize;
}

void RungeKuttaFehlberg::SetBackRememberedState()
{
    if (savedWork.empty() || savedIwork.empty()) return;
    work = savedWork;
    iwork = savedIwork;
    lastStepSize = savedLastStepSize;
    freeStepSize = savedFreeStepSize;
}
