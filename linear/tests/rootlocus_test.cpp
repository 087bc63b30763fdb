// Root locus: every recorded point is a root of den + K num at its gain,
// gains increase, the branches start at the open-loop poles, and the
// closed-form break-away of 1/((s + 1)(s + 2)) at -1.5.

#include <gtest/gtest.h>

#include <cmath>

#include "linear/linearsystem.h"
#include "platform/testhosts.h"
#include "testsupport.h"

using namespace lineartest;

namespace {

struct Locus {
    MyCArray<MyCArray<Complex*>*> branches;
    MyCArray<double> gains;
    MyCArray<double> crossings;
    LinearSystem* owner = nullptr;
    ~Locus()
    {
        if (owner) owner->ClearRootLocusArray(branches, gains, crossings);
    }
};

void SetTf(LinearSystem& s, Vec num, Vec den, int flag = 0)
{
    ASSERT_EQ(s.SetTransferPolynoms(num.data(), den.data(), static_cast<int>(den.size()) - 1, flag), 1);
}

// den(p) + K num(p) vanishes at every point at the gain stored with it.
void ExpectOnLocus(LinearSystem& s, Locus& l, double tol)
{
    const Vec num = Coefficients(s, true), den = Coefficients(s, false);
    const int points = l.branches.items[0]->GetSize();
    ASSERT_EQ(points, l.gains.GetSize());
    for (int b = 0; b < l.branches.GetSize(); ++b) {
        ASSERT_EQ(l.branches.items[b]->GetSize(), points);
        for (int k = 1; k < points; ++k) {
            const Complex* c = l.branches.items[b]->items[k];
            const Cplx p(c->re, c->im);
            const double K = l.gains.items[k];
            double scale = 0;
            for (std::size_t i = 0; i < den.size(); ++i)
                scale += (std::fabs(den[i]) + std::fabs(K * num[i])) * std::pow(std::abs(p), den.size() - 1 - i);
            const Cplx r = Polyval(den, p) + K * Polyval(num, p);
            EXPECT_LE(std::abs(r), tol * scale) << "branch " << b << " point " << k << " K " << K << " p " << p;
        }
    }
    for (int k = 1; k < points; ++k) EXPECT_GT(l.gains.items[k], l.gains.items[k - 1]);
}

TEST(RootLocusTest, TwoRealPolesBreakAwayAtMinusOneAndAHalf)
{
    platform::RecordingMessageHost host;
    LinearSystem s;
    SetTf(s, {0, 0, 1}, {1, 3, 2});
    Locus l;
    l.owner = &s;
    ASSERT_EQ(s.CalculateRootLocus(l.branches, l.gains, l.crossings), 1);
    ASSERT_EQ(l.branches.GetSize(), 2);
    EXPECT_EQ(l.gains.items[0], 0.0);
    EXPECT_TRUE(SameRoots({Cplx(l.branches.items[0]->items[0]->re, l.branches.items[0]->items[0]->im),
                           Cplx(l.branches.items[1]->items[0]->re, l.branches.items[1]->items[0]->im)},
                          {-1.0, -2.0}, 0));
    EXPECT_EQ(l.branches.items[0]->growBy, 1024);
    ExpectOnLocus(s, l, 1e-9);
    // Both branches leave the real axis near -1.5 and then run parallel to
    // the imaginary axis.
    ASSERT_EQ(l.crossings.GetSize(), 2);
    EXPECT_NEAR(l.crossings.items[0], -1.5, 0.05);
    EXPECT_NEAR(l.crossings.items[1], -1.5, 0.05);
    const Complex* last = l.branches.items[0]->items[l.branches.items[0]->GetSize() - 1];
    EXPECT_NEAR(last->re, -1.5, 1e-6);
    EXPECT_GT(std::fabs(last->im), 10.0);
    // The trace ends through the straight counter once K has passed 1000.
    EXPECT_GT(l.gains.items[l.gains.GetSize() - 1], 1000.0);
    EXPECT_LT(l.gains.GetSize(), 1000);
    EXPECT_TRUE(host.Messages().empty());
}

TEST(RootLocusTest, PointsLieOnTheLocus)
{
    struct Case {
        Vec num, den;
    };
    const Case cases[] = {
        {{0, 0, 1, 3}, {1, 4, 5, 2}},          // a zero at -3
        {{0, 0, 2, 2}, {1, 2, 5, 0}},          // pole at the origin and a complex pair
        {{0, 0, 0, 5}, {1, 6, 11, 6}},         // three poles, asymptotes at +-60 degrees
        {{0, 1, -1}, {1, 3, 2}},               // a right-half-plane zero
        {{0, 0, 1}, {1, 0.2, 1}},              // a lightly damped pair: the first step is not dK
    };
    for (const Case& c : cases) {
        LinearSystem s;
        SetTf(s, c.num, c.den);
        Locus l;
        l.owner = &s;
        ASSERT_EQ(s.CalculateRootLocus(l.branches, l.gains, l.crossings), 1);
        EXPECT_EQ(l.branches.GetSize(), s.GetNrPoles());
        ExpectOnLocus(s, l, 1e-8);
        EXPECT_GT(l.gains.GetSize(), 10);
    }
}

TEST(RootLocusTest, AllRootsAtTheOrigin)
{
    LinearSystem s;
    SetTf(s, {0, 0, 1}, {1, 0, 0});
    Locus l;
    l.owner = &s;
    ASSERT_EQ(s.CalculateRootLocus(l.branches, l.gains, l.crossings), 1);
    ASSERT_EQ(l.branches.GetSize(), 2);
    ExpectOnLocus(s, l, 1e-9);
    // s^2 + K: the branches run up and down the imaginary axis.
    const Complex* last = l.branches.items[0]->items[l.branches.items[0]->GetSize() - 1];
    EXPECT_NEAR(last->re, 0.0, 1e-6 * std::fabs(last->im));
    EXPECT_NEAR(std::fabs(last->im), std::sqrt(l.gains.items[l.gains.GetSize() - 1]), 1e-6 * std::fabs(last->im));
}

TEST(RootLocusTest, SystemWithoutPoles)
{
    LinearSystem s;
    SetTf(s, {2}, {1});
    Locus l;
    l.owner = &s;
    EXPECT_EQ(s.CalculateRootLocus(l.branches, l.gains, l.crossings), 0);
    EXPECT_EQ(l.branches.GetSize(), 0);
}

TEST(RootLocusTest, SecondCallReplacesBranchesButAppendsGains)
{
    LinearSystem s;
    SetTf(s, {0, 0, 1}, {1, 3, 2});
    Locus l;
    l.owner = &s;
    ASSERT_EQ(s.CalculateRootLocus(l.branches, l.gains, l.crossings), 1);
    const int points = l.branches.items[0]->GetSize();
    const int gains = l.gains.GetSize();
    const int crossings = l.crossings.GetSize();
    ASSERT_EQ(s.CalculateRootLocus(l.branches, l.gains, l.crossings), 1);
    EXPECT_EQ(l.branches.GetSize(), 2);
    EXPECT_EQ(l.branches.items[0]->GetSize(), points);
    EXPECT_EQ(l.gains.GetSize(), 2 * gains);
    EXPECT_EQ(l.crossings.GetSize(), 2 * crossings);
    ASSERT_EQ(s.ClearRootLocusArray(l.branches, l.gains, l.crossings), 1);
    EXPECT_EQ(l.branches.GetSize(), 0);
    EXPECT_EQ(l.gains.GetSize(), 0);
    EXPECT_EQ(l.crossings.GetSize(), 0);
}

TEST(RootLocusTest, CommonFactorKeptInTheTransferFunction)
{
    // (s + 1)/((s + 1)(s + 2)) set without cancelling: the minimal system
    // has the one pole -2, and the locus is the single branch -2 - K.
    LinearSystem s;
    SetTf(s, {0, 1, 1}, {1, 3, 2});
    ASSERT_EQ(s.GetNrPoles(), 1);
    Locus l;
    l.owner = &s;
    ASSERT_EQ(s.CalculateRootLocus(l.branches, l.gains, l.crossings), 1);
    ASSERT_EQ(l.branches.GetSize(), 1);
    const MyCArray<Complex*>& pts = *l.branches.items[0];
    EXPECT_GT(pts.GetSize(), 5);
    for (int k = 2; k < pts.GetSize(); ++k) {
        EXPECT_NEAR(pts.items[k]->re, -2.0 - l.gains.items[k], 1e-8 * (2 + l.gains.items[k]));
        EXPECT_EQ(pts.items[k]->im, 0.0);
    }
    EXPECT_EQ(l.crossings.GetSize(), 0);
}

}  // namespace
