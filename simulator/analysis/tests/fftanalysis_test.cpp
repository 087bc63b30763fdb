// The Fourier analysis of recorded curves against numpy on the same
// samples (testdata/fftanalysis/cases.txt, from generate.py), the windows
// against the classic routine itself when its shared library is at hand,
// closed forms (a sine of whole periods), and the sampling rules.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#include "simulator/analysis/fft.h"
#include "simulator/analysis/fftanalysis.h"
#include "kernel/tests/testdata.h"
#include "simulator/tests/testfiles.h"

#ifdef KORVEX_TEST_WITH_DK01MD
// Fortran calling convention: arguments go by address, and the length of the character argument
// follows by value at the end.
extern "C" void dk01md_(const char* type, const int* n, double* a, int* info, long typeLength);
#endif

namespace {

using namespace fftanalysis;
using V = std::vector<double>;

using testfiles::Numbers;

// The file holds a heading and the times, a heading and the values, then one case a line in three
// parts split by bars: six settings, the expected values and the expected phase.
TEST(FftAnalysisTest, MatchesNumpyReference)
{
    std::ifstream in(testdata::Folder("fftanalysis") / "cases.txt");
    ASSERT_TRUE(in) << "cases.txt";
    std::string line;
    // Each pair of reads keeps the second line; the first is a heading and is overwritten.
    std::getline(in, line);
    std::getline(in, line);
    const V t = Numbers(line);
    std::getline(in, line);
    std::getline(in, line);
    const V v = Numbers(line);
    ASSERT_EQ(t.size(), v.size());
    int cases = 0;
    while (std::getline(in, line)) {
        const std::size_t bar1 = line.find('|'), bar2 = line.rfind('|');
        const V head = Numbers(line.substr(0, bar1));
        const V want = Numbers(line.substr(bar1 + 1, bar2 - bar1 - 1));
        const V wantPhase = Numbers(line.substr(bar2 + 1));
        Settings s;
        s.n = 16;
        s.window = static_cast<int>(head[0]);
        s.subtractDc = static_cast<int>(head[1]);
        s.accurate = static_cast<int>(head[2]);
        s.output = static_cast<int>(head[3]);
        s.integrate = static_cast<int>(head[4]);
        s.sampleType = static_cast<int>(head[5]);
        V positions;
        // Resampling covers the whole run, while the first 16 samples span only t[0] to t[15]. A
        // wrong span would change dt and with it the amplitudes.
        double span = t.back() - t.front();
        if (s.sampleType == ResampleAll)
            ComputeResamplePositions(s.n, t.data(), t.size(), positions);
        else
            span = t[s.n - 1] - t[0];
        Result r;
        ASSERT_EQ(TransformCurve(s, v.data(), v.size(), positions, span, r), 1) << line;
        ASSERT_EQ(r.values.size(), want.size()) << line;
        ASSERT_EQ(r.phase.size(), wantPhase.size()) << line;
        // The tolerance is absolute for small values and relative for large ones.
        for (std::size_t i = 0; i < want.size(); ++i) EXPECT_NEAR(r.values[i], want[i], 1e-12 * (1 + std::fabs(want[i]))) << line << " @" << i;
        for (std::size_t i = 0; i < wantPhase.size(); ++i) EXPECT_NEAR(r.phase[i], wantPhase[i], 1e-9) << line << " @" << i;
        ++cases;
    }
    // Without the count, a file cut short after the two curves would pass with no case run.
    EXPECT_EQ(cases, 7);
}

// Five whole periods put the sine entirely into bin 5, where |X| = 2.5 * 64 / 2 = 80 and the
// spectrum gives 2 * 80 / 64 = 2.5. Both transform paths must agree on that.
TEST(FftAnalysisTest, WholePeriodSineGivesItsAmplitudeAtItsBin)
{
    for (int accurate : {0, 1}) {
        const unsigned n = 64;
        const double amplitude = 2.5, dt = 0.01;
        V x(n), times(n);
        for (unsigned j = 0; j < n; ++j) {
            times[j] = j * dt;
            x[j] = amplitude * std::sin(2 * std::numbers::pi * 5 * j / n);
        }
        Settings s;
        s.n = n;
        s.sampleType = FirstSamples;
        s.output = FrequencySpectrum;
        s.accurate = accurate;
        Result r;
        // The span runs from the first to the last sample, 63 * 0.01 = 0.63. The bins still count
        // N dt = 0.64, so bin 5 lies at 7.8125.
        ASSERT_EQ(TransformCurve(s, x.data(), n, {}, times[n - 1], r), 1);
        EXPECT_NEAR(r.values[4], amplitude, 1e-12);  // bin 5, DC left out
        EXPECT_NEAR(r.values[3], 0.0, 1e-12);
        // Bin 5 lies at 5 / (N dt).
        EXPECT_NEAR(Frequencies(s, times[n - 1])[4], 5.0 / (n * dt), 1e-12);
    }
}

TEST(FftAnalysisTest, OutputCountsAndFrequencies)
{
    // The four combinations of the two flags. Removing the mean drops the first bin and the
    // accurate path the last, so N = 8 gives 4, 5, 3 and 4 values.
    const struct {
        int dc, accurate;
        std::size_t count;
        double first;  // in bins
    } cases[] = {{1, 0, 4, 1}, {0, 0, 5, 0}, {1, 1, 3, 1}, {0, 1, 4, 0}};
    for (const auto& c : cases) {
        Settings s;
        s.n = 8;
        s.subtractDc = c.dc;
        s.accurate = c.accurate;
        EXPECT_EQ(OutputCount(s), c.count);
        const V f = Frequencies(s, 7.0);  // dt = 1: bins at k / 8
        EXPECT_DOUBLE_EQ(f[0], c.first / 8);
        s.radPerSec = 1;
        // The last value is bin 4 on the plain path and bin 3 on the accurate one.
        EXPECT_DOUBLE_EQ(Frequencies(s, 7.0).back(), 2 * std::numbers::pi * (c.first + c.count - 1) / 8);
    }
}

TEST(FftAnalysisTest, PhaseThroughMinus180Continues)
{
    // A delay of 0.75 samples: the phase falls linearly by 0.75 * 360 k / N
    // degrees and passes -180 without a jump.
    const unsigned n = 32;
    V x(n);
    // A pulse centred at 3.75 samples turns the phase by -42.1875 degrees a bin: -168.75 at bin 4
    // and -210.94 at bin 5, where atan2 alone would give 149.06. Bin 11 reaches about -464.
    for (unsigned j = 0; j < n; ++j) x[j] = std::exp(-0.5 * std::pow((j - 3.75) / 1.0, 2));
    Settings s;
    s.n = n;
    s.sampleType = FirstSamples;
    // With bin 0 kept, index k of the phase is bin k.
    s.subtractDc = 0;
    Result r;
    ASSERT_EQ(TransformCurve(s, x.data(), n, {}, n - 1.0, r), 1);
    for (std::size_t k = 0; k < 12; ++k) EXPECT_NEAR(r.phase[k], -3.75 * 360.0 * k / n, 0.5) << k;  // sampling blurs it a little
    EXPECT_LT(r.phase[11], -360.0);
}

TEST(FftAnalysisTest, SamplingRules)
{
    // The steps of 1.0005 and 0.9995 are within 0.1 % of the first step; below, 1.002 is not.
    const V even = {0, 1, 2, 3.0005, 4};
    EXPECT_EQ(IsEquidistant(even.data(), 5), 1);
    const V uneven = {0, 1, 2, 3.002, 4};
    EXPECT_EQ(IsEquidistant(uneven.data(), 5), 0);
    const V flat = {1, 1, 2};
    EXPECT_EQ(IsEquidistant(flat.data(), 3), 0);
    EXPECT_EQ(IsEquidistant(even.data(), 1), 0);
    V positions;
    // The five times asked for are 0, 1, 2, 3 and 4. Time 2 lies halfway through the long step
    // from 1 to 3, hence index 1.5.
    const V t = {0, 1, 3, 4};
    ComputeResamplePositions(5, t.data(), 4, positions);
    EXPECT_EQ(positions, (V{0, 1, 1.5, 2, 3}));
    const struct {
        std::size_t times;
        unsigned proposed;
    } proposals[] = {{1000, 512}, {512, 512}, {5, 4}, {2, 2}, {3, 4}, {9, 8}};
    for (const auto& p : proposals) EXPECT_EQ(ProposeSampleCount(p.times), p.proposed) << p.times;
    // The cap is applied before the doubling loop, which could not reach this value in 32 bits.
    EXPECT_EQ(RoundSampleCount(0xffffffffu), kMaxSamples);
    Settings s;
    s.n = 512;
    s.sampleType = FirstSamples;
    // FirstSamples uses the 1000 available samples, not s.n. The result, about 50.05, is below 100
    // and so keeps its fraction.
    EXPECT_DOUBLE_EQ(HighestFrequency(s, 1000, 9.99), 1000 / 9.99 * 0.5 > 100 ? 50.0 : 1000 / 9.99 * 0.5);
}

// The settings carry over from one check to the next, so n and the window are put back to valid
// values before another setting is tried.
TEST(FftAnalysisTest, RefusesWhatCannotBeAnalysed)
{
    const V x(8, 1.0);
    Result r;
    Settings s;
    s.sampleType = FirstSamples;
    s.n = 16;  // more than the run holds
    EXPECT_EQ(TransformCurve(s, x.data(), x.size(), {}, 1.0, r), 0);
    s.n = 6;  // no power of two
    EXPECT_EQ(TransformCurve(s, x.data(), x.size(), {}, 1.0, r), 0);
    s.n = 8;
    EXPECT_EQ(TransformCurve(s, x.data(), x.size(), {}, 0.0, r), 0);
    // NaN fails the finite test as well as the comparison with 0.
    EXPECT_EQ(TransformCurve(s, x.data(), x.size(), {}, NAN, r), 0);
    s.window = 7;
    EXPECT_EQ(TransformCurve(s, x.data(), x.size(), {}, 1.0, r), 0);
    s.window = NoWindow;
    s.sampleType = ResampleAll;  // positions missing
    EXPECT_EQ(TransformCurve(s, x.data(), x.size(), {}, 1.0, r), 0);
    EXPECT_EQ(TransformCurve(s, nullptr, 8, {}, 1.0, r), 0);
    // A single value would make the divisor n - 1 zero.
    double one = 1.0;
    EXPECT_EQ(ApplyAntiAliasWindow(&one, 1, Hann), 0);
}

// Checks the packed route, an 8-point transform and the split, against a direct 16-point transform
// of the same samples. The factor 1/2 belongs to the split's contract; TransformCurve multiplies
// it away.
TEST(FftAnalysisTest, SplitRealSpectrumGivesHalfTheSpectrum)
{
    const unsigned m = 8;
    V x(2 * m);
    for (unsigned j = 0; j < 2 * m; ++j) x[j] = std::cos(0.3 * j * j) + 0.1 * j;
    V er(m), ei(m), re(m), im(m), fr(2 * m), fi(2 * m);
    for (unsigned k = 0; k < m; ++k) {
        er[k] = x[2 * k];
        ei[k] = x[2 * k + 1];
    }
    ASSERT_EQ(fft(m, er.data(), ei.data(), re.data(), im.data()), 1);
    // Works in place, so re and im hold the packed transform before this call and half the
    // spectrum after it.
    SplitRealSpectrum(re.data(), im.data(), m);
    ASSERT_EQ(fft(2 * m, x.data(), nullptr, fr.data(), fi.data()), 1);
    for (unsigned k = 0; k < m; ++k) {
        EXPECT_NEAR(re[k], fr[k] / 2, 1e-12) << k;
        EXPECT_NEAR(im[k], fi[k] / 2, 1e-12) << k;
    }
}

TEST(FftAnalysisTest, WindowsMatchTheClassicRoutine)
{
#ifdef KORVEX_TEST_WITH_DK01MD
    for (int type : {Hamming, Hann, Quadratic}) {
        // Even and odd lengths move the point where the quadratic window changes formula: the
        // first half ends at index 3 for both 7 and 8, and at 16 for 33.
        for (int n : {2, 7, 8, 33}) {
            V ours(n), theirs(n);
            for (int i = 0; i < n; ++i) ours[i] = theirs[i] = 1.0 + 0.1 * i;
            ASSERT_EQ(ApplyAntiAliasWindow(ours.data(), n, type), 1);
            // Starts at a value other than 0, so the check below fails if the routine never sets
            // it.
            int info = -1;
            const char* letter = type == Hamming ? "M" : type == Hann ? "N" : "Q";
            dk01md_(letter, &n, theirs.data(), &info, 1);
            ASSERT_EQ(info, 0);
            for (int i = 0; i < n; ++i) EXPECT_NEAR(ours[i], theirs[i], 1e-14) << letter << n << " @" << i;
        }
    }
#else
    // Reported as skipped, so a build without the library does not count as a passed comparison.
    GTEST_SKIP() << "the routine's shared library is not installed";
#endif
}

}  // namespace
