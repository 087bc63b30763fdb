#pragma once
// The "Pole Zero" page of the plot properties: the thickness of the pole
// and zero markers, and whether it becomes the profile default.

#include "platform/ui/propertysheet.h"

class PoleZeroPlot;

class CPoleZeroPage : public ui::CPropertyPage {
public:
    enum : int {
        kThicknessId = 1458,
        kThicknessSpinId = 1594,
        kSetAsDefaultId = 1082,
    };

    CPoleZeroPage();

    // Nothing without a plot.
    void LoadFromPlot(PoleZeroPlot* plot);
    void ApplyToPlot(PoleZeroPlot* plot);

    int thickness = 1;
    int setAsDefault = 1;

protected:
    bool OnInitDialog() override;
    void DoDataExchange(ui::CDataExchange* dx) override;

private:
    PoleZeroPlot* plot_ = nullptr;
};
