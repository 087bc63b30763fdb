/*
 * Edits a discrete system's sample timing on a settings page and its delays in a modal dialog
 * opened from that page; two small pages edit one solver tolerance each. SetDiscreteSystem chooses
 * between standard and advanced mode, and Convert keeps interval, frequency and omega consistent.
 * An accepted advanced dialog is kept in advancedDialog, and its values reach the system only when
 * ApplyToDiscreteSystem runs. Until then, opening the dialog again starts from the accepted values
 * instead of the system's.
 */
#include "simulator/dialogs/discretepages.h"

#include "kernel/systems/discretesystem.h"
#include "mycstring.h"
#include "platform/messagebox.h"
#include "platform/ui/bitmaps.h"
#include "simulator/app/simulatorapp.h"

using ui::ControlKind;
using ui::DDX_Text;

namespace {

constexpr int kStatic = -1;
constexpr double kTwoPi = 6.283185307179586;
// The reciprocal of kTwoPi, used to turn omega into a frequency by multiplication; the two
// constants must stay in step.
constexpr double kOneOverTwoPi = 0.15915494309189535;
constexpr char kMessageCaption[] = "Korvex Message";
constexpr char kHelpTopic[] = "Standard_Program_Features/DiscreteSystem.htm";

}  // namespace

// ---- CAdvancedDiscreteSystem ----

CAdvancedDiscreteSystem::CAdvancedDiscreteSystem(ui::CWnd* parent, DiscreteSystem* system)
    : ui::CDialog(213, parent), system_(system)
{
    SetCaption("Advanced Discrete System Settings");
    SetSize(300, 220);
    Declare(ControlKind::GroupBox, kStatic, "Sample Time Event Determined From", {4, 4, 150, 40});
    // WS_GROUP opens a radio group, and the exchanged value is the button's position in it: 0 for
    // 1613, 1 for 1614. Reordering these declarations would change what the stored number means.
    Declare(ControlKind::RadioButton, 1613, "Global Time", {10, 14, 140, 24}, ui::WS_GROUP | ui::WS_TABSTOP);
    Declare(ControlKind::RadioButton, 1614, "Previous Sample Event Time", {10, 26, 140, 36});
    Declare(ControlKind::Static, 1714, "Sample Time:", {10, 46, 70, 56});
    Declare(ControlKind::Edit, 1713, "", {75, 44, 140, 56}, ui::WS_TABSTOP);
    Declare(ControlKind::Static, kStatic, "Start Offset:", {10, 62, 70, 72});
    Declare(ControlKind::Edit, 1458, "", {75, 60, 140, 72}, ui::WS_TABSTOP);
    Declare(ControlKind::GroupBox, kStatic, "Sample Delay", {4, 78, 150, 170});
    Declare(ControlKind::Static, kStatic, "Fixed:", {10, 90, 70, 100});
    Declare(ControlKind::Edit, 1459, "", {75, 88, 140, 100}, ui::WS_TABSTOP);
    Declare(ControlKind::CheckBox, 1610, "Use Variable Delay", {10, 104, 140, 114}, ui::WS_TABSTOP);
    Declare(ControlKind::RadioButton, 1611, "Uniform", {10, 116, 70, 126}, ui::WS_GROUP | ui::WS_TABSTOP);
    Declare(ControlKind::RadioButton, 1612, "Gauss", {75, 116, 140, 126});
    // WS_GROUP on this label ends the radio group of 1611 and 1612.
    Declare(ControlKind::Static, 1070, "Min:", {10, 130, 40, 140}, ui::WS_GROUP);
    Declare(ControlKind::Edit, 1460, "", {42, 128, 73, 140}, ui::WS_TABSTOP);
    // The second column's labels hold "Deviation:" whole, clear of the
    // first column's fields.
    Declare(ControlKind::Static, 1071, "Max:", {78, 130, 112, 140});
    Declare(ControlKind::Edit, 1461, "", {114, 128, 146, 140}, ui::WS_TABSTOP);
    Declare(ControlKind::Static, 1075, "Mean:", {10, 146, 40, 156});
    Declare(ControlKind::Edit, 1462, "", {42, 144, 73, 156}, ui::WS_TABSTOP);
    Declare(ControlKind::Static, 1620, "Deviation:", {78, 146, 112, 156});
    Declare(ControlKind::Edit, 1463, "", {114, 144, 146, 156}, ui::WS_TABSTOP);
    Declare(ControlKind::GroupBox, kStatic, "Hold Delay", {155, 4, 296, 40});
    Declare(ControlKind::Static, kStatic, "Fixed:", {160, 16, 200, 26});
    Declare(ControlKind::Edit, 1464, "", {205, 14, 290, 26}, ui::WS_TABSTOP);
    Declare(ControlKind::GroupBox, kStatic, "Action On Sample Missed", {155, 44, 296, 90});
    Declare(ControlKind::RadioButton, 1615, "Error", {160, 54, 290, 64}, ui::WS_GROUP | ui::WS_TABSTOP);
    // This choice and the next are shown disabled, so the user cannot move missedSampleAction away
    // from 0, the first button.
    Declare(ControlKind::RadioButton, 1616, "Warning", {160, 64, 290, 74}).enabled = false;
    Declare(ControlKind::RadioButton, 1617, "Nothing", {160, 74, 290, 84}).enabled = false;
    // Both pictures occupy the same rectangle; EnableControls shows the one that fits the chosen
    // time source.
    Declare(ControlKind::Picture, 1711, "", {155, 96, 296, 160}, ui::WS_GROUP).image = ui::IDB_SAMPLE_FROM_GRID;
    Declare(ControlKind::Picture, 1712, "", {155, 96, 296, 160}).image = ui::IDB_SAMPLE_FROM_PREVIOUS;
    Declare(ControlKind::DefPushButton, ui::IDOK, "OK", {130, 200, 180, 214}, ui::WS_GROUP | ui::WS_TABSTOP);
    Declare(ControlKind::PushButton, ui::IDCANCEL, "Cancel", {185, 200, 235, 214}, ui::WS_TABSTOP);
    Declare(ControlKind::PushButton, 1023, "Help", {240, 200, 290, 214}, ui::WS_TABSTOP);
    // The range takes in the variable delay box, the two distributions and the two time sources,
    // which are the controls that decide what EnableControls enables or shows.
    OnCommandRange(1610, 1614, ui::BN_CLICKED, [this](int) { EnableControls(); });
    OnCommand(1023, ui::BN_CLICKED, [] { ShowHelpTopic(MyCString(kHelpTopic), 0); });
}

