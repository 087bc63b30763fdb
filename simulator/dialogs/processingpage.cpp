/*
 * Edits two sets of profile settings, one for normal and one for debug mode, through a single
 * group of controls. Settings are built and read when the page opens; after that, edits pass from
 * the controls to the page's members by UpdateData(true) and from there into the current set, and
 * the way back is CopyOut followed by UpdateData(false). Both sets share the same members, so the
 * current set must be stored before the mode changes. The profile itself is written in OnApply,
 * for both sets together.
 */
#include "simulator/dialogs/processingpage.h"

#include <algorithm>
#include <iterator>
#include <string>

#include "platform/profile.h"
#include "platform/ui/controls.h"
#include "platform/ui/ddx.h"
#include "platform/ui/listctrl.h"
#include "platform/ui/listpaint.h"
#include "simulator/app/simulatorapp.h"
#include "simulator/dialogs/generalpropertypages.h"

using ui::ControlKind;

namespace {

constexpr int kStatic = -1;
constexpr int kListId = 1486;
// The three radio buttons' ids must stay consecutive: the click handler takes them as a range, and
// a reaction's value is its button's distance from this id.
constexpr int kIgnoreId = 1005;
constexpr int kErrorId = 1007;
constexpr int kModeButtonId = 1690;
constexpr char kReactionSection[] = "processing\\warnings";
constexpr char kOptionSection[] = "processing";
constexpr char kDebugPrefix[] = "debug_";

// The numbers are reactions in the radio buttons' order: 0 Ignore, 1 Warning, 2 Error. The key
// names the value in the profile, so reordering the table leaves stored settings valid.
struct Reaction {
    const char* key;
    const char* text;
    int normal;
    int debug;
};

// A place in this table is also the list's row and the index into each set's reactions. The three
// are built in the same order and must stay so, since rows are used as indexes without any lookup.
const Reaction kReactions[] = {
    {"algebraicVars", "Model Contains algebraic variables", 0, 1},
    {"algebraicLoops", "Model Contains algebraic loops", 0, 1},
    {"optimizedAlgLoop", "Algebraic variables solved", 0, 1},
    {"constraintVars", "Model contains constraint variables", 0, 1},
    {"optimizedConstraint", "Constraint variables solved", 0, 1},
    {"dependentStates", "Model contains dependent states", 0, 1},
    {"optimizedDependentState", "Dependent states transformed", 0, 1},
    {"outputUnused", "Output is not used", 0, 0},
    {"inputUnused", "Input is not used", 2, 2},
    {"portUnused", "Port is not used", 2, 2},
    {"parameterUnused", "Parameter is not used", 0, 1},
    {"sizeMatrixScalar", "Matrix is assigned a scalar", 0, 0},
    {"variableUnused", "Variable is not used", 0, 1},
    {"variableMultipleSet", "Variable multiple set", 2, 2},
    {"variableNotSet", "Variable is never given a value", 1, 2},
    {"variableSetUnused", "Variable is set but not used", 0, 1},
    {"unitConversionNonSI", "Unit conversion when SI disabled", 2, 2},
    {"unitConversionSI", "Unit conversion when SI enabled", 0, 1},
    {"unitNonSI", "Unit missing for variable when SI disabled", 0, 1},
    {"unitQuantitiesMismatch", "Quantities mismatch", 2, 2},
    {"unitUnknown", "Unit is unknown", 0, 1},
    {"typeConversionLoss", "Possible loss of data at type conversion", 1, 2},
    {"typeConversion", "Type conversion found", 0, 1},
    {"typeBoolean", "Conversion of booleans found", 1, 2},
};

// Values outside 0 to 2, which a profile may hold, also read "Error".
const char* ReactionText(int value)
{
    switch (value) {
    case 0: return "Ignore";
    case 1: return "Warning";
    default: return "Error";
    }
}

// The mode button's icons, one character a pixel: '.' transparent, 'k'
// outline, 'r' the debug set's red, 'g' the normal set's green.
const char* const kDebugIconRows[] = {
    "......kkkk......", ".....krrrrk.....", "..k..krrrrk..k..", "...kkkkkkkkkk...",
    "....krrrrrrk....", "kkkkrrrrrrrrkkkk", "....krrrrrrk....", "....krrrrrrk....",
    "kkkkrrrrrrrrkkkk", "....krrrrrrk....", "....krrrrrrk....", "kkkkrrrrrrrrkkkk",
    "....krrrrrrk....", "...kkrrrrrrkk...", "..k..kkkkkk..k..", "................",
};
const char* const kNormalIconRows[] = {
    "................", "..............kk", ".............kgk", "............kggk",
    "...........kggk.", "..........kggk..", ".kk.......kggk...", "kggk.....kggk....",
    ".kggk...kggk....", "..kggk.kggk.....", "...kggkggk......", "....kgggk.......",
    ".....kgk........", "......k.........", "................", "................",
};

// Gives 256 pixels, row after row from the top. Each icon must have 16 strings of at least 16
// characters, as the loops check no lengths.
std::vector<ui::COLORREF> IconPixels(const char* const* rows)
{
    std::vector<ui::COLORREF> pixels;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) switch (rows[y][x]) {
            case 'k': pixels.push_back(ui::RGB(0, 0, 0)); break;
            case 'r': pixels.push_back(ui::RGB(200, 0, 0)); break;
            case 'g': pixels.push_back(ui::RGB(0, 160, 0)); break;
            default: pixels.push_back(ui::CLR_NONE); break;
            }
    return pixels;
}

}  // namespace

