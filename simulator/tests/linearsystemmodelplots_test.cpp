// The plots of a linear-system model: binding only the model's own plots,
// letting go of a plot that is closed, unit switches that convert what is
// shown (and come back to the same numbers), frequency data read from a
// file beside the computed response, recomputing a zoomed Bode plot, and
// a controller design drawn to PNG.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <numbers>
#include <string>
#include <vector>

#include "platform/draw/rasterimage.h"
#include "platform/profile.h"
#include "platform/draw/screen.h"
#include "simulator/linearsystems/linearsystemexports.h"
#include "simulator/linearsystems/linearsystemmodel.h"
#include "simulator/model/modelexports.h"
#include "simulator/plots/axis.h"
#include "simulator/plots/bodeplots.h"
#include "simulator/plots/curve.h"
#include "simulator/plots/plotexports.h"
#include "simulator/plots/plotmanager.h"
#include "simulator/plots/plottables.h"
#include "simulator/plots/variabledata.h"
#include "linearsystemmodeltest.h"
#include "plottest.h"
#include "simulatortest.h"

namespace {

constexpr double kPi = std::numbers::pi;

class LinearSystemModelPlotsTest : public simtest::LinearSystemResponseTest {
protected:
    void SetUp() override
    {
        simtest::LinearSystemResponseTest::SetUp();
        SetFirstOrder(model);
    }
    // A plot of the manager with one curve, as the front end makes them.
    static int WithCurve(int plot)
    {
        if (GraphPlot* g = dynamic_cast<GraphPlot*>(GraphPlotTable.Get(plot)); g && g->GetCurves().empty())
            PlotAddCurve(plot);
        return plot;
    }
    int Runs(const char* name)
    {
        const VariableData* v = PlotManagerFromIndex(pm)->GetVariableDataList().Find(name);
        return v ? v->GetRunCount() : 0;
    }
};

TEST_F(LinearSystemModelPlotsTest, BindsOnlyItsOwnPlotsOfTheRightKind)
{
    const int other = CreatePlotManager();
    const int foreign = PlotManagerCreateBodePlot(other);
    const int nyquist = WithCurve(PlotManagerCreateNyquistPlot(pm));
    LinearSystemModelSetBodePlot(model, foreign);
    LinearSystemModelSetBodePlot(model, nyquist);  // not a Bode plot
    LinearSystemModelSetBodePlot(model, 12345);
    EXPECT_EQ(Plant().GetBodePlot(), nullptr);
    const int bode = PlotManagerCreateBodePlot(pm);
    LinearSystemModelSetBodePlot(model, bode);
    ASSERT_EQ(Plant().GetBodePlot(), GraphPlotTable.Get(bode));
    const std::vector<double> amplitude = Newest("Linear System amplitude");
    ASSERT_FALSE(amplitude.empty());
    EXPECT_NEAR(amplitude.front(), 0, 1e-3);  // |1/(j w + 1)| -> 1 at low w
    EXPECT_EQ(m->FindSubSystemOfPlot(GraphPlotTable.Get(bode)), &Plant());
    // Each recalculation replaces the newest run instead of adding one.
    m->Recalculate(1);
    m->Recalculate(1);
    EXPECT_EQ(Runs("Linear System amplitude"), 1);
    ClearPlotManager(other);
}

// A closed plot is forgotten by the sub-system that showed it, whichever
// way it went, so that later recalculations touch no deleted plot.
TEST_F(LinearSystemModelPlotsTest, ClosingAPlotThenRecalculating)
{
    const int bode = PlotManagerCreateBodePlot(pm);
    const int nyquist = WithCurve(PlotManagerCreateNyquistPlot(pm));
    const int pz = WithCurve(PlotManagerCreatePoleZeroPlot(pm));
    LinearSystemModelSetBodePlot(model, bode);
    LinearSystemModelSetNyquistPlot(model, nyquist);
    LinearSystemModelSetPoleZeroPlot(model, pz);
    ASSERT_NE(Plant().GetNyquistPlot(), nullptr);
    PlotManagerClearGraphPlot(pm, bode);
    EXPECT_EQ(Plant().GetBodePlot(), nullptr);
    m->ClearGraphPlot(nyquist);  // the model's own way
    EXPECT_EQ(Plant().GetNyquistPlot(), nullptr);
    EXPECT_NE(Plant().GetPoleZeroPlot(), nullptr);
    m->Recalculate(1);
    double num[] = {0, 2}, den[] = {1, 3};
    EXPECT_EQ(SetLinearSystemModelTransferPolynoms(model, num, den, 1), 1);
    EXPECT_NEAR(Newest("Linear System RePoleZero").at(0), -3, 1e-9);
    // The whole manager going takes the rest.
    ClearPlotManager(pm);
    EXPECT_EQ(Plant().GetPoleZeroPlot(), nullptr);
    m->Recalculate(1);
}

TEST_F(LinearSystemModelPlotsTest, UnitSwitchesConvertWhatIsShownAndComeBack)
{
    const int bode = PlotManagerCreateBodePlot(pm);
    LinearSystemModelSetUseRadPerSec(model, 0);
    LinearSystemModelSetBodePlot(model, bode);
    const std::vector<double> hz = Newest("Linear System frequency");
    const std::vector<double> db = Newest("Linear System amplitude");
    const std::vector<double> deg = Newest("Linear System phase");
    ASSERT_GT(hz.size(), 100u);
    BodePlot& b = *static_cast<BodePlot*>(GraphPlotTable.Get(bode));
    const Axis* x = b.Gain().GetCurveXAxis(b.Gain().GetCurveAt(0)->GetId());
    EXPECT_EQ(x->GetLabel(), "Frequency (Hz)");

    LinearSystemModelSetUseRadPerSec(model, 1);
    EXPECT_EQ(x->GetLabel(), "Frequency (rad/sec)");
    const std::vector<double> rad = Newest("Linear System frequency");
    ASSERT_EQ(rad.size(), hz.size());
    for (std::size_t i = 0; i < hz.size(); i += 997) EXPECT_DOUBLE_EQ(rad[i], hz[i] * 2 * kPi) << i;
    EXPECT_EQ(Runs("Linear System frequency"), 1);  // converted, not added
    LinearSystemModelSetUseRadPerSec(model, 0);
    LinearSystemModelSetUseDecibels(model, 0);
    LinearSystemModelSetUseDegrees(model, 0);
    const std::vector<double> ratio = Newest("Linear System amplitude");
    const std::vector<double> radians = Newest("Linear System phase");
    EXPECT_NEAR(ratio.front(), std::pow(10, db.front() / 20), 1e-12);
    EXPECT_NEAR(radians.back(), deg.back() * kPi / 180, 1e-12);
    LinearSystemModelSetUseDecibels(model, 1);
    LinearSystemModelSetUseDegrees(model, 1);
    const std::vector<double> back[3] = {Newest("Linear System frequency"), Newest("Linear System amplitude"),
                                         Newest("Linear System phase")};
    const std::vector<double>* before[3] = {&hz, &db, &deg};
    for (int k = 0; k < 3; ++k) {
        ASSERT_EQ(back[k].size(), before[k]->size()) << k;
        for (std::size_t i = 0; i < back[k].size(); ++i) {
            // Hz -> rad/s -> Hz: the same number or its neighbour.
            const double v = (*before[k])[i];
            const double tolerance = k == 0 ? std::fabs(std::nextafter(v, 2 * v) - v) : 1e-9 * (1 + std::fabs(v));
            ASSERT_NEAR(back[k][i], v, tolerance) << k << " " << i;
        }
    }
}

// The fault the range setter had: data stayed in the old unit under the
// new flag. Now they follow it.
TEST_F(LinearSystemModelPlotsTest, FrequencyRangeInHzConvertsThePlottedData)
{
    const int bode = PlotManagerCreateBodePlot(pm);
    LinearSystemModelSetBodePlot(model, bode);
    const std::vector<double> rad = Newest("Linear System frequency");
    ASSERT_EQ(SetLinearSystemFrequencyRange(model, 1, 0.1, 100000, 1), 1);
    const std::vector<double> hz = Newest("Linear System frequency");
    ASSERT_EQ(hz.size(), rad.size());
    EXPECT_DOUBLE_EQ(hz.back(), rad.back() / (2 * kPi));
    EXPECT_EQ(m->GetUseRadPerSec(), 0);
}

TEST_F(LinearSystemModelPlotsTest, FrequencyFileBesideTheResponse)
{
    const int bode = PlotManagerCreateBodePlot(pm);
    LinearSystemModelSetBodePlot(model, bode);
    const std::size_t own = Newest("Linear System frequency").size();
    const std::string path = ::testing::TempDir() + "lsmodel_gainphase.txt";
    {
        std::ofstream f(path);
        f << "1 2 0\r\n0 1 0\r\n10 2 3.14159\r\n";
    }
    EXPECT_EQ(LinearSystemLoadFreqGainPhase(model, (path + ".missing").c_str()), 0);
    EXPECT_EQ(Runs("Linear System frequency"), 1);
    EXPECT_EQ(Newest("Linear System frequency").size(), own);
    ASSERT_EQ(LinearSystemLoadFreqGainPhase(model, path.c_str()), 1);
    ASSERT_EQ(Runs("Linear System frequency"), 2);
    EXPECT_EQ(Newest("Linear System frequency").size(), own);  // the system's own, newest
    EXPECT_EQ(Newest("Linear System frequency", 1), (std::vector<double>{1, 10}));
    const std::vector<double> gains = Newest("Linear System amplitude", 1);  // in dB, as the response
    ASSERT_EQ(gains.size(), 2u);
    EXPECT_NEAR(gains[1], 20 * std::log10(2.0), 1e-12);
    // A recalculation renews only the system's own run.
    m->Recalculate(1);
    EXPECT_EQ(Newest("Linear System frequency", 1), (std::vector<double>{1, 10}));
    EXPECT_EQ(Newest("Linear System frequency").size(), own);
    std::remove(path.c_str());
}

TEST_F(LinearSystemModelPlotsTest, ZoomedBodePlotIsComputedOverItsRange)
{
    const int bode = PlotManagerCreateBodePlot(pm);
    LinearSystemModelSetBodePlot(model, bode);
    BodePlot& b = *static_cast<BodePlot*>(GraphPlotTable.Get(bode));
    Axis* gx = b.Gain().GetCurveXAxis(b.Gain().GetCurveAt(0)->GetId());
    Axis* py = b.Phase().GetCurveYAxis(b.Phase().GetCurveAt(0)->GetId());
    const int xMode = gx->GetScaling(), yMode = py->GetScaling();
    gx->SetMinimum(2);
    gx->SetMaximum(20);
    m->RefreshBodeAfterZoom(bode);
    const std::vector<double> f = Newest("Linear System frequency");
    ASSERT_FALSE(f.empty());
    EXPECT_NEAR(f.front(), 2, 1e-9);
    EXPECT_NEAR(f.back(), 20, 1e-6);
    EXPECT_EQ(gx->GetScaling(), xMode);
    EXPECT_EQ(py->GetScaling(), yMode);
    // Zooming out widens the range by a quarter of its decades each side.
    m->ZoomOut(bode);
    EXPECT_NEAR(Newest("Linear System frequency").front(), 2 / std::pow(10, 0.25), 1e-6);
    // A plot that shows no sub-system is left alone.
    const int graph = PlotManagerCreateBodePlot(pm);
    m->RefreshBodeAfterZoom(graph);
    EXPECT_EQ(m->FindSubSystemOfPlot(GraphPlotTable.Get(graph)), nullptr);
}

void Save(int plot, const char* name)
{
    Plot* p = GraphPlotTable.Get(plot);
    ASSERT_NE(p, nullptr);
    plottest::SavePicture(*p, name);
}

// A lead compensator 4 (s + 1)/(s + 5) on the plant 1/(s (s + 2)): the
// loop's Bode, Nyquist and Nichols plots with margins, the complementary
// sensitivity's step response and the plant's root locus.
TEST(LinearSystemModelPictures, ControllerDesign)
{
    simtest::UsePrivateProfile();
    draw::ResetSysColors();
    const int model = CreateControllerDesignModel();
    LinearSystemModel& m = *LinearSystemModelFromIndex(model);
    const int pm = m.GetPlotManager();
    double pNum[] = {0, 0, 1}, pDen[] = {1, 2, 0}, cNum[] = {4, 4}, cDen[] = {1, 5};
    SetSelectedLinearSubSystem(model, 2);
    ASSERT_EQ(SetLinearSystemModelTransferPolynoms(model, pNum, pDen, 2), 1);
    SetSelectedLinearSubSystem(model, 1);
    ASSERT_EQ(SetLinearSystemModelTransferPolynoms(model, cNum, cDen, 1), 1);
    LinearSystemModelSetCalculatePhaseGainMargin(model, 1);
    LinearSystemModelSetCalculateRootLocus(model, 1);
    SetSelectedLinearSubSystem(model, LinearSystemModel::LoopTransfer);
    const int bode = PlotManagerCreateBodePlot(pm);
    const int nyquist = PlotManagerCreateNyquistPlot(pm);
    const int nichols = PlotManagerCreateNicholsPlot(pm);
    for (int p : {nyquist, nichols}) PlotAddCurve(p);
    LinearSystemModelSetBodePlot(model, bode);
    LinearSystemModelSetNyquistPlot(model, nyquist);
    LinearSystemModelSetNicholsPlot(model, nichols);
    SetSelectedLinearSubSystem(model, LinearSystemModel::ComplSensitivity);
    const int step = PlotManagerCreateStepResponsePlot(pm);
    LinearSystemModelSetStepResponsePlot(model, step);
    SetSelectedLinearSubSystem(model, LinearSystemModel::Plant);
    const int pz = PlotManagerCreatePoleZeroPlot(pm);
    PlotAddCurve(pz);
    LinearSystemModelSetPoleZeroPlot(model, pz);
    // T = 4 (s + 1) / (s^3 + 7 s^2 + 14 s + 4): settles at 1.
    const std::vector<double> y = [&] {
        std::vector<double> out;
        const VariableData* v = PlotManagerFromIndex(pm)->GetVariableDataList().Find("Compl. Sensitivity Function y");
        if (v && v->GetRun(0))
            for (int i = 0; i < v->GetRun(0)->GetSize(); ++i) out.push_back((*v->GetRun(0))[i]);
        return out;
    }();
    ASSERT_FALSE(y.empty());
    EXPECT_NEAR(y.back(), 1, 0.05);  // a slow pole near -0.34 is still settling
    Save(bode, "lsmodel_loop_bode.png");
    // Around -1: the integrator runs off to -j infinity at low frequencies.
    if (auto* g = dynamic_cast<GraphPlot*>(GraphPlotTable.Get(nyquist)); g && g->GetCurveAt(0)) {
        const int id = g->GetCurveAt(0)->GetId();
        for (Axis* a : {g->GetCurveXAxis(id), g->GetCurveYAxis(id)}) {
            a->SetScaling(Axis::Manual);
            a->SetMinimum(-2);
            a->SetMaximum(1);
        }
    }
    Save(nyquist, "lsmodel_loop_nyquist.png");
    Save(nichols, "lsmodel_loop_nichols.png");
    Save(step, "lsmodel_t_step.png");
    Save(pz, "lsmodel_plant_rootlocus.png");
    ClearModel(model);
}

}  // namespace
