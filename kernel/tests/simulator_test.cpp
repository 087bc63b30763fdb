// The Simulator's settings, registries and the engine's three outputs.

#include "kernel/instructions/timesignals.h"
#include "kerneltest.h"
#include "matrix.h"
#include "platform/messagebox.h"
#include "platform/testhosts.h"

namespace {

using kerneltest::EngineTest;
using kerneltest::Output;
using kerneltest::Outputs;

// Checks the values of a fresh object first, then changes them one setter at a time. Other tests
// build on these defaults, for example on a start time of 0.
TEST(SimulatorSettings, ANewSimulatorHasTheDefaultSettingsAndIsNotInitialised)
{
    Simulator simulator;
    EXPECT_EQ(simulator.IsEverythingOk(), 1);
    EXPECT_EQ(simulator.finishTime, 10.0);
    EXPECT_EQ(simulator.startTime, 0.0);
    EXPECT_EQ(simulator.outputAfterEachTime, 0.1);
    EXPECT_EQ(simulator.eventEpsilon, 1e-6);
    EXPECT_EQ(simulator.initializing, 1);
    EXPECT_EQ(simulator.initialCalculation, 1);
    EXPECT_EQ(simulator.majorStep, 1);
    EXPECT_EQ(simulator.GetWarp(), 0);
    EXPECT_EQ(simulator.stopRequested, 0);
    EXPECT_EQ(simulator.GetIntegrationMethod(), nullptr);
    EXPECT_EQ(simulator.GetConstraintSolver(), nullptr);
    EXPECT_EQ(simulator.stateEvents.growBy, 1);

    // Both flags start at 1, so they are cleared first. Otherwise a SetNotInitialized that did
    // nothing would pass.
    simulator.initializing = 0;
    simulator.initialCalculation = 0;
    simulator.SetNotInitialized();
    EXPECT_EQ(simulator.initializing, 1);
    EXPECT_EQ(simulator.initialCalculation, 1);
    simulator.StopSimulation();
    EXPECT_EQ(simulator.stopRequested, 1);
    simulator.SetStartTime(1.5);
    simulator.SetFinishTime(3.0);
    EXPECT_EQ(simulator.startTime, 1.5);
    EXPECT_EQ(simulator.finishTime, 3.0);
    simulator.SetSteadyStateAnalysis(1);
    EXPECT_EQ(simulator.GetSteadyStateAnalysis(), 1);
}

// The registries are compared by address and index, so a list that reordered its entries or stored
// something else would fail.
TEST(SimulatorSettings, ExperimentNameRoundTripsAndRegistriesKeepCreationOrder)
{
    Simulator simulator;
    MyCString name("models/tank.exp"), copy;
    simulator.SetExperimentName(name);
    simulator.GetExperimentName(copy);
    EXPECT_STREQ(copy, "models/tank.exp");

    nopInstruction first(1, nullptr, nullptr, nullptr), second(2, nullptr, nullptr, nullptr);
    Instruction* a = &first;
    Instruction* b = &second;
    simulator.RegisterRandomInstruction(a);
    simulator.RegisterRandomInstruction(b);
    // Registering just the second instruction here shows that the two registries are separate
    // lists. With a shared one the counts would not be 2 and 1.
    simulator.RegisterMatlabInstruction(b);
    ASSERT_EQ(simulator.randomInstructions.count, 2);
    EXPECT_EQ(simulator.randomInstructions[0], a);
    EXPECT_EQ(simulator.randomInstructions[1], b);
    ASSERT_EQ(simulator.matlabInstructions.count, 1);
    EXPECT_EQ(simulator.matlabInstructions[0], b);
}

// Adds nothing to EngineTest, whose recording functions turn each shown text into an Output of
// kind 'm', 'w' or 'e'.
class EngineOutputs : public EngineTest {};

TEST_F(EngineOutputs, EachTextGoesUnchangedToItsOutput)
{
    Simulator::ShowMessage("m");
    Simulator::ShowWarningMessage("w");
    Simulator::ShowErrorMessage("e");
    EXPECT_EQ(Outputs(), (std::vector<Output>{{'m', "m"}, {'w', "w"}, {'e', "e"}}));
}

// The null pointer ends the array, and the line end follows the last text too, so "a" and "b" give
// "a\r\nb\r\n" in one output, not two.
TEST_F(EngineOutputs, AnArrayOfTextsIsJoinedEachFollowedByCrLf)
{
    const char* lines[] = {"a", "b", nullptr};
    Simulator::ShowErrorMessage(lines);
    Simulator::ShowMessage(lines);
    Simulator::ShowWarningMessage(lines);
    EXPECT_EQ(Outputs(), (std::vector<Output>{{'e', "a\r\nb\r\n"}, {'m', "a\r\nb\r\n"}, {'w', "a\r\nb\r\n"}}));

    Outputs().clear();
    // An empty first text suppresses the whole message, even though "b" follows it. A null array
    // shows nothing either.
    const char* emptyFirst[] = {"", "b", nullptr};
    // A typed null selects the array form, whereas a bare nullptr would fit the single-text form
    // as well.
    const char* const* none = nullptr;
    Simulator::ShowErrorMessage(emptyFirst);
    Simulator::ShowErrorMessage(none);
    EXPECT_TRUE(Outputs().empty());
}

// Matrix errors must reach the same recorder as engine errors, so the function addresses are
// compared.
TEST_F(EngineOutputs, TheErrorFunctionIsAlsoTheMatrixTypesErrorOutput)
{
    EXPECT_EQ(CMatrix::GetErrorMessageFunction(), &kerneltest::RecordError);
}

// A plain TEST, without the fixture that installs recording functions, so the simulator falls back
// to message boxes. The host collects them instead of showing them.
TEST(DefaultOutputs, WithoutFunctionsEachTextIsShownInATopmostMessageBox)
{
    platform::RecordingMessageHost host;
    Simulator::ShowMessage("plain");
    Simulator::ShowWarningMessage("careful");
    Simulator::ShowErrorMessage("broken");
    auto shown = host.Messages();
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[0].text, "plain");
    EXPECT_EQ(shown[0].caption, "Simulator Message");
    // The mask isolates the icon bits, and an ordinary message has none set.
    EXPECT_EQ(shown[0].style & platform::MB_ICONMASK, 0u);
    EXPECT_EQ(shown[1].caption, "Simulator Warning Message");
    EXPECT_EQ(shown[1].style & platform::MB_ICONMASK, platform::MB_ICONWARNING);
    EXPECT_EQ(shown[2].text, "broken");
    EXPECT_EQ(shown[2].caption, "Simulator Error Message");
    EXPECT_EQ(shown[2].style & platform::MB_ICONMASK, platform::MB_ICONERROR);
    for (const auto& m : shown) EXPECT_NE(m.style & platform::MB_TOPMOST, 0u);
}

}  // namespace
