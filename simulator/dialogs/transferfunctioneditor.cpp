/*
 * Lets a person edit a transfer function as two lists of coefficients and hands it to the model.
 * Setup fills the members before the window exists, OnInitDialog writes them to the controls, and
 * Validate reads the controls back into the members. The gains are computed from the members, so
 * they follow the last input that was accepted. Apply validates, pads both polynomials to one
 * length, passes them to the model and then posts the notice.
 */
#include "simulator/dialogs/transferfunctioneditor.h"

#include <cmath>
#include <cstdlib>

#include "platform/cnumbers.h"
#include "platform/help.h"
#include "platform/messagebox.h"
#include "platform/ui/uidefs.h"
#include "simulator/linearsystems/editortexts.h"
#include "simulator/linearsystems/linearsystemmodel.h"

using ui::ControlKind;

namespace {

constexpr int kStatic = -1;

// Succeeds when the text starts with a finite number. h is overwritten even on failure, so callers
// must look at the result before using it.
bool ReadSampleTime(const std::string& text, double& h)
{
    char* end = nullptr;
    h = platform::ParseDoubleC(text.c_str(), &end);
    return end != text.c_str() && std::isfinite(h);
}

}  // namespace

CTransferFunctionEditorDialog::CTransferFunctionEditorDialog(LinearSystemModel& model)
    : ui::CDialog(174, nullptr), model_(model)
{
    SetCaption("Transfer Function Editor");
    SetSize(260, 150);
    Declare(ControlKind::Static, kStatic, "Numerator:", {6, 6, 80, 16});
    Declare(ControlKind::Edit, kNumeratorId, "", {6, 18, 254, 40}, ui::ES_MULTILINE | ui::WS_TABSTOP);
    Declare(ControlKind::Static, kStatic, "Denominator:", {6, 44, 80, 54});
    Declare(ControlKind::Edit, kDenominatorId, "", {6, 56, 254, 78}, ui::ES_MULTILINE | ui::WS_TABSTOP);
    Declare(ControlKind::Static, kStatic, "Steady State Gain :", {6, 84, 80, 94});
    Declare(ControlKind::Static, kSteadyStateGainId, "", {84, 84, 160, 94});
    Declare(ControlKind::Static, kStatic, "Root Locus Gain :", {6, 96, 80, 106});
    Declare(ControlKind::Static, kRootLocusGainId, "", {84, 96, 160, 106});
    Declare(ControlKind::Static, kStatic, "System Gain :", {6, 108, 80, 118});
    Declare(ControlKind::Static, kSystemGainId, "", {84, 108, 160, 118});
    Declare(ControlKind::CheckBox, kDiscreteId, "Discrete Linear System", {166, 84, 254, 94}, ui::WS_TABSTOP);
    Declare(ControlKind::Static, kSampleTimeLabelId, "Sample Time h:", {166, 97, 220, 107});
    Declare(ControlKind::Edit, kSampleTimeId, "", {220, 96, 254, 108}, ui::WS_TABSTOP);
    Declare(ControlKind::DefPushButton, ui::IDOK, "OK", {60, 130, 105, 144}, ui::WS_TABSTOP);
    Declare(ControlKind::PushButton, ui::IDCANCEL, "Cancel", {110, 130, 155, 144}, ui::WS_TABSTOP);
    Declare(ControlKind::PushButton, kApplyId, "&Apply", {160, 130, 205, 144}, ui::WS_TABSTOP);
    Declare(ControlKind::PushButton, kHelpId, "Help", {210, 130, 254, 144}, ui::WS_TABSTOP);

    // Entering either coefficient edit refreshes the gains. The check is silent here, because
    // unfinished input would otherwise raise messages each time the focus moves.
    for (int id : {kNumeratorId, kDenominatorId})
        OnCommand(id, ui::EN_SETFOCUS, [this] {
            if (Validate(false)) ShowGains();
        });
    OnCommand(kDiscreteId, ui::BN_CLICKED, [this] { EnableSampleTime(); });
    // Validate(true) shows the messages, since Apply itself validates without any.
    OnCommand(kApplyId, ui::BN_CLICKED, [this] {
        if (Validate(true)) Apply();
    });
    OnCommand(kHelpId, ui::BN_CLICKED,
              [] { platform::ShowHelpTopic("LinearSystemEditor.chm", "Editor/Transfer_Functions.htm"); });
}

