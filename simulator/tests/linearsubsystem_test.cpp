// A linear sub-system's own analysis: the root locus in its pole-zero plot
// against closed forms (1/(s(s+2)) meets at -1 for K = 1 and leaves
// vertically; K/(s(s+1)(s+2)) crosses the imaginary axis at +-j sqrt 2
// for K = 6), a manual Bode range and phase window, unit switches of the
// plotted runs, the B-spline width, and the plots going with the
// sub-system. Pictures are rendered to PNG.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdio>
#include <limits>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "platform/draw/rasterimage.h"
#include "simulator/linearsystems/linearsubsystem.h"
#include "simulator/plots/axis.h"
#include "simulator/plots/bodeplots.h"
#include "simulator/plots/curve.h"
#include "simulator/plots/curvedata.h"
#include "simulator/plots/nicholsplot.h"
#include "simulator/plots/plotmanager.h"
#include "simulator/plots/plottables.h"
#include "simulator/plots/polezeroplot.h"
#include "simulator/plots/variabledata.h"
#include "plottest.h"
#include "simulatortest.h"

namespace {

// Gives transfer functions to a linear sub-system, attaches plots made by a plot manager and
// compares the results with values worked out by hand. Calculated frequency data stays in the
// sub-system's response until it is pushed; only then do the plots' variables hold it. The tests
// read those variables back by name, built from the sub-system's name and a suffix such as "Loop
// K". A plot must therefore be attached before calculating, and the data pushed before a run is
// read.
constexpr double kPi = std::numbers::pi;

class LinearSubSystemTest : public simtest::TablesTest {
protected:
    void SetUp() override
    {
        simtest::TablesTest::SetUp();
        draw::ResetSysColors();
    }
    // Coefficients run from the highest power down and both polynomials have the same length,
    // since only the order, den.size() - 1, is passed. The numerator is padded in front: {0, 0, 1}
    // over {1, 2, 0} is 1/(s^2 + 2s). A failed assertion leaves only this helper, not the test
    // that called it.
    void SetSystem(LinearSubSystem& s, std::vector<double> num, std::vector<double> den)
    {
        ASSERT_EQ(s.System().SetTransferPolynoms(num.data(), den.data(), static_cast<int>(den.size()) - 1, 0), 1);
    }
    // Returns a copy, so values taken before a unit switch can be compared with those after it. An
    // unknown name or a run past the last gives an empty vector, which the callers' size checks
    // catch.
    std::vector<double> Run(const std::string& name, int run = 0)
    {
        const VariableData* v = manager.GetVariableDataList().Find(name.c_str());
        if (!v || run >= v->GetRunCount()) return {};
        const SampleArray* a = v->GetRun(run);
        return std::vector<double>(a->GetData(), a->GetData() + a->GetSize());
    }
    // A curve without data gives an empty name, so a comparison fails instead of following a null
    // pointer.
    static std::string Name(const CurveData* d)
    {
        std::string out;
        if (d) d->GetVariableName(out);
        return out;
    }
    // The settings go in before the push, so that the pushed data is the root locus and not the
    // plain poles and zeros. A sub-system that allows no root locus still gets its points here.
    PoleZeroPlot* RootLocusPlot(LinearSubSystem& s)
    {
        linearsystems::AnalysisSettings settings;
        settings.calculateRootLocus = 1;
        s.SetStandaloneSettings(settings);
        auto* pz = static_cast<PoleZeroPlot*>(manager.CreatePoleZeroPlot());
        if (pz->GetCurves().empty()) pz->AddCurve();
        s.SetPoleZeroPlot(pz);
        s.PushPoleZeroData();
        return pz;
    }

