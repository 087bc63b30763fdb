// MeBDFiMethod: models with index-2 and index-3 variable groups through the
// run protocol (closed-form solutions), the solver's set-up, the result
// codes and their messages, the question through the message host, events'
// save and restore, and the experiment text.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>

#include "kernel/methods/mebdfimethod.h"
#include "kerneltest.h"
#include "platform/cnumbers.h"
#include "platform/testhosts.h"
#include "solverstest.h"

namespace {

using kerneltest::Output;
using kerneltest::Outputs;

// Owner type for the methods in this file: the simulator gets only the raw pointer from get(), so
// the test holds the method for as long as it keeps stepping.
struct MethodDeleter {
    void operator()(MeBDFiMethod* m) const { delete m; }
};

// x1' = -x1 + l, x2' = -3 x2 - l with the constraint x1 - x2 = 0 (l is an
// index-2 multiplier, kept in the index-3 group of constraint variables) and
// the algebraic loop a = a / 2 + x1: from x = (1, 1), x1 = x2 = e^(-2t),
// l = -e^(-2t), a = 2 e^(-2t).
struct ConstrainedDecay {
    // Instructions are given addresses, not values, so the constants and the intermediate results
    // p, q and r are members. The struct has to live as long as the simulator evaluates the model.
    double minusOne = -1.0, minusThree = -3.0, half = 0.5;
    double p = 0.0, q = 0.0, r = 0.0;

    void Build(Simulator& s)
    {
        // Two states, one loop variable and one constraint. The array pointers below are fetched
        // only after this allocation.
        s.AllocateStatesAndRates(2, 0, 1, 1);
        s.GetKorvexInitialStates()[0] = 1.0;
        s.GetKorvexInitialStates()[1] = 1.0;
        double* x = s.GetKorvexIndepStates();
        double* f = s.GetKorvexIndepRates();
        double* lambda = s.GetKorvexConstraintIn();
        double* c = s.GetKorvexConstraintOut();
        double* a = s.GetKorvexAlgLoopIn();
        double* aOut = s.GetKorvexAlgLoopOut();
        s.AddDynamicInstruction("mul", &p, &x[0], &minusOne);
        // At the start this gives f[0] = -1 + (-1) = -2, and the other state gets f[1] = -3 - (-1)
        // = -2. Equal rates are what keep x1 = x2.
        s.AddDynamicInstruction("add", &f[0], &p, lambda);
        s.AddDynamicInstruction("mul", &q, &x[1], &minusThree);
        s.AddDynamicInstruction("sub", &f[1], &q, lambda);
        // The output is a residual that the solver drives to zero. It does not contain lambda:
        // differentiating once gives -x1 + 3 x2 + 2 l = 0, so l = -1 at x = (1, 1).
        s.AddDynamicInstruction("sub", &c[0], &x[0], &x[1]);
        // The loop closes when aOut equals a, so a = a / 2 + x1 settles at a = 2 x1. The product r
        // has to be computed before the sum that reads it.
        s.AddDynamicInstruction("mul", &r, a, &half);
        s.AddDynamicInstruction("add", &aOut[0], &r, &x[0]);
    }
};

class MeBDFi : public kerneltest::EngineTest {
protected:
    // The model has to be built before this call, because Initialize already evaluates it, and the
    // tolerances have to be set before Initialize too. A failed assertion returns from this helper
    // only, not from the test that called it.
    void Use(double start, double finish)
    {
        method.reset(new MeBDFiMethod(&simulator));
        method->SetRelativeTolerance(1e-7);
        method->SetAbsoluteTolerance(1e-9);
        simulator.SetIntegrationMethod(method.get());
        ASSERT_EQ(simulator.Initialize(start, finish), 1);
    }
    double X(int i) { return simulator.GetKorvexIndepStates()[i]; }

