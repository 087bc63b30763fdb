// The Fourier analysis of a plot's curves through the model's export: the
// settings dialog driven through the user-interface layer, the result plot
// made or reused, its curves, titles and axes, the results against numpy on
// the same samples (testdata/fftanalysis/plotcurves.txt, made once by
// generate_plotcurves.py), and the refusals. Result plots are also saved
// as pictures.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <algorithm>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#include "platform/draw/rasterimage.h"
#include "platform/ui/scriptedui.h"
#include "platform/ui/uidefs.h"
#include "simulator/dialogs/fftpropertiesdialog.h"
#include "simulator/model/model.h"
#include "simulator/model/tables.h"
#include "simulator/plots/axis.h"
#include "simulator/plots/bodeplots.h"
#include "simulator/plots/curve.h"
#include "simulator/plots/curvedata.h"
#include "simulator/plots/plotexports.h"
#include "simulator/plots/plotmanager.h"
#include "simulator/plots/plottables.h"
#include "simulator/signalanalysis/fftexports.h"
#include "plottest.h"
#include "simulatortest.h"
#include "kernel/tests/testdata.h"
#include "testfiles.h"

namespace {

using D = CFftPropertiesDialog;
using V = std::vector<double>;

using testfiles::Numbers;

// What the user chooses in the dialog.
struct Choice {
    int sampleType = fftanalysis::ResampleAll;
    unsigned n = 0;  // 0: the proposed count
    // The values of window and output are offsets from the first radio button of their group.
    // Output 0 is amplitude and phase, 1 the frequency spectrum and 2 the power spectral density.
    int window = 0, subtractDc = 1, accurate = 0, output = 0, integrate = 0;
    int radPerSec = 0, logX = 0, logY = 0, sharedY = 0;
};

// Registers the answers before the analysis opens its dialog; the handler runs inside
// DoFastFourierAnalysis. The choice is captured by copy because the handler runs after this
// function has returned. A failed ASSERT leaves the handler only, so the remaining controls, OK
// among them, are then not operated.
void Answer(ui::ScriptedUi& person, const Choice& c)
{
    person.OnModal("FFT Settings", [c](ui::DialogDriver& d) {
        ASSERT_TRUE(d.Click(c.sampleType == fftanalysis::FirstSamples ? D::kFirstSamplesId : D::kAllSamplesId));
        // With n at 0 the field is not touched, and the count proposed by the dialog goes into the
        // analysis.
        if (c.n) {
            ASSERT_TRUE(d.Enter(D::kSamplesId, std::to_string(c.n)));
        }
        ASSERT_TRUE(d.Check(D::kSubtractDcId, true));  // log x is enabled only then
        ASSERT_TRUE(d.Check(D::kLogXId, c.logX));
        // The wanted setting replaces the temporary tick only after log x has been set. With
        // subtractDc 0 and logX 1 the dialog therefore gets a log x request that the result has to
        // ignore, as AxesFollowTheChoices expects.
        ASSERT_TRUE(d.Check(D::kSubtractDcId, c.subtractDc));
        ASSERT_TRUE(d.Check(D::kLogYId, c.logY));
        ASSERT_TRUE(d.Check(D::kSharedYId, c.sharedY));
        ASSERT_TRUE(d.Check(D::kAccurateId, c.accurate));
        ASSERT_TRUE(d.Check(D::kIntegrateId, c.integrate));
        // The buttons of a group have consecutive ids, so the choice is added to the first one.
        ASSERT_TRUE(d.Click(D::kWindowNoneId + c.window));
        ASSERT_TRUE(d.Click(D::kAmplitudePhaseId + c.output));
        ASSERT_TRUE(d.Click(c.radPerSec ? D::kRadPerSecId : D::kHertzId));
        ASSERT_TRUE(d.Click(ui::IDOK));
        // Shows that OK was accepted and closed the dialog.
        EXPECT_TRUE(d.Dialog().HasEnded());
    });
}

class FftPlotAnalysisTest : public simtest::EulerModelTest {
protected:
    // The base class has to run first, as the plot manager is looked up through its model.
    void SetUp() override
    {
        EulerModelTest::SetUp();
        pm = ModelFromIndex(model)->GetPlotManager();
    }
    PlotManager& Manager() { return *PlotManagerFromIndex(pm); }
    VariableDataList& List() { return Manager().GetVariableDataList(); }
    // NewRun separates these values from an earlier recording under the same name, which would
    // otherwise be continued.
    void Record(const char* name, const V& values)
    {
        VariableData* d = List().Find(name) ? List().Find(name) : List().Acquire(name, nullptr);
        d->NewRun();
        for (double v : values) d->Record(v);
    }
    // Returns a copy of run 0, or an empty vector when the variable or its run does not exist.
    // Tests that analyse several times under one name rely on run 0 being the latest result.
    V Run(const std::string& name)
    {
        const VariableData* d = List().Find(name.c_str());
        const SampleArray* run = d ? d->GetRun(0) : nullptr;
        return run ? V(run->GetData(), run->GetData() + run->GetSize()) : V{};
    }
    // A graph plot of the model: one curve per name over time, coloured.
    int SourcePlot(const std::vector<const char*>& names)
    {
        // Takes at most three names, since each curve needs its own entry in kColors.
        const int plot = PlotManagerCreateGraphPlot(pm);
        for (std::size_t i = 0; i < names.size(); ++i) {
            const int id = PlotAddCurve(plot);
            if (i == 0) PlotSetCurveXVariable(plot, id, "time", nullptr);
            PlotSetCurveYVariable(plot, id, names[i], nullptr);
            PlotSetCurveColor(plot, id, kColors[i]);
        }
        return plot;
    }
    // The recorded runs of plotcurves.txt as "time", "y1" and "y2".
    void RecordFixture()
    {
        // The file starts with three pairs of lines, a heading and then the numbers for time, y1
        // and y2. The remaining lines are the cases, kept as text for the test to split.
        std::ifstream in(testdata::Folder("fftanalysis") / "plotcurves.txt");
        ASSERT_TRUE(in) << "plotcurves.txt";
        std::string line;
        for (const char* name : {"time", "y1", "y2"}) {
            // Reads the heading, which the next call overwrites with the numbers.
            std::getline(in, line);
            std::getline(in, line);
            Record(name, Numbers(line));
        }
        while (std::getline(in, line)) cases.push_back(line);
    }
    // Gives an empty string when there is no curve at the position or it has no y data, so a test
    // can also use it to check that a curve is absent.
    static std::string CurveName(const GraphPlot& part, int position)
    {
        std::string name;
        const Curve* c = part.GetCurveAt(position);
        if (c && c->GetYData()) c->GetYData()->GetVariableName(name);
        return name;
    }
    // Draws off screen at the size of the image. Only the writing of the PNG is checked, not what
    // the picture shows.
    void Save(int plot, const std::string& file)
    {
        auto dc = draw::CreateImageDC(640, 480);
        Plot* p = GraphPlotTable.Get(plot);
        p->SetBounds(0, 0, 640, 480);
        p->Draw(*dc, nullptr, 1);
        EXPECT_TRUE(dc->Raster()->SavePng(plottest::PictureDir() + "/" + file));
    }

