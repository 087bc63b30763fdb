// The histogram page and the colour choice with the profile's custom colours.
#include "simulator/plots/histogrampage.h"

#include <cstdio>

#include "mycstring.h"
#include "platform/profile.h"
#include "platform/ui/commondialogs.h"
#include "platform/ui/ddx.h"
#include "platform/ui/rangecontrols.h"
#include "simulator/app/simulatorapp.h"
#include "simulator/plots/histogram.h"

namespace {

constexpr char kCustomColors[] = "tools\\graph editor\\colors";

}  // namespace

bool PickColor(ui::COLORREF& colour)
{
    ui::CColorDialog dialog(colour, ui::CC_FULLOPEN | ui::CC_RGBINIT);
    char key[16];
    for (int i = 0; i < 16; ++i) {
        std::snprintf(key, sizeof key, "color%d", i);
        dialog.CustomColors()[i] = static_cast<ui::COLORREF>(platform::GetProfileInt(kCustomColors, key, 0x00FFFFFF));
    }
    if (dialog.DoModal() != ui::IDOK) return false;
    for (int i = 0; i < 16; ++i) {
        std::snprintf(key, sizeof key, "color%d", i);
        platform::WriteProfileInt(kCustomColors, key, static_cast<int>(dialog.CustomColors()[i]));
    }
    colour = dialog.GetColor();
    return true;
}

CHistogramPage::CHistogramPage() : ui::CPropertyPage(176, "Histogram")
{
    using ui::ControlKind;
    SetSize(220, 110);
    Declare(ControlKind::Static, -1, "Number of Bars :", {10, 12, 80, 22});
    Declare(ControlKind::Edit, kBarsId, "", {85, 10, 140, 22}, ui::WS_TABSTOP | ui::ES_NUMBER);
    Declare(ControlKind::Spin, kBarsSpinId, "", {140, 10, 150, 22}, ui::UDS_ALIGNRIGHT | ui::UDS_ARROWKEYS);
    Declare(ControlKind::PushButton, kBarColorId, "", {10, 30, 40, 42}, ui::BS_OWNERDRAW);
    Declare(ControlKind::PushButton, kBarColorButtonId, "&Color", {45, 30, 95, 42}, ui::WS_TABSTOP);
    Declare(ControlKind::PushButton, kLineColorId, "", {10, 48, 40, 60}, ui::BS_OWNERDRAW);
    Declare(ControlKind::PushButton, kLineColorButtonId, "&Color", {45, 48, 95, 60}, ui::WS_TABSTOP);
    Declare(ControlKind::CheckBox, kSetAsDefaultId, "Set As &Default", {10, 70, 110, 80}, ui::WS_TABSTOP);
    Declare(ControlKind::PushButton, kHelpId, "&Help", {150, 88, 210, 100}, ui::WS_TABSTOP);
    OnCommand(kBarColorButtonId, ui::BN_CLICKED, [this] { PickColor(barColor); });
    OnCommand(kLineColorButtonId, ui::BN_CLICKED, [this] { PickColor(lineColor); });
    OnCommand(kHelpId, ui::BN_CLICKED,
              [] { ShowHelpTopic(MyCString("Standard_Program_Features/HistogramProperties.htm"), 0); });
}

void CHistogramPage::SetPlot(ui::CPropertySheet* sheet, Histogram* histogram)
{
    if (!histogram) return;
    sheet_ = sheet;
    barColor = histogram->GetBarColor();
    lineColor = histogram->GetLineColor();
    numberOfBars = histogram->GetNumberOfBars();
    setAsDefault = platform::GetProfileInt("DialogProps", "HistogramSetAsDefault", setAsDefault);
}

void CHistogramPage::ApplyToPlot(Histogram* histogram)
{
    if (GetSafeHwnd() && !UpdateData(true)) return;
    if (!histogram) return;
    histogram->SetBarColor(barColor);
    histogram->SetLineColor(lineColor);
    histogram->SetNumberOfBars(numberOfBars);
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
    ui::DDV_MinMaxInt(dx, numberOfBars, 1, 100000);
    ui::DDX_Check(dx, kSetAsDefaultId, setAsDefault);
}
