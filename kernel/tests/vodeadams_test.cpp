// Vode Adams against CVODE driven directly, and the stiff test problems
// (Robertson, Van der Pol with mu = 1000, HIRES) run to their finish times
// with every method that accepts them, against reference solutions computed
// once with an independent solver (testdata/methods/stiff_reference.py).

#include <cvode/cvode.h>
#include <nvector/nvector_serial.h>
#include <sunlinsol/sunlinsol_dense.h>
#include <sunmatrix/sunmatrix_dense.h>
#include <sunnonlinsol/sunnonlinsol_fixedpoint.h>

#include <cstdlib>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "kernel/methods/backwardeuler.h"
#include "kernel/methods/bdfmethod.h"
#include "kernel/methods/vodeadams.h"
#include "kerneltest.h"
#include "platform/cnumbers.h"
#include "platform/testhosts.h"
#include "testdata.h"

namespace {

using kerneltest::Output;
using kerneltest::Outputs;

// ---- Reference solutions ----

using testdata::Reference;

const std::map<std::string, std::vector<Reference>>& References()
{
    static const std::map<std::string, std::vector<Reference>> references = [] {
        std::map<std::string, std::vector<Reference>> result;
        testdata::ForEachLine(testdata::Folder("methods") / "stiff_reference.txt", [&](std::istream& fields) {
            std::string name;
            fields >> name;
            result[name].push_back(testdata::ReadReference(fields));
        });
        return result;
    }();
    return references;
}

const Reference& ReferenceAt(const std::string& problem, double t)
{
    for (const Reference& r : References().at(problem))
        if (r.t == t) return r;
    static const Reference none{0.0, {}};
    ADD_FAILURE() << "no reference for " << problem << " at " << t;
    return none;
}

// ---- Stiff problems as instruction lists ----

// Builds rates as sums of terms c * x[a] (* x[b]) plus a constant; the
// cells live in a deque so that their addresses stay put.
class ModelBuilder {
public:
    struct Term {
        double c;
        int a;
        int b;  // -1: linear term
    };

    ModelBuilder(Simulator& s, const std::vector<double>& initial) : s(s)
    {
        s.AllocateStatesAndRates(static_cast<int>(initial.size()), 0, 0, 0);
        for (std::size_t i = 0; i < initial.size(); ++i) s.GetKorvexInitialStates()[i] = initial[i];
    }

    double* Cell(double v)
    {
        cells.push_back(v);
        return &cells.back();
    }

    void Rate(int i, const std::vector<Term>& terms, double constant = 0.0)
    {
        double* x = s.GetKorvexIndepStates();
        double* f = s.GetKorvexIndepRates();
        double* sum = Cell(constant);
        double* zero = Cell(constant);
        s.AddDynamicInstruction("mov", sum, zero, nullptr);
        for (const Term& t : terms) {
            double* product = Cell(0.0);
            s.AddDynamicInstruction("mul", product, Cell(t.c), &x[t.a]);
            if (t.b >= 0) s.AddDynamicInstruction("mul", product, product, &x[t.b]);
            s.AddDynamicInstruction("add", sum, sum, product);
        }
        s.AddDynamicInstruction("mov", &f[i], sum, nullptr);
    }

private:
    Simulator& s;
    std::deque<double> cells;
};

struct Problem {
    const char* name;
    double finish;
    std::vector<double> initial;
    std::vector<std::vector<ModelBuilder::Term>> terms;
    std::vector<double> constants;
};

const Problem robertson{"robertson", 40.0, {1.0, 0.0, 0.0},
                        {{{-0.04, 0, -1}, {1e4, 1, 2}}, {{0.04, 0, -1}, {-1e4, 1, 2}, {-3e7, 1, 1}}, {{3e7, 1, 1}}},
                        {0.0, 0.0, 0.0}};
// y1' = y2, y2' = 1000 (y2 - y1^2 y2 - y1).
const Problem vanderpol{"vanderpol", 2000.0, {2.0, 0.0},
                        {{{1.0, 1, -1}}, {{1000.0, 1, -1}, {-1000.0, 0, 0}, {-1000.0, 0, -1}}},
                        {0.0, 0.0}};
const Problem hires{"hires",
                    321.8122,
                    {1.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0057},
                    {{{-1.71, 0, -1}, {0.43, 1, -1}, {8.32, 2, -1}},
                     {{1.71, 0, -1}, {-8.75, 1, -1}},
                     {{-10.03, 2, -1}, {0.43, 3, -1}, {0.035, 4, -1}},
                     {{8.32, 1, -1}, {1.71, 2, -1}, {-1.12, 3, -1}},
                     {{-1.745, 4, -1}, {0.43, 5, -1}, {0.43, 6, -1}},
                     {{-280.0, 5, 7}, {0.69, 3, -1}, {1.71, 4, -1}, {-0.43, 5, -1}, {0.69, 6, -1}},
                     {{280.0, 5, 7}, {-1.81, 6, -1}},
                     {{-280.0, 5, 7}, {1.81, 6, -1}}},
                    {0.0007, 0, 0, 0, 0, 0, 0, 0}};

}  // namespace

