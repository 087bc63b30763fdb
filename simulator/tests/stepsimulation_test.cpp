// The step response of a linear-system model's sub-system, simulated as a
// small model in the model's own simulator: the variables and instruction
// lists a build makes, runs against closed forms and a scipy.signal.step
// fixture, discrete systems against their difference equation, the horizon
// question, and the plot's steady state. Pictures are rendered to PNG.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <limits>
#include <future>
#include <numbers>
#include <string>
#include <thread>
#include <vector>

#include "kernel/instruction.h"
#include "kernel/simulator.h"
#include "kernel/systems/continuoussystem.h"
#include "kernel/systems/discretesystem.h"
#include "platform/draw/rasterimage.h"
#include "platform/testhosts.h"
#include "simulator/app/simulatorapp.h"
#include "simulator/export.h"
#include "simulator/linearsystems/linearsystemexports.h"
#include "simulator/linearsystems/linearsystemmodel.h"
#include "simulator/model/modelexports.h"
#include "simulator/model/tables.h"
#include "simulator/plots/axis.h"
#include "simulator/plots/plotmanager.h"
#include "simulator/plots/plotexports.h"
#include "simulator/plots/plottables.h"
#include "simulator/plots/stepresponseplot.h"
#include "simulator/plots/variabledata.h"
#include "plottest.h"
#include "simulatortest.h"
#include "kernel/tests/testdata.h"

