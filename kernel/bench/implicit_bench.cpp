// Vode Adams against CVODE driven directly: whole Robertson runs to t = 40
// (BDF, Newton, rtol 1e-6, atol 1e-10) through the run loop, and the same
// method on a plain problem whose right-hand side is C++. The difference
// between the first two is the cost of the model's instruction lists and of
// the run protocol around each step; the plain problem shows the method's
// own cost around CVODE.
//
// SideBySide runs all three in turn in every iteration and reports the mean
// times and their ratios to CVODE, so machine load falls on all alike.

#include <benchmark/benchmark.h>
#include <cvode/cvode.h>
#include <nvector/nvector_serial.h>
#include <sunlinsol/sunlinsol_dense.h>
#include <sunmatrix/sunmatrix_dense.h>
#include <time.h>

#include <memory>

#include "kernel/methods/vodeadams.h"
#include "kernel/simulator.h"
#include "kernel/tests/plainproblem.h"

namespace {

constexpr double finish = 40.0;
constexpr double rtol = 1e-6;
constexpr double atol = 1e-10;

void SilentOutput(const char*) {}

void Robertson(const double* y, double* f)
{
    f[0] = -0.04 * y[0] + 1e4 * y[1] * y[2];
    f[1] = 0.04 * y[0] - 1e4 * y[1] * y[2] - 3e7 * y[1] * y[1];
    f[2] = 3e7 * y[1] * y[1];
}

int RobertsonRhs(sunrealtype, N_Vector v, N_Vector d, void*)
{
    Robertson(N_VGetArrayPointer(v), N_VGetArrayPointer(d));
    return 0;
}

// One whole run; the steps taken.
long CvodeRun(SUNContext ctx)
{
    N_Vector y = N_VNew_Serial(3, ctx);
    double* v = N_VGetArrayPointer(y);
    v[0] = 1.0;
    v[1] = v[2] = 0.0;
    void* mem = CVodeCreate(CV_BDF, ctx);
    CVodeInit(mem, RobertsonRhs, 0.0, y);
    CVodeSStolerances(mem, rtol, atol);
    CVodeSetStopTime(mem, finish);
    SUNMatrix A = SUNDenseMatrix(3, 3, ctx);
    SUNLinearSolver LS = SUNLinSol_Dense(y, A, ctx);
    CVodeSetLinearSolver(mem, LS, A);
    double t = 0.0;
    long steps = 0;
    while (t < finish && CVode(mem, finish, y, &t, CV_ONE_STEP) >= 0) ++steps;
    benchmark::DoNotOptimize(v[0]);
    CVodeFree(&mem);
    SUNLinSolFree(LS);
    SUNMatDestroy(A);
    N_VDestroy(y);
    return steps;
}

class Cvode {
public:
    Cvode() { SUNContext_Create(nullptr, &ctx); }
    ~Cvode() { SUNContext_Free(&ctx); }
    long Run() { return CvodeRun(ctx); }

private:
    SUNContext ctx = nullptr;
};

// Robertson as instructions of a simulator, run through its run loop.
class ModelRun {
public:
    ModelRun()
    {
        Simulator::SetErrorMessageFunction(SilentOutput);
        Simulator::SetWarningMessageFunction(SilentOutput);
        simulator.AllocateStatesAndRates(3, 0, 0, 0);
        y = simulator.GetKorvexIndepStates();
        double* f = simulator.GetKorvexIndepRates();
        simulator.GetKorvexInitialStates()[0] = 1.0;
        simulator.AddDynamicInstruction("mul", &b, &y[1], &y[2]);
        simulator.AddDynamicInstruction("mul", &b, &b, &k2);  // 1e4 y2 y3
        simulator.AddDynamicInstruction("mul", &c, &y[1], &y[1]);
        simulator.AddDynamicInstruction("mul", &c, &c, &k3);  // 3e7 y2^2
        simulator.AddDynamicInstruction("mul", &a, &y[0], &k1);
        simulator.AddDynamicInstruction("add", &f[0], &a, &b);
        simulator.AddDynamicInstruction("mul", &a, &y[0], &k1p);
        simulator.AddDynamicInstruction("sub", &f[1], &a, &b);
        simulator.AddDynamicInstruction("sub", &f[1], &f[1], &c);
        simulator.AddDynamicInstruction("mov", &f[2], &c, nullptr);
        method = std::make_unique<VodeAdams>(&simulator);
        method->SetRelativeTolerance(rtol);
        method->SetAbsoluteTolerance(atol);
        simulator.SetIntegrationMethod(method.get());
    }
    ~ModelRun()
    {
        simulator.SetIntegrationMethod(nullptr);
        Simulator::SetErrorMessageFunction(nullptr);
        Simulator::SetWarningMessageFunction(nullptr);
    }
    long Run()
    {
        long steps = 0;
        simulator.Initialize(0.0, finish);
        while (simulator.OneSimulationStep()) ++steps;
        benchmark::DoNotOptimize(y[0]);
        return steps;
    }

private:
    double k1 = -0.04, k2 = 1e4, k3 = 3e7, k1p = 0.04, a = 0, b = 0, c = 0;
    double* y = nullptr;
    Simulator simulator;
    std::unique_ptr<VodeAdams> method;
};

// The method alone on a problem with a C++ right-hand side.
class PlainRun {
public:
    PlainRun()
        : problem({3, 0, 0, 0}, {1.0, 0.0, 0.0}, [](double, plainproblem::Outputs& o) { Robertson(o.y, o.rates); }),
          method(nullptr)
    {
        problem.finish = finish;
        method.SetProblem(&problem);
        method.SetRelativeTolerance(rtol);
        method.SetAbsoluteTolerance(atol);
    }
    long Run()
    {
        problem.t = 0.0;
        problem.y = {1.0, 0.0, 0.0};
        method.Initialize();
        long steps = problem.StepToFinish(method, 1 << 20);
        benchmark::DoNotOptimize(problem.y[0]);
        return steps;
    }

private:
    plainproblem::PlainProblem problem;
    VodeAdams method;
};

template <class Runner>
void Whole(benchmark::State& state)
{
    Runner runner;
    long steps = 0;
    for (auto _ : state) steps += runner.Run();
    state.counters["steps"] = benchmark::Counter(static_cast<double>(steps), benchmark::Counter::kAvgIterations);
}
BENCHMARK_TEMPLATE(Whole, Cvode)->Name("CvodeDirect")->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(Whole, ModelRun)->Name("VodeAdamsRun")->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(Whole, PlainRun)->Name("VodeAdamsPlainProblem")->Unit(benchmark::kMicrosecond);

double ThreadSeconds()
{
    timespec now;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + 1e-9 * static_cast<double>(now.tv_nsec);
}

template <class Runner>
double Timed(Runner& runner, long& steps)
{
    const double start = ThreadSeconds();
    steps = runner.Run();
    return ThreadSeconds() - start;
}

void SideBySide(benchmark::State& state)
{
    Cvode cvode;
    ModelRun model;
    PlainRun plain;
    double direct = 0, run = 0, alone = 0;
    long directSteps = 0, runSteps = 0, aloneSteps = 0;
    for (auto _ : state) {
        direct += Timed(cvode, directSteps);
        run += Timed(model, runSteps);
        alone += Timed(plain, aloneSteps);
    }
    if (directSteps != runSteps || directSteps != aloneSteps) state.SkipWithError("the runs took different steps");
    const double n = static_cast<double>(state.iterations());
    state.counters["cvode_us"] = 1e6 * direct / n;
    state.counters["vode_run_us"] = 1e6 * run / n;
    state.counters["vode_plain_us"] = 1e6 * alone / n;
    state.counters["run_ratio"] = run / direct;
    state.counters["plain_ratio"] = alone / direct;
}
BENCHMARK(SideBySide)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
