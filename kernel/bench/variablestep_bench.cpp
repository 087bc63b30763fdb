// Work-precision table of the variable-step explicit methods: for each
// method, problem and tolerance (atol = rtol) one whole run from 0 to 10,
// with the right-hand-side evaluations, the steps and the global error at
// the finish time as counters, and the time per run as measured.
//
// Problems: the harmonic oscillator, the Kepler orbit (eccentricity 0.5)
// and Lotka-Volterra (reference from testdata/methods).

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <locale>
#include <sstream>
#include <string>
#include <vector>

#include "kernel/methods/rungekutta8.h"
#include "kernel/methods/rungekuttafehlberg.h"
#include "kernel/simulator.h"

namespace {

// Integrates small problems whose end state is known and relates the error to the work spent. For
// each argument combination WorkPrecision takes the expected end state from Exact, then per
// iteration creates a simulator, has Build write the equations as instructions, attaches a method
// and steps until the run ends. This finish time serves both the run and the expected state, so
// the two describe the same instant. The counters describe the last iteration.
constexpr double finish = 10.0;
constexpr double eccentricity = 0.5;

void SilentOutput(const char*) {}

// The instructions are given the addresses of these fields, so the object must outlive the run.
// Here alpha and gamma are constants of the Lotka-Volterra equations; a, b and c are scratch
// values rewritten during each evaluation.
struct Cells {
    double alpha = 1.5;
    double gamma = 3.0;
    double a = 0.0, b = 0.0, c = 0.0;
};

// The values double as benchmark arguments and as indices into problemNames, so both orders must
// stay in step.
enum Problem { Oscillator, Kepler, Lotka };
const char* const problemNames[] = {"oscillator", "kepler", "lotka"};
const char* const methodNames[] = {"RungeKutta8", "RungeKuttaFehlberg"};

void Build(Simulator& s, Cells& k, int problem)
{
    // Kepler needs two positions and two velocities, the others two states. Allocation comes first
    // because the pointers below refer to the allocated arrays.
    s.AllocateStatesAndRates(problem == Kepler ? 4 : 2, 0, 0, 0);
    double* x0 = s.GetKorvexInitialStates();
    double* x = s.GetKorvexIndepStates();
    double* f = s.GetKorvexIndepRates();
    if (problem == Oscillator) {
        x0[0] = 1.0;
        s.AddDynamicInstruction("mov", &f[0], &x[1], nullptr);
        // "inv" changes the sign and does not take a reciprocal: the second rate is -x[0], which
        // fits the exact solution cos t, -sin t.
        s.AddDynamicInstruction("inv", &f[1], &x[0], nullptr);
    } else if (problem == Kepler) {
        // The orbit starts at its closest point: distance 1 - 0.5 = 0.5 and sideways speed
        // sqrt(1.5 / 0.5), about 1.732.
        x0[0] = 1.0 - eccentricity;
        x0[3] = std::sqrt((1.0 + eccentricity) / (1.0 - eccentricity));
        s.AddDynamicInstruction("mov", &f[0], &x[2], nullptr);
        s.AddDynamicInstruction("mov", &f[1], &x[3], nullptr);
        // The scratch cells are reused, so the order matters: a becomes the squared distance, b
        // the distance, then a its cube. At the start a is 0.25, b is 0.5, a becomes 0.125, c is
        // 0.5 / 0.125 = 4 and the first acceleration is -4.
        s.AddDynamicInstruction("mul", &k.a, &x[0], &x[0]);
        s.AddDynamicInstruction("mul", &k.b, &x[1], &x[1]);
        s.AddDynamicInstruction("add", &k.a, &k.a, &k.b);
        s.AddDynamicInstruction("sqt", &k.b, &k.a, nullptr);
        s.AddDynamicInstruction("mul", &k.a, &k.a, &k.b);
        s.AddDynamicInstruction("div", &k.c, &x[0], &k.a);
        s.AddDynamicInstruction("inv", &f[2], &k.c, nullptr);
        s.AddDynamicInstruction("div", &k.c, &x[1], &k.a);
        s.AddDynamicInstruction("inv", &f[3], &k.c, nullptr);
    } else {
        x0[0] = 1.0;
        x0[1] = 1.0;
        // The rates are x (alpha - y) and y (x - gamma); at the start (1, 1) they are 0.5 and -2.
        s.AddDynamicInstruction("sub", &k.a, &k.alpha, &x[1]);
        s.AddDynamicInstruction("mul", &f[0], &x[0], &k.a);
        s.AddDynamicInstruction("sub", &k.b, &x[0], &k.gamma);
        s.AddDynamicInstruction("mul", &f[1], &x[1], &k.b);
    }
}

// The Lotka-Volterra state at the finish time from the stored reference.
std::vector<double> LotkaAtFinish()
{
    std::filesystem::path dir;
    if (const char* env = std::getenv("KORVEX_TEST_DATA")) dir = std::filesystem::path(env) / "methods";
    else dir = std::filesystem::path(__FILE__).parent_path().parent_path().parent_path() / "testdata" / "methods";
    std::ifstream in(dir / "variablestep_reference.txt");
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        // Keeps the decimal point readable as such even if the global locale uses a comma.
        fields.imbue(std::locale::classic());
        std::string kind;
        double t, x, y;
        // Lines that do not parse are skipped and the first match wins. The exact comparison of
        // times works because 10 has an exact double representation.
        if (fields >> kind >> t >> x >> y && kind == "lotka" && t == finish) return {x, y};
    }
    return {NAN, NAN};
}

