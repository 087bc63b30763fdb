// LinearSystem: the state of a new object, plain accessors, and ownership.

#include <gtest/gtest.h>

#include "linear/linearsystem.h"
#include "platform/testhosts.h"

namespace {

TEST(LinearSystemTest, NewObjectHoldsNoForm)
{
    platform::RecordingMessageHost host;
    LinearSystem s;
    for (int i = 0; i < 3; ++i) EXPECT_EQ(s.GetOrder(i), -1);
    EXPECT_EQ(s.GetMatrixUnreducedOrder(), 0);
    EXPECT_EQ(s.GetNrZeros(), 0);
    EXPECT_EQ(s.GetNrPoles(), 0);
    EXPECT_EQ(s.GetNrNumeratorCoefs(), 0);
    EXPECT_EQ(s.GetNrDenominatorCoefs(), 0);
    EXPECT_EQ(s.IsDiscrete(), 0);
    EXPECT_EQ(s.GetSampleTime(), 0.0);
    EXPECT_EQ(s.GetTransformMethod(), c2dBilinear);
    EXPECT_EQ(s.GetTolerance(), 0.0);
    EXPECT_EQ(s.GetA(), nullptr);
    EXPECT_EQ(s.GetD(), nullptr);
    EXPECT_EQ(s.GetZeros()->GetSize(), 0);
    EXPECT_TRUE(host.Messages().empty());
}

TEST(LinearSystemTest, OrderOutsideTheFormsIsMinusOne)
{
    LinearSystem s;
    double num[] = {1.0}, den[] = {2.0};
    ASSERT_EQ(s.SetTransferPolynoms(num, den, 0, 0), 1);
    EXPECT_EQ(s.GetOrder(0), 0);
    EXPECT_EQ(s.GetOrder(3), -1);
    EXPECT_EQ(s.GetOrder(-1), -1);
}

TEST(LinearSystemTest, ToleranceIsStoredWithoutRecomputing)
{
    LinearSystem s;
    double num[] = {0.0, 1.0}, den[] = {1.0, 2.0};
    ASSERT_EQ(s.SetTransferPolynoms(num, den, 1, 0), 1);
    CMatrix* a = s.GetA();
    s.SetTolerance(1e-7);
    EXPECT_EQ(s.GetTolerance(), 1e-7);
    EXPECT_EQ(s.GetA(), a);  // nothing was rebuilt
}

TEST(LinearSystemTest, InputAndOutputCountsAreOnlyStored)
{
    LinearSystem s;
    s.SetNrInputs(3);
    s.SetNrOutputs(2);
    EXPECT_EQ(s.GetNrInputs(), 3);
    EXPECT_EQ(s.GetNrOutputs(), 2);
    EXPECT_EQ(s.GetOrder(0), -1);
}

TEST(LinearSystemTest, DeletingADiscreteSystemFreesItsCounterpart)
{
    // Run under a leak checker this shows the counterpart being freed; here
    // it checks that a discrete system with counterpart is deleted cleanly.
    auto* s = new LinearSystem();
    double num[] = {0.0, 1.0}, den[] = {1.0, 1.0};
    ASSERT_EQ(s->SetTransferPolynoms(num, den, 1, 0), 1);
    ASSERT_EQ(s->SetSampleTime(0.1, c2dBilinear), 1);
    EXPECT_EQ(s->IsDiscrete(), 1);
    double lo = 0, hi = 0;
    s->DetermineFrequencyRange(lo, hi);  // answered by the counterpart
    EXPECT_LT(lo, hi);
    delete s;
}

}  // namespace
