// The criterion sums and integrals of a series over a model's output
// points: the sums of ResultVarUsage 2 and 3 take the points after the
// start, the points at which the integrals 5 and 6 add a term (weighed by
// the step), not the start's point. The cooling body's excess with
// Runge-Kutta 4 at the step h is 70 R^i at t = i h exactly, R the method's
// factor 1 - z + z^2/2 - z^3/6 + z^4/24 at z = k h.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <string>
#include <vector>

#include "simulator/model/runend.h"
#include "simulator/multirun/multirunexports.h"
#include "multirunfilestest.h"
#include "simulatortest.h"

namespace {

std::atomic<int> callbacks{0};
void Called() { ++callbacks; }

const char* const kModel =
    "Model coolfit version 1\n#DParam 2\n#real k\n#real Ta\n#DIncond 1\n#real T0\n#DVariable 2\n#real excess\n"
    "#real miss\n#Dstate_ind 1\n#real T\n#DRate_ind 1\n#real dT\n#DUnnamed 1\n#real\n#Edynamic 3\nsub U0 s0 P1\n"
    "mul U0 U0 P0\nmul R0 U0 -1\n#Eoutputs 3\nsub V0 s0 P1\nsub V1 s0 30\nmul V1 V1 V1\n";

constexpr double kStep = 0.5;
constexpr int kSteps = 20;  // 0 to 10

// e = excess - 15 at the output point after step i.
double Excess(double k, int i)
{
    const double z = k * kStep;
    const double r = 1 - z + z * z / 2 - z * z * z / 6 + z * z * z * z / 24;
    return 70 * std::pow(r, i) - 15;
}

struct SumCase {
    const char* name;
    int code;
    double (*term)(double e);
    double weight;
};

class CriterionPoints : public simtest::MultipleRunFilesTest, public ::testing::WithParamInterface<SumCase> {};

TEST_P(CriterionPoints, AreTheOutputPointsAfterTheStart)
{
    const SumCase& c = GetParam();
    const std::string experiment =
        "[Parameters]\n\"k\"\t0.5\n\"Ta\"\t20\n\n[Initial Values]\n\"T0\"\t90\n\n[Run Specifications]\nStartTime\t0\n"
        "FinishTime\t10\n1\nRungeKutta4\n\t0.5\n0\n\n[Multiple Run Specifications]\nSteps\t3\n"
        "JoinParameterVariation\t1\nDrawDuringSimulation\t0\nMultipleRunType\tMultipleRun\nOptimizationVariable\t"
        "\"excess\"\nUseCompareValue\t1\nCompareValue\t15\nResultVarUsage\t" +
        std::to_string(c.code) + "\nNumberOfVariables\t1\n\"k\"\t0.1\t0.5\tlinear\tuniform\t0.3\t0.1\t1\n"
                                 "NominalValue\t0.5\n\n";
    ASSERT_TRUE(LoadFiles("coolfit", kModel, experiment));
    InitializeSimulatorTime(sim, 0, 10);
    callbacks = 0;
    ASSERT_EQ(StartMultipleRunSimulation(model, &Called), 1);
    ASSERT_TRUE(simtest::WaitFor([] { return callbacks.load() != 0; }));
    EXPECT_EQ(GetModelRunEnd(model), RunEndFinished);
    const std::vector<double> ks = {0.1, 0.3, 0.5};
    ASSERT_EQ(Run().results.size(), ks.size());
    for (std::size_t j = 0; j < ks.size(); ++j) {
        double sum = 0;
        for (int i = 1; i <= kSteps; ++i) sum += c.term(Excess(ks[j], i)) * c.weight;
        EXPECT_NEAR(Run().results[j], sum, 1e-10 * sum) << "k = " << ks[j];
        // The start's point (e = 55) would add a term the size of this.
        EXPECT_GT(std::fabs(Run().results[j] - (sum + c.term(Excess(ks[j], 0)) * c.weight)), 1);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Usages, CriterionPoints,
    ::testing::Values(SumCase{"SumOfAbsolute", 2, [](double e) { return std::fabs(e); }, 1},
                      SumCase{"SumOfSquares", 3, [](double e) { return e * e; }, 1},
                      SumCase{"IntegralOfAbsolute", 5, [](double e) { return std::fabs(e); }, kStep},
                      SumCase{"IntegralOfSquares", 6, [](double e) { return e * e; }, kStep}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
