// A linear sub-system bound to real Bode, Nyquist and Nichols plots: the
// curves take its recorded variables, the data arrive under those names,
// and the margins of K/(s(s+1)(s+2)) reach each plot in its own terms
// (closed forms: phase crossover at sqrt 2 rad/s with gain margin 6/K;
// gain crossover where w^2 (w^2 + 1)(w^2 + 4) = K^2). Rendered to PNG.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>

#include "platform/draw/rasterimage.h"
#include "simulator/linearsystems/frequencyresponse.h"
#include "simulator/linearsystems/linearsubsystem.h"
#include "simulator/linearsystems/linearsystemexports.h"
#include "simulator/linearsystems/linearsystemmodel.h"
#include "simulator/model/modelexports.h"
#include "simulator/plots/axis.h"
#include "simulator/plots/bodeplots.h"
#include "simulator/plots/curve.h"
#include "simulator/plots/curvedata.h"
#include "simulator/plots/nicholsplot.h"
#include "simulator/plots/nyquistplot.h"
#include "simulator/plots/plotmanager.h"
#include "simulator/plots/polezeroplot.h"
#include "simulator/plots/variabledata.h"
#include "plottest.h"
#include "simulatortest.h"

namespace {

constexpr double kPi = std::numbers::pi;
// Both the system under test and the expected margins are built from this constant, so a new value
// moves them together. At 2 the gain margin is 6/2 = 3, the gain crossover lies near 0.749 rad/s
// and the phase margin is about 32.6 degrees.
constexpr double kGain = 2.0;

// The gain crossover of K/(s(s+1)(s+2)) by bisection on |G| = 1, and the
// phase margin there.
double CrossoverFrequency()
{
    // The left side w^2 (w^2 + 1)(w^2 + 4) grows steadily with w, so there is one crossing of K^2
    // = 4 to bracket: it is about 0.0004 at 0.01 and about 1.05 million at 10. A much larger or
    // smaller gain would need other ends.
    double lo = 0.01, hi = 10;
    // 200 halvings are far more than a double can resolve, so no convergence test is needed.
    for (int i = 0; i < 200; ++i) {
        const double w = 0.5 * (lo + hi), w2 = w * w;
        (w2 * (w2 + 1) * (w2 + 4) > kGain * kGain ? hi : lo) = w;
    }
    return 0.5 * (lo + hi);
}
// The phase of the loop is -90 - atan(w) - atan(w/2) degrees, and the margin is its distance above
// -180. At w = 0.749 that is 90 - 36.8 - 20.5, about 32.6.
double PhaseMarginDegrees(double w) { return 90 - (std::atan(w) + std::atan(w / 2)) * 180 / kPi; }

class LinearSystemPlotsTest : public ::testing::Test {
protected:
    // The order matters: the system comes first, then the plots are bound, then the response is
    // calculated, because the markers and the pushed data are both taken from that response. Each
    // test therefore starts with filled plots.
    void SetUp() override
    {
        simtest::UsePrivateProfile();
        draw::ResetSysColors();
        // Coefficients run from the highest power down, and s(s + 1)(s + 2) expands to s^3 + 3 s^2
        // + 2 s + 0. The numerator is padded with leading zeros to the same four entries.
        double num[] = {0, 0, 0, kGain}, den[] = {1, 3, 2, 0};
        ASSERT_EQ(loop.System().SetTransferPolynoms(num, den, 3, 0), 1);
        bode = static_cast<BodePlot*>(manager.CreateBodePlot());
        nyquist = static_cast<NyquistPlot*>(manager.CreateNyquistPlot());
        nichols = static_cast<NicholsPlot*>(manager.CreateNicholsPlot());
        // These two get their first curve here, before binding, so that there is a curve to take
        // the recorded variables; the binding then adds the second one that carries the frequency.
        nyquist->AddCurve();
        nichols->AddCurve();
        loop.SetBodePlot(bode);
        loop.SetNyquistPlot(nyquist);
        loop.SetNicholsPlot(nichols);
        // The range is given as powers of ten, 0.01 to 100 rad/s, which encloses both crossovers
        // (about 0.749 and 1.414 rad/s). A range that missed one would leave its margin without a
        // marker.
        ASSERT_EQ(linearsystems::CalculateFrequencyResponse(loop.System(), -2, 2, units, loop.Response()), 1);
        loop.RecomputeMarkers(units, linearsystems::MarkerFlags{});
        loop.PushFrequencyData(units);
    }
    // Pass false for scale to keep axis ranges the caller has set by hand, since autoscaling would
    // run after them.
    void Save(Plot& plot, const char* name, bool scale = true)
    {
        if (scale) plot.AutoScale();
        auto dc = draw::CreateImageDC(640, 480);
        plot.SetBounds(0, 0, 640, 480);
        plot.Draw(*dc, nullptr, 1);
        EXPECT_TRUE(dc->Raster()->SavePng(plottest::PictureDir() + "/" + name));
    }
    static std::string Name(const Axis* a) { return a ? a->GetLabel() : "?"; }
    static std::string Name(const CurveData* d)
    {
        std::string out;
        if (d) d->GetVariableName(out);
        return out;
    }

