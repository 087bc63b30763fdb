// The plot properties page and its preview.
#include "simulator/plots/graphplotpage.h"

#include "mycstring.h"
#include "platform/profile.h"
#include "platform/ui/commondialogs.h"
#include "platform/ui/ddx.h"
#include "platform/ui/rangecontrols.h"
#include "simulator/app/simulatorapp.h"
#include "simulator/plots/graphplot.h"
#include "simulator/plots/grid.h"
#include "simulator/plots/plotpropertiessheet.h"
#include "simulator/plots/plotpagehelp.h"

namespace {

// The dialog's and the drawing layer's font records hold the same fields.
template <typename To, typename From>
To CopyFont(const From& f)
{
    // The two records are distinct types, so the copy goes field by field. SetPlot uses it towards
    // ui::LOGFONT and WriteInto back towards draw::LOGFONT.
    To t;
    t.lfHeight = f.lfHeight;
    t.lfWidth = f.lfWidth;
    t.lfEscapement = f.lfEscapement;
    t.lfOrientation = f.lfOrientation;
    t.lfWeight = f.lfWeight;
    t.lfItalic = f.lfItalic;
    t.lfUnderline = f.lfUnderline;
    t.lfStrikeOut = f.lfStrikeOut;
    t.lfCharSet = f.lfCharSet;
    t.lfOutPrecision = f.lfOutPrecision;
    t.lfClipPrecision = f.lfClipPrecision;
    t.lfQuality = f.lfQuality;
    t.lfPitchAndFamily = f.lfPitchAndFamily;
    // The loop below is bounded by the target's array alone; with a shorter source array it would
    // read past the end.
    static_assert(sizeof t.lfFaceName == sizeof f.lfFaceName);
    for (std::size_t i = 0; i < sizeof t.lfFaceName; ++i) t.lfFaceName[i] = f.lfFaceName[i];
    // Forces a terminator: a name that fills the whole array loses its last character rather than
    // running on.
    t.lfFaceName[sizeof t.lfFaceName - 1] = 0;
    return t;
}

}  // namespace