// ---- ProfileIntSetting ----

ProfileIntSetting::ProfileIntSetting(const char* sectionName, const char* keyName, int defaultSetting, int* boundMember,
                                     const char* text)
    : section(sectionName), key(keyName), description(text), value(defaultSetting), defaultValue(defaultSetting),
      bound(boundMember)
{
}

// A key absent from the profile yields the default, so a first run shows the table's values.
void ProfileIntSetting::Read() { value = platform::GetProfileInt(section, key, defaultValue); }

bool ProfileIntSetting::Write() const { return platform::WriteProfileInt(section, key, value); }

// ---- ProfileSettingGroup ----

void ProfileSettingGroup::ReadAll()
{
    for (auto& s : reactions) s->Read();
    for (auto& s : options) s->Read();
}

// Returns the first failure's text, or an empty string when everything was written. A failed
// setting doesn't stop the rest from being tried.
std::string ProfileSettingGroup::WriteAll() const
{
    std::string failure;
    for (const auto* list : {&reactions, &options})
        for (const auto& s : *list)
            if (!s->Write() && failure.empty()) {
                failure = platform::ProfileWriteError();
                // An empty text would mean success to the caller, so a failure without a message
                // gets one here.
                if (failure.empty()) failure = "the profile could not be written";
            }
    return failure;
}

void ProfileSettingGroup::RestoreAll()
{
    for (auto& s : reactions) s->Restore();
    for (auto& s : options) s->Restore();
}

void ProfileSettingGroup::CopyInAll()
{
    for (auto& s : reactions) s->CopyIn();
    for (auto& s : options) s->CopyIn();
}

void ProfileSettingGroup::CopyOutAll() const
{
    for (const auto& s : reactions) s->CopyOut();
    for (const auto& s : options) s->CopyOut();
}

// ---- CProcessingPage ----

