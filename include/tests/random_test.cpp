#include "random.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/crand.h"

namespace {

// Values after Reset(1), from testdata/reference/random_reference.py (an
// independent re-implementation; run it to regenerate).
const double kUniformAfterReset1[] = {
    0.09196489075755929, 0.7564104859514211, 0.5297001933351626, 0.9304364947278223,
    0.3835020774898595,  0.6539189622988547, 0.06684223751856118, 0.7226604007755687,
    0.6711493840772423,  0.3834156507548949,
};
const double kNormalAfterReset1[] = {
    -0.17227992407322446, 0.18711744825407453, 1.6154398490064397, -0.17677403897718916,
    0.6531446746580181,   -0.546363796254919,  0.19414577283680468, 0.9257091099496337,
    1.2043207899010369,   1.5305548392142625,
};

TEST(RandomTest, MinimalStandardStep)
{
    // Published check of the generator x <- 16807 x mod (2^31 - 1): from 1,
    // the 10000th value is 1043618065. Computed here in plain 64-bit
    // arithmetic, then through the generator's own state.
    std::int64_t x = 1;
    for (int i = 0; i < 10000; ++i) x = 16807 * x % 2147483647;
    EXPECT_EQ(x, 1043618065);

    // Reset(1) starts from 1 and takes 40 steps to fill the table and one
    // for the dropped draw; every further draw is one step.
    Random r;
    r.Reset(1);
    for (int i = 41; i < 10000; ++i) r.Next();
    EXPECT_EQ(r.state, 1043618065);
}

TEST(RandomTest, SequenceAfterReset1MatchesReference)
{
    Random r;
    r.Reset(1);
    for (double expected : kUniformAfterReset1) EXPECT_EQ(r.Next(), expected);

    // Reset(1) after drawing restarts the same sequence.
    r.Reset(1);
    for (double expected : kUniformAfterReset1) EXPECT_EQ(r.Next(), expected);
}

TEST(RandomTest, GaussSequenceAfterReset1MatchesReference)
{
    Gauss g;
    g.Reset(1);
    for (double expected : kNormalAfterReset1) EXPECT_DOUBLE_EQ(g.Next(), expected);
}

TEST(RandomTest, NextIsVirtual)
{
    std::unique_ptr<Random> p = std::make_unique<Gauss>();
    p->Reset(1);
    EXPECT_DOUBLE_EQ(p->Next(), kNormalAfterReset1[0]);
}

TEST(RandomTest, SameSeedGivesSameSequence)
{
    for (unsigned seed : {1u, 42u, 123456u}) {
        platform::srand(seed);
        Random a;
        a.Reset(0);
        platform::srand(seed);
        Random b;
        b.Reset(0);
        for (int i = 0; i < 1000; ++i) ASSERT_EQ(a.Next(), b.Next()) << "seed " << seed;

        platform::srand(seed);
        Gauss c;
        c.Reset(0);
        platform::srand(seed);
        Gauss d;
        d.Reset(0);
        for (int i = 0; i < 1000; ++i) ASSERT_EQ(c.Next(), d.Next()) << "seed " << seed;
    }
    // Different seeds give different sequences.
    platform::srand(1);
    Random a;
    a.Reset(0);
    platform::srand(2);
    Random b;
    b.Reset(0);
    EXPECT_NE(a.Next(), b.Next());
}

TEST(RandomTest, SeedZeroStartsFromOne)
{
    // Find a seed whose first platform::rand() value is 0.
    unsigned seed = 0;
    for (;; ++seed) {
        platform::srand(seed);
        if (platform::rand() == 0) break;
        ASSERT_LT(seed, 10000000u);
    }
    platform::srand(seed);
    Random r;
    r.Reset(0);
    for (double expected : kUniformAfterReset1) EXPECT_EQ(r.Next(), expected);
}

TEST(RandomTest, BoundsAndCap)
{
    Random r;
    r.Reset(1);
    double lo = 1.0, hi = 0.0;
    for (int i = 0; i < 1000000; ++i) {
        double u = r.Next();
        ASSERT_GT(u, 0.0);
        ASSERT_LE(u, 0.99999988);
        lo = std::min(lo, u);
        hi = std::max(hi, u);
    }
    EXPECT_LT(lo, 1e-5);
    EXPECT_GT(hi, 1.0 - 1e-5);

    // The largest table value, 2^31 - 2, would give 1 - 4.7e-10: capped.
    for (int j = 0; j < 32; ++j) r.table[j] = 2147483646;
    EXPECT_EQ(r.Next(), 0.99999988);
    // The smallest, 1, gives the scale itself.
    for (int j = 0; j < 32; ++j) r.table[j] = 1;
    EXPECT_EQ(r.Next(), 1.0 / 2147483647.0);
}

TEST(RandomTest, UniformMoments)
{
    Random r;
    r.Reset(1);
    const int n = 200000;
    double sum = 0.0, sum2 = 0.0;
    for (int i = 0; i < n; ++i) {
        double u = r.Next();
        sum += u;
        sum2 += u * u;
    }
    double mean = sum / n;
    double variance = sum2 / n - mean * mean;
    // Five standard errors: sqrt(1/12 / n) = 6.5e-4 for the mean,
    // sqrt((1/80 - 1/144) / n) = 1.7e-4 for the variance.
    EXPECT_NEAR(mean, 0.5, 3.3e-3);
    EXPECT_NEAR(variance, 1.0 / 12.0, 8.5e-4);
}

TEST(RandomTest, NormalMoments)
{
    Gauss g;
    g.Reset(1);
    const int n = 200000;
    double sum = 0.0, sum2 = 0.0;
    int within1 = 0;
    for (int i = 0; i < n; ++i) {
        double x = g.Next();
        sum += x;
        sum2 += x * x;
        if (std::fabs(x) < 1.0) ++within1;
    }
    double mean = sum / n;
    double variance = sum2 / n - mean * mean;
    // Five standard errors: 1/sqrt(n) = 2.2e-3 for the mean, sqrt(2/n) =
    // 3.2e-3 for the variance, sqrt(p(1-p)/n) = 1.0e-3 for P(|x| < 1).
    EXPECT_NEAR(mean, 0.0, 1.2e-2);
    EXPECT_NEAR(variance, 1.0, 1.6e-2);
    EXPECT_NEAR(static_cast<double>(within1) / n, 0.6826894921370859, 5.3e-3);
}

TEST(RandomTest, GaussAlternatesPairAndSpare)
{
    Gauss g;
    g.Reset(1);
    // Reset drew one deviate of a pair; its partner is kept.
    EXPECT_EQ(g.haveSpare, 1);
    for (int i = 0; i < 6; ++i) {
        double kept = g.spare;
        EXPECT_EQ(g.Next(), kept);  // the kept deviate comes first
        EXPECT_EQ(g.haveSpare, 0);
        g.Next();  // then a new pair
        EXPECT_EQ(g.haveSpare, 1);
    }
}

TEST(RandomTest, GaussResetKeepsTheUniformSequence)
{
    // Reset(1) on a Gauss renews only the spare: the uniform draws go on
    // from where they were (a Random's Reset(1) would restart them).
    Gauss g;
    g.Reset(1);
    for (int i = 0; i < 5; ++i) g.Next();

    // A Random that carries on the same uniform sequence.
    Random r;
    r.state = g.state;
    r.lastOutput = g.lastOutput;
    for (int j = 0; j < 32; ++j) r.table[j] = g.table[j];

    g.Reset(1);
    EXPECT_EQ(g.haveSpare, 1);
    double x, y, rr;
    do {
        x = 2.0 * r.Next() - 1.0;
        y = 2.0 * r.Next() - 1.0;
        rr = x * x + y * y;
    } while (rr >= 1.0 || rr == 0.0);
    double f = std::sqrt(-2.0 * std::log(rr) / rr);
    EXPECT_DOUBLE_EQ(g.spare, x * f);
    EXPECT_EQ(g.state, r.state);
    EXPECT_EQ(g.lastOutput, r.lastOutput);
}

}  // namespace