// Copies the values and the load flag but not system_, which each dialog receives in its
// constructor. A caller that wants another flag has to set it after this call.
void CAdvancedDiscreteSystem::CopySettings(const CAdvancedDiscreteSystem& o)
{
    sampleEventFrom = o.sampleEventFrom;
    sampleTime = o.sampleTime;
    startOffset = o.startOffset;
    fixedDelay = o.fixedDelay;
    useVariableDelay = o.useVariableDelay;
    distribution = o.distribution;
    minimum = o.minimum;
    maximum = o.maximum;
    mean = o.mean;
    deviation = o.deviation;
    holdDelay = o.holdDelay;
    missedSampleAction = o.missedSampleAction;
    loadFromSystem = o.loadFromSystem;
}

void CAdvancedDiscreteSystem::LoadFromSystem()
{
    if (!system_) return;
    const DiscreteSystem& s = *system_;
    sampleTime = s.sampleTime;
    startOffset = s.initialSampleTimeDelay;
    fixedDelay = s.fixedSampleTimeDelay;
    useVariableDelay = s.useVariableTimeDelay;
    minimum = s.variableTimeDelayMin;
    maximum = s.variableTimeDelayMax;
    mean = s.variableTimeDelayMean;
    deviation = s.variableTimeDelayDeviation;
    holdDelay = s.holdTimeDelay;
    // The radio positions run opposite to the system's flags: useGlobalTime 1 becomes position 0,
    // and uniformTimeDelay 1 becomes distribution 0. ValidateAndWrite turns them back.
    sampleEventFrom = s.useGlobalTime ? 0 : 1;
    distribution = s.uniformTimeDelay ? 0 : 1;
    missedSampleAction = 0;
}

bool CAdvancedDiscreteSystem::OnInitDialog()
{
    // The members are loaded before the base class initialises the dialog, because EnableControls
    // then reads the controls back into those members.
    if (loadFromSystem) LoadFromSystem();
    ui::CDialog::OnInitDialog();
    EnableControls();
    return true;
}

