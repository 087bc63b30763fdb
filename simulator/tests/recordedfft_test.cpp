// The Fourier analysis of recorded variables: a sine of whole periods
// recorded over an equidistant time run gives its amplitude at its bin in
// "x_fft" over "frequency_fft"; a resampled uneven run; refusals.

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "simulator/plots/variabledata.h"
#include "simulator/signalanalysis/recordedfft.h"

namespace {

using namespace signalanalysis;

void Record(VariableDataList& list, const char* name, const std::vector<double>& values)
{
    VariableData* d = list.Acquire(name, nullptr);
    d->NewRun();
    for (double v : values) d->Record(v);
}

TEST(RecordedFftTest, SineOfWholePeriods)
{
    VariableDataList list;
    const int n = 64;
    std::vector<double> t(n), x(n);
    for (int j = 0; j < n; ++j) {
        t[j] = 0.01 * j;  // ms in the run, seconds after the unit factor
        x[j] = 3 * std::sin(2 * std::numbers::pi * 4 * j / n);
    }
    for (double& v : t) v *= 1000;
    Record(list, "time", t);
    Record(list, "x", x);
    TimeRunInfo info;
    ASSERT_EQ(DescribeTimeRun(list, "time", 0.001, info), 1);
    EXPECT_TRUE(info.equidistant);
    EXPECT_EQ(info.proposedSamples, 64u);
    EXPECT_NEAR(info.span, 0.63, 1e-12);
    fftanalysis::Settings s;
    s.n = 64;
    s.sampleType = fftanalysis::FirstSamples;
    s.output = fftanalysis::FrequencySpectrum;
    ASSERT_EQ(AnalyseRecordedVariables(list, info, {"x"}, s), 1);
    const SampleArray& spectrum = *list.Find("x_fft")->GetRun(0);
    const SampleArray& f = *list.Find("frequency_fft")->GetRun(0);
    ASSERT_EQ(spectrum.GetSize(), 32);
    EXPECT_NEAR(spectrum[3], 3.0, 1e-12);  // bin 4
    EXPECT_NEAR(f[3], 4 / (64 * 0.01), 1e-9);
    EXPECT_EQ(list.Find("x_fft_phase"), nullptr);
    // Again with amplitude and phase: the results replace the newest runs.
    s.output = fftanalysis::AmplitudeAndPhase;
    ASSERT_EQ(AnalyseRecordedVariables(list, info, {"x"}, s), 1);
    EXPECT_EQ(list.Find("x_fft_phase")->GetRun(0)->GetSize(), 32);
}

TEST(RecordedFftTest, ResampledAndRefused)
{
    VariableDataList list;
    Record(list, "time", {0, 0.1, 0.3, 0.35, 0.5, 0.9, 1.0});
    Record(list, "y", {1, 1, 1, 1, 1, 1, 1});
    TimeRunInfo info;
    ASSERT_EQ(DescribeTimeRun(list, "time", 1.0, info), 1);
    EXPECT_FALSE(info.equidistant);
    fftanalysis::Settings s;
    s.n = 8;
    s.subtractDc = 0;
    s.output = fftanalysis::FrequencySpectrum;
    ASSERT_EQ(AnalyseRecordedVariables(list, info, {"y"}, s), 1);
    const SampleArray& r = *list.Find("y_fft")->GetRun(0);
    ASSERT_EQ(r.GetSize(), 5);
    EXPECT_NEAR(r[0], 2.0, 1e-12);  // the constant: 2 |X0| / N = 2
    EXPECT_NEAR(r[1], 0.0, 1e-12);
    EXPECT_EQ(AnalyseRecordedVariables(list, info, {"missing"}, s), 0);
    EXPECT_EQ(DescribeTimeRun(list, "nothing", 1.0, info), 0);
    s.sampleType = fftanalysis::FirstSamples;  // 8 samples from 7 times
    EXPECT_EQ(AnalyseRecordedVariables(list, info, {"y"}, s), 0);
}

}  // namespace
