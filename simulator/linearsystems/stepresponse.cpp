/*
 * Simulates a unit step on a linear system and returns the recorded time and output. A discrete
 * system is iterated directly; a continuous one gets a temporary simulator per attempt, filled
 * with matrix instructions and stepped to the finish. The instructions work on raw addresses, so
 * the operands and the simulator's state vectors must stay in place until the run is over. A
 * failed attempt leaves nothing that the next method builds on, because each one creates its own
 * simulator and Simulate empties the recording first.
 */
#include "simulator/linearsystems/stepresponse.h"

#include <cmath>
#include <memory>

#include "kernel/instructions/fixedsizematrix.h"
#include "kernel/methods/integrationmethod.h"
#include "kernel/simulator.h"
#include "linear/linearsystem.h"
#include "simulator/app/simulatorapp.h"
#include "simulator/model/enginefacade.h"
#include "simulator/model/model.h"
#include "simulator/model/tables.h"

namespace linearsystems {
namespace {

// A matrix operand with its own values; not moved once instructions hold it.
struct Operand {
    std::vector<double> values;
    MatrixOperand record{};
    Operand(int rows, int cols) : values(static_cast<std::size_t>(rows) * cols, 0.0)
    {
        // The record points into the vector's buffer, so resizing the vector would leave the
        // instructions with a stale address.
        record = {values.data(), rows, cols};
    }
    // A view over memory owned elsewhere; values stays empty, so only Cell() may be used on it.
    Operand(double* view, int rows, int cols) { record = {view, rows, cols}; }
    double* Cell() { return reinterpret_cast<double*>(&record); }
};

IntegrationMethod* MakeMethod(int sim, int method)
{
    IntegrationMethod* m = nullptr;
    switch (method) {
    case 0: m = reinterpret_cast<IntegrationMethod*>(CreateGetAndSetBDFMethod(sim)); break;
    case 1: m = reinterpret_cast<IntegrationMethod*>(CreateGetAndSetVodeAdams(sim)); break;
    case 2: m = reinterpret_cast<IntegrationMethod*>(CreateGetAndSetRungeFehlberg(sim)); break;
    case 3: m = reinterpret_cast<IntegrationMethod*>(CreateGetAndSetRungeKutta8(sim)); break;
    default: return nullptr;
    }
    // The two families store their tolerances differently, hence the casts; a null m fails both
    // and is returned as null.
    if (auto* implicit = dynamic_cast<ImplicitMethod*>(m)) {
        implicit->SetAbsoluteTolerance(1e-6);
        implicit->SetRelativeTolerance(1e-6);
    } else if (auto* variable = dynamic_cast<ExplicitVariableStep*>(m)) {
        variable->absoluteTolerance = 1e-6;
        variable->relativeTolerance = 1e-6;
    }
    return m;
}

// Runs the prepared simulator to the finish, recording the output.
int Simulate(int sim, double finish, const double& y, StepResponse& out)
{
    // The parameter y refers to the cell that the output instructions write, so reading it after
    // each step gives the current output.
    Simulator* s = SimulatorFromIndex(sim);
    out.time.clear();
    out.output.clear();
    if (!InitializeSimulatorTime(sim, 0.0, finish) || !PreInitializeSimulator(sim) ||
        !EngineInitializeSimulator(sim))
        return 0;
    // The starting point is recorded before the first step, so the curve begins at time 0.
    out.time.push_back(s->time);
    out.output.push_back(y);
    while (SimulatorOneStep(sim)) {
        out.time.push_back(s->time);
        out.output.push_back(y);
    }
    s->TerminateSimulation();
    // Stepping also ends on failure, so the last time must reach the finish, less a relative 1e-9
    // for rounding.
    return s->IsEverythingOk() && !out.time.empty() && out.time.back() >= finish * (1 - 1e-9);
}

// One simulation with one method; 1 when it reached the finish.
int Run(LinearSystem& system, int n, double finish, int method, StepResponse& out)
{
    const int sim = CreateSimulator();
    if (sim < 0) return 0;
    // Releases the integration method and then the simulator on each return below.
    struct Cleanup {
        int sim;
        ~Cleanup()
        {
            ClearIntegrationMethodsWithSimulator(sim);
            ClearSimulator(sim);
        }
    } cleanup{sim};
    Simulator* s = SimulatorFromIndex(sim);
    if (!MakeMethod(sim, method)) return 0;
    // The vectors must exist before x and xdot take their addresses.
    if (!s->AllocateStatesAndRates(n, 0, 0, 0)) return 0;
    Operand u(1, 1), y(1, 1), a(n, n), b(n, 1), c(1, n), d(1, 1), k(1, 1), l(1, 1), m(n, 1), nb(n, 1);
    Operand x(s->GetRealIndepStates(), n, 1), xdot(s->GetRealIndepRates(), n, 1);
    if (!system.GetABCD(a.values.data(), b.values.data(), c.values.data(), d.values.data())) return 0;
    double one = 1.0;
    // Scalar instructions take the address of a value, matrix instructions the address of an
    // operand record.
    s->AddStaticInstruction("mov", &u.values[0], &one, nullptr);
    if (n < 1) {
        s->AddOutputInstruction("mul", &y.values[0], &d.values[0], &u.values[0]);
    } else {
        // The order matters: m = A x and nb = B u must be ready before madd sums them into xdot.
        s->AddDynamicInstruction("mmul", m.Cell(), a.Cell(), x.Cell());
        s->AddDynamicInstruction("mmul", nb.Cell(), b.Cell(), u.Cell());
        s->AddDynamicInstruction("madd", xdot.Cell(), m.Cell(), nb.Cell());
        s->AddOutputInstruction("mmul", k.Cell(), c.Cell(), x.Cell());
        s->AddOutputInstruction("mul", &l.values[0], &d.values[0], &u.values[0]);
        s->AddOutputInstruction("add", &y.values[0], &k.values[0], &l.values[0]);
    }
    return Simulate(sim, finish, y.values[0], out);
}

// x[k+1] = A x[k] + B, y[k] = C x[k] + D from x[0] = 0, at t = k h.
int DiscreteStep(LinearSystem& system, int n, double finish, StepResponse& out)
{
    const double h = system.GetSampleTime();
    // Refuses runs of more than ten million sample intervals, which also keeps the step count
    // within a long.
    if (!(h > 0) || finish / h > 1e7) return 0;
    std::vector<double> a(static_cast<std::size_t>(n) * n), b(n), c(n), x(n, 0.0), next(n);
    double d = 0;
    if (!system.GetABCD(a.data(), b.data(), c.data(), &d)) return 0;
    // The small addition absorbs rounding: 0.3 / 0.1 comes out just under 3 and would otherwise
    // lose the last sample.
    const long steps = static_cast<long>(std::floor(finish / h + 1e-9));
    for (long k = 0; k <= steps; ++k) {
        double y = d;
        for (int i = 0; i < n; ++i) y += c[i] * x[i];
        out.time.push_back(k * h);
        out.output.push_back(y);
        for (int i = 0; i < n; ++i) {
            next[i] = b[i];
            for (int j = 0; j < n; ++j) next[i] += a[static_cast<std::size_t>(i) * n + j] * x[j];
        }
        // The output above used x[k]; next becomes x[k+1] only now, and the old buffer is reused.
        x.swap(next);
    }
    return 1;
}

}  // namespace

int SimulateStepResponse(LinearSystem& system, double finish, StepResponse& out)
{
    // Clears an earlier result, so method stays -1 after a failure and also for a discrete system,
    // which uses no table entry.
    out = StepResponse{};
    if (!(finish > 0) || !std::isfinite(finish)) return 0;
    const int n = system.GetOrder(0);
    if (n < 0) return 0;
    if (system.IsDiscrete()) return DiscreteStep(system, n, finish, out);
    // The kernel's solvers keep process-wide state: one run at a time.
    platform::SingleLock lock(GlobalSimulationMutex());
    if (!lock.Lock(kCommandLockWaitMs)) return 0;
    for (int method = 0; method < 4; ++method) {
        if (Run(system, n, finish, method, out)) {
            out.method = method;
            return 1;
        }
    }
    return 0;
}

}  // namespace linearsystems
