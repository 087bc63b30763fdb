// The preview buttons of the plot and histogram properties.
#include "simulator/plots/plotpreview.h"

#include <cmath>

#include "platform/ui/drawcontext.h"
#include "simulator/plots/axis.h"
#include "simulator/plots/graphplot.h"
#include "simulator/plots/histogram.h"
#include "simulator/plots/plotmanager.h"

CPlotButton::~CPlotButton() = default;

void CPlotButton::Attach(ui::CDialog& dialog, int id)
{
    dialog.OnDrawItem(id, [this](ui::DRAWITEMSTRUCT& item) { DrawItem(item); });
}

void CPlotButton::DrawItem(ui::DRAWITEMSTRUCT& item)
{
    // The item may carry no context, or one without a device to draw on; then nothing is drawn.
    draw::DeviceContext* dc = item.dc ? item.dc->Device() : nullptr;
    if (!plot_ || !dc) return;
    const ui::Rect& r = item.rcItem;
    // The plot is laid out from 0,0 in the size of the item: an item from (10, 20) to (110, 80)
    // gives a plot of 100 by 60.
    plot_->SetRect(draw::Rect{0, 0, r.right - r.left, r.bottom - r.top});
    // The item's context is borrowed: its state is given back as found.
    const int saved = dc->SaveDC();
    // The origin moves before the clip is set, because the clip rectangle is given relative to the
    // item's corner.
    dc->SetViewportOrg(r.left, r.top);
    dc->IntersectClipRect(0, 0, r.right - r.left, r.bottom - r.top);
    plot_->Draw(*dc, nullptr, 1);
    dc->RestoreDC(saved);
}

void CPlotButton::OnSize(int width, int height)
{
    if (plot_) plot_->SetRect(draw::Rect{0, 0, width, height});
}

void CPlotButton::Create(const draw::Rect& rect)
{
    // Replacing the manager destroys the old one together with its plot, so plot_ is invalid until
    // the next line sets it again.
    manager_ = std::make_unique<PlotManager>();
    plot_ = NewPlot(*manager_);
    if (plot_) plot_->SetRect(rect);
}

// The preview is built here and not in the base constructor, where the pure virtual NewPlot could
// not reach this class.
CGraphPlotButton::CGraphPlotButton() { BuildPreview(); }
CGraphPlotButton::~CGraphPlotButton() = default;

GraphPlot* CGraphPlotButton::NewPlot(PlotManager& manager)
{
    return static_cast<GraphPlot*>(manager.CreateGraphPlot());
}

void CGraphPlotButton::BuildPreview()
{
    manager_ = std::make_unique<PlotManager>();
    plot_ = NewPlot(*manager_);
    const int id = plot_->AddCurve();
    plot_->SetXVariable(id, "X Label", &x_);
    plot_->SetYVariable(id, "Y Label", &y_);
    plot_->SetTitle("Title");
    for (Axis* axis : {plot_->GetCurveXAxis(id), plot_->GetCurveYAxis(id)}) {
        if (!axis) continue;
        axis->SetScaling(0);
        axis->SetMinimum(0.01);
        // The curve runs from 4 * 0.1 = 0.4 to 4 * 2.1 = 8.4, so it fits between the fixed bounds.
        axis->SetMaximum(10.0);
    }
    manager_->CreateNewRun();
    for (int i = 1; i < 1000; ++i) {
        // Both cells are set before RecordValues, which takes one sample of the bound variables;
        // the loop makes 999 of them.
        x_ = 0.01 * i;
        y_ = 4.0 * (std::sin(x_) + 1.1);
        manager_->RecordValues();
    }
}

CHistogramPlotButton::CHistogramPlotButton() { BuildPreview(); }
CHistogramPlotButton::~CHistogramPlotButton() = default;

GraphPlot* CHistogramPlotButton::NewPlot(PlotManager& manager)
{
    return static_cast<GraphPlot*>(manager.CreateHistogram());
}

void CHistogramPlotButton::BuildPreview()
{
    manager_ = std::make_unique<PlotManager>();
    plot_ = NewPlot(*manager_);
}

// The cast holds because plot_ comes from NewPlot, which makes a histogram here.
Histogram* CHistogramPlotButton::GetHistogram() const { return static_cast<Histogram*>(plot_); }
