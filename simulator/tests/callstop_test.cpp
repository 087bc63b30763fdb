// Every long call that a stop of its model ends (the linearisations, the
// sensitivities, a change of a linear-system model with its frequency
// responses and step response), as one table: StopSimulation asked at each
// phase the call names, from before it has the lock to just after it has
// returned. A stopped call enters no later phase, gives the stop's answer
// (its failure or kept result, the log line) and leaves the caller's
// results as they were; a stop after the call finds nothing to stop and the
// next call runs whole.

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "simulator/linearisation/linearisation.h"
#include "simulator/linearisation/linearisationexports.h"
#include "simulator/linearsystems/frequencyresponse.h"
#include "simulator/linearsystems/linearsystemexports.h"
#include "simulator/linearsystems/linearsystemmodel.h"
#include "simulator/model/model.h"
#include "simulator/model/modelexports.h"
#include "simulator/model/tables.h"
#include "simulator/plots/plotexports.h"
#include "linearsystemmodeltest.h"
#include "simulatortest.h"

namespace {

// What the watcher saw of one call: the phases in order, and where it asked
// for the stop (-1: not yet).
struct Watch {
    std::string phase;  // the phase to stop at ("" none)
    int occurrence = 1;  // its n-th look
    int model = -1;
    int seen = 0;
    int stoppedAt = -1;
    int stopAnswer = -1;
    std::vector<std::string> phases;
};
Watch watch;

void Watcher(Model&, const char* phase)
{
    watch.phases.emplace_back(phase);
    if (watch.stoppedAt < 0 && watch.phase == phase && ++watch.seen == watch.occurrence) {
        watch.stoppedAt = static_cast<int>(watch.phases.size()) - 1;
        watch.stopAnswer = StopSimulation(watch.model);
    }
}

// The phases looked at after the stop (the look that heard it excluded).
std::vector<std::string> AfterTheStop()
{
    if (watch.stoppedAt < 0) return {};
    return {watch.phases.begin() + watch.stoppedAt + 1, watch.phases.end()};
}

constexpr double kKept = 7.0;
constexpr char kLinearisationStopped[] = "Error: Linearisation of the model stopped";
constexpr char kResponsesStopped[] =
    "Error: Calculation of the frequency responses stopped: each keeps the one before";

struct Row {
    const char* call;
    const char* phase;
    int occurrence;
};

// ---- The linearisations ----

// A model of two states x' = -k x with a parameter k and output y = x0 + x1.
class LinearisationStop : public simtest::EulerModelTest, public ::testing::WithParamInterface<Row> {
protected:
    void SetUp() override
    {
        simtest::EulerModelTest::SetUp();
        ASSERT_EQ(ModelAllocateStatesAndRates(model, 2, 0, 0, 0), 1);
        k = AddVariable(model, "k", 'P', 0, &cells[0], 0, nullptr, nullptr);
        q = AddVariable(model, "q", 'P', 0, &cells[1], 0, nullptr, nullptr);
        ASSERT_TRUE(k && q);
        *k = 2;
        *q = 3;
        double* x = GetIndepStates(sim);
        double* xdot = GetIndepRates(sim);
        for (int i = 0; i < 2; ++i) {
            AddDynamicInstruction(sim, "mul", &t[i], k, &x[i]);
            AddDynamicInstruction(sim, "sub", &xdot[i], &zero, &t[i]);
        }
        AddOutputInstruction(sim, "add", &y, &x[0], &x[1]);
        x[0] = 1;
        x[1] = 2;
        const int system = CreateDiscreteSystem(sim, "dsys", 0);
        ASSERT_GE(system, 0);
        discrete = system;
        ASSERT_EQ(AllocateDiscreteStatesAndRates(sim, system, 2), 1);
        double* s = GetDiscreteStates(sim, system);
        double* next = GetDiscreteRates(sim, system);
        AddDiscreteInstruction(sim, system, "mul", &next[0], q, &s[0]);
        AddDiscreteInstruction(sim, system, "add", &next[1], &s[0], &u);
        watch = Watch{};
        watch.model = model;
        Model::WatchCallPhases(Watcher);
    }
    void TearDown() override
    {
        Model::WatchCallPhases(nullptr);
        simtest::EulerModelTest::TearDown();
    }
    // The call of the row; its results go to `results` (all kKept before).
    int Call(const std::string& call)
    {
        results.assign(4 * 4, kKept);
        double* a = results.data();
        if (call == "DetermineS") return DetermineS(model, 1, a, 0, 0, &y);
        if (call == "DetermineDiscreteABCD") {
            linearisation::AbcdArguments io{1, point, initial, rates, a, a + 4, a + 8, a + 12, &u, &y,
                                            &inputValue, &outputValue, 1e-6, 0};
            return linearisation::DetermineDiscreteABCD(*ModelFromIndex(model), io, discrete);
        }
        return DetermineABCD(model, 1, point, initial, rates, a, a + 4, a + 8, a + 12, &u, &y, &inputValue,
                             &outputValue, 1e-6, 1e-6);
    }
    bool ResultsKept() const
    {
        for (double v : results)
            if (v != kKept) return false;
        return true;
    }

