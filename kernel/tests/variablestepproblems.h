#pragma once
// Test problems of the variable-step methods, built as instruction lists: their
// exact solutions (or the stored reference of
// testdata/methods/variablestep_reference.py), and a method of a given class
// with atol = rtol on a Simulator.

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "kerneltest.h"
#include "testdata.h"

namespace variablesteptest {

// ---- Reference data ----

struct ReferenceData {
    std::map<double, std::vector<double>> lotka;            // t -> (x, y)
    std::map<std::string, std::vector<double>> dop853Steps;  // problem -> accepted points
};

inline const ReferenceData& References()
{
    static const ReferenceData data = [] {
        ReferenceData d;
        testdata::ForEachLine(testdata::Folder("methods") / "variablestep_reference.txt", [&](std::istream& fields) {
            std::string kind;
            fields >> kind;
            if (kind == "lotka") {
                double t, x, y;
                fields >> t >> x >> y;
                d.lotka[t] = {x, y};
            } else if (kind == "dop853") {
                std::string problem;
                double tolerance, t;
                fields >> problem >> tolerance >> t;
                d.dop853Steps[problem].push_back(t);
            }
        });
        return d;
    }();
    return data;
}

// ---- Models ----

enum class Problem { Oscillator, Kepler, Lotka, VanDerPol, Decay, ExpSin };

inline const char* ProblemName(Problem p)
{
    switch (p) {
    case Problem::Oscillator: return "oscillator";
    case Problem::Kepler: return "kepler";
    case Problem::Lotka: return "lotka";
    case Problem::VanDerPol: return "vanderpol";
    case Problem::Decay: return "decay";
    case Problem::ExpSin: return "expsin";
    }
    return "?";
}

constexpr double keplerEccentricity = 0.5;

// Constants and scratch cells the instructions point at.
struct Cells {
    double one = 1.0;
    double minusOne = -1.0;
    double alpha = 1.5;
    double gamma = 3.0;
    double mu = 1000.0;
    double a = 0.0, b = 0.0, c = 0.0, t = 0.0;
};

inline void Build(Simulator& s, Cells& k, Problem p)
{
    const int n = (p == Problem::Kepler) ? 4 : (p == Problem::Decay || p == Problem::ExpSin) ? 1 : 2;
    s.AllocateStatesAndRates(n, 0, 0, 0);
    double* x0 = s.GetKorvexInitialStates();
    double* x = s.GetKorvexIndepStates();
    double* f = s.GetKorvexIndepRates();
    switch (p) {
    case Problem::Oscillator:  // x1' = x2, x2' = -x1
        x0[0] = 1.0;
        x0[1] = 0.0;
        s.AddDynamicInstruction("mov", &f[0], &x[1], nullptr);
        s.AddDynamicInstruction("inv", &f[1], &x[0], nullptr);
        break;
    case Problem::Kepler: {  // q' = p, p' = -q / |q|^3, from the pericentre
        const double e = keplerEccentricity;
        x0[0] = 1.0 - e;
        x0[1] = 0.0;
        x0[2] = 0.0;
        x0[3] = std::sqrt((1.0 + e) / (1.0 - e));
        s.AddDynamicInstruction("mov", &f[0], &x[2], nullptr);
        s.AddDynamicInstruction("mov", &f[1], &x[3], nullptr);
        s.AddDynamicInstruction("mul", &k.a, &x[0], &x[0]);
        s.AddDynamicInstruction("mul", &k.b, &x[1], &x[1]);
        s.AddDynamicInstruction("add", &k.a, &k.a, &k.b);
        s.AddDynamicInstruction("sqt", &k.b, &k.a, nullptr);
        s.AddDynamicInstruction("mul", &k.a, &k.a, &k.b);
        s.AddDynamicInstruction("div", &k.c, &x[0], &k.a);
        s.AddDynamicInstruction("inv", &f[2], &k.c, nullptr);
        s.AddDynamicInstruction("div", &k.c, &x[1], &k.a);
        s.AddDynamicInstruction("inv", &f[3], &k.c, nullptr);
        break;
    }
    case Problem::Lotka:  // x' = x (1.5 - y), y' = y (x - 3)
        x0[0] = 1.0;
        x0[1] = 1.0;
        s.AddDynamicInstruction("sub", &k.a, &k.alpha, &x[1]);
        s.AddDynamicInstruction("mul", &f[0], &x[0], &k.a);
        s.AddDynamicInstruction("sub", &k.b, &x[0], &k.gamma);
        s.AddDynamicInstruction("mul", &f[1], &x[1], &k.b);
        break;
    case Problem::VanDerPol:  // x1' = x2, x2' = mu ((1 - x1^2) x2 - x1)
        x0[0] = 2.0;
        x0[1] = 0.0;
        s.AddDynamicInstruction("mov", &f[0], &x[1], nullptr);
        s.AddDynamicInstruction("mul", &k.a, &x[0], &x[0]);
        s.AddDynamicInstruction("sub", &k.a, &k.one, &k.a);
        s.AddDynamicInstruction("mul", &k.a, &k.a, &x[1]);
        s.AddDynamicInstruction("sub", &k.a, &k.a, &x[0]);
        s.AddDynamicInstruction("mul", &f[1], &k.a, &k.mu);
        break;
    case Problem::Decay:  // x' = -x
        x0[0] = 1.0;
        s.AddDynamicInstruction("inv", &f[0], &x[0], nullptr);
        break;
    case Problem::ExpSin:  // x' = x cos t, x = e^(sin t)
        x0[0] = 1.0;
        s.AddDynamicInstruction("tim", &k.t, nullptr, nullptr);
        s.AddDynamicInstruction("cos", &k.a, &k.t, nullptr);
        s.AddDynamicInstruction("mul", &f[0], &x[0], &k.a);
        break;
    }
}

// The exact solution at t (the stored reference for Lotka-Volterra; none for
// Van der Pol).
inline std::vector<double> Exact(Problem p, double t)
{
    switch (p) {
    case Problem::Oscillator: return {std::cos(t), -std::sin(t)};
    case Problem::Kepler: {
        // Kepler's equation E - e sin E = t by Newton's method.
        const double e = keplerEccentricity;
        double E = t;
        for (int i = 0; i < 50; ++i) E -= (E - e * std::sin(E) - t) / (1.0 - e * std::cos(E));
        const double w = std::sqrt(1.0 - e * e);
        const double dE = 1.0 / (1.0 - e * std::cos(E));
        return {std::cos(E) - e, w * std::sin(E), -std::sin(E) * dE, w * std::cos(E) * dE};
    }
    case Problem::Lotka: {
        auto it = References().lotka.find(t);
        EXPECT_NE(it, References().lotka.end()) << "no Lotka-Volterra reference at " << t;
        return it == References().lotka.end() ? std::vector<double>{0.0, 0.0} : it->second;
    }
    case Problem::VanDerPol: break;
    case Problem::Decay: return {std::exp(-t)};
    case Problem::ExpSin: return {std::exp(std::sin(t))};
    }
    return {};
}

inline double MaxError(Simulator& s, const std::vector<double>& exact)
{
    double error = 0.0;
    for (std::size_t i = 0; i < exact.size(); ++i)
        error = std::max(error, std::fabs(s.GetKorvexIndepStates()[i] - exact[i]));
    return error;
}

template <class M>
struct MethodDeleter {
    void operator()(M* m) const { delete m; }
};
template <class M>
using MethodPtr = std::unique_ptr<M, MethodDeleter<M>>;

// A method of class M with atol = rtol = tolerance, installed on s.
template <class M>
MethodPtr<M> MakeMethod(Simulator& s, double tolerance)
{
    MethodPtr<M> method(new M(&s));
    method->SetAbsoluteTolerance(tolerance);
    method->SetRelativeTolerance(tolerance);
    s.SetIntegrationMethod(method.get());
    return method;
}

// The global error at the finish time of one run with a method of class M.
template <class M>
double RunError(Problem p, double tolerance, double finish)
{
    Simulator s;
    Cells k;
    Build(s, k, p);
    auto method = MakeMethod<M>(s, tolerance);
    EXPECT_EQ(s.Initialize(0.0, finish), 1);
    while (s.OneSimulationStep()) {
    }
    EXPECT_EQ(s.time, finish);
    EXPECT_EQ(s.IsEverythingOk(), 1);
    return MaxError(s, Exact(p, finish));
}

// The fixture of a method's tests: runs and methods of class M.
template <class M>
class MethodTest : public kerneltest::EngineTest {
protected:
    static MethodPtr<M> MakeMethod(Simulator& s, double tolerance) { return variablesteptest::MakeMethod<M>(s, tolerance); }
    static double RunError(Problem p, double tolerance, double finish)
    {
        return variablesteptest::RunError<M>(p, tolerance, finish);
    }
};

}  // namespace variablesteptest