namespace {

constexpr double kPi = std::numbers::pi;

// Gives each test a fresh linear-system model, known by its handle and by plain pointers that are
// good until TearDown clears the model. A test binds a step plot, sets a system, which makes the
// model recalculate and simulate, and then reads the recorded samples back by variable name. Build
// tests bind no plot and call the build themselves.
class StepSimulationTest : public simtest::TablesTest {
protected:
    void SetUp() override
    {
        // The base set-up comes first because it empties the simulator and method tables; done
        // later, it could take away what the new model uses.
        simtest::TablesTest::SetUp();
        draw::ResetSysColors();
        handle = CreateLinearSystemModel();
        ASSERT_GE(handle, 0);
        model = LinearSystemModelFromIndex(handle);
        ASSERT_NE(model, nullptr);
        // Run looks up the recorded variables in this manager, while BindStepPlot makes its plot
        // in the one that GetPlotManager returns.
        manager = model->GetOwnPlotManager();
        ASSERT_NE(manager, nullptr);
    }
    void TearDown() override
    {
        // The model goes before the base empties the tables.
        ClearModel(handle);
        simtest::TablesTest::TearDown();
    }
    LinearSubSystem& Sub() { return *model->GetSelectedSubSystem(); }
    // The sub-system's system; recalculated with a step-response plot.
    void SetSystem(std::vector<double> num, std::vector<double> den)
    {
        // The order comes from den, so num must have the same length, padded with leading zeros. A
        // failed ASSERT leaves only this helper; the calling test runs on.
        ASSERT_EQ(model->SetTransferPolynoms(num.data(), den.data(), static_cast<int>(den.size()) - 1, 0), 1);
    }
    // Call this before SetSystem: the simulation runs on recalculation only with a step plot
    // bound. The result is null if the table's entry is not a step-response plot.
    StepResponsePlot* BindStepPlot()
    {
        const int plot = PlotManagerCreateStepResponsePlot(model->GetPlotManager());
        model->SetStepResponsePlot(plot);
        return dynamic_cast<StepResponsePlot*>(GraphPlotFromIndex(plot));
    }
    // Copies the samples of the variable's first run, so the result stays good when a later
    // rebuild replaces the record. An unknown variable or one without a run gives an empty vector,
    // which callers must check before a loop over it can prove anything.
    std::vector<double> Run(const std::string& name)
    {
        const VariableData* v = manager->GetVariableDataList().Find(name.c_str());
        if (!v || v->GetRunCount() < 1) return {};
        const SampleArray* a = v->GetRun(0);
        return std::vector<double>(a->GetData(), a->GetData() + a->GetSize());
    }
    // Keeps the order of the list, so comparing the result checks the order of the variables as
    // well as their names.
    std::vector<std::string> Names(Model::ListId id)
    {
        std::vector<std::string> out;
        for (const Variable* v : model->GetList(id)) out.push_back(v->GetName());
        return out;
    }
    int handle = -1;
    LinearSystemModel* model = nullptr;
    PlotManager* manager = nullptr;
};

// ---- What a build makes ----

struct BuildCase {
    const char* name;
    std::vector<double> num, den;
    double h;  // > 0: discrete
    // The order expected of the system; the numbers of variables, instructions and matrix rows in
    // the test all follow from it.
    int n;
};

void PrintTo(const BuildCase& c, std::ostream* os) { *os << c.name; }

class StepBuildTest : public StepSimulationTest, public ::testing::WithParamInterface<BuildCase> {};

// A list holds one item before its instructions and one after them, so instructions start at index
// 1 and the last stands at items.count - 2. A list that was not made counts as empty.
int Count(InstructionList* list) { return list ? list->items.count - 2 : 0; }

// Builds without running, then compares the model's variable lists, the parameter values and the
// kernel's instruction lists with what the order and the kind of system call for.
TEST_P(StepBuildTest, MakesTheVariablesAndInstructions)
{
    const BuildCase& c = GetParam();
    if (c.h > 0) {
        ASSERT_EQ(model->SetSampleTime(c.h), 1);
    }
    SetSystem(c.num, c.den);
    ASSERT_EQ(Sub().System().GetOrder(0), c.n);
    ASSERT_EQ(model->BuildStepResponseSimulation(&Sub(), 0), 1);
    const int n = c.n;
    const bool discrete = c.h > 0;

    // For order 3 this gives 3 initial values, 3 states, 3 rates and 9 + 3 + 3 + 1 = 16
    // parameters; for a pure gain only the parameter D is left.
    std::vector<std::string> initial, parameters, states, rates;
    for (int i = 1; i <= n; ++i) {
        initial.push_back("x_init[" + std::to_string(i) + "]");
        states.push_back("x[" + std::to_string(i) + "]");
        rates.push_back((discrete ? "nextx[" : "xdot[") + std::to_string(i) + "]");
    }
    // A goes row by row, the same order in which its values are compared below: with n = 3, A[2,1]
    // is a[3].
    for (int i = 1; i <= n; ++i)
        for (int j = 1; j <= n; ++j) parameters.push_back("A[" + std::to_string(i) + "," + std::to_string(j) + "]");
    for (const char* v : {"B", "C"})
        for (int i = 1; i <= n; ++i) parameters.push_back(std::string(v) + "[" + std::to_string(i) + "]");
    parameters.push_back("D");
    EXPECT_EQ(Names(Model::InitialValues), initial);
    EXPECT_EQ(Names(Model::Parameters), parameters);
    EXPECT_EQ(Names(Model::States), states);
    EXPECT_EQ(Names(Model::Rates), rates);
    // These three are the same for each case, whatever its order and whether it is discrete or
    // not.
    const std::vector<std::string> plain{"Linear System time", "u", "Linear System y"};
    EXPECT_EQ(Names(Model::PlainVariables), plain);
    ASSERT_EQ(model->GetList(Model::PlainVariables).size(), 3u);
    EXPECT_EQ(model->GetList(Model::PlainVariables)[1]->GetIndex(), 1);
    EXPECT_EQ(model->GetList(Model::PlainVariables)[2]->GetIndex(), 2);
    // The response starts from rest.
    for (const Variable* v : model->GetList(Model::InitialValues)) EXPECT_EQ(*v->GetStorage(), 0.0);

    // The parameters hold the system: D last, C x + D = the output.
    double a[9] = {}, b[3] = {}, cc[3] = {}, d = 0;
    // The arrays have room for order 3, the largest case in the table; a case of higher order
    // needs larger ones.
    ASSERT_EQ(Sub().System().GetABCD(a, b, cc, &d), 1);
    EXPECT_EQ(*model->GetList(Model::Parameters).back()->GetStorage(), d);
    for (int i = 0; i < n * n; ++i) EXPECT_EQ(*model->GetList(Model::Parameters)[i]->GetStorage(), a[i]);

    Simulator* s = model->GetBoundSimulator();
    ASSERT_NE(s, nullptr);
    ContinuousSystem* cs = s->continuousSystem;
    ASSERT_NE(cs, nullptr);
    const CMatrix* y = model->GetStepMatrix(LinearSystemModel::kY);
    if (discrete) {
        ASSERT_GE(model->GetStepDiscreteSystem(), 0);
        DiscreteSystem* ds = s->discreteSystems[model->GetStepDiscreteSystem()];
        ASSERT_NE(ds, nullptr);
        EXPECT_EQ(std::string(static_cast<const char*>(ds->name)), "Discrete System");
        EXPECT_EQ(ds->sampleTime, c.h);
        // The discrete system keeps in one list what the continuous one spreads over three: 7 = 1
        // + 3 + 3, and for a pure gain 2 = 1 + 0 + 1.
        EXPECT_EQ(Count(ds->dynamicList), n < 1 ? 2 : 7);
        // The continuous system still exists in a discrete build, but its lists must stay empty.
        EXPECT_EQ(Count(cs->staticList) + Count(cs->dynamicList) + Count(cs->outputList), 0);
        // The last instruction, just before the closing item, writes the output.
        EXPECT_EQ(ds->dynamicList->items[ds->dynamicList->items.count - 2]->p, y->data);
    } else {
        // -1 stands for no discrete system.
        EXPECT_EQ(model->GetStepDiscreteSystem(), -1);
        EXPECT_EQ(Count(cs->staticList), 1);
        EXPECT_EQ(Count(cs->dynamicList), n < 1 ? 0 : 3);
        EXPECT_EQ(Count(cs->outputList), n < 1 ? 1 : 3);
        // The output's last instruction writes y.
        EXPECT_EQ(cs->outputList->items[cs->outputList->items.count - 2]->p, y->data);
        if (n > 0) {
            // xdot <- M + N, operands as the matrices.
            Instruction* madd = cs->dynamicList->items[3];
            // These operands hold the address of the CMatrix itself, hence the casts; the output
            // instruction checked above points at the matrix's data instead.
            EXPECT_EQ(madd->p, reinterpret_cast<const double*>(model->GetStepMatrix(LinearSystemModel::kXdot)));
            EXPECT_EQ(madd->q, reinterpret_cast<const double*>(model->GetStepMatrix(LinearSystemModel::kM)));
            EXPECT_EQ(madd->r, reinterpret_cast<const double*>(model->GetStepMatrix(LinearSystemModel::kN)));
        }
    }
    // A pure gain still has its A and x matrices, with no rows.
    EXPECT_EQ(model->GetStepMatrix(LinearSystemModel::kA)->rows, n);
    EXPECT_EQ(model->GetStepMatrix(LinearSystemModel::kX)->rows, n);
}

// Each order appears once continuous and once with a sample time of 0.5. The last denominator ends
// in 0, which puts a pole at z = 0 and must not lower the order below 3.
INSTANTIATE_TEST_SUITE_P(Orders, StepBuildTest,
                         ::testing::Values(BuildCase{"Gain", {3}, {2}, 0, 0},
                                           BuildCase{"FirstOrder", {0, 2}, {1, 1}, 0, 1},
                                           BuildCase{"ThirdOrder", {0, 0, 1, 3}, {1, 2, 3, 4}, 0, 3},
                                           BuildCase{"DiscreteGain", {3}, {2}, 0.5, 0},
                                           BuildCase{"DiscreteFirstOrder", {0, 0.5}, {1, -0.5}, 0.5, 1},
                                           BuildCase{"DiscreteThirdOrder", {0, 0, 0, 0.1}, {1, -0.5, 0.1, 0}, 0.5, 3}),
                         [](const ::testing::TestParamInfo<BuildCase>& info) { return std::string(info.param.name); });

// Refused are a missing sub-system and method numbers on either side of the range 0 to 3.
TEST_F(StepSimulationTest, BuildRefusesWhatItCannotBuild)
{
    EXPECT_EQ(model->BuildStepResponseSimulation(nullptr, 0), 0);
    EXPECT_EQ(model->BuildStepResponseSimulation(&Sub(), -1), 0);
    EXPECT_EQ(model->BuildStepResponseSimulation(&Sub(), 4), 0);
    // Each method of the table builds and runs.
    SetSystem({0, 1}, {1, 1});
    for (int method = 0; method < 4; ++method) {
        ASSERT_EQ(model->BuildStepResponseSimulation(&Sub(), method), 1) << method;
        EXPECT_EQ(model->RunStepResponseSimulation(1.0), 1) << method;
        // The flag must be set after each of the four runs.
        EXPECT_EQ(model->bruteForce, 1);
    }
    // A horizon that is no time is not run.
    const double bad[] = {0.0, -1.0, std::nan(""), std::numeric_limits<double>::infinity()};
    // The last build succeeded and has just run for 1.0, so only the horizon can be the reason for
    // these refusals.
    for (double finish : bad) EXPECT_EQ(model->RunStepResponseSimulation(finish), 0) << finish;
}

// ---- Runs ----

struct ClosedForm {
    const char* name;
    std::vector<double> num, den;
    std::function<double(double)> y;
};

void PrintTo(const ClosedForm& c, std::ostream* os) { *os << c.name; }

class StepClosedFormTest : public StepSimulationTest, public ::testing::WithParamInterface<ClosedForm> {};

// Setting the system with a plot bound runs the simulation over a horizon the model picks itself.
// The test therefore takes the recorded times as they come and compares the output with the exact
// value at each of them.
TEST_P(StepClosedFormTest, FollowsTheClosedForm)
{
    const ClosedForm& c = GetParam();
    BindStepPlot();
    SetSystem(c.num, c.den);
    const std::vector<double> t = Run("Linear System time"), y = Run("Linear System y");
    ASSERT_GT(t.size(), 2u);
    ASSERT_EQ(t.size(), y.size());
    EXPECT_EQ(t.front(), 0.0);
    for (std::size_t i = 0; i < t.size(); ++i) ASSERT_NEAR(y[i], c.y(t[i]), 2e-4) << c.name << " t=" << t[i];
}

// Damping ratio and natural frequency; the damped frequency comes to about 1.908.
const double kZeta = 0.3, kOmega = 2.0;
const double kDamped = kOmega * std::sqrt(1 - kZeta * kZeta);

INSTANTIATE_TEST_SUITE_P(
    Systems, StepClosedFormTest,
    ::testing::Values(
        ClosedForm{"FirstOrder", {0, 2}, {1, 1}, [](double t) { return 2 * (1 - std::exp(-t)); }},
        ClosedForm{"Underdamped",
                   {0, 0, kOmega * kOmega},
                   {1, 2 * kZeta * kOmega, kOmega * kOmega},
                   [](double t) {
                       return 1 - std::exp(-kZeta * kOmega * t) *
                                      (std::cos(kDamped * t) + kZeta / std::sqrt(1 - kZeta * kZeta) *
                                                                   std::sin(kDamped * t));
                   }},
        ClosedForm{"FeedThrough", {2, 1}, {1, 1}, [](double t) { return 1 + std::exp(-t); }},
        ClosedForm{"PureGain", {3}, {2}, [](double) { return 1.5; }}),
    [](const ::testing::TestParamInfo<ClosedForm>& info) { return std::string(info.param.name); });

TEST_F(StepSimulationTest, FirstOrderSettlesIntoItsPlot)
{
    StepResponsePlot* step = BindStepPlot();
    SetSystem({0, 2}, {1, 1});  // 2/(s+1)
    EXPECT_EQ(step->Title(), "Linear System : Step Response");
    const std::vector<double> t = Run("Linear System time");
    ASSERT_FALSE(t.empty());
    // 2/(s + 1) is within 5 % of its end value when exp(-t) = 1/20, at t = ln 20, about 2.996.
    EXPECT_GT(t.back(), 2.9);  // to the 5 % settling time (ln 20)
    // The gain at s = 0: 2/1.
    EXPECT_DOUBLE_EQ(step->GetSteadyState(), 2.0);
    // Fits the axes to the curve before the picture is drawn.
    step->AutoScale();
    plottest::SavePicture(*step, "stepsimulation_first_order.png");
}

TEST_F(StepSimulationTest, ThirdOrderAgainstScipy)
{
    std::ifstream in(testdata::Folder("stepresponse") / "third_order.txt");
    ASSERT_TRUE(in);
    std::string header;
    std::getline(in, header);
    std::vector<double> rt, ry;
    double a, b;
    while (in >> a >> b) {
        rt.push_back(a);
        ry.push_back(b);
    }
    ASSERT_EQ(rt.size(), 1001u);
    StepResponsePlot* step = BindStepPlot();
    SetSystem({0, 0, 1, 3}, {1, 2, 3, 4});
    const std::vector<double> t = Run("Linear System time"), y = Run("Linear System y");
    ASSERT_GT(t.size(), 10u);
    // The model picks the horizon, so the run may pass 10, where the reference ends; points beyond
    // it are not compared.
    for (std::size_t i = 0; i < t.size() && t[i] <= 10.0; ++i) {
        // The reference has a row each 0.01, so time 3.456 gives row 345. The cut to the last row
        // but one keeps row k + 1 inside the table.
        const std::size_t k = std::min<std::size_t>(static_cast<std::size_t>(t[i] / 0.01), rt.size() - 2);
        const double reference = ry[k] + (t[i] - rt[k]) / (rt[k + 1] - rt[k]) * (ry[k + 1] - ry[k]);
        ASSERT_NEAR(y[i], reference, 2e-4) << "t=" << t[i];
    }
    step->AutoScale();
    plottest::SavePicture(*step, "stepsimulation_third_order.png");
}

TEST_F(StepSimulationTest, DiscreteStepFollowsTheDifferenceEquation)
{
    StepResponsePlot* step = BindStepPlot();
    // The sample time is set first, so that the coefficients below are simulated as a system in z.
    ASSERT_EQ(model->SetSampleTime(0.5), 1);
    SetSystem({0, 0.5}, {1, -0.5});  // 0.5/(z - 0.5): y[k] = 1 - 0.5^k
    ASSERT_EQ(model->IsDiscrete(), 1);
    const std::vector<double> t = Run("Linear System time"), y = Run("Linear System y");
    ASSERT_GT(t.size(), 11u);
    // The output holds between the samples; at a sample time the point
    // before the jump and the one after it are both recorded.
    std::size_t samples = 0;
    for (std::size_t i = 0; i < t.size(); ++i) {
        // The number of the sample interval. The small addition keeps a time recorded just under a
        // multiple of 0.5 from falling into the interval before.
        const double k = std::floor(t[i] / 0.5 + 1e-9);
        // Two points with equal times mark a jump, and the first still holds the value of the
        // sample before. At t = 1, k is 2: the first point must be 1 - 0.5 = 0.5, the second 1 -
        // 0.25 = 0.75.
        const bool jumpFollows = i + 1 < t.size() && t[i + 1] == t[i];
        ASSERT_NEAR(y[i], 1 - std::pow(0.5, jumpFollows ? k - 1 : k), 1e-12) << t[i];
        // Counts a sample time once, by its point after the jump.
        if (std::fabs(t[i] - 0.5 * k) < 1e-9 && !jumpFollows) ++samples;
    }
    EXPECT_GE(samples, 11u);  // at least ten sample times after the first
    // The gain at z = 1: 0.5 / (1 - 0.5) = 1.
    EXPECT_NEAR(step->GetSteadyState(), 1.0, 1e-12);
    step->AutoScale();
    plottest::SavePicture(*step, "stepsimulation_discrete.png");
}

TEST_F(StepSimulationTest, LongManualRunAsksFirst)
{
    StepResponsePlot* step = BindStepPlot();
    Axis* x = step->GetCurveXAxis(0);
    ASSERT_NE(x, nullptr);
    // A manual axis makes its maximum the wanted horizon, here 1e6 seconds, far more than the fast
    // pole's small step allows without a question.
    x->SetScaling(Axis::Manual);
    x->SetMaximum(1e6);
    // The host and its answer must be in place before SetSystem, since the question comes up
    // during that call.
    platform::RecordingMessageHost messages;
    messages.ScriptAnswer(platform::IDNO);
    SetSystem({0, 1000}, {1, 1000});  // a fast pole: ts = 1/(10 * 1000/2pi)
    ASSERT_EQ(messages.Messages().size(), 1u);
    EXPECT_EQ(messages.Messages()[0].caption, "Korvex message");
    // The offer is 100000 steps of ts = 2 pi / 10000, about 62.83 seconds.
    const double shorter = 100000 * 2 * kPi / 10000;
    char expected[256];
    // %lg prints six significant digits, so the offer reads 62.8319 and the text has to be built
    // with the same format to match.
    std::snprintf(expected, sizeof expected,
                  "The simulation for the step-response might be chosen very long,\nChoose Yes to use the setting "
                  "of 1e+06 seconds,\nor No for a simulation of %lg seconds",
                  shorter);
    EXPECT_EQ(messages.Messages()[0].text, expected);
    const std::vector<double> t = Run("Linear System time");
    ASSERT_FALSE(t.empty());
    // The answer No was taken: the run ends at the shorter time and not at 1e6.
    EXPECT_NEAR(t.back(), shorter, 1e-6);
}

TEST_F(StepSimulationTest, OpenEditorSurvivesTheRebuild)
{
    BindStepPlot();
    SetSystem({0, 2}, {1, 1});
    ASSERT_EQ(model->ABCDEditDialog(0, 0), 1);
    ASSERT_NE(model->GetABCDEditor(), nullptr);
    // Recalculating rebuilds the step simulation while the editor is open; the editor must still
    // be there and a new run must be recorded.
    model->Recalculate(1);
    EXPECT_NE(model->GetABCDEditor(), nullptr);
    EXPECT_FALSE(Run("Linear System y").empty());
    // Closes the editor before TearDown clears the model it belongs to.
    model->CloseEditors(0);
}

TEST_F(StepSimulationTest, FailedBuildLeavesTheSteadyStateAlone)
{
    StepResponsePlot* step = BindStepPlot();
    SetSystem({0, 2}, {1, 1});
    ASSERT_DOUBLE_EQ(step->GetSteadyState(), 2.0);
    double num[] = {0, 5}, den[] = {1, 1};
    // Sets the system on the sub-system directly, past the model, so nothing is recalculated yet.
    // 5/(s + 1) would bring the steady state to 5, which makes a wrong update visible.
    ASSERT_EQ(Sub().System().SetTransferPolynoms(num, den, 1, 0), 1);
    // Another thread holds the simulation lock: after the lock's wait the
    // build is refused.
    std::promise<void> locked, release;
    std::thread holder([&] {
        // The lock is taken on a thread of its own, so that the build on the test's thread finds
        // it held by another.
        platform::SingleLock lock(GlobalSimulationMutex());
        lock.Lock(platform::kInfinite);
        locked.set_value();
        release.get_future().wait();
    });
    // Without this wait the build could get the lock before the holder does, and would then
    // succeed.
    locked.get_future().wait();
    Sub().CalculateStepResponse();
    // The release must come before the join, as the holder ends only after it.
    release.set_value();
    holder.join();
    // Still the value of the last good build, not the 5 of the new system.
    EXPECT_DOUBLE_EQ(step->GetSteadyState(), 2.0);
}

}  // namespace
