/*
 * Lays out the dialog in its constructor and moves values between its controls and the public
 * members option and justAString. OK posts the ready message, reads the controls and hides the
 * window; Cancel only hides it. Neither destroys the window, so its contents can still be read
 * afterwards.
 */
#include "MaskDll/blockmask/generaldialog.h"

#include "platform/ui/ddx.h"
#include "platform/ui/uidefs.h"

using ui::ControlKind;

GeneralDialog::GeneralDialog(MaskReadyMessage& ready) : ui::CDialog(kTemplateId, nullptr), ready(ready)
{
    SetCaption("General Dialog");
    SetSize(186, 75);
    Declare(ControlKind::GroupBox, -1, "Choose", {7, 7, 120, 50});
    // WS_GROUP starts the radio group that DDX_Radio numbers from 0; the next WS_GROUP, on the
    // edit field, ends it.
    Declare(ControlKind::RadioButton, kOption1Id, "Option 1", {14, 18, 110, 28}, ui::WS_GROUP | ui::WS_TABSTOP);
    Declare(ControlKind::RadioButton, kOption2Id, "Option 2", {14, 32, 110, 42});
    Declare(ControlKind::Static, -1, "Just a String:", {7, 58, 60, 68});
    Declare(ControlKind::Edit, kStringId, "", {62, 56, 179, 68}, ui::WS_TABSTOP | ui::WS_GROUP);
    Declare(ControlKind::DefPushButton, ui::IDOK, "OK", {129, 7, 179, 21}, ui::WS_TABSTOP | ui::WS_GROUP);
    Declare(ControlKind::PushButton, ui::IDCANCEL, "Cancel", {129, 26, 179, 40}, ui::WS_TABSTOP);
}

void GeneralDialog::DoDataExchange(ui::CDataExchange* dx)
{
    ui::CDialog::DoDataExchange(dx);
    ui::DDX_Radio(dx, kOption1Id, option);
    ui::DDX_Text(dx, kStringId, justAString);
}

// The message is posted, so the host reads the texts after the controls
// have been read here.
void GeneralDialog::OnOK()
{
    ready.Post();
    UpdateData(true);
    ShowWindow(false);
}

void GeneralDialog::OnCancel() { ShowWindow(false); }
