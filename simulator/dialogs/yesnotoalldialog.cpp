/*
 * Asks a question with five buttons and returns the choice. The constructor lays out the controls,
 * OnInitDialog fills in caption and message, and the closing handlers store the result in answer
 * for DoModal to return.
 */
#include "simulator/dialogs/yesnotoalldialog.h"

#include "platform/ui/uidefs.h"

using ui::ControlKind;

CYesNoToAllDialog::CYesNoToAllDialog(ui::CWnd* parent) : ui::CDialog(251, parent)
{
    SetCaption("Question");
    SetSize(250, 80);
    Declare(ControlKind::Static, kMessageId, "", {8, 8, 242, 44});
    Declare(ControlKind::DefPushButton, kYesId, "&Yes", {8, 56, 52, 70}, ui::WS_TABSTOP);
    Declare(ControlKind::PushButton, kYesToAllId, "Yes &To All", {56, 56, 100, 70}, ui::WS_TABSTOP);
    Declare(ControlKind::PushButton, kNoId, "&No", {104, 56, 148, 70}, ui::WS_TABSTOP);
    Declare(ControlKind::PushButton, kNoToAllId, "No To &All", {152, 56, 196, 70}, ui::WS_TABSTOP);
    Declare(ControlKind::PushButton, ui::IDCANCEL, "&Cancel", {200, 56, 244, 70}, ui::WS_TABSTOP);
    const std::pair<int, int> buttons[] = {{kYesId, Yes}, {kYesToAllId, YesToAll}, {kNoId, No}, {kNoToAllId, NoToAll}};
    // The handlers run after the local buttons array is gone, so each keeps its own copy of value.
    for (const auto& [id, value] : buttons)
        OnCommand(id, ui::BN_CLICKED, [this, value = value] {
            answer = value;
            EndDialog(value);
        });
}

bool CYesNoToAllDialog::OnInitDialog()
{
    ui::CDialog::OnInitDialog();
    // An empty caption leaves "Question" from the constructor.
    if (!caption.empty()) SetWindowText(caption);
    SetDlgItemText(kMessageId, message);
    return true;
}

void CYesNoToAllDialog::OnCancel()
{
    answer = Cancel;
    ui::CDialog::OnCancel();
}

int CYesNoToAllDialog::DoModal()
{
    // The base result is dropped, so any new way of closing must set answer first.
    ui::CDialog::DoModal();
    return answer;
}