// The Van der Pol rate y2' = 1000 ((1 - y1^2) y2 - y1) needs the cubic term
// y1^2 y2, which the builder's two-factor terms cannot hold: it is built here.
namespace {

std::unique_ptr<ModelBuilder> Build(Simulator& s, const Problem& p)
{
    auto builder = std::make_unique<ModelBuilder>(s, p.initial);
    for (std::size_t i = 0; i < p.terms.size(); ++i) {
        if (&p == &vanderpol && i == 1) {
            double* x = s.GetKorvexIndepStates();
            double* f = s.GetKorvexIndepRates();
            double* a = builder->Cell(0.0);
            double* one = builder->Cell(1.0);
            double* mu = builder->Cell(1000.0);
            s.AddDynamicInstruction("mul", a, &x[0], &x[0]);
            s.AddDynamicInstruction("sub", a, one, a);
            s.AddDynamicInstruction("mul", a, a, &x[1]);
            s.AddDynamicInstruction("sub", a, a, &x[0]);
            s.AddDynamicInstruction("mul", &f[1], mu, a);
            continue;
        }
        builder->Rate(static_cast<int>(i), p.terms[i], p.constants[i]);
    }
    return builder;
}

struct MethodDeleter {
    void operator()(IntegrationMethod* m) const { delete m; }
};
using MethodPtr = std::unique_ptr<IntegrationMethod, MethodDeleter>;

enum class Kind { Vode, BDF, BackwardEuler };

const char* KindName(Kind k)
{
    switch (k) {
    case Kind::Vode: return "VodeAdams";
    case Kind::BDF: return "BDFMethod";
    case Kind::BackwardEuler: return "BackwardEuler";
    }
    return "?";
}

// tolerance: rtol of the variable-step methods (atol = rtol * atolScale), the
// step of Backward Euler.
MethodPtr MakeMethod(Kind k, Simulator* s, double tolerance, double atolScale)
{
    switch (k) {
    case Kind::Vode: {
        auto* m = new VodeAdams(s);
        m->SetRelativeTolerance(tolerance);
        m->SetAbsoluteTolerance(tolerance * atolScale);
        return MethodPtr(m);
    }
    case Kind::BDF: {
        auto* m = new BDFMethod(s);
        m->SetRelativeTolerance(tolerance);
        m->SetAbsoluteTolerance(tolerance * atolScale);
        return MethodPtr(m);
    }
    case Kind::BackwardEuler: {
        auto* m = new BackwardEuler(s);
        m->SetStepSize(tolerance);
        m->SetRelativeTolerance(1e-8);
        return MethodPtr(m);
    }
    }
    return nullptr;
}

class StiffProblems : public kerneltest::EngineTest {};

// Each problem with each method to its finish time through the run protocol;
// the error of every component within a bound proportional to the tolerance
// (the step, for Backward Euler: its error is first order), at two
// tolerances. Backward Euler is not run on Van der Pol: hybrd1 started from
// the explicit Euler guess does not converge on its fast mode.
TEST_F(StiffProblems, EveryMethodReachesTheReferenceAtTheFinishTime)
{
    const struct {
        const Problem* problem;
        Kind kind;
        double finish;
        double tolerance;   // rtol, or the step
        double atolScale;   // atol = tolerance * atolScale (error floor of the bound as well)
        double factor;      // error bound: factor * (tolerance * |reference| + atol)
    } cases[] = {
        {&robertson, Kind::Vode, 40.0, 1e-6, 1e-4, 30.0},
        {&robertson, Kind::Vode, 40.0, 1e-8, 1e-4, 30.0},
        {&robertson, Kind::BDF, 40.0, 1e-6, 1e-4, 30.0},
        {&robertson, Kind::BDF, 40.0, 1e-8, 1e-4, 30.0},
        {&robertson, Kind::BackwardEuler, 40.0, 1.0 / 32, 1e-4, 0.05},
        {&robertson, Kind::BackwardEuler, 40.0, 1.0 / 128, 1e-4, 0.05},
        // The global error of Van der Pol grows with the run: about 1e3 times
        // the tolerance over the slow phase, 1e5 times through the two fast
        // jumps (t near 807 and 1614); it still shrinks with the tolerance.
        {&vanderpol, Kind::Vode, 400.0, 1e-6, 1.0, 5e3},
        {&vanderpol, Kind::Vode, 400.0, 1e-8, 1.0, 5e3},
        {&vanderpol, Kind::BDF, 400.0, 1e-6, 1.0, 5e3},
        {&vanderpol, Kind::BDF, 400.0, 1e-8, 1.0, 5e3},
        {&vanderpol, Kind::Vode, 2000.0, 1e-6, 1.0, 4e5},
        {&vanderpol, Kind::Vode, 2000.0, 1e-8, 1.0, 4e5},
        {&vanderpol, Kind::BDF, 2000.0, 1e-6, 1.0, 4e5},
        {&vanderpol, Kind::BDF, 2000.0, 1e-8, 1.0, 4e5},
        {&hires, Kind::Vode, 321.8122, 1e-6, 1e-3, 250.0},
        {&hires, Kind::Vode, 321.8122, 1e-8, 1e-3, 250.0},
        {&hires, Kind::BDF, 321.8122, 1e-6, 1e-3, 250.0},
        {&hires, Kind::BDF, 321.8122, 1e-8, 1e-3, 250.0},
        {&hires, Kind::BackwardEuler, 10.0, 1.0 / 32, 1e-3, 1.5},
        {&hires, Kind::BackwardEuler, 10.0, 1.0 / 128, 1e-3, 1.5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.problem->name) + " " + KindName(c.kind) + " " + std::to_string(c.tolerance));
        Outputs().clear();
        Simulator s;
        auto model = Build(s, *c.problem);
        auto method = MakeMethod(c.kind, &s, c.tolerance, c.atolScale);
        s.SetIntegrationMethod(method.get());
        ASSERT_EQ(s.Initialize(0.0, c.finish), 1);
        int steps = 0;
        while (s.OneSimulationStep()) ++steps;
        EXPECT_EQ(s.IsEverythingOk(), 1);
        EXPECT_EQ(s.time, c.finish);
        EXPECT_GT(steps, 10);
        const Reference& r = ReferenceAt(c.problem->name, c.finish);
        const double* x = s.GetKorvexIndepStates();
        for (std::size_t i = 0; i < r.values.size(); ++i) {
            const double bound = c.factor * (c.tolerance * std::fabs(r.values[i]) + c.tolerance * c.atolScale);
            EXPECT_NEAR(x[i], r.values[i], bound) << "component " << i;
        }
        EXPECT_TRUE(Outputs().empty()) << (Outputs().empty() ? std::string() : Outputs()[0].text);
    }
}

