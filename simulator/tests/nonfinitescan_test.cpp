// The run loop's test for NaN and infinity: the gathered cells give the
// answer variable by variable checking gives, and a run whose state
// overflows stops with the variable named, by every method, with the lists
// interpreted and compiled alike.

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <fstream>
#include <limits>
#include <memory>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include <unistd.h>

#include "kernel/methods/methodfactory.h"
#include "simulator/app/messagelog.h"
#include "simulator/model/modelexports.h"
#include "simulator/model/nonfinitescan.h"
#include "simulator/model/runend.h"
#include "simulator/model/variable.h"
#include "simulator/tests/runandwait.h"
#include "simulatortest.h"

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Variables over one block of cells: {first cell, rows, cols, type} each.
struct Layout {
    int first, rows, cols, type;
};

struct ScanCase {
    const char* name;
    std::vector<Layout> layout;
    int badCell;      // -1: all cells finite
    double badValue;
};

class NonFiniteScanTest : public ::testing::TestWithParam<ScanCase> {};

TEST_P(NonFiniteScanTest, AgreesWithTheVariables)
{
    const ScanCase& c = GetParam();
    std::vector<double> cells(32);
    for (std::size_t i = 0; i < cells.size(); ++i) cells[i] = 1e300 * (i % 3 ? -1.0 : 1.0) + 0.5;
    if (c.badCell >= 0) cells[static_cast<std::size_t>(c.badCell)] = c.badValue;
    std::vector<std::unique_ptr<Variable>> owned;
    std::vector<Variable*> list;
    for (const Layout& l : c.layout) {
        owned.push_back(std::make_unique<Variable>("v", 0, cells.data() + l.first, l.type, 'V', 0, ""));
        owned.back()->rows = l.rows;
        owned.back()->cols = l.cols;
        list.push_back(owned.back().get());
    }
    bool expected = false;
    for (const Variable* v : list) expected |= v->HasNonFiniteValue() != 0;
    NonFiniteScan scan;
    scan.AddVariables(list);
    EXPECT_EQ(scan.Any(), expected);
    scan.Clear();
    EXPECT_FALSE(scan.Any());
}

const ScanCase kScanCases[] = {
    {"AllFinite", {{0, 1, 1, 0}, {1, 1, 1, 0}, {2, 3, 4, 0}}, -1, 0.0},
    {"NaNInAdjacentScalars", {{0, 1, 1, 0}, {1, 1, 1, 0}, {2, 1, 1, 0}}, 2, kNaN},
    {"InfinityInAMatrix", {{0, 1, 1, 0}, {4, 3, 4, 0}}, 15, kInf},
    {"MinusInfinityInAGap", {{0, 1, 1, 0}, {4, 1, 1, 0}}, 2, -kInf},
    {"LastCellOfAMatrix", {{10, 2, 5, 0}}, 19, -kNaN},
    {"JustPastAMatrix", {{10, 2, 5, 0}}, 20, kNaN},
    {"IntegerVariableNotChecked", {{0, 1, 1, 1}, {1, 1, 1, 0}}, 0, kNaN},
    {"StringVariableNotChecked", {{0, 1, 1, 3}}, 0, kInf},
    {"EmptyMatrix", {{0, 0, 4, 0}, {5, 1, 1, 0}}, 0, kNaN},
    {"OverlappingVariables", {{0, 4, 1, 0}, {2, 4, 1, 0}}, 5, kInf},
    {"LargestFinite", {{0, 1, 1, 0}}, 0, std::numeric_limits<double>::max()},
    {"Subnormal", {{0, 1, 1, 0}}, 0, std::numeric_limits<double>::denorm_min()},
};

INSTANTIATE_TEST_SUITE_P(Cases, NonFiniteScanTest, ::testing::ValuesIn(kScanCases),
                         [](const ::testing::TestParamInfo<ScanCase>& info) { return std::string(info.param.name); });

// Starts a run of the model; false when it has not ended within a minute.
bool RunAndWait(int model) { return runandwait::RunAndWait(model, std::chrono::seconds(60)); }

class OverflowRunTest : public simtest::EulerModelTest {};

TEST_F(OverflowRunTest, ARunStopsWhenAStateBecomesInfinite)
{
    // x' = 1e300 x from x = 1: the rate after the first Euler step overflows.
    const std::string file = ::testing::TempDir() + "overflow_" + std::to_string(::getpid()) + ".l";
    std::ofstream(file) << "Model m version 1\n#DIncond 1\n#real x0\n#Dstate_ind 1\n#real x\n#DRate_ind 1\n"
                           "#real dx\n#Edynamic 1\nmul R0 s0 1e300\n";
    ASSERT_EQ(LoadModel(model, file.c_str()), 1);
    std::remove(file.c_str());
    double* x = GetMemorySpace(model, "x0");
    ASSERT_NE(x, nullptr);
    *x = 1.0;
    ASSERT_TRUE(RunAndWait(model));
    LogSnapshot log;
    ASSERT_TRUE(GetLogSnapshot(log));
    // The rate at x = 1e298 overflows while x itself is still finite.
    EXPECT_NE(log.text.find("Variable \"dx\" has become infinite or NaN"), std::string::npos) << log.text;
    EXPECT_EQ(log.text.find("Variable \"x\" has become"), std::string::npos) << log.text;
    EXPECT_NE(log.text.find("Simulation interrupted after"), std::string::npos);
}

