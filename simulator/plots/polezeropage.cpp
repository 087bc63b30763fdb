// The pole-zero page: marker thickness 1 to 10 and "Set As Default".
#include "simulator/plots/polezeropage.h"

#include "platform/profile.h"
#include "platform/ui/ddx.h"
#include "platform/ui/rangecontrols.h"
#include "simulator/plots/polezeroplot.h"

namespace {
constexpr int kMinThickness = 1;
constexpr int kMaxThickness = 10;
}  // namespace

CPoleZeroPage::CPoleZeroPage() : ui::CPropertyPage(210, "Pole Zero")
{
    using ui::ControlKind;
    SetSize(220, 80);
    Declare(ControlKind::Static, -1, "Marker Thickness :", {10, 12, 90, 22});
    Declare(ControlKind::Edit, kThicknessId, "", {95, 10, 140, 22}, ui::WS_TABSTOP | ui::ES_NUMBER);
    Declare(ControlKind::Spin, kThicknessSpinId, "", {140, 10, 150, 22}, ui::UDS_ALIGNRIGHT | ui::UDS_ARROWKEYS);
    Declare(ControlKind::CheckBox, kSetAsDefaultId, "Set As &Default", {10, 34, 110, 44}, ui::WS_TABSTOP);
}

// The thickness comes from the plot, the check box from the profile. Its present value is the
// fallback, so without a stored entry a new page keeps its 1.
void CPoleZeroPage::LoadFromPlot(PoleZeroPlot* plot)
{
    if (!plot) return;
    plot_ = plot;
    thickness = plot->GetThickness();
    setAsDefault = platform::GetProfileInt("DialogProps", "PoleZeroSetAsDefault", setAsDefault);
}

void CPoleZeroPage::ApplyToPlot(PoleZeroPlot* plot)
{
    // With a window open, the controls are read and range-checked first, and a refused value
    // leaves plot and profile as they were. Without a window the members are applied as they
    // stand.
    if (GetSafeHwnd() && !UpdateData(true)) return;
    if (!plot) return;
    plot->SetThickness(thickness);
    platform::WriteProfileInt("DialogProps", "PoleZeroSetAsDefault", setAsDefault);
    // Must follow SetThickness, because WriteDefaults stores the thickness the plot holds at that
    // moment.
    if (setAsDefault) plot->WriteDefaults();
}

bool CPoleZeroPage::OnInitDialog()
{
    ui::CPropertyPage::OnInitDialog();
    if (auto* spin = Control<ui::CSpinButtonCtrl>(kThicknessSpinId)) {
        spin->SetBuddy(GetDlgItem(kThicknessId));
        // This bounds the arrows only; a typed number is checked in DoDataExchange.
        spin->SetRange(kMinThickness, kMaxThickness);
    }
    return true;
}

void CPoleZeroPage::DoDataExchange(ui::CDataExchange* dx)
{
    ui::DDX_Text(dx, kThicknessId, thickness);
    // Stands directly after the transfer of the thickness, since it checks the value just read
    // from that control.
    ui::DDV_MinMaxInt(dx, thickness, kMinThickness, kMaxThickness);
    ui::DDX_Check(dx, kSetAsDefaultId, setAsDefault);
}