// ---- CVODE driven directly ----

struct DirectRun {
    std::vector<double> times;
    std::vector<std::vector<double>> states;
};

int RobertsonRhs(sunrealtype, N_Vector v, N_Vector d, void*)
{
    const double* y = N_VGetArrayPointer(v);
    double* f = N_VGetArrayPointer(d);
    // The operations in the order the model's instructions make them.
    const double a = -0.04 * y[0];
    const double b = 1e4 * y[1] * y[2];
    f[0] = (0.0 + a) + b;
    const double c = 0.04 * y[0];
    const double e = -1e4 * y[1] * y[2];
    const double g = -3e7 * y[1] * y[1];
    f[1] = ((0.0 + c) + e) + g;
    f[2] = 0.0 + 3e7 * y[1] * y[1];
    return 0;
}

// One-step mode to the finish time, as the method drives it.
DirectRun RunCvodeDirectly(int lmm, bool newton, double rtol, double atol, double finish, bool options,
                           double initialStep, double maximumStep)
{
    DirectRun run;
    SUNContext ctx = nullptr;
    SUNContext_Create(nullptr, &ctx);
    N_Vector y = N_VNew_Serial(3, ctx);
    double* v = N_VGetArrayPointer(y);
    v[0] = 1.0;
    v[1] = 0.0;
    v[2] = 0.0;
    void* mem = CVodeCreate(lmm, ctx);
    CVodeInit(mem, RobertsonRhs, 0.0, y);
    CVodeSStolerances(mem, rtol, atol);
    CVodeSetStopTime(mem, finish);
    if (options) {
        CVodeSetInitStep(mem, initialStep);
        CVodeSetMaxStep(mem, maximumStep);
        CVodeSetMaxOrd(mem, lmm == CV_BDF ? 5 : 12);
        CVodeSetMaxNumSteps(mem, 100000);
    }
    SUNMatrix A = nullptr;
    SUNLinearSolver LS = nullptr;
    SUNNonlinearSolver NLS = nullptr;
    if (newton) {
        A = SUNDenseMatrix(3, 3, ctx);
        LS = SUNLinSol_Dense(y, A, ctx);
        CVodeSetLinearSolver(mem, LS, A);
    } else {
        NLS = SUNNonlinSol_FixedPoint(y, 0, ctx);
        CVodeSetNonlinearSolver(mem, NLS);
    }
    double t = 0.0;
    while (t < finish) {
        int flag = CVode(mem, finish, y, &t, CV_ONE_STEP);
        if (flag < 0) break;
        run.times.push_back(t);
        run.states.push_back({v[0], v[1], v[2]});
    }
    CVodeFree(&mem);
    if (LS) SUNLinSolFree(LS);
    if (A) SUNMatDestroy(A);
    if (NLS) SUNNonlinSolFree(NLS);
    N_VDestroy(y);
    SUNContext_Free(&ctx);
    return run;
}

