// A multiple run of a compiled model through the exports: x' = -k x with
// Euler steps of 0.01 up to T = 1, so x(T) = x0 (1 - 0.01 k)^100 exactly.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>

#include "simulator/model/model.h"
#include "simulator/model/modelexports.h"
#include "simulator/model/tables.h"
#include "simulator/multirun/multiplerun.h"
#include "simulator/multirun/multirunexports.h"
#include "simulatortest.h"

namespace {

// Counts callbacks instead of setting a flag, so that a series reporting its end twice can be told
// from one reporting it once.
std::atomic<int> finished{0};
void Finished() { ++finished; }

class MultipleRunOfModel : public simtest::EulerModelTest {
protected:
    MultipleRunOfModel() { modelName = "decay"; }
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(EulerModelTest::SetUp());
        // The single state and rate must be allocated first, because "x" and "dx" below are
        // registered on the addresses that GetIndepStates and GetIndepRates return.
        ASSERT_EQ(ModelAllocateStatesAndRates(model, 1, 0, 0, 0), 1);
        double* x0 = AddVariable(model, "x0", 'I', 0, nullptr, 0, nullptr, nullptr);
        k = AddVariable(model, "k", 'P', 0, &cells[0], 0, nullptr, nullptr);
        double* kx = AddVariable(model, "kx", 'V', 0, &cells[1], 0, nullptr, nullptr);
        ASSERT_TRUE(x0 && k && kx);
        *x0 = 2.0;
        *k = 1.0;
        AddVariable(model, "x", 's', 0, GetIndepStates(sim), 0, nullptr, nullptr);
        AddVariable(model, "dx", 'R', 0, GetIndepRates(sim), 0, nullptr, nullptr);
        // The instructions run in the order they are added: "mul" writes k * x into kx, then "inv"
        // writes -kx into the rate. Swapped, the rate would use the kx of the evaluation before,
        // and the closed form would no longer hold.
        AddDynamicInstruction(sim, "mul", kx, k, GetIndepStates(sim));
        AddDynamicInstruction(sim, "inv", GetIndepRates(sim), kx, nullptr);
    }
    // The counter is cleared before the start, since a short series may call back before
    // StartMultipleRunSimulation returns. True means that the end came in time and was reported
    // once.
    bool RunSeries()
    {
        finished = 0;
        StartMultipleRunSimulation(model, &Finished);
        return simtest::WaitFor([&] { return finished.load() != 0; }) && finished.load() == 1;
    }
    // The model's run varying k over [min, max]; its settings.
    CMultipleRunSettings& VaryK(double min, double max)
    {
        CMultipleRun& run = *ModelFromIndex(model)->GetMultipleRun();
        int r, c;
        // r and c pass through make_unique by reference, so they are read only after FindParameter
        // has filled them, whatever the order in which the arguments are evaluated.
        run.settings->parameters.push_back(
            std::make_unique<CMultipleRunParameter>(ModelFromIndex(model)->FindParameter("k", r, c, 1), "k", r, c));
        run.settings->parameters.back()->SetRange(min, max);
        return *run.settings;
    }
    double* k = nullptr;
    // Storage of k (cells[0]) and kx (cells[1]). The model keeps working on these addresses, so
    // they belong to the fixture and not to SetUp.
    double cells[2] = {};
};

TEST_F(MultipleRunOfModel, SweepGivesTheEulerClosedFormPerRun)
{
    CMultipleRun& run = *ModelFromIndex(model)->GetMultipleRun();
    CMultipleRunSettings& s = VaryK(0, 2);
    s.Steps = 5;
    s.SetResultVariable("x");
    ASSERT_NE(s.resultVariable, nullptr);
    ASSERT_TRUE(RunSeries());
    ASSERT_EQ(run.results.size(), 5u);
    for (int i = 0; i < 5; ++i) {
        // Five steps over [0, 2] include both ends: k = 0, 0.5, 1, 1.5, 2. For k = 1 the Euler
        // value is 2 * 0.99^100 = 0.7321 and the exact solution 2 / e = 0.7358, hence the wide
        // tolerance of the second check.
        const double kv = 0.5 * i;
        EXPECT_NEAR(run.results[i], 2 * std::pow(1 - 0.01 * kv, 100), 1e-12) << i;
        EXPECT_NEAR(run.results[i], 2 * std::exp(-kv), 0.01) << i;
    }
    EXPECT_DOUBLE_EQ(*k, 1.0);
    EXPECT_EQ(GetMulrunType(model), 0);
    EXPECT_STREQ(GetNthMulrunParameter(model, 0), "k");
    EXPECT_DOUBLE_EQ(GetMulrunMaxResultVariableValue(model), 2.0);
    // x falls as k grows: k = 0 leaves it at 2, the maximum, and the smallest end value, about
    // 0.265, belongs to k = 2.
    EXPECT_DOUBLE_EQ(GetNthMulrunMinResultParameterValue(model, 0), 2.0);
    EXPECT_DOUBLE_EQ(GetNthMulrunMeanResultParameterValue(model, 0), 1.0);
}

TEST_F(MultipleRunOfModel, OptimisationEndsOnTheBoundOfTheLargestEndValue)
{
    CMultipleRun& run = *ModelFromIndex(model)->GetMultipleRun();
    CMultipleRunSettings& s = VaryK(0.5, 3);
    s.SetResultVariable("x");
    s.runType = OptimizationRun;
    s.Minimize = 0;
    ASSERT_TRUE(RunSeries());
    // Maximising x(T) pushes k down to the lower end of its range. The comparison is exact because
    // the last run has to be on the bound itself, not near it.
    EXPECT_DOUBLE_EQ(s.parameters[0]->history.back(), 0.5);
    EXPECT_NEAR(run.results.back(), 2 * std::pow(1 - 0.005, 100), 1e-12);
    EXPECT_EQ(run.GetRunCounter(), static_cast<int>(run.results.size()));
    EXPECT_DOUBLE_EQ(*k, 1.0);
}

TEST_F(MultipleRunOfModel, StopEndsTheSeriesAndRestoresTheValues)
{
    CMultipleRun& run = *ModelFromIndex(model)->GetMultipleRun();
    CMultipleRunSettings& s = VaryK(2, 3);
    // Far more runs than can finish before the stop, so the series ends by StopSimulation and not
    // by itself.
    s.Steps = 1000000;
    s.DrawDuringSimulation = 0;
    s.SetResultVariable("x");
    finished = 0;
    StartMultipleRunSimulation(model, &Finished);
    // Waiting for three runs puts the stop in the middle of the series. RunSeries can't be used
    // here, as it returns only after the end.
    ASSERT_TRUE(simtest::WaitFor([&] { return run.GetRunCounter() >= 3; }));
    StopSimulation(model);
    ASSERT_TRUE(simtest::WaitFor([&] { return finished.load() != 0; }));
    ASSERT_EQ(finished.load(), 1);
    EXPECT_GE(run.results.size(), 3u);
    EXPECT_LT(run.results.size(), 1000000u);
    // The stopped run is no result, and k has its value of before again.
    EXPECT_EQ(run.settings->parameters[0]->history.size(), run.results.size());
    EXPECT_EQ(*k, 1.0);
    EXPECT_EQ(GetModelRunEnd(model), 4);
    EXPECT_EQ(ModelFromIndex(model)->GetRunState(), RunIdle);
}

}  // namespace