    // Outlives the sub-systems the tests keep as locals; their destruction also removes the plots
    // still attached to them.
    PlotManager manager;
};

TEST_F(LinearSubSystemTest, RootLocusOfTwoPolesMeetsAtMinusOneAndLeavesVertically)
{
    LinearSubSystem loop("Loop", 1);
    SetSystem(loop, {0, 0, 1}, {1, 2, 0});  // 1/(s(s+2))
    PoleZeroPlot* pz = RootLocusPlot(loop);
    // One curve per branch, then the gains as values only.
    ASSERT_EQ(pz->GetCurves().size(), 3u);
    EXPECT_EQ(pz->Title(), "Loop : Pole Zero Plot");
    for (int k = 0; k < 2; ++k) {
        const Curve* c = pz->GetCurveAt(k);
        EXPECT_EQ(Name(c->GetXData()), "Loop ReLocus[" + std::to_string(k) + "]");
        EXPECT_EQ(Name(c->GetYData()), "Loop ImLocus[" + std::to_string(k) + "]");
    }
    EXPECT_EQ(Name(pz->GetCurveAt(2)->GetYData()), "Loop K");
    EXPECT_EQ(pz->GetCurveAt(2)->GetXData(), nullptr);
    EXPECT_EQ(pz->GetCurveAt(2)->GetLineStyle(), Curve::kNoLine);
    EXPECT_EQ(pz->GetCurveXAxis(pz->GetCurveAt(0)->GetId())->GetLabel(), "Re");

    const std::vector<double> gains = Run("Loop K");
    // Makes sure the loops below have points to check; with an empty run they would pass without
    // testing anything.
    ASSERT_GT(gains.size(), 20u);
    EXPECT_EQ(gains[0], 0.0);
    for (int k = 0; k < 2; ++k) {
        const std::vector<double> re = Run("Loop ReLocus[" + std::to_string(k) + "]");
        const std::vector<double> im = Run("Loop ImLocus[" + std::to_string(k) + "]");
        // The three runs are read in parallel: index i is the same gain in each of them.
        ASSERT_EQ(re.size(), gains.size());
        ASSERT_EQ(im.size(), gains.size());
        // Point 1 is the trace's first step, recorded with half its gain.
        for (std::size_t i = 2; i < re.size(); ++i) {
            // Closed loop s^2 + 2 s + K: real roots -1 -+ sqrt(1 - K) up to
            // K = 1, then -1 +- j sqrt(K - 1).
            const double K = gains[i];
            // Gains between 0.99 and 1.01 are left out. At the double root the square root has an
            // infinite slope: an error of 1e-8 in K = 1 moves a root by 1e-4, far beyond the
            // tolerance.
            if (K <= 0.99) {
                EXPECT_NEAR(im[i], 0, 1e-9) << i;
                // Either branch may hold either root, so only the distance from -1 is compared: K
                // = 0.75 gives 0.5, that is -0.5 or -1.5.
                EXPECT_NEAR(std::fabs(re[i] + 1), std::sqrt(1 - K), 1e-6) << i;
            } else if (K >= 1.01) {
                EXPECT_NEAR(re[i], -1, 1e-6) << i;
                // The tolerance grows with the size of the root. K = 5 puts the pair at -1 +- 2j.
                EXPECT_NEAR(std::fabs(im[i]), std::sqrt(K - 1), 1e-6 * (1 + std::sqrt(K))) << i;
            }
        }
    }
    // Both branches leave the real axis at -1.
    EXPECT_EQ(pz->Poles().size(), 2u);
    pz->AutoScale();
    plottest::SavePicture(*pz, "linearsubsystem_rootlocus.png");
}

TEST_F(LinearSubSystemTest, RootLocusOfThreePolesCrossesTheImaginaryAxisAtSqrt2ForSix)
{
    LinearSubSystem loop("Loop", 1);
    SetSystem(loop, {0, 0, 0, 1}, {1, 3, 2, 0});  // 1/(s(s+1)(s+2))
    PoleZeroPlot* pz = RootLocusPlot(loop);
    ASSERT_EQ(pz->GetCurves().size(), 4u);
    const std::vector<double> gains = Run("Loop K");
    int crossings = 0;
    for (int k = 0; k < 3; ++k) {
        const std::vector<double> re = Run("Loop ReLocus[" + std::to_string(k) + "]");
        const std::vector<double> im = Run("Loop ImLocus[" + std::to_string(k) + "]");
        ASSERT_EQ(re.size(), gains.size());
        for (std::size_t i = 2; i < re.size(); ++i) {
            // Every point is a closed-loop pole: |p (p + 1) (p + 2)| = K.
            const std::complex<double> p(re[i], im[i]);
            // For K = 6 the pole j sqrt 2 gives sqrt 2 * sqrt 3 * sqrt 6 = 6.
            EXPECT_NEAR(std::abs(p * (p + 1.0) * (p + 2.0)), gains[i], 1e-6 * (1 + gains[i])) << i;
            // Only a step from the left half plane to the right, or onto the axis, counts as a
            // crossing.
            if (!(re[i - 1] < 0 && re[i] >= 0)) continue;
            // The share of the step at which the real part is zero, by linear interpolation: from
            // -0.01 to 0.03 it is 0.25. The same share is then applied to the imaginary part and
            // the gain.
            const double t = -re[i - 1] / (re[i] - re[i - 1]);
            const double w = im[i - 1] + t * (im[i] - im[i - 1]);
            const double K = gains[i - 1] + t * (gains[i] - gains[i - 1]);
            EXPECT_NEAR(std::fabs(w), std::sqrt(2.0), 2e-3);
            EXPECT_NEAR(K, 6, 0.1);  // gains interpolated over an adaptive step
            ++crossings;
        }
    }
    EXPECT_EQ(crossings, 2);  // the complex pair, once each
    pz->AutoScale();
    plottest::SavePicture(*pz, "linearsubsystem_rootlocus3.png");
    // Switching the root locus off goes back to the points.
    loop.SetStandaloneSettings(linearsystems::AnalysisSettings{});
    // The settings alone do not redraw the plot; this replaces the four locus curves by the single
    // one for the points.
    loop.Recalculate(1);
    ASSERT_EQ(pz->GetCurves().size(), 1u);
    EXPECT_EQ(Name(pz->GetCurveAt(0)->GetXData()), "Loop RePoleZero");
    // Three poles and no finite zeros.
    EXPECT_EQ(Run("Loop RePoleZero").size(), 3u);
}

TEST_F(LinearSubSystemTest, RootLocusOnlyWhereAllowed)
{
    // The 0 forbids a root locus, where the other tests pass 1. The helper still asks for one, so
    // the request itself must be turned down and no gain variable made.
    LinearSubSystem s("Sensitivity Function", 0);
    SetSystem(s, {0, 1}, {1, 1});
    PoleZeroPlot* pz = RootLocusPlot(s);
    ASSERT_EQ(pz->GetCurves().size(), 1u);
    EXPECT_EQ(Name(pz->GetCurveAt(0)->GetXData()), "Sensitivity Function RePoleZero");
    EXPECT_EQ(manager.GetVariableDataList().Find("Sensitivity Function K"), nullptr);
}

TEST_F(LinearSubSystemTest, ManualBodeAxesSetTheRangeAndTheTurnsOfThePhase)
{
    LinearSubSystem loop("Loop", 1);
    SetSystem(loop, {0, 1}, {1, 1});  // 1/(s+1): phase near 0 at low frequencies
    auto* bode = static_cast<BodePlot*>(manager.CreateBodePlot());
    loop.SetBodePlot(bode);
    // Automatic: the system's own range.
    ASSERT_EQ(loop.CalculateFrequencyResponse(), 1);
    // Kept to show later that the manual range really replaces the automatic one.
    const double firstAuto = loop.Response().frequency.front();

    Axis* x = bode->Gain().GetCurveXAxis(0);
    Axis* p = bode->Phase().GetCurveYAxis(0);
    ASSERT_NE(x, nullptr);
    ASSERT_NE(p, nullptr);
    x->SetScaling(Axis::Manual);
    x->SetMinimum(0.5);
    x->SetMaximum(50);
    // The window selects the turn, and the phase is shifted by whole multiples of 360 degrees. At
    // 0.5 rad/s it is -26.57, which becomes -386.57, inside -540 to -360.
    p->SetMinimum(-540);
    p->SetMaximum(-360);
    ASSERT_EQ(loop.CalculateFrequencyResponse(), 1);
    // A reference, so the checks further down see the result of each later calculation without
    // fetching it again.
    const auto& r = loop.Response();
    ASSERT_EQ(r.frequency.size(), 10000u);  // two decades: 2001 points, raised
    EXPECT_NE(r.frequency.front(), firstAuto);
    EXPECT_NEAR(r.frequency.front(), 0.5, 1e-9);
    EXPECT_NEAR(r.frequency.back(), 50, 1e-7);
    // One turn down: -atan(0.5) - 360 degrees.
    EXPECT_NEAR(r.phase.front(), -std::atan(0.5) * 180 / kPi - 360, 1e-6);
    p->SetMinimum(-900);
    p->SetMaximum(-720);
    loop.CalculateFrequencyResponse();
    EXPECT_NEAR(r.phase.front(), -std::atan(0.5) * 180 / kPi - 720, 1e-6);

    // In Hz the axis is read in Hz.
    linearsystems::AnalysisSettings hz;
    // The axis limits stay as they are, but 0.5 now means 0.5 Hz, or pi rad/s. The phase there is
    // -72.34 degrees, and two turns down it is -792.34, inside the window set last.
    hz.units.radPerSec = 0;
    loop.SetStandaloneSettings(hz);
    ASSERT_EQ(loop.CalculateFrequencyResponse(), 1);
    EXPECT_NEAR(r.frequency.front(), 0.5, 1e-9);
    EXPECT_NEAR(r.phase.front(), -std::atan(2 * kPi * 0.5) * 180 / kPi - 720, 1e-6);

    loop.PushFrequencyData();
    bode->AutoScale();
    // Set again after AutoScale, which chooses limits of its own.
    x->SetMinimum(0.5);
    x->SetMaximum(50);
    plottest::SavePicture(*bode, "linearsubsystem_bode_manual.png");

    // A reversed manual axis is no range: nothing, rather than made-up points.
    x->SetMinimum(50);
    x->SetMaximum(0.5);
    EXPECT_EQ(loop.CalculateFrequencyResponse(), 0);
    EXPECT_TRUE(loop.Response().amplitude.empty());

    // Without a frequency plot nothing is computed.
    loop.ForgetPlot(bode);
    EXPECT_EQ(loop.CalculateFrequencyResponse(), 0);
    EXPECT_TRUE(loop.Response().frequency.empty());
}

TEST_F(LinearSubSystemTest, UnitSwitchesConvertThePlottedRuns)
{
    LinearSubSystem loop("Loop", 1);
    SetSystem(loop, {0, 0, 4}, {1, 1, 4});
    auto* bode = static_cast<BodePlot*>(manager.CreateBodePlot());
    auto* nichols = static_cast<NicholsPlot*>(manager.CreateNicholsPlot());
    nichols->AddCurve();
    loop.SetBodePlot(bode);
    loop.SetNicholsPlot(nichols);
    ASSERT_EQ(loop.CalculateFrequencyResponse(), 1);
    loop.PushFrequencyData();
    // Copies of the runs in the starting units: rad/s, decibels and degrees.
    const std::vector<double> f0 = Run("Loop frequency"), a0 = Run("Loop amplitude"), p0 = Run("Loop phase");

    // Word: Hz, linear, radians (all three change, in that order).
    loop.ConvertUnits(0);
    const std::vector<double> f1 = Run("Loop frequency"), a1 = Run("Loop amplitude"), p1 = Run("Loop phase");
    ASSERT_EQ(f1.size(), f0.size());
    // A sample of the points is enough, as one formula applies to the whole run.
    for (std::size_t i = 0; i < f0.size(); i += 997) {
        EXPECT_NEAR(f1[i], f0[i] / (2 * kPi), 1e-12 * f0[i]);
        // 20 dB becomes 10 and -20 dB becomes 0.1.
        EXPECT_NEAR(a1[i], std::pow(10, a0[i] / 20), 1e-12 * a1[i]);
        EXPECT_NEAR(p1[i], p0[i] * kPi / 180, 1e-12);
        // The stored response is converted together with the plotted run, so the two stay in the
        // same units.
        EXPECT_EQ(loop.Response().amplitude[i], a1[i]);
    }
    EXPECT_EQ(bode->Gain().GetCurveXAxis(0)->GetLabel(), "Frequency (Hz)");
    EXPECT_EQ(bode->Gain().GetCurveYAxis(0)->GetLabel(), "Magnitude");
    EXPECT_EQ(bode->Phase().GetCurveYAxis(0)->GetLabel(), "Phase (rad)");
    EXPECT_EQ(bode->Phase().degrees, 0);
    EXPECT_EQ(nichols->radians, 1);
    EXPECT_EQ(bode->Gain().GetYLinear(), 0);

    // And back: the word is compared with the sub-system's current units.
    linearsystems::AnalysisSettings now;
    // States the units the runs are in now, before the switch back. A unit is converted only where
    // its bit differs from these; settings that already named rad/s, decibels and degrees would
    // leave nothing to do.
    now.units = {0, 0, 0};
    loop.SetStandaloneSettings(now);
    loop.ConvertUnits(linearsystems::kRadPerSecBit | linearsystems::kDecibelsBit | linearsystems::kDegreesBit);
    const std::vector<double> f2 = Run("Loop frequency"), a2 = Run("Loop amplitude");
    for (std::size_t i = 0; i < f0.size(); i += 997) {
        // Dividing by 2 pi and multiplying again costs only a few roundings. The amplitude goes
        // through a power and a logarithm and gets a wider tolerance.
        EXPECT_NEAR(f2[i], f0[i], 4 * std::numeric_limits<double>::epsilon() * f0[i]);
        EXPECT_NEAR(a2[i], a0[i], 1e-9);
    }
    EXPECT_EQ(nichols->GetCurveYAxis(nichols->GetCurveAt(0)->GetId())->GetLabel(), "Magnitude (dB)");
}

TEST_F(LinearSubSystemTest, DecibelsOffTurnsZeroAndMinusTwentyIntoOneAndATenth)
{
    LinearSubSystem loop("Loop", 1);
    auto* bode = static_cast<BodePlot*>(manager.CreateBodePlot());
    loop.SetBodePlot(bode);
    // The response is filled by hand, without a transfer function or a calculation, so the
    // expected values are exact. The real parts 1, 0.1 and 0 match 0 dB, -20 dB and the marker for
    // a zero amplitude, which has no finite logarithm.
    auto& r = loop.Response();
    r.frequency = {1, 2, 3};
    r.re = {1, 0.1, 0};
    r.im = {0, 0, 0};
    r.amplitude = {0, -20, linearsystems::kZeroAmplitudeDb};
    r.phase = {0, 0, 0};
    loop.PushFrequencyData();
    // Only the decibels bit is missing, so frequency and phase keep their units.
    loop.ConvertUnits(linearsystems::kRadPerSecBit | linearsystems::kDegreesBit);
    const std::vector<double> a = Run("Loop amplitude");
    ASSERT_EQ(a.size(), 3u);
    EXPECT_DOUBLE_EQ(a[0], 1);
    EXPECT_DOUBLE_EQ(a[1], 0.1);
    EXPECT_EQ(a[2], 0);  // the zero comes back as zero
}

TEST_F(LinearSubSystemTest, MinimumBSplineWidth)
{
    // T = 1/(s+1)^2: A = 1, B = |T(j1)| = 1/2 where the phase reaches -90
    // degrees; phi = arccos(-0.0294) - pi at omega = tan(-phi/2).
    LinearSubSystem t("Compl. Sensitivity Function", 0);
    SetSystem(t, {0, 0, 1}, {1, 2, 1});
    double width = 0;
    std::string report;
    ASSERT_EQ(t.CalculateMinimumBSplineWidth(&width, report), 1);
    // 0.0147 * A / B = 0.0294 gives phi = -1.541. The phase of T is -2 atan(omega), hence omega =
    // tan(0.771) = 0.971 and a width of about 6.47 seconds.
    const double phi = std::acos(-0.0147 * 2) - kPi;
    const double omega = std::tan(-phi / 2);
    EXPECT_NEAR(width, 2 * kPi / omega, 2e-3 * width);
    // A search from the end that may start only at position 0 tests for a prefix.
    EXPECT_EQ(report.rfind("A = maximum amplitude value \n    ", 0), 0u);
    EXPECT_NE(report.find(" [Hz]\n\nB = minimum amplitude value where cos(phi)<=0\n    0.5"), std::string::npos);
    EXPECT_NE(report.find("\nSmallest value of omega at which phi = arg(-T(s))\nand phi = arccos(-0.0147 * A / "
                          "B)\n    omega = 0.97"),
              std::string::npos)
        << report;
    char tail[64];
    std::snprintf(tail, sizeof tail, "d = %lg [sec]", width);
    // The report has to end with the returned width in the same number format, so the text and the
    // value handed back agree.
    EXPECT_EQ(report.substr(report.size() - std::string(tail).size()), tail);
    EXPECT_NE(report.find("\nMinimum value of the width of B-Splines d = 2 * PI / omega\n    d = "),
              std::string::npos);

    // A sharp resonance: 0.0147 A / B exceeds 1, no angle exists.
    SetSystem(t, {0, 0, 1}, {1, 0.002, 1});
    // Cleared so that the width from the first call cannot pass for a result of this one.
    width = 0;
    EXPECT_EQ(t.CalculateMinimumBSplineWidth(&width, report), 0);
    EXPECT_EQ(width, 0);
    EXPECT_NE(report.find("exceeds 1"), std::string::npos) << report;
    // Without a place for the width the call is refused.
    EXPECT_EQ(t.CalculateMinimumBSplineWidth(nullptr, report), 0);
}

TEST_F(LinearSubSystemTest, PlotsGoWithTheSubSystem)
{
    // A manager of its own, reached through its index and cleared at the end of the test, in place
    // of the fixture's.
    const int pm = CreatePlotManager();
    PlotManager* m = PlotManagerFromIndex(pm);
    ASSERT_NE(m, nullptr);
    // Never given to the sub-system, so it must survive it.
    Plot* kept = m->CreateGraphPlot();
    Plot* bode = m->CreateBodePlot();
    Plot* pz = m->CreatePoleZeroPlot();
    // The index allows a check after the plot is destroyed: its table entry must then be empty.
    const int bodeIndex = GraphPlotTable.Add(bode);
    {
        // Lives only in this block, so its destructor has run before the checks below.
        LinearSubSystem s("Plant", 1);
        s.SetBodePlot(static_cast<BodePlot*>(bode));
        s.SetPoleZeroPlot(static_cast<PoleZeroPlot*>(pz));
        s.ForgetPlot(pz);  // closed elsewhere: not the sub-system's any more
    }
    // The plot is gone by now; its pointer serves only as a value to look up and must not be
    // followed.
    EXPECT_FALSE(m->Owns(bode));
    EXPECT_TRUE(m->Owns(pz));
    EXPECT_TRUE(m->Owns(kept));
    EXPECT_EQ(GraphPlotTable.Get(bodeIndex), nullptr);
    ClearPlotManager(pm);
}

}  // namespace
