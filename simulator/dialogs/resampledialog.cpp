/*
 * Lets the user choose a time range, an optional sample time and a destination for the result.
 * DoDataExchange moves the values between controls and members, and the base class supplies the
 * linked sample fields and their check. OK reads the controls first, then tests the start, the
 * finish, their order and the sample time, and stays open at the first failure.
 */
#include "simulator/dialogs/resampledialog.h"

#include <cstdio>

#include "platform/cnumbers.h"
#include "platform/help.h"
#include "platform/messagebox.h"
#include "platform/ui/ddx.h"
#include "platform/ui/uidefs.h"

using ui::ControlKind;

namespace {

constexpr int kStatic = -1;

void Refuse(const char* text)
{
    platform::MessageBox(text, "Korvex Message", platform::MB_OK | platform::MB_ICONERROR);
}

}  // namespace

CResampleDialog::CResampleDialog(ui::CWnd* parent) : CSampleTimeDialog(211, parent, 0.01)
{
    SetCaption("Resample Properties");
    SetSize(250, 151);
    Declare(ControlKind::Static, kStatic, "Start Time :", {8, 10, 80, 20});
    Declare(ControlKind::Edit, kStartId, "", {84, 8, 160, 20}, ui::WS_TABSTOP);
    Declare(ControlKind::Static, kStatic, "Finish Time :", {8, 26, 80, 36});
    Declare(ControlKind::Edit, kFinishId, "", {84, 24, 160, 36}, ui::WS_TABSTOP);
    Declare(ControlKind::PushButton, kFullRangeId, "Full Range", {84, 40, 160, 52}, ui::WS_TABSTOP);
    Declare(ControlKind::CheckBox, kResampleId, "Resample", {8, 58, 80, 68}, ui::WS_TABSTOP);
    DeclareSampleFields(72, 160);
    Declare(ControlKind::GroupBox, kStatic, "Output", {8, 120, 244, 144});
    const char* outputs[] = {"Replace Last Run", "Add New Run", "Data Output"};
    // The ids run on from kReplaceLastRunId, so the loop order must match both the enum and
    // Output. Only the first button carries WS_GROUP, which joins the three into one group; the
    // WS_GROUP on OK ends it.
    for (int i = 0; i < 3; ++i)
        Declare(ControlKind::RadioButton, kReplaceLastRunId + i, outputs[i], {14 + 76 * i, 130, 88 + 76 * i, 140},
                i == 0 ? ui::WS_GROUP | ui::WS_TABSTOP : 0);
    Declare(ControlKind::DefPushButton, ui::IDOK, "OK", {190, 8, 244, 22}, ui::WS_GROUP | ui::WS_TABSTOP);
    Declare(ControlKind::PushButton, ui::IDCANCEL, "Cancel", {190, 26, 244, 40}, ui::WS_TABSTOP);
    Declare(ControlKind::PushButton, kHelpId, "Help", {190, 44, 244, 58}, ui::WS_TABSTOP);
    OnCommand(kResampleId, ui::BN_CLICKED, [this] { EnableSampling(); });
    OnCommand(kFullRangeId, ui::BN_CLICKED, [this] { ShowFullRange(); });
    OnCommand(kHelpId, ui::BN_CLICKED, [] {
        platform::ShowHelpTopic("Simulator.chm", "Advanced_Program_Features/ResampleCurves.htm");
    });
}

bool CResampleDialog::OnInitDialog()
{
    CSampleTimeDialog::OnInitDialog();
    // Must follow the base call that fills the controls, because EnableSampling reads the tick
    // from the check box itself and not from the resample member.
    EnableSampling();
    return true;
}

void CResampleDialog::DoDataExchange(ui::CDataExchange* dx)
{
    ui::DDX_Text(dx, kStartId, startTime);
    ui::DDX_Text(dx, kFinishId, finishTime);
    ui::DDX_Check(dx, kResampleId, resample);
    CSampleTimeDialog::DoDataExchange(dx);
    // Stores the position of the checked button counted from the first id, so the second button
    // gives 1, which is AddNewRun.
    ui::DDX_Radio(dx, kReplaceLastRunId, output);
}

void CResampleDialog::EnableSampling()
{
    const bool on = IsDlgButtonChecked(kResampleId) != 0;
    for (int id : {int(kSampleTimeId), int(kFrequencyId), int(kSampleTimeLabelId), int(kFrequencyLabelId)})
        EnableDlgItem(id, on);
}

void CResampleDialog::ShowFullRange()
{
    // Reads the controls first, because the final UpdateData(false) rewrites every field and would
    // otherwise discard what the user has typed in the others. If a field cannot be read, the
    // range stays as it was.
    if (!UpdateData(true)) return;
    startTime = earliestStart;
    finishTime = latestFinish;
    UpdateData(false);
}

void CResampleDialog::OnOK()
{
    if (!UpdateData(true)) return;
    char text[128];
    // Written so that a value that is not a number fails its check too.
    if (!(startTime >= earliestStart)) {
        platform::FormatC(text, sizeof text, "Start Time should be at least %lg", earliestStart);
        return Refuse(text);
    }
    // Both limits are inclusive: with a latest finish of 100, a finish of exactly 100 passes.
    if (!(finishTime <= latestFinish)) {
        platform::FormatC(text, sizeof text, "Finish Time should be %lg or smaller", latestFinish);
        return Refuse(text);
    }
    // Equal times are refused too, so an accepted range always has a length above zero.
    if (!(finishTime > startTime)) return Refuse("Finish Time should be larger than the Start Time");
    if (!SampleTimeAccepted()) return;
    ui::CDialog::OnOK();
}
