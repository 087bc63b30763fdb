// Every instruction that holds state or reads the time, each in a small
// model with a closed-form answer, run by each of the ten methods at two
// settings (two step sizes, two tolerances) and checked against its closed
// form within a bound of the method (first-order methods looser). Where a
// method cannot give the answer, as docs/instructions.md says (a method that
// chooses its steps steps over a pulse it never evaluates, or over a step of
// the input list it sees only at its steps' starts; a method with a memory
// of its past steps shrinks its steps under noise that jumps at each), the
// table says so and checks that the run still ends at exit 1 or with its
// documented result rather than passing silently.

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "kernel/methods/integrationmethod.h"
#include "kernel/methods/methodfactory.h"
#include "kernel/simulator.h"
#include "kernel/systems/discretesystem.h"
#include "kernel/tables/tablefile.h"
#include "kerneltest.h"
#include "platform/cnumbers.h"
#include "platform/texttable.h"
#include "random.h"
#include "runcases.h"

namespace {

using kerneltest::Outputs;

// ---- The methods and their two settings ----

struct Setting {
    const char* method;
    double value;  // the step of a fixed-step method, the tolerance of a variable-step one
    int order;     // of a fixed-step method; 0 for a variable-step one
    double firstStep = 0.0;  // a first step given to a variable-step method; 0: its own
};

const Setting kSettings[] = {
    {"Euler", 1e-2, 1},          {"Euler", 1e-3, 1},          {"AdamsBashforth", 1e-2, 2},
    {"AdamsBashforth", 1e-3, 2}, {"RungeKutta2", 1e-2, 2},    {"RungeKutta2", 1e-3, 2},
    {"RungeKutta4", 1e-2, 4},    {"RungeKutta4", 1e-3, 4},    {"BackwardEuler", 1e-2, 1},
    {"BackwardEuler", 1e-3, 1},  {"RungeKutta8", 1e-6, 0},    {"RungeKutta8", 1e-9, 0},
    {"RungeKuttaFehlberg", 1e-6, 0}, {"RungeKuttaFehlberg", 1e-9, 0}, {"VodeAdams", 1e-6, 0},
    {"VodeAdams", 1e-9, 0},      {"BDFMethod", 1e-6, 0},      {"BDFMethod", 1e-9, 0},
    {"MeBDFiMethod", 1e-6, 0},   {"MeBDFiMethod", 1e-9, 0},
};

bool ChoosesSteps(const Setting& s) { return s.order == 0; }

bool Remembers(const Setting& s)
{
    const std::string m = s.method;
    return m == "VodeAdams" || m == "BDFMethod" || m == "MeBDFiMethod";
}

// The error a method's answer may have on these smooth models of a few
// seconds with rates of order 1: C h^p for a fixed step of order p, a
// thousand tolerances for a variable step.
double MethodBound(const Setting& s)
{
    if (s.order == 0) return 1000.0 * s.value;
    return 10.0 * std::pow(s.value, s.order) + 1e-12;
}

// ---- One run ----

struct Row {
    double t;
    std::vector<double> v;
};

struct Record {
    std::vector<Row> rows;
    int ok = 0;        // every call succeeded and the run reached its finish time
    double maxStep = 0.0;
    std::string lastError;
    double At(std::size_t column) const { return rows.back().v[column]; }
};

// A model under construction: its Simulator, its cells (at stable
// addresses) and the cells recorded at each row.
struct Bench {
    Simulator s;
    std::deque<double> cells;
    std::vector<double*> watched;
    std::filesystem::path folder;
    double* x = nullptr;  // the independent states
    double* f = nullptr;  // and their rates
    std::vector<double> texts;

