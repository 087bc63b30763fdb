// Breakpoints: the hit sequences of each condition, the log lines, the
// experiment section and description, a run stopped by a breakpoint, and
// the named constants' entry parser.

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <sstream>
#include <string>

#include <unistd.h>

#include "simulator/model/breakpointlist.h"
#include "simulator/model/constantstable.h"
#include "simulator/model/model.h"
#include "simulator/model/tables.h"
#include "simulator/plots/plotexports.h"
#include "simulator/plots/plotmanager.h"
#include "simulator/plots/samplearray.h"
#include "simulator/plots/variabledata.h"
#include "simulatortest.h"

namespace {

// The last "Breakpoint reached" line of the log (the message has an empty
// line before and after it).
std::string LastBreakLine()
{
    LogSnapshot log;
    EXPECT_TRUE(GetLogSnapshot(log));
    // The search runs from the end because the log can hold lines of earlier hits, and a test that
    // triggers several wants the newest. The text is then cut at the first line end of either
    // kind; with no such line in the log the result is empty.
    const std::size_t at = log.text.rfind("Breakpoint reached:");
    if (at == std::string::npos) return std::string();
    return log.text.substr(at, log.text.find_first_of("\r\n", at) - at);
}

// Supplies a model with two scalars, v and w, and a 2 by 2 matrix m. Tests change a scalar through
// the pointer kept from AddVariable and then ask the breakpoint whether it is reached, so no
// simulation has to run.
class BreakPointTest : public simtest::EulerModelTest {
protected:
    void SetUp() override
    {
        // The base must come first: it sets up the model that the variables are added to.
        simtest::EulerModelTest::SetUp();
        v = AddVariable(model, "v", 'V', 0, &cells[0], 0, nullptr, nullptr);
        w = AddVariable(model, "w", 'V', 0, &cells[1], 0, nullptr, nullptr);
        // Empty braces zero the fields that are not set below, so the model is not handed stray
        // pointers or sizes.
        VariableStructure record{};
        record.name = const_cast<char*>("m");
        record.kind = 'V';
        record.rows = 2;
        record.columns = 2;
        record.storage = matrix;
        AddVariableStructure(model, &record);
    }
    Model* M() { return ModelFromIndex(model); }
    // Tests the breakpoint once per value of v; 1 where it was reached.
    std::string Sequence(BreakPoint& b, std::initializer_list<double> values)
    {
        // The breakpoint's hit count is not reset here, so a second call on the same breakpoint
        // carries on from the first. Tests that want a fresh count call ResetHitCount in between.
        std::string out;
        for (double x : values) {
            *v = x;
            out += b.IsReached() ? '1' : '0';
        }
        return out;
    }
    // The model is given the addresses of these arrays, so they have to outlive its variables. As
    // fixture members they still exist when TearDown runs.
    double cells[2] = {0.0, 0.0};
    // Stored row by row: element [2,1] is at index 1*2+0 = 2, which holds 3.0.
    double matrix[4] = {1.0, 2.0, 3.0, 4.0};
    double* v = nullptr;
    double* w = nullptr;
};

// Runs one series of seven values through different conditions and compares the whole pattern of
// stops, so a stop too early, too late or too often fails alike.
TEST_F(BreakPointTest, ConditionsCountHitsAsDefined)
{
    // Worked example for GreaterEqual with a skip of 1: tests 2, 3, 4, 6 and 7 meet v >= 2. Every
    // second of those hits stops, which is tests 3 and 6, hence 0010010. For Greater with a skip
    // of 2 the hits are tests 3, 6 and 7, and the third one stops.
    const struct {
        int kind, when, skip;
        const char* sequence;  // tests of v = 1, 2, 3, 2, 1, 3, 3 against 2
    } cases[] = {
        {BreakPoint::Less, 0, 0, "1000000"},          // once: never again in the run
        {BreakPoint::LessEqual, 0, 0, "1000000"},
        {BreakPoint::Equal, 1, 0, "0101000"},         // always: every hit
        {BreakPoint::GreaterEqual, 1, 1, "0010010"},  // always: every second hit
        {BreakPoint::Greater, 0, 2, "0000001"},       // once, after skipping two hits
        {BreakPoint::AfterCount, 0, 3, "0001000"},    // the (n+1)-th test
        {BreakPoint::NoCondition, 1, 0, "0000000"},
    };
    for (const auto& c : cases) {
        // A new breakpoint for each case keeps the hits of one from counting towards the next.
        BreakPoint b(M());
        b.SetBreakVariableName("v");
        b.kind = c.kind;
        b.breakWhen = c.when;
        b.skipCount = c.skip;
        b.compareValue = 2.0;
        EXPECT_EQ(Sequence(b, {1, 2, 3, 2, 1, 3, 3}), c.sequence) << "kind " << c.kind;
    }
}

// Every value of 1 is a hit against 0, so with a skip of 2 the stop falls on the third test and
// the later hits are ignored. The reset has to clear both the count and the fact that the
// breakpoint has already stopped, or the second series would stay at zeros.
TEST_F(BreakPointTest, OnceStopsAtTheThirdHitAndAgainAfterAReset)
{
    BreakPoint b(M());
    b.SetBreakVariableName("v");
    b.kind = BreakPoint::Greater;
    b.compareValue = 0.0;
    b.skipCount = 2;
    EXPECT_EQ(Sequence(b, {1, 1, 1, 1, 1, 1}), "001000");
    b.ResetHitCount();
    EXPECT_EQ(Sequence(b, {1, 1, 1, 1}), "0010");
    // Always with no skip: every hit stops.
    b.breakWhen = 1;
    b.skipCount = 0;
    b.ResetHitCount();
    // The -1 fails the condition, which gives the single 0 and does not disturb the hits after it.
    EXPECT_EQ(Sequence(b, {1, -1, 1, 1}), "1011");
}

// Goes through the states in which a test must not count: no variable, an unknown name, and
// switched off.
TEST_F(BreakPointTest, InactiveMissingAndElementsOutsideAreNeverReached)
{
    BreakPoint b(M());
    // AfterCount compares no value, so a 0 below comes from the missing variable or the switch and
    // not from a failed comparison.
    b.kind = BreakPoint::AfterCount;
    EXPECT_EQ(b.IsReached(), 0);  // no break variable
    b.SetBreakVariableName("nothing");
    EXPECT_EQ(b.IsReached(), 0);
    EXPECT_EQ(b.ConditionText(), "after 0");
    b.SetBreakVariableName("v");
    b.active = 0;
    EXPECT_EQ(b.IsReached(), 0);
    // None of the three tests above was counted. With a skip of 0 the next test is therefore the
    // first one counted, and it stops.
    EXPECT_EQ(b.hitCount, 0);
    b.active = 1;
    EXPECT_EQ(b.IsReached(), 1);
}

TEST_F(BreakPointTest, ElementsAndCompareVariablesAreRead)
{
    BreakPoint b(M());
    b.SetBreakVariableName("m[2,1]");  // 3.0
    // Indices are written from 1 in the name but kept from 0, so [2,1] becomes row 1, column 0.
    EXPECT_EQ(b.GetBreakRow(), 1);
    EXPECT_EQ(b.GetBreakColumn(), 0);
    b.SetCompareVariableName("w");
    b.kind = BreakPoint::Less;
    b.breakWhen = 1;
    *w = 3.0;
    // The element is 3.0 and so is w: Less is strict, so equality is no hit.
    EXPECT_EQ(b.IsReached(), 0);
    *w = 3.5;
    EXPECT_EQ(b.IsReached(), 1);
    // The stored value follows the compare variable.
    EXPECT_EQ(b.compareValue, 3.5);
    std::ostringstream out;
    b.WriteExperimentData(out);
    EXPECT_NE(out.str().find("CompareValue\t3.5\n"), std::string::npos);
}

// The breakpoint has to hold on to the name and not to a variable that may be gone. Adding v again
// makes it work without setting the name a second time.
TEST_F(BreakPointTest, ARemovedVariableIsLookedUpAgainAndNeverTouched)
{
    BreakPoint b(M());
    b.SetBreakVariableName("v");
    b.kind = BreakPoint::AfterCount;
    // Stopping at every counted test means that a 0 further down can only come from the missing
    // variable.
    b.breakWhen = 1;
    EXPECT_EQ(b.IsReached(), 1);
    M()->RemoveVariable("v");
    EXPECT_EQ(b.GetBreakVariable(), nullptr);
    EXPECT_EQ(b.IsReached(), 0);
    AddVariable(model, "v", 'V', 0, &cells[0], 0, nullptr, nullptr);
    EXPECT_EQ(b.IsReached(), 1);
    ClearModelVariables(model);
    EXPECT_EQ(b.IsReached(), 0);
}

// Covers a comparison with a number, with another variable, and with a number in a display unit.
TEST_F(BreakPointTest, LogLinesHaveTheThreeForms)
{
    BreakPoint b(M());
    b.SetBreakVariableName("v");
    b.kind = BreakPoint::GreaterEqual;
    b.compareValue = 0.25;
    *v = 1.0;
    ASSERT_EQ(b.IsReached(), 1);
    EXPECT_EQ(LastBreakLine(), "Breakpoint reached: v >= 0.25");
    // w is still 0 here, so v = 1 meets the condition; the log gives the name of w and not its
    // value.
    b.SetCompareVariableName("w");
    b.breakWhen = 1;
    b.ResetHitCount();
    ASSERT_EQ(b.IsReached(), 1);
    EXPECT_EQ(LastBreakLine(), "Breakpoint reached: v >= w");
    // With a unit: the value in the display unit and the unit's name.
    double length = 0.5;
    int row = 0, col = 0;
    AddVariable(model, "len", 'V', 0, &length, 0, "m", nullptr);
    Variable* lv = M()->FindVariable("len", row, col, 1);
    ASSERT_NE(lv, nullptr);
    // The third form needs a unit that the model could resolve. The two forms without units have
    // been checked by this point, so the skip loses only the last one.
    if (lv->GetUnit() == nullptr) GTEST_SKIP() << "the units file was not found";
    lv->SetDisplayUnitName("in");
    BreakPoint u(M());
    u.SetBreakVariableName("len");
    u.kind = BreakPoint::Greater;
    u.SetDisplayCompareValue(12.0);  // inches
    // The value is set in the display unit but kept in the variable's own: 12 * 0.0254 = 0.3048 m.
    // The length of 0.5 m is above that, so the breakpoint is reached, and the log turns the value
    // back into 12.
    EXPECT_NEAR(u.compareValue, 0.3048, 1e-15);
    ASSERT_EQ(u.IsReached(), 1);
    EXPECT_EQ(LastBreakLine(), "Breakpoint reached: len > 12 {inch}");
    EXPECT_EQ(u.ConditionText(), "len > 12 {inch}");
}

// Reads two records, writes them back and expects the identical text, then feeds in sections that
// must be refused as a whole.
TEST_F(BreakPointTest, SectionRoundTripsAndABadRecordDropsTheSection)
{
    const std::string section =
        "2\n"
        "BreakVariable\t\"m[1,2]\"\nBreakCondition\t3\nCompareVariable\t\"\"\nCompareValue\t1.5\n"
        "SkipNumber\t4\nActive\t0\nBreakWhen\t1\nEndBreakPoint\n"
        "BreakVariable\t\"v\"\nBreakCondition\t5\nCompareVariable\t\"w\"\nCompareValue\t-2e-07\n"
        "SkipNumber\t0\nActive\t1\nBreakWhen\t0\nEndBreakPoint\n";
    // The extra line belongs to no breakpoint. It stands for what may follow the records, and
    // reading must still succeed with the two that the count announces.
    std::istringstream in(section + "CheckForNan\t1\n");
    BreakPointList& list = M()->BreakPoints();
    EXPECT_TRUE(list.ReadSection(in));
    ASSERT_EQ(list.GetCount(), 2);
    EXPECT_EQ(list.Get(0)->kind, 3);
    EXPECT_EQ(list.Get(0)->GetBreakRow(), 0);
    EXPECT_EQ(list.Get(0)->GetBreakColumn(), 1);
    EXPECT_EQ(list.Get(0)->active, 0);
    int row = 0, col = 0;
    // The name in the file is resolved to the model's own variable object, not to a copy.
    EXPECT_EQ(list.Get(1)->GetCompareVariable(), M()->FindVariable("w", row, col, 1));
    std::ostringstream out;
    out.precision(13);
    list.WriteSection(out);
    EXPECT_EQ(out.str(), section);

    // A condition out of range, or a record without all its keys, is
    // refused: no breakpoint of the section is used.
    std::istringstream bad("2\nBreakVariable\t\"v\"\nBreakCondition\t9\nSkipNumber\t2\nEndBreakPoint\n"
                           "BreakVariable\t\"w\"\nSkipNumber\t3\nEndBreakPoint\n");
    EXPECT_FALSE(list.ReadSection(bad));
    // The list held two breakpoints before this read, so a refused section also leaves none of the
    // earlier ones behind.
    EXPECT_EQ(list.GetCount(), 0);
    // Cuts the first record before its SkipNumber line and closes it at once: the keys present are
    // valid, but three are missing.
    std::istringstream partial(section.substr(0, section.find("SkipNumber\t4\n")) + "EndBreakPoint\n");
    EXPECT_FALSE(list.ReadSection(partial));
    EXPECT_EQ(list.GetCount(), 0);
    // An absurd count ends with the text.
    std::istringstream many("2000000000\nEndBreakPoint\n");
    EXPECT_FALSE(list.ReadSection(many));
    EXPECT_EQ(list.GetCount(), 0);
    BreakPoint b(M());
    // A single line is refused with 0 when its number is not finite, does not fit an int
    // (99999999999 is above 2147483647) or its name has no quotes. The last assertion shows that
    // the refused name was not stored.
    EXPECT_EQ(b.ReadExperimentLine("CompareValue\tnan"), 0);
    EXPECT_EQ(b.ReadExperimentLine("SkipNumber\t99999999999"), 0);
    EXPECT_EQ(b.ReadExperimentLine("BreakVariable no quotes"), 0);
    EXPECT_EQ(b.GetBreakVariableName(), "");
}

// Fixes the exact text, including tabs, the empty line before each breakpoint and numbering from
// 0. A number is written bare, a compare variable in quotes.
TEST_F(BreakPointTest, DescriptionLines)
{
    BreakPointList& list = M()->BreakPoints();
    auto a = std::make_unique<BreakPoint>(M());
    a->SetBreakVariableName("v");
    a->kind = BreakPoint::Less;
    a->compareValue = 2.5;
    a->skipCount = 3;
    auto b = std::make_unique<BreakPoint>(M());
    b->SetBreakVariableName("v");
    b->SetCompareVariableName("w");
    b->kind = BreakPoint::Greater;
    b->breakWhen = 1;
    b->active = 0;
    // Append takes over ownership, so a and b are null from here on and must not be used.
    list.Append(std::move(a));
    list.Append(std::move(b));
    std::vector<std::string> lines;
    list.Describe(lines);
    // The fields left unset above show their defaults here: the first breakpoint is active and
    // stops once, the second skips no hits.
    const std::vector<std::string> expected = {
        "",           "BreakPoint 0",         "\"v\"\t<\t\t2.5",   "Skip Number Of Times:\t3", "Is Active:\tTRUE",
        "Break When:\tOnce", "",             "BreakPoint 1",       "\"v\"\t>\t\t\"w\"",
        "Skip Number Of Times:\t0", "Is Active:\tFALSE", "Break When:\tAlways"};
    EXPECT_EQ(lines, expected);
}

// ---- A run stopped by a breakpoint ----

std::atomic<int> completions{0};
// StartSimulation is given a plain function, which can carry no state, so the count lives outside
// the test. It is atomic because the test polls it while a run may be adding to it.
void Completed() { ++completions; }

using simtest::WaitFor;

// With the lists interpreted (0) and compiled (1).
class BreakPointRunTest : public BreakPointTest, public ::testing::WithParamInterface<int> {};

// Checks the stop in a real run: sample 68 is about 0.5049 and sample 69 about 0.4998, so the
// breakpoint must end the run at index 69, with 70 samples counted from 0.
TEST_P(BreakPointRunTest, ARunStopsAtTheFirstSampleBelowTheValue)
{
    // x' = -x, x(0) = 1 with Euler's step 0.01: x_n = 0.99^n, first below
    // 0.5 at n = 69.
    SetFastMode(model, GetParam());
    // The state and its rate must be allocated before their addresses are taken for the variables
    // and the instruction below.
    ASSERT_EQ(ModelAllocateStatesAndRates(model, 1, 0, 0, 0), 1);
    *AddVariable(model, "x0", 'I', 0, nullptr, 0, nullptr, nullptr) = 1.0;
    AddVariable(model, "x", 's', 0, GetIndepStates(sim), 0, nullptr, nullptr);
    AddVariable(model, "dx", 'R', 0, GetIndepRates(sim), 0, nullptr, nullptr);
    // Writes the negated state into the rate, which makes the equation x' = -x.
    AddDynamicInstruction(sim, "inv", GetIndepRates(sim), GetIndepStates(sim), nullptr);
    // Asks for the samples of x to be collected; the checks below read the run from this data.
    PlotManagerAcquireVariableData(M()->GetPlotManager(), "x", GetMemorySpace(model, "x"));
    auto b = std::make_unique<BreakPoint>(M());
    b->SetBreakVariableName("x");
    b->kind = BreakPoint::Less;
    b->compareValue = 0.5;
    M()->BreakPoints().Append(std::move(b));

    // The test runs once per parameter and the counter outlives each run, so it has to start again
    // from zero.
    completions = 0;
    StartSimulation(model, &Completed);
    ASSERT_TRUE(WaitFor([] { return completions.load() == 1; }));
    // The callback alone does not prove that the state has settled, so the state is waited for
    // separately before the samples are read.
    ASSERT_TRUE(WaitFor([&] { return M()->GetRunState() == RunStopRequested; }));
    const SampleArray* run = GetPlotManagerVariableDataList(M()->GetPlotManager())->Find("x")->GetRun(0);
    ASSERT_EQ(run->GetSize(), 70);
    // The sample that met the condition is itself kept as the last one of the run.
    EXPECT_NEAR((*run)[69], std::pow(0.99, 69), 1e-12);
    LogSnapshot log;
    ASSERT_TRUE(GetLogSnapshot(log));
    const std::size_t reached = log.text.rfind("Breakpoint reached: x < 0.5");
    ASSERT_NE(reached, std::string::npos);
    // Searching from the breakpoint line onwards keeps a count logged by an earlier run from
    // passing.
    EXPECT_NE(log.text.find("Number of output points: 70", reached), std::string::npos);

    // Once: continuing runs to the end without stopping again.
    StartSimulation(model, &Completed);
    ASSERT_TRUE(WaitFor([] { return completions.load() == 2; }));
    ASSERT_TRUE(WaitFor([&] { return !M()->IsRunUnderWay(); }));
    // The same run object has grown from 70 to 101 samples: continuing adds to the stopped run and
    // does not start a new one.
    EXPECT_EQ(run->GetSize(), 101);
}

INSTANTIATE_TEST_SUITE_P(Warp, BreakPointRunTest, ::testing::Values(0, 1),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return info.param ? std::string("Compiled") : std::string("Interpreted");
                         });