// Controls are declared first, then the swatches and the preview are attached to theirs by id,
// then the commands are wired. The handlers capture this, so the page must stay at the same
// address for as long as they can run.
CGraphPlotPage::CGraphPlotPage() : ui::CPropertyPage(103, "Plot Properties")
{
    using ui::ControlKind;
    constexpr auto tab = ui::WS_TABSTOP;
    SetSize(300, 238);
    Declare(ControlKind::CheckBox, kShowTitleId, "Plot &Title :", {7, 7, 60, 17}, tab);
    Declare(ControlKind::Edit, kTitleId, "", {62, 6, 292, 18}, tab | ui::ES_AUTOHSCROLL);
    // WS_GROUP starts the radio group here, and the Grid group box below carries it again to end
    // the group. DoDataExchange passes only this first id.
    Declare(ControlKind::RadioButton, kLeftId, "&Left", {62, 21, 110, 31}, tab | ui::WS_GROUP);
    Declare(ControlKind::RadioButton, kMiddleId, "&Middle", {115, 21, 165, 31});
    Declare(ControlKind::RadioButton, kRightId, "&Right", {170, 21, 220, 31});
    Declare(ControlKind::GroupBox, -1, "Grid", {7, 36, 145, 80}, ui::WS_GROUP);
    Declare(ControlKind::CheckBox, kShowGridId, "&Show Grid", {14, 47, 90, 57}, tab);
    Declare(ControlKind::Static, -1, "X :", {14, 62, 24, 72});
    Declare(ControlKind::Edit, kXNumberId, "", {26, 60, 58, 72}, tab | ui::ES_NUMBER);
    Declare(ControlKind::Spin, kXSpinId, "", {58, 60, 66, 72}, ui::UDS_ALIGNRIGHT | ui::UDS_ARROWKEYS);
    Declare(ControlKind::Static, -1, "Y :", {76, 62, 86, 72});
    Declare(ControlKind::Edit, kYNumberId, "", {88, 60, 120, 72}, tab | ui::ES_NUMBER);
    Declare(ControlKind::Spin, kYSpinId, "", {120, 60, 128, 72}, ui::UDS_ALIGNRIGHT | ui::UDS_ARROWKEYS);
    Declare(ControlKind::CheckBox, k3DLookId, "3&D Look", {10, 86, 140, 96}, tab);
    Declare(ControlKind::CheckBox, kLogXId, "Logarithmic &X", {10, 99, 140, 109}, tab);
    Declare(ControlKind::CheckBox, kLogYId, "Logarithmic &Y", {10, 112, 140, 122}, tab);
    Declare(ControlKind::CheckBox, kShowXValuesId, "S&how X-Values", {10, 125, 140, 135}, tab);
    Declare(ControlKind::GroupBox, -1, "Fonts", {7, 140, 145, 166});
    Declare(ControlKind::PushButton, kTitleFontId, "T&itle", {12, 150, 52, 162}, tab);
    Declare(ControlKind::PushButton, kValuesFontId, "&Values", {56, 150, 96, 162}, tab);
    Declare(ControlKind::PushButton, kLabelFontId, "L&abel", {100, 150, 140, 162}, tab);
    Declare(ControlKind::GroupBox, -1, "Colors", {150, 36, 292, 112});
    Declare(ControlKind::OwnerDrawButton, kBackgroundSwatchId, "", {157, 47, 181, 59});
    Declare(ControlKind::PushButton, kBackgroundButtonId, "&Background", {186, 47, 246, 59}, tab);
    Declare(ControlKind::OwnerDrawButton, kPlotSwatchId, "", {157, 63, 181, 75});
    Declare(ControlKind::PushButton, kPlotButtonId, "&Plot", {186, 63, 246, 75}, tab);
    Declare(ControlKind::OwnerDrawButton, kGridSwatchId, "", {157, 79, 181, 91});
    Declare(ControlKind::PushButton, kGridButtonId, "&Grid", {186, 79, 246, 91}, tab);
    Declare(ControlKind::CheckBox, kWindowsColorsId, "&Windows Default", {157, 96, 287, 106}, tab);
    Declare(ControlKind::Static, -1, "Plot Example :", {150, 116, 292, 125});
    Declare(ControlKind::OwnerDrawButton, kPreviewId, "", {150, 126, 292, 210});
    // The last row stands at the foot, beside Help.
    Declare(ControlKind::CheckBox, kSetAsDefaultId, "Set As &Default", {7, 218, 100, 228}, tab);
    Declare(ControlKind::PushButton, kUseDefaultId, "&Use Default", {150, 216, 212, 228}, tab);
    Declare(ControlKind::PushButton, kHelpId, "&Help", kPlotPageHelpPlace, tab);

    backgroundSwatch.Attach(*this, kBackgroundSwatchId);
    plotSwatch.Attach(*this, kPlotSwatchId);
    gridSwatch.Attach(*this, kGridSwatchId);
    preview.Attach(*this, kPreviewId);
    // Every setting shows in the preview at once.
    for (int id : {kShowTitleId, kShowGridId, k3DLookId, kLogXId, kLogYId, kWindowsColorsId, kSetAsDefaultId})
        OnCommand(id, ui::BN_CLICKED, [this] { RefreshPreview(); });
    // One handler covers the range from Left to Right, so the three radio ids must stay
    // consecutive (1035 to 1037).
    OnCommandRange(kLeftId, kRightId, ui::BN_CLICKED, [this](int) { RefreshPreview(); });
    // The sheet is told as well as the preview. RefreshPreview has to run first, because its data
    // exchange is what brings the new state of the box into showXValues.
    OnCommand(kShowXValuesId, ui::BN_CLICKED, [this] {
        RefreshPreview();
        if (sheet_) sheet_->SetShowXValues(showXValues);
    });
    // The title waits until the field loses focus, so typing does not redraw the preview at each
    // key; the number fields below refresh on every change too.
    OnCommand(kTitleId, ui::EN_KILLFOCUS, [this] { RefreshPreview(); });
    for (int id : {kXNumberId, kYNumberId}) {
        OnCommand(id, ui::EN_CHANGE, [this] { RefreshPreview(); });
        OnCommand(id, ui::EN_KILLFOCUS, [this] { RefreshPreview(); });
    }
    // Scroll messages from other controls, or with no control at all, are ignored.
    OnScroll([this](int, int, ui::CWnd* control) {
        if (control && (control->GetDlgCtrlID() == kXSpinId || control->GetDlgCtrlID() == kYSpinId)) RefreshPreview();
    });
    OnCommand(kBackgroundButtonId, ui::BN_CLICKED, [this] { PickSwatch(backgroundSwatch); });
    OnCommand(kPlotButtonId, ui::BN_CLICKED, [this] { PickSwatch(plotSwatch); });
    OnCommand(kGridButtonId, ui::BN_CLICKED, [this] { PickSwatch(gridSwatch); });
    OnCommand(kTitleFontId, ui::BN_CLICKED, [this] { ChooseFont(kTitle); });
    OnCommand(kValuesFontId, ui::BN_CLICKED, [this] { ChooseFont(kValues); });
    OnCommand(kLabelFontId, ui::BN_CLICKED, [this] { ChooseFont(kLabel); });
    // The defaults go into the preview plot, from there into the members, and then into the
    // controls. UpdateData(false) must come before RefreshPreview, which reads the controls back
    // and would otherwise replace the fresh defaults with the old entries. The plot being edited
    // is untouched until ApplyToPlot.
    OnCommand(kUseDefaultId, ui::BN_CLICKED, [this] {
        PreviewPlot()->ReadDefaults();
        SetPlot(PreviewPlot());
        if (GetSafeHwnd()) UpdateData(false);
        RefreshPreview();
    });
    OnCommand(kHelpId, ui::BN_CLICKED,
              [] { ShowHelpTopic(MyCString("Standard_Program_Features/PlotProperties.htm"), 1); });
}