class VodeAdamsTest : public kerneltest::EngineTest {};

// The method takes exactly the steps of CVODE driven directly with the same
// settings, and lands on the same states.
TEST_F(VodeAdamsTest, MatchesCvodeDrivenDirectlyStepByStep)
{
    const struct {
        bool bdf;
        bool newton;
        bool options;
        double finish;
    } cases[] = {
        {true, true, false, 40.0},
        {true, true, true, 40.0},
        {false, true, true, 0.5},
        {false, false, false, 0.01},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.bdf ? "BDF" : "Adams") + (c.newton ? " Newton" : " functional") +
                     (c.options ? " options" : ""));
        const double rtol = 1e-6, atol = 1e-10;
        DirectRun direct = RunCvodeDirectly(c.bdf ? CV_BDF : CV_ADAMS, c.newton, rtol, atol, c.finish, c.options,
                                            1e-4, 0.5);
        ASSERT_FALSE(direct.times.empty());
        ASSERT_EQ(direct.times.back(), c.finish);

        Simulator s;
        auto model = Build(s, robertson);
        VodeAdams vode(&s);
        vode.SetUseBDF(c.bdf);
        vode.SetUseNewton(c.newton);
        vode.SetRelativeTolerance(rtol);
        vode.SetAbsoluteTolerance(atol);
        if (c.options) {
            vode.SetUseInitialStep(1);
            vode.SetInitialStepSize(1e-4);
            vode.SetUseMaximumStep(1);
            vode.SetMaximumStepSize(0.5);
        }
        s.SetIntegrationMethod(&vode);
        ASSERT_EQ(s.Initialize(0.0, c.finish), 1);
        std::size_t k = 0;
        while (s.OneSimulationStep()) {
            ASSERT_LT(k, direct.times.size());
            ASSERT_EQ(s.time, direct.times[k]) << "step " << k;
            for (int i = 0; i < 3; ++i) ASSERT_EQ(s.GetKorvexIndepStates()[i], direct.states[k][i]) << "step " << k;
            ++k;
        }
        EXPECT_EQ(k, direct.times.size());
        EXPECT_EQ(s.IsEverythingOk(), 1);
        EXPECT_TRUE(Outputs().empty()) << (Outputs().empty() ? std::string() : Outputs()[0].text);
    }
}

