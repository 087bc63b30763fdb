// The run protocol: initialisation, the step of the run loop on and off the
// output grid, the end of a run, stopping, continuing, and thrown model
// errors.

#include <new>
#include <stdexcept>
#include <string>

#include "enginemodel.h"
#include "kernel/engineoutput.h"

namespace {

using enginetest::BuildExponential;
using enginetest::Cells;
using enginetest::MakeMethod;
using enginetest::Method;
using kerneltest::Output;
using kerneltest::Outputs;

const Method allMethods[] = {Method::Euler, Method::AdamsBashforth2, Method::RungeKutta2, Method::RungeKutta4};

class RunProtocol : public kerneltest::EngineTest {
protected:
    Cells cells;
};

TEST_F(RunProtocol, OnTheOutputGridEachCallEndsAtTheFirstStepAfterTheNextGridPoint)
{
    for (Method m : allMethods) {
        Simulator s;
        BuildExponential(s, cells, &cells.minusOne, 1.0);
        cells.exitCount = 0.0;
        auto method = MakeMethod(m, &s, 0.0625);
        s.SetIntegrationMethod(method.get());
        s.outputAfterEach = 1;
        s.outputAfterEachTime = 0.25;
        ASSERT_EQ(s.Initialize(0.0, 1.0), 1);
        std::vector<double> returns;
        while (s.OneSimulationStep()) returns.push_back(s.time);
        EXPECT_EQ(returns, (std::vector<double>{0.3125, 0.5625, 0.8125})) << MethodName(m);
        EXPECT_EQ(s.time, 1.0);
        EXPECT_EQ(cells.exitCount, 1.0) << "the exit list runs once, at the end";
        EXPECT_EQ(s.IsEverythingOk(), 1);
    }
}

TEST_F(RunProtocol, OffTheGridEachCallIsOneStepAndTheRunEndsAtTheFinishTime)
{
    for (Method m : allMethods) {
        Simulator s;
        BuildExponential(s, cells, &cells.minusOne, 1.0);
        cells.exitCount = 0.0;
        auto method = MakeMethod(m, &s, 0.0625);
        s.SetIntegrationMethod(method.get());
        ASSERT_EQ(s.Initialize(0.0, 1.0), 1);
        int calls = 0;
        while (s.OneSimulationStep()) {
            ++calls;
            EXPECT_EQ(s.time, calls * 0.0625);
        }
        EXPECT_EQ(calls, 16) << MethodName(m);
        EXPECT_EQ(cells.exitCount, 1.0);
        EXPECT_EQ(s.OneSimulationStep(), 0) << "a finished run stays finished";
        EXPECT_NEAR(s.GetKorvexIndepStates()[0], std::exp(-1.0), 3e-2);
    }
}

// A step of 0.01 is not exact in binary: summed a thousand times it stops a
// hair short of 10, and that remainder is no further step.
TEST_F(RunProtocol, RoundingInTheSummedTimeTakesNoExtraStepAtTheFinish)
{
    BuildExponential(simulator, cells, &cells.minusOne, 1.0);
    auto method = MakeMethod(Method::Euler, &simulator, 0.01);
    simulator.SetIntegrationMethod(method.get());
    ASSERT_EQ(simulator.Initialize(0.0, 10.0), 1);
    int steps = 0;
    while (simulator.OneSimulationStep()) ++steps;
    EXPECT_EQ(steps, 1000);
    EXPECT_LE(simulator.time, 10.0);
    EXPECT_NEAR(simulator.time, 10.0, 1e-9);
    EXPECT_EQ(cells.exitCount, 1.0);
}

TEST_F(RunProtocol, AFinishedRunContinuesWithMoreTime)
{
    BuildExponential(simulator, cells, &cells.minusOne, 1.0);
    auto method = MakeMethod(Method::RungeKutta4, &simulator, 0.0625);
    simulator.SetIntegrationMethod(method.get());
    ASSERT_EQ(simulator.Initialize(0.0, 1.0), 1);
    while (simulator.OneSimulationStep()) {
    }
    EXPECT_EQ(simulator.time, 1.0);
    simulator.AddTimeToFinishTime(0.5);
    EXPECT_EQ(simulator.finishTime, 1.5);
    int calls = 0;
    while (simulator.OneSimulationStep()) ++calls;
    EXPECT_EQ(calls, 8);
    EXPECT_EQ(simulator.time, 1.5);
    EXPECT_NEAR(simulator.GetKorvexIndepStates()[0], std::exp(-1.5), 1e-7);
    EXPECT_EQ(cells.exitCount, 2.0);

    // Before the end it only restarts the method.
    simulator.finishTime = 3.0;
    simulator.AddTimeToFinishTime(5.0);
    EXPECT_EQ(simulator.finishTime, 3.0);
}

TEST_F(RunProtocol, AStopRequestEndsTheRunAtTheNextCall)
{
    for (int grid : {0, 1}) {
        Simulator s;
        BuildExponential(s, cells, &cells.minusOne, 1.0);
        cells.exitCount = 0.0;
        auto method = MakeMethod(Method::Euler, &s, 0.0625);
        s.SetIntegrationMethod(method.get());
        s.outputAfterEach = grid;
        s.outputAfterEachTime = 0.25;
        ASSERT_EQ(s.Initialize(0.0, 10.0), 1);
        ASSERT_EQ(s.OneSimulationStep(), 1);
        double stoppedAt = s.time;
        s.StopSimulation();
        EXPECT_EQ(s.OneSimulationStep(), 0);
        EXPECT_EQ(s.time, stoppedAt);
        EXPECT_EQ(cells.exitCount, 1.0);
        EXPECT_EQ(s.IsEverythingOk(), 1);
    }
}

TEST_F(RunProtocol, AThrownModelErrorReachesTheErrorOutputAndFailsTheRun)
{
    // log(0.3 - t) has no value after t = 0.3.
    double limit = 0.3;
    BuildExponential(simulator, cells, &cells.minusOne, 1.0);
    simulator.AddDynamicInstruction("tim", &cells.t, nullptr, nullptr);
    simulator.AddDynamicInstruction("sub", &cells.a, &limit, &cells.t);
    simulator.AddDynamicInstruction("log", &cells.b, &cells.a, nullptr);
    auto method = MakeMethod(Method::Euler, &simulator, 0.125);
    simulator.SetIntegrationMethod(method.get());
    ASSERT_EQ(simulator.Initialize(0.0, 1.0), 1);
    EXPECT_EQ(simulator.OneSimulationStep(), 1);
    EXPECT_EQ(simulator.OneSimulationStep(), 1);
    EXPECT_EQ(simulator.OneSimulationStep(), 0);  // t = 0.375
    EXPECT_EQ(simulator.IsEverythingOk(), 0);
    EXPECT_EQ(Outputs(), (std::vector<Output>{{'e', "bad argument for log instruction"}}));

    // A new run starts clean, and the error in the initialisation fails it.
    Outputs().clear();
    limit = -1.0;
    EXPECT_EQ(simulator.Initialize(), 0);
    EXPECT_EQ(simulator.IsEverythingOk(), 0);
    EXPECT_EQ(Outputs(), (std::vector<Output>{{'e', "bad argument for log instruction"},
                                              {'e', "Error Initializing Simulator"}}));
}

TEST_F(RunProtocol, ACaughtErrorReachesTheErrorOutputWithItsText)
{
    const auto report = [](auto thrown) {
        try {
            throw thrown;
        } catch (...) {
            kernel::ReportCaughtException();
        }
    };
    report(std::runtime_error("no room for the states"));
    report(std::bad_alloc());
    report(std::string("a text"));
    report(7);
    EXPECT_EQ(Outputs(), (std::vector<Output>{{'e', "no room for the states"},
                                              {'e', "Out of memory"},
                                              {'e', "a text"},
                                              {'e', "Exception Raised: Unknown exception"}}));
}

TEST_F(RunProtocol, WithoutAMethodTheRunDoesNotStart)
{
    BuildExponential(simulator, cells, &cells.minusOne, 1.0);
    EXPECT_EQ(simulator.Initialize(0.0, 1.0), 0);
    EXPECT_EQ(Outputs(), (std::vector<Output>{{'e', "No integration method set yet"}}));
}

TEST_F(RunProtocol, RememberedStateComesBack)
{
    BuildExponential(simulator, cells, &cells.minusOne, 1.0);
    auto method = MakeMethod(Method::AdamsBashforth2, &simulator, 0.125);
    simulator.SetIntegrationMethod(method.get());
    ASSERT_EQ(simulator.Initialize(0.0, 1.0), 1);
    simulator.OneSimulationStep();
    simulator.RememberState();
    double x = simulator.GetKorvexIndepStates()[0];
    double t = simulator.time;
    simulator.OneSimulationStep();
    simulator.OneSimulationStep();
    double x2 = simulator.GetKorvexIndepStates()[0];
    simulator.SetBackRememberedState();
    EXPECT_EQ(simulator.time, t);
    EXPECT_EQ(simulator.GetKorvexIndepStates()[0], x);
    EXPECT_EQ(simulator.GetKorvexIndepRates()[0], -x) << "the model is evaluated at the restored state";
    // The same two steps again give the same state (the history came back).
    simulator.OneSimulationStep();
    simulator.OneSimulationStep();
    EXPECT_EQ(simulator.GetKorvexIndepStates()[0], x2);
}

TEST_F(RunProtocol, ModelsWithEventsAndSampledSystemsInitialize)
{
    BuildExponential(simulator, cells, &cells.minusOne, 1.0);
    auto method = MakeMethod(Method::Euler, &simulator, 0.125);
    simulator.SetIntegrationMethod(method.get());
    simulator.hasEvents = 1;
    EXPECT_EQ(simulator.Initialize(0.0, 1.0), 1);
    MyCString name("controller");
    int d = simulator.CreateDiscreteSystem(name, 0);
    simulator.SetDiscreteTimeInterval(d, 0.5);
    simulator.ClearInstructions();
    BuildExponential(simulator, cells, &cells.minusOne, 1.0);
    EXPECT_EQ(simulator.Initialize(0.0, 1.0), 1);
    EXPECT_TRUE(Outputs().empty()) << Outputs()[0].text;
}

}  // namespace