// Sets members only. The controls follow at the next UpdateData(false), which OnSetActive and the
// Use Default handler call. A null plot leaves the page as it was.
void CGraphPlotPage::SetPlot(GraphPlot* plot)
{
    if (!plot) return;
    plot->GetTitle(title);
    showTitle = plot->GetShowTitle();
    showGrid = plot->GetGrid().GetShowGrid();
    gridSwatch.SetColor(plot->GetGrid().GetGridColor());
    fonts[kTitle] = CopyFont<ui::LOGFONT>(plot->FontDescription(GraphPlot::kTitleFont));
    fonts[kValues] = CopyFont<ui::LOGFONT>(plot->FontDescription(GraphPlot::kValuesFont));
    fonts[kLabel] = CopyFont<ui::LOGFONT>(plot->FontDescription(GraphPlot::kLabelFont));
    fontColors[kTitle] = plot->titleColor;
    fontColors[kValues] = plot->valuesColor;
    fontColors[kLabel] = plot->labelColor;
    plotSwatch.SetColor(plot->GetPlotBackgroundColor());
    backgroundSwatch.SetColor(plot->GetBackgroundColor());
    useWindowsColors = plot->GetUseWindowsDefaultColors();
    use3DLook = plot->GetUse3DLook();
    // The page asks for "logarithmic" while the plot stores "linear", so both flags are inverted
    // here and again in WriteInto.
    logX = !plot->GetXLinear();
    logY = !plot->GetYLinear();
    showXValues = plot->GetShowXValues();
    titlePosition = plot->GetTitlePosition();
    // The member's present value is the fallback when the profile has no entry, so a new page
    // starts with 0.
    setAsDefault = platform::GetProfileInt("DialogProps", "SetAsDefault", setAsDefault);
}

// The counterpart of SetPlot, used for the preview plot and for the real one. A setting added to
// one of the two methods needs its line in the other.
void CGraphPlotPage::WriteInto(GraphPlot& plot) const
{
    plot.SetTitle(title);
    plot.SetShowTitle(showTitle);
    plot.GetGrid().SetShowGrid(showGrid);
    plot.GetGrid().SetGridColor(gridSwatch.GetColor());
    plot.SetTitleFont(CopyFont<draw::LOGFONT>(fonts[kTitle]), fontColors[kTitle]);
    plot.SetValuesFont(CopyFont<draw::LOGFONT>(fonts[kValues]), fontColors[kValues]);
    plot.SetLabelFont(CopyFont<draw::LOGFONT>(fonts[kLabel]), fontColors[kLabel]);
    plot.SetPlotBackgroundColor(plotSwatch.GetColor());
    plot.SetUseWindowsDefaultColors(useWindowsColors);
    plot.SetBackgroundColor(backgroundSwatch.GetColor());
    plot.SetUse3DLook(use3DLook);
    plot.SetXLinear(!logX);
    plot.SetYLinear(!logY);
    plot.SetShowXValues(showXValues);
    plot.SetTitlePosition(titlePosition);
}