TEST_F(VodeAdamsTest, AdamsWithFunctionalIterationFollowsANonStiffOrbit)
{
    // x'' = -x: a circle, to ten revolutions.
    Simulator s;
    auto model = std::make_unique<ModelBuilder>(s, std::vector<double>{1.0, 0.0});
    model->Rate(0, {{1.0, 1, -1}});
    model->Rate(1, {{-1.0, 0, -1}});
    VodeAdams vode(&s);
    vode.SetUseBDF(0);
    vode.SetUseNewton(0);
    vode.SetRelativeTolerance(1e-9);
    vode.SetAbsoluteTolerance(1e-9);
    s.SetIntegrationMethod(&vode);
    const double finish = 20.0 * M_PI;
    ASSERT_EQ(s.Initialize(0.0, finish), 1);
    while (s.OneSimulationStep()) {
        const double* x = s.GetKorvexIndepStates();
        ASSERT_NEAR(x[0], std::cos(s.time), 1e-5);
        ASSERT_NEAR(x[1], -std::sin(s.time), 1e-5);
    }
    EXPECT_EQ(s.time, finish);
    EXPECT_EQ(vode.GetUseBDF(), 0);
    EXPECT_EQ(vode.GetUseNewton(), 0);
}

TEST_F(VodeAdamsTest, TheMaximumStepBoundsEveryStep)
{
    Simulator s;
    auto model = Build(s, robertson);
    VodeAdams vode(&s);
    vode.SetRelativeTolerance(1e-6);
    vode.SetAbsoluteTolerance(1e-10);
    vode.SetUseMaximumStep(1);
    vode.SetMaximumStepSize(0.1);
    s.SetIntegrationMethod(&vode);
    ASSERT_EQ(s.Initialize(0.0, 4.0), 1);
    double longest = 0.0;
    while (s.OneSimulationStep()) longest = std::max(longest, vode.GetLastStepSize());
    EXPECT_LE(longest, 0.1 + 1e-15);
    EXPECT_GT(longest, 0.05);  // the bound, not the problem, limits the steps
    EXPECT_EQ(s.time, 4.0);
}

TEST_F(VodeAdamsTest, ADesiredStepEndsExactlyOnItsTime)
{
    Simulator s;
    auto model = Build(s, robertson);
    VodeAdams vode(&s);
    vode.SetRelativeTolerance(1e-8);
    vode.SetAbsoluteTolerance(1e-12);
    s.SetIntegrationMethod(&vode);
    ASSERT_EQ(s.Initialize(0.0, 40.0), 1);
    vode.TakeDesiredStep(0.4);
    EXPECT_EQ(s.time, 0.4);
    EXPECT_EQ(s.finishTime, 40.0);
    EXPECT_EQ(vode.insideDesiredStep, 0);
    const Reference& r = ReferenceAt("robertson", 0.4);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(s.GetKorvexIndepStates()[i], r.values[i], 1e-6 * std::fabs(r.values[i]) + 1e-11);
    // The run goes on from there to the finish time.
    while (s.OneSimulationStep()) {
    }
    EXPECT_EQ(s.time, 40.0);
    const Reference& end = ReferenceAt("robertson", 40.0);
    EXPECT_NEAR(s.GetKorvexIndepStates()[0], end.values[0], 1e-5);
}

