// The plot dialogs on a desktop: each opened as a front end opens it, every
// page of a sheet chosen with a click on its tab and pictured beside the
// headless picture, then closed with Escape; nothing the dialog shows has
// changed.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <sstream>

#include "platform/profile.h"
#include "simulator/dialogs/fftpropertiesdialog.h"
#include "simulator/dialogs/freqresponsedialog.h"
#include "simulator/dialogs/plotchoosedialog.h"
#include "simulator/linearisation/linearizationinfo.h"
#include "simulator/model/model.h"
#include "simulator/model/tables.h"
#include "simulator/plots/curve.h"
#include "simulator/plots/graphplot.h"
#include "simulator/plots/plotmanager.h"
#include "simulator/plots/plotpropertiessheet.h"
#include "simulator/plots/plottables.h"
#include "simulator/plots/plottext.h"
#include "simulator/tests/plottest.h"
#include "simulator/tests/simulatortest.h"

// Last: the X headers it brings define names (Complex, None) that the
// library's headers use.
#include "platform/ui/gtk/tests/walk.h"

namespace {

// A dialog made ready to show: open shows it modally and gives its
// result; state is what it could change.
struct Shown {
    // Owns whatever open and state work on. A shared_ptr<void> made from a typed one still runs
    // the right destructor, so one field fits every dialog.
    std::shared_ptr<void> keep;
    std::function<int()> open;
    std::function<std::string()> state;
};

// A row of the test table. make is a plain function pointer, so every maker takes the model's
// index, even those that ignore it. It is called in the test body, once SetUp has made the model.
// Empty pages mean a dialog without tabs.
struct DialogCase {
    const char* name;
    const char* caption;
    Shown (*make)(int model);
    std::vector<std::string> pages;  // a sheet's, in order
};

// The plot in its written form, so two equal strings mean that nothing Write puts out has changed.
std::string PlotText(Plot& plot)
{
    std::ostringstream out;
    PlotTextWriter writer(out);
    plot.Write(writer, 3.3);
    return out.str();
}

// A plot of one kind with a sine run in its first curve, in its sheet.
template <Plot* (PlotManager::*create)()>
Shown PlotSheet(int)
{
    // Members are destroyed in reverse order: the sheet goes first, while the manager it was given
    // a plot from is still there.
    struct Held {
        PlotManager manager;
        CPlotPropertiesSheet sheet;
    };
    auto held = std::make_shared<Held>();
    Plot* plot = (held->manager.*create)();
    std::vector<double> t, v;
    // Times run from 0.1 to 10.0 in 100 samples, a little over one and a half periods of the sine.
    for (int i = 1; i <= 100; ++i) {
        t.push_back(0.1 * i);
        v.push_back(std::sin(0.1 * i));
    }
    plottest::RecordRun(held->manager, "time", "x", t, v);
    // A plot that is not a GraphPlot keeps its defaults. For the others the first curve is reused
    // if there is one, else one is added, and its axes are tied to the names recorded above.
    if (auto* graph = dynamic_cast<GraphPlot*>(plot)) {
        const int id = graph->GetFirstCurve() ? graph->GetFirstCurve()->GetId() : graph->AddCurve();
        graph->SetXVariable(id, "time", nullptr);
        graph->SetYVariable(id, "x", nullptr);
        graph->SetTitle("Run");
        graph->AutoScale();
    }
    held->sheet.SetPlot(plot, -1);
    // state holds only a raw pointer to the plot; it is valid as long as keep or open holds the
    // manager.
    return {held, [held] { return held->sheet.DoModal(); }, [plot] { return PlotText(*plot); }};
}

Shown FrequencyResponse(int model)
{
    // Static because the variables are registered by address, and those addresses must outlive
    // this function.
    static double cells[4] = {};
    const char* names[4] = {"u1", "u2", "y", "u3"};
    for (int i = 0; i < 4; ++i) AddVariable(model, names[i], 'V', 0, &cells[i], 0, nullptr, nullptr);
    Model* m = ModelFromIndex(model);
    // u3 gets no probe, and u2 has one but is left out of the linearization below, so the dialog
    // meets used, unused and unprobed variables.
    m->AddInputProbeByName("u1");
    m->AddInputProbeByName("u2");
    m->AddOutputProbeByName("y");
    LinearizationInfo* r = CreateLinearizationInfo(model);
    r->AddInput("u1");
    r->AddOutput("y");
    auto dialog = std::make_shared<CFreqResponseDialog>(model);
    return {dialog, [dialog] { return dialog->DoModal(); },
            [model] {
                // Looks the infos up afresh by model, so one added or removed shows up as well as
                // one altered.
                std::vector<std::string> lines;
                for (LinearizationInfo* info : LinearizationInfosOfModel(model)) info->WriteDescription(lines);
                std::string all;
                for (const std::string& l : lines) all += l + "\n";
                return all;
            }};
}

// The dialog writes back what it read from the profile, after Cancel too.
Shown FftSettings(int)
{
    // Known values, written before the dialog is built, make state read "2 1"; a missing key would
    // read -1.
    platform::WriteProfileInt("DialogProps", "FftDialogAntiAliasWindowType", 2);
    platform::WriteProfileInt("DialogProps", "FftDialogFFTMethod", 1);
    auto dialog = std::make_shared<CFftPropertiesDialog>(1000, true, 1000, 9.99);
    return {dialog, [dialog] { return dialog->DoModal(); },
            [] {
                return std::to_string(platform::GetProfileInt("DialogProps", "FftDialogAntiAliasWindowType", -1)) +
                       " " + std::to_string(platform::GetProfileInt("DialogProps", "FftDialogFFTMethod", -1));
            }};
}

Shown PlotChooser(int model)
{
    Model& m = *ModelFromIndex(model);
    // CreateGraphPlot gives an id, which GetGraphPlot turns into the plot to be titled.
    for (const char* title : {"Speed", "Torque", "Angle"}) GetGraphPlot(m.CreateGraphPlot())->SetTitle(title);
    auto dialog = std::make_shared<CPlotChooseDialog>();
    dialog->SetModel(&m);
    return {dialog, [dialog] { return dialog->DoModal(); },
            [dialog] { return std::to_string(dialog->GetSelectedPlot()); }};
}

// EulerModelTest is already a gtest fixture, so the parameter comes from WithParamInterface
// instead of TestWithParam.
class DesktopPlotDialogs : public simtest::EulerModelTest, public ::testing::WithParamInterface<DialogCase> {
protected:
    void SetUp() override
    {
        const std::string why = desktop::Start();
        if (!why.empty()) GTEST_FAIL() << "no desktop: " << why;
        simtest::EulerModelTest::SetUp();
    }
    void TearDown() override
    {
        // Goes before the base TearDown, while the model's index is still in use.
        DeleteLinearizationInfosOfModel(model);
        simtest::EulerModelTest::TearDown();
    }
};

TEST_P(DesktopPlotDialogs, EveryPagePicturedAndEscapeChangesNothing)
{
    const DialogCase& c = GetParam();
    Shown shown = c.make(model);
    const std::string before = shown.state();
    // Stays -1 if open never ran, which the IDCANCEL check then reports.
    int result = -1;
    const desktop::Walked walked =
        desktop::LookThroughModal(c.caption, c.name, [&] { result = shown.open(); });
    EXPECT_TRUE(walked.closed);
    EXPECT_EQ(result, ui::IDCANCEL);
    if (c.pages.empty()) {
        // A dialog without tabs counts as one page with an empty name.
        EXPECT_EQ(walked.pages, std::vector<std::string>{""});
    } else {
        EXPECT_EQ(walked.pages, c.pages);
        // The click on tab i must bring up page i: the Bode sheet gives 0, 1, 2, 3.
        for (int i = 0; i < static_cast<int>(walked.active.size()); ++i) EXPECT_EQ(walked.active[i], i);
    }
    EXPECT_EQ(shown.state(), before);
}

// The name becomes the test's suffix, so it must be unique and hold only letters, digits and
// underscores. The four sheets share a caption and differ only by name.
INSTANTIATE_TEST_SUITE_P(
    Plots, DesktopPlotDialogs,
    ::testing::Values(
        DialogCase{"plotsheet_graph", "Plot Properties", &PlotSheet<&PlotManager::CreateGraphPlot>,
                   {"Plot Properties", "X-Axis", "Y-Axis"}},
        DialogCase{"plotsheet_bode", "Plot Properties", &PlotSheet<&PlotManager::CreateBodePlot>,
                   {"Plot Properties", "X-Axis", "Y-Axis Magnitude Plot", "Y-Axis Phase Plot"}},
        DialogCase{"plotsheet_polezero", "Plot Properties", &PlotSheet<&PlotManager::CreatePoleZeroPlot>,
                   {"Plot Properties", "X-Axis", "Y-Axis", "Pole Zero"}},
        DialogCase{"plotsheet_histogram", "Plot Properties", &PlotSheet<&PlotManager::CreateHistogram>,
                   {"Plot Properties", "Histogram"}},
        DialogCase{"frequency_response", "Frequency Response Settings", &FrequencyResponse, {}},
        DialogCase{"fft_settings", "FFT Settings", &FftSettings, {}},
        DialogCase{"choose_plot", "Choose Plot", &PlotChooser, {}}),
    [](const ::testing::TestParamInfo<DialogCase>& info) { return std::string(info.param.name); });

}  // namespace
