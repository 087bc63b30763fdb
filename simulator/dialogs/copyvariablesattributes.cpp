/*
 * Lets the user pick which attributes of variables are copied and how they are separated. One
 * table ties each check box to its label, its profile key and its member, and the layout, the
 * loading, the exchange with the controls and the saving all loop over it. An option added to the
 * table therefore needs no further code here, only an id and a member in the class.
 */
#include "simulator/dialogs/copyvariablesattributes.h"

#include "mycstring.h"
#include "platform/profile.h"
#include "platform/ui/ddx.h"
#include "platform/ui/uidefs.h"
#include "simulator/app/simulatorapp.h"

using ui::ControlKind;

namespace {

using D = CCopyVariablesAttributes;

constexpr char kSection[] = "DialogProps";
constexpr char kSeparatorKey[] = "CopyVarAttrSeperationChar";

// The member pointer lets one loop read or write a different field of the dialog for each row.
struct Option {
    int id;
    const char* label;
    const char* key;
    int D::*value;
};

// Table order is also the order of the boxes from top to bottom.
constexpr Option kOptions[] = {
    {D::kNameId, "Name", "CopyVarAttrName", &D::name},
    {D::kValueId, "Value", "CopyVarAttrValue", &D::value},
    {D::kShowUnitWithNameId, "With Abbr. Unit", "CopyVarAttrShowUnitWithName", &D::showUnitWithName},
    {D::kAllowPrefixId, "Allow Prefix", "CopyVarAttrAllowPrefix", &D::allowPrefix},
    {D::kQuantityId, "Quantity", "CopyVarAttrQuantity", &D::quantity},
    {D::kUnitId, "Unit", "CopyVarAttrUnit", &D::unit},
    {D::kDescriptionId, "Description", "CopyVarAttrDescription", &D::description},
    {D::kKindId, "Kind", "CopyVarAttrKind", &D::kind},
    {D::kArithmeticId, "Arithmetic Type", "CopyVarAttrArithmetic", &D::arithmetic},
};

}  // namespace

CCopyVariablesAttributes::CCopyVariablesAttributes(ui::CWnd* parent) : ui::CDialog(209, parent)
{
    SetCaption("Copy Variables Attributes");
    SetSize(200, 170);
    int y = 8;
    // Rows are 13 units apart from y = 8. After nine rows y is 125, so the Separation box spans
    // 127 to 161 and still fits the height of 170.
    for (const Option& o : kOptions) {
        Declare(ControlKind::CheckBox, o.id, o.label, {8, y, 130, y + 10}, ui::WS_TABSTOP);
        y += 13;
    }
    Declare(ControlKind::GroupBox, -1, "Separation", {8, y + 2, 130, y + 36});
    // Tab comes first and comma second, so the radio index equals the Separator values 0 and 1.
    Declare(ControlKind::RadioButton, kTabId, "Tab", {16, y + 12, 120, y + 22}, ui::WS_GROUP | ui::WS_TABSTOP);
    Declare(ControlKind::RadioButton, kCommaId, "comma (,)", {16, y + 23, 120, y + 33});
    Declare(ControlKind::DefPushButton, ui::IDOK, "OK", {144, 8, 192, 22}, ui::WS_GROUP | ui::WS_TABSTOP);
    Declare(ControlKind::PushButton, ui::IDCANCEL, "Cancel", {144, 26, 192, 40}, ui::WS_TABSTOP);
    Declare(ControlKind::PushButton, kHelpId, "Help", {144, 44, 192, 58}, ui::WS_TABSTOP);
    OnCommand(kHelpId, ui::BN_CLICKED,
              [] { ShowHelpTopic(MyCString("Standard_Program_Features/CopyVariables.htm"), 0); });
}

bool CCopyVariablesAttributes::OnInitDialog()
{
    // Values edited by hand: anything but 0 checks a box, anything but the
    // comma separates by Tab.
    for (const Option& o : kOptions) {
        // A key that is missing counts as 1, so the box starts checked.
        const int v = platform::GetProfileInt(kSection, o.key, 1);
        this->*o.value = v == 0 ? 0 : 1;
    }
    const int sep = platform::GetProfileInt(kSection, kSeparatorKey, Tab);
    separator = sep == Comma ? Comma : Tab;
    // The members must be loaded before this call, as no later step here moves them into the
    // controls.
    ui::CDialog::OnInitDialog();
    ModifyStyleEx(0, ui::WS_EX_TOPMOST);
    return true;
}

void CCopyVariablesAttributes::OnOK()
{
    if (!UpdateData(true)) return;
    // Anything but the comma, including no button chosen, is stored as Tab.
    if (separator != Comma) separator = Tab;
    for (const Option& o : kOptions) platform::WriteProfileInt(kSection, o.key, this->*o.value);
    platform::WriteProfileInt(kSection, kSeparatorKey, separator);
    EndDialog(ui::IDOK);
}

void CCopyVariablesAttributes::DoDataExchange(ui::CDataExchange* dx)
{
    for (const Option& o : kOptions) ui::DDX_Check(dx, o.id, this->*o.value);
    ui::DDX_Radio(dx, kTabId, separator);
}