void CAdvancedDiscreteSystem::DoDataExchange(ui::CDataExchange* dx)
{
    ui::DDX_Radio(dx, 1613, sampleEventFrom);
    DDX_Text(dx, 1713, sampleTime);
    // This limit holds for either time source, whereas Validate looks at the sample time only for
    // the global one. The remaining fields have their limits in Validate.
    ui::DDV_MinMaxDouble(dx, sampleTime, 0.0, 1e308);
    DDX_Text(dx, 1458, startOffset);
    DDX_Text(dx, 1459, fixedDelay);
    ui::DDX_Check(dx, 1610, useVariableDelay);
    ui::DDX_Radio(dx, 1611, distribution);
    DDX_Text(dx, 1460, minimum);
    DDX_Text(dx, 1461, maximum);
    DDX_Text(dx, 1462, mean);
    DDX_Text(dx, 1463, deviation);
    DDX_Text(dx, 1464, holdDelay);
    ui::DDX_Radio(dx, 1615, missedSampleAction);
}

void CAdvancedDiscreteSystem::EnableControls()
{
    // If a field cannot be read, the controls keep their present state.
    if (!UpdateData(true)) return;
    const bool variable = useVariableDelay != 0;
    // With the variable delay on and distribution 1, mean and deviation are enabled while minimum
    // and maximum are disabled. With it off, both distribution buttons and all four fields are
    // disabled.
    const bool uniform = variable && distribution == 0;
    const bool gauss = variable && distribution == 1;
    EnableDlgItem(1611, variable);
    EnableDlgItem(1612, variable);
    for (int id : {1070, 1460, 1071, 1461}) EnableDlgItem(id, uniform);
    for (int id : {1075, 1462, 1620, 1463}) EnableDlgItem(id, gauss);
    const bool global = sampleEventFrom == 0;
    for (int id : {1714, 1713, 1711}) ShowDlgItem(id, global);
    ShowDlgItem(1712, !global);
}

// Reports the first failing rule only, in one message box. Values that the chosen options do not
// use are passed over, and a negative start offset is accepted.
bool CAdvancedDiscreteSystem::Validate()
{
    const char* failure = nullptr;
    const bool variable = useVariableDelay != 0;
    // A uniform delay with minimum 0.2 and maximum 0.1 passes the sign tests and fails on maximum
    // below minimum. Equal values pass and leave a delay range of zero width.
    if (sampleEventFrom == 0 && sampleTime < 0.0)
        failure = "Fixed Sample Time should be larger or equal than zero";
    else if (fixedDelay < 0.0)
        failure = "Fixed Sample Delay Time should be larger or equal than zero";
    else if (variable && distribution == 0 && minimum < 0.0)
        failure = "Variable Delay Minimum should be larger or equal than zero";
    else if (variable && distribution == 0 && maximum < 0.0)
        failure = "Variable Delay Maximum should be larger or equal than zero";
    else if (variable && distribution == 0 && maximum < minimum)
        failure = "Variable Time Maximum should be larger or equal than Minimum";
    else if (variable && distribution == 1 && mean < 0.0)
        failure = "Variable Delay Mean should be larger or equal than zero";
    else if (holdDelay < 0.0)
        failure = "Hold Delay Time should be larger or equal than zero";
    if (!failure) return true;
    platform::MessageBox(failure, kMessageCaption, platform::MB_OK | platform::MB_ICONWARNING);
    return false;
}

bool CAdvancedDiscreteSystem::ValidateAndWrite()
{
    // All checks come before the first write, so a refused set leaves the system untouched. A null
    // system returns false without a message.
    if (!system_ || !Validate()) return false;
    DiscreteSystem& s = *system_;
    s.sampleTime = sampleTime;
    s.fixedSampleTimeDelay = fixedDelay;
    s.initialSampleTimeDelay = startOffset;
    s.useVariableTimeDelay = useVariableDelay;
    s.variableTimeDelayDeviation = deviation;
    s.variableTimeDelayMax = maximum;
    s.variableTimeDelayMean = mean;
    s.variableTimeDelayMin = minimum;
    s.holdTimeDelay = holdDelay;
    s.useGlobalTime = sampleEventFrom == 0 ? 1 : 0;
    s.uniformTimeDelay = distribution == 0 ? 1 : 0;
    return true;
}

void CAdvancedDiscreteSystem::OnOK()
{
    if (!UpdateData(true)) return;
    // Checked now, written by the page after the sheet's OK.
    if (!Validate()) return;
    // The accepted values stay in the members, and OpenAdvanced keeps the dialog object for them.
    EndDialog(ui::IDOK);
}

// ---- CDiscreteSystemPage ----