    solverstest::CapturedUnits quiet;
    std::unique_ptr<MeBDFiMethod, MethodDeleter> method;
    ConstrainedDecay model;
};

TEST_F(MeBDFi, AModelWithIndexTwoAndThreeGroupsRunsThroughTheRunProtocol)
{
    model.Build(simulator);
    Use(0.0, 2.0);
    // The group sizes are the two states, the loop variable and the constraint variable. Together
    // they make the 4 unknowns used in the workspace sizes below: 2 * 4 * 36 + 2 = 290 reals and 2
    // * 4 + 28 = 36 integers.
    EXPECT_EQ(method->IWORK[0], 2);
    EXPECT_EQ(method->IWORK[1], 1);
    EXPECT_EQ(method->IWORK[2], 1);
    EXPECT_EQ(method->LWORK, 2 * 4 * (4 + 32) + 2);
    EXPECT_EQ(method->LIWORK, 2 * 4 + 28);
    int steps = 0;
    while (simulator.OneSimulationStep()) {
        ++steps;
        const double t = simulator.time;
        const double e = std::exp(-2.0 * t);
        EXPECT_NEAR(X(0), e, 1e-4) << "t = " << t;
        EXPECT_NEAR(X(1), e, 1e-4) << "t = " << t;
        EXPECT_NEAR(simulator.GetKorvexAlgLoopIn()[0], 2.0 * e, 2e-4) << "t = " << t;
        // The multiplier is compared only from t = 0.05 on, and with a tolerance ten times wider
        // than that of the states.
        if (t > 0.05) {
            EXPECT_NEAR(simulator.GetKorvexConstraintIn()[0], -e, 1e-3) << "t = " << t;
        }
        EXPECT_EQ(method->IDID, 3) << "one step per call after the first";
    }
    // An exact comparison: the last step has to land on the finish time itself, not merely near
    // it.
    EXPECT_EQ(simulator.time, 2.0);
    EXPECT_GT(steps, 10);
    EXPECT_GT(method->GetLastStepSize(), 0.0);
    // The message operand is evaluated only when the expectation fails, that is when there is an
    // output, so the index never reaches into an empty list.
    EXPECT_TRUE(Outputs().empty()) << Outputs()[0].text;
}

// With no states and no loop variables all three group sizes are zero, although there is one
// constraint variable. Its value has to come from the algebraic solve during Initialize, since no
// step is taken here.
TEST_F(MeBDFi, ConstraintsOnlyLeaveTheIndexGroupsEmpty)
{
    // l = 0.5: the constraint output l - 0.5.
    simulator.AllocateStatesAndRates(0, 0, 0, 1);
    double half = 0.5;
    simulator.AddDynamicInstruction("sub", simulator.GetKorvexConstraintOut(), simulator.GetKorvexConstraintIn(),
                                    &half);
    Use(0.0, 1.0);
    EXPECT_EQ(method->IWORK[0], 0);
    EXPECT_EQ(method->IWORK[1], 0);
    EXPECT_EQ(method->IWORK[2], 0);
    EXPECT_NEAR(simulator.GetKorvexConstraintIn()[0], 0.5, 1e-8) << "the initial solve";
}

TEST_F(MeBDFi, TheFirstStepIsAThousandthOfTheRun)
{
    model.Build(simulator);
    Use(1000.0, 1010.0);
    // The length of the run counts, not its finish time: (1010 - 1000) / 1000 = 0.01.
    EXPECT_DOUBLE_EQ(method->H0, 0.01);
    method->SetInitialStepSize(1e-3);
    // The flag is raised by hand so that ReInitialize picks the first step anew. Setting an
    // initial step size is enough for it to replace the thousandth of the run.
    simulator.initializing = 1;
    method->ReInitialize(1, 1);
    EXPECT_DOUBLE_EQ(method->H0, 1e-3);
}

TEST_F(MeBDFi, TheMaximumStepBoundsEveryStep)
{
    model.Build(simulator);
    // The method is made here and not through Use, because the maximum step has to be set before
    // Initialize. The tolerances stay at their defaults, and the bound below leaves a relative
    // 1e-9 for rounding.
    method.reset(new MeBDFiMethod(&simulator));
    method->SetMaximumStepSize(0.05);
    method->UseMaximumStepSize(1);
    simulator.SetIntegrationMethod(method.get());
    ASSERT_EQ(simulator.Initialize(0.0, 1.0), 1);
    while (simulator.OneSimulationStep()) EXPECT_LE(method->GetLastStepSize(), 0.05 * (1 + 1e-9));
}

// The thousandth of the run that MeBDFi starts with is one whole period of
// a fast wave x' = sin(w t), which, sampled there, looks like no wave at
// all: a first step beyond the maximum step kept its length for ever. Every
// step, the first included, keeps to the maximum.
TEST_F(MeBDFi, TheMaximumStepBoundsTheFirstStepToo)
{
    // The frequency is 1e4 per unit of time, so a period is 1e-4, exactly a thousandth of the 0.1
    // run. The sine is zero at both ends of such a step. The maximum of 2e-5 gives at least five
    // steps per period.
    double w = 2.0 * 3.141592653589793 * 1e4, t = 0.0, wt = 0.0;
    simulator.AllocateStatesAndRates(1, 0, 0, 0);
    // The simulation time is itself an instruction result, and it has to be computed before the
    // product and the sine that depend on it. Instructions with fewer operands take null for the
    // rest.
    simulator.AddDynamicInstruction("tim", &t, nullptr, nullptr);
    simulator.AddDynamicInstruction("mul", &wt, &t, &w);
    simulator.AddDynamicInstruction("sin", simulator.GetKorvexIndepRates(), &wt, nullptr);
    method.reset(new MeBDFiMethod(&simulator));
    method->SetMaximumStepSize(2e-5);
    method->UseMaximumStepSize(1);
    method->SetRelativeTolerance(1e-6);
    method->SetAbsoluteTolerance(1e-10);
    simulator.SetIntegrationMethod(method.get());
    ASSERT_EQ(simulator.Initialize(0.0, 0.1), 1);
    double before = simulator.time, largest = 0.0, peak = 0.0;
    while (simulator.OneSimulationStep()) {
        // The step is measured as the advance of the simulation time, so the check covers the
        // first step and does not rely on what the method reports about itself.
        largest = std::max(largest, simulator.time - before);
        before = simulator.time;
        peak = std::max(peak, simulator.GetKorvexIndepStates()[0]);
    }
    EXPECT_EQ(simulator.time, 0.1);
    EXPECT_LE(largest, 2e-5 * (1 + 1e-9));
    // The solution is (1 - cos(w t)) / w, with its crest at 2 / w. With five samples per period
    // the nearest one is at most 36 degrees from the crest and reads about 1.81 / w, which is
    // within the margin.
    EXPECT_NEAR(peak, 2.0 / w, 0.3 / w) << "the wave is seen";
}

// The step that would pass the finish time is shortened onto it: the run
// ends there with the solution at that time, for any length of run.
TEST_F(MeBDFi, EveryRunEndsOnItsFinishTime)
{
    for (double finish : {2.0, 3.7, 10.0, 40.0}) {
        SCOPED_TRACE(finish);
        // Each run has its own simulator, model and method. They are destroyed in reverse order,
        // so the method goes before the model and the simulator it refers to.
        Simulator s;
        ConstrainedDecay decay;
        decay.Build(s);
        std::unique_ptr<MeBDFiMethod, MethodDeleter> m(new MeBDFiMethod(&s));
        m->SetRelativeTolerance(1e-7);
        m->SetAbsoluteTolerance(1e-9);
        s.SetIntegrationMethod(m.get());
        ASSERT_EQ(s.Initialize(0.0, finish), 1);
        double last = 0.0;
        while (s.OneSimulationStep()) {
            EXPECT_LE(s.time, finish);
            // Taken inside the loop, so that the value compared below is the time of the last
            // successful step.
            last = s.time;
        }
        EXPECT_EQ(last, finish);
        EXPECT_EQ(s.IsEverythingOk(), 1);
        const double e = std::exp(-2.0 * finish);
        // The relative part matters for short runs and the absolute part for long ones: at 40 the
        // solution is about 1.8e-35, far below 1e-8.
        EXPECT_NEAR(s.GetKorvexIndepStates()[0], e, 1e-6 * e + 1e-8);
        // The rates are outputs of the model, so they match only if it was evaluated once more at
        // the finish time and was not left at some earlier trial point.
        EXPECT_NEAR(s.GetKorvexIndepRates()[0], -2.0 * e, 1e-4 * e + 1e-8) << "the model evaluated there";
    }
}

TEST_F(MeBDFi, ADesiredStepEndsExactlyAtItsTime)
{
    model.Build(simulator);
    Use(0.0, 2.0);
    // An ordinary step first, so that the desired step is taken from an integration already under
    // way and its end is relative to t0.
    simulator.OneSimulationStep();
    const double t0 = simulator.time;
    method->TakeDesiredStep(0.1);
    EXPECT_NEAR(simulator.time, t0 + 0.1, 1e-12);
    EXPECT_NEAR(X(0), std::exp(-2.0 * (t0 + 0.1)), 1e-5);
    // The code tells the two ways of stepping apart: ordinary steps leave 3, as the first test
    // checks.
    EXPECT_EQ(method->IDID, 0) << "integrated exactly to the desired time";
}

TEST_F(MeBDFi, RestoredSolverStateRepeatsTheSteps)
{
    model.Build(simulator);
    Use(0.0, 2.0);
    for (int i = 0; i < 5; ++i) simulator.OneSimulationStep();
    // The state is remembered after five steps, so the solver already has a history. Five more
    // steps are recorded, then the state is set back and the same five are taken again.
    simulator.RememberState();
    std::vector<double> first;
    for (int i = 0; i < 5; ++i) {
        simulator.OneSimulationStep();
        first.push_back(X(0));
    }
    simulator.SetBackRememberedState();
    for (int i = 0; i < 5; ++i) {
        simulator.OneSimulationStep();
        // The comparison is exact on purpose. Restoring the states alone would give close values,
        // but equal ones need everything that shapes the next step to come back as well.
        EXPECT_EQ(X(0), first[static_cast<std::size_t>(i)]) << i;
    }
}

// One way to make a step fail: provoke spoils the solver's settings after initialization, and
// message is the complete text expected. A null thenAt means that no second output may follow.
struct CodeCase {
    const char* name;
    void (*provoke)(MeBDFiMethod&);
    const char* message;
    // The beginning of the error that follows a text without the time.
    const char* thenAt = nullptr;
};

class MeBDFiCodes : public MeBDFi, public ::testing::WithParamInterface<CodeCase> {};

TEST_P(MeBDFiCodes, StopTheRunWithTheirMessage)
{
    model.Build(simulator);
    Use(0.0, 2.0);
    // Outputs from the set-up are dropped, so the count below covers the one failing step alone.
    // That step is asked of the method directly, without the simulator's step loop.
    Outputs().clear();
    GetParam().provoke(*method);
    method->Step();
    EXPECT_EQ(simulator.stopRequested, 1);
    const char* then = GetParam().thenAt;
    // This has to be fatal, because the lines below index the outputs.
    ASSERT_EQ(Outputs().size(), then ? 2u : 1u);
    EXPECT_EQ(Outputs()[0], (Output{'e', GetParam().message}));
    if (then) {
        // The text is cut at the first colon after the known prefix, which leaves the prefix and
        // the time. Seventeen significant digits identify a double, so the time is compared in
        // full.
        EXPECT_EQ(Outputs()[1].text.substr(0, Outputs()[1].text.find(':', std::strlen(then))),
                  then + platform::StringFormatC("%.17g", simulator.time));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Codes, MeBDFiCodes,
    ::testing::Values(
        CodeCase{"IllegalInput", [](MeBDFiMethod& m) { m.MAXDER = 9; },
                 "Modified BDF Method: Immediate halt because of illegal values\nof input parameters."},
        CodeCase{"RealWorkspace", [](MeBDFiMethod& m) { m.LWORK = 100; },
                 "Modified BDF Method: Insufficient real workspace for the integration."},
        CodeCase{"IntegerWorkspace", [](MeBDFiMethod& m) { m.LIWORK = 10; },
                 "Modified BDF Method: Insufficient integer workspace for the integration."},
        CodeCase{"TinyRestartStep",
                 [](MeBDFiMethod& m) {
                     // A normal step first, so that the solver is past its first call. IDID -1
                     // then makes the next call a restart that takes the changed H0, which is far
                     // too small.
                     m.Step();
                     m.IDID = -1;
                     m.H0 = 1e-12;
                 },
                 "Modified BDF Method: Stepsize is too small",
                 "Integration error: Modified Backward Differentiation Formula (MeBDF) ended the run at time "}),
    [](const auto& info) { return std::string(info.param.name); });

// IDID -1 with the time already past TOUT gives -5, which asks.
void ProvokeMinusFive(Simulator& simulator, MeBDFiMethod& method)
{
    // The step brings the solver past its first call, which the restart requested by IDID -1
    // relies on.
    method.Step();
    method.IDID = -1;
    method.TOUT = simulator.time - 1e-3;
}

TEST_F(MeBDFi, MinusFiveAsksAndNoStopsTheRun)
{
    model.Build(simulator);
    Use(0.0, 2.0);
    platform::RecordingMessageHost host;
    // The scripted answer stands in for the user, so the question returns at once and is recorded
    // for the checks below.
    host.ScriptAnswer(platform::IDNO);
    ProvokeMinusFive(simulator, *method);
    Outputs().clear();
    method->Step();
    const auto asked = host.Messages();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].text, "About 500 steps are taken, Continue integration?");
    EXPECT_EQ(asked[0].caption, "Modified BDF-Message");
    // The style packs several fields into one number. The mask isolates the kind of buttons, and
    // the topmost flag is tested on its own.
    EXPECT_EQ(asked[0].style & platform::MB_TYPEMASK, static_cast<unsigned>(platform::MB_YESNO));
    EXPECT_NE(asked[0].style & platform::MB_TOPMOST, 0u);
    EXPECT_EQ(simulator.stopRequested, 1);
    ASSERT_EQ(Outputs().size(), 1u);
    // Searching backwards from position 0 can match only at the beginning, so this is a test for a
    // prefix.
    EXPECT_EQ(Outputs()[0].text.rfind("Modified BDF Method: idid was -1 on input", 0), 0u);
}

