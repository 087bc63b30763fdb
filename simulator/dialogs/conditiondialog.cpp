/*
 * Edits one breakpoint's condition in a modal dialog. The breakpoint's names, value and comparison
 * are copied into the controls when the dialog opens, and OK writes them back, so Cancel leaves
 * the breakpoint as it was. The radio pair decides whether the second variable or the number takes
 * part, and which of their fields can be used. The choose buttons go through a replaceable chooser
 * function shared by all dialogs and guarded by a mutex.
 */
#include "simulator/dialogs/conditiondialog.h"

#include <mutex>
#include <utility>

#include "platform/messagebox.h"
#include "platform/ui/controls.h"
#include "platform/ui/ddx.h"
#include "platform/ui/uidefs.h"
#include "simulator/app/simulatorapp.h"
#include "simulator/model/breakpoint.h"
#include "simulator/dialogs/variablechoosers.h"
#include "simulator/model/model.h"

using ui::ControlKind;

namespace {

// Shared id of the labels that no code here looks up again.
constexpr int kStatic = -1;

std::mutex chooserMutex;
// Callers hold chooserMutex while they use the returned reference. The object is created on first
// use and never deleted, so it stays usable while other statics are being destroyed.
ConditionVariableChooser& Chooser()
{
    static ConditionVariableChooser* chooser = new ConditionVariableChooser(RealConditionVariableChooser());
    return *chooser;
}

}  // namespace

ConditionVariableChooser SetConditionVariableChooser(ConditionVariableChooser chooser)
{
    std::lock_guard<std::mutex> lock(chooserMutex);
    // Hands back the chooser that was installed, so a caller can put it back later.
    return std::exchange(Chooser(), std::move(chooser));
}

CConditionDialog::CConditionDialog(Model* model, BreakPoint* breakPoint, ui::CWnd* parent)
    : ui::CDialog(147, parent), model_(model), point_(breakPoint)
{
    SetCaption("BreakPoint Condition Dialog");
    SetSize(260, 130);
    Declare(ControlKind::Static, kStatic, "Variable 1 :", {8, 10, 60, 20});
    Declare(ControlKind::Edit, kVariable1Id, "", {64, 8, 180, 20}, ui::WS_TABSTOP);
    Declare(ControlKind::PushButton, kChoose1Id, "&Choose Variable", {186, 8, 252, 20}, ui::WS_TABSTOP);
    Declare(ControlKind::Static, kStatic, "Condition :", {8, 28, 60, 38});
    Declare(ControlKind::ComboBox, kConditionId, "", {64, 26, 120, 90}, ui::CBS_DROPDOWNLIST | ui::WS_TABSTOP);
    // WS_GROUP starts the radio group here and on the Value edit ends it, so these two buttons
    // exclude each other. Their ids must stay adjacent, as CheckRadioButton takes them as a range.
    Declare(ControlKind::RadioButton, kUseVariable2Id, "Variable 2 :", {8, 48, 60, 58}, ui::WS_GROUP | ui::WS_TABSTOP);
    Declare(ControlKind::Edit, kVariable2Id, "", {64, 46, 180, 58}, ui::WS_TABSTOP);
    Declare(ControlKind::PushButton, kChoose2Id, "Ch&oose Variable", {186, 46, 252, 58}, ui::WS_TABSTOP);
    Declare(ControlKind::RadioButton, kUseValueId, "Value :", {8, 66, 60, 76});
    Declare(ControlKind::Edit, kValueId, "", {64, 64, 180, 76}, ui::WS_GROUP | ui::WS_TABSTOP);
    Declare(ControlKind::Static, kUnitId, "", {186, 66, 252, 76});
    Declare(ControlKind::DefPushButton, ui::IDOK, "OK", {86, 108, 136, 122}, ui::WS_GROUP | ui::WS_TABSTOP);
    Declare(ControlKind::PushButton, ui::IDCANCEL, "Cancel", {142, 108, 192, 122}, ui::WS_TABSTOP);
    Declare(ControlKind::PushButton, kHelpId, "&Help", {198, 108, 248, 122}, ui::WS_TABSTOP);

    OnCommand(kUseVariable2Id, ui::BN_CLICKED, [this] { OnRadio(true); });
    OnCommand(kUseValueId, ui::BN_CLICKED, [this] { OnRadio(false); });
    OnCommand(kChoose1Id, ui::BN_CLICKED, [this] { Choose(false); });
    OnCommand(kChoose2Id, ui::BN_CLICKED, [this] { Choose(true); });
    OnCommand(kHelpId, ui::BN_CLICKED, [] { ShowHelpTopic("Advanced_Program_Features/EditBreakPoints.htm", 1); });
}