// ---- Named constants ----

TEST(NamedConstants, EntriesAreParsed)
{
    // Text after the number may hold a unit in braces and a description, in either order. Outer
    // blanks are dropped but those inside the braces stay, as in "J / K". A brace that is never
    // closed is no unit and remains in the description. An entry without an equals sign or without
    // a finite number is refused.
    const struct {
        const char* entry;
        bool taken;
        const char *name, *unit, *description;
        double value;
    } cases[] = {
        {"g = 9.81 {m/s2} gravity", true, "g", "m/s2", "gravity", 9.81},
        {"c=3e8", true, "c", "", "", 3e8},
        // The exponent belongs to the number in either case.
        {"x = 1.5E3", true, "x", "", "", 1500.0},
        {"  k\t=  -2.5e-3 Boltzmann-ish {J / K}  ", true, "k", "J / K", "Boltzmann-ish", -2.5e-3},
        {"e = 2.718 {unclosed", true, "e", "", "{unclosed", 2.718},
        {"no equals sign", false, "", "", "", 0},
        {"n = many", false, "", "", "", 0},
        {"i = inf", false, "", "", "", 0},
    };
    for (const auto& c : cases) {
        NamedConstant k;
        ASSERT_EQ(ConstantsTable::ParseEntry(c.entry, k), c.taken) << c.entry;
        // For a refused entry only the return value counts; what is left in k is not checked.
        if (!c.taken) continue;
        EXPECT_EQ(k.name, c.name) << c.entry;
        EXPECT_EQ(k.unit, c.unit) << c.entry;
        EXPECT_EQ(k.description, c.description) << c.entry;
        EXPECT_DOUBLE_EQ(k.value, c.value) << c.entry;
    }
}

