// Frequency responses and their markers: margins of K/(s(s+1)(s+2))
// against the closed forms (phase crossover at sqrt(2) rad/s with gain
// margin 6/K; the gain crossover from the cubic w^3 + 5w^2 + 4w = K^2), the
// resonance peak of a second-order system, phase windows, and the
// frequency data files.

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <numbers>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "linear/linearsystem.h"
#include "simulator/linearsystems/frequencyresponse.h"
#include "simulator/linearsystems/margins.h"

namespace {

using namespace linearsystems;
constexpr double kPi = std::numbers::pi;

struct Recorder : MarkerSink {
    struct Marker {
        char kind;
        double value, frequency;
    };
    std::vector<Marker> markers;
    void AddGainMarginMarker(double g, double, double, double f) override { markers.push_back({'g', g, f}); }
    void AddPhaseMarginMarker(double m, double, double, double, double, double f) override
    {
        markers.push_back({'p', m, f});
    }
    void AddModulusMarginMarker(double v, double, double, double, double, double f) override
    {
        markers.push_back({'m', v, f});
    }
    void AddPeakMarker(double a, double, double f) override { markers.push_back({'k', a, f}); }
    std::vector<Marker> Of(char kind) const
    {
        std::vector<Marker> out;
        for (const auto& m : markers)
            if (m.kind == kind) out.push_back(m);
        return out;
    }
};

TEST(MarginsTest, ThirdOrderLoopAgainstClosedForms)
{
    const double k = 2.0;
    LinearSystem system;
    double num[] = {0, 0, 0, k}, den[] = {1, 3, 2, 0};
    ASSERT_EQ(system.SetTransferPolynoms(num, den, 3, 0), 1);
    Units units;  // rad/s, dB, degrees
    FrequencyResponse r;
    ASSERT_EQ(CalculateFrequencyResponse(system, -2, 2, units, r), 1);
    ASSERT_EQ(r.frequency.size(), 10000u);
    Recorder sink;
    AddMarkers(r, units, MarkerFlags{}, sink);
    const auto gains = sink.Of('g');
    ASSERT_EQ(gains.size(), 1u);
    EXPECT_NEAR(gains[0].value, 6 / k, 1e-4);
    EXPECT_NEAR(gains[0].frequency, std::sqrt(2.0), 1e-4);
    // Gain crossover: |G(jw)| = 1 with w = omega^2 a root of the cubic.
    double lo = 0, hi = 10;
    for (int i = 0; i < 200; ++i) {
        const double w = (lo + hi) / 2;
        (w * w * w + 5 * w * w + 4 * w - k * k > 0 ? hi : lo) = w;
    }
    const double wc = std::sqrt(lo);
    const double pm = 90 - (std::atan(wc) + std::atan(wc / 2)) * 180 / kPi;
    const auto phases = sink.Of('p');
    ASSERT_EQ(phases.size(), 1u);
    EXPECT_NEAR(phases[0].value, pm, 1e-3);
    EXPECT_NEAR(phases[0].frequency, wc, 1e-4);
    EXPECT_EQ(sink.Of('m').size(), 1u);
    EXPECT_EQ(sink.Of('k').size(), 1u);
}

TEST(MarginsTest, ResonancePeakOfSecondOrderSystem)
{
    const double zeta = 0.1;
    LinearSystem system;
    double num[] = {0, 0, 1}, den[] = {1, 2 * zeta, 1};
    ASSERT_EQ(system.SetTransferPolynoms(num, den, 2, 0), 1);
    Units units;
    units.decibels = 0;
    FrequencyResponse r;
    ASSERT_EQ(CalculateFrequencyResponse(system, -1, 1, units, r), 1);
    Recorder sink;
    AddMarkers(r, units, MarkerFlags{0, 0, 1}, sink);
    ASSERT_EQ(sink.markers.size(), 1u);
    EXPECT_NEAR(sink.markers[0].value, 1 / (2 * zeta * std::sqrt(1 - zeta * zeta)), 1e-5);
    EXPECT_NEAR(sink.markers[0].frequency, std::sqrt(1 - 2 * zeta * zeta), 2e-3);
}

TEST(MarginsTest, NoCrossingsNoMarkersAndExactHits)
{
    Units units;
    FrequencyResponse r;
    // Magnitude below 1 and no negative real-axis crossing; then a sample
    // exactly at -1 and a real-axis crossing exactly at a sample.
    r.frequency = {1, 2, 3};
    r.re = {0.5, 0.3, 0.1};
    r.im = {-0.1, -0.2, -0.1};
    FillAmplitudePhase(r, units);
    Recorder sink;
    AddMarkers(r, units, MarkerFlags{1, 0, 0}, sink);
    EXPECT_TRUE(sink.markers.empty());
    r.frequency = {1, 2, 3};
    r.re = {-1, -0.5, -0.2};
    r.im = {0, 0.2, 0.3};
    units.radPerSec = 0;
    FillAmplitudePhase(r, units);
    AddMarkers(r, units, MarkerFlags{1, 1, 0}, sink);
    const auto gains = sink.Of('g');
    ASSERT_EQ(gains.size(), 1u);
    EXPECT_EQ(gains[0].value, 1.0);
    EXPECT_EQ(gains[0].frequency, 1.0);
    EXPECT_TRUE(sink.Of('m').empty());
}

TEST(MarginsTest, PhaseWindowShiftsByWholeTurnsAndCountsPoints)
{
    const struct {
        double pmin, pmax, first;
    } cases[] = {{-540, -360, -370}, {-900, -720, -730}, {-180, 180, -10}};
    for (const auto& c : cases) {
        FrequencyResponse r;
        r.frequency = {1, 2};
        r.re = {std::cos(-10 * kPi / 180), std::cos(-20 * kPi / 180)};
        r.im = {std::sin(-10 * kPi / 180), std::sin(-20 * kPi / 180)};
        FillAmplitudePhase(r, Units{}, true, c.pmin * kPi / 180, c.pmax * kPi / 180);
        EXPECT_NEAR(r.phase[0], c.first, 1e-9) << c.pmin;
        EXPECT_NEAR(r.phase[1], c.first - 10, 1e-9) << c.pmin;
    }
    EXPECT_EQ(FrequencyPointCount(-2, 2), 10000);
    EXPECT_EQ(FrequencyPointCount(-3, 3), 6001);
    // A zero amplitude in dB stays far below the rest, whatever came before.
    FrequencyResponse z;
    z.frequency = {1, 2};
    z.re = {2, 0};
    z.im = {0, 0};
    FillAmplitudePhase(z, Units{});
    EXPECT_EQ(z.amplitude[1], kZeroAmplitudeDb);
}

TEST(MarginsTest, FrequencyDataFiles)
{
    const std::string path = ::testing::TempDir() + "freqdata_" + std::to_string(::getpid()) + ".txt";
    std::ofstream(path) << "0 1 0\r\n10 2 3.14159\r\n20 1 -1.5\r\nnot a number\r\n30 1 1\r\n";
    FrequencyResponse r;
    ASSERT_EQ(LoadFreqGainPhase(path, Units{0, 0, 0}, r), 1);
    ASSERT_EQ(r.frequency.size(), 2u);
    EXPECT_EQ(r.frequency[0], 10);
    EXPECT_NEAR(r.re[0], -2, 1e-5);
    EXPECT_NEAR(r.im[0], 0, 1e-5);
    EXPECT_EQ(r.amplitude[0], 2);
    EXPECT_EQ(r.phase[0], 3.14159);
    // In dB and degrees, as the computed response beside it.
    ASSERT_EQ(LoadFreqGainPhase(path, Units{}, r), 1);
    EXPECT_NEAR(r.amplitude[0], 20 * std::log10(2.0), 1e-12);
    EXPECT_NEAR(r.phase[1], -1.5 * 180 / kPi, 1e-12);
    std::ofstream(path) << "1 -1 0.001\n2 -1 -0.001\n";
    Units units;
    ASSERT_EQ(LoadFreqRealImag(path, units, r), 1);
    EXPECT_EQ(r.frequency[1], 2);  // as read
    EXPECT_NEAR(r.phase[1] - r.phase[0], 2 * 0.001 * 180 / kPi, 1e-6);  // unwrapped through 180
    EXPECT_NEAR(r.amplitude[0], 0, 1e-5);
    std::remove(path.c_str());
    EXPECT_EQ(LoadFreqGainPhase(path, units, r), 0);
    EXPECT_TRUE(r.frequency.empty());
}

// A file that gives no point is no frequency data, and a pipe is not read
// (it would wait for a writer for ever): 0, with nothing kept of an earlier
// response.
TEST(MarginsTest, FrequencyDataFilesWithoutPointsRefused)
{
    const std::string path = ::testing::TempDir() + "freqnone_" + std::to_string(::getpid()) + ".txt";
    const char* const texts[] = {"", "not a number\n1 2 3\n", "0 1 0\n0 2 0\n", "1 2\n", "1 nan 0\n"};
    for (const char* text : texts) {
        std::ofstream(path, std::ios::trunc) << text;
        FrequencyResponse r;
        r.frequency = {1};
        EXPECT_EQ(LoadFreqGainPhase(path, Units{}, r), 0) << text;
        EXPECT_TRUE(r.frequency.empty() && r.amplitude.empty()) << text;
        EXPECT_EQ(LoadFreqRealImag(path, Units{}, r), 0) << text;
        EXPECT_TRUE(r.frequency.empty() && r.phase.empty()) << text;
    }
    std::remove(path.c_str());
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    FrequencyResponse r;
    EXPECT_EQ(LoadFreqGainPhase(path, Units{}, r), 0);
    std::remove(path.c_str());
}

}  // namespace
