/*
 * Gives settings pages their rows of label, edit field and spin, their spin stepping and their
 * help button. A spin only reports which arrow was pressed: its handler steps the bound double and
 * refuses the spin's own move. AddSpin must run before OnInitDialog, which sets up the spins
 * recorded until then.
 */
#include "simulator/dialogs/settingspage.h"

#include "mycstring.h"
#include "platform/ui/rangecontrols.h"
#include "simulator/app/simulatorapp.h"
#include "simulator/dialogs/spinstep.h"

void CSettingsPage::AddSpin(int spinId, int editId, double* value, double minimum, double maximum)
{
    spins_.push_back({spinId, editId, value, minimum, maximum});
    // The handler keeps the value pointer, so the number must live as long as the page can receive
    // notifications.
    OnNotify(spinId, ui::UDN_DELTAPOS, [this, spinId, value, minimum, maximum](ui::NMHDR& header) -> ui::LRESULT {
        auto& change = reinterpret_cast<ui::NMUPDOWN&>(header);
        if (!UpdateData(true)) return 1;
        // From the resting position 10, a delta of 1 gives 11 and a delta of -1 gives 9.
        int direction = change.iPos + change.iDelta;
        SpinStepDouble(value, &direction, GetDlgItem(spinId), minimum, maximum, 0.0, 0.0);
        UpdateData(false);
        // The spin stays at its resting position.
        return 1;
    });
}

void CSettingsPage::DeclareHelp(int buttonId, const char* text, const char* topic, int book)
{
    Declare(ui::ControlKind::PushButton, buttonId, text, kHelpPlace, ui::WS_TABSTOP);
    // Copies the topic, so the handler does not depend on the caller's pointer later.
    const std::string page = topic;
    OnCommand(buttonId, ui::BN_CLICKED, [page, book] { ShowHelpTopic(MyCString(page.c_str()), book); });
}

void CSettingsPage::DeclareField(int labelId, const char* label, int editId, int spinId, int row, bool visible)
{
    const int y = 10 + row * 18;
    Declare(ui::ControlKind::Static, labelId, label, {10, y + 2, 90, y + 12}).visible = visible;
    Declare(ui::ControlKind::Edit, editId, "", {95, y, 165, y + 12}, ui::WS_TABSTOP | ui::ES_AUTOHSCROLL).visible =
        visible;
    if (spinId)
        Declare(ui::ControlKind::Spin, spinId, "", {165, y, 175, y + 12}, ui::UDS_ALIGNRIGHT | ui::UDS_ARROWKEYS)
            .visible = visible;
}

bool CSettingsPage::OnInitDialog()
{
    ui::CPropertyPage::OnInitDialog();
    for (const Spin& s : spins_) {
        auto* spin = Control<ui::CSpinButtonCtrl>(s.spinId);
        if (!spin) continue;
        spin->SetBuddy(GetDlgItem(s.editId));
        // Leaves one step on each side of 10, so both arrows can still report a press.
        spin->SetRange(9, 11);
        spin->SetPos(10);
    }
    return true;
}

void DDV_PositiveStep(ui::CDataExchange* dx, double value)
{
    if (dx->Failed() || !dx->m_bSaveAndValidate) return;
    if (!(value > 0.0)) dx->Fail(kStepSizeMessage);
}
