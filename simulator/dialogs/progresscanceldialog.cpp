/*
 * Shows a progress bar for a running task and turns both the Cancel button and Escape into a flag,
 * without closing the window.
 */
#include "simulator/dialogs/progresscanceldialog.h"

#include <algorithm>

#include "platform/ui/rangecontrols.h"
#include "platform/ui/uidefs.h"

using ui::ControlKind;

CProgressCancelDialog::CProgressCancelDialog(ui::CWnd* parent) : ui::CDialog(170, parent)
{
    SetCaption("Progress");
    SetSize(200, 50);
    Declare(ControlKind::Progress, kProgressId, "", {8, 8, 192, 20});
    Declare(ControlKind::PushButton, kCancelId, "&Cancel", {75, 28, 125, 42}, ui::WS_TABSTOP);
    OnCommand(kCancelId, ui::BN_CLICKED, [this] { cancel = 1; });
}

bool CProgressCancelDialog::OnInitDialog()
{
    ui::CDialog::OnInitDialog();
    if (auto* bar = Control<ui::CProgressCtrl>(kProgressId)) bar->SetRange(0, 100);
    return true;
}

void CProgressCancelDialog::SetPos(int pos)
{
    // A position of 130 is shown as 100 and -5 as 0; when the bar control is not found, the call
    // does nothing.
    if (auto* bar = Control<ui::CProgressCtrl>(kProgressId)) bar->SetPos(std::clamp(pos, 0, 100));
}

void CProgressCancelDialog::OnCancel() { cancel = 1; }
