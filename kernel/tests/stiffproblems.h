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

#include <deque>
#include <string>
#include <vector>

#include "kernel/methods/integrationmethod.h"
#include "kernel/simulator.h"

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

}  // namespace stiffproblems