TEST_F(MeBDFi, MinusFiveAnsweredYesGoesOn)
{
    model.Build(simulator);
    Use(0.0, 2.0);
    platform::RecordingMessageHost host;
    host.ScriptAnswer(platform::IDYES);
    ProvokeMinusFive(simulator, *method);
    method->Step();
    EXPECT_EQ(host.Messages().size(), 1u);
    EXPECT_EQ(simulator.stopRequested, 0);
    EXPECT_EQ(method->IDID, -1) << "the next call restarts with its changed parameters";
    // TOUT still lies behind the current time from the provocation. Without putting it back, the
    // next step would meet the same condition again.
    method->TOUT = 2.0;
    method->Step();
    // With IDID still -1 the call restarts and integrates up to TOUT = 2, hence the comparison
    // with e^(-4).
    EXPECT_EQ(method->IDID, 0);
    EXPECT_NEAR(X(0), std::exp(-4.0), 1e-4);
}

// Storage for the initial algebraic solve that cannot be had is reported as
// such: 40000 loop variables would need a work array beyond hybrd1's reach.
TEST_F(MeBDFi, TheInitialAlgebraicSolveReportsStorageItCannotHave)
{
    // The work array of hybrd1 needs n (3n + 13) / 2 numbers. For n = 40000 that is 2,400,260,000,
    // more than a 32-bit int can hold.
    simulator.AllocateStatesAndRates(1, 0, 40000, 0);
    method.reset(new MeBDFiMethod(&simulator));
    simulator.SetIntegrationMethod(method.get());
    Outputs().clear();
    // Called directly, without Initialize, so the return value and the output belong to this solve
    // alone.
    EXPECT_EQ(method->InitialAlgebraicSolve(), 0);
    EXPECT_EQ(Outputs(), (std::vector<Output>{{'e', "Memory allocation error in Modified BDF method"}}));
}

