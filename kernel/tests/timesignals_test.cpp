// Time signals, run control and messages.

#include <limits>

#include "kernel/instructions/timesignals.h"
#include "kerneltest.h"
#include "platform/texttable.h"

namespace {

using kerneltest::EngineTest;
using kerneltest::Output;
using kerneltest::Outputs;

// Checks the instructions that read the simulator's clock, stop a run, show messages or move the
// time for a steady-state analysis. The tests set time, majorStep or initializing by hand and then
// execute a list, one call being one pass, or execute a single instruction and look at the number
// it returns. Messages are compared as lists in Outputs, where a heading and its text are two
// entries. Their operands are numbers from platform::StoreText, kept by Text so that TearDown can
// release them.
class TimeSignals : public EngineTest {
protected:
    void TearDown() override
    {
        for (double id : texts) platform::ReleaseText(id);
        EngineTest::TearDown();
    }
    double Text(const char* text)
    {
        texts.push_back(platform::StoreText(text));
        return texts.back();
    }

    std::vector<double> texts;
};

TEST_F(TimeSignals, TimeRampStepAndMajorReadTheSimulatorsClock)
{
    double start = 1.0, tim = 0.0, rmp = 0.0, stp = 0.0, major = 0.0;
    InstructionList list(&simulator);
    list.AddInstruction("tim", &tim, nullptr, nullptr);
    list.AddInstruction("rmp", &rmp, &start, nullptr);
    list.AddInstruction("stp", &stp, &start, nullptr);
    list.AddInstruction("major", &major, nullptr, nullptr);
    const struct {
        double time;
        int majorStep;
        // The time past start, held at 0 before it: at 2.5 with start 1.0 it is 1.5.
        double ramp;
        double step;
    } cases[] = {
        {0.5, 1, 0.0, 0.0},
        {1.0, 0, 0.0, 1.0},  // the step is 1 at exactly its time
        {2.5, 1, 1.5, 1.0},
    };
    for (const auto& c : cases) {
        simulator.time = c.time;
        simulator.majorStep = c.majorStep;
        list.Execute();
        EXPECT_EQ(tim, c.time);
        EXPECT_EQ(rmp, c.ramp) << c.time;
        EXPECT_EQ(stp, c.step) << c.time;
        EXPECT_EQ(major, c.majorStep ? 1.0 : 0.0);
    }
}

TEST_F(TimeSignals, EndSetsTheStopFlagAndThePassRunsOn)
{
    double p = 0.0, one = 1.0;
    InstructionList list(&simulator);
    ASSERT_NE(list.AddInstruction("end", nullptr, nullptr, nullptr), nullptr);
    list.AddInstruction("mov", &p, &one, nullptr);
    list.Execute();
    EXPECT_EQ(simulator.stopRequested, 1);
    // The mov after end was still carried out. A stop on a major step differs here: it ends the
    // pass at once.
    EXPECT_EQ(p, 1.0);
    EXPECT_TRUE(Outputs().empty());
}

TEST_F(TimeSignals, StopShowsItsMessagesOnAMajorStepAndEndsThePass)
{
    // none is a cell that holds 0, meaning no text, which is a different case from a null operand;
    // the cases below use both.
    double message = Text("Tank overflow"), where = Text("Tank1"), none = 0.0;
    const struct {
        // p is the message and q the place. The heading names the place if there is one, ends in a
        // colon if only a message follows, and stands alone without either.
        double* p;
        double* q;
        std::vector<Output> expected;
    } cases[] = {
        {&message, &where, {{'m', "Stop Simulation Reached in \"Tank1\""}, {'m', "Tank overflow"}}},
        {&message, nullptr, {{'m', "Stop Simulation Reached:"}, {'m', "Tank overflow"}}},
        {&none, &none, {{'m', "Stop Simulation Reached"}}},
        {&none, nullptr, {{'m', "Stop Simulation Reached"}}},
    };
    for (const auto& c : cases) {
        Outputs().clear();
        simulator.stopRequested = 0;
        double after = 0.0, one = 1.0;
        InstructionList list(&simulator);
        list.AddInstruction("stop", c.p, c.q, nullptr);
        list.AddInstruction("mov", &after, &one, nullptr);
        list.Execute();
        EXPECT_EQ(Outputs(), c.expected);
        EXPECT_EQ(simulator.stopRequested, 1);
        EXPECT_EQ(after, 0.0);  // the pass ended at the stop
    }
}

// On an intermediate evaluation the pass runs on (the rates after the stop
// stay current) and nothing is shown; the next major step stops the run.
TEST_F(TimeSignals, StopOnAMinorEvaluationLetsThePassAndTheRunGoOn)
{
    double message = Text("done");
    double after = 0.0, one = 1.0;
    InstructionList list(&simulator);
    list.AddInstruction("stop", &message, nullptr, nullptr);
    list.AddInstruction("mov", &after, &one, nullptr);
    simulator.majorStep = 0;
    list.Execute();
    EXPECT_EQ(after, 1.0);
    EXPECT_EQ(simulator.stopRequested, 0);
    EXPECT_TRUE(Outputs().empty());

    simulator.majorStep = 1;
    // The first pass left 1 here, so without this the check that the pass ended at the stop would
    // fail.
    after = 0.0;
    list.Execute();
    EXPECT_EQ(after, 0.0);
    EXPECT_EQ(simulator.stopRequested, 1);
    EXPECT_EQ(Outputs(), (std::vector<Output>{{'m', "Stop Simulation Reached:"}, {'m', "done"}}));
}

TEST_F(TimeSignals, WarnShowsOncePerRunUnlessItsConditionIsZero)
{
    // The condition is the second operand of warn and the place the third, whereas stop takes the
    // place second.
    double message = Text("too hot"), where = Text("Heater"), condition = 1.0;
    InstructionList list(&simulator);
    list.AddInstruction("warn", &message, &condition, &where);
    const std::vector<Output> warning = {{'m', "Warning in \"Heater\""}, {'m', "too hot"}};

    simulator.initializing = 1;
    simulator.majorStep = 0;
    // This minor pass also must not use up the one showing: the major pass below still gives the
    // warning.
    list.Execute();  // minor: nothing
    EXPECT_TRUE(Outputs().empty());
    simulator.initializing = 0;
    simulator.majorStep = 1;
    list.Execute();
    list.Execute();
    EXPECT_EQ(Outputs(), warning);  // once

    Outputs().clear();
    condition = 0.0;
    list.Execute();
    list.Execute();
    condition = std::numeric_limits<double>::quiet_NaN();  // counts as equal to 0.0
    list.Execute();
    // Three passes, two with condition 0 and one with NaN, show the warning three times, which
    // makes six entries.
    EXPECT_EQ(Outputs().size(), 3 * warning.size());

    Outputs().clear();
    // Back at a condition other than zero, the showing from earlier in the run still counts, so
    // nothing appears.
    condition = 1.0;
    list.Execute();
    EXPECT_TRUE(Outputs().empty());
    simulator.initializing = 1;  // a new run shows it again
    list.Execute();
    EXPECT_EQ(Outputs(), warning);
    EXPECT_EQ(simulator.stopRequested, 0);
}

TEST_F(TimeSignals, WarnWithoutConditionOrPlaceShowsThePlainHeading)
{
    double message = Text("check the valve");
    InstructionList list(&simulator);
    list.AddInstruction("warn", &message, nullptr, nullptr);
    simulator.initializing = 0;
    list.Execute();
    // A missing condition behaves like one that is not zero: the second pass adds nothing.
    list.Execute();
    EXPECT_EQ(Outputs(), (std::vector<Output>{{'m', "Warning:"}, {'m', "check the valve"}}));
}

TEST_F(TimeSignals, SteadyStateWrappersMoveTheTimeOnlyWhileTheAnalysisIsOn)
{
    double saved = 0.0;
    // Init and exit share the cell saved: init puts the current time there, and exit takes it back
    // from there.
    sstmInitInstruction init(1, &simulator, &saved);
    sstmExitInstruction exit(2, &simulator, &saved);
    ssAnalyzeInstruction analyze(3, &simulator);
    simulator.startTime = 0.25;
    simulator.time = 4.0;

    // With the analysis off, init only passes control on (1 + 1 = 2) and leaves both the time and
    // the saved cell alone.
    EXPECT_EQ(init.Execute(), 2);
    EXPECT_EQ(simulator.time, 4.0);
    EXPECT_EQ(saved, 0.0);

    simulator.steadyStateAnalysis = 1;
    EXPECT_EQ(init.Execute(), 2);
    // The time moves from 4.0 to the start time 0.25 while 4.0 waits in saved; exit then restores
    // it.
    EXPECT_EQ(simulator.time, 0.25);
    EXPECT_EQ(saved, 4.0);
    EXPECT_EQ(exit.Execute(), 3);
    EXPECT_EQ(simulator.time, 4.0);
    EXPECT_EQ(analyze.Execute(), 4);
}

TEST_F(TimeSignals, NopDoesNothing)
{
    double p = 3.0;
    // One cell serves as three operands, so a write through any of them would show in p.
    nopInstruction nop(4, &p, &p, &p);
    EXPECT_EQ(nop.Execute(), 5);
    EXPECT_EQ(p, 3.0);
}

}  // namespace
