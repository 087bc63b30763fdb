// The BDF method on DDASSL: implicit models with dependent states, algebraic
// loops and constraints, the work-array sizes and tolerances, the yes/no
// questions after solver failures, the fixed-step mode, going back to a
// remembered state, and the experiment text. The stiff test problems are run
// in vodeadams_test.cpp with every method.

#include <cmath>
#include <sstream>

#include "kernel/methods/bdfmethod.h"
#include "kerneltest.h"
#include "platform/cnumbers.h"
#include "platform/testhosts.h"

namespace {

using kerneltest::Output;
using kerneltest::Outputs;

class BDFMethodTest : public kerneltest::EngineTest {};

// x' = -2x - q / (2x) with the dependent state z = x^2 (q its rate): the
// consistent solution is x = e^-t, z = e^-2t, q = -2 e^-2t.
void BuildImplicitModel(Simulator& s, double* cells)
{
    s.AllocateStatesAndRates(1, 1, 0, 0);
    s.GetKorvexInitialStates()[0] = 1.0;
    s.GetKorvexInitialStates()[1] = -2.0;
    double* x = s.GetKorvexIndepStates();
    double* f = s.GetKorvexIndepRates();
    cells[2] = -2.0;
    s.AddDynamicInstruction("mul", s.GetKorvexDepStates(), x, x);
    s.AddDynamicInstruction("add", &cells[0], x, x);
    s.AddDynamicInstruction("div", &cells[1], s.GetKorvexDepRates(), &cells[0]);
    s.AddDynamicInstruction("mul", f, x, &cells[2]);
    s.AddDynamicInstruction("sub", f, f, &cells[1]);
}

TEST_F(BDFMethodTest, AnImplicitModelFollowsItsConsistentSolution)
{
    for (double tolerance : {1e-5, 1e-8}) {
        double cells[3] = {};
        Simulator s;
        BuildImplicitModel(s, cells);
        BDFMethod bdf(&s);
        bdf.SetRelativeTolerance(tolerance);
        bdf.SetAbsoluteTolerance(tolerance);
        s.SetIntegrationMethod(&bdf);
        ASSERT_EQ(s.Initialize(0.0, 3.0), 1);
        int steps = 0;
        while (s.OneSimulationStep()) {
            ++steps;
            EXPECT_NEAR(s.GetKorvexIndepStates()[0], std::exp(-s.time), 50 * tolerance) << s.time;
            EXPECT_NEAR(s.GetKorvexDepStates()[0], std::exp(-2 * s.time), 100 * tolerance) << s.time;
        }
        EXPECT_EQ(s.time, 3.0);
        EXPECT_EQ(s.IsEverythingOk(), 1);
        EXPECT_GT(steps, 5);
        EXPECT_NEAR(s.GetKorvexDepRates()[0], -2 * std::exp(-6.0), 1000 * tolerance);
    }
    EXPECT_TRUE(Outputs().empty());
}

// Two states, one dependent state, one algebraic loop and one constraint:
// x1' = -x1, x2' = -2 x2, z = x1 + x2 (dependent), y = cos y (loop),
// c - x1 = 0 (constraint).
struct MixedModel {
    double cells[4] = {};
    explicit MixedModel(Simulator& s)
    {
        s.AllocateStatesAndRates(2, 1, 1, 1);
        double* init = s.GetKorvexInitialStates();
        init[0] = 1.0;
        init[1] = 1.0;
        init[2] = -3.0;  // dependent rate
        init[3] = 0.5;   // loop guess
        init[4] = 0.0;   // constraint input guess
        double* x = s.GetKorvexIndepStates();
        double* f = s.GetKorvexIndepRates();
        cells[0] = -1.0;
        cells[1] = -2.0;
        s.AddDynamicInstruction("mul", &f[0], &x[0], &cells[0]);
        s.AddDynamicInstruction("mul", &f[1], &x[1], &cells[1]);
        s.AddDynamicInstruction("add", s.GetKorvexDepStates(), &x[0], &x[1]);
        s.AddDynamicInstruction("cos", s.GetKorvexAlgLoopOut(), s.GetKorvexAlgLoopIn(), nullptr);
        s.AddDynamicInstruction("sub", s.GetKorvexConstraintOut(), s.GetKorvexConstraintIn(), &x[0]);
    }
};

TEST_F(BDFMethodTest, DependentStatesLoopsAndConstraintsAreSolvedTogether)
{
    Simulator s;
    MixedModel model(s);
    BDFMethod bdf(&s);
    bdf.SetRelativeTolerance(1e-7);
    bdf.SetAbsoluteTolerance(1e-7);
    bdf.SetAlgRelativeTolerance(1e-6);
    bdf.SetAlgAbsoluteTolerance(1e-9);
    s.SetIntegrationMethod(&bdf);
    EXPECT_EQ(bdf.CanHandleAlgebraicRelations(), 1);
    ASSERT_EQ(s.Initialize(0.0, 1.0), 1);
    EXPECT_EQ(bdf.lrw, 110);
    EXPECT_EQ(bdf.liw, 25);
    EXPECT_EQ(bdf.rtol, (std::vector<double>{1e-7, 1e-7, 1e-7, 1e-6, 1e-6, 0.0}));
    EXPECT_EQ(bdf.atol, (std::vector<double>{1e-7, 1e-7, 1e-7, 1e-9, 1e-9, 0.0}));
    EXPECT_EQ(bdf.info[0], 0);
    EXPECT_EQ(bdf.info[1], 1);
    EXPECT_EQ(bdf.info[2], 1);
    // The initial algebraic solve made the start consistent.
    EXPECT_NEAR(s.GetKorvexAlgLoopIn()[0], 0.7390851332151607, 1e-8);
    EXPECT_NEAR(s.GetKorvexConstraintIn()[0], 1.0, 1e-8);
    while (s.OneSimulationStep()) {
        EXPECT_NEAR(s.GetKorvexIndepStates()[0], std::exp(-s.time), 1e-5);
        EXPECT_NEAR(s.GetKorvexDepStates()[0], std::exp(-s.time) + std::exp(-2 * s.time), 2e-5);
        EXPECT_NEAR(s.GetKorvexAlgLoopIn()[0], 0.7390851332151607, 1e-5);
        EXPECT_NEAR(s.GetKorvexConstraintIn()[0], std::exp(-s.time), 1e-5);
    }
    EXPECT_EQ(s.time, 1.0);
    EXPECT_NEAR(s.GetKorvexDepRates()[0], -std::exp(-1.0) - 2 * std::exp(-2.0), 1e-4);
    EXPECT_TRUE(Outputs().empty()) << (Outputs().empty() ? std::string() : Outputs()[0].text);
}

TEST_F(BDFMethodTest, ALoopWithoutSolutionFailsTheStart)
{
    double one = 1.0;
    simulator.AllocateStatesAndRates(1, 0, 1, 0);
    simulator.AddDynamicInstruction("add", simulator.GetKorvexAlgLoopOut(), simulator.GetKorvexAlgLoopIn(), &one);
    BDFMethod bdf(&simulator);
    simulator.SetIntegrationMethod(&bdf);
    EXPECT_EQ(simulator.Initialize(0.0, 1.0), 0);
    ASSERT_EQ(Outputs().size(), 2u);
    EXPECT_EQ(Outputs()[0].kind, 'e');
    EXPECT_EQ(Outputs()[0].text.rfind("Error determining initial algebraic-loop variables: ", 0), 0u) << Outputs()[0].text;
    EXPECT_EQ(Outputs()[1], (Output{'e', "Error Initializing Simulator"}));
}

// A maximum step of 1e-4 with the communication interval in use: one call
// integrates to the finish time and stops after 500 steps.
struct TooManySteps {
    double cells[3] = {};
    Simulator s;
    BDFMethod bdf{&s};
    TooManySteps()
    {
        BuildImplicitModel(s, cells);
        bdf.UseMaximumStepSize(1);
        bdf.SetMaximumStepSize(1e-4);
        bdf.UseCommunicationInterval(1);
        s.SetIntegrationMethod(&bdf);
    }
};

const char* const tooManyStepsLines =
    "Warning in BDF integration method:\r\nAbout 500 steps are taken.\r\nContinue integration?";

TEST_F(BDFMethodTest, TheQuestionAfterAFailureContinuesOrStops)
{
    platform::RecordingMessageHost host;
    host.ScriptAnswer(platform::IDYES);
    host.ScriptAnswer(platform::IDNO);
    TooManySteps run;
    ASSERT_EQ(run.s.Initialize(0.0, 1.0), 1);
    EXPECT_EQ(run.bdf.info[2], 0);
    EXPECT_EQ(run.s.OneSimulationStep(), 1);  // Yes: continue
    const double first = run.s.time;
    EXPECT_GT(first, 0.04);
    EXPECT_LE(first, 0.05);
    EXPECT_EQ(run.bdf.info[0], 1);
    EXPECT_NEAR(run.s.GetKorvexIndepStates()[0], std::exp(-run.s.time), 1e-6);
    EXPECT_EQ(run.s.OneSimulationStep(), 0);  // No: stop
    EXPECT_NEAR(run.s.time - first, 500 * 1e-4, 1e-9);  // 500 more steps of the maximum
    const auto asked = host.Messages();
    ASSERT_EQ(asked.size(), 2u);
    for (const auto& m : asked) {
        EXPECT_EQ(m.caption, "BDF-Message");
        EXPECT_EQ(m.text, tooManyStepsLines);
        EXPECT_EQ(m.style & platform::MB_TYPEMASK, platform::MB_YESNO);
    }
    // The method's warning, and the error that says where the run ended
    // and why: the solver's own printed lines go to standard error.
    EXPECT_EQ(Outputs(), (std::vector<Output>{
                             {'w', std::string(tooManyStepsLines) + "\r\n"},
                             {'e', platform::StringFormatC("Integration error: Backward Differentiation Formula (BDF) "
                                                           "ended the run at time %.17g: the solver took 500 steps "
                                                           "without reaching its output time, and going on was not "
                                                           "asked for",
                                                           run.s.time)}}));
}

TEST_F(BDFMethodTest, NobodyAnsweringStopsTheRun)
{
    platform::RecordingMessageHost host;  // no scripted answer: the default button
    TooManySteps run;
    ASSERT_EQ(run.s.Initialize(0.0, 1.0), 1);
    EXPECT_EQ(run.s.OneSimulationStep(), 0);
    EXPECT_EQ(host.Messages().size(), 1u);
    EXPECT_EQ(run.s.stopRequested, 1);
}

TEST_F(BDFMethodTest, FailuresWithoutAQuestionAreReportedWithTheirLines)
{
    platform::RecordingMessageHost host;
    // Absolute tolerance 0 for a state at 0: no error weight, illegal input.
    Simulator s;
    s.AllocateStatesAndRates(1, 0, 0, 0);
    s.AddDynamicInstruction("mov", s.GetKorvexIndepRates(), s.GetKorvexIndepStates(), nullptr);
    BDFMethod bdf(&s);
    bdf.SetAbsoluteTolerance(0.0);
    s.SetIntegrationMethod(&bdf);
    ASSERT_EQ(s.Initialize(0.0, 1.0), 1);
    // The solver's printed lines go to standard error: never to standard
    // output, which may carry a program's results, nor to the message
    // output (a box in a host without callbacks, or the log).
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    EXPECT_EQ(s.OneSimulationStep(), 0);
    const std::string printed = testing::internal::GetCapturedStderr();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(printed.rfind(" ***MESSAGE FROM ROUTINE DDASSL IN LIBRARY SLATEC.\n", 0), 0u) << printed;
    EXPECT_NE(printed.find(" ***END OF MESSAGE\n"), std::string::npos) << printed;
    EXPECT_EQ(bdf.idid, -33);
    EXPECT_TRUE(host.Messages().empty());
    EXPECT_EQ(Outputs(), (std::vector<Output>{{'e', "Error in BDF integration method:\r\nTrouble. Can not recover from "
                                                    "it.\r\nNo further integration is possible.\r\n"},
                                              {'e', "Integration error: Backward Differentiation Formula (BDF) ended "
                                                    "the run at time 0: the solver refused its input"}}));
}

TEST_F(BDFMethodTest, AModelWithoutStatesIsSteppedWithAFixedStep)
{
    double t = 0.0;
    simulator.AllocateStatesAndRates(0, 0, 0, 0);
    simulator.AddDynamicInstruction("tim", &t, nullptr, nullptr);
    BDFMethod bdf(&simulator);
    simulator.SetIntegrationMethod(&bdf);
    ASSERT_EQ(simulator.Initialize(0.0, 4.0), 1);
    EXPECT_EQ(bdf.fixedStepFlag, 1);
    ASSERT_EQ(simulator.OneSimulationStep(), 1);
    EXPECT_DOUBLE_EQ(t, 0.004);
    EXPECT_DOUBLE_EQ(bdf.GetLastStepSize(), 0.004);

    Simulator other;
    double u = 0.0;
    other.AllocateStatesAndRates(0, 0, 0, 0);
    other.AddDynamicInstruction("tim", &u, nullptr, nullptr);
    BDFMethod withInterval(&other);
    withInterval.UseCommunicationInterval(1);
    withInterval.SetCommunicationInterval(0.5);
    other.SetIntegrationMethod(&withInterval);
    ASSERT_EQ(other.Initialize(0.0, 2.0), 1);
    int steps = 0;
    while (other.OneSimulationStep()) ++steps;
    EXPECT_EQ(steps, 4);
    EXPECT_EQ(u, 2.0);
}

// The event machinery: remember, step on, go back, and step exactly to a
// chosen time from the remembered solver state.
TEST_F(BDFMethodTest, ADesiredStepFromARememberedStateLandsOnItsTime)
{
    double cells[3] = {};
    Simulator s;
    BuildImplicitModel(s, cells);
    BDFMethod bdf(&s);
    bdf.SetRelativeTolerance(1e-8);
    bdf.SetAbsoluteTolerance(1e-8);
    s.SetIntegrationMethod(&bdf);
    ASSERT_EQ(s.Initialize(0.0, 2.0), 1);
    for (int i = 0; i < 20; ++i) ASSERT_EQ(s.OneSimulationStep(), 1);
    s.RememberState();
    const double remembered = s.time;
    const double x = s.GetKorvexIndepStates()[0];
    for (int i = 0; i < 5; ++i) ASSERT_EQ(s.OneSimulationStep(), 1);
    s.SetBackRememberedState();
    EXPECT_EQ(s.time, remembered);
    EXPECT_EQ(s.GetKorvexIndepStates()[0], x);
    const double h = (2.0 - remembered) / 3;
    bdf.TakeDesiredStep(h);
    EXPECT_EQ(s.time, remembered + h);
    EXPECT_EQ(s.finishTime, 2.0);
    EXPECT_NEAR(s.GetKorvexIndepStates()[0], std::exp(-s.time), 1e-6);
    while (s.OneSimulationStep()) {
    }
    EXPECT_EQ(s.time, 2.0);
    EXPECT_NEAR(s.GetKorvexIndepStates()[0], std::exp(-2.0), 1e-6);
}

TEST_F(BDFMethodTest, NamesAndExperimentText)
{
    BDFMethod bdf(&simulator);
    EXPECT_STREQ(bdf.GetName(), "Backward Differentiation Formula (BDF)");
    EXPECT_STREQ(bdf.GetNameInExperiment(), "BDFMethod");
    EXPECT_EQ(bdf.GetMinimumVersion(), 3.0);
    EXPECT_EQ(bdf.GetCommunicationInterval(), 1.0);
    bdf.SetInitialStepSize(0.01);
    bdf.UseCommunicationInterval(1);
    bdf.SetCommunicationInterval(0.25);
    std::ostringstream out;
    EXPECT_EQ(bdf.WriteExperimentData(out), 1);
    EXPECT_EQ(out.str(), "BDFMethod\n\t1e-05\t1e-05\t1e-05\t1e-05\t1\t0.01\t0\t1\t0\t0\t1\t0.25\n");

    BDFMethod other(&simulator);
    std::istringstream in(out.str().substr(10));
    EXPECT_EQ(other.ReadExperimentData(in), 1);
    EXPECT_EQ(other.GetInitialStepSize(), 0.01);
    EXPECT_EQ(other.GetUseCommunicationInterval(), 1);
    EXPECT_EQ(other.GetCommunicationInterval(), 0.25);

    // "Use Fixed Step Size" tells the mode, not whether a step equals 1.
    const struct {
        int useInterval;
        double fixedStep;
        const char* line;
    } cases[] = {
        {1, 0.0, "Use Fixed Step Size:\tTRUE"},
        {0, 1.0, "Use Fixed Step Size:\tFALSE"},
        {0, 0.0, "Use Fixed Step Size:\tFALSE"},
    };
    for (const auto& c : cases) {
        BDFMethod m(&simulator);
        m.UseCommunicationInterval(c.useInterval);
        m.fixedStepSize = c.fixedStep;
        MyCArray<MyCString*> strings;
        m.WriteExperimentStrings(strings);
        ASSERT_EQ(strings.count, 6);
        EXPECT_STREQ(*strings[0], "BDFMethod");
        EXPECT_STREQ(*strings[5], c.line);
        m.ClearExperimentStrings(strings);
    }
}

}  // namespace
