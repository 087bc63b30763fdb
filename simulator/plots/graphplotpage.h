#pragma once
// The "Plot Properties" page: title, grid, colours, fonts, logarithmic
// axes and the look of a 2-D plot, with a live preview of a sample plot.
// Nothing changes in the plot until ApplyToPlot.

#include <string>

#include "platform/ui/logfont.h"
#include "platform/ui/propertysheet.h"
#include "simulator/plots/plotcontrols.h"
#include "simulator/plots/plotpreview.h"

class CPlotPropertiesSheet;
class GraphPlot;

class KVX_SIMULATOR_CLASS CGraphPlotPage : public ui::CPropertyPage {
public:
    enum : int {
        kTitleId = 1002,
        kShowTitleId = 1004,
        kLeftId = 1035,
        kMiddleId = 1036,
        kRightId = 1037,
        kShowGridId = 1018,
        kXNumberId = 1009,
        kXSpinId = 1012,
        kYNumberId = 1010,
        kYSpinId = 1013,
        kBackgroundSwatchId = 1001,
        kBackgroundButtonId = 1021,
        kPlotSwatchId = 1000,
        kPlotButtonId = 1022,
        kGridSwatchId = 1005,
        kGridButtonId = 1023,
        kWindowsColorsId = 1044,
        k3DLookId = 1112,
        kLogXId = 1019,
        kLogYId = 1020,
        kShowXValuesId = 1034,
        kTitleFontId = 1006,
        kValuesFontId = 1007,
        kLabelFontId = 1008,
        kPreviewId = 1024,
        kSetAsDefaultId = 1082,
        kUseDefaultId = 1184,
        kHelpId = 1124,
    };
    enum { kTitle, kValues, kLabel };

    CGraphPlotPage();

    void SetSheet(CPlotPropertiesSheet* sheet) { sheet_ = sheet; }
    // Fills the page from the plot (the set-as-default box from the profile).
    void SetPlot(GraphPlot* plot);
    // Writes the page into the plot; with "Set As Default" its settings
    // become the profile defaults.
    void ApplyToPlot(GraphPlot* plot);
    // The controls' values onto the preview plot, which is repainted.
    void RefreshPreview();
    GraphPlot* PreviewPlot() const { return preview.GetPlot(); }

    std::string title;
    int showTitle = 1;
    int titlePosition = 1;
    int showGrid = 1;
    int use3DLook = 1;
    int useWindowsColors = 1;
    int logX = 0, logY = 0;
    int showXValues = 1;
    int setAsDefault = 0;
    int xNumber = 0, yNumber = 0;
    CColorButton backgroundSwatch, plotSwatch, gridSwatch;
    ui::LOGFONT fonts[3];
    ui::COLORREF fontColors[3] = {0, 0, 0};
    CGraphPlotButton preview;

protected:
    bool OnInitDialog() override;
    bool OnSetActive() override;
    void DoDataExchange(ui::CDataExchange* dx) override;

private:
    // ApplyToPlot without the profile steps.
    void WriteInto(GraphPlot& plot) const;
    void ChooseFont(int which);
    void PickSwatch(CColorButton& swatch);

    CPlotPropertiesSheet* sheet_ = nullptr;
};