    double* Cell(double v = 0.0)
    {
        cells.push_back(v);
        return &cells.back();
    }
    double* Text(const std::string& text)
    {
        texts.push_back(platform::StoreText(text.c_str()));
        return Cell(texts.back());
    }
    // Column of a recorded cell.
    std::size_t Watch(double* cell)
    {
        watched.push_back(cell);
        return watched.size() - 1;
    }
    ~Bench()
    {
        for (double id : texts) platform::ReleaseText(id);
    }
};

Record RunModel(Bench& b, const Setting& setting, double finish, int callLimit)
{
    Record run;
    runcases::Method m(MethodFactory::Create(setting.method, &b.s));
    if (!m) return run;
    if (setting.order > 0)
        MethodFactory::SetStep(*m, setting.value);
    else {
        runcases::SetTolerances(*m, setting.value, setting.value);
        if (setting.firstStep > 0.0) {
            if (auto* e = dynamic_cast<ExplicitVariableStep*>(m.get())) {
                e->SetUseInitialStep(1);
                e->SetInitialStepSize(setting.firstStep);
            }
            if (auto* i = dynamic_cast<ImplicitVariableStep*>(m.get())) i->SetInitialStepSize(setting.firstStep);
        }
        if (auto* i = dynamic_cast<ImplicitMethod*>(m.get())) {
            i->SetAlgRelativeTolerance(setting.value);
            i->SetAlgAbsoluteTolerance(setting.value);
        }
    }
    b.s.SetIntegrationMethod(m.get());
    auto record = [&] {
        Row row{b.s.time, {}};
        for (double* c : b.watched) row.v.push_back(*c);
        if (!run.rows.empty()) run.maxStep = std::max(run.maxStep, row.t - run.rows.back().t);
        run.rows.push_back(std::move(row));
    };
    if (b.s.Initialize(0.0, finish) == 1) {
        record();
        int calls = 0;
        while (calls < callLimit && b.s.OneSimulationStep()) {
            ++calls;
            record();
        }
        run.ok = b.s.IsEverythingOk() && !b.s.stopRequested && b.s.time == finish;
    }
    run.lastError = runcases::LastError();
    b.s.SetIntegrationMethod(nullptr);
    FreeTableFiles();
    return run;
}

// ---- The cases ----

// What a case expects of a method: its closed form within the bound, or a
// documented failure.
enum class Expect { Answer, SteppedOver, NoiseShrinksSteps };

struct Case {
    const char* name;
    double finish;
    // Builds the model; returns the columns the check reads.
    std::function<std::vector<std::size_t>(Bench&)> build;
    // Checks a run whose answer is expected, with the method's bound.
    std::function<void(const Record&, const std::vector<std::size_t>&, double bound, const Setting&)> check;
    std::function<Expect(const Setting&)> expect = [](const Setting&) { return Expect::Answer; };
    double answer = 0.0;  // of the first column, where a method may step over an input
};

// A case whose model has `states` independent states (b.x, b.f): `model`
// adds the rest and returns the columns the check reads.
Case Model(const char* name, double finish, int states, std::function<std::vector<std::size_t>(Bench&)> model)
{
    Case c;
    c.name = name;
    c.finish = finish;
    c.build = [states, model](Bench& b) {
        b.s.AllocateStatesAndRates(states, 0, 0, 0);
        b.x = b.s.GetKorvexIndepStates();
        b.f = b.s.GetKorvexIndepRates();
        return model(b);
    };
    return c;
}

// How often the run said a text (a "warn").
int Said(const char* text)
{
    int n = 0;
    for (const auto& o : Outputs()) n += o.text == text;
    return n;
}

// The largest error of a column against a function of the time, over the rows.
double WorstRow(const Record& run, std::size_t column, const std::function<double(double)>& f)
{
    double worst = 0.0;
    for (const Row& r : run.rows) worst = std::max(worst, std::fabs(r.v[column] - f(r.t)));
    return worst;
}

// x' = u(t - d) - x with u = sin t from t = 0, through "tdl": x = 0 up to d,
// then (sin s - cos s + e^-s) / 2 with s = t - d.
Case TimeDelay()
{
    Case c = Model("tdl", 5.0, 1, [](Bench& b) {
        double *t = b.Cell(), *u = b.Cell(), *d = b.Cell(0.5), *delayed = b.Cell(), *out = b.Cell();
        b.s.AddDynamicInstruction("tim", t, nullptr, nullptr);
        b.s.AddDynamicInstruction("sin", u, t, nullptr);
        b.s.AddDynamicInstruction("tdl", delayed, u, d);
        b.s.AddDynamicInstruction("sub", b.f, delayed, b.x);
        b.s.AddOutputInstruction("mov", out, delayed, nullptr);
        return std::vector<std::size_t>{b.Watch(b.x), b.Watch(out)};
    });
    c.check = [](const Record& run, const std::vector<std::size_t>& col, double bound, const Setting& s) {
        auto x = [](double t) {
            const double s = t - 0.5;
            return s < 0.0 ? 0.0 : (std::sin(s) - std::cos(s) + std::exp(-s)) / 2.0;
        };
        // A method that chooses its steps keeps them within the delay; a
        // longer step would read the delayed input where the run has not
        // been. Linear interpolation between the steps' ends errs by h^2 / 8
        // times the input's curvature (at most 1).
        if (ChoosesSteps(s)) EXPECT_LE(run.maxStep, 0.5 * (1.0 + 1e-12)) << "a step longer than the delay";
        const double h = std::min(run.maxStep, 0.5);
        const double interpolation = h * h / 8.0;
        EXPECT_NEAR(run.At(col[0]), x(5.0), bound + interpolation);
        EXPECT_LE(WorstRow(run, col[1], [](double t) { return t < 0.5 ? 0.0 : std::sin(t - 0.5); }),
                  bound + interpolation + 1e-12)
            << "the delayed value at a row";
    };
    return c;
}

// "delay": each row holds the time of the row before (one step of delay);
// "dly": the time itself, also at the rows of a time event.
Case Delays()
{
    Case c = Model("delay, dly", 2.0, 1, [](Bench& b) {
        double *t = b.Cell(), *late = b.Cell(), *follows = b.Cell(), *zero = b.Cell(), *at = b.Cell(1.25);
        b.s.AddDynamicInstruction("mov", b.f, b.Cell(1.0), nullptr);
        b.s.AddDynamicInstruction("timeEvent", nullptr, at, nullptr);
        b.s.AddOutputInstruction("tim", t, nullptr, nullptr);
        b.s.AddOutputInstruction("delay", late, t, zero);
        b.s.AddOutputInstruction("dly", follows, t, zero);
        return std::vector<std::size_t>{b.Watch(t), b.Watch(late), b.Watch(follows)};
    });
    c.check = [](const Record& run, const std::vector<std::size_t>& col, double, const Setting&) {
        ASSERT_GE(run.rows.size(), 3u);
        EXPECT_EQ(run.rows[0].v[col[1]], 0.0) << "the initial value";
        // A row whose step raised the event (the first of the two rows at
        // its time) is one "while an event is handled": "dly" keeps its
        // value there and "delay" takes no input from it.
        auto handling = [&](std::size_t k) { return k + 1 < run.rows.size() && run.rows[k + 1].t == run.rows[k].t; };
        double held = run.rows[0].v[col[0]], dly = run.rows[0].t;
        for (std::size_t k = 1; k < run.rows.size(); ++k) {
            EXPECT_EQ(run.rows[k].v[col[1]], held) << "delay at row " << k << ", t = " << run.rows[k].t;
            if (!handling(k)) {
                dly = run.rows[k].t;
                held = run.rows[k].v[col[0]];
            }
            EXPECT_EQ(run.rows[k].v[col[2]], dly) << "dly at row " << k << ", t = " << run.rows[k].t;
        }
        bool event = false;
        for (const Row& r : run.rows) event = event || r.t == 1.25;
        EXPECT_TRUE(event) << "the time event's row";
    };
    return c;
}

// A sampled proportional controller u = K (r - x) on x' = u - x, sampled
// by "sample" and put out by "hold", every 0.5 after the sample at the
// start, the later samples delayed by InitialSampleTimeDelay d (at
// 0, 0.5 + d, 1 + d, ...): from x = 0, between samples
// x = u_k + (x_k - u_k) e^-(t - t_k). A counter in the sampled list shows
// 1 at the start and one more at every sample.
Case SampledController(double delay)
{
    const char* label = delay == 0.0 ? "sample, hold, the sampled list" : "the sampled list with InitialSampleTimeDelay";
    Case c = Model(label, 3.0, 1, [delay](Bench& b) {
        double* x = b.x;
        double *u = b.Cell(), *seen = b.Cell(), *e = b.Cell(), *v = b.Cell(), *K = b.Cell(2.0), *r = b.Cell(1.0);
        double *count = b.Cell(), *one = b.Cell(1.0), *zero = b.Cell();
        b.s.AddDynamicInstruction("sub", b.f, u, x);
        MyCString name("controller");
        const int d = b.s.CreateDiscreteSystem(name, 0);
        b.s.AddDiscreteInstruction(d, "add", count, count, one);
        b.s.AddDiscreteInstruction(d, "sample", seen, x, zero);
        b.s.AddDiscreteInstruction(d, "sub", e, r, seen);
        b.s.AddDiscreteInstruction(d, "mul", v, e, K);
        b.s.AddDiscreteInstruction(d, "hold", u, v, zero);
        b.s.SetDiscreteTimeInterval(d, 0.5);
        (*b.s.GetDiscreteSystems())[d]->initialSampleTimeDelay = delay;
        // The start and input lists run once at the start however the
        // sample there is taken; a warning is said once.
        double *inputs = b.Cell(), *statics = b.Cell();
        b.s.AddInputInstruction("add", inputs, inputs, one);
        b.s.AddStaticInstruction("add", statics, statics, one);
        b.s.AddOutputInstruction("warn", b.Text("sampled"), nullptr, nullptr);
        return std::vector<std::size_t>{b.Watch(x), b.Watch(u), b.Watch(count), b.Watch(inputs), b.Watch(statics)};
    });
    c.check = [delay](const Record& run, const std::vector<std::size_t>& col, double bound, const Setting&) {
        // The sample times and the closed form there.
        std::vector<double> at{0.0}, xs{0.0}, us;
        for (int k = 1; k * 0.5 + delay <= 3.0; ++k) at.push_back(k * 0.5 + delay);
        for (std::size_t k = 0; k < at.size(); ++k) {
            // The hold puts out its initial value 0 up to the first sample
            // after the start (it runs at the start as the run begins).
            us.push_back(k == 0 ? 0.0 : 2.0 * (1.0 - xs.back()));
            const double next = k + 1 < at.size() ? at[k + 1] : 3.0;
            xs.push_back(us.back() + (xs.back() - us.back()) * std::exp(-(next - at[k])));
        }
        EXPECT_NEAR(run.At(col[0]), xs.back(), bound);
        EXPECT_EQ(run.rows[0].v[col[2]], 1.0) << "the sample at the start, once";
        EXPECT_EQ(run.rows[0].v[col[3]], 1.0) << "the input list at the start, once";
        EXPECT_EQ(run.rows[0].v[col[4]], 1.0) << "the start list, once";
        EXPECT_EQ(Said("sampled"), 1);
        for (const Row& row : run.rows) {
            // The samples taken up to this row (two rows at each sample's
            // time: before it and after it).
            int k = 0;
            bool onSample = false;
            for (double a : at) {
                if (a <= row.t + 1e-9) ++k;
                onSample = onSample || std::fabs(a - row.t) < 1e-9;
            }
            const double count = row.v[col[2]];
            EXPECT_TRUE(count == k || (onSample && count == k - 1)) << "count " << count << " at t = " << row.t;
            if (count >= 1.0 && count <= us.size()) {
                EXPECT_NEAR(row.v[col[1]], us[static_cast<std::size_t>(count) - 1], 10.0 * bound)
                    << "u at t = " << row.t;
            }
        }
    };
    return c;
}

// A counter in the input list shows 1 at the start and one more at each
// step; one in the list of the start (the static list) shows 1; a warning
// is said once.
Case StartLists()
{
    Case c = Model("the start and input lists", 1.0, 1, [](Bench& b) {
        double *inputs = b.Cell(), *statics = b.Cell(), *one = b.Cell(1.0);
        b.s.AddDynamicInstruction("mov", b.f, one, nullptr);
        b.s.AddStaticInstruction("add", statics, statics, one);
        b.s.AddInputInstruction("add", inputs, inputs, one);
        b.s.AddOutputInstruction("warn", b.Text("once"), nullptr, nullptr);
        return std::vector<std::size_t>{b.Watch(inputs), b.Watch(statics)};
    });
    c.check = [](const Record& run, const std::vector<std::size_t>& col, double, const Setting&) {
        for (std::size_t k = 0; k < run.rows.size(); ++k)
            EXPECT_EQ(run.rows[k].v[col[0]], static_cast<double>(k + 1)) << "input counter at row " << k;
        EXPECT_EQ(run.rows.back().v[col[1]], 1.0) << "the start list ran once";
        EXPECT_EQ(Said("once"), 1);
    };
    return c;
}

// x' = stp(t - 1), as a rate with a time event at the switch: x(2) = 1.
// x' = rmp(t - 1): x(2) = 0.5.
Case StepAndRamp()
{
    Case c = Model("stp, rmp, timeEvent", 2.0, 2, [](Bench& b) {
        double* f = b.f;
        double* one = b.Cell(1.0);
        b.s.AddDynamicInstruction("stp", &f[0], one, nullptr);
        b.s.AddDynamicInstruction("rmp", &f[1], one, nullptr);
        b.s.AddDynamicInstruction("timeEvent", nullptr, one, nullptr);
        double* x = b.x;
        return std::vector<std::size_t>{b.Watch(&x[0]), b.Watch(&x[1])};
    });
    c.check = [](const Record& run, const std::vector<std::size_t>& col, double bound, const Setting& s) {
        // A step the event cuts at the switch integrates a constant on each
        // side: every fixed-step method is exact to rounding.
        EXPECT_NEAR(run.At(col[0]), 1.0, ChoosesSteps(s) ? bound : 1e-12);
        EXPECT_NEAR(run.At(col[1]), 0.5, bound);
    };
    return c;
}

// The step input in the input list, as docs/instructions.md advises, with
// no event: x' = u, u = stp(t - 1) computed before each step. A fixed step
// that lands on the switch takes it whole; a method that chooses its steps
// sees the input only at its steps' starts and steps over the switch.
Case InputStep()
{
    Case c = Model("stp in the input list", 2.0, 1, [](Bench& b) {
        double* u = b.Cell();
        b.s.AddInputInstruction("stp", u, b.Cell(1.0), nullptr);
        b.s.AddDynamicInstruction("mov", b.f, u, nullptr);
        return std::vector<std::size_t>{b.Watch(b.x)};
    });
    c.check = [](const Record& run, const std::vector<std::size_t>& col, double, const Setting& s) {
        // Adams-Bashforth's two-step formula carries the jump of the rate
        // into one step after it: half a step too much.
        const bool twoStep = std::string(s.method) == "AdamsBashforth";
        EXPECT_NEAR(run.At(col[0]), twoStep ? 1.0 + 0.5 * s.value : 1.0, 1e-12);
    };
    c.expect = [](const Setting& s) { return ChoosesSteps(s) ? Expect::SteppedOver : Expect::Answer; };
    c.answer = 1.0;
    return c;
}

// The pulse of docs/instructions.md, 1 from 0.5 to 0.7, into x' = u: with
// time events at its edges every method ends at its area 0.2; without
// them a method that chooses its steps steps over it (x ends at 0).
Case Pulse(bool withEvents)
{
    const char* label = withEvents ? "pulse with time events" : "pulse without events";
    Case c = Model(label, 3.0, 1, [withEvents](Bench& b) {
        double *on = b.Cell(), *off = b.Cell(), *a = b.Cell(0.5), *z = b.Cell(0.7);
        b.s.AddDynamicInstruction("stp", on, a, nullptr);
        b.s.AddDynamicInstruction("stp", off, z, nullptr);
        b.s.AddDynamicInstruction("sub", b.f, on, off);
        if (withEvents) {
            b.s.AddDynamicInstruction("timeEvent", nullptr, a, nullptr);
            b.s.AddDynamicInstruction("timeEvent", nullptr, z, nullptr);
        }
        return std::vector<std::size_t>{b.Watch(b.x)};
    });
    c.check = [withEvents](const Record& run, const std::vector<std::size_t>& col, double bound, const Setting& s) {
        // Without events a fixed step straddles an edge where the grid
        // misses it (0.7 is no multiple of the step in doubles).
        const double edges = withEvents ? 0.0 : 2.0 * s.value;
        EXPECT_NEAR(run.At(col[0]), 0.2, (ChoosesSteps(s) ? std::max(bound, 2e-5) : 1e-12) + edges);
    };
    if (!withEvents) c.expect = [](const Setting& s) { return ChoosesSteps(s) ? Expect::SteppedOver : Expect::Answer; };
    c.answer = 0.2;
    return c;
}

// Events with "resint", each at times of its own (no two events fall
// together): x0' = 1 from 0, reset to 0 each time x0 crosses 1 upward
// ("ev2"); x1' = -1 from 1, reset to 1 each time it crosses 0.37 downward
// ("ev1"); x2' = -0.9 from 1, reset to 1 at each downward crossing of 0
// ("rst"); x3' = 1 from 0.25, reset to 0 when it crosses 0.8 either way
// ("ev3"); x4' = 1 from 0, set to 5 by a time event at 1.5; x5' = 1, reset
// to 0 by a frequency event every 0.25 from 0.12.
Case EventsAndResets()
{
    constexpr int n = 7;
    Case c = Model("ev1, ev2, ev3, rst, resint, timeEvent, frequencyEvent", 3.3, n, [](Bench& b) {
        b.s.GetKorvexInitialStates()[1] = 1.0;
        b.s.GetKorvexInitialStates()[2] = 1.0;
        b.s.GetKorvexInitialStates()[3] = 0.25;
        double* x = b.x;
        double* f = b.f;
        double *one = b.Cell(1.0), *zero = b.Cell(0.0), *five = b.Cell(5.0);
        double *pulse[n], *signal[n];
        for (int i = 0; i < n; ++i) {
            pulse[i] = b.Cell();
            signal[i] = b.Cell();
        }
        auto sawtooth = [&](int i, const char* event, double rate, double level, double reset) {
            b.s.AddDynamicInstruction("mov", &f[i], b.Cell(rate), nullptr);
            b.s.AddDynamicInstruction("sub", signal[i], &x[i], b.Cell(level));
            b.s.AddDynamicInstruction(event, pulse[i], signal[i], nullptr);
            b.s.AddDynamicInstruction("resint", &x[i], pulse[i], b.Cell(reset));
        };
        sawtooth(0, "ev2", 1.0, 1.0, 0.0);
        sawtooth(1, "ev1", -1.0, 0.37, 1.0);
        sawtooth(2, "rst", -0.9, 0.0, 1.0);
        sawtooth(3, "ev3", 1.0, 0.8, 0.0);
        b.s.AddDynamicInstruction("mov", &f[4], one, nullptr);
        b.s.AddDynamicInstruction("timeEvent", pulse[4], b.Cell(1.5), nullptr);
        b.s.AddDynamicInstruction("resint", &x[4], pulse[4], five);
        b.s.AddDynamicInstruction("mov", &f[5], one, nullptr);
        b.s.AddDynamicInstruction("frequencyEvent", pulse[5], b.Cell(0.25), b.Cell(0.12));
        b.s.AddDynamicInstruction("resint", &x[5], pulse[5], zero);
        b.s.AddDynamicInstruction("mov", &f[6], one, nullptr);
        std::vector<std::size_t> columns;
        for (int i = 0; i < n; ++i) columns.push_back(b.Watch(&x[i]));
        return columns;
    });
    c.check = [](const Record& run, const std::vector<std::size_t>& col, double bound, const Setting&) {
        // A crossing is located within the event epsilon (1e-6 of time).
        const double located = bound + 1e-5;
        const double T = 3.3;
        EXPECT_NEAR(run.At(col[0]), T - 3.0, located) << "ev2";
        // Teeth of 0.63: the last reset at 3.15.
        EXPECT_NEAR(run.At(col[1]), 1.0 - (T - 3.15), located) << "ev1";
        // Teeth of 1 / 0.9: the last reset at 2.222...
        EXPECT_NEAR(run.At(col[2]), 1.0 - 0.9 * (T - 2.0 / 0.9), located) << "rst";
        // Crossings of 0.8 at 0.55, then every 0.8: the last at 2.95.
        EXPECT_NEAR(run.At(col[3]), T - 2.95, located) << "ev3";
        EXPECT_NEAR(run.At(col[4]), 5.0 + (T - 1.5), bound + 1e-9) << "timeEvent";
        // Events at 0.12 + 0.25 k; the last at 3.12.
        EXPECT_NEAR(run.At(col[5]), T - 3.12, bound + 1e-9) << "frequencyEvent";
        EXPECT_NEAR(run.At(col[6]), T, bound + 1e-9);
    };
    return c;
}

// Table look-ups on a straight line, which every interpolation kind
// reproduces: the time columns a = 1 + 2t ("inp", "in2", "in3") into
// x' = a, x = t + t^2; the characteristic y = 3 x ("tab", "ta2", "ta3")
// into x' = -y from 1, x = e^-3t.
Case Tables()
{
    Case c = Model("inp, in2, in3, tab, ta2, ta3", 1.5, 6, [](Bench& b) {
        b.folder = std::filesystem::temp_directory_path() /
                   ("kvx_methodtable_" + std::to_string(::getpid()));
        std::filesystem::create_directories(b.folder);
        {
            std::ofstream signal(b.folder / "signal.txt");
            for (int k = 0; k <= 40; ++k) signal << k * 0.1 << ' ' << 1.0 + 2.0 * (k * 0.1) << '\n';
            std::ofstream line(b.folder / "line.txt");
            for (int k = -4; k <= 44; ++k) line << k * 0.025 << ' ' << 3.0 * (k * 0.025) << '\n';
        }
        MyCString experiment((b.folder / "model.exp").c_str());
        b.s.SetExperimentName(experiment);
        for (int i = 3; i < 6; ++i) b.s.GetKorvexInitialStates()[i] = 1.0;
        double* x = b.x;
        double* f = b.f;
        double* column = b.Cell(1.0);
        const std::string full = (b.folder / "signal.txt").string(), line = (b.folder / "line.txt").string();
        b.s.AddDynamicInstruction("inp", &f[0], b.Text("signal.txt"), column);
        b.s.AddDynamicInstruction("in2", &f[1], b.Text(full), column);
        b.s.AddDynamicInstruction("in3", &f[2], b.Text(full), column);
        const char* characteristic[] = {"tab", "ta2", "ta3"};
        for (int i = 3; i < 6; ++i) {
            double* y = b.Cell();
            b.s.AddDynamicInstruction(characteristic[i - 3], y, b.Text(i == 3 ? "line.txt" : line), &x[i]);
            b.s.AddDynamicInstruction("inv", &f[i], y, nullptr);
        }
        std::vector<std::size_t> columns;
        for (int i = 0; i < 6; ++i) columns.push_back(b.Watch(&x[i]));
        return columns;
    });
    c.check = [](const Record& run, const std::vector<std::size_t>& col, double bound, const Setting&) {
        const double T = 1.5;
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(run.At(col[static_cast<std::size_t>(i)]), T + T * T, bound) << i;
        for (int i = 3; i < 6; ++i) EXPECT_NEAR(run.At(col[static_cast<std::size_t>(i)]), std::exp(-3.0 * T), bound) << i;
    };
    return c;
}

// "ran" with a seed: the rows show the generator's numbers of that seed in
// order (u - 0.5) 2 q, one per step, the same in every run.
Case Noise()
{
    Case c = Model("ran", 2.0, 1, [](Bench& b) {
        double* v = b.Cell();
        b.s.AddDynamicInstruction("ran", v, b.Cell(2.0), b.Cell(17.0));
        b.s.AddDynamicInstruction("mov", b.f, v, nullptr);
        return std::vector<std::size_t>{b.Watch(v)};
    });
    c.check = [](const Record& run, const std::vector<std::size_t>& col, double, const Setting&) {
        Random reference;
        reference.lastOutput = 0;
        reference.state = -17;
        std::vector<double> draws;
        for (int k = 0; k < 200000; ++k) draws.push_back((reference.Uniform() - 0.5) * 2.0 * 2.0);
        // Each row's value is a later draw than the row before's.
        std::size_t at = 0;
        for (std::size_t k = 0; k < run.rows.size(); ++k) {
            const double v = run.rows[k].v[col[0]];
            while (at < draws.size() && draws[at] != v) ++at;
            ASSERT_LT(at, draws.size()) << "row " << k << " holds no draw of the seed in order: " << v;
        }
    };
    c.expect = [](const Setting& s) { return Remembers(s) ? Expect::NoiseShrinksSteps : Expect::Answer; };
    return c;
}

std::vector<Case> Cases()
{
    return {TimeDelay(), Delays(), SampledController(0.0), SampledController(0.25), StartLists(), StepAndRamp(), InputStep(),
            Pulse(true), Pulse(false), EventsAndResets(), Tables(), Noise()};
}

class MethodTable : public kerneltest::EngineTest {};

// "delay" in the dynamic list on x' = delay(t), initial value 5: at each
// step's end it holds the time of the step's start (the input sampled
// there), never the initial value after the start.
Case DelayInTheRates()
{
    Case c = Model("delay in the rates", 1.0, 1, [](Bench& b) {
        double *t = b.Cell(), *late = b.Cell(), *five = b.Cell(5.0);
        b.s.AddDynamicInstruction("tim", t, nullptr, nullptr);
        b.s.AddDynamicInstruction("delay", late, t, five);
        b.s.AddDynamicInstruction("mov", b.f, late, nullptr);
        b.s.AddOutputInstruction("tim", t, nullptr, nullptr);
        return std::vector<std::size_t>{b.Watch(t), b.Watch(late)};
    });
    c.check = [](const Record& run, const std::vector<std::size_t>& col, double, const Setting&) {
        ASSERT_GE(run.rows.size(), 2u);
        EXPECT_EQ(run.rows[0].v[col[1]], 5.0) << "the initial value";
        for (std::size_t k = 1; k < run.rows.size(); ++k)
            EXPECT_EQ(run.rows[k].v[col[1]], run.rows[k - 1].t) << "delay at row " << k << ", t = " << run.rows[k].t;
    };
    return c;
}

// A method given its first step evaluates the model at the start time once
// more before it steps (its own start-up): the delays keep what the start
// sampled, so the first step reads the start's input, not nothing.
TEST_F(MethodTable, TheDelaysReadTheStartUnderAMethodGivenItsFirstStep)
{
    for (const Case& c : {TimeDelay(), DelayInTheRates()}) {
        for (const char* method : {"RungeKutta8", "RungeKuttaFehlberg", "VodeAdams", "BDFMethod", "MeBDFiMethod"}) {
            for (double first : {0.01, 0.1, 0.3}) {
                const Setting setting{method, 1e-6, 0, first};
                SCOPED_TRACE(std::string(c.name) + " under " + method + " with a first step of " +
                             platform::StringFormatC("%g", first));
                Outputs().clear();
                Bench bench;
                const std::vector<std::size_t> columns = c.build(bench);
                const Record run = RunModel(bench, setting, c.finish, 1000000);
                ASSERT_FALSE(run.rows.empty()) << run.lastError;
                EXPECT_TRUE(run.ok) << run.lastError;
                c.check(run, columns, MethodBound(setting), setting);
            }
        }
    }
}

TEST_F(MethodTable, EveryInstructionThatHoldsStateOrReadsTheTimeUnderEveryMethod)
{
    for (const Case& c : Cases()) {
        for (const Setting& setting : kSettings) {
            SCOPED_TRACE(std::string(c.name) + " under " + setting.method + " at " + platform::StringFormatC("%g", setting.value));
            Outputs().clear();
            Bench bench;
            const std::vector<std::size_t> columns = c.build(bench);
            const Expect expect = c.expect(setting);
            const bool noise = expect == Expect::NoiseShrinksSteps;
            const Record run = RunModel(bench, setting, c.finish, noise ? 2000 : 1000000);
            if (!bench.folder.empty()) std::filesystem::remove_all(bench.folder);
            ASSERT_FALSE(run.rows.empty()) << "the run did not start: " << run.lastError;
            switch (expect) {
            case Expect::Answer:
                EXPECT_TRUE(run.ok) << "the run ended early at " << run.rows.back().t << ": " << run.lastError;
                c.check(run, columns, MethodBound(setting), setting);
                break;
            case Expect::SteppedOver:
                // As documented: the run ends well, with the input missed
                // in whole or in part (x' = u >= 0 never overshoots).
                EXPECT_TRUE(run.ok) << run.lastError;
                EXPECT_GE(run.At(columns[0]), -1e-12);
                EXPECT_LE(run.At(columns[0]), c.answer + 1e-12);
                break;
            case Expect::NoiseShrinksSteps:
                // As documented: the steps shrink so far that 2000 of them
                // do not cover a tenth of the run; nothing else is checked.
                EXPECT_LT(run.rows.back().t, 0.1 * c.finish)
                    << "steps no longer shrink under noise: the documentation is out of date";
                break;
            }
        }
    }
}

}  // namespace