std::vector<double> Exact(int problem)
{
    if (problem == Oscillator) return {std::cos(finish), -std::sin(finish)};
    if (problem == Kepler) {
        // Newton's method solves E - e sin E = t, starting from E = t. The divisor 1 - 0.5 cos E
        // never drops below 0.5, so the division is well defined.
        double E = finish;
        for (int i = 0; i < 50; ++i)
            E -= (E - eccentricity * std::sin(E) - finish) / (1.0 - eccentricity * std::cos(E));
        const double w = std::sqrt(1.0 - eccentricity * eccentricity);
        // This is the time derivative of E, needed for the velocities. At E = 0 it is 2, and 0.866
        // * 2 gives the starting speed 1.732 set in Build.
        const double dE = 1.0 / (1.0 - eccentricity * std::cos(E));
        return {std::cos(E) - eccentricity, w * std::sin(E), -std::sin(E) * dE, w * std::cos(E) * dE};
    }
    // A static local reads the reference file once, on first use, and later calls reuse the
    // result.
    static const std::vector<double> lotka = LotkaAtFinish();
    return lotka;
}

// Args: method (0 RungeKutta8, 1 RungeKuttaFehlberg), problem, and the
// tolerance's negative decimal exponent.
void WorkPrecision(benchmark::State& state)
{
    const int methodIndex = static_cast<int>(state.range(0));
    const int problem = static_cast<int>(state.range(1));
    const double tolerance = std::pow(10.0, -static_cast<double>(state.range(2)));
    state.SetLabel(std::string(methodNames[methodIndex]) + " " + problemNames[problem] + " tol 1e-" +
                   std::to_string(state.range(2)));
    Simulator::SetErrorMessageFunction(SilentOutput);
    Simulator::SetWarningMessageFunction(SilentOutput);
    // Computed ahead of the loop so that file reading and the Newton iteration stay out of the
    // timing.
    const std::vector<double> exact = Exact(problem);

    double evaluations = 0.0, steps = 0.0, error = 0.0;
    for (auto _ : state) {
        Simulator simulator;
        Cells cells;
        Build(simulator, cells, problem);
        ExplicitVariableStep* method = nullptr;
        if (methodIndex == 0) method = new RungeKutta8(&simulator);
        else method = new RungeKuttaFehlberg(&simulator);
        method->SetAbsoluteTolerance(tolerance);
        method->SetRelativeTolerance(tolerance);
        simulator.SetIntegrationMethod(method);
        // Runs after the equations and the method are in place, and sets the interval the stepping
        // loop then covers.
        simulator.Initialize(0.0, finish);
        int count = 0;
        while (simulator.OneSimulationStep()) ++count;
        // This value feeds the "rhs" counter; the steps are counted separately by the loop above.
        evaluations = simulator.GetNumberOfStepsTaken();
        steps = count;
        error = 0.0;
        for (std::size_t i = 0; i < exact.size(); ++i)
            error = std::max(error, std::fabs(simulator.GetKorvexIndepStates()[i] - exact[i]));
        delete method;
    }
    state.counters["rhs"] = evaluations;
    state.counters["steps"] = steps;
    state.counters["error"] = error;
    // An error of 1e-6 gives 6 digits. Zero has no finite logarithm, so it is reported as 16.
    state.counters["digits"] = error > 0.0 ? -std::log10(error) : 16.0;
    // The message functions are static state shared by all simulators, so the silent ones are
    // removed again after the runs.
    Simulator::SetErrorMessageFunction(nullptr);
    Simulator::SetWarningMessageFunction(nullptr);
}
// Two methods, three problems and four exponents give 24 cases; the exponent 4 stands for a
// tolerance of 1e-4.
BENCHMARK(WorkPrecision)->ArgsProduct({{0, 1}, {Oscillator, Kepler, Lotka}, {4, 6, 8, 10}});

}  // namespace

BENCHMARK_MAIN();