    // The colours differ so that a result curve at the wrong position, or one that did not take
    // its source's colour, is noticed.
    static constexpr draw::COLORREF kColors[] = {0x0000C000, 0x00C00000, 0x000000C0};
    int pm = -1;
    std::vector<std::string> cases;
};

TEST_F(FftPlotAnalysisTest, CurvesMatchNumpyOnTheSameSamples)
{
    RecordFixture();
    const int source = SourcePlot({"y1", "y2"});
    const V t = Run("time");
    ASSERT_EQ(cases.size(), 6u);
    // Two lines make one case: line k is for y1 and line k + 1 for y2. Six lines thus give three
    // analyses, and the settings are read from the first line of each pair.
    for (std::size_t k = 0; k < cases.size(); k += 2) {
        const V head = Numbers(cases[k].substr(0, cases[k].find('|')));
        Choice c;
        c.window = static_cast<int>(head[0]);
        c.subtractDc = static_cast<int>(head[1]);
        c.accurate = static_cast<int>(head[2]);
        c.output = static_cast<int>(head[3]);
        c.integrate = static_cast<int>(head[4]);
        c.sampleType = static_cast<int>(head[5]);
        c.n = static_cast<unsigned>(head[6]);
        SCOPED_TRACE(cases[k].substr(0, 20));
        ui::ScriptedUi person;
        Answer(person, c);
        // A target of -1 asks for a new result plot.
        const int result = DoFastFourierAnalysis(model, source, -1);
        ASSERT_GE(result, 0);
        ASSERT_NE(result, source);
        Plot* plot = GraphPlotTable.Get(result);
        auto* bode = dynamic_cast<BodePlot*>(plot);
        // Only amplitude and phase needs two halves and so a Bode plot; the other outputs give a
        // single graph, which then serves as the amplitude part.
        EXPECT_EQ(bode != nullptr, c.output == 0);
        GraphPlot& amplitude = bode ? bode->Gain() : *dynamic_cast<GraphPlot*>(plot);
        EXPECT_EQ(amplitude.IsStored(), 0);

        // Frequencies: bin b at b / (N dt) in Hz.
        const double span = c.sampleType == 0 ? t[c.n - 1] - t[0] : t.back() - t.front();
        // N samples have N - 1 gaps between them: 64 samples over 0.63 s give dt = 0.01 s. Sample
        // type 0 spans the first n recorded times, the other type the whole run resampled to n
        // points.
        const double dt = span / (c.n - 1);
        const V f = Run("frequency_fft");
        // For N = 64 with DC subtracted this is 32 + 0 + 1 - 1 = 32 values, bins 1 to 32. Keeping
        // DC adds bin 0 for 33 values, and the accurate setting drops the top bin, leaving 31 in
        // the first case.
        ASSERT_EQ(f.size(), c.n / 2 + (c.subtractDc ? 0 : 1) + (c.accurate ? 0 : 1) - 1);
        // Subtracting DC removes bin 0, so index i then holds bin i + 1.
        for (std::size_t i = 0; i < f.size(); ++i) EXPECT_NEAR(f[i], (i + c.subtractDc) / (c.n * dt), 1e-12);

        for (std::size_t j = 0; j < 2; ++j) {
            const std::string& line = cases[k + j];
            // The bars split a line into the settings, the curve's name, the expected values and
            // the expected phases.
            const std::size_t bar1 = line.find('|'), bar2 = line.find('|', bar1 + 1), bar3 = line.rfind('|');
            std::istringstream nameIn(line.substr(bar1 + 1, bar2 - bar1 - 1));
            std::string name;
            nameIn >> name;
            const V want = Numbers(line.substr(bar2 + 1, bar3 - bar2 - 1));
            const V wantPhase = Numbers(line.substr(bar3 + 1));
            EXPECT_EQ(CurveName(amplitude, static_cast<int>(j)), name + "_fft");
            EXPECT_EQ(amplitude.GetCurveAt(static_cast<int>(j))->GetLineColor(), kColors[j]);
            const V got = Run(name + "_fft");
            ASSERT_EQ(got.size(), want.size()) << name;
            // The tolerance is absolute near zero and relative for large values: 1e-12 at 0 and
            // about 1e-10 at 100.
            for (std::size_t i = 0; i < want.size(); ++i)
                EXPECT_NEAR(got[i], want[i], 1e-12 * (1 + std::fabs(want[i]))) << name << " @" << i;
            if (!bode) continue;
            EXPECT_EQ(CurveName(bode->Phase(), static_cast<int>(j)), name + "_fft_phase");
            EXPECT_EQ(bode->Phase().GetCurveAt(static_cast<int>(j))->GetLineColor(), kColors[j]);
            const V phase = Run(name + "_fft_phase");
            ASSERT_EQ(phase.size(), wantPhase.size()) << name;
            for (std::size_t i = 0; i < wantPhase.size(); ++i) EXPECT_NEAR(phase[i], wantPhase[i], 1e-9) << name << " @" << i;
        }
        Save(result, "fft_result_" + std::to_string(k / 2) + ".png");
    }
}

TEST_F(FftPlotAnalysisTest, NewPlotsTitlesAndFrequencyAxis)
{
    // The last row shows that integrating overrides the spectrum's title, while the second shows
    // the label following the frequency unit.
    const struct {
        int output, integrate, radPerSec;
        const char* title;
        const char* label;
    } cases[] = {{0, 0, 0, "FFT Amplitude and Phase", "Frequency [Hz]"},
                 {1, 0, 1, "FFT Frequency Spectrum", "Frequency [rad/sec]"},
                 {2, 0, 0, "FFT Power Spectral Density", "Frequency [Hz]"},
                 {1, 1, 0, "Power Spectral Distribution", "Frequency [Hz]"}};
    // The 64 samples at 0.01 s span N dt = 0.64 s and hold exactly 4 periods of the sine, so its
    // energy falls into bin 4 without leaking into the neighbours.
    V t(64), x(64);
    for (int j = 0; j < 64; ++j) {
        t[j] = 0.01 * j;
        x[j] = 3 * std::sin(2 * std::numbers::pi * 4 * j / 64.0);  // 4 whole periods
    }
    Record("time", t);
    Record("x", x);
    const int source = SourcePlot({"x"});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        ui::ScriptedUi person;
        Choice choice;
        choice.sampleType = fftanalysis::FirstSamples;
        choice.output = c.output;
        choice.integrate = c.integrate;
        choice.radPerSec = c.radPerSec;
        Answer(person, choice);
        const int result = DoFastFourierAnalysis(model, source, -1);
        ASSERT_GE(result, 0);
        // The result has to be listed in the model as well as present in the plot table.
        const std::vector<int>& modelPlots = ModelFromIndex(model)->GetGraphPlots();
        EXPECT_NE(std::find(modelPlots.begin(), modelPlots.end(), result), modelPlots.end());
        EXPECT_EQ(GraphPlotTable.Get(result)->Title(), c.title);
        GraphPlot* g = GraphPlotFromIndex(result);
        auto* bode = dynamic_cast<BodePlot*>(g);
        // A Bode plot is checked in both halves, any other plot once; the null entry that fills
        // the list is skipped.
        for (GraphPlot* part : std::vector<GraphPlot*>{bode ? &bode->Gain() : g, bode ? &bode->Phase() : nullptr}) {
            if (!part) continue;
            Curve* first = part->GetCurveAt(0);
            std::string xName;
            ASSERT_TRUE(first->GetXData() && first->GetXData()->GetVariableName(xName));
            EXPECT_EQ(xName, "frequency_fft");
            EXPECT_EQ(first->GetXAxis()->GetLabel(), c.label);
            EXPECT_EQ(first->GetXAxis()->GetScaling(), Axis::ClipToBounds);
        }
        const V f = Run("frequency_fft");
        // DC is subtracted by default, so index 3 is bin 4: 4 / 0.64 = 6.25 Hz, or about 39.27
        // rad/s.
        EXPECT_NEAR(f[3], 4 / 0.64 * (c.radPerSec ? 2 * std::numbers::pi : 1), 1e-9);
        if (c.output == fftanalysis::FrequencySpectrum && !c.integrate) {
            EXPECT_NEAR(Run("x_fft")[3], 3.0, 1e-12);  // the sine's amplitude at bin 4
        }
    }
}

