// A sensitivity analysis of the cooling body, T(10) = 20 + 70 e^(-10 k):
// its nominal run and the runs of each parameter are at the NominalValue
// of the experiment and that value minus and plus its percentage, whatever
// value [Parameters] gave the parameter before the series.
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

// The cases of this test share this counter in one process, so each test zeroes it before its
// series starts; a count left from the case before would end the wait at once.
std::atomic<int> callbacks{0};
void Called() { ++callbacks; }

// The closed form at time 10 for T0 = 90 and Ta = 20, which the experiment text below must keep:
// 70 is 90 - 20. For k = 0.2 it gives 20 + 70 e^-2, about 29.473.
double EndTemperature(double k) { return 20 + 70 * std::exp(-10 * k); }

// Runge-Kutta 4 at 0.05 errs by about 1e-6 in T(10).
constexpr double kRungeKutta = 1e-5;

// P0 is k and P1 is Ta, in the order of their declarations, and s0 is T, so the dynamic section
// computes dT = -k (T - Ta).
const char* const kModel =
    "Model coolfit version 1\n#DParam 2\n#real k\n#real Ta\n#DIncond 1\n#real T0\n#DVariable 2\n#real excess\n"
    "#real miss\n#Dstate_ind 1\n#real T\n#DRate_ind 1\n#real dT\n#DUnnamed 1\n#real\n#Edynamic 3\nsub U0 s0 P1\n"
    "mul U0 U0 P0\nmul R0 U0 -1\n#Eoutputs 3\nsub V0 s0 P1\nsub V1 s0 30\nmul V1 V1 V1\n";

struct SensitivityCase {
    const char* name;
    double before, nominal, percentage;
};

class CoolingSensitivity : public simtest::MultipleRunFilesTest,
                           public ::testing::WithParamInterface<SensitivityCase> {};

TEST_P(CoolingSensitivity, RunsAroundTheNominalValue)
{
    const SensitivityCase& c = GetParam();
    // std::to_string writes six decimals. The case values fit in them and read back unchanged; a
    // longer one would be rounded and miss the 1e-15 and exact comparisons below.
    const std::string experiment =
        "[Parameters]\n\"k\"\t" + std::to_string(c.before) +
        "\n\"Ta\"\t20\n\n[Initial Values]\n\"T0\"\t90\n\n[Run Specifications]\nStartTime\t0\nFinishTime\t10\n1\n"
        "RungeKutta4\n\t0.05\n0\n\n[Multiple Run Specifications]\nDrawDuringSimulation\t0\nMultipleRunType\t"
        "Sensitivity\nOptimizationVariable\t\"T\"\nResultVarUsage\t0\nNumberOfVariables\t1\n\"k\"\t0.1\t0.5\tlinear\t"
        "uniform\t0.3\t0.1\t" +
        std::to_string(c.percentage) + "\nNominalValue\t" + std::to_string(c.nominal) + "\n\n";
    ASSERT_TRUE(LoadFiles("coolfit", kModel, experiment));
    InitializeSimulatorTime(sim, 0, 10);
    callbacks = 0;
    ASSERT_EQ(StartMultipleRunSimulation(model, &Called), 1);
    ASSERT_TRUE(simtest::WaitFor([] { return callbacks.load() != 0; }));
    EXPECT_EQ(GetModelRunEnd(model), RunEndFinished);
    // The percentage is taken of the nominal value, not of the value before: 0.2 at 10 % gives a
    // step of 0.02 and runs at 0.18 and 0.22, where 0.5 would give 0.45 and 0.55.
    const double step = c.nominal * c.percentage / 100;
    // One varied parameter makes two entries, low then high; the nominal run's result is kept
    // apart in nominalResult.
    ASSERT_EQ(Run().results.size(), 2u);
    const std::vector<double>& k = Run().settings->parameters.at(0)->history;
    ASSERT_EQ(k.size(), 2u);
    EXPECT_NEAR(k[0], c.nominal - step, 1e-15);
    EXPECT_NEAR(k[1], c.nominal + step, 1e-15);
    EXPECT_NEAR(Run().nominalResult, EndTemperature(c.nominal), kRungeKutta);
    EXPECT_NEAR(Run().results[0], EndTemperature(c.nominal - step), kRungeKutta);
    EXPECT_NEAR(Run().results[1], EndTemperature(c.nominal + step), kRungeKutta);
    EXPECT_EQ(*GetMemorySpace(model, "k"), c.before) << "the value of before the series";
}

// Only a nominal value that differs from the value before can show which of the two the runs are
// centred on; the third case covers the two being equal.
INSTANTIATE_TEST_SUITE_P(Cases, CoolingSensitivity,
                         ::testing::Values(SensitivityCase{"NominalBelowTheValueBefore", 0.5, 0.2, 10},
                                           SensitivityCase{"NominalAboveTheValueBefore", 0.1, 0.3, 5},
                                           SensitivityCase{"NominalIsTheValueBefore", 0.5, 0.5, 10}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