TEST_F(MeBDFi, AModelWithoutStatesStepsByAThousandthOfTheRunThenStatesIntegrate)
{
    simulator.AllocateStatesAndRates(0, 0, 0, 0);
    Use(0.0, 1.0);
    // With nothing to integrate the method only advances the time, by a thousandth of the run, and
    // marks this in fixedStep.
    ASSERT_TRUE(simulator.OneSimulationStep());
    EXPECT_DOUBLE_EQ(simulator.time, 0.001);
    EXPECT_EQ(method->fixedStep, 1);
    simulator.ClearInstructions();
    model.Build(simulator);
    // The same method object is used again on purpose: Initialize has to clear the fixedStep mark
    // left by the empty model, or the states would not be integrated.
    simulator.SetIntegrationMethod(method.get());
    ASSERT_EQ(simulator.Initialize(0.0, 1.0), 1);
    EXPECT_EQ(method->fixedStep, 0);
    while (simulator.OneSimulationStep()) {
    }
    EXPECT_NEAR(X(0), std::exp(-2.0 * simulator.time), 1e-4);
}

TEST(MeBDFiSettings, ExperimentTextRoundTripsAndDescribes)
{
    Simulator simulator;
    MeBDFiMethod a(&simulator);
    EXPECT_EQ(std::string(a.GetName()), "Modified Backward Differentiation Formula (MeBDF)");
    EXPECT_EQ(std::string(a.GetNameInExperiment()), "MeBDFiMethod");
    EXPECT_EQ(a.GetMinimumVersion(), 3.1);
    EXPECT_EQ(a.CanHandleAlgebraicRelations(), 1);
    a.SetAbsoluteTolerance(1e-3);
    a.SetAlgRelativeTolerance(2e-4);
    a.SetInitialStepSize(0.02);
    // Stored as a number but described as a switch: 1.0 reads as TRUE in the strings below, and
    // 0.5 as FALSE.
    a.fixedStepSize = 1.0;
    a.UseCommunicationInterval(1);
    a.SetCommunicationInterval(0.25);
    std::ostringstream out;
    a.WriteExperimentData(out);
    std::istringstream in(out.str());
    std::string name;
    // The name line has to be consumed first, because ReadExperimentData starts on the line after
    // it.
    std::getline(in, name);
    EXPECT_EQ(name, "MeBDFiMethod");
    MeBDFiMethod b(&simulator);
    b.ReadExperimentData(in);
    EXPECT_EQ(b.GetAbsoluteTolerance(), 1e-3);
    EXPECT_EQ(b.GetAlgRelativeTolerance(), 2e-4);
    // The switch was never set on its own: giving an initial step size turned it on, and the text
    // carried both across.
    EXPECT_EQ(b.GetUseInitialStepSize(), 1);
    EXPECT_EQ(b.GetInitialStepSize(), 0.02);
    EXPECT_EQ(b.fixedStepSize, 1.0);
    EXPECT_EQ(b.GetUseCommunicationInterval(), 1);
    EXPECT_EQ(b.GetCommunicationInterval(), 0.25);
    MyCArray<MyCString*> strings;
    b.WriteExperimentStrings(strings);
    ASSERT_GE(strings.GetSize(), 2);
    EXPECT_EQ(std::string(*strings[0]), "MeBDFiMethod");
    EXPECT_EQ(std::string(*strings[strings.GetSize() - 1]), "Use Fixed Step Size:\tTRUE");
    // The list is emptied before it is filled again, so that its last entry belongs to the second
    // description.
    b.ClearExperimentStrings(strings);
    b.fixedStepSize = 0.5;
    b.WriteExperimentStrings(strings);
    EXPECT_EQ(std::string(*strings[strings.GetSize() - 1]), "Use Fixed Step Size:\tFALSE");
    b.ClearExperimentStrings(strings);
}

}  // namespace
