// Experiments and linearisation reach the simulator and plot manager the
// model holds; once either is cleared they give what the calls by a stale
// handle gave: no run specifications, no plots, no linearisation.

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "simulator/experiment/experimentfile.h"
#include "simulator/linearisation/linearisation.h"
#include "simulator/model/model.h"
#include "simulator/model/modelexports.h"
#include "simulator/model/tables.h"
#include "simulator/plots/plotmanager.h"
#include "simulator/simulatorexports.h"
#include "simulatortest.h"

namespace {

// Adds one state and its rate to the base fixture's model, so that there is something to linearise
// and to write.
class ModelBoundCallersTest : public simtest::EulerModelTest {
protected:
    void SetUp() override
    {
        EulerModelTest::SetUp();
        // The state and rate arrays are allocated first, because the variables below are
        // registered on the pointers to them.
        ASSERT_EQ(ModelAllocateStatesAndRates(model, 1, 0, 0, 0), 1);
        AddVariable(model, "x", 's', 0, GetIndepStates(sim), 0, nullptr, nullptr);
        AddVariable(model, "dx", 'R', 0, GetIndepRates(sim), 0, nullptr, nullptr);
        // A valid index is needed here, as a later test clears this plot manager through it.
        ASSERT_GE(M().GetPlotManager(), 0);
    }
    Model& M() { return *ModelFromIndex(model); }
    // Returns the writer's result, and replaces the text even when writing failed.
    int Write(std::string& text)
    {
        std::ostringstream out;
        const int written = WriteExperimentText(M(), out, kExperimentVersion);
        text = out.str();
        return written;
    }
    int Sensitivities()
    {
        double output = 0;
        return linearisation::DetermineS(M(), 1, nullptr, &output);
    }
};

// The baseline for the two tests below: with everything bound both calls give 1, so a 0 there
// comes from the clearing.
TEST_F(ModelBoundCallersTest, BoundTheyWriteTheExperimentAndLinearise)
{
    std::string text;
    EXPECT_EQ(Write(text), 1);
    EXPECT_NE(text.find("[Run Specifications]\n"), std::string::npos);
    EXPECT_EQ(Sensitivities(), 1);
}

TEST_F(ModelBoundCallersTest, AClearedSimulatorLeavesNothingToWriteOrLinearise)
{
    // Only the simulator goes; the model stays in its table, so M() can still be used afterwards.
    ClearSimulator(sim);
    EXPECT_EQ(M().GetBoundSimulator(), nullptr);
    std::string text;
    EXPECT_EQ(Write(text), 0);
    EXPECT_EQ(Sensitivities(), 0);
}

TEST_F(ModelBoundCallersTest, AClearedPlotManagerWritesNoPlotsAndIsReadPast)
{
    // Written while the plot manager is still bound, because after the clearing Write gives 0 and
    // there would be no full text to read back.
    std::string before;
    ASSERT_EQ(Write(before), 1);
    ClearPlotManager(M().GetPlotManager());
    EXPECT_EQ(M().GetBoundPlotManager(), nullptr);
    std::string text;
    EXPECT_EQ(Write(text), 0);
    std::istringstream in(before);
    EXPECT_EQ(ReadExperimentText(M(), in, ExperimentAll), 1);
}

}  // namespace
