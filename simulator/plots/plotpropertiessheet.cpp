// The plot properties sheet and its one open instance.
#include "simulator/plots/plotpropertiessheet.h"

#include <memory>

#include "platform/simulationlock.h"
#include "simulator/app/simulatorapp.h"
#include "simulator/model/model.h"
#include "simulator/model/tables.h"
#include "simulator/plots/bodeplots.h"
#include "simulator/plots/graphplot.h"
#include "simulator/plots/histogram.h"
#include "simulator/plots/polezeroplot.h"

namespace {

// Never destroyed: a sheet still open when the library unloads is left
// alone rather than closing windows from a library destructor.
std::unique_ptr<CPlotPropertiesSheet>& OpenSheet()
{
    // Built on first use. Callers get a reference to the pointer itself, so they can replace or
    // reset the sheet through it.
    static auto* sheet = new std::unique_ptr<CPlotPropertiesSheet>;
    return *sheet;
}

}  // namespace

CPlotPropertiesSheet::CPlotPropertiesSheet(const std::string& caption) : ui::CPropertySheet(caption) {}

void CPlotPropertiesSheet::SetPlot(Plot* plot, int model)
{
    plot_ = plot;
    model_ = model;
    auto* graph = dynamic_cast<GraphPlot*>(plot);
    // A plot that is not a GraphPlot gets no pages, and ApplyToPlot leaves it alone by the same
    // test.
    if (!graph) return;
    const int kind = plot->GetKind();
    AddPage(&graphPage);
    graphPage.SetSheet(this);
    graphPage.SetPlot(graph);
    if (kind == Plot::kGraph || kind == Plot::kPoleZero) {
        AddPage(&axisPages[0]);
        AddPage(&axisPages[1]);
        axisPages[0].SetAxis(this, graph, CurveSettings::kX, nullptr);
        axisPages[1].SetAxis(this, graph, CurveSettings::kY, nullptr);
        // Copied after the plot page was given its plot, so that both check boxes start out equal.
        axisPages[0].showValues = graphPage.showXValues;
        // The shared-axis setting travels beside the axis itself: read here, and written back
        // separately in ApplyToPlot.
        axisPages[1].sharedY = graph->GetSharedYAxis();
        // Pages count from 0 in the order they were added: plot page 0, X axis 1, Y axis 2. A
        // graph therefore opens on its Y axis, and a pole-zero plot on its own page 3. Adding a
        // page in between shifts these numbers.
        if (kind == Plot::kGraph) SetActivePage(2);
        if (kind == Plot::kPoleZero) {
            AddPage(&poleZeroPage);
            poleZeroPage.LoadFromPlot(dynamic_cast<PoleZeroPlot*>(graph));
            SetActivePage(3);
        }
    } else if (kind == Plot::kBode) {
        auto* bode = static_cast<BodePlot*>(graph);
        for (int i = 0; i < 3; ++i) AddPage(&axisPages[i]);
        // The X page edits the Bode plot as a whole, while each Y page edits one half. ApplyToPlot
        // relies on the same assignment of pages.
        axisPages[0].SetAxis(this, bode, CurveSettings::kX, nullptr);
        axisPages[1].SetAxis(this, &bode->Gain(), CurveSettings::kY, "Y-Axis Magnitude Plot");
        axisPages[2].SetAxis(this, &bode->Phase(), CurveSettings::kY, "Y-Axis Phase Plot");
        axisPages[1].sharedY = bode->Gain().GetSharedYAxis();
        axisPages[2].sharedY = bode->Phase().GetSharedYAxis();
    } else if (kind == Plot::kHistogram) {
        AddPage(&histogramPage);
        histogramPage.SetPlot(this, static_cast<Histogram*>(graph));
        SetActivePage(1);
    }
}