// Loads a missing file first and then a real one into the same table, so a failed load must not
// spoil the next.
TEST(NamedConstants, MissingFileGivesAnEmptyTable)
{
    ConstantsTable table;
    table.fileName = "/nonexistent/Constants.ini";
    EXPECT_EQ(table.Load(), 0);
    EXPECT_EQ(table.GetCount(), 0);
    EXPECT_EQ(table.GetConstant(0), nullptr);
    // The process number in the name keeps test processes running side by side from writing the
    // same file.
    const std::string path = ::testing::TempDir() + "kvx_constants_" + std::to_string(::getpid()) + ".ini";
    FILE* f = std::fopen(path.c_str(), "w");
    std::fputs("; constants\n[Other]\na = 1\n[Constants]\ng = 9.81 {m/s2} gravity\n\nc=3e8\n", f);
    std::fclose(f);
    table.fileName = path;
    ASSERT_EQ(table.Load(), 1);
    // Two, because a = 1 stands under another section, and the comment and the empty line give no
    // entry. Constants keep the order of the file, so c is at index 1, and an index past the end
    // gives null.
    ASSERT_EQ(table.GetCount(), 2);
    EXPECT_EQ(table.GetConstant(1)->name, "c");
    EXPECT_EQ(table.GetConstant(2), nullptr);
}

}  // namespace
