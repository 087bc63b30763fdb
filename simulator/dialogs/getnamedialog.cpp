/*
 * Builds a small prompt from a label, one edit field and two buttons, and carries both texts
 * through a single exchange.
 */
#include "simulator/dialogs/getnamedialog.h"

#include "platform/ui/ddx.h"
#include "platform/ui/uidefs.h"

using ui::ControlKind;

CGetNameDialog::CGetNameDialog(ui::CWnd* parent) : ui::CDialog(187, parent)
{
    SetCaption("Get Name");
    SetSize(200, 70);
    Declare(ControlKind::Static, kLabelId, "", {8, 8, 192, 18});
    Declare(ControlKind::Edit, kNameId, "", {8, 22, 192, 34}, ui::WS_TABSTOP);
    Declare(ControlKind::DefPushButton, ui::IDOK, "OK", {86, 48, 136, 62}, ui::WS_GROUP | ui::WS_TABSTOP);
    Declare(ControlKind::PushButton, ui::IDCANCEL, "Cancel", {142, 48, 192, 62}, ui::WS_TABSTOP);
}

bool CGetNameDialog::OnInitDialog()
{
    ui::CDialog::OnInitDialog();
    ModifyStyleEx(0, ui::WS_EX_TOPMOST);
    return true;
}

// Runs in both directions: label and name must be set before the dialog opens, and the reading
// pass fills name from the edit.
void CGetNameDialog::DoDataExchange(ui::CDataExchange* dx)
{
    ui::DDX_Text(dx, kLabelId, label);
    ui::DDX_Text(dx, kNameId, name);
}