// Changes members only, so it has no effect on controls that are already shown. A read-only system
// is presented as continuous with sample time 0, and a sampleTime of -1 also becomes 0.
void CTransferFunctionEditorDialog::Setup(const std::vector<double>& numerator,
                                          const std::vector<double>& denominator, bool readOnly, bool discrete,
                                          double sampleTime)
{
    numerator_ = numerator;
    denominator_ = denominator;
    readOnly_ = readOnly;
    discrete_ = readOnly ? 0 : discrete;
    sampleTime_ = readOnly ? 0 : (sampleTime == -1 ? 0 : sampleTime);
}

bool CTransferFunctionEditorDialog::OnInitDialog()
{
    ui::CDialog::OnInitDialog();
    SetDlgItemText(kNumeratorId, editortexts::FormatCoefficients(numerator_));
    SetDlgItemText(kDenominatorId, editortexts::FormatCoefficients(denominator_));
    CheckDlgButton(kDiscreteId, discrete_);
    char text[64];
    platform::FormatC(text, sizeof text, "%.13lg", sampleTime_);
    SetDlgItemText(kSampleTimeId, text);
    if (readOnly_) {
        // Read-only edits, unlike disabled ones, still let the person select and copy the text.
        for (int id : {kNumeratorId, kDenominatorId, kSampleTimeId}) GetDlgItem(id)->ModifyStyle(0, ui::ES_READONLY);
        EnableDlgItem(kApplyId, false);
    }
    EnableSampleTime();
    ShowGains();
    return true;
}

void CTransferFunctionEditorDialog::EnableSampleTime()
{
    const bool discrete = IsDlgButtonChecked(kDiscreteId) != 0;
    EnableDlgItem(kSampleTimeLabelId, discrete);
    EnableDlgItem(kSampleTimeId, discrete);
}

// The polynomials and the sample time are replaced together, and only when the whole input is
// valid; discrete_ follows the check box even when the rest is refused. A sample time that cannot
// be read reaches the validator as 0.
bool CTransferFunctionEditorDialog::Validate(bool withMessages)
{
    discrete_ = IsDlgButtonChecked(kDiscreteId) != 0;
    double h = 0;
    const bool haveH = ReadSampleTime(GetDlgItemText(kSampleTimeId), h);
    std::vector<std::string> messages;
    std::vector<double> n, d;
    const bool ok = editortexts::ValidateTransferFunction(GetDlgItemText(kNumeratorId),
                                                          GetDlgItemText(kDenominatorId), discrete_,
                                                          haveH ? h : 0.0, n, d, messages);
    if (!ok) {
        if (withMessages)
            for (const std::string& m : messages)
                platform::MessageBox(m.c_str(), "Error", platform::MB_OK | platform::MB_ICONWARNING);
        return false;
    }
    numerator_ = n;
    denominator_ = d;
    sampleTime_ = haveH ? h : 0.0;
    return true;
}

void CTransferFunctionEditorDialog::ShowGains()
{
    const editortexts::GainTexts g = editortexts::FormatGains(numerator_, denominator_, discrete_ != 0);
    SetDlgItemText(kSteadyStateGainId, g.steadyState);
    SetDlgItemText(kRootLocusGainId, g.rootLocus);
    SetDlgItemText(kSystemGainId, g.system);
}

// Returns 1 without touching the model when there is no window or the data is read-only, and 0
// when the input is invalid or the model refuses it.
int CTransferFunctionEditorDialog::Apply()
{
    if (!GetSafeHwnd()) return 1;
    if (!Validate(false)) return 0;
    if (readOnly_) return 1;
    ShowGains();
    // Both polynomials right-aligned in one length.
    const std::size_t m = std::max(numerator_.size(), denominator_.size());
    // Leading zeros stand for missing higher powers and leave a polynomial's value unchanged. For
    // numerator {1} and denominator {1, 2, 3}, m is 3, the numerator becomes {0, 0, 1} and the
    // degree passed is 2.
    std::vector<double> num(m - numerator_.size(), 0.0), den(m - denominator_.size(), 0.0);
    num.insert(num.end(), numerator_.begin(), numerator_.end());
    den.insert(den.end(), denominator_.begin(), denominator_.end());
    // A continuous system is passed with h = 0, whatever the disabled sample time edit still
    // holds.
    const double h = discrete_ ? sampleTime_ : 0.0;
    const int result = model_.ApplyEditedSystem(h, [&](LinearSystem& s) {
        return s.SetTransferPolynoms(num.data(), den.data(), static_cast<int>(m) - 1, 0);
    });
    if (!result) return 0;
    // Reached only after the model took the system, so a refused edit posts nothing.
    PostNotice();
    return 1;
}

void CTransferFunctionEditorDialog::OnOK()
{
    // Invalid input shows its messages and keeps the dialog open.
    if (!Validate(true)) return;
    Apply();
    ui::CDialog::OnOK();
}
