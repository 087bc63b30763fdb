// The run loop's test for NaN and infinity: the gathered cells give the
// answer variable by variable checking gives, and a run whose state
// overflows stops with the variable named.

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <fstream>
#include <limits>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <unistd.h>

#include "simulator/app/messagelog.h"
#include "simulator/model/modelexports.h"
#include "simulator/model/nonfinitescan.h"
#include "simulator/model/variable.h"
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

std::mutex doneMutex;
std::condition_variable doneSignal;
int runsDone = 0;

void OnRunDone()
{
    std::lock_guard<std::mutex> guard(doneMutex);
    ++runsDone;
    doneSignal.notify_all();
}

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
    std::unique_lock<std::mutex> wait(doneMutex);
    const int before = runsDone;
    wait.unlock();
    StartSimulation(model, &OnRunDone);
    wait.lock();
    ASSERT_TRUE(doneSignal.wait_for(wait, std::chrono::seconds(60), [&] { return runsDone > before; }));
    wait.unlock();
    LogSnapshot log;
    ASSERT_TRUE(GetLogSnapshot(log));
    // The rate at x = 1e298 overflows while x itself is still finite.
    EXPECT_NE(log.text.find("Variable \"dx\" has become infinite or NaN"), std::string::npos) << log.text;
    EXPECT_EQ(log.text.find("Variable \"x\" has become"), std::string::npos) << log.text;
    EXPECT_NE(log.text.find("Simulation interrupted after"), std::string::npos);
}

}  // namespace
