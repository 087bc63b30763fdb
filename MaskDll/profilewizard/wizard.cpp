/*
 * Runs a motion profile wizard over one model that WizardModule creates on first need and the
 * pages share by pointer. A page fills its controls from the model each time it becomes active,
 * and Next stores them back before the wizard moves on. Finish on the summary page stores its
 * choices and then posts the ready message through the sheet. The WizardDescription supplies what
 * differs between wizards: the model, two of the pages, the motion types and the help topic. The
 * text getters of WizardModule regenerate or read from the same model and hand out one shared
 * buffer.
 */
#include "MaskDll/profilewizard/wizard.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>

#include "platform/dynlib.h"
#include "platform/help.h"
#include "platform/messagebox.h"
#include "platform/ui/controls.h"
#include "platform/ui/ddx.h"
#include "platform/ui/uidefs.h"

using ui::ControlKind;

namespace profiles {

namespace {

// The help request a front end sends on F1.
constexpr unsigned kWmHelp = 0x0053;

// Dialog-unit layout of the shared pages.
constexpr ui::Rect kPageRect{0, 0, 300, 180};

}  // namespace

// ---- Model ----

ProfileWizardModel::~ProfileWizardModel() = default;

// The qualifier reaches the free function that this member's name hides. The notes are replaced at
// each read, so they tell of the latest implementationText alone.
void ProfileWizardModel::ReadSettingsBlock() { settingsNotes = profiles::ReadSettingsBlock(Keys(), implementationText); }

// Any showWizard value other than 1 gives an empty string instead of a settings block.
std::string ProfileWizardModel::SettingsBlockText() { return showWizard == 1 ? WriteSettingsBlock(Keys()) : std::string(); }

// ---- Pages ----

WizardPage::WizardPage(int templateId, const char* title, unsigned buttons, bool storesOnBack)
    : ui::CPropertyPage(templateId, title), buttons_(buttons), storesOnBack_(storesOnBack)
{
    SetSize(kPageRect.right, kPageRect.bottom);
}

// The page borrows both pointers. The model must be set before the page is activated, because the
// load functions use it without a null test.
void WizardPage::WizardPageSetSheetAndModel(CSignalGeneratorEditor* sheet, ProfileWizardModel* m)
{
    editor = sheet;
    model = m;
}

// Loading on every activation, not once at creation, lets a page show what other pages have stored
// since it was last seen.
bool WizardPage::OnSetActive()
{
    if (editor) editor->SetWizardButtons(buttons_);
    LoadFromModel();
    ShowPictures();
    return ui::CPropertyPage::OnSetActive();
}

// Returning -1 keeps the wizard on this page when the values could not be stored; 0 lets it go on.
ui::LRESULT WizardPage::OnWizardNext() { return SaveToModel() ? 0 : -1; }

// The result of the store is dropped, so input that does not validate never holds the user back
// from leaving this way.
ui::LRESULT WizardPage::OnWizardBack()
{
    if (storesOnBack_) SaveToModel();
    return 0;
}

// ---- Pictures ----

void DeclarePicture(ui::CDialog& dialog, int id, ui::Rect rect, std::function<std::vector<PictureCurve>()> curves)
{
    dialog.Declare(ControlKind::OwnerDrawButton, id, "", rect);
    // The handler owns the curves function and calls it at each paint, so a picture follows the
    // current values. Whatever that function refers to must live as long as the dialog.
    dialog.OnDrawItem(id, [curves = std::move(curves)](ui::DRAWITEMSTRUCT& item) {
        const ui::Rect r = item.rcItem;
        item.dc->FillRect(r, ui::RGB(255, 255, 255));
        item.dc->FrameRect(r, ui::RGB(128, 128, 128));
        // Maps a 30 by 30 grid onto the control, with y growing downwards. In a control 300 pixels
        // wide with its left edge at 10, x = 4.8 lands on pixel 58.
        auto at = [&r](double x, double y) {
            return ui::Point{r.left + int(std::lround(x / 30 * r.Width())), r.top + int(std::lround(y / 30 * r.Height()))};
        };
        item.dc->Line(at(2.7, 22.5), at(27.3, 22.5), ui::RGB(0, 0, 0));
        item.dc->Line(at(4.8, 7.5), at(4.8, 24.6), ui::RGB(0, 0, 0));
        static const ui::COLORREF colours[] = {ui::RGB(255, 0, 0), ui::RGB(0, 0, 255), ui::RGB(0, 128, 0)};
        int c = 0;
        // A fourth curve starts again at red. A curve with fewer than two points draws nothing but
        // still uses up its colour.
        for (const PictureCurve& curve : curves()) {
            for (std::size_t i = 1; i < curve.points.size(); ++i)
                item.dc->Line(at(curve.points[i - 1].first, curve.points[i - 1].second),
                              at(curve.points[i].first, curve.points[i].second), colours[c % 3]);
            ++c;
        }
    });
}

// Spreads the values evenly from x 4.8 to 27.3 and scales the largest magnitude to span. With {0,
// 5, -10}, base 15 and span 7, the points are (4.8, 15), (16.05, 11.5) and (27.3, 22). A value
// that is not finite is left out but keeps its place in the spacing, so the line runs straight
// between its neighbours.
PictureCurve ScaledCurve(const std::vector<double>& values, double base, double span)
{
    double largest = 0;
    for (double v : values)
        if (std::isfinite(v)) largest = std::max(largest, std::fabs(v));
    // Values that are all zero would otherwise give 0/0; with 1 they draw a flat line at base.
    if (largest == 0) largest = 1;
    PictureCurve curve;
    const double last = values.size() > 1 ? double(values.size() - 1) : 1;
    for (std::size_t i = 0; i < values.size(); ++i)
        if (std::isfinite(values[i])) curve.points.push_back({4.8 + 22.5 * double(i) / last, base - span * values[i] / largest});
    return curve;
}

// The points use the same 30-unit grid as DeclarePicture, where a smaller y is higher. An id
// without a case of its own gets the default shape.
PictureCurve MotionTypeCurve(int pictureId)
{
    switch (pictureId) {
    case 1006: return {{{5.25, 22.25}, {8.5, 22.25}, {13.5, 9.25}, {18.0, 9.25}, {23.25, 22.25}, {27.25, 22.0}}};
    case 1005:
        return {{{4.75, 22.25}, {8.25, 22.0}, {10.0, 17.75}, {13.25, 17.5}, {15.5, 13.25}, {19.25, 13.25}, {21.0, 8.75},
                 {25.25, 9.0}}};
    case 1007:
        return {{{4.5, 22.25}, {8.75, 9.75}, {12.25, 9.75}, {14.25, 22.25}, {18.5, 22.0}, {20.75, 9.75}, {24.5, 9.75},
                 {27.5, 22.0}}};
    default: return {{{5.3, 21.556}, {9.62, 21.56}, {18.12, 10.88}, {24.4, 11.25}}};
    }
}

// ---- Motion Type page ----

CMotionTypePage::CMotionTypePage(const WizardDescription& description)
    : WizardPage(107, "Motion Type", description.chooseProfileFirst ? ui::PSWIZB_BACK | ui::PSWIZB_NEXT : ui::PSWIZB_NEXT,
                 false),
      description_(description)
{
    // The bottom edge grows by 16 per choice: three choices put buttons at 20, 36 and 52, the last
    // ending at 62 inside a box that ends at 68.
    Declare(ControlKind::GroupBox, -1, "Choose The Desired Motion Type", {7, 7, 140, 20 + 16 * int(description.motionTypes.size())});
    int y = 20;
    bool first = true;
    for (const MotionTypeChoice& choice : description.motionTypes) {
        // Only the first button carries WS_GROUP, which makes the following ones part of its radio
        // group, as DDX_Radio needs to turn the selection into an index.
        Declare(ControlKind::RadioButton, choice.radioId, choice.label, {14, y, 134, y + 10},
                first ? ui::WS_GROUP | ui::WS_TABSTOP : 0u);
        // The pictures lie on the same rectangle, so ShowMotionPicture has to leave just one
        // visible.
        DeclarePicture(*this, choice.pictureId, {160, 20, 290, 150}, [id = choice.pictureId] {
            return std::vector<PictureCurve>{MotionTypeCurve(id)};
        });
        OnCommand(choice.radioId, ui::BN_CLICKED, [this] { ShowMotionPicture(); });
        first = false;
        y += 16;
    }
}

void CMotionTypePage::DoDataExchange(ui::CDataExchange* dx)
{
    WizardPage::DoDataExchange(dx);
    ui::DDX_Radio(dx, description_.motionTypes.front().radioId, choice_);
}

// A motionType outside the list falls back to 0. When the description forces the last choice, that
// one is selected and the first button disabled; the model itself changes only in SaveToModel.
void CMotionTypePage::LoadFromModel()
{
    const int count = int(description_.motionTypes.size());
    choice_ = model->motionType >= 0 && model->motionType < count ? model->motionType : 0;
    const bool forced = forceLastChoice && forceLastChoice(*model);
    if (forced) choice_ = count - 1;
    EnableDlgItem(description_.motionTypes.front().radioId, !forced);
    UpdateData(false);
}

bool CMotionTypePage::SaveToModel()
{
    if (!UpdateData(true)) return false;
    model->motionType = choice_;
    return true;
}

// Asks the buttons and not choice_, which a click leaves unchanged until the next
// UpdateData(true). With no button checked the first picture is shown.
void CMotionTypePage::ShowMotionPicture()
{
    int shown = 0;
    for (std::size_t i = 0; i < description_.motionTypes.size(); ++i)
        if (IsDlgButtonChecked(description_.motionTypes[i].radioId)) shown = int(i);
    for (std::size_t i = 0; i < description_.motionTypes.size(); ++i)
        ShowDlgItem(description_.motionTypes[i].pictureId, int(i) == shown);
}

// ---- Summary page ----

CSummaryPage::CSummaryPage(const WizardDescription& description)
    : WizardPage(108, "Summary", ui::PSWIZB_BACK | ui::PSWIZB_FINISH, false), description_(description)
{
    Declare(ControlKind::GroupBox, -1, "Description", {7, 7, 293, 112});
    Declare(ControlKind::Edit, kDescriptionId, "", {14, 19, 286, 106}, ui::ES_MULTILINE | ui::ES_READONLY | ui::WS_VSCROLL);
    Declare(ControlKind::GroupBox, -1, "When selecting \"Go Down\" for this model, what action should be performed",
            {7, 116, 293, 148});
    Declare(ControlKind::RadioButton, kShowWizardId, "Show this &Wizard", {14, 130, 120, 140}, ui::WS_GROUP | ui::WS_TABSTOP);
    Declare(ControlKind::RadioButton, kShowCodeId, "Show &Generated Code", {130, 130, 250, 140});
    // The WS_GROUP here also ends the radio group before it. The exchange and load functions test
    // the same flag, since the control does not exist without it.
    if (description.generateEvents)
        Declare(ControlKind::CheckBox, kGenerateEventsId, "Generate Events", {14, 154, 120, 164}, ui::WS_GROUP | ui::WS_TABSTOP);
}

void CSummaryPage::DoDataExchange(ui::CDataExchange* dx)
{
    WizardPage::DoDataExchange(dx);
    ui::DDX_Text(dx, kDescriptionId, description_text_);
    ui::DDX_Radio(dx, kShowWizardId, choice_);
    if (description_.generateEvents) ui::DDX_Check(dx, kGenerateEventsId, generateEvents_);
}

void CSummaryPage::LoadFromModel()
{
    // The edit control shows line breaks as the system's "\r\n".
    std::string text;
    // Expects bare '\n' breaks from the model: "A\nB" becomes "A\r\nB".
    for (char c : model->GetSummaryText()) {
        if (c == '\n') text += '\r';
        text += c;
    }
    description_text_ = text;
    // The radio index runs opposite to the flag: showWizard 1 is button 0, anything else is button
    // 1. SaveToModel turns it back.
    choice_ = model->showWizard == 1 ? 0 : 1;
    // generateEventsFlag yields a pointer to the flag for this model, so the same function serves
    // for reading here and for writing in SaveToModel.
    if (description_.generateEvents && description_.generateEventsFlag)
        generateEvents_ = *description_.generateEventsFlag(*model);
    UpdateData(false);
}

bool CSummaryPage::SaveToModel()
{
    if (!UpdateData(true)) return false;
    model->showWizard = choice_ == 0 ? 1 : 0;
    if (description_.generateEvents && description_.generateEventsFlag)
        *description_.generateEventsFlag(*model) = generateEvents_;
    return true;
}

// Puts Next back in place of Finish. Nothing is stored, so choices made here are replaced from the
// model when the page is next activated.
ui::LRESULT CSummaryPage::OnWizardBack()
{
    if (editor) editor->SetWizardButtons(ui::PSWIZB_BACK | ui::PSWIZB_NEXT);
    return 0;
}

// The store comes before the post, so whoever reacts to the ready message finds the final choices
// in the model.
bool CSummaryPage::OnWizardFinish()
{
    SaveToModel();
    if (editor) editor->PostReadyMessage();
    return true;
}

// ---- Sheet ----

CSignalGeneratorEditor::CSignalGeneratorEditor(const WizardDescription& description, MaskReadyMessage& ready)
    : ui::CPropertySheet("Motion Profile Wizard"), description_(description), ready_(ready)
{
    AddExtraButton(kHelpButtonId, "Help");
    OnCommand(kHelpButtonId, ui::BN_CLICKED, [this] { ShowHelp(); });
}

// The window must go while the pages still exist; pages_ is destroyed only after this body has
// run.
CSignalGeneratorEditor::~CSignalGeneratorEditor()
{
    if (HasWindow()) DestroyWindow();
}

void CSignalGeneratorEditor::SetModel(ProfileWizardModel* model)
{
    model_ = model;
    SetupPages();
}

// The sheet is given raw pointers while pages_ owns the pages, so they are removed from the sheet
// before pages_ is cleared. Each new page gets its sheet and model before it is added.
void CSignalGeneratorEditor::SetupPages()
{
    while (GetPageCount() > 0) RemovePage(0);
    pages_.clear();
    auto motionType = std::make_unique<CMotionTypePage>(description_);
    motionType->forceLastChoice = description_.forceLastMotionType;
    auto choose = description_.createChooseProfilePage();
    if (description_.chooseProfileFirst) {
        pages_.push_back(std::move(choose));
        pages_.push_back(std::move(motionType));
    } else {
        pages_.push_back(std::move(motionType));
        pages_.push_back(std::move(choose));
    }
    pages_.push_back(description_.createParameterPage());
    pages_.push_back(std::make_unique<CSummaryPage>(description_));
    for (auto& page : pages_) {
        page->WizardPageSetSheetAndModel(this, model_);
        AddPage(page.get());
    }
    SetWizardMode();
}

bool CSignalGeneratorEditor::OnInitDialog()
{
    const bool result = ui::CPropertySheet::OnInitDialog();
    EnableDlgItem(kHelpButtonId, true);
    return result;
}

ui::LRESULT CSignalGeneratorEditor::WindowProc(unsigned message, ui::WPARAM wParam, ui::LPARAM lParam)
{
    if (message == kWmHelp) ShowHelp();
    return ui::CPropertySheet::WindowProc(message, wParam, lParam);
}

int CSignalGeneratorEditor::Message(const std::string& text, unsigned style) const
{
    return platform::MessageBox(text.c_str(), description_.applicationName, style);
}

// The ".." stays in the result: "/app/plugins/w.dll" with "b.chm" gives
// "/app/plugins/../Help/b.chm".
std::string HelpBookPath(const std::string& moduleFile, const char* book)
{
    const std::filesystem::path folder = std::filesystem::path(moduleFile).parent_path();
    return (folder / ".." / "Help" / book).string();
}

// The viewer gets "<book>::/<topic>" as one argument, never through a shell.
void CSignalGeneratorEditor::ShowHelp()
{
    // The address of a function in this module finds the module's own file, so the help folder is
    // taken relative to it and not to the host program.
    const std::string module = platform::ModuleFileName(reinterpret_cast<const void*>(&HelpBookPath));
    platform::ShowHelpTopic(HelpBookPath(module, description_.helpBook), description_.helpTopic);
}

// ---- Module ----

ProfileWizardModel& WizardModule::EnsureModel()
{
    // The model lasts until CloseEditor, so setters and getters may come in any order and still
    // work on the same one.
    if (!model_) model_ = description_.createModel();
    return *model_;
}

// The pointer is good only until the next call that returns a text, or until CloseEditor, so a
// caller that needs two texts must copy the first. "abc" takes five bytes: the characters, the
// terminator and a second zero.
const char* WizardModule::Return(const std::string& text)
{
    buffer_.reset();
    // The text, its terminator and one spare byte.
    buffer_ = std::make_unique<char[]>(text.size() + 2);
    std::memcpy(buffer_.get(), text.c_str(), text.size() + 1);
    buffer_[text.size() + 1] = '\0';
    return buffer_.get();
}

void WizardModule::RegisterReadyMessage(MaskWindow window, unsigned message, MaskWParam wParam, MaskLParam lParam)
{
    ready_.Register(window, message, wParam, lParam);
}

// A null text counts as empty. The settings are read at once, and any notes are joined one per
// line into a single warning.
void WizardModule::SetImplementationText(const char* text)
{
    ProfileWizardModel& m = EnsureModel();
    m.implementationText = text ? text : "";
    m.ReadSettingsBlock();
    // The text is the user's (kept in the model): what was read leniently
    // is said, as the pages say their problems.
    if (!m.settingsNotes.empty()) {
        std::string said = "The settings at the head of the block's implementation text were not read as written:";
        for (const std::string& n : m.settingsNotes) said += "\n" + n;
        platform::MessageBox(said.c_str(), description_.applicationName, platform::MB_OK | platform::MB_ICONWARNING);
    }
}

const char* WizardModule::GetImplementationText()
{
    ProfileWizardModel& m = EnsureModel();
    m.GenerateImplementationText();
    return Return(m.implementationText);
}

const char* WizardModule::GetTypeText()
{
    ProfileWizardModel& m = EnsureModel();
    m.GenerateTypeText();
    return Return(m.typeText);
}

const char* WizardModule::GetIconText() { return Return(EnsureModel().GetIconText()); }

void WizardModule::SetHeadingText(const char* text) { EnsureModel().headingText = text ? text : ""; }

// The heading stays stored in the model when showWizard is not 1; the caller just gets an empty
// string.
const char* WizardModule::GetHeadingText()
{
    ProfileWizardModel& m = EnsureModel();
    return Return(m.showWizard == 1 ? m.headingText : std::string());
}

// The old sheet goes first, and the new one borrows the model and ready_. It is kept after DoModal
// returns, until the next ShowEditor or CloseEditor.
int WizardModule::ShowEditor()
{
    editor_.reset();
    ProfileWizardModel& m = EnsureModel();
    editor_ = std::make_unique<CSignalGeneratorEditor>(description_, ready_);
    editor_->SetModel(&m);
    return editor_->DoModal();
}

// The editor goes before the model its pages point to. Text pointers handed out earlier end here,
// and the next call that needs a model starts with a new one; the ready message registration is
// left in place.
void WizardModule::CloseEditor()
{
    editor_.reset();
    model_.reset();
    buffer_.reset();
}

}  // namespace profiles