// Works from the members and does no data exchange itself, so entries in the controls must already
// have been read in, as RefreshPreview does.
void CGraphPlotPage::ApplyToPlot(GraphPlot* plot)
{
    if (!plot) return;
    WriteInto(*plot);
    // Comes after WriteInto so that the defaults are taken from a plot that already holds the
    // page's settings.
    if (setAsDefault == 1) plot->WriteDefaults();
    // Stored whether the box is ticked or not, so that the next SetPlot finds the last choice.
    platform::WriteProfileInt("DialogProps", "SetAsDefault", setAsDefault);
}

void CGraphPlotPage::RefreshPreview()
{
    // Before the window exists the exchange is skipped and the members are used as they stand. If
    // the exchange fails, say on a number of 150 where 100 is the limit, the method stops and the
    // preview keeps its last valid state.
    if (GetSafeHwnd() && !UpdateData(true)) return;
    if (GraphPlot* plot = PreviewPlot()) WriteInto(*plot);
    preview.Repaint();
}

// The outcome of PickColor is not examined, so the refresh runs after a cancelled choice as well.
void CGraphPlotPage::PickSwatch(CColorButton& swatch)
{
    swatch.PickColor();
    RefreshPreview();
}

// The index selects the same entry in fonts and fontColors, so the order kTitle, kValues, kLabel
// must hold for both arrays.
void CGraphPlotPage::ChooseFont(int which)
{
    // CF_EFFECTS adds the colour choice to the dialog; SetColor preselects the present colour,
    // which therefore has to be set before DoModal.
    ui::CFontDialog dialog(&fonts[which], ui::CF_SCREENFONTS | ui::CF_EFFECTS);
    dialog.SetColor(fontColors[which]);
    if (dialog.DoModal() != ui::IDOK) return;
    fonts[which] = dialog.GetCurrentFont();
    fontColors[which] = dialog.GetColor();
    RefreshPreview();
}

// The base call goes first, because RefreshPreview further down reads the controls back into the
// members.
bool CGraphPlotPage::OnInitDialog()
{
    ui::CPropertyPage::OnInitDialog();
    // Each spin control is tied to its edit field here, as the declaration only gives their
    // places. The range 0 to 100 repeats the limits in DoDataExchange; change them together.
    for (auto [spinId, editId] : {std::pair{kXSpinId, kXNumberId}, std::pair{kYSpinId, kYNumberId}}) {
        if (auto* spin = Control<ui::CSpinButtonCtrl>(spinId)) {
            spin->SetBuddy(GetDlgItem(editId));
            spin->SetRange(0, 100);
        }
    }
    RefreshPreview();
    // Gives the sheet its starting state; later changes reach it through the click handler of the
    // box.
    if (sheet_) sheet_->SetShowXValues(showXValues);
    return true;
}

// Members are pushed to the controls before the refresh reads them back. In the reverse order,
// values set by SetPlot while the page was in the background would be lost to the old entries.
bool CGraphPlotPage::OnSetActive()
{
    UpdateData(false);
    RefreshPreview();
    return ui::CPropertyPage::OnSetActive();
}

// One list serves both directions: UpdateData(true) moves controls into members, UpdateData(false)
// members into controls.
void CGraphPlotPage::DoDataExchange(ui::CDataExchange* dx)
{
    ui::DDX_Text(dx, kTitleId, title);
    ui::DDX_Check(dx, kShowTitleId, showTitle);
    // titlePosition is the index of the chosen button within the group: 0 left, 1 middle, 2 right.
    ui::DDX_Radio(dx, kLeftId, titlePosition);
    ui::DDX_Check(dx, kShowGridId, showGrid);
    ui::DDX_Text(dx, kXNumberId, xNumber);
    // A range check applies to the control exchanged just before it, so it must stay directly
    // after its DDX_Text.
    ui::DDV_MinMaxInt(dx, xNumber, 0, 100);
    ui::DDX_Text(dx, kYNumberId, yNumber);
    ui::DDV_MinMaxInt(dx, yNumber, 0, 100);
    ui::DDX_Check(dx, kWindowsColorsId, useWindowsColors);
    ui::DDX_Check(dx, k3DLookId, use3DLook);
    ui::DDX_Check(dx, kLogXId, logX);
    ui::DDX_Check(dx, kLogYId, logY);
    ui::DDX_Check(dx, kShowXValuesId, showXValues);
    ui::DDX_Check(dx, kSetAsDefaultId, setAsDefault);
}