CProcessingPage::CProcessingPage() : ui::CPropertyPage(189, "Processing")
{
    Declare(ControlKind::GroupBox, kStatic, "Warnings / Errors", {4, 4, 292, 124});
    Declare(ControlKind::ListView, kListId, "", {10, 16, 222, 118},
            ui::LVS_REPORT | ui::LVS_SHOWSELALWAYS | ui::LVS_SINGLESEL | ui::WS_TABSTOP);
    // DDX_Radio numbers the buttons from the one with WS_GROUP, so Ignore, Warning and Error must
    // be declared in this order to give 0, 1 and 2.
    Declare(ControlKind::RadioButton, 1005, "Ignore", {228, 30, 290, 40}, ui::WS_GROUP | ui::WS_TABSTOP);
    Declare(ControlKind::RadioButton, 1006, "Warning", {228, 44, 290, 54});
    Declare(ControlKind::RadioButton, 1007, "Error", {228, 58, 290, 68});
    Declare(ControlKind::GroupBox, kStatic, "Model Optimization", {4, 128, 190, 196});
    Declare(ControlKind::CheckBox, 1001, "Transform dependent states", {10, 140, 186, 150}, ui::WS_TABSTOP);
    Declare(ControlKind::CheckBox, 1002, "Solve algebraic variables", {10, 151, 186, 161}, ui::WS_TABSTOP);
    Declare(ControlKind::CheckBox, 1514, "Remove redundant equations", {10, 162, 186, 172}, ui::WS_TABSTOP);
    Declare(ControlKind::CheckBox, 1513, "Optimize equation structure", {10, 173, 186, 183}, ui::WS_TABSTOP);
    Declare(ControlKind::CheckBox, 1003, "Show results after processing", {10, 184, 186, 194}, ui::WS_TABSTOP);
    // Restore Default kept a clear space above Help (2 units stuck them together).
    Declare(ControlKind::GroupBox, kStatic, "Select ModeSettings", {196, 128, 292, 163});
    Declare(ControlKind::OwnerDrawButton, kModeButtonId, "", {233, 139, 255, 159}, ui::BS_ICON | ui::WS_TABSTOP);
    Declare(ControlKind::PushButton, 1515, "Restore Default", {196, 165, 292, 177}, ui::WS_TABSTOP);
    Declare(ControlKind::PushButton, 1023, "Help", kGeneralPageHelpPlace, ui::WS_TABSTOP);

    OnNotify(kListId, ui::NM_CLICK, [this](ui::NMHDR& header) -> ui::LRESULT {
        OnListClick(header);
        return 0;
    });
    // Every change of the selection, by keyboard too, is followed by the
    // radio buttons, so that they never store into a row not highlighted.
    OnNotify(kListId, ui::LVN_ITEMCHANGED, [this](ui::NMHDR& header) -> ui::LRESULT {
        const auto& change = reinterpret_cast<ui::NMLISTVIEW&>(header);
        // Changes of focus alone are passed over. So is the selection made while OnInitDialog
        // fills the list; it calls SelectionChanged itself at the end.
        if (!building_ && ((change.uNewState ^ change.uOldState) & ui::LVIS_SELECTED)) SelectionChanged();
        return 0;
    });
    OnCommandRange(kIgnoreId, kErrorId, ui::BN_CLICKED, [this](int) {
        StoreReaction();
        SelectionChanged();
    });
    // The controls are stored while mode still names the old set. ShowReactions must then load the
    // new set's options before SelectionChanged, which reads the check boxes back; otherwise the
    // old set's marks would be copied into the new set.
    OnCommand(kModeButtonId, ui::BN_CLICKED, [this] {
        StoreReaction();
        mode = mode == 1 ? 0 : 1;
        ShowReactions();
        SelectionChanged();
    });
    // Restores both sets, not just the one shown. ShowReactions has to come first here too, or
    // SelectionChanged would copy the old check marks over the restored options.
    OnCommand(1515, ui::BN_CLICKED, [this] {
        normalSet.RestoreAll();
        debugSet.RestoreAll();
        ShowReactions();
        SelectionChanged();
    });
    OnCommand(1023, ui::BN_CLICKED,
              [] { ShowHelpTopic(MyCString("GeneralProperties/GeneralPropertiesProcessing.htm"), 6); });
    OnDrawItem(kModeButtonId, [this](ui::DRAWITEMSTRUCT& item) { DrawModeButton(item); });
}

// Clears both sets first, so that opening the page again doesn't double the entries. The two sets
// share profile sections and differ by key: "variableNotSet" defaults to 1 (Warning),
// "debug_variableNotSet" to 2 (Error).
void CProcessingPage::BuildSettings()
{
    for (ProfileSettingGroup* set : {&normalSet, &debugSet}) {
        set->reactions.clear();
        set->options.clear();
    }
    for (const Reaction& r : kReactions) {
        normalSet.reactions.push_back(
            std::make_unique<ProfileIntSetting>(kReactionSection, r.key, r.normal, nullptr, r.text));
        debugSet.reactions.push_back(std::make_unique<ProfileIntSetting>(
            kReactionSection, (std::string(kDebugPrefix) + r.key).c_str(), r.debug, nullptr, r.text));
    }
    // An option is bound to a member of the page, the same one in both sets, so those members hold
    // the current set's options alone. Reactions are bound to none: they pass through the reaction
    // member and selectedRow.
    struct Option {
        const char* key;
        int* bound;
        int normal;
        int debug;
    };
    for (const Option& o : {Option{"optimizationsDependent", &transformDependent, 1, 1},
                            Option{"optimizationsAlgebraic", &solveAlgebraic, 1, 1},
                            Option{"optimizationsMoves", &removeRedundant, 1, 1},
                            Option{"optimizationsCategories", &optimizeStructure, 1, 1},
                            Option{"showresult", &showResult, 0, 1}}) {
        normalSet.options.push_back(std::make_unique<ProfileIntSetting>(kOptionSection, o.key, o.normal, o.bound));
        debugSet.options.push_back(std::make_unique<ProfileIntSetting>(
            kOptionSection, (std::string(kDebugPrefix) + o.key).c_str(), o.debug, o.bound));
    }
}