TEST_F(VodeAdamsTest, RefusalsAndSolverFailuresAreReported)
{
    {
        // Absolute tolerance 0 with a state at 0: no zero error weight.
        Simulator s;
        auto model = Build(s, robertson);
        VodeAdams vode(&s);
        vode.SetAbsoluteTolerance(0.0);
        s.SetIntegrationMethod(&vode);
        EXPECT_EQ(s.Initialize(0.0, 1.0), 0);
        EXPECT_EQ(Outputs(), (std::vector<Output>{{'w', "Error initialize Vode method, because absolute tolerance is 0.0."},
                                                  {'e', "Error Initializing Simulator"}}));
    }
    Outputs().clear();
    {
        // A negative tolerance is refused by the solver itself, which says
        // why on standard error (never on standard output, nor through the
        // message output).
        Simulator s;
        auto model = Build(s, robertson);
        VodeAdams vode(&s);
        vode.SetRelativeTolerance(-1.0);
        s.SetIntegrationMethod(&vode);
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        EXPECT_EQ(s.Initialize(0.0, 1.0), 0);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "[CVODE ERROR]  CVodeSStolerances\n  reltol < 0 illegal.\n");
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
        ASSERT_FALSE(Outputs().empty());
        EXPECT_EQ(Outputs()[0], (Output{'w', "Error allocating memory for Vode method."}));
    }
    Outputs().clear();
    {
        // Too few steps allowed for a stiff problem with Adams and functional
        // iteration: the step limit of the options.
        Simulator s;
        auto model = Build(s, robertson);
        VodeAdams vode(&s);
        vode.SetUseBDF(0);
        vode.SetUseNewton(0);
        vode.SetUseMaximumStep(1);
        vode.SetMaximumStepSize(1.0);
        vode.SetRelativeTolerance(1e-6);
        vode.SetAbsoluteTolerance(1e-10);
        s.SetIntegrationMethod(&vode);
        ASSERT_EQ(s.Initialize(0.0, 1e6), 1);
        vode.TakeDesiredStep(1e5);  // normal mode: many steps in one call
        EXPECT_EQ(s.stopRequested, 1);
        // The solver's text names no time: the next error says where the
        // run ended.
        ASSERT_GE(Outputs().size(), 2u);
        EXPECT_EQ(Outputs()[Outputs().size() - 2], (Output{'e', "Too many steps taken in the Vode Adams method."}));
        EXPECT_GT(s.time, 0.0);
        EXPECT_EQ(Outputs().back(),
                  (Output{'e', platform::StringFormatC("Integration error: Vode Adams ended the run at time %.17g: the "
                                                       "solver took 100000 steps without reaching its output time",
                                                       s.time)}));
    }
}

TEST_F(VodeAdamsTest, AModelWithoutStatesAdvancesByAThousandthOfTheRun)
{
    double t = 0.0;
    simulator.AllocateStatesAndRates(0, 0, 0, 0);
    simulator.AddDynamicInstruction("tim", &t, nullptr, nullptr);
    VodeAdams vode(&simulator);
    simulator.SetIntegrationMethod(&vode);
    ASSERT_EQ(simulator.Initialize(0.0, 2.0), 1);
    EXPECT_TRUE(Outputs().empty());  // a valid model
    ASSERT_EQ(simulator.OneSimulationStep(), 1);
    EXPECT_DOUBLE_EQ(simulator.time, 0.002);
    EXPECT_DOUBLE_EQ(t, 0.002);
    vode.SetUseMaximumStep(1);
    vode.SetMaximumStepSize(0.5);
    ASSERT_EQ(simulator.OneSimulationStep(), 1);
    EXPECT_DOUBLE_EQ(simulator.time, 0.502);
    int steps = 0;
    while (simulator.OneSimulationStep()) ++steps;
    EXPECT_EQ(steps, 3);  // the last one shortened to the finish time
    EXPECT_EQ(simulator.time, 2.0);
}

