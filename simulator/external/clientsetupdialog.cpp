/*
 * Builds the form that asks for a name, a server and a channel, and ties its three edit boxes to
 * the members name, server and channel. The constructor declares the controls and DoDataExchange
 * moves their contents by the same ids, so a box and its exchange line must keep one id.
 */
#include "simulator/external/clientsetupdialog.h"

#include "platform/ui/ddx.h"
#include "platform/ui/uidefs.h"

using ui::ControlKind;

CClientSetupDlg::CClientSetupDlg(ui::CWnd* parent) : ui::CDialog(kTemplateId, parent)
{
    SetCaption("Client Setup");
    SetSize(200, 84);
    Declare(ControlKind::Static, -1, "Name", {7, 9, 50, 19});
    Declare(ControlKind::Edit, kNameId, "", {55, 7, 193, 19}, ui::WS_TABSTOP);
    Declare(ControlKind::Static, -1, "Server", {7, 27, 50, 37});
    Declare(ControlKind::Edit, kServerId, "", {55, 25, 193, 37}, ui::WS_TABSTOP);
    Declare(ControlKind::Static, -1, "Channel", {7, 45, 50, 55});
    Declare(ControlKind::Edit, kChannelId, "", {55, 43, 110, 55}, ui::WS_TABSTOP);
    Declare(ControlKind::DefPushButton, ui::IDOK, "OK", {87, 63, 137, 77}, ui::WS_TABSTOP);
    Declare(ControlKind::PushButton, ui::IDCANCEL, "Cancel", {143, 63, 193, 77}, ui::WS_TABSTOP);
}

// TCP ports end at 65535; a larger channel would wrap to another port.
void CClientSetupDlg::DoDataExchange(ui::CDataExchange* dx)
{
    ui::CDialog::DoDataExchange(dx);
    ui::DDX_Text(dx, kNameId, name);
    ui::DDV_MaxChars(dx, name, 50);
    ui::DDX_Text(dx, kServerId, server);
    ui::DDV_MaxChars(dx, server, 255);
    ui::DDX_Text(dx, kChannelId, channel);
    // A new dialog holds channel 0, which is outside this range, so a port must be entered first.
    ui::DDV_MinMaxInt(dx, channel, 1, 65535);
}
