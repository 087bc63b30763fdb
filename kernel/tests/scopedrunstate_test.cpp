// Run state changed for one call is put back when a model error is thrown
// through it.

#include <cmath>

#include "eventstest.h"

namespace {

using namespace enginetest;
using kerneltest::Outputs;

class ScopedRunState : public kerneltest::EngineTest {};

TEST_F(ScopedRunState, AModelErrorInTheRestartAfterAnEventLeavesTheRunOutOfItsStartingPhase)
{
    // x' = 1 from 1; a time event at 0.25 resets x to -1, where log(x) has no
    // value: the method's restart after the firing throws.
    Simulator s;
    double one = 1.0, at = 0.25, pulse = 0.0, resetTo = -1.0, logOfX = 0.0;
    s.AllocateStatesAndRates(1, 0, 0, 0);
    s.GetKorvexInitialStates()[0] = 1.0;
    s.AddDynamicInstruction("mov", s.GetKorvexIndepRates(), &one, nullptr);
    s.AddDynamicInstruction("log", &logOfX, s.GetKorvexIndepStates(), nullptr);
    s.AddOutputInstruction("timeEvent", &pulse, &at, nullptr);
    s.AddOutputInstruction("resint", s.GetKorvexIndepStates(), &pulse, &resetTo);
    auto method = MakeMethod(Method::Euler, &s, 0.1);
    s.SetIntegrationMethod(method.get());
    ASSERT_EQ(s.Initialize(0.0, 1.0), 1);
    int result = 1;
    for (int calls = 0; result == 1 && calls < 100; ++calls) result = s.OneSimulationStep();
    EXPECT_EQ(result, 0);
    EXPECT_EQ(s.IsEverythingOk(), 0);
    ASSERT_FALSE(Outputs().empty());
    EXPECT_EQ(Outputs().back().kind, 'e');
    EXPECT_EQ(s.time, 0.25);
    EXPECT_EQ(s.initialCalculation, 0) << "events would be blind for the rest of a continued run";
}

TEST_F(ScopedRunState, AModelErrorInsideTheSteadyStateWrappersLeavesTheRunsTime)
{
    // The wrappers show the model the start time; log(0.45 - x) with x' = 1
    // has no value once x passes 0.45, in the evaluation at t = 0.5.
    Simulator s;
    double one = 1.0, limit = 0.45, room = 0.0, logOfRoom = 0.0;
    s.AllocateStatesAndRates(1, 0, 0, 0);
    s.AddDynamicInstruction("mov", s.GetKorvexIndepRates(), &one, nullptr);
    s.AddDynamicInstruction("sub", &room, &limit, s.GetKorvexIndepStates());
    s.AddDynamicInstruction("log", &logOfRoom, &room, nullptr);
    auto method = MakeMethod(Method::Euler, &s, 0.1);
    s.SetIntegrationMethod(method.get());
    s.SetSteadyStateAnalysis(1);
    ASSERT_EQ(s.Initialize(0.0, 1.0), 1);
    int result = 1;
    for (int calls = 0; result == 1 && calls < 100; ++calls) result = s.OneSimulationStep();
    EXPECT_EQ(result, 0);
    ASSERT_FALSE(Outputs().empty());
    EXPECT_EQ(Outputs().back().kind, 'e');
    EXPECT_NEAR(s.time, 0.5, 1e-12) << "a continued run would start again from the start time";
}

}  // namespace
