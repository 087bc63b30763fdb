// Vode Adams against CVODE driven directly: whole Robertson runs to t = 40
// (BDF, Newton, rtol 1e-6, atol 1e-10) through the run loop, and the same
// run with the right-hand side as plain C++. The difference is the cost of
// the model's instruction lists and of the run protocol around each step.

#include <benchmark/benchmark.h>
#include <cvode/cvode.h>
#include <nvector/nvector_serial.h>
#include <sunlinsol/sunlinsol_dense.h>
#include <sunmatrix/sunmatrix_dense.h>

#include "kernel/methods/vodeadams.h"
#include "kernel/simulator.h"

namespace {

constexpr double finish = 40.0;
constexpr double rtol = 1e-6;
constexpr double atol = 1e-10;

void SilentOutput(const char*) {}

int RobertsonRhs(sunrealtype, N_Vector v, N_Vector d, void*)
{
    const double* y = N_VGetArrayPointer(v);
    double* f = N_VGetArrayPointer(d);
    f[0] = -0.04 * y[0] + 1e4 * y[1] * y[2];
    f[1] = 0.04 * y[0] - 1e4 * y[1] * y[2] - 3e7 * y[1] * y[1];
    f[2] = 3e7 * y[1] * y[1];
    return 0;
}

void CvodeDirect(benchmark::State& state)
{
    SUNContext ctx = nullptr;
    SUNContext_Create(nullptr, &ctx);
    long steps = 0;
    for (auto _ : state) {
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
        while (t < finish && CVode(mem, finish, y, &t, CV_ONE_STEP) >= 0) ++steps;
        benchmark::DoNotOptimize(v[0]);
        CVodeFree(&mem);
        SUNLinSolFree(LS);
        SUNMatDestroy(A);
        N_VDestroy(y);
    }
    state.counters["steps"] = benchmark::Counter(static_cast<double>(steps), benchmark::Counter::kAvgIterations);
    SUNContext_Free(&ctx);
}
BENCHMARK(CvodeDirect)->Unit(benchmark::kMicrosecond);

void VodeAdamsRun(benchmark::State& state)
{
    Simulator::SetErrorMessageFunction(SilentOutput);
    Simulator::SetWarningMessageFunction(SilentOutput);
    Simulator simulator;
    double k1 = -0.04, k2 = 1e4, k3 = 3e7, k1p = 0.04, a = 0, b = 0, c = 0;
    simulator.AllocateStatesAndRates(3, 0, 0, 0);
    double* y = simulator.GetKorvexIndepStates();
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
    VodeAdams* method = new VodeAdams(&simulator);
    method->SetRelativeTolerance(rtol);
    method->SetAbsoluteTolerance(atol);
    simulator.SetIntegrationMethod(method);
    long steps = 0;
    for (auto _ : state) {
        simulator.Initialize(0.0, finish);
        while (simulator.OneSimulationStep()) ++steps;
        benchmark::DoNotOptimize(y[0]);
    }
    state.counters["steps"] = benchmark::Counter(static_cast<double>(steps), benchmark::Counter::kAvgIterations);
    delete method;
    Simulator::SetErrorMessageFunction(nullptr);
    Simulator::SetWarningMessageFunction(nullptr);
}
BENCHMARK(VodeAdamsRun)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
