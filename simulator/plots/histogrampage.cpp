// The histogram page: bar and frame colour swatches, number of bars, defaults.
#include "simulator/plots/histogrampage.h"

#include "mycstring.h"
#include "platform/profile.h"
#include "platform/ui/ddx.h"
#include "platform/ui/rangecontrols.h"
#include "simulator/app/simulatorapp.h"
#include "simulator/plots/histogram.h"
#include "simulator/plots/plotpagehelp.h"

// Builds the page's layout in code. Each swatch is attached to its owner-drawn button after that
// button is declared.
CHistogramPage::CHistogramPage() : ui::CPropertyPage(176, "Histogram")
{
    using ui::ControlKind;
    SetSize(280, 238);
    Declare(ControlKind::Static, -1, "Number of Bars :", {10, 12, 80, 22});
    Declare(ControlKind::Edit, kBarsId, "", {85, 10, 140, 22}, ui::WS_TABSTOP | ui::ES_NUMBER);
    Declare(ControlKind::Spin, kBarsSpinId, "", {140, 10, 150, 22}, ui::UDS_ALIGNRIGHT | ui::UDS_ARROWKEYS);
    Declare(ControlKind::OwnerDrawButton, kBarColorId, "", {10, 30, 40, 42});
    Declare(ControlKind::PushButton, kBarColorButtonId, "&Color", {45, 30, 95, 42}, ui::WS_TABSTOP);
    Declare(ControlKind::OwnerDrawButton, kLineColorId, "", {10, 48, 40, 60});
    Declare(ControlKind::PushButton, kLineColorButtonId, "&Color", {45, 48, 95, 60}, ui::WS_TABSTOP);
    Declare(ControlKind::CheckBox, kSetAsDefaultId, "Set As &Default", {10, 70, 110, 80}, ui::WS_TABSTOP);
    Declare(ControlKind::PushButton, kHelpId, "&Help", kPlotPageHelpPlace, ui::WS_TABSTOP);
    barSwatch.SetColor(255);
    barSwatch.Attach(*this, kBarColorId);
    lineSwatch.Attach(*this, kLineColorId);
    // Picking a colour changes only the swatch; the histogram receives it in ApplyToPlot.
    OnCommand(kBarColorButtonId, ui::BN_CLICKED, [this] { barSwatch.PickColor(); });
    OnCommand(kLineColorButtonId, ui::BN_CLICKED, [this] { lineSwatch.PickColor(); });
    OnCommand(kHelpId, ui::BN_CLICKED,
              [] { ShowHelpTopic(MyCString("Standard_Program_Features/HistogramProperties.htm"), 0); });
}

// Copies the histogram's settings into the page without keeping the pointer, so ApplyToPlot must
// be given the histogram again.
void CHistogramPage::SetPlot(ui::CPropertySheet* sheet, Histogram* histogram)
{
    if (!histogram) return;
    sheet_ = sheet;
    barSwatch.SetColor(histogram->GetBarColor());
    lineSwatch.SetColor(histogram->GetLineColor());
    numberOfBars = histogram->GetNumberOfBars();
    // The member's present value serves as the fallback, so a new page without a profile entry
    // starts with the box ticked.
    setAsDefault = platform::GetProfileInt("DialogProps", "HistogramSetAsDefault", setAsDefault);
}

void CHistogramPage::ApplyToPlot(Histogram* histogram)
{
    // With a window, the controls are read first, and a failed validation leaves the histogram and
    // profile untouched. Without one, the values from SetPlot are applied as they are.
    if (GetSafeHwnd() && !UpdateData(true)) return;
    if (!histogram) return;
    histogram->SetBarColor(barSwatch.GetColor());
    histogram->SetLineColor(lineSwatch.GetColor());
    // This also recounts the bars. All three setters must run before WriteDefaults, which saves
    // the histogram's own fields rather than the page's.
    histogram->SetNumberOfBars(numberOfBars);
    // Saved even when unticked, so the next SetPlot brings back the choice.
    platform::WriteProfileInt("DialogProps", "HistogramSetAsDefault", setAsDefault);
    if (setAsDefault) histogram->WriteDefaults();
}

bool CHistogramPage::OnInitDialog()
{
    ui::CPropertyPage::OnInitDialog();
    if (auto* spin = Control<ui::CSpinButtonCtrl>(kBarsSpinId)) {
        spin->SetBuddy(GetDlgItem(kBarsId));
        spin->SetRange(0, 10000);
    }
    return true;
}

void CHistogramPage::DoDataExchange(ui::CDataExchange* dx)
{
    ui::DDX_Text(dx, kBarsId, numberOfBars);
    // The upper limit equals Histogram::kMaxBars, so an accepted entry is never reduced by
    // SetNumberOfBars. The lower limit keeps out zero, for which no bars are counted or drawn.
    ui::DDV_MinMaxInt(dx, numberOfBars, 1, 100000);
    ui::DDX_Check(dx, kSetAsDefaultId, setAsDefault);
}