bool CProcessingPage::OnInitDialog()
{
    ui::CPropertyPage::OnInitDialog();
    auto* list = Control<ui::CListCtrl>(kListId);
    if (!list) return true;
    building_ = true;
    list->ModifyStyle(0, ui::LVS_SHOWSELALWAYS);
    list->InsertColumn(0, "Message", ui::LVCFMT_LEFT, 200);
    list->InsertColumn(1, "Message Type", ui::LVCFMT_LEFT, 85);
    if (ui::CWnd* button = GetDlgItem(kModeButtonId)) button->SetIcon(kDebugModeIcon);
    BuildSettings();
    for (int row = 0; row < static_cast<int>(std::size(kReactions)); ++row) list->InsertItem(row, kReactions[row].text);
    // The messages' column as wide as its texts, so that "Message Type"
    // shows whole beside it (at 200 pixels it was cut at the scroll bar).
    list->SetColumnWidth(0, ui::LVSCW_AUTOSIZE_USEHEADER);
    // Both sets are read now, since switching modes later shows what is in memory without reading
    // the profile again.
    debugSet.ReadAll();
    normalSet.ReadAll();
    ShowReactions();
    // Set by hand because the notification from selecting the row is ignored while building_ is
    // true.
    selectedRow = 0;
    list->SetItemState(0, ui::LVIS_SELECTED | ui::LVIS_FOCUSED, ui::LVIS_SELECTED | ui::LVIS_FOCUSED);
    building_ = false;
    UpdateData(false);
    SelectionChanged();
    return true;
}

void CProcessingPage::DoDataExchange(ui::CDataExchange* dx)
{
    ui::DDX_Radio(dx, kIgnoreId, reaction);
    ui::DDX_Check(dx, 1003, showResult);
    ui::DDX_Check(dx, 1001, transformDependent);
    ui::DDX_Check(dx, 1002, solveAlgebraic);
    ui::DDX_Check(dx, 1513, optimizeStructure);
    ui::DDX_Check(dx, 1514, removeRedundant);
}

// Shows the current set in the list and the check boxes. Edits still in the controls are
// overwritten, so callers that want them kept call StoreReaction first.
void CProcessingPage::ShowReactions()
{
    ProfileSettingGroup& set = CurrentSet();
    if (auto* list = Control<ui::CListCtrl>(kListId)) {
        for (int row = 0; row < static_cast<int>(set.reactions.size()); ++row)
            list->SetItemText(row, 1, ReactionText(set.reactions[row]->value));
        // Messages and reactions read whole: the widths above are the least.
        list->WidenColumnsToTexts();
        // The two columns share the list beside its vertical scroll bar
        // where their texts fit it, "Message Type" giving up what it holds
        // past its texts first: 200 and 85 pixels showed a scroll bar
        // across, which the desktop did not.
        const int widths[2] = {list->GetColumnWidth(0), list->GetColumnWidth(1)};
        // Measuring a column means resizing it, which is why the present widths were saved above.
        int needed[2];
        for (int c = 0; c < 2; ++c) {
            list->SetColumnWidth(c, ui::LVSCW_AUTOSIZE_USEHEADER);
            needed[c] = list->GetColumnWidth(c);
        }
        const int room = list->GetWindowRect().Width() - 2 - ui::kScrollBarSize;
        if (needed[0] + needed[1] <= room) {
            // The type column keeps its width if the messages still fit, but never less than its
            // texts need. With room 300, needs 220 and 70 and a type width of 90, it gets 80 and
            // the messages 220; were the messages' need 150, it would keep 90 and leave them 210.
            const int type = std::max(needed[1], std::min(widths[1], room - needed[0]));
            list->SetColumnWidth(1, type);
            list->SetColumnWidth(0, room - type);
        } else {
            // The texts don't fit side by side, so the widths from before the measuring come back.
            list->SetColumnWidth(0, widths[0]);
            list->SetColumnWidth(1, widths[1]);
        }
    }
    for (const auto& option : set.options) option->CopyOut();
    UpdateData(false);
}

