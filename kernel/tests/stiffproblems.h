#pragma once
// The standard stiff test problems as instruction lists, with a count of
// the model's evaluations, and a whole run of one of them with any
// variable-step method through the run protocol. Shared by the tests and
// the benchmark of the variable-step methods, so it needs no test framework.
//
//   robertson  y1' = -0.04 y1 + 1e4 y2 y3, y2' = 0.04 y1 - 1e4 y2 y3 - 3e7 y2^2,
//              y3' = 3e7 y2^2, y(0) = (1, 0, 0)
//   vanderpol  y1' = y2, y2' = mu (1 - y1^2) y2 - y1, y(0) = (2, 0), mu = 1000
//              (a period of about 1614 with two fast jumps)
//   hires      the eight-component plant physiology problem of the stiff test set

#include <algorithm>
#include <cmath>
#include <deque>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "kernel/methods/integrationmethod.h"
#include "kernel/simulator.h"
#include "kernel/tests/plainproblem.h"

namespace stiffproblems {

enum class Problem { Robertson, VanDerPol, Hires };

inline const char* ProblemName(Problem p)
{
    switch (p) {
    case Problem::Robertson: return "robertson";
    case Problem::VanDerPol: return "vanderpol";
    case Problem::Hires: return "hires";
    }
    return "?";
}

// The finish time of each problem's long range and the solution there,
// computed once with scipy's LSODA at rtol 1e-13 and checked against its
// Radau IIA at rtol 1e-11 (they agree to 1e-10 or better).
struct LongRange {
    double finish;
    std::vector<double> reference;
};

inline const LongRange& LongRangeOf(Problem p)
{
    static const LongRange ranges[] = {
        {4e7, {5.203071844487936e-05, 2.0813357320394996e-10, 0.9999479690734234}},
        {3000.0, {-1.5106069366906743, 0.0011783800008375136}},
        {321.8122,
         {0.0007371312573342153, 0.00014424857263194003, 5.888729741000042e-05, 0.0011756513432859819,
          0.0023863561988894492, 0.006238968252938775, 0.0028499983952200527, 0.002850001604779959}},
    };
    return ranges[static_cast<int>(p)];
}

// The cells the instructions point at; a deque keeps their addresses.
class Model {
public:
    // Evaluations of the dynamic list since the model was built.
    double evaluations = 0.0;

    Model(Simulator& s, Problem p) : s(s)
    {
        switch (p) {
        case Problem::Robertson:
            States({1.0, 0.0, 0.0});
            Count();
            Rate(0, {{-0.04, 0, -1}, {1e4, 1, 2}});
            Rate(1, {{0.04, 0, -1}, {-1e4, 1, 2}, {-3e7, 1, 1}});
            Rate(2, {{3e7, 1, 1}});
            break;
        case Problem::VanDerPol: {
            States({2.0, 0.0});
            Count();
            Rate(0, {{1.0, 1, -1}});
            double* x = s.GetKorvexIndepStates();
            double* a = Cell(0.0);
            s.AddDynamicInstruction("mul", a, &x[0], &x[0]);
            s.AddDynamicInstruction("sub", a, Cell(1.0), a);
            s.AddDynamicInstruction("mul", a, a, &x[1]);
            s.AddDynamicInstruction("mul", a, a, Cell(1000.0));
            s.AddDynamicInstruction("sub", &s.GetKorvexIndepRates()[1], a, &x[0]);
            break;
        }
        case Problem::Hires:
            States({1.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0057});
            Count();
            Rate(0, {{-1.71, 0, -1}, {0.43, 1, -1}, {8.32, 2, -1}}, 0.0007);
            Rate(1, {{1.71, 0, -1}, {-8.75, 1, -1}});
            Rate(2, {{-10.03, 2, -1}, {0.43, 3, -1}, {0.035, 4, -1}});
            Rate(3, {{8.32, 1, -1}, {1.71, 2, -1}, {-1.12, 3, -1}});
            Rate(4, {{-1.745, 4, -1}, {0.43, 5, -1}, {0.43, 6, -1}});
            Rate(5, {{-280.0, 5, 7}, {0.69, 3, -1}, {1.71, 4, -1}, {-0.43, 5, -1}, {0.69, 6, -1}});
            Rate(6, {{280.0, 5, 7}, {-1.81, 6, -1}});
            Rate(7, {{-280.0, 5, 7}, {1.81, 6, -1}});
            break;
        }
    }
    Model(const Model&) = delete;
    Model& operator=(const Model&) = delete;

private:
    // c x[a] (x[b] when b >= 0)
    struct Term {
        double c;
        int a;
        int b;
    };

    double* Cell(double v)
    {
        cells.push_back(v);
        return &cells.back();
    }