void CPlotPropertiesSheet::SetShowXValues(int flag)
{
    // The flag is stored even when the page has no window yet; the check box is touched only once
    // the window exists.
    graphPage.showXValues = flag;
    if (graphPage.GetSafeHwnd()) graphPage.CheckDlgButton(CGraphPlotPage::kShowXValuesId, flag);
    // Only a plain graph links its X page to this flag; the X page of a pole-zero or Bode plot
    // keeps its own value.
    if (plot_ && plot_->GetKind() == Plot::kGraph) {
        axisPages[0].showValues = flag;
        if (axisPages[0].GetSafeHwnd()) axisPages[0].CheckDlgButton(CAxisCurvePage::kShowValuesId, flag);
    }
}

void CPlotPropertiesSheet::OnOK()
{
    ui::CPropertySheet::OnOK();
    // The base class decides first whether the sheet ends. Unless it ended with OK, neither the
    // model nor the plot is touched.
    if (!HasEnded() || Result() != ui::IDOK) return;
    // A plot without a model has index -1, and an index that yields no model is passed over; the
    // plot is still updated.
    if (Model* model = model_ >= 0 ? ModelFromIndex(model_) : nullptr) model->SetExperimentChanged(1);
    ApplyToPlot();
}

void CPlotPropertiesSheet::ApplyToPlot()
{
    auto* graph = dynamic_cast<GraphPlot*>(plot_);
    if (!graph) return;
    const int kind = plot_->GetKind();
    graphPage.ApplyToPlot(graph);
    if (kind == Plot::kGraph || kind == Plot::kPoleZero) {
        axisPages[1].ApplyToPlot(*graph);
        axisPages[0].ApplyToPlot(*graph);
        graph->SetSharedYAxis(axisPages[1].sharedY);
        if (kind == Plot::kPoleZero) poleZeroPage.ApplyToPlot(dynamic_cast<PoleZeroPlot*>(graph));
    } else if (kind == Plot::kBode) {
        auto* bode = static_cast<BodePlot*>(graph);
        axisPages[1].ApplyToPlot(bode->Gain());
        axisPages[2].ApplyToPlot(bode->Phase());
        axisPages[0].ApplyToPlot(*bode);
        bode->Gain().SetSharedYAxis(axisPages[1].sharedY);
        bode->Phase().SetSharedYAxis(axisPages[2].sharedY);
        // This comes after the X page was applied, so that the phase half takes over the X
        // settings just written and both halves agree.
        bode->CopyGainXAxisToPhase();
    } else if (kind == Plot::kHistogram) {
        histogramPage.ApplyToPlot(static_cast<Histogram*>(graph));
    }
    // Scaling waits until every page has been written, because it has to work from the new
    // settings; the redraw then shows the result.
    graph->AutoScale();
    graph->Redraw();
}

bool ShowPlotProperties(Plot* plot, int model)
{
    platform::SingleLock lock(GlobalSimulationMutex());
    Model* owner = model >= 0 ? ModelFromIndex(model) : nullptr;
    // The check comes before the open sheet is closed, so a refused call leaves that sheet as it
    // was.
    if (owner && !owner->LockIdleOrReport(lock)) return false;
    ClosePlotProperties();
    auto sheet = std::make_unique<CPlotPropertiesSheet>("Plot Properties");
    sheet->SetPlot(plot, model);
    if (!sheet->Create(nullptr)) return false;
    // The sheet is kept only once its window exists. When Create fails, the local pointer frees it
    // and no sheet is open.
    OpenSheet() = std::move(sheet);
    return true;
}

CPlotPropertiesSheet* OpenPlotProperties() { return OpenSheet().get(); }

void ClosePlotProperties()
{
    // The window is destroyed while its object still exists. A sheet whose window has already gone
    // only needs its object freed.
    if (OpenSheet() && OpenSheet()->GetSafeHwnd()) OpenSheet()->DestroyWindow();
    OpenSheet().reset();
}

void ClosePlotPropertiesOf(const Plot* plot)
{
    // Only the addresses are compared, so the plot passed in is not accessed here.
    if (OpenSheet() && OpenSheet()->GetPlot() == plot) ClosePlotProperties();
}
