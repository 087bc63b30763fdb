#pragma once
// The "Histogram" page of the plot properties: bar colour, frame colour
// and number of bars, and whether they become the profile defaults.

#include "platform/ui/propertysheet.h"
#include "simulator/plots/plotcontrols.h"

class Histogram;

class CHistogramPage : public ui::CPropertyPage {
public:
    enum : int {
        kBarsId = 1412,
        kBarsSpinId = 1413,
        kBarColorButtonId = 1414,
        kBarColorId = 1415,
        kLineColorButtonId = 1417,
        kLineColorId = 1419,
        kSetAsDefaultId = 1082,
        kHelpId = 1124,
    };

    CHistogramPage();

    // Nothing without a histogram.
    void SetPlot(ui::CPropertySheet* sheet, Histogram* histogram);
    void ApplyToPlot(Histogram* histogram);

    CColorButton barSwatch;   // 255 until a histogram is shown
    CColorButton lineSwatch;  // 0
    int numberOfBars = 20;
    int setAsDefault = 1;

protected:
    bool OnInitDialog() override;
    void DoDataExchange(ui::CDataExchange* dx) override;

private:
    ui::CPropertySheet* sheet_ = nullptr;
};