CDiscreteSystemPage::CDiscreteSystemPage() : CSettingsPage(145, "Discrete System")
{
    Declare(ControlKind::Static, kStatic, "Identified with:", {10, 10, 70, 20});
    Declare(ControlKind::Edit, 1145, "", {75, 8, 180, 20}, ui::ES_READONLY);
    Declare(ControlKind::RadioButton, 1715, "Standard", {10, 26, 70, 36}, ui::WS_GROUP | ui::WS_TABSTOP);
    Declare(ControlKind::RadioButton, 1716, "Advanced", {75, 26, 140, 36});
    // Labels wide enough for "Discrete Time Interval (s) :" on one line,
    // the rows clear of the group's caption.
    Declare(ControlKind::GroupBox, 1717, "Timing", {4, 40, 226, 104}, ui::WS_GROUP);
    const struct {
        int labelId;
        const char* label;
        int editId;
    } rows[] = {{1718, "Discrete Time Interval (s) :", 1138}, {1508, "Frequency (Hz) :", 1143},
                {1509, "Omega (rad/s) :", 1146}};
    // The rows start at 52, 68 and 84. The last field ends at 96, inside the group box, whose
    // bottom is at 104.
    int y = 52;
    for (const auto& row : rows) {
        Declare(ControlKind::Static, row.labelId, row.label, {10, y + 2, 120, y + 12});
        Declare(ControlKind::Edit, row.editId, "", {124, y, 218, y + 12}, ui::WS_TABSTOP | ui::ES_AUTOHSCROLL);
        y += 16;
    }
    Declare(ControlKind::PushButton, 1609, "&Advanced Settings...", {10, 110, 100, 124}, ui::WS_TABSTOP);
    DeclareHelp(1023, "&Help", kHelpTopic, 1);
    OnCommand(1715, ui::BN_CLICKED, [this] { EnableTiming(); });
    OnCommand(1716, ui::BN_CLICKED, [this] { EnableTiming(); });
    // Conversion waits until a field loses the focus, so a half-typed number does not overwrite
    // the other two. The id is captured by value because the loop variable is gone when the
    // handler runs.
    for (int id : {1138, 1143, 1146}) OnCommand(id, ui::EN_KILLFOCUS, [this, id] { Convert(id); });
    OnCommand(1609, ui::BN_CLICKED, [this] { OpenAdvanced(); });
}

// Defined here, where CAdvancedDiscreteSystem is a complete type, as destroying the held dialog
// requires.
CDiscreteSystemPage::~CDiscreteSystemPage() = default;

void CDiscreteSystemPage::SetDiscreteSystem(DiscreteSystem* discreteSystem)
{
    system = discreteSystem;
    // With a null system, the interval, name and mode keep their previous values.
    if (!system) return;
    const DiscreteSystem& s = *system;
    interval = s.sampleTime;
    name = static_cast<const char*>(s.name);
    // Any setting away from the defaults opens "Advanced", so that OK in
    // "Standard" never resets a delay the user did not touch (a Gaussian
    // delay with mean 0, a negative offset).
    const bool advanced = !s.useGlobalTime || s.fixedSampleTimeDelay != 0.0 || s.initialSampleTimeDelay != 0.0 ||
                          s.useVariableTimeDelay || s.holdTimeDelay != 0.0;
    // The sample time has no part in this choice, since standard mode can edit it as well. A fixed
    // delay of 0.01 alone is enough to give mode 1.
    mode = advanced ? 1 : 0;
}

void CDiscreteSystemPage::ComputeFromInterval()
{
    // An interval of 0.01 s gives 100 Hz and about 628.3 rad/s. Zero or a negative interval gives
    // 0 for both, which avoids a division by zero.
    frequency = interval > 0.0 ? 1.0 / interval : 0.0;
    omega = frequency * kTwoPi;
}

bool CDiscreteSystemPage::OnInitDialog()
{
    if (!system) return CSettingsPage::OnInitDialog();
    interval = system->sampleTime;
    // Frequency and omega are derived before the base class initialises the page, as EnableTiming
    // reads all the fields back afterwards.
    ComputeFromInterval();
    name = static_cast<const char*>(system->name);
    CSettingsPage::OnInitDialog();
    EnableTiming();
    return true;
}

void CDiscreteSystemPage::DoDataExchange(ui::CDataExchange* dx)
{
    DDX_Text(dx, 1145, name);
    ui::DDX_Radio(dx, 1715, mode);
    DDX_Text(dx, 1138, interval);
    DDX_Text(dx, 1143, frequency);
    DDX_Text(dx, 1146, omega);
}

void CDiscreteSystemPage::EnableTiming()
{
    if (!UpdateData(true)) return;
    const bool standard = mode == 0;
    // The timing fields and the advanced button exclude each other: mode 0 enables the fields,
    // mode 1 the button.
    for (int id : {1717, 1718, 1508, 1509, 1138, 1143, 1146}) EnableDlgItem(id, standard);
    EnableDlgItem(1609, !standard);
}

