// The mixed-radix FFT against a plain O(n^2) DFT in long double for every
// length up to 1024 and the primes up to 37, the factor tables, closed
// forms, and the refused lengths.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <random>
#include <thread>
#include <vector>

#include "simulator/analysis/fft.h"

namespace {

using V = std::vector<double>;

// The reference: the sum written out, in long double. The outputs are cleared first, so they must
// be other vectors than the inputs, and re and im must have equal length.
void NaiveDft(const V& re, const V& im, V& outRe, V& outIm)
{
    const std::size_t n = re.size();
    outRe.assign(n, 0.0);
    outIm.assign(n, 0.0);
    const long double pi = 3.141592653589793238462643383279502884L;
    std::vector<long double> cs(n), sn(n);
    for (std::size_t m = 0; m < n; ++m) {
        // The product starts with the long double pi, so m is converted before it is multiplied
        // and the long double cos and sin are used.
        cs[m] = std::cos(-2 * pi * m / n);
        sn[m] = std::sin(-2 * pi * m / n);
    }
    for (std::size_t k = 0; k < n; ++k) {
        long double sr = 0, si = 0;
        std::size_t m = 0;  // (j k) mod n
        for (std::size_t j = 0; j < n; ++j) {
            sr += re[j] * cs[m] - im[j] * sn[m];
            si += re[j] * sn[m] + im[j] * cs[m];
            // Both m and k are below n, so one subtraction brings the index back into the table.
            // For n = 8 and k = 3 it runs 0, 3, 6, 1.
            m += k;
            if (m >= n) m -= n;
        }
        outRe[k] = static_cast<double>(sr);
        outIm[k] = static_cast<double>(si);
    }
}

// Largest deviation from the plain DFT, relative to the largest output.
double Deviation(unsigned n, std::mt19937& gen)
{
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    V re(n), im(n);
    for (unsigned i = 0; i < n; ++i) {
        re[i] = u(gen);
        im[i] = u(gen);
    }
    V fr(n), fi(n), nr, ni;
    // EXPECT and not ASSERT, because googletest's ASSERT macros need a function that returns void.
    EXPECT_EQ(fft(n, re.data(), im.data(), fr.data(), fi.data()), 1) << n;
    NaiveDft(re, im, nr, ni);
    // The tiny starting peak keeps the quotient defined when the outputs are all zero.
    double worst = 0, peak = 1e-300;
    for (unsigned k = 0; k < n; ++k) {
        worst = std::max(worst, std::hypot(fr[k] - nr[k], fi[k] - ni[k]));
        peak = std::max(peak, std::hypot(nr[k], ni[k]));
    }
    return worst / peak;
}

TEST(FftTest, EveryLengthUpTo1024MatchesThePlainDft)
{
    // The fixed seed makes a failure repeatable. One generator runs through all lengths, so the
    // data for a length depends on those tested before it.
    std::mt19937 gen(12345);
    for (unsigned n = 1; n <= 1024; ++n) {
        int factors[kFftMaxFactors];
        // Length 1 is not skipped here, as its table holds the single factor 1.
        if (FftFactors(n, factors) == 0) continue;  // a prime factor above 37
        EXPECT_LT(Deviation(n, gen), 1e-13) << "n = " << n;
    }
}

// The products make a general butterfly work together with other passes: 37 * 37 repeats the
// largest prime allowed, and 7770 mixes small factors with it.
TEST(FftTest, PrimesUpTo37AndTheirProducts)
{
    std::mt19937 gen(99);
    for (unsigned n : {7u, 11u, 13u, 17u, 19u, 23u, 29u, 31u, 37u, 37u * 37u, 7u * 11u * 13u, 2u * 3u * 5u * 7u * 37u})
        EXPECT_LT(Deviation(n, gen), 1e-13) << "n = " << n;
}

TEST(FftTest, LargePowersOfTwo)
{
    std::mt19937 gen(5);
    // Against the DFT at a few bins only.
    for (unsigned n : {4096u, 65536u}) {
        std::uniform_real_distribution<double> u(-1.0, 1.0);
        V re(n), im(n), fr(n), fi(n);
        for (unsigned i = 0; i < n; ++i) {
            re[i] = u(gen);
            im[i] = u(gen);
        }
        ASSERT_EQ(fft(n, re.data(), im.data(), fr.data(), fi.data()), 1);
        // All bins of the 65536-point transform would take over four billion terms. The chosen
        // ones include both ends and the middle.
        for (unsigned k : {0u, 1u, 7u, n / 3, n / 2, n - 1}) {
            long double sr = 0, si = 0;
            const long double pi = 3.141592653589793238462643383279502884L;
            for (unsigned j = 0; j < n; ++j) {
                // Reducing j k modulo n first keeps the angle within one turn, where cos and sin
                // keep their precision: j = k = n - 1 becomes 1.
                const long double a = -2 * pi * static_cast<long double>((static_cast<unsigned long long>(j) * k) % n) / n;
                sr += re[j] * std::cos(a) - im[j] * std::sin(a);
                si += re[j] * std::sin(a) + im[j] * std::cos(a);
            }
            // Sums of n random terms grow like the root of n, and the tolerance follows: 6.4e-9
            // for 4096 and 2.56e-8 for 65536.
            EXPECT_NEAR(fr[k], static_cast<double>(sr), 1e-10 * std::sqrt(n));
            EXPECT_NEAR(fi[k], static_cast<double>(si), 1e-10 * std::sqrt(n));
        }
    }
}

// Checks all bins, for long chains of one radix (2187 = 3^7) as well as mixed lengths (2000 = 2^4
// * 5^3, 2738 = 2 * 37^2).
TEST(FftTest, LengthsAboveAThousandMatchThePlainDft)
{
    std::mt19937 gen(321);
    for (unsigned n : {2187u, 2000u, 37u * 37u * 2u, 4096u})
        EXPECT_LT(Deviation(n, gen), 1e-13) << "n = " << n;
}

// The tables kept per length are shared by threads and outlived by callers:
// many threads cycling through more lengths than are kept give the same bits
// as one thread alone.
TEST(FftTest, ThreadsAndManyLengthsGiveTheSameBits)
{
    const std::vector<unsigned> lengths = {64, 100, 243, 77, 1000, 4096, 37, 640, 2 * 37 * 5, 3125, 8, 49, 600};
    // Filled completely before the first thread starts and only read afterwards, so the threads
    // need no lock for them.
    std::vector<V> input, expectedRe, expectedIm;
    for (unsigned n : lengths) {
        V re(n), fr(n), fi(n);
        for (unsigned i = 0; i < n; ++i) re[i] = std::sin(0.7 * i) + 0.01 * i;
        EXPECT_EQ(fft(n, re.data(), nullptr, fr.data(), fi.data()), 1);
        input.push_back(re);
        expectedRe.push_back(fr);
        expectedIm.push_back(fi);
    }
    // One counter for each thread; no two threads write the same element.
    std::vector<int> mismatches(8, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&, t] {
            for (int round = 0; round < 20; ++round)
                for (std::size_t k = 0; k < lengths.size(); ++k) {
                    // Thread t begins t places into the list, so the eight threads start on eight
                    // different lengths and meet the 13 lengths in shifted order.
                    const std::size_t i = (k + static_cast<std::size_t>(t)) % lengths.size();
                    const unsigned n = lengths[i];
                    V fr(n), fi(n);
                    if (fft(n, input[i].data(), nullptr, fr.data(), fi.data()) != 1 || fr != expectedRe[i] ||
                        fi != expectedIm[i])
                        ++mismatches[static_cast<std::size_t>(t)];
                }
        });
    // The threads hold references to the local vectors, so they must have ended before the
    // counters are read and the vectors go away.
    for (std::thread& t : threads) t.join();
    EXPECT_EQ(mismatches, std::vector<int>(8, 0));
}