    void States(const std::vector<double>& initial)
    {
        s.AllocateStatesAndRates(static_cast<int>(initial.size()), 0, 0, 0);
        for (std::size_t i = 0; i < initial.size(); ++i) s.GetKorvexInitialStates()[i] = initial[i];
    }

    void Count() { s.AddDynamicInstruction("add", &evaluations, &evaluations, Cell(1.0)); }

    void Rate(int i, const std::vector<Term>& terms, double constant = 0.0)
    {
        double* x = s.GetKorvexIndepStates();
        double* sum = Cell(0.0);
        s.AddDynamicInstruction("mov", sum, Cell(constant), nullptr);
        for (const Term& t : terms) {
            double* product = Cell(0.0);
            s.AddDynamicInstruction("mul", product, Cell(t.c), &x[t.a]);
            if (t.b >= 0) s.AddDynamicInstruction("mul", product, product, &x[t.b]);
            s.AddDynamicInstruction("add", sum, sum, product);
        }
        s.AddDynamicInstruction("mov", &s.GetKorvexIndepRates()[i], sum, nullptr);
    }

    Simulator& s;
    std::deque<double> cells;
};

// One whole run from 0 to finish.
struct RunResult {
    int initialized = 0;
    long long steps = 0;
    double evaluations = 0.0;
    double time = 0.0;
    int everythingOk = 0;
    bool stepLimitReached = false;
    std::vector<double> states;
};

// Runs the model with the method installed on s, stopping after maxSteps
// steps (a method that locks its step or meets a problem it cannot
// integrate would otherwise run for hours).
inline RunResult Run(Simulator& s, Model& model, double finish, long long maxSteps)
{
    RunResult r;
    r.initialized = s.Initialize(0.0, finish);
    if (r.initialized) {
        while (s.OneSimulationStep()) {
            if (++r.steps >= maxSteps) {
                r.stepLimitReached = true;
                break;
            }
        }
    }
    r.evaluations = model.evaluations;
    r.time = s.time;
    r.everythingOk = s.IsEverythingOk();
    const int n = s.GetRealNrIndStates();
    r.states.assign(s.GetKorvexIndepStates(), s.GetKorvexIndepStates() + n);
    return r;
}

// ---------------------------------------------------------------------------
// The published test set for stiff solvers, on plain problems.
//
//   rober   Robertson's reactions to 1e11
//   e5      the four-component pyrolysis problem E5 to 1e13
//   hires   the eight-component plant physiology problem to 321.8122
//   vdpol   Van der Pol in the test set's scaled form, y2' = ((1 - y1^2) y2 - y1) / 1e-6,
//           to 2 (mu = 1000 on the scaled time)
//   orego   the Oregonator to 360

enum class TestSet { Rober, E5, Hires, VdPol, Orego };

inline constexpr TestSet allTestSetProblems[] = {TestSet::Rober, TestSet::E5, TestSet::Hires, TestSet::VdPol,
                                                 TestSet::Orego};

struct TestSetProblem {
    const char* name;
    std::vector<double> initial;
    plainproblem::Model model;  // writes the rates from the states
    double finish;
    // The published solution at the finish time.
    std::vector<double> reference;
    // The components whose relative error counts (E5's first and last sit
    // at 1e-291 and 0 in the reference).
    std::vector<int> scored;
    // The absolute tolerance the test set pairs with a relative one:
    // atolPerRtol * rtol.
    double atolPerRtol;
};

// The rates of the plant physiology problem (HIRES), shared with the tests
// that pose it to the solvers directly.
inline void HiresRates(const double* y, double* f)
{
    f[0] = -1.71 * y[0] + 0.43 * y[1] + 8.32 * y[2] + 0.0007;
    f[1] = 1.71 * y[0] - 8.75 * y[1];
    f[2] = -10.03 * y[2] + 0.43 * y[3] + 0.035 * y[4];
    f[3] = 8.32 * y[1] + 1.71 * y[2] - 1.12 * y[3];
    f[4] = -1.745 * y[4] + 0.43 * y[5] + 0.43 * y[6];
    f[5] = -280.0 * y[5] * y[7] + 0.69 * y[3] + 1.71 * y[4] - 0.43 * y[5] + 0.69 * y[6];
    f[6] = 280.0 * y[5] * y[7] - 1.81 * y[6];
    f[7] = -f[6];
}

inline const TestSetProblem& TestSetOf(TestSet p)
{
    static const TestSetProblem problems[] = {
        {"rober",
         {1.0, 0.0, 0.0},
         [](double, plainproblem::Outputs& o) {
             const double* y = o.y;
             o.rates[0] = -0.04 * y[0] + 1e4 * y[1] * y[2];
             o.rates[2] = 3e7 * y[1] * y[1];
             o.rates[1] = -o.rates[0] - o.rates[2];
         },
         1e11,
         {2.083340149701255e-08, 8.333360770334713e-14, 0.9999999791665050},
         {0, 1, 2},
         1e-4},
        {"e5",
         {1.76e-3, 0.0, 0.0, 0.0},
         [](double, plainproblem::Outputs& o) {
             constexpr double a = 7.89e-10, b = 1.1e7, c = 1.13e3, m = 1e6;
             const double* y = o.y;
             const double prod1 = a * y[0], prod2 = b * y[0] * y[2], prod3 = c * m * y[1] * y[2], prod4 = c * y[3];
             o.rates[0] = -prod1 - prod2;
             o.rates[1] = prod1 - prod3;
             o.rates[3] = prod2 - prod4;
             o.rates[2] = o.rates[1] - o.rates[3];
         },
         1e13,
         {1.152903278711829e-291, 8.867655517642120e-23, 8.854814626268838e-23, 0.0},
         {1, 2},
         1e-20},
        {"hires",
         {1.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0057},
         [](double, plainproblem::Outputs& o) { HiresRates(o.y, o.rates); },
         321.8122,
         {0.7371312573325668e-3, 0.1442485726316185e-3, 0.5888729740967575e-4, 0.1175651343283149e-2,
          0.2386356198831331e-2, 0.6238968252742796e-2, 0.2849998395185769e-2, 0.2850001604814231e-2},
         {0, 1, 2, 3, 4, 5, 6, 7},
         1e-4},
        {"vdpol",
         {2.0, 0.0},
         [](double, plainproblem::Outputs& o) {
             const double* y = o.y;
             o.rates[0] = y[1];
             o.rates[1] = ((1.0 - y[0] * y[0]) * y[1] - y[0]) / 1e-6;
         },
         2.0,
         {0.1706167732170483e+01, -0.8928097010248125e+00},
         {0, 1},
         1.0},
        {"orego",
         {1.0, 2.0, 3.0},
         [](double, plainproblem::Outputs& o) {
             const double* y = o.y;
             o.rates[0] = 77.27 * (y[1] + y[0] * (1.0 - 8.375e-6 * y[0] - y[1]));
             o.rates[1] = (y[2] - (1.0 + y[0]) * y[1]) / 77.27;
             o.rates[2] = 0.161 * (y[0] - y[2]);
         },
         360.0,
         {0.1000814870318523e+01, 0.1228178521549917e+04, 0.1320554942846706e+03},
         {0, 1, 2},
         1.0},
    };
    return problems[static_cast<int>(p)];
}

inline std::unique_ptr<plainproblem::PlainProblem> MakePlainProblem(const TestSetProblem& p)
{
    plainproblem::Sizes sizes;
    sizes.states = static_cast<int>(p.initial.size());
    auto problem = std::make_unique<plainproblem::PlainProblem>(sizes, p.initial, p.model);
    problem->finish = p.finish;
    return problem;
}

// Minus log10 of the largest relative error of the scored components.
inline double CorrectDigits(const TestSetProblem& p, const std::vector<double>& y)
{
    double worst = 0.0;
    for (int i : p.scored) {
        const double ref = p.reference[static_cast<std::size_t>(i)];
        const double error = std::abs(y[static_cast<std::size_t>(i)] - ref) / std::abs(ref);
        if (!(error <= worst)) worst = error;  // NaN counts as the worst
    }
    if (std::isnan(worst)) return -std::numeric_limits<double>::infinity();
    return worst > 0.0 ? -std::log10(worst) : 17.0;
}

struct TestSetRun {
    bool initialized = false;
    int steps = 0;
    int evaluations = 0;
    int stops = 0;  // stop requests of the method: a failure
    double time = 0.0;
    std::vector<double> states;
};

// Runs a method, installed on nothing yet and with its tolerances set, over
// the problem's whole range, stopping after maxSteps steps.
inline TestSetRun RunTestSet(IntegrationMethod& method, const TestSetProblem& p, int maxSteps)
{
    std::unique_ptr<plainproblem::PlainProblem> problem = MakePlainProblem(p);
    method.SetProblem(problem.get());
    TestSetRun r;
    r.initialized = method.Initialize() == 1;
    if (r.initialized) r.steps = problem->StepToFinish(method, maxSteps);
    method.SetProblem(nullptr);
    r.evaluations = problem->evaluations;
    r.stops = problem->stops;
    r.time = problem->t;
    r.states.assign(problem->y.begin(), problem->y.begin() + problem->sizes.states);
    return r;
}

// Runs a stiff method at the test set's tolerances for rtol: the absolute
// one is atolPerRtol times rtol.
template <class Method>
TestSetRun RunAtTolerance(Method& method, const TestSetProblem& p, double rtol, int maxSteps)
{
    method.SetRelativeTolerance(rtol);
    method.SetAbsoluteTolerance(rtol * p.atolPerRtol);
    return RunTestSet(method, p, maxSteps);
}

}  // namespace stiffproblems
