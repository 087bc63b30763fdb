// Units behind variables: the factor arithmetic (inverse quantities too),
// display units by symbol or name, values in display units, and a run that
// records a length in inches while the model computes in metres.

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <sstream>

#include "simulator/model/libraryunits.h"
#include "simulator/model/model.h"
#include "simulator/model/tables.h"
#include "simulator/model/unitproxies.h"
#include "simulator/plots/plotexports.h"
#include "simulator/plots/plotmanager.h"
#include "simulator/plots/samplearray.h"
#include "simulator/plots/variabledata.h"
#include "simulatortest.h"
#include "unitseditor/database/dquitems.h"
#include "unitseditor/database/unitsdatabase.h"

namespace {

// Follows a unit from its look-up to its effect on numbers. UnitFactor gives the multiplier that
// takes a value from its declared unit to its display unit. Variables use it when they show or
// accept values, and a recorded run stores samples already multiplied while the model's states
// stay in the declared unit. The simulations finish on their own time, so the tests wait for a
// counter raised by a callback. The last tests start with the units freed and pin down which calls
// load them.
TEST(UnitFactor, Table)
{
    DquQuantity length("Length"), frequency("Frequency");
    // This flag marks the case where a missing display unit still matters: kilohertz alone gives
    // 0.001, whereas inch alone gives 1.
    frequency.inverse = 1;
    DquUnit metre("metre"), inch("inch"), hertz("hertz"), kilohertz("kilohertz");
    inch.factor = 0.0254;
    kilohertz.factor = 1000.0;
    metre.SetQuantity(&length);
    inch.SetQuantity(&length);
    hertz.SetQuantity(&frequency);
    kilohertz.SetQuantity(&frequency);
    const struct {
        const DquUnit *unit, *display;
        double factor;
    } cases[] = {
        {nullptr, nullptr, 1.0},     {nullptr, &inch, 1.0},       {&metre, nullptr, 1.0},
        {&metre, &inch, 1 / 0.0254}, {&inch, &metre, 0.0254},     {&inch, nullptr, 1.0},
        {&hertz, nullptr, 1.0},      {&hertz, &kilohertz, 0.001}, {&kilohertz, nullptr, 0.001},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(UnitFactor(c.unit, c.display), c.factor)
            << (c.unit ? static_cast<const char*>(c.unit->name) : "-") << " in "
            << (c.display ? static_cast<const char*>(c.display->name) : "-");
}

class VariableUnitsTest : public simtest::EulerModelTest {
protected:
    void SetUp() override
    {
        // The override replaces the base version, so the base has to be called explicitly to make
        // the model. The look-up after it skips the test if even the metre is unknown.
        simtest::EulerModelTest::SetUp();
        if (!FindUnitForText("m")) GTEST_SKIP() << "the shipped units file was not found";
    }
    Model* M() { return ModelFromIndex(model); }
    Variable* Find(const char* name)
    {
        // The look-up also returns an element position, which these tests do not need.
        int row = 0, col = 0;
        return M()->FindVariable(name, row, col, 1);
    }
};

TEST_F(VariableUnitsTest, UnitsByNameThenSymbolAndDisplayUnits)
{
    double cells[3] = {0.5, 0.0, 0.0};
    AddVariable(model, "a", 'V', 0, &cells[0], 0, "m", nullptr);        // by symbol
    AddVariable(model, "b", 'V', 0, &cells[1], 0, "INCH", nullptr);     // by name, case ignored
    AddVariable(model, "c", 'V', 0, &cells[2], 0, "furlong", nullptr);  // unknown
    Variable* a = Find("a");
    ASSERT_NE(a->GetUnit(), nullptr);
    EXPECT_STREQ(a->GetUnit()->name, "metre");
    EXPECT_EQ(a->GetUnitName(), "m");
    ASSERT_NE(Find("b")->GetUnit(), nullptr);
    EXPECT_STREQ(Find("b")->GetUnit()->symbol, "in");
    EXPECT_EQ(Find("c")->GetUnit(), nullptr);
    std::string text;
    // An unknown unit is not lost: its text is still shown in braces, while the unit pointer is
    // null and the factor falls back to 1.
    ASSERT_EQ(Find("c")->GetUnitText(text), 1);
    EXPECT_EQ(text, "{furlong}");
    EXPECT_DOUBLE_EQ(Find("c")->GetFactor(), 1.0);

    ASSERT_EQ(a->GetUnitText(text), 1);
    EXPECT_EQ(text, "{m}");
    // Units are accepted by symbol or by name, but the display unit is reported by name, so in
    // comes back as inch.
    a->SetDisplayUnitName("in");
    EXPECT_EQ(a->GetDisplayUnitName(), "inch");
    EXPECT_DOUBLE_EQ(a->GetFactor(), 1 / 0.0254);
    EXPECT_DOUBLE_EQ(a->rescaleFactor, 1 / 0.0254);
    EXPECT_EQ(a->displayUnitChanged, 1);
    ASSERT_EQ(a->GetUnitText(text), 1);
    EXPECT_EQ(text, "{in}");
    EXPECT_DOUBLE_EQ(a->GetElementInDisplayUnit(0, 0), 0.5 / 0.0254);
    // Row 1 lies outside this single cell, and the result is 0 instead of a value from the
    // neighbouring memory.
    EXPECT_DOUBLE_EQ(a->GetElementInDisplayUnit(1, 0), 0.0);
    // Cleared first, so that the 1 expected below can only come from the setter. That call takes
    // 10 inches and stores 10 * 0.0254 = 0.254 metres.
    a->valueChanged = 0;
    a->SetElementFromDisplay(10.0, 0, 0);
    EXPECT_DOUBLE_EQ(cells[0], 0.254);
    EXPECT_EQ(a->valueChanged, 1);
    std::ostringstream line;
    a->WriteUnitLine(line);
    EXPECT_EQ(line.str(), "\"a\"\t\"in\"\n");
    // The unit itself drops the display unit.
    a->SetDisplayUnitName("metre");
    EXPECT_EQ(a->GetDisplayUnit(), nullptr);
    EXPECT_DOUBLE_EQ(a->GetFactor(), 1.0);
    // rescaleFactor describes the last change of unit, not the present one. Going from inches back
    // to metres it is 0.0254, while GetFactor, which compares with the declared unit, is 1 again.
    EXPECT_DOUBLE_EQ(a->rescaleFactor, 0.0254);
    // Empties the stream, since otherwise the line written earlier would still be in the
    // comparison.
    line.str("");
    a->WriteUnitLine(line);
    EXPECT_EQ(line.str(), "");
}

// Atomic because the callback may run on a different thread from the test that polls it. The tests
// share the counter, so each sets it to 0 before starting a run.
std::atomic<int> completions{0};
void Completed() { ++completions; }

TEST_F(VariableUnitsTest, ARunRecordsInTheDisplayUnitWhileTheModelComputesInItsOwn)
{
    ASSERT_EQ(ModelAllocateStatesAndRates(model, 1, 0, 0, 0), 1);
    *AddVariable(model, "x0", 'I', 0, nullptr, 0, nullptr, nullptr) = 1.0;
    // x and dx are laid directly over the simulation's state and rate arrays, so the instruction
    // below works on the same cells that are recorded.
    AddVariable(model, "x", 's', 0, GetIndepStates(sim), 0, "m", nullptr);
    AddVariable(model, "dx", 'R', 0, GetIndepRates(sim), 0, nullptr, nullptr);
    AddDynamicInstruction(sim, "inv", GetIndepRates(sim), GetIndepStates(sim), nullptr);
    PlotManagerAcquireVariableData(M()->GetPlotManager(), "x", GetMemorySpace(model, "x"));
    Find("x")->SetDisplayUnitName("in");
    completions = 0;
    StartSimulation(model, &Completed);
    // Both conditions are needed: the callback may come before the run has fully ended, and the
    // recorded data is read only after that.
    ASSERT_TRUE(simtest::WaitFor([&] { return completions.load() != 0 && !M()->IsRunUnderWay(); }));
    ASSERT_EQ(completions.load(), 1);
    VariableData* x = GetPlotManagerVariableDataList(M()->GetPlotManager())->Find("x");
    const SampleArray& run = *x->GetRun(0);
    ASSERT_EQ(run.GetSize(), 101);
    // The rate is the negated state and a step is 0.01, so each Euler step multiplies x by 0.99.
    // The samples are in inches, starting at 1 / 0.0254, about 39.37, while the state checked
    // below ends at 0.99 to the power 100 in metres.
    for (int n = 0; n <= 100; ++n) ASSERT_NEAR(run[n], std::pow(0.99, n) / 0.0254, 1e-10) << n;
    EXPECT_NEAR(GetIndepStates(sim)[0], std::pow(0.99, 100), 1e-12);
    EXPECT_STREQ(x->GetUnitText(), "inch");
    EXPECT_EQ(M()->GetUnitProxies().GetCount(), 1);
}

// The units file is read on the first look-up of a unit, not when a model
// is made: a run whose variables declare no unit never reads it, and the
// time variable's "second" is looked up when its unit is asked for.
class UnitsOnFirstUseTest : public simtest::EulerModelTest {
protected:
    void SetUp() override
    {
        // Units loaded by an earlier test would hide a read, so they are freed before the base
        // makes the model.
        FreeLibraryUnits();
        simtest::EulerModelTest::SetUp();
    }
};

TEST_F(UnitsOnFirstUseTest, ARunWithoutUnitsReadsNoUnitsFile)
{
    ASSERT_EQ(ModelAllocateStatesAndRates(model, 1, 0, 0, 0), 1);
    *AddVariable(model, "x0", 'I', 0, nullptr, 0, nullptr, nullptr) = 1.0;
    AddVariable(model, "x", 's', 0, GetIndepStates(sim), 0, nullptr, nullptr);
    AddVariable(model, "dx", 'R', 0, GetIndepRates(sim), 0, nullptr, nullptr);
    AddDynamicInstruction(sim, "inv", GetIndepRates(sim), GetIndepStates(sim), nullptr);
    Model* m = ModelFromIndex(model);
    PlotManagerAcquireVariableData(m->GetPlotManager(), "x", GetMemorySpace(model, "x"));
    completions = 0;
    StartSimulation(model, &Completed);
    ASSERT_TRUE(simtest::WaitFor([&] { return completions.load() != 0 && !m->IsRunUnderWay(); }));
    const SampleArray* times = GetPlotManagerVariableDataList(m->GetPlotManager())->Find("time")->GetRun(0);
    ASSERT_NE(times, nullptr);
    // One sample at the start and one after each of 100 steps make 101, and the last lies at time
    // 1.
    EXPECT_EQ(times->GetSize(), 101);
    EXPECT_DOUBLE_EQ((*times)[100], 1.0);
    EXPECT_FALSE(LibraryUnitsLoaded());

    int row = 0, col = 0;
    Variable* time = m->FindVariable("time", row, col, 1);
    ASSERT_NE(time, nullptr);
    EXPECT_EQ(time->GetFactor(), 1.0);
    EXPECT_EQ(time->GetUnitName(), "second");
    // Asking for the factor and the unit's name is answered without the units file. The look-up on
    // the next line is the first call that loads it.
    EXPECT_FALSE(LibraryUnitsLoaded());
    const DquUnit* second = FindUnitForText("second");
    EXPECT_TRUE(LibraryUnitsLoaded());
    EXPECT_EQ(time->GetUnit(), second);
    std::string text;
    ASSERT_EQ(time->GetUnitText(text), 1);
    // The test also holds where the units file is absent: second is then null, and the unit text
    // falls back to the declared name.
    EXPECT_EQ(text, second ? "{" + std::string(static_cast<const char*>(second->symbol)) + "}" : "{second}");
}

TEST_F(UnitsOnFirstUseTest, ADisplayUnitOfTimeLooksTheUnitUp)
{
    int row = 0, col = 0;
    Variable* time = ModelFromIndex(model)->FindVariable("time", row, col, 1);
    ASSERT_NE(time, nullptr);
    EXPECT_FALSE(LibraryUnitsLoaded());
    time->SetDisplayUnitName("min");
    // Checked before the skip below, because the look-up counts as loaded even if the unit could
    // not be found.
    EXPECT_TRUE(LibraryUnitsLoaded());
    if (!FindUnitForText("min")) GTEST_SKIP() << "the shipped units file was not found";
    // The display unit is sixty times the declared one, so a time in seconds is multiplied by 1 /
    // 60.
    EXPECT_NEAR(time->GetFactor(), 1.0 / 60.0, 1e-15);
    EXPECT_EQ(time->GetDisplayUnitName(), "minute");
}

}  // namespace