// y' = y^2 from y = 1 is 1 / (1 - t), which leaves every double before
// t = 1; an output of 1e300 squared is infinite from the first evaluation.
struct Overflow {
    const char* name;
    const char* dynamic;
    const char* output;
    const char* variable;
    // Nothing but the check can end the run: the method never sees the
    // output (the rate's overflow may make a method fail first).
    bool named;
};

const Overflow kOverflows[] = {
    {"Rate", "mul R0 s0 s0", "mov V0 s0", "dy", false},
    {"Output", "mul R0 s0 -1", "mul V0 1e300 1e300", "out", true},
};

void PrintTo(const Overflow& o, std::ostream* out) { *out << o.name; }

// The method kinds that integrate, by their experiment names.
std::vector<int> IntegratingKinds()
{
    std::vector<int> kinds;
    for (int kind = 0; kind < MethodFactory::KindCount(); ++kind)
        if (MethodFactory::CanIntegrate(kind)) kinds.push_back(kind);
    return kinds;
}

struct RunSeen {
    int end = RunEndNone;
    double time = 0.0;
    std::string errors;  // the log's error and warning lines, in order
};

class OverflowByMethodTest : public simtest::EulerModelTest,
                             public ::testing::WithParamInterface<std::tuple<int, Overflow>> {
protected:
    // One run from 0 to 2, the lists compiled or not.
    RunSeen Run(int warp)
    {
        const Overflow& o = std::get<1>(GetParam());
        const std::string file = ::testing::TempDir() + "blow_" + std::to_string(::getpid()) + ".l";
        std::ofstream(file) << "Model blow version 1\n#DIncond 1\n#real y0\n#DVariable 1\n#real out\n"
                               "#Dstate_ind 1\n#real y\n#DRate_ind 1\n#real dy\n#Edynamic 1\n"
                            << o.dynamic << "\n#Eoutputs 1\n" << o.output << "\n";
        EXPECT_EQ(LoadModel(model, file.c_str()), 1);
        std::remove(file.c_str());
        *GetMemorySpace(model, "y0") = 1.0;
        const char* method = MethodFactory::ExperimentName(std::get<0>(GetParam()));
        SetIntegrationMethod(sim, CreateIntegrationMethodByName(sim, method));
        EXPECT_EQ(InitializeSimulatorTime(sim, 0.0, 2.0), 1);
        SetFastMode(model, warp);
        EXPECT_EQ(GetInWarpMode(model), warp);
        EXPECT_TRUE(SendLogCommand(ID_LOG_CLEAR));
        EXPECT_TRUE(RunAndWait(model));
        RunSeen seen;
        seen.end = GetModelRunEnd(model);
        seen.time = *GetMemorySpace(model, "time");
        LogSnapshot log;
        EXPECT_TRUE(GetLogSnapshot(log));
        std::istringstream lines(log.text);
        for (std::string line; std::getline(lines, line);)
            if (line.rfind("Error: ", 0) == 0 || line.rfind("Warning: ", 0) == 0) seen.errors += line + "\n";
        return seen;
    }
};

TEST_P(OverflowByMethodTest, CompiledListsStopAsInterpretedOnes)
{
    const Overflow& o = std::get<1>(GetParam());
    const RunSeen interpreted = Run(0);
    const RunSeen compiled = Run(1);
    const std::string named = std::string("Error: Variable \"") + o.variable + "\" has become infinite or NaN";
    for (const RunSeen* seen : {&interpreted, &compiled}) {
        SCOPED_TRACE(seen == &compiled ? "compiled" : "interpreted");
        EXPECT_LT(seen->time, 2.0);
        if (o.named) {
            EXPECT_EQ(seen->end, RunEndFailed) << seen->errors;
            EXPECT_NE(seen->errors.find(named), std::string::npos) << seen->errors;
        } else {
            EXPECT_NE(seen->end, RunEndFinished) << seen->errors;
        }
    }
    EXPECT_EQ(compiled.end, interpreted.end);
    EXPECT_EQ(compiled.errors, interpreted.errors);
    EXPECT_EQ(compiled.time, interpreted.time);
}

INSTANTIATE_TEST_SUITE_P(Methods, OverflowByMethodTest,
                         ::testing::Combine(::testing::ValuesIn(IntegratingKinds()), ::testing::ValuesIn(kOverflows)),
                         [](const ::testing::TestParamInfo<std::tuple<int, Overflow>>& info) {
                             return std::string(MethodFactory::ExperimentName(std::get<0>(info.param))) +
                                    std::get<1>(info.param).name;
                         });

}  // namespace