TEST_F(FftPlotAnalysisTest, TimesInTheTimeVariablesDisplayUnit)
{
    int row = 0, column = 0;
    Variable* time = ModelFromIndex(model)->FindVariable("time", row, column, 1);
    ASSERT_NE(time, nullptr);
    if (time->GetUnit() == nullptr) GTEST_SKIP() << "the units file was not found";
    time->SetDisplayUnitName("min");
    // Seconds are multiplied by 1/60 to show minutes.
    ASSERT_DOUBLE_EQ(time->GetFactor(), 1 / 60.0);
    V t(64), x(64);
    for (int j = 0; j < 64; ++j) {
        t[j] = 0.01 * j;
        x[j] = std::sin(2 * std::numbers::pi * 4 * j / 64.0);
    }
    Record("time", t);
    Record("x", x);
    const int source = SourcePlot({"x"});
    ui::ScriptedUi person;
    Choice choice;
    choice.output = fftanalysis::FrequencySpectrum;
    Answer(person, choice);
    ASSERT_GE(DoFastFourierAnalysis(model, source, -1), 0);
    // With 64 points, N dt is 0.64 s or 0.64 / 60 min, so bin 4 lies at 4 * 60 / 0.64 = 375 per
    // minute and not at 6.25.
    EXPECT_NEAR(Run("frequency_fft")[3], 4 * 60 / 0.64, 1e-9);  // bin 4, per minute
}