    double cells[2] = {}, t[2] = {}, zero = 0, u = 0.5, y = 0;
    double *k = nullptr, *q = nullptr;
    double point[2] = {}, initial[2] = {}, rates[2] = {}, inputValue = 0, outputValue = 0;
    int discrete = -1;
    std::vector<double> results;
};

TEST_P(LinearisationStop, EndsAtTheStopAndLeavesTheResults)
{
    const Row row = GetParam();
    watch.phase = row.phase;
    watch.occurrence = row.occurrence;
    EXPECT_EQ(Call(row.call), 0);
    ASSERT_GE(watch.stoppedAt, 0) << "the call never looked at " << row.phase;
    EXPECT_EQ(watch.stopAnswer, 1);
    EXPECT_EQ(simtest::LastLogLine(), kLinearisationStopped);
    EXPECT_TRUE(ResultsKept());
    // No later phase and no further perturbation.
    EXPECT_EQ(AfterTheStop(), std::vector<std::string>{});
    // The parameters perturbed are back.
    EXPECT_EQ(*k, 2);
    EXPECT_EQ(*q, 3);
    // The stop is not kept for the next call, which runs whole.
    watch = Watch{};
    watch.model = model;
    EXPECT_EQ(Call(row.call), 1);
    EXPECT_FALSE(ResultsKept());
}

// Just after the call has returned a stop finds nothing to stop and the next
// call is not stopped.
TEST_P(LinearisationStop, AStopJustAfterTheCallIsNoStopOfTheNext)
{
    const Row row = GetParam();
    EXPECT_EQ(Call(row.call), 1);
    EXPECT_EQ(StopSimulation(model), 0);
    EXPECT_EQ(Call(row.call), 1);
    EXPECT_FALSE(ResultsKept());
}

const Row kLinearisationRows[] = {
    {"DetermineABCD", "waiting", 1},
    {"DetermineABCD", "operating point", 1},
    {"DetermineABCD", "perturbations", 1},
    {"DetermineABCD", "perturbations", 2},
    {"DetermineDiscreteABCD", "waiting", 1},
    {"DetermineDiscreteABCD", "operating point", 1},
    {"DetermineDiscreteABCD", "perturbations", 1},
    {"DetermineDiscreteABCD", "perturbations", 2},
    {"DetermineS", "waiting", 1},
    {"DetermineS", "operating point", 1},
    {"DetermineS", "perturbations", 1},
    {"DetermineS", "perturbations", 2},
};

std::string RowName(const ::testing::TestParamInfo<Row>& info)
{
    std::string name =
        std::string(info.param.call) + "_" + info.param.phase + "_" + std::to_string(info.param.occurrence);
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(EveryPhase, LinearisationStop, ::testing::ValuesIn(kLinearisationRows), RowName);

// ---- A change of a linear-system model ----

// 1/(s+1) with its Bode and step-response plots; the change of a row makes
// it 2/(s+4) or a third-order Butterworth filter, or balances it.
class LinearSystemChangeStop : public simtest::LinearSystemResponseTest,
                               public ::testing::WithParamInterface<Row> {
protected:
    void SetUp() override
    {
        simtest::LinearSystemResponseTest::SetUp();
        SetFirstOrder(model);
        LinearSystemModelSetBodePlot(model, PlotManagerCreateBodePlot(pm));
        LinearSystemModelSetStepResponsePlot(model, PlotManagerCreateStepResponsePlot(pm));
        ASSERT_FALSE(Plant().Response().re.empty());
        ASSERT_FALSE(Newest("Linear System y").empty());
        watch = Watch{};
        watch.model = model;
        Model::WatchCallPhases(Watcher);
    }
    void TearDown() override
    {
        Model::WatchCallPhases(nullptr);
        simtest::LinearSystemResponseTest::TearDown();
    }
    int Call(const std::string& call)
    {
        if (call == "LinearSystemModelBalanceABCD") return LinearSystemModelBalanceABCD(model);
        if (call == "LinearSystemButterworthFilter") return LinearSystemButterworthFilter(model, 3, 10.0, 1, 0.0);
        double num[] = {0, 2}, den[] = {1, 4};
        return SetLinearSystemModelTransferPolynoms(model, num, den, 1);
    }
};

bool StopsBeforeTheResponses(const std::string& phase)
{
    return phase == "change" || phase == "responses" || phase == "frequencies";
}

TEST_P(LinearSystemChangeStop, EndsAtTheStopWithTheStopsAnswer)
{
    const Row row = GetParam();
    const linearsystems::FrequencyResponse before = Plant().Response();
    const std::vector<double> shownBefore = Newest("Linear System amplitude");
    watch.phase = row.phase;
    watch.occurrence = row.occurrence;
    // The change is kept: its own result.
    EXPECT_EQ(Call(row.call), 1);
    ASSERT_GE(watch.stoppedAt, 0) << "the call never looked at " << row.phase;
    EXPECT_EQ(watch.stopAnswer, 1);
    const std::vector<std::string> after = AfterTheStop();
    // At most the next look, which ends the call; no frequency after it.
    EXPECT_LE(after.size(), 1u) << ::testing::PrintToString(after);
    for (const std::string& phase : after) EXPECT_NE(phase, "frequencies");
    if (StopsBeforeTheResponses(row.phase)) {
        EXPECT_EQ(simtest::LastLogLine(), kResponsesStopped);
        EXPECT_EQ(Plant().Response().re, before.re);
        EXPECT_EQ(Plant().Response().im, before.im);
        // The plots show what they showed, the step response too.
        EXPECT_EQ(Newest("Linear System amplitude"), shownBefore);
        EXPECT_FALSE(Newest("Linear System y").empty());
    } else {
        // The responses were calculated before the stop (balancing keeps
        // the response); no step response is run after it.
        if (std::string(row.call) != "LinearSystemModelBalanceABCD") {
            EXPECT_NE(Plant().Response().re, before.re);
        }
        EXPECT_TRUE(Newest("Linear System y").empty());
    }
    // The stop is not kept for the next change, which runs whole.
    watch = Watch{};
    watch.model = model;
    const linearsystems::FrequencyResponse kept = Plant().Response();
    m->Recalculate(1);
    EXPECT_FALSE(Newest("Linear System y").empty());
    if (StopsBeforeTheResponses(row.phase) && std::string(row.call) != "LinearSystemModelBalanceABCD") {
        EXPECT_NE(Plant().Response().re, kept.re);
    }
}

TEST_P(LinearSystemChangeStop, AStopJustAfterTheCallIsNoStopOfTheNext)
{
    const Row row = GetParam();
    EXPECT_EQ(Call(row.call), 1);
    EXPECT_EQ(StopSimulation(model), 0);
    const linearsystems::FrequencyResponse before = Plant().Response();
    double num[] = {0, 3}, den[] = {1, 5};
    EXPECT_EQ(SetLinearSystemModelTransferPolynoms(model, num, den, 1), 1);
    EXPECT_NE(Plant().Response().re, before.re);
    EXPECT_FALSE(Newest("Linear System y").empty());
}

const Row kLinearSystemRows[] = {
    {"SetLinearSystemModelTransferPolynoms", "change", 1},
    {"SetLinearSystemModelTransferPolynoms", "responses", 1},
    {"SetLinearSystemModelTransferPolynoms", "frequencies", 1},
    {"SetLinearSystemModelTransferPolynoms", "frequencies", 50},
    {"SetLinearSystemModelTransferPolynoms", "plots", 1},
    {"SetLinearSystemModelTransferPolynoms", "step response", 1},
    {"LinearSystemButterworthFilter", "change", 1},
    {"LinearSystemButterworthFilter", "frequencies", 50},
    {"LinearSystemButterworthFilter", "plots", 1},
    {"LinearSystemModelBalanceABCD", "change", 1},
    {"LinearSystemModelBalanceABCD", "responses", 1},
    {"LinearSystemModelBalanceABCD", "frequencies", 1},
    {"LinearSystemModelBalanceABCD", "frequencies", 50},
    {"LinearSystemModelBalanceABCD", "plots", 1},
    {"LinearSystemModelBalanceABCD", "step response", 1},
};

INSTANTIATE_TEST_SUITE_P(EveryPhase, LinearSystemChangeStop, ::testing::ValuesIn(kLinearSystemRows), RowName);

}  // namespace