TEST_F(VodeAdamsTest, NamesExperimentTextAndChoices)
{
    VodeAdams vode(&simulator);
    EXPECT_STREQ(vode.GetName(), "Vode Adams");
    EXPECT_STREQ(vode.GetNameInExperiment(), "VodeAdams");
    EXPECT_EQ(vode.GetMinimumVersion(), 3.0);
    EXPECT_EQ(vode.CanHandleAlgebraicRelations(), 0);
    EXPECT_EQ(vode.GetUseBDF(), 1);
    EXPECT_EQ(vode.GetUseNewton(), 1);
    vode.SetUseInitialStep(1);
    vode.SetInitialStepSize(0.002);
    vode.SetAbsoluteTolerance(1e-7);
    std::ostringstream out;
    EXPECT_EQ(vode.WriteExperimentData(out), 1);
    EXPECT_EQ(out.str(), "VodeAdams\n\t1\t0.002\t0\t1\t1e-07\t1e-06\n");

    VodeAdams other(&simulator);
    other.SetUseBDF(0);
    other.SetUseNewton(0);
    std::istringstream in(out.str().substr(10));
    EXPECT_EQ(other.ReadExperimentData(in), 1);
    EXPECT_EQ(other.GetInitialStepSize(), 0.002);
    EXPECT_EQ(other.GetAbsoluteTolerance(), 1e-7);
    EXPECT_EQ(other.GetUseBDF(), 0);  // the choices are not part of the text
    EXPECT_EQ(other.GetUseNewton(), 0);

    MyCArray<MyCString*> strings;
    vode.WriteExperimentStrings(strings);
    ASSERT_EQ(strings.count, 4);
    EXPECT_STREQ(*strings[0], "VodeAdams");
    EXPECT_STREQ(*strings[1], "Initial Step Size:\t0.002");
    EXPECT_STREQ(*strings[2], "Absolute Tolerance:\t1e-07");
    EXPECT_STREQ(*strings[3], "Relative Tolerance:\t1e-06");
    vode.ClearExperimentStrings(strings);
}

TEST_F(VodeAdamsTest, AModelErrorInTheRightHandSideFailsTheRun)
{
    double zero = 0.0, q = 0.0;
    Simulator s;
    auto model = Build(s, robertson);
    // log(0) throws the engine's math error once the time passes 1.
    double one = 1.0, t = 0.0, flag = 0.0, arg = 1.0;
    s.AddDynamicInstruction("tim", &t, nullptr, nullptr);
    s.AddDynamicInstruction("tgt", &flag, &t, &one);
    s.AddDynamicInstruction("sub", &arg, &one, &flag);
    s.AddDynamicInstruction("log", &q, &arg, nullptr);
    s.AddDynamicInstruction("mul", &q, &q, &zero);
    VodeAdams vode(&s);
    s.SetIntegrationMethod(&vode);
    ASSERT_EQ(s.Initialize(0.0, 4.0), 1);
    testing::internal::CaptureStderr();
    while (s.OneSimulationStep()) {
    }
    // The solver's own message about the failed right-hand side goes to
    // standard error; the first error output is the model's.
    const std::string printed = testing::internal::GetCapturedStderr();
    EXPECT_EQ(s.IsEverythingOk(), 0);
    EXPECT_LT(s.time, 4.0);
    EXPECT_EQ(printed.rfind("[CVODE", 0), 0u) << printed;
    ASSERT_FALSE(Outputs().empty());
    EXPECT_EQ(Outputs()[0], (Output{'e', "bad argument for log instruction"}));
}

}  // namespace