std::string CConditionDialog::UnitTextOfVariable1() const
{
    int row = 0, col = 0;
    // Without a model, or with a name the model doesn't find, the unit text is empty.
    const Variable* v = model_ ? model_->FindVariable(GetDlgItemText(kVariable1Id), row, col, 1) : nullptr;
    std::string text;
    return v && v->GetUnitText(text) ? text : std::string();
}

bool CConditionDialog::OnInitDialog()
{
    ui::CDialog::OnInitDialog();
    auto* list = Control<ui::CComboBox>(kConditionId);
    // The list index is later used as the comparison kind itself, so the entries must be added in
    // kind order, and Less has to be 0.
    for (int kind = BreakPoint::Less; kind <= BreakPoint::Greater; ++kind) list->AddString(BreakPointOperator(kind));
    const bool variable2 = point_->GetCompareVariable() != nullptr;
    CheckRadioButton(kUseVariable2Id, kUseValueId, variable2 ? kUseVariable2Id : kUseValueId);
    SetDlgItemText(kVariable1Id, point_->GetBreakVariable() ? point_->GetBreakVariableName() : std::string());
    SetDlgItemText(kVariable2Id, variable2 ? point_->GetCompareVariableName() : std::string());
    value_ = point_->GetDisplayCompareValue();
    // Puts value_ into its edit; it was loaded only after the base class had run.
    UpdateData(false);
    if (GetDlgItemText(kVariable2Id).empty()) SetDlgItemText(kUnitId, UnitTextOfVariable1());
    // A kind outside the list, such as NoCondition, leaves the combo box without a selection.
    list->SetCurSel(point_->kind >= BreakPoint::Less && point_->kind <= BreakPoint::Greater ? point_->kind : -1);
    EnableCompare();
    return true;
}

void CConditionDialog::EnableCompare()
{
    const bool variable2 = IsDlgButtonChecked(kUseVariable2Id) != 0;
    EnableDlgItem(kVariable2Id, variable2);
    EnableDlgItem(kChoose2Id, variable2);
    EnableDlgItem(kValueId, !variable2);
}

void CConditionDialog::OnRadio(bool variable2)
{
    EnableCompare();
    // The unit belongs to the number, so it is cleared while a second variable is compared.
    SetDlgItemText(kUnitId, "");
    if (!variable2) SetDlgItemText(kUnitId, UnitTextOfVariable1());
}

void CConditionDialog::Choose(bool second)
{
    ConditionVariableChooser chooser;
    {
        // The chooser is copied under the lock and called after it is released. It may wait for
        // the user, and installing another one meanwhile would otherwise block.
        std::lock_guard<std::mutex> lock(chooserMutex);
        chooser = Chooser();
    }
    if (!chooser || !model_) return;
    const int field = second ? kVariable2Id : kVariable1Id;
    std::string name;
    int rows = 0, cols = 0;
    if (!chooser(*model_, GetDlgItemText(field), name, rows, cols)) return;
    // A whole matrix or vector has both counts above 0 and can't be compared as one number. The
    // field then keeps its old text.
    if (rows > 0 && cols > 0) {
        platform::MessageBox("Cannot select complete matrices or vectors for the condition variable", "Korvex",
                             platform::MB_OK);
        return;
    }
    SetDlgItemText(field, name);
    SetDlgItemText(kUnitId, second ? std::string() : UnitTextOfVariable1());
}

void CConditionDialog::DoDataExchange(ui::CDataExchange* dx) { ui::DDX_Text(dx, kValueId, value_); }

void CConditionDialog::OnOK()
{
    // A value field that holds no number is reported and keeps the dialog.
    if (!UpdateData(true)) return;
    // Nothing has been written to the breakpoint before this point, so a refused number leaves it
    // unchanged.
    const bool useValue = IsDlgButtonChecked(kUseValueId) != 0;
    point_->SetBreakVariableName(GetDlgItemText(kVariable1Id));
    // Choosing Value clears the second variable's name, while the number is stored in either case.
    point_->SetCompareVariableName(useValue ? std::string() : GetDlgItemText(kVariable2Id));
    point_->SetDisplayCompareValue(value_);
    const int selected = Control<ui::CComboBox>(kConditionId)->GetCurSel();
    // No selection gives index -1, which becomes NoCondition.
    point_->kind = selected >= 0 && selected <= BreakPoint::Greater ? selected : BreakPoint::NoCondition;
    EndDialog(ui::IDOK);
}
