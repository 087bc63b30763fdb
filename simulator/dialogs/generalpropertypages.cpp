/*
 * Builds option pages that move settings between the application profile, page members and dialog
 * controls. Constructors declare the controls; at initialisation the profile is read into the
 * members, which are then shown. DoDataExchange carries values between members and controls, and
 * OnApply writes the members back to the profile. One ExchangeProfile per page serves both
 * directions, because the ProfileExchange passed in knows whether it is reading or writing.
 * Restore Default changes members and controls but leaves the profile alone until the page is
 * applied.
 */
#include "simulator/dialogs/generalpropertypages.h"

#include <algorithm>
#include <cmath>

#include <sys/stat.h>

#include "mycstring.h"
#include "platform/cnumbers.h"
#include "platform/messagebox.h"
#include "platform/paths.h"
#include "platform/profile.h"
#include "platform/ui/commondialogs.h"
#include "platform/ui/controls.h"
#include "platform/ui/rangecontrols.h"
#include "simulator/app/simulatorapp.h"
#include "simulator/codegen/ccodegenerator.h"

using ui::ControlKind;

namespace {

constexpr int kStatic = -1;
constexpr int kHelpBook = 6;
constexpr int kRestoreDefaultId = 1515;
constexpr int kHelpId = 1023;
// With UDS_SETBUDDYINT the spin writes its position into its buddy edit. That is why the code
// below is careful about when it sets a position and when it attaches the buddy.
constexpr int kSpinStyle = ui::UDS_ALIGNRIGHT | ui::UDS_ARROWKEYS | ui::UDS_SETBUDDYINT;

// ---- layout ----

ui::ControlDecl& DeclareCheck(ui::CDialog& page, int id, const char* text, int x, int y, int width = 200)
{
    return page.Declare(ControlKind::CheckBox, id, text, {x, y, x + width, y + 10}, ui::WS_TABSTOP);
}

// A radio group of one button per text, one below the other from y; the
// first starts the group.
void DeclareRadios(ui::CDialog& page, int firstId, const std::vector<const char*>& texts, int x, int y,
                   int width = 120)
{
    // The buttons get consecutive ids from firstId, which DDX_Radio relies on to turn the checked
    // button into an index. Three texts from id 1595 and y 80 give ids 1595 to 1597 with tops at
    // 80, 92 and 104.
    for (std::size_t i = 0; i < texts.size(); ++i) {
        const int top = y + static_cast<int>(i) * 12;
        page.Declare(ControlKind::RadioButton, firstId + static_cast<int>(i), texts[i], {x, top, x + width, top + 10},
                     i == 0 ? ui::WS_GROUP | ui::WS_TABSTOP : 0u);
    }
}

// A label and an edit (with its spin when spinId is not 0) on one row.
void DeclareField(ui::CDialog& page, int labelId, const char* label, int editId, int spinId, int y, int labelWidth,
                  int editWidth = 50)
{
    // The edit starts 4 units after the label and the spin touches the edit's right side. A label
    // width of 180 with the default edit width puts the label at 8 to 188, the edit at 192 to 242
    // and the spin at 242 to 252.
    page.Declare(ControlKind::Static, labelId, label, {8, y + 2, 8 + labelWidth, y + 12});
    const int left = 12 + labelWidth;
    page.Declare(ControlKind::Edit, editId, "", {left, y, left + editWidth, y + 12}, ui::WS_TABSTOP | ui::ES_AUTOHSCROLL);
    if (spinId)
        page.Declare(ControlKind::Spin, spinId, "", {left + editWidth, y, left + editWidth + 10, y + 12}, kSpinStyle);
}

// Only a regular file counts, so a folder is refused. Since stat follows symbolic links, a link to
// a file is accepted. A failing stat, whatever its cause, counts as not existing.
bool IsExistingFile(const std::string& path)
{
    struct stat info;
    return ::stat(platform::ToNativePath(path.c_str()).c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

bool IsExistingFileOrFolder(const std::string& path)
{
    struct stat info;
    return ::stat(platform::ToNativePath(path.c_str()).c_str(), &info) == 0 &&
           (S_ISREG(info.st_mode) || S_ISDIR(info.st_mode));
}

// Refuses a text that is neither empty nor accepted by the test, with the
// message naming it; the edit gets the focus as with the framework's own
// refusals.
template <class Test>
void DDV_ExistingPath(ui::CDataExchange* dx, const std::string& path, Test exists, const char* message)
{
    // The order matters: after an earlier refusal in the same exchange nothing more is tested, so
    // the user gets one message at a time. While values are being shown nothing is refused either,
    // so a stored path that has since disappeared can still be displayed.
    if (dx->Failed() || !dx->m_bSaveAndValidate || path.empty() || exists(path)) return;
    dx->Fail(ui::FormatMessage2(message, path));
}

// Refuses a negative tolerance with the page's own message box.
void DDV_NotNegative(ui::CDataExchange* dx, double value, const char* message)
{
    // Zero is accepted. Fail() gets no text here because the message box has already told the
    // user; it only marks the exchange as failed, which also silences later checks that test
    // Failed().
    if (dx->Failed() || !dx->m_bSaveAndValidate || !(value < 0.0)) return;
    platform::MessageBox(message, "Korvex Message", platform::MB_OK);
    dx->Fail();
}


// ---- fonts ----

constexpr int kFontDialogFlags = ui::CF_SCREENFONTS | ui::CF_EFFECTS;
// Font heights a font can be made with, in pixels.
constexpr int kLargestFontHeight = 16384;
// Bound for the whole points read from the profile. Multiplied by 10 it gives 10000000 tenths,
// which an int holds easily.
constexpr int kLargestFontPoints = 1000000;

// The logical font of a size in tenths of a point and a face name.
ui::LOGFONT EditorFont(int sizeTenths, const std::string& face)
{
    ui::LOGFONT font;
    // There are 720 tenths of a point in an inch, so this turns the size into pixels: 160 tenths
    // at 96 dpi give 21.33, rounded to 21. The minus sign asks for a character height instead of a
    // cell height.
    font.lfHeight = -ui::MulDiv(sizeTenths, ui::kScreenDpi, 720);
    font.lfWeight = ui::FW_NORMAL;
    font.lfPitchAndFamily = ui::VARIABLE_PITCH | ui::FF_SWISS;
    if (!face.empty()) font.SetFaceName(face);
    return font;
}

// Whether a font can be made from the logical font. The fonts are drawn by
// the drawing layer, whose fonts keep the logical font's values, so reading
// the made font back changes nothing; only heights beyond any font fail.
bool CreateEditorFont(ui::LOGFONT& font)
{
    // Both signs are tested because EditorFont gives negative heights. At 96 dpi the limit
    // corresponds to 12288 points, so the largest size the profile reading lets through still
    // fails here.
    return font.lfHeight >= -kLargestFontHeight && font.lfHeight <= kLargestFontHeight;
}

// The face name and whole points, as the page shows a font.
std::string FontText(const ui::LOGFONT& font, int sizeTenths)
{
    // The division drops tenths: a size of 105 is shown as 10 points, the same whole number
    // ExchangeProfile stores.
    return font.FaceName() + " " + std::to_string(sizeTenths / 10);
}

}  // namespace

// ---- COptionPage ----

COptionPage::COptionPage(int templateId, const char* title, const char* helpTopic)
    : ui::CPropertyPage(templateId, title), helpTopic_(helpTopic)
{
    // The defaults must be in the members before UpdateData(false) copies them to the controls.
    // AfterValuesShown comes last so that a page can adjust to what the controls then hold.
    OnCommand(kRestoreDefaultId, ui::BN_CLICKED, [this] {
        RestoreDefaults();
        UpdateData(false);
        AfterValuesShown();
    });
    OnCommand(kHelpId, ui::BN_CLICKED, [this] { ShowHelpTopic(MyCString(helpTopic_.c_str()), kHelpBook); });
}

// Called from the page constructors. Restore Default takes its top and bottom from the Help
// rectangle, so both buttons stay in one row if that place is changed.
void COptionPage::DeclareButtons()
{
    const ui::Rect help = kGeneralPageHelpPlace;
    Declare(ControlKind::PushButton, kRestoreDefaultId, "Restore Default", {8, help.top, 78, help.bottom},
            ui::WS_TABSTOP);
    Declare(ControlKind::PushButton, kHelpId, "Help", help, ui::WS_TABSTOP);
}

// Meant for the constructor, before the controls exist: the range is only noted in spins_, and
// OnInitDialog applies it later. Lower must not exceed upper, because OnInitDialog clamps with the
// two values as given.
void COptionPage::AddIntSpin(int spinId, int editId, int lower, int upper)
{
    spins_.push_back({spinId, editId, lower, upper});
    // The spin starts from the number in its edit, as a buddy spin does.
    OnNotify(spinId, ui::UDN_DELTAPOS, [this, spinId, editId](ui::NMHDR&) -> ui::LRESULT {
        // UDN_DELTAPOS arrives before the spin moves, so the position set here is the one the step
        // starts from. With 25 typed over an old position of 10, the next step up gives 26 and not
        // 11.
        auto* spin = Control<ui::CSpinButtonCtrl>(spinId);
        long typed = 0;
        // Text that is not a number leaves the position alone, and the step then starts from the
        // spin's last position.
        if (spin && ui::ParseLongText(GetDlgItemText(editId), typed)) {
            int lower = 0, upper = 0;
            spin->GetRange(lower, upper);
            // The spin may report its range with the larger limit first, and std::clamp needs them
            // in order, hence min and max. Clamping as long also makes the cast to int harmless:
            // 700 typed for a range of 0 to 600 becomes 600.
            spin->SetPos(static_cast<int>(std::clamp<long>(typed, std::min(lower, upper), std::max(lower, upper))));
        }
        // Zero lets the spin carry out the step; any other result would cancel it.
        return 0;
    });
}

bool COptionPage::OnInitDialog()
{
    // The profile is read first so that the members already hold the stored values when the base
    // class fills the controls.
    ReadProfile();
    ui::CPropertyPage::OnInitDialog();
    for (const Spin& s : spins_) {
        auto* spin = Control<ui::CSpinButtonCtrl>(s.spinId);
        if (!spin) continue;
        spin->SetRange(s.lower, s.upper);
        // The buddy last: setting the position must not rewrite the edit.
        long shown = 0;
        // The edit may hold more than the spin can reach. A variable limit of 100000 is valid on
        // the Simulator page, where the spin stops at 32767: the spin takes 32767 while the edit
        // keeps 100000, as no buddy is attached yet.
        if (ui::ParseLongText(GetDlgItemText(s.editId), shown))
            spin->SetPos(static_cast<int>(std::clamp<long>(shown, s.lower, s.upper)));
        spin->SetBuddy(GetDlgItem(s.editId));
    }
    AfterValuesShown();
    return true;
}

// Writes the members, not the controls, so a saving data exchange must have run before it. A
// failed write is passed on as false.
bool COptionPage::OnApply() { return WriteProfile(); }

void COptionPage::ReadProfile() { ExchangeProfile(ProfileExchange(true)); }

// A failing key does not stop the exchange: the remaining keys are still tried and those written
// stay written. The user gets one message, for the first failure.
bool COptionPage::WriteProfile()
{
    const ProfileExchange io(false);
    ExchangeProfile(io);
    if (io.failure.empty()) return true;
    ShowUnsavedSettings(io.failure);
    return false;
}

void ShowUnsavedSettings(const std::string& why)
{
    platform::MessageBox(("Cannot save the settings: " + why).c_str(), ui::AppTitle().c_str(),
                         platform::MB_OK | platform::MB_ICONERROR);
}

// ---- ProfileExchange ----

void ProfileExchange::NoteWrite(bool written) const
{
    // Only the first failure is kept, since later ones often follow from it and would hide the
    // cause.
    if (written || !failure.empty()) return;
    failure = platform::ProfileWriteError();
    // WriteProfile takes an empty failure text for success, so a failed write must leave some text
    // even when the profile layer gives no reason.
    if (failure.empty()) failure = "the profile could not be written";
}

// When reading, the current value is passed as the default, so a missing key leaves it unchanged.
// The values members have before the first read therefore act as the defaults of a new profile.
// Text and Number work the same way.
void ProfileExchange::Int(const char* section, const char* key, int& value) const
{
    if (reading)
        value = platform::GetProfileInt(section, key, value);
    else
        NoteWrite(platform::WriteProfileInt(section, key, value));
}

void ProfileExchange::Text(const char* section, const char* key, std::string& value) const
{
    if (reading)
        value = platform::GetProfileString(section, key, value.c_str());
    else
        NoteWrite(platform::WriteProfileString(section, key, value.c_str()));
}

void ProfileExchange::Number(const char* section, const char* key, double& value) const
{
    // With %g a number is stored with six significant digits: 1e-6 is written as 1e-06, and
    // 0.12345678 comes back as 0.123457.
    if (reading)
        value = platform::GetProfileDouble(section, key, value);
    else
        NoteWrite(platform::WriteProfileString(section, key, platform::StringFormatC("%g", value).c_str()));
}

void ProfileExchange::FirstChoiceFlag(const char* section, const char* key, int& index) const
{
    // The profile holds 1 for the first button and 0 for the second, the reverse of the radio
    // index. Index 0 is written as 1; a stored 0, or any number other than 1, is read as index 1.
    // Starting from the current index keeps the choice when the key is missing.
    int flag = index == 0 ? 1 : 0;
    Int(section, key, flag);
    if (reading) index = flag == 1 ? 0 : 1;
}

// ---- CGraphEditorPropertyPage ----

CGraphEditorPropertyPage::CGraphEditorPropertyPage()
    : COptionPage(190, "Editor", "GeneralProperties/GeneralPropertiesEditor.htm")
{
    // Gives both fonts a usable value from the initial sizes and faces. They are made again by
    // BuildFonts once the profile has been read.
    graphFont = EditorFont(graphFontSize, faceOfGraphFont_);
    equationFont = EditorFont(equationFontSize, faceOfEquationFont_);
    DeclareCheck(*this, 1488, "Auto Causality", 12, 10);
    DeclareCheck(*this, 1487, "Additional Window Titles", 12, 24);
    DeclareCheck(*this, 1489, "Confirmation On Delete", 12, 38);
    DeclareCheck(*this, 1524, "Show Selection On Top", 12, 52);
    // Tall enough for its third radio button.
    Declare(ControlKind::GroupBox, kStatic, "Synchronize Model Values", {8, 68, 240, 117});
    DeclareRadios(*this, 1595, {"Always", "Ask When Different", "Never"}, 16, 80);
    Declare(ControlKind::PushButton, 1491, "Graph Editor", {8, 120, 78, 134}, ui::WS_TABSTOP);
    // This edit and 1459 only display a font. They are filled from the members and not read back,
    // so the fonts change through ChooseFont and BuildFonts alone.
    Declare(ControlKind::Edit, 1458, "", {84, 121, 240, 133}, ui::ES_READONLY);
    Declare(ControlKind::PushButton, 1490, "Equation Editor", {8, 140, 78, 154}, ui::WS_TABSTOP);
    Declare(ControlKind::Edit, 1459, "", {84, 141, 240, 153}, ui::ES_READONLY);
    DeclareButtons();
    OnCommand(1491, ui::BN_CLICKED, [this] { ChooseFont(graphFont, graphFontSize); });
    OnCommand(1490, ui::BN_CLICKED, [this] { ChooseFont(equationFont, equationFontSize); });
}

void CGraphEditorPropertyPage::ExchangeProfile(const ProfileExchange& io)
{
    // Section and key names are the storage format. Renaming one makes a stored value unreachable,
    // and the member then silently keeps its initial value.
    const char* s = kGraphEditorSection;
    io.Int(s, "autoCausality", autoCausality);
    io.Int(s, "additionalWindowTitles", additionalWindowTitles);
    io.Int(s, "confirmDelete", confirmDelete);
    io.Int(s, "showSelectionOnTop", showSelectionOnTop);
    io.Int(s, "synchronizeParameters", synchronizeParameters);
    struct Kept {
        const char* sizeKey;
        const char* faceKey;
        int& size;
        std::string& face;
        const ui::LOGFONT& font;
    };
    // Kept holds references, so assigning to k.size or k.face in the loop changes the page's own
    // members and both fonts follow the same rules.
    for (const Kept& k : {Kept{"figurefontsize", "figurefontname", graphFontSize, faceOfGraphFont_, graphFont},
                          Kept{"fontsize", "fontname", equationFontSize, faceOfEquationFont_, equationFont}}) {
        // Whole points in the profile.
        int points = k.size / 10;
        // The division only matters when writing, where 165 tenths are stored as 16. When reading
        // it supplies the default, and a stored 16 becomes 160 tenths below.
        io.Int(s, k.sizeKey, points);
        // Sizes no font can have stay within what tenths can hold.
        if (io.reading) k.size = std::clamp(points, -kLargestFontPoints, kLargestFontPoints) * 10;
        // The face asked for is read; the face of the font made is written.
        std::string face = io.reading ? k.face : k.font.FaceName();
        // The exchange works on a local copy because reading and writing use different sources for
        // the face, and the font's own name is not to be overwritten here.
        io.Text(s, k.faceKey, face);
        if (io.reading) k.face = face;
    }
    // Sizes and faces are only the ingredients of the fonts, so the fonts are made after the loop,
    // when both pairs have been read.
    if (io.reading) BuildFonts();
}

void CGraphEditorPropertyPage::BuildFonts()
{
    struct Made {
        ui::LOGFONT& font;
        int size;
        const std::string& face;
        const char* failure;
    };
    for (const Made& m : {Made{graphFont, graphFontSize, faceOfGraphFont_, "Failed to create a good graph editor font"},
                          Made{equationFont, equationFontSize, faceOfEquationFont_,
                               "Failed to create a good equation editor font"}}) {
        // Each font is made from scratch, which drops styles such as bold or italic picked earlier
        // in the font dialog. If it cannot be made, the face name is cleared for a second try, and
        // the message appears only when that fails too.
        m.font = EditorFont(m.size, m.face);
        if (CreateEditorFont(m.font)) continue;
        m.font.SetFaceName("");
        if (!CreateEditorFont(m.font)) platform::MessageBox(m.failure, ui::AppTitle().c_str(), platform::MB_OK);
    }
}

// Cancel leaves font and size untouched. After OK the chosen font replaces the member, while the
// face asked for from the profile stays as it was; this is why ExchangeProfile writes the face of
// the font itself.
void CGraphEditorPropertyPage::ChooseFont(ui::LOGFONT& font, int& size)
{
    ui::CFontDialog dialog(&font, kFontDialogFlags);
    if (dialog.DoModal() != ui::IDOK) return;
    font = dialog.GetCurrentFont();
    // The dialog gives the size in tenths of a point, the unit of the size members.
    size = dialog.GetSize();
    // The method gets only references and does not know which of the two fonts it changed, so it
    // refreshes both texts.
    SetDlgItemText(1458, FontText(graphFont, graphFontSize));
    SetDlgItemText(1459, FontText(equationFont, equationFontSize));
}

void CGraphEditorPropertyPage::DoDataExchange(ui::CDataExchange* dx)
{
    ui::DDX_Check(dx, 1488, autoCausality);
    ui::DDX_Check(dx, 1487, additionalWindowTitles);
    ui::DDX_Check(dx, 1489, confirmDelete);
    ui::DDX_Check(dx, 1524, showSelectionOnTop);
    // The index follows the order of the declared texts: 0 is Always, 1 is Ask When Different and
    // 2 is Never. Reordering the texts would change the meaning of stored values.
    ui::DDX_Radio(dx, 1595, synchronizeParameters);
    // Nothing is taken from the two font texts when saving, because ChooseFont has already updated
    // the members.
    if (!dx->m_bSaveAndValidate) {
        SetDlgItemText(1458, FontText(graphFont, graphFontSize));
        SetDlgItemText(1459, FontText(equationFont, equationFontSize));
    }
}

void CGraphEditorPropertyPage::RestoreDefaults()
{
    autoCausality = additionalWindowTitles = confirmDelete = showSelectionOnTop = 1;
    synchronizeParameters = 0;
    faceOfGraphFont_ = faceOfEquationFont_ = "Arial";
    graphFontSize = equationFontSize = 160;
    // New sizes and faces do not alter the existing fonts. Without this call the page would go on
    // showing the old fonts, and the old faces would be written on apply. The size of 160 tenths
    // is 16 points.
    BuildFonts();
}

// ---- CAutosavePropertyPage ----

CAutosavePropertyPage::CAutosavePropertyPage()
    : COptionPage(233, "Auto Recovery", "GeneralProperties/GeneralPropertiesEditor.htm")
{
    Declare(ControlKind::Static, kStatic, "Every", {8, 12, 40, 22});
    Declare(ControlKind::Edit, 1698, "", {44, 10, 84, 22}, ui::WS_TABSTOP | ui::ES_AUTOHSCROLL);
    Declare(ControlKind::Spin, 1699, "", {84, 10, 94, 22}, kSpinStyle);
    Declare(ControlKind::Static, kStatic, "minutes", {98, 12, 140, 22});
    Declare(ControlKind::Static, kStatic, "Auto Recovery Filename:", {8, 32, 120, 42});
    Declare(ControlKind::Edit, 1458, "", {8, 44, 240, 56}, ui::WS_TABSTOP | ui::ES_AUTOHSCROLL);
    DeclareButtons();
    // The range matches the check in DoDataExchange, so the arrows cannot reach a time that is
    // refused later.
    AddIntSpin(1699, 1698, 0, 600);
}

void CAutosavePropertyPage::ExchangeProfile(const ProfileExchange& io)
{
    io.Int(kGraphEditorSection, "autoSaveTime", autoSaveTime);
    io.Text(kGraphEditorSection, "autoSaveName", autoSaveName);
}

void CAutosavePropertyPage::DoDataExchange(ui::CDataExchange* dx)
{
    ui::DDX_Text(dx, 1698, autoSaveTime);
    // A range check directly follows the exchange of its own edit, since a refusal sends the focus
    // to the control exchanged last. Keep such pairs together when adding fields.
    ui::DDV_MinMaxInt(dx, autoSaveTime, 0, 600);
    ui::DDX_Text(dx, 1458, autoSaveName);
}

std::string CAutosavePropertyPage::DefaultFileName()
{
    // Without a home the temporary folder holds it rather than the working folder.
    std::string folder = platform::StateFolder();
    if (folder.empty()) folder = platform::TemporaryFolder();
    return folder + "/autorecovery.kv";
}

void CAutosavePropertyPage::RestoreDefaults()
{
    autoSaveTime = 10;
    autoSaveName = DefaultFileName();
}

// ---- CUnitPropertyPage ----

CUnitPropertyPage::CUnitPropertyPage() : COptionPage(194, "Units", "GeneralProperties/GeneralPropertiesUnits.htm")
{
    DeclareCheck(*this, 1532, "Do Computations in SI units", 12, 10);
    DeclareCheck(*this, 1488, "Use Automatic Prefixes for units", 12, 26);
    DeclareCheck(*this, 1534, "Do Not Save Unit Info in Model (3.1 Compatible)", 12, 42);
    DeclareCheck(*this, 1489, "Draw Pseudo Bonds as Dashed Bonds", 12, 58);
    DeclareButtons();
}

bool CUnitPropertyPage::OnInitDialog()
{
    // The base class runs first so that the stored value is already shown when the box is
    // disabled. The setting still takes part in the data exchange and is written back on apply.
    COptionPage::OnInitDialog();
    // Shown, not changeable.
    EnableDlgItem(1532, false);
    return true;
}

void CUnitPropertyPage::ExchangeProfile(const ProfileExchange& io)
{
    io.Int(kProcessingSection, "computeOnlyInSI", computeOnlyInSI);
    io.Int(kProcessingSection, "useNumericPrefixes", useNumericPrefixes);
    io.Int(kGraphEditorSection, "noUnitsInModelFile", noUnitsInModelFile);
    io.Int(kGraphEditorSection, "drawPseudoBondsDashed", drawPseudoBondsDashed);
}

void CUnitPropertyPage::DoDataExchange(ui::CDataExchange* dx)
{
    ui::DDX_Check(dx, 1532, computeOnlyInSI);
    ui::DDX_Check(dx, 1488, useNumericPrefixes);
    ui::DDX_Check(dx, 1534, noUnitsInModelFile);
    ui::DDX_Check(dx, 1489, drawPseudoBondsDashed);
}

void CUnitPropertyPage::RestoreDefaults()
{
    // The dashed pseudo bonds keep their setting.
    computeOnlyInSI = 1;
    useNumericPrefixes = 1;
    noUnitsInModelFile = 0;
}

// ---- CSimulatorPropertyPage ----

namespace {
// The label needs an id of its own, unlike those declared with kStatic, because
// EnableRealtimeOptions has to find it.
constexpr int kLostTimeLabelId = 1375;
}

CSimulatorPropertyPage::CSimulatorPropertyPage()
    : COptionPage(105, "Simulator", "GeneralProperties/GeneralPropertiesSimulator.htm")
{
    constexpr int kLabel = 180;
    DeclareField(*this, kStatic, "Number of points to simulate before updating plot:", 1362, 1363, 6, kLabel);
    DeclareField(*this, kStatic, "Maximum number of variables to show in varlist (0=all):", 1369, 1370, 20, kLabel);
    DeclareField(*this, kStatic, "Progress Bar Update Interval (ms, 0=don't show):", 1372, 1373, 34, kLabel);
    Declare(ControlKind::CheckBox, 1365, "Initialize variables on zero at start of simulation:", {8, 50, 202, 60},
            ui::WS_TABSTOP);
    Declare(ControlKind::CheckBox, 1366, "Always perform a brute force simulation:", {8, 62, 202, 72},
            ui::WS_TABSTOP);
    Declare(ControlKind::CheckBox, 1368, "Loop 3D animation on replay:", {8, 74, 202, 84},
            ui::WS_TABSTOP);
    Declare(ControlKind::GroupBox, kStatic, "Attempting Realtime Simulation", {4, 88, 250, 158});
    Declare(ControlKind::RadioButton, 1527, "On", {12, 100, 50, 110}, ui::WS_GROUP | ui::WS_TABSTOP);
    Declare(ControlKind::RadioButton, 1528, "Off", {56, 100, 94, 110});
    Declare(ControlKind::CheckBox, 1371, "Catch up with lost time:", {12, 114, 202, 124},
            ui::WS_TABSTOP);
    // Declared by hand instead of through DeclareField, whose labels start at x 8: this row is
    // indented to fit inside the group box.
    Declare(ControlKind::Static, kLostTimeLabelId, "Maximum allowed lost time (ms, 0=no maximum):", {12, 132, 176, 142});
    Declare(ControlKind::Edit, 1458, "", {180, 130, 230, 142}, ui::WS_TABSTOP | ui::ES_AUTOHSCROLL);
    Declare(ControlKind::Spin, 1374, "", {230, 130, 240, 142}, kSpinStyle);
    DeclareButtons();
    // Each pair is spin id first, then edit id, in the order AddIntSpin expects.
    for (const auto& [spin, edit] : {std::pair{1363, 1362}, {1370, 1369}, {1373, 1372}, {1374, 1458}})
        AddIntSpin(spin, edit, 0, 32767);
    // Both buttons need the handler, since a click is reported by the button clicked and not by
    // the one that loses its mark.
    OnCommand(1527, ui::BN_CLICKED, [this] { EnableRealtimeOptions(); });
    OnCommand(1528, ui::BN_CLICKED, [this] { EnableRealtimeOptions(); });
}

void CSimulatorPropertyPage::ExchangeProfile(const ProfileExchange& io)
{
    const char* s = kGenSimPropsSection;
    io.Int(s, "UpdateAfterNPoints", updateAfterNPoints);
    io.Int(s, "MaxVarsToShow", maxVarsToShow);
    io.Int(s, "ClearVarsAtStart", clearVarsAtStart);
    io.Int(s, "BruteForceAlways", bruteForceAlways);
    io.Int(s, "Loop3DReplay", loop3DReplay);
    // The profile stores signed integers while the member is unsigned, so the value travels
    // through an int. The upper limit of 2147483647 in DoDataExchange keeps an interval entered on
    // the page within that int.
    int interval = static_cast<int>(progressIndicatorTimeInterval);
    io.Int(s, "ProgressIndicatorTimeInterval", interval);
    // The model takes a negative interval as 0.
    if (io.reading) progressIndicatorTimeInterval = interval < 0 ? 0u : static_cast<unsigned>(interval);
    io.FirstChoiceFlag(s, "PerformRealtimeSimulation", realtime);
    io.Int(s, "CatchUpInRealtimeSimulation", catchUpInRealtime);
    io.Int(s, "MaximumLagTimeInRealtimeSimulation", maximumLagTime);
}

void CSimulatorPropertyPage::DoDataExchange(ui::CDataExchange* dx)
{
    ui::DDX_Text(dx, 1362, updateAfterNPoints);
    ui::DDV_MinMaxInt(dx, updateAfterNPoints, 0, 32768);
    ui::DDX_Text(dx, 1369, maxVarsToShow);
    ui::DDV_MinMaxInt(dx, maxVarsToShow, 0, 100000);
    ui::DDX_Text(dx, 1372, progressIndicatorTimeInterval);
    // Stored as a profile integer.
    ui::DDV_MinMaxUInt(dx, progressIndicatorTimeInterval, 0, 2147483647u);
    ui::DDX_Check(dx, 1365, clearVarsAtStart);
    ui::DDX_Check(dx, 1366, bruteForceAlways);
    ui::DDX_Check(dx, 1368, loop3DReplay);
    // Index 0 is On and 1 is Off. FirstChoiceFlag turns this around for the profile, where On is
    // stored as 1.
    ui::DDX_Radio(dx, 1527, realtime);
    ui::DDX_Check(dx, 1371, catchUpInRealtime);
    ui::DDX_Text(dx, 1458, maximumLagTime);
    // The upper limit is the largest int, so in effect this check refuses negative times only.
    ui::DDV_MinMaxInt(dx, maximumLagTime, 0, 2147483647);
}

void CSimulatorPropertyPage::EnableRealtimeOptions()
{
    // Only the radio buttons decide; a half-typed number elsewhere is
    // judged when the page is left.
    const bool on = GetCheckedRadioButton(1527, 1528) == 1527;
    // Only the controls are enabled or disabled. The members keep their values, so switching to
    // Off and back loses nothing that was entered.
    for (int id : {1371, kLostTimeLabelId, 1458, 1374}) EnableDlgItem(id, on);
}

void CSimulatorPropertyPage::RestoreDefaults()
{
    updateAfterNPoints = 15;
    maxVarsToShow = 0;
    clearVarsAtStart = 1;
    bruteForceAlways = 0;
    loop3DReplay = 0;
    progressIndicatorTimeInterval = 250;
    // This is the index of the Off button, not a flag: the default is no realtime simulation,
    // stored as 0.
    realtime = 1;
    catchUpInRealtime = 0;
    maximumLagTime = 0;
}

// ---- CLinearizationPropertyPage ----

CLinearizationPropertyPage::CLinearizationPropertyPage()
    : COptionPage(191, "Linearization", "GeneralProperties/GeneralPropertiesLinearization.htm")
{
    Declare(ControlKind::GroupBox, kStatic, "Tolerances", {4, 4, 250, 48});
    // A spin id of 0 leaves the spin out, as tolerances are fractional numbers and the spins here
    // step through integers.
    DeclareField(*this, kStatic, "Absolute:", 1014, 0, 14, 60, 100);
    DeclareField(*this, kStatic, "Relative:", 1017, 0, 30, 60, 100);
    Declare(ControlKind::GroupBox, kStatic, "Linearization moment", {4, 54, 250, 94});
    DeclareRadios(*this, 1494, {"Start of simulation", "Current time (use states)"}, 12, 66, 160);
    DeclareButtons();
}

void CLinearizationPropertyPage::ExchangeProfile(const ProfileExchange& io)
{
    io.Number(kLinearizationSection, "absoluteTolerance", absoluteTolerance);
    io.Number(kLinearizationSection, "relativeTolerance", relativeTolerance);
    io.Int(kLinearizationSection, "useStates", useStates);
}

void CLinearizationPropertyPage::DoDataExchange(ui::CDataExchange* dx)
{
    ui::DDX_Text(dx, 1014, absoluteTolerance);
    DDV_NotNegative(dx, absoluteTolerance, kNegativeAbsoluteTolerance);
    ui::DDX_Text(dx, 1017, relativeTolerance);
    // If the absolute tolerance was refused above, the Failed() test inside makes this check do
    // nothing, so two negative tolerances bring up one message box.
    DDV_NotNegative(dx, relativeTolerance, kNegativeRelativeTolerance);
    ui::DDX_Radio(dx, 1494, useStates);
}

void CLinearizationPropertyPage::RestoreDefaults()
{
    absoluteTolerance = 1e-6;
    relativeTolerance = 0.001;
    // Selects the second button, "Current time (use states)".
    useStates = 1;
}

// ---- CPlotPropertiesPage ----

CPlotPropertiesPage::CPlotPropertiesPage() : COptionPage(222, "Plots", "GeneralProperties/GeneralPropertiesPlots.htm")
{
    DeclareField(*this, kStatic, "Default Line Thickness:", 1056, 1057, 8, 110);
    Declare(ControlKind::CheckBox, 1364, "Distribute curves at end of simulation:", {8, 26, 170, 36},
            ui::WS_TABSTOP);
    Declare(ControlKind::CheckBox, 1365, "Default Shared Y-Axis", {8, 40, 170, 50}, ui::WS_TABSTOP);
    DeclareField(*this, kStatic, "Camera Transition Time (sec):", 1458, 0, 56, 110);
    DeclareButtons();
    AddIntSpin(1057, 1056, 0, 50);
}

void CPlotPropertiesPage::ExchangeProfile(const ProfileExchange& io)
{
    io.Int("GraphPlot", "CurveLineThickness", curveLineThickness);
    io.Int(kGenSimPropsSection, "DistrCurvesAtEnd", distributeCurvesAtEnd);
    io.Int("GraphPlot", "DefaultSharedYAxis", defaultSharedYAxis);
    // Milliseconds in the profile, written to the nearest one: a stored
    // time shown in seconds and left alone comes back as it was
    // (truncating turned 1001 ms into 1000).
    int ms = io.reading ? static_cast<int>(cameraTransitionTime * 1000)
                        : static_cast<int>(std::lround(cameraTransitionTime * 1000.0));
    io.Int("D3DPlot", "CameraTransitionTime", ms);
    // A stored 2500 becomes 2.5 seconds. When the key is missing, the current time comes back, cut
    // to whole milliseconds: 2.0 seconds go in as 2000 and return as 2.0.
    if (io.reading) cameraTransitionTime = ms * 0.001;
}

void CPlotPropertiesPage::DoDataExchange(ui::CDataExchange* dx)
{
    ui::DDX_Text(dx, 1056, curveLineThickness);
    ui::DDV_MinMaxInt(dx, curveLineThickness, 1, 50);
    ui::DDX_Check(dx, 1364, distributeCurvesAtEnd);
    ui::DDX_Check(dx, 1365, defaultSharedYAxis);
    ui::DDX_Text(dx, 1458, cameraTransitionTime);
    // The limits are in seconds, the unit of the member and the edit, not in the milliseconds of
    // the profile.
    ui::DDV_MinMaxDouble(dx, cameraTransitionTime, 0.0, 10.0);
}

void CPlotPropertiesPage::RestoreDefaults()
{
    curveLineThickness = 1;
    distributeCurvesAtEnd = 0;
    defaultSharedYAxis = 1;
    cameraTransitionTime = 2.0;
}

// ---- CCCodePropertiesPage ----

CCCodePropertiesPage::CCCodePropertiesPage()
    : COptionPage(206, "Code Generation", "GeneralProperties/GeneralPropertiesCCode.htm")
{
    Declare(ControlKind::GroupBox, kStatic, "Icon Size", {4, 4, 250, 34});
    Declare(ControlKind::RadioButton, 1577, "&Small", {12, 16, 70, 26}, ui::WS_GROUP | ui::WS_TABSTOP);
    Declare(ControlKind::RadioButton, 1578, "&Large", {80, 16, 140, 26});
    Declare(ControlKind::Static, kStatic, "Target Description File:", {8, 42, 120, 52});
    Declare(ControlKind::Edit, 1458, "", {8, 54, 196, 66}, ui::WS_TABSTOP | ui::ES_AUTOHSCROLL);
    Declare(ControlKind::PushButton, 1576, "&Browse", {200, 53, 250, 67}, ui::WS_TABSTOP);
    DeclareButtons();
    // Set before any profile reading, because Text() hands the current value on as the default:
    // without a stored file name the page then shows this one.
    targetDescriptionFile = DefaultTargetFile();
    OnCommand(1576, ui::BN_CLICKED, [this] { Browse(); });
}

std::string CCCodePropertiesPage::DefaultTargetFile() { return CCodeGenerator::DefaultTargetsFile(); }

void CCCodePropertiesPage::ExchangeProfile(const ProfileExchange& io)
{
    // Small is index 0 and is stored as 1, Large is index 1 and is stored as 0.
    io.FirstChoiceFlag(kCodeGenerationSection, "smallIcons", iconSize);
    io.Text(kCodeGenerationSection, "targetDescriptionFile", targetDescriptionFile);
}

void CCCodePropertiesPage::DoDataExchange(ui::CDataExchange* dx)
{
    ui::DDX_Radio(dx, 1577, iconSize);
    ui::DDX_Text(dx, 1458, targetDescriptionFile);
    // The file decides which commands code generation runs.
    DDV_ExistingPath(dx, targetDescriptionFile, IsExistingFile, kMissingTargetFileMessage);
}

// Starts from the text now in the edit, which may differ from the member, and puts the choice back
// into the edit only. The member gets it at the next saving exchange, where the existence check
// applies to it as to a typed name.
void CCCodePropertiesPage::Browse()
{
    ui::CFileDialog dialog(true, "ini", GetDlgItemText(1458), ui::OFN_HIDEREADONLY | ui::OFN_OVERWRITEPROMPT,
                           "Initialization Files (*.ini)|*.ini|All Files (*.*)|*.*||");
    dialog.Request().title = "Choose Target File";
    if (dialog.DoModal() == ui::IDOK) SetDlgItemText(1458, dialog.GetPathName());
}

void CCCodePropertiesPage::RestoreDefaults()
{
    // Index 1 is the Large button.
    iconSize = 1;
    targetDescriptionFile = DefaultTargetFile();
}

// ---- CGeneralPropertiesPage ----

CGeneralPropertiesPage::CGeneralPropertiesPage()
    : COptionPage(192, "General", "GeneralProperties/GeneralPropertiesGeneral.htm")
{
    DeclareCheck(*this, 1506, "Allows Zooming With Mouse Click", 12, 6);
    DeclareCheck(*this, 1505, "Show Explorer At Startup", 12, 18);
    Declare(ControlKind::GroupBox, kStatic, "Matlab", {4, 32, 250, 74});
    DeclareField(*this, kStatic, "MATLAB Path :", 1458, 0, 42, 60, 170);
    // The label has the id 1460 instead of kStatic because OnInitDialog hides it together with its
    // edit.
    DeclareField(*this, 1460, "Additional arguments:", 1459, 0, 58, 60, 170);
    Declare(ControlKind::GroupBox, kStatic, "Grid", {4, 78, 124, 116});
    DeclareCheck(*this, 1499, "Show Grid", 12, 88, 100);
    DeclareCheck(*this, 1498, "Snap To Grid", 12, 100, 100);
    Declare(ControlKind::GroupBox, kStatic, "Double Click Function", {130, 78, 250, 130});
    DeclareRadios(*this, 1501, {"Attributes", "Go Down", "Nothing"}, 138, 90, 100);
    DeclareCheck(*this, 1504, "Show Submodel Names", 12, 120, 110);
    DeclareButtons();
}

bool CGeneralPropertiesPage::OnInitDialog()
{
    COptionPage::OnInitDialog();
    // The engine's extra arguments are kept but not offered.
    for (int id : {1459, 1460}) {
        // Hiding does not take the edit out of the data exchange: DoDataExchange still fills it
        // and reads it back, so the stored arguments survive an OK unchanged.
        EnableDlgItem(id, false);
        ShowDlgItem(id, false);
    }
    return true;
}

void CGeneralPropertiesPage::ExchangeProfile(const ProfileExchange& io)
{
    io.Int(kToolsSimulatorSection, "allowsZoomingOnMouseClick", allowsZoomingOnMouseClick);
    io.Text(kToolsSimulatorSection, "matlabPath", matlabPath);
    io.Text(kToolsSimulatorSection, "matlabArgs", matlabArgs);
    io.Int(kGraphEditorSection, "showExplorerAtStartup", showExplorerAtStartup);
    io.Int(kGraphEditorSection, "showGrid", showGrid);
    io.Int(kGraphEditorSection, "snapToGrid", snapToGrid);
    io.Int(kGraphEditorSection, "showSubmodelNames", showSubmodelNames);
    io.Int(kGraphEditorSection, "doubleClickFunction", doubleClickFunction);
}

void CGeneralPropertiesPage::DoDataExchange(ui::CDataExchange* dx)
{
    ui::DDX_Check(dx, 1506, allowsZoomingOnMouseClick);
    // An empty path is accepted, and so is a path to either a file or a folder; anything else
    // typed here must exist before the page can be saved.
    ui::DDX_Text(dx, 1458, matlabPath);
    // The folder the engine link is started from.
    DDV_ExistingPath(dx, matlabPath, IsExistingFileOrFolder, kMissingMatlabPathMessage);
    ui::DDX_Text(dx, 1459, matlabArgs);
    ui::DDX_Check(dx, 1505, showExplorerAtStartup);
    ui::DDX_Check(dx, 1499, showGrid);
    ui::DDX_Check(dx, 1498, snapToGrid);
    ui::DDX_Check(dx, 1504, showSubmodelNames);
    ui::DDX_Radio(dx, 1501, doubleClickFunction);
}

void CGeneralPropertiesPage::RestoreDefaults()
{
    allowsZoomingOnMouseClick = 1;
    matlabPath.clear();
    // Clears the hidden arguments too, so after Restore Default and OK the stored ones are
    // replaced by an empty text.
    matlabArgs.clear();
    showExplorerAtStartup = showGrid = snapToGrid = showSubmodelNames = 1;
    // Index 1 is "Go Down", the second of the three radio buttons.
    doubleClickFunction = 1;
}
