#pragma once
// Owner-drawn preview buttons: each owns a private plot manager with one
// plot and draws that plot over the button. The graph preview shows a sine
// wave so that the settings of the plot properties page can be seen at
// once; the histogram preview is bound to a variable by its owner.

#include <memory>

#include "platform/draw/dc.h"
#include "platform/ui/dialog.h"
#include "simulator/export.h"

class GraphPlot;
class Histogram;
class PlotManager;

class KVX_SIMULATOR_CLASS CPlotButton {
public:
    virtual ~CPlotButton();
    // Makes the dialog pass the control's WM_DRAWITEM to the button.
    void Attach(ui::CDialog& dialog, int id);
    // The plot over the item's rectangle (layout 1), when the context can
    // draw it.
    void DrawItem(ui::DRAWITEMSTRUCT& item);
    // A new size of the button: the plot fills it.
    void OnSize(int width, int height);
    // The button made by code: a new private manager with an empty plot of
    // the button's kind over the rectangle.
    void Create(const draw::Rect& rect);
    PlotManager* GetManager() const { return manager_.get(); }
    int Repaints() const { return repaints_; }
    void Repaint() { ++repaints_; }

protected:
    virtual GraphPlot* NewPlot(PlotManager& manager) = 0;
    GraphPlot* Plot() const { return plot_; }
    std::unique_ptr<PlotManager> manager_;
    GraphPlot* plot_ = nullptr;  // owned by the manager

private:
    int repaints_ = 0;
};

class KVX_SIMULATOR_CLASS CGraphPlotButton final : public CPlotButton {
public:
    CGraphPlotButton();
    ~CGraphPlotButton() override;
    // A curve "Y Label" over "X Label": 4 (sin x + 1.1) for x = 0.01 ... 9.99
    // on manual axes from 0.01 to 10, titled "Title".
    void BuildPreview();
    GraphPlot* GetPlot() const { return Plot(); }

protected:
    GraphPlot* NewPlot(PlotManager& manager) override;

private:
    // The cells the preview's variables record from; they live as long as
    // the manager that points at them.
    double x_ = 0.0, y_ = 0.0;
};

class KVX_SIMULATOR_CLASS CHistogramPlotButton final : public CPlotButton {
public:
    CHistogramPlotButton();
    ~CHistogramPlotButton() override;
    void BuildPreview();
    Histogram* GetHistogram() const;

protected:
    GraphPlot* NewPlot(PlotManager& manager) override;
};