// The factors are listed in pass order; an empty list stands for a length that FftFactors refuses.
struct FactorCase {
    unsigned n;
    std::vector<int> factors;
};

// Googletest finds this by argument-dependent lookup, so it has to stay in the namespace of
// FactorCase. It makes a failing case show its length.
void PrintTo(const FactorCase& c, std::ostream* os) { *os << "n = " << c.n; }

class FftFactorTable : public ::testing::TestWithParam<FactorCase> {};

TEST_P(FftFactorTable, Order)
{
    int f[kFftMaxFactors];
    const int count = FftFactors(GetParam().n, f);
    // A count of 0 gives an empty range, so the unset array is not read for refused lengths.
    EXPECT_EQ(std::vector<int>(f, f + count), GetParam().factors);
}

// The order is part of the expectation: 30 must come as 3 then 10, and 77 as 11 then 7. Length 1
// gives {1}, which tells it apart from the refused 0 and 41.
INSTANTIATE_TEST_SUITE_P(Cases, FftFactorTable,
                         ::testing::Values(FactorCase{1, {1}}, FactorCase{8, {8}}, FactorCase{16, {4, 4}},
                                           FactorCase{1024, {4, 4, 8, 8}}, FactorCase{30, {3, 10}},
                                           FactorCase{2, {2}}, FactorCase{100, {10, 10}},
                                           FactorCase{77, {11, 7}}, FactorCase{74, {37, 2}},
                                           FactorCase{41, {}}, FactorCase{0, {}}));