TEST_F(FftPlotAnalysisTest, GivenTargetIsReusedOrReplaced)
{
    V t(32), x(32);
    for (int j = 0; j < 32; ++j) {
        t[j] = 0.1 * j;
        x[j] = std::cos(0.7 * j);
    }
    Record("time", t);
    Record("x", x);
    const int source = SourcePlot({"x"});
    // A plot manager separate from the model's gives a target that exists but must not be used.
    const int foreignManager = CreatePlotManager();
    enum Target { Graph, Bode, Foreign };
    const struct {
        const char* what;
        Target target;
        int output;
        bool reused;
    } cases[] = {{"graph, amplitude and phase: replaced by a Bode plot", Graph, 0, false},
                 {"graph, spectrum: reused", Graph, 1, true},
                 {"Bode plot, amplitude and phase: reused", Bode, 0, true},
                 {"Bode plot, density: reused, gain half only", Bode, 2, true},
                 {"another model's plot: left alone", Foreign, 1, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const int target = c.target == Graph  ? PlotManagerCreateGraphPlot(pm)
                           : c.target == Bode ? PlotManagerCreateBodePlot(pm)
                                              : PlotManagerCreateGraphPlot(foreignManager);
        for (int round = 0; round < 2; ++round) {  // again into the same plot: the curves are kept
            ui::ScriptedUi person;
            Choice choice;
            choice.output = c.output;
            Answer(person, choice);
            const int result = DoFastFourierAnalysis(model, source, target);
            ASSERT_GE(result, 0);
            // The returned handle tells reuse from replacement. A replaced target is deleted, so
            // its handle gives null on the next line, while a plot of the foreign manager stays.
            EXPECT_EQ(result == target, c.reused);
            EXPECT_EQ(GraphPlotTable.Get(target) != nullptr, c.reused || c.target == Foreign);
            GraphPlot* g = GraphPlotFromIndex(result);
            auto* bode = dynamic_cast<BodePlot*>(g);
            // A Bode target stays a Bode plot even for the density, which needs only the gain
            // half.
            EXPECT_EQ(bode != nullptr, c.target == Bode || c.output == 0);
            GraphPlot& amplitude = bode ? bode->Gain() : *g;
            // In the second round this fails if the analysis adds a curve instead of updating the
            // one it made before.
            EXPECT_EQ(amplitude.GetCurves().size(), 1u);
            EXPECT_EQ(CurveName(amplitude, 0), "x_fft");
            if (bode) {
                EXPECT_EQ(CurveName(bode->Phase(), 0), c.output == 0 ? "x_fft_phase" : "");
            }
            // Only a reused plot goes through the second round; a replaced target's handle no
            // longer names a plot.
            if (!c.reused) break;
        }
        if (c.target == Foreign) {
            EXPECT_EQ(GraphPlotFromIndex(target)->GetCurves().size(), 0u);
        }
    }
    ClearPlotManager(foreignManager);
}

TEST_F(FftPlotAnalysisTest, AxesFollowTheChoices)
{
    V t(16), x(16);
    for (int j = 0; j < 16; ++j) {
        t[j] = j;
        x[j] = j % 3;
    }
    Record("time", t);
    Record("x", x);
    const int source = SourcePlot({"x"});
    // The expected flags are the opposites of the log choices, except in the second row: DC is
    // kept there, so the first frequency is 0, which has no logarithm, and x stays linear although
    // log x was asked for.
    const struct {
        int subtractDc, logX, logY, sharedY;
        int linearX, linearY;
    } cases[] = {{1, 1, 1, 1, 0, 0}, {0, 1, 0, 0, 1, 1}, {1, 0, 1, 0, 1, 0}};
    for (const auto& c : cases) {
        ui::ScriptedUi person;
        Choice choice;
        choice.subtractDc = c.subtractDc;
        choice.logX = c.logX;
        choice.logY = c.logY;
        choice.sharedY = c.sharedY;
        Answer(person, choice);
        auto* bode = dynamic_cast<BodePlot*>(GraphPlotFromIndex(DoFastFourierAnalysis(model, source, -1)));
        ASSERT_NE(bode, nullptr);
        for (GraphPlot* part : {static_cast<GraphPlot*>(&bode->Gain()), static_cast<GraphPlot*>(&bode->Phase())}) {
            EXPECT_EQ(part->GetXLinear(), c.linearX);
            EXPECT_EQ(part->GetSharedYAxis(), c.sharedY);
        }
        EXPECT_EQ(bode->Gain().GetYLinear(), c.linearY);
        // The log y choice applies to the gain half alone; phases can be negative, so their axis
        // stays linear.
        EXPECT_EQ(bode->Phase().GetYLinear(), 1);
    }
}

TEST_F(FftPlotAnalysisTest, CurveAgainstAnotherVariable)
{
    V t(16), x(16), y(16);
    for (int j = 0; j < 16; ++j) {
        t[j] = 0.5 * j;
        x[j] = std::sin(j);
        y[j] = std::cos(j);
    }
    Record("time", t);
    Record("x", x);
    Record("y", y);
    // Built by hand because SourcePlot puts time on the x axis.
    const int source = PlotManagerCreateGraphPlot(pm);
    const int id = PlotAddCurve(source);
    PlotSetCurveXVariable(source, id, "x", nullptr);
    PlotSetCurveYVariable(source, id, "y", nullptr);
    ui::ScriptedUi person;
    Choice choice;
    choice.output = fftanalysis::FrequencySpectrum;
    Answer(person, choice);
    GraphPlot* g = GraphPlotFromIndex(DoFastFourierAnalysis(model, source, -1));
    ASSERT_NE(g, nullptr);
    // Both are analysed into the curve at the source position, so the Y
    // result is the one it keeps.
    ASSERT_EQ(g->GetCurves().size(), 1u);
    EXPECT_EQ(CurveName(*g, 0), "y_fft");
    // With 16 samples, DC subtracted and the accurate setting off, the bins are 1 to 8.
    EXPECT_EQ(Run("y_fft").size(), 8u);
    // An X variable without a run cannot be analysed.
    const int unrecorded = PlotManagerCreateGraphPlot(pm);
    const int other = PlotAddCurve(unrecorded);
    PlotSetCurveXVariable(unrecorded, other, "never", nullptr);
    PlotSetCurveYVariable(unrecorded, other, "y", nullptr);
    // Counted after the source plot was made, so that a result plot left behind by the refused
    // analysis would show up.
    const int plots = Manager().GetPlotCount();
    Answer(person, choice);
    EXPECT_EQ(DoFastFourierAnalysis(model, unrecorded, -1), -1);
    EXPECT_EQ(Manager().GetPlotCount(), plots);
}

TEST_F(FftPlotAnalysisTest, RefusalsChangeNothing)
{
    // Set up before the first call so that it sees any dialog a refused call might open.
    ui::ScriptedUi person;
    const int source = SourcePlot({"x"});
    EXPECT_EQ(DoFastFourierAnalysis(model, source, -1), -1);  // no time run yet
    Record("time", {0, 1, 2, 3, 4, 5, 6, 7});
    Record("x", {1, 2, 3, 4, 5, 6, 7, 8});
    // From here the time run exists, so each refusal has its own cause: an unknown model, an
    // unknown plot, a plot without curves and a plot of another manager.
    EXPECT_EQ(DoFastFourierAnalysis(model + 100, source, -1), -1);
    EXPECT_EQ(DoFastFourierAnalysis(model, 100000, -1), -1);
    const int empty = PlotManagerCreateGraphPlot(pm);
    EXPECT_EQ(DoFastFourierAnalysis(model, empty, -1), -1);
    const int foreignManager = CreatePlotManager();
    EXPECT_EQ(DoFastFourierAnalysis(model, PlotManagerCreateGraphPlot(foreignManager), -1), -1);
    ClearPlotManager(foreignManager);
    // All of these refusals must come before the dialog, so that the user is not asked for
    // settings in vain.
    EXPECT_TRUE(person.ModalCaptions().empty());
    const int plots = Manager().GetPlotCount();
    // Here the input is good and the dialog does open; Escape must leave no result plot and no
    // x_fft variable.
    person.OnModal("FFT Settings", [](ui::DialogDriver& d) { d.PressEscape(); });
    EXPECT_EQ(DoFastFourierAnalysis(model, source, -1), -1);
    EXPECT_EQ(Manager().GetPlotCount(), plots);
    EXPECT_EQ(List().Find("x_fft"), nullptr);
}

TEST_F(FftPlotAnalysisTest, CurvesThatCannotBeAnalysedDeleteTheResult)
{
    Record("time", {0, 1, 2, 3, 4, 5, 6, 7});
    Record("x", {1, 2, 3, 4, 5, 6, 7, 8});
    Record("once", {2.5});  // a parameter: one value, not one per time
    const struct {
        const char* what;
        const char* y;
        bool givenTarget;
    } cases[] = {{"a run shorter than the time run", "once", false},
                 {"a reused target goes as well", "once", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The first curve could be analysed: x has 8 values for 8 times. The second has a single
        // value, and its failure must discard the whole result, not just that curve.
        const int source = SourcePlot({"x", c.y});
        const int target = c.givenTarget ? PlotManagerCreateGraphPlot(pm) : -1;
        const int plots = Manager().GetPlotCount();
        ui::ScriptedUi person;
        Choice choice;
        choice.output = fftanalysis::FrequencySpectrum;
        Answer(person, choice);
        EXPECT_EQ(DoFastFourierAnalysis(model, source, target), -1);
        // A given target is already in the count, so deleting it leaves one plot fewer. Without a
        // target the count must end where it began.
        EXPECT_EQ(Manager().GetPlotCount(), plots - (c.givenTarget ? 1 : 0));
        if (c.givenTarget) {
            EXPECT_EQ(GraphPlotTable.Get(target), nullptr);
        }
        // The log has to name the variable, since the return value of -1 is the same for every
        // refusal tested here.
        EXPECT_NE(simtest::LastLogLine().find("\"once\" cannot be analysed"), std::string::npos);
    }
}

}  // namespace