// Stores into selectedRow, the row the radio buttons were last set for, rather than asking the
// list for its highlight. It must therefore run before the row or the mode changes.
void CProcessingPage::StoreReaction()
{
    UpdateData(true);
    ProfileSettingGroup& set = CurrentSet();
    // A value no radio button stands for (a profile's 5, say) shows none
    // checked and stays as it is.
    if (selectedRow >= 0 && selectedRow < static_cast<int>(set.reactions.size()) && reaction >= 0) {
        set.reactions[selectedRow]->value = reaction;
        if (auto* list = Control<ui::CListCtrl>(kListId)) list->SetItemText(selectedRow, 1, ReactionText(reaction));
    }
    for (auto& option : set.options) option->CopyIn();
}

// Brings selectedRow, the radio buttons and the mode icon in line with the list and the current
// set. The controls are read first so that the UpdateData(false) at the end doesn't undo a check
// box just clicked; the reaction read with them is replaced from the set.
void CProcessingPage::SelectionChanged()
{
    UpdateData(true);
    auto* list = Control<ui::CListCtrl>(kListId);
    selectedRow = list ? list->GetNextItem(-1, ui::LVNI_SELECTED) : -1;
    ProfileSettingGroup& set = CurrentSet();
    // With no row selected the buttons show Ignore, but nothing is stored from them, as
    // StoreReaction skips a row of -1.
    reaction = selectedRow >= 0 && selectedRow < static_cast<int>(set.reactions.size())
                   ? set.reactions[selectedRow]->value
                   : 0;
    for (auto& option : set.options) option->CopyIn();
    if (ui::CWnd* button = GetDlgItem(kModeButtonId)) button->SetIcon(mode == 1 ? kDebugModeIcon : kNormalModeIcon);
    UpdateData(false);
}

void CProcessingPage::OnListClick(ui::NMHDR& header)
{
    StoreReaction();
    const auto& click = reinterpret_cast<ui::NMITEMACTIVATE&>(header);
    auto* list = Control<ui::CListCtrl>(kListId);
    if (click.iItem < 0 && list) {
        // A click beside the rows' texts: the row at the click's height.
        ui::Rect first;
        if (list->GetItemRect(0, first)) {
            // The test uses the first row's left edge with the click's own height, which finds the
            // row however far to the right the click fell. Below the last row it finds none and
            // the selection is left alone.
            const int row = list->HitTest({first.left, click.ptAction.y});
            if (row >= 0) {
                selectedRow = row;
                list->SetItemState(row, ui::LVIS_SELECTED | ui::LVIS_FOCUSED, ui::LVIS_SELECTED | ui::LVIS_FOCUSED);
            }
        }
    }
    SelectionChanged();
}

// Stores the controls into the current set, then writes both sets, so edits made before a mode
// switch are saved as well. Returning false tells the property sheet that the settings were not
// applied.
bool CProcessingPage::OnApply()
{
    StoreReaction();
    SelectionChanged();
    std::string failure = debugSet.WriteAll();
    // The normal set is written even if the debug set failed; of two failures, the debug set's is
    // the one shown.
    if (const std::string normal = normalSet.WriteAll(); failure.empty()) failure = normal;
    if (failure.empty()) return true;
    ShowUnsavedSettings(failure);
    return false;
}

void CProcessingPage::DrawModeButton(ui::DRAWITEMSTRUCT& item)
{
    if (!item.dc) return;
    const ui::Rect& r = item.rcItem;
    item.dc->FillRect(r, ui::RGB(240, 240, 240));
    item.dc->FrameRect(r, ui::RGB(100, 100, 100));
    const ui::CWnd* button = GetDlgItem(kModeButtonId);
    // The picture follows the icon set on the button, not mode, so a change of mode shows once
    // SelectionChanged has set the icon.
    const bool debug = !button || button->GetIcon() == kDebugModeIcon;
    // Centres the 16-pixel icon: a button 40 pixels wide leaves 12 on either side.
    const int left = r.left + (r.Width() - 16) / 2, top = r.top + (r.Height() - 16) / 2;
    item.dc->DrawPixels({left, top, left + 16, top + 16}, IconPixels(debug ? kDebugIconRows : kNormalIconRows));
}