void CDiscreteSystemPage::Convert(int editId)
{
    // A refusal moves the focus back, which would leave another field.
    if (converting_) return;
    converting_ = true;
    if (UpdateData(true)) {
        // The field that lost the focus is the source, and the other two are derived from it,
        // whether or not its text was changed.
        if (editId == 1138) {
            ComputeFromInterval();
        } else if (editId == 1143) {
            // A frequency of 50 Hz gives 0.02 s and about 314.16 rad/s; a frequency of 0 gives
            // interval 0.
            interval = frequency > 0.0 ? 1.0 / frequency : 0.0;
            omega = frequency * kTwoPi;
        } else {
            // The frequency has to come first because the interval is derived from it: an omega of
            // 10 rad/s gives about 1.592 Hz and then 0.628 s.
            frequency = omega * kOneOverTwoPi;
            interval = frequency > 0.0 ? 1.0 / frequency : 0.0;
        }
        UpdateData(false);
    }
    // Reached on success and on refusal alike. A return added before it would leave the flag set
    // and block later conversions.
    converting_ = false;
}

void CDiscreteSystemPage::OpenAdvanced()
{
    // Editing happens in a new dialog object, so the accepted one is not touched while the user
    // types.
    auto dialog = std::make_unique<CAdvancedDiscreteSystem>(this, system);
    if (advancedDialog) {
        dialog->CopySettings(*advancedDialog);
        // Set after CopySettings, which copies the flag too. Left at 1, it would make OnInitDialog
        // replace the accepted values with the system's.
        dialog->loadFromSystem = 0;
    } else {
        dialog->loadFromSystem = 1;
    }
    // Cancelling keeps what was accepted before.
    if (dialog->DoModal() == ui::IDOK) advancedDialog = std::move(dialog);
    // The interval comes from the accepted dialog if there is one, otherwise from the system, and
    // without either it stays as it was. This also runs after a cancel.
    interval = advancedDialog ? advancedDialog->sampleTime : (system ? system->sampleTime : interval);
    ComputeFromInterval();
    UpdateData(false);
}

void CDiscreteSystemPage::ApplyToDiscreteSystem()
{
    if (!system) return;
    system->sampleTime = interval;
    // Written after the interval, so the dialog's own sample time is the one that remains. If the
    // dialog was never accepted, the system's delay settings stay as they are.
    if (mode == 1 && advancedDialog) advancedDialog->ValidateAndWrite();
    // Standard mode stands for no delays and global time, so delay values accepted in the dialog
    // earlier are not used.
    if (mode == 0) {
        system->initialSampleTimeDelay = 0.0;
        system->fixedSampleTimeDelay = 0.0;
        system->variableTimeDelayMin = 0.0;
        system->variableTimeDelayMax = 0.0;
        system->variableTimeDelayMean = 0.0;
        system->variableTimeDelayDeviation = 0.0;
        system->holdTimeDelay = 0.0;
        system->useVariableTimeDelay = 0;
        system->useGlobalTime = 1;
    }
    // Dropped in both modes, so the next OpenAdvanced loads from the system again.
    advancedDialog.reset();
}

// ---- CConstraintSolverPage and CAlgSolverPage ----

CConstraintSolverPage::CConstraintSolverPage() : CSettingsPage(177, "Constraint Solver")
{
    DeclareField(kStatic, "Tolerance:", 1421, 0, 0);
    DeclareHelp(1023, "Help", "Standard_Program_Features/ConstraintSolverPage.htm", 0);
}

void CConstraintSolverPage::DoDataExchange(ui::CDataExchange* dx) { DDX_Text(dx, 1421, tolerance); }

CAlgSolverPage::CAlgSolverPage() : CSettingsPage(180, "Algebraic Relations Solver")
{
    DeclareField(kStatic, "Tolerance:", 1421, 1474, 0);
    DeclareHelp(1023, "&Help", "Standard_Program_Features/AlgebraicSolverPage.htm", 1);
    // The spin button works on the same tolerance member as the edit field and is limited to the
    // range 0 to 1e307. The constraint page has no such button and passes 0 in place of its id.
    AddSpin(1474, 1421, &tolerance, 0.0, 1e307);
}

void CAlgSolverPage::DoDataExchange(ui::CDataExchange* dx) { DDX_Text(dx, 1421, tolerance); }
