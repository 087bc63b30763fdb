#pragma once
// Small test models handed to a Simulator as instruction lists, and the four
// fixed-step methods by name.

#include <cmath>
#include <memory>
#include <string>

#include "kernel/methods/adamsbashforth2.h"
#include "kernel/methods/euler.h"
#include "kernel/methods/rungekutta2.h"
#include "kernel/methods/rungekutta4.h"
#include "kerneltest.h"

namespace enginetest {

enum class Method { Euler, AdamsBashforth2, RungeKutta2, RungeKutta4 };

inline const char* MethodName(Method m)
{
    switch (m) {
    case Method::Euler: return "Euler";
    case Method::AdamsBashforth2: return "AdamsBashforth2";
    case Method::RungeKutta2: return "RungeKutta2";
    case Method::RungeKutta4: return "RungeKutta4";
    }
    return "?";
}

struct MethodDeleter {
    void operator()(ExplicitFixedStep* m) const { delete m; }
};
using MethodPtr = std::unique_ptr<ExplicitFixedStep, MethodDeleter>;

inline MethodPtr MakeMethod(Method m, Simulator* simulator, double step)
{
    ExplicitFixedStep* method = nullptr;
    switch (m) {
    case Method::Euler: method = new EulerMethod(simulator); break;
    case Method::AdamsBashforth2: method = new AdamsBashforth2(simulator); break;
    case Method::RungeKutta2: method = new RungeKutta2(simulator); break;
    case Method::RungeKutta4: method = new RungeKutta4(simulator); break;
    }
    method->SetStepSize(step);
    return MethodPtr(method);
}

// Cells a model's instructions point at; constants live here too.
struct Cells {
    double one = 1.0;
    double minusOne = -1.0;
    double half = 0.5;
    double exitCount = 0.0;
    double t = 0.0;
    double a = 0.0;
    double b = 0.0;
    double c = 0.0;
};

// dx/dt = k x with x(0) = x0 (k is a cell), and an exit list that counts
// its evaluations.
inline void BuildExponential(Simulator& s, Cells& cells, double* k, double x0)
{
    s.AllocateStatesAndRates(1, 0, 0, 0);
    s.GetKorvexInitialStates()[0] = x0;
    s.AddDynamicInstruction("mul", s.GetKorvexIndepRates(), s.GetKorvexIndepStates(), k);
    s.AddExitInstruction("add", &cells.exitCount, &cells.exitCount, &cells.one);
}

// The harmonic oscillator x'' = -x as x1' = x2, x2' = -x1, x(0) = (1, 0).
inline void BuildOscillator(Simulator& s, Cells& cells)
{
    s.AllocateStatesAndRates(2, 0, 0, 0);
    s.GetKorvexInitialStates()[0] = 1.0;
    s.GetKorvexInitialStates()[1] = 0.0;
    double* x = s.GetKorvexIndepStates();
    double* f = s.GetKorvexIndepRates();
    s.AddDynamicInstruction("mov", &f[0], &x[1], nullptr);
    s.AddDynamicInstruction("mul", &f[1], &x[0], &cells.minusOne);
}

}  // namespace enginetest