// Expected values known by hand, independent of NaiveDft. These inputs transform alike with either
// sign of the exponent, so the sign is left to the comparisons with the DFT.
TEST(FftTest, ClosedForms)
{
    const unsigned n = 12;
    V re(n, 0.0), im(n, 0.0), fr(n), fi(n);
    re[0] = 1;  // an impulse: all ones
    ASSERT_EQ(fft(n, re.data(), im.data(), fr.data(), fi.data()), 1);
    for (unsigned k = 0; k < n; ++k) {
        EXPECT_NEAR(fr[k], 1.0, 1e-15);
        EXPECT_NEAR(fi[k], 0.0, 1e-15);
    }
    V c(n, 2.5);  // a constant: n times it at bin 0
    ASSERT_EQ(fft(n, c.data(), nullptr, fr.data(), fi.data()), 1);
    EXPECT_NEAR(fr[0], 30.0, 1e-13);
    for (unsigned k = 1; k < n; ++k) EXPECT_NEAR(std::hypot(fr[k], fi[k]), 0.0, 1e-13);
    // A cosine of 3 periods: n/2 at bins 3 and n - 3.
    for (unsigned j = 0; j < n; ++j) c[j] = std::cos(2 * 3.14159265358979323846 * 3 * j / n);
    ASSERT_EQ(fft(n, c.data(), nullptr, fr.data(), fi.data()), 1);
    EXPECT_NEAR(fr[3], 6.0, 1e-13);
    EXPECT_NEAR(fr[9], 6.0, 1e-13);
}

TEST(FftTest, SingleSampleIsUnchanged)
{
    double re = 3.5, im = -1.25, fr = 0, fi = 0;
    ASSERT_EQ(fft(1, &re, &im, &fr, &fi), 1);
    // Exact equality is meant: a single term is multiplied by exp(0) = 1 and nothing is summed.
    EXPECT_EQ(fr, 3.5);
    EXPECT_EQ(fi, -1.25);
}

TEST(FftTest, MissingImaginaryPartCountsAsZero)
{
    const unsigned n = 40;
    V re(n), zero(n, 0.0), a(n), b(n), c(n), d(n);
    for (unsigned i = 0; i < n; ++i) re[i] = std::sin(0.3 * i) + 0.1 * i;
    ASSERT_EQ(fft(n, re.data(), nullptr, a.data(), b.data()), 1);
    ASSERT_EQ(fft(n, re.data(), zero.data(), c.data(), d.data()), 1);
    // Compared without a tolerance, so the path without im must round exactly like the one given
    // zeros.
    EXPECT_EQ(a, c);
    EXPECT_EQ(b, d);
}

TEST(FftTest, RefusedLengths)
{
    // 41 is the smallest prime above the limit, and the arrays are long enough for it.
    double x[41] = {0}, y[41], z[41];
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(fft(0, x, x, y, z), 0);
    EXPECT_EQ(fft(41, x, x, y, z), 0);
    // One capture holds the output of both calls, so each message is searched for within it.
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("Error in fft():  NumSamples=0 is not power of two\n"), std::string::npos);
    EXPECT_NE(err.find("\nPrime factor of FFT length too large :     41"), std::string::npos);
}

// Leaves out each required array in turn. The imaginary input is not among them, since null is
// allowed there.
TEST(FftTest, MissingArraysAreRefused)
{
    double x[4] = {1, 2, 3, 4}, y[4], z[4];
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(fft(4, nullptr, x, y, z), 0);
    EXPECT_EQ(fft(4, x, x, nullptr, z), 0);
    EXPECT_EQ(fft(4, x, x, y, nullptr), 0);
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("Error in fft():  missing input or output array\n"), std::string::npos);
}

}  // namespace