    // Declared before the sub-system, so it is destroyed after it: the plots' manager still exists
    // while the sub-system bound to them goes away.
    PlotManager manager;
    LinearSubSystem loop{"Loop", 1};
    linearsystems::Units units;  // rad/s, dB, degrees
    BodePlot* bode = nullptr;
    NyquistPlot* nyquist = nullptr;
    NicholsPlot* nichols = nullptr;
};

TEST_F(LinearSystemPlotsTest, CurvesTitlesAndDataByName)
{
    EXPECT_EQ(bode->Gain().Title(), "Loop : Bode Plot");
    EXPECT_EQ(nyquist->Title(), "Loop : Nyquist Diagram");
    EXPECT_EQ(nichols->Title(), "Loop : Nichols Chart");
    // An empty label means that the axis title is not checked, as for the Nyquist diagram.
    const struct {
        GraphPlot* plot;
        const char *x, *y, *xLabel, *yLabel;
    } cases[] = {
        {&bode->Gain(), "Loop frequency", "Loop amplitude", "Frequency (rad/sec)", "Magnitude (dB)"},
        {&bode->Phase(), "Loop frequency", "Loop phase", "Frequency (rad/sec)", "Phase (deg)"},
        {nyquist, "Loop Re", "Loop Im", "", ""},
        {nichols, "Loop phase", "Loop amplitude", "Phase (deg)", "Magnitude (dB)"},
    };
    for (const auto& c : cases) {
        const Curve* first = c.plot->GetCurveAt(0);
        ASSERT_NE(first, nullptr) << c.y;
        EXPECT_EQ(Name(first->GetXData()), c.x);
        EXPECT_EQ(Name(first->GetYData()), c.y);
        if (*c.xLabel) {
            EXPECT_EQ(Name(first->GetXAxis()), c.xLabel) << c.y;
        }
        if (*c.yLabel) {
            EXPECT_EQ(Name(first->GetYAxis()), c.yLabel) << c.y;
        }
    }
    // The frequency rides along as values on a second curve without a line.
    for (GraphPlot* g : {static_cast<GraphPlot*>(nyquist), static_cast<GraphPlot*>(nichols)}) {
        ASSERT_EQ(g->GetCurves().size(), 2u);
        EXPECT_EQ(Name(g->GetCurveAt(1)->GetYData()), "Loop frequency");
        EXPECT_EQ(g->GetCurveAt(1)->GetLineStyle(), 5);
    }
    EXPECT_EQ(bode->Gain().GetXLinear(), 0);
    EXPECT_EQ(nichols->radians, 0);
    // The recorded variables hold the response, point for point.
    const auto& r = loop.Response();
    for (const char* what : {"frequency", "amplitude", "phase", "Re", "Im"}) {
        const VariableData* v = manager.GetVariableDataList().Find(("Loop " + std::string(what)).c_str());
        ASSERT_NE(v, nullptr) << what;
        ASSERT_EQ(v->GetRunCount(), 1) << what;
        EXPECT_EQ(v->GetRun(0)->GetSize(), static_cast<int>(r.frequency.size())) << what;
    }
    const VariableData* amp = manager.GetVariableDataList().Find("Loop amplitude");
    // The sizes alone would not show shifted or converted samples, so one sample from inside the
    // run is compared with the response too.
    EXPECT_DOUBLE_EQ((*amp->GetRun(0))[123], r.amplitude[123]);
}

TEST_F(LinearSystemPlotsTest, MarginsReachEveryPlotInItsTerms)
{
    const double wc = CrossoverFrequency();
    const double pm = PhaseMarginDegrees(wc);
    const MarginMarkerLists* lists[] = {&bode->Gain().Markers(), &bode->Phase().Markers(), &nichols->Markers(),
                                        &nyquist->Markers()};
    for (const MarginMarkerLists* m : lists) {
        ASSERT_EQ(m->gain.size(), 1u);
        // The margin is stored as a plain ratio, 6/2 = 3, even though the units in use show
        // magnitudes in dB.
        EXPECT_NEAR(m->gain[0].margin, 6 / kGain, 1e-3);
        EXPECT_NEAR(m->gain[0].frequency, std::sqrt(2.0), 1e-3);
        ASSERT_EQ(m->phase.size(), 1u);
        EXPECT_NEAR(m->phase[0].margin, pm, 1e-2);
        EXPECT_NEAR(m->phase[0].frequency, wc, 1e-3);
        ASSERT_EQ(m->modulus.size(), 1u);
    }
    // Magnitude and phase on the Bode and Nichols markers; points on the
    // Nyquist diagram's (the phase-margin point lies on the unit circle).
    EXPECT_NEAR(nichols->Markers().gain[0].magnitude, 20 * std::log10(kGain / 6), 1e-2);
    EXPECT_EQ(nichols->Markers().gain[0].phase, -180);
    const PhaseMarginMarker& p = nyquist->Markers().phase[0];
    EXPECT_NEAR(std::hypot(p.real, p.imaginary), 1, 1e-3);
    // The point lies in the third quadrant, where atan2 gives about -147.4 degrees; adding 180
    // turns that into the margin of about 32.6.
    EXPECT_NEAR(std::atan2(p.imaginary, p.real) * 180 / kPi + 180, pm, 1e-2);
    // Only the Bode halves show the peak.
    EXPECT_EQ(bode->Gain().Peaks().size(), 1u);
    EXPECT_EQ(bode->Phase().Peaks().size(), 1u);
    // A second computation replaces the markers instead of adding to them.
    loop.RecomputeMarkers(units, linearsystems::MarkerFlags{});
    EXPECT_EQ(bode->Gain().Markers().gain.size(), 1u);
    EXPECT_EQ(nyquist->Markers().phase.size(), 1u);
    EXPECT_EQ(bode->Phase().Peaks().size(), 1u);
    // With the flags at 0 a recomputation must also take away the markers and peaks already on the
    // plots, not just add no new ones.
    loop.RecomputeMarkers(units, linearsystems::MarkerFlags{0, 0, 0});
    EXPECT_TRUE(bode->Gain().Markers().gain.empty());
    EXPECT_TRUE(nichols->Markers().modulus.empty());
    EXPECT_TRUE(bode->Gain().Peaks().empty());
}

TEST_F(LinearSystemPlotsTest, ForgottenPlotsGetNothing)
{
    EXPECT_EQ(loop.ShowsPlot(nullptr), 0);
    EXPECT_EQ(loop.ShowsPlot(nyquist), 1);
    loop.ForgetPlot(nyquist);
    EXPECT_EQ(loop.ShowsPlot(nyquist), 0);
    EXPECT_EQ(loop.ShowsPlot(bode), 1);
    // Markers from SetUp are cleared by hand, so that one found after the recomputation could only
    // have been put there by it.
    nyquist->ClearMarkers();
    loop.RecomputeMarkers(units, linearsystems::MarkerFlags{});
    EXPECT_TRUE(nyquist->Markers().gain.empty());
    EXPECT_EQ(bode->Gain().Markers().gain.size(), 1u);
}

TEST_F(LinearSystemPlotsTest, PolesThenZerosAsPoints)
{
    // (s + 2) / (s^2 + 2 s + 5): poles -1 +- 2j, zero -2.
    LinearSubSystem plant{"Plant", 1};
    double num[] = {0, 1, 2}, den[] = {1, 2, 5};
    ASSERT_EQ(plant.System().SetTransferPolynoms(num, den, 2, 0), 1);
    auto* pz = static_cast<PoleZeroPlot*>(manager.CreatePoleZeroPlot());
    if (pz->GetCurves().empty()) pz->AddCurve();
    plant.SetPoleZeroPlot(pz);
    plant.PushPoleZeroData(0);
    EXPECT_EQ(pz->Title(), "Plant : Pole Zero Plot");
    EXPECT_EQ(plant.ShowsPlot(pz), 1);
    const VariableData* re = manager.GetVariableDataList().Find("Plant RePoleZero");
    const VariableData* im = manager.GetVariableDataList().Find("Plant ImPoleZero");
    ASSERT_TRUE(re && im);
    ASSERT_EQ(re->GetRun(0)->GetSize(), 3);
    std::vector<std::pair<double, double>> points;
    // The imaginary parts are taken without sign, so the test does not depend on which pole of the
    // conjugate pair comes first.
    for (int i = 0; i < 3; ++i) points.push_back({(*re->GetRun(0))[i], std::fabs((*im->GetRun(0))[i])});
    EXPECT_NEAR(points[0].first, -1, 1e-9);
    EXPECT_NEAR(points[0].second, 2, 1e-9);
    EXPECT_NEAR(points[1].first, -1, 1e-9);
    EXPECT_NEAR(points[2].first, -2, 1e-9);  // the zero after the poles
    EXPECT_NEAR(points[2].second, 0, 1e-9);
    EXPECT_EQ(pz->GetCurveAt(0)->GetLineStyle(), Curve::kNoLine);
    Save(*pz, "linearsystem_polezero.png");
}

TEST_F(LinearSystemPlotsTest, ModelRefillsItsSubSystemsPlots)
{
    const int model = CreateLinearSystemModel();
    LinearSystemModel* m = LinearSystemModelFromIndex(model);
    ASSERT_NE(m, nullptr);
    auto* pz = static_cast<PoleZeroPlot*>(manager.CreatePoleZeroPlot());
    if (pz->GetCurves().empty()) pz->AddCurve();
    // The plots come from the fixture's manager, not the model's own, so they are bound on the
    // sub-system directly and the data are looked up in the fixture's manager.
    m->GetSubSystem(LinearSystemModel::Plant)->SetPoleZeroPlot(pz);
    m->GetSubSystem(LinearSystemModel::Plant)->SetBodePlot(bode);
    double num[] = {0, 3}, den[] = {1, 2};  // 3 / (s + 2)
    // This one call has to recalculate and refill both bound plots; nothing else pushes data
    // before the checks. With no zeros, the single pole at -2 is the only point expected.
    ASSERT_EQ(m->SetTransferPolynoms(num, den, 1, 0), 1);
    const VariableData* re = manager.GetVariableDataList().Find("Linear System RePoleZero");
    ASSERT_NE(re, nullptr);
    ASSERT_EQ(re->GetRun(0)->GetSize(), 1);
    EXPECT_NEAR((*re->GetRun(0))[0], -2, 1e-9);
    const VariableData* amp = manager.GetVariableDataList().Find("Linear System amplitude");
    ASSERT_NE(amp, nullptr);
    ASSERT_GT(amp->GetRun(0)->GetSize(), 0);
    // The first sample belongs to the lowest frequency, where the gain is practically 3/2, about
    // 3.52 dB.
    EXPECT_NEAR((*amp->GetRun(0))[0], 20 * std::log10(1.5), 1e-3);  // DC gain 3/2
    // The plots belong to the fixture, so the sub-system lets go of them before its model is
    // cleared.
    m->GetSubSystem(LinearSystemModel::Plant)->ForgetPlot(pz);
    m->GetSubSystem(LinearSystemModel::Plant)->ForgetPlot(bode);
    ClearModel(model);
}

TEST_F(LinearSystemPlotsTest, RenderedPictures)
{
    Save(*bode, "linearsystem_bode.png");
    // Around -1: the integrator runs off to -j infinity at low frequencies.
    nyquist->AutoScale();
    Axis* re = nyquist->GetCurveXAxis(nyquist->GetCurveAt(0)->GetId());
    Axis* im = nyquist->GetCurveYAxis(nyquist->GetCurveAt(0)->GetId());
    re->SetScaling(Axis::Manual);
    im->SetScaling(Axis::Manual);
    // The window holds the point -1, the real-axis crossing at -2/6 and the low-frequency branch,
    // whose real part tends to -1.5. Both axes span 2.5 units.
    re->SetMinimum(-2);
    re->SetMaximum(0.5);
    im->SetMinimum(-1.5);
    im->SetMaximum(1);
    Save(*nyquist, "linearsystem_nyquist.png", false);
    Save(*nichols, "linearsystem_nichols.png");
}

}  // namespace
