/*
 * Lets the user edit the four matrices of a state space system, its discrete switch and its sample
 * time, and hands the result to the model. Setup has to run before the dialog opens, because
 * OnInitDialog fills the controls from the members it sets. On the way back Validate parses the
 * controls into the members, and Apply then works from the members alone. The Apply and OK buttons
 * both keep to that order.
 */
#include "simulator/dialogs/abcdeditor.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "platform/cnumbers.h"
#include "platform/help.h"
#include "platform/messagebox.h"
#include "platform/ui/uidefs.h"
#include "simulator/linearsystems/linearsystemmodel.h"

using ui::ControlKind;

namespace {

// The matrix labels share this id because no code here addresses them afterwards.
constexpr int kStatic = -1;
constexpr int kMatrixIds[4] = {CABCDEditorDialog::kAId, CABCDEditorDialog::kBId, CABCDEditorDialog::kCId,
                               CABCDEditorDialog::kDId};

}  // namespace

CABCDEditorDialog::CABCDEditorDialog(LinearSystemModel& model) : ui::CDialog(173, nullptr), model_(model)
{
    SetCaption("ABCD Editor");
    SetSize(260, 202);
    const char* labels[] = {"A:", "B:", "C:", "D:"};
    for (int i = 0; i < 4; ++i) {
        // Each matrix takes 40 units: the fourth edit box runs from 126 to 160 and so ends above
        // the check box at 166.
        const int top = 6 + 40 * i;
        Declare(ControlKind::Static, kStatic, labels[i], {6, top, 20, top + 10});
        Declare(ControlKind::Edit, kMatrixIds[i], "", {22, top, 254, top + 34},
                ui::ES_MULTILINE | ui::WS_TABSTOP);
    }
    Declare(ControlKind::CheckBox, kDiscreteId, "Discrete Linear System", {6, 166, 110, 176}, ui::WS_TABSTOP);
    Declare(ControlKind::Static, kSampleTimeLabelId, "Sample Time h:", {114, 166, 170, 176});
    Declare(ControlKind::Edit, kSampleTimeId, "", {172, 164, 254, 176}, ui::WS_TABSTOP);
    Declare(ControlKind::DefPushButton, ui::IDOK, "OK", {60, 182, 105, 196}, ui::WS_TABSTOP);
    Declare(ControlKind::PushButton, ui::IDCANCEL, "Cancel", {110, 182, 155, 196}, ui::WS_TABSTOP);
    Declare(ControlKind::PushButton, kApplyId, "&Apply", {160, 182, 205, 196}, ui::WS_TABSTOP);
    Declare(ControlKind::PushButton, kHelpId, "Help", {210, 182, 254, 196}, ui::WS_TABSTOP);
    OnCommand(kDiscreteId, ui::BN_CLICKED, [this] { EnableSampleTime(); });
    OnCommand(kApplyId, ui::BN_CLICKED, [this] {
        if (Validate()) Apply();
    });
    OnCommand(kHelpId, ui::BN_CLICKED,
              [] { platform::ShowHelpTopic("LinearSystemEditor.chm", "Editor/State_Space_Models.htm"); });
}

void CABCDEditorDialog::Setup(const editortexts::Matrix matrices[4], bool readOnly, bool discrete, double h)
{
    for (int i = 0; i < 4; ++i) matrices_[i] = matrices[i];
    readOnly_ = readOnly;
    discrete_ = readOnly ? 0 : discrete;
    // A read-only system is shown as continuous with sample time 0, whatever was passed in.
    // Otherwise an h of -1 is shown as 0 and other values are kept.
    sampleTime_ = readOnly ? 0 : (h == -1 ? 0 : h);
}

bool CABCDEditorDialog::OnInitDialog()
{
    ui::CDialog::OnInitDialog();
    for (int i = 0; i < 4; ++i) SetDlgItemText(kMatrixIds[i], editortexts::FormatMatrix(matrices_[i]));
    CheckDlgButton(kDiscreteId, discrete_);
    char text[64];
    platform::FormatC(text, sizeof text, "%.13lg", sampleTime_);
    SetDlgItemText(kSampleTimeId, text);
    if (readOnly_) {
        for (int id : kMatrixIds) GetDlgItem(id)->ModifyStyle(0, ui::ES_READONLY);
        GetDlgItem(kSampleTimeId)->ModifyStyle(0, ui::ES_READONLY);
        EnableDlgItem(kApplyId, false);
    }
    // Has to follow CheckDlgButton, since it reads the check box to decide whether the sample time
    // can be edited.
    EnableSampleTime();
    return true;
}

void CABCDEditorDialog::EnableSampleTime()
{
    const bool discrete = IsDlgButtonChecked(kDiscreteId) != 0;
    EnableDlgItem(kSampleTimeLabelId, discrete);
    EnableDlgItem(kSampleTimeId, discrete);
}

bool CABCDEditorDialog::Validate()
{
    discrete_ = IsDlgButtonChecked(kDiscreteId) != 0;
    const std::string hText = GetDlgItemText(kSampleTimeId);
    char* end = nullptr;
    double h = platform::ParseDoubleC(hText.c_str(), &end);
    // Text that does not start with a number, or gives an infinity or NaN, counts as 0.
    // ValidateStateSpace gets that value together with the discrete switch.
    if (end == hText.c_str() || !std::isfinite(h)) h = 0;
    std::vector<std::string> messages;
    editortexts::Matrix read[4];
    const bool ok = editortexts::ValidateStateSpace(GetDlgItemText(kAId), GetDlgItemText(kBId), GetDlgItemText(kCId),
                                                    GetDlgItemText(kDId), discrete_, h, read, messages);
    // Shown before the result is looked at, so messages appear even when the input is accepted.
    for (const std::string& m : messages)
        platform::MessageBox(m.c_str(), "Error", platform::MB_OK | platform::MB_ICONWARNING);
    if (!ok) return false;
    // The matrices and the sample time are taken over only once all the input has passed, so a
    // refused edit leaves their earlier values in place.
    for (int i = 0; i < 4; ++i) matrices_[i] = read[i];
    sampleTime_ = h;
    return true;
}

int CABCDEditorDialog::Apply()
{
    if (!GetSafeHwnd()) return 1;
    // A read-only system counts as success without the model being touched, as does a dialog that
    // has no window.
    if (readOnly_) return 1;
    const int n = matrices_[0].rows;
    const double h = discrete_ ? sampleTime_ : 0.0;
    // The model is given the sample time and a callback that fills the system, with n taken from
    // the rows of A. A continuous system passes 0, whatever the sample time field holds.
    const int result = model_.ApplyEditedSystem(h, [&](LinearSystem& s) {
        return s.SetABCD(matrices_[0].values.data(), matrices_[1].values.data(), matrices_[2].values.data(),
                         matrices_[3].values.data(), n, 1, 1, 0);
    });
    if (!result) return 0;
    // Reached only when the model took the system, so a refused one sends no notice.
    PostNotice();
    return 1;
}

void CABCDEditorDialog::OnOK()
{
    // Returning before the base class's OnOK keeps the dialog open, so the user can correct the
    // input.
    if (!Validate()) return;
    Apply();
    ui::CDialog::OnOK();
}
