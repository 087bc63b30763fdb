/*
 * Lets the user choose the settings of a Fourier analysis and keeps them, except for the sample
 * count and sample type, in the profile between uses. Clicks, the spin and OK all end in Update(),
 * which reads the controls into the fields, rounds the sample count, checks it against the
 * available points and writes the result back. The count is held in samples_, in the edit and in
 * the spin, and SetSamples() sets all three together. The profile is read before the controls are
 * filled and written when the window is destroyed.
 */
#include "simulator/dialogs/fftpropertiesdialog.h"

#include <cstdio>

#include "platform/cnumbers.h"
#include "platform/help.h"
#include "platform/messagebox.h"
#include "platform/profile.h"
#include "platform/ui/ddx.h"
#include "platform/ui/rangecontrols.h"
#include "platform/ui/uidefs.h"

using ui::ControlKind;

namespace {

// Shared by labels and group boxes that the code never looks up by id.
constexpr int kStatic = -1;
constexpr char kSection[] = "DialogProps";
// The spin stops where the sample count reaches the analysis's limit.
constexpr int kLastSpinPosition = 23;
// Position p stands for 2 << p samples: 0 gives 2, 9 gives 1024 and 23 gives 16777216. Changing
// one of the two limits alone stops the build here.
static_assert((2u << kLastSpinPosition) == fftanalysis::kMaxSamples);

}  // namespace

// Only declares the controls and their handlers; values reach the controls in OnInitDialog(). The
// proposed count is rounded at once, so samples_ starts as a count the analysis accepts.
CFftPropertiesDialog::CFftPropertiesDialog(unsigned proposed, bool equidistant, int available, double span,
                                           ui::CWnd* parent)
    : ui::CDialog(188, parent), equidistant_(equidistant), available_(available), span_(span),
      samples_(fftanalysis::RoundSampleCount(proposed))
{
    // The sample type follows from the data on each opening and is not kept in the profile. Points
    // that are not equidistant can only be resampled, and OnInitDialog() disables the other
    // choice.
    settings.sampleType = equidistant ? fftanalysis::FirstSamples : fftanalysis::ResampleAll;
    SetCaption("FFT Settings");
    SetSize(250, 237);
    Declare(ControlKind::Static, kStatic, "Number of samples:", {8, 10, 80, 20});
    Declare(ControlKind::Edit, kSamplesId, "", {84, 8, 140, 20}, ui::WS_TABSTOP);
    Declare(ControlKind::Spin, kSpinId, "", {140, 8, 150, 20}, ui::UDS_ALIGNRIGHT);
    Declare(ControlKind::RadioButton, kFirstSamplesId, "&Use first N samples", {8, 26, 120, 36},
            ui::WS_GROUP | ui::WS_TABSTOP);
    Declare(ControlKind::RadioButton, kAllSamplesId, "&Sample all data (linear interpolation)", {8, 38, 200, 48});
    Declare(ControlKind::CheckBox, kLogXId, "Logarithmic &x-Scaling", {8, 54, 120, 64}, ui::WS_GROUP | ui::WS_TABSTOP);
    Declare(ControlKind::CheckBox, kLogYId, "&Logarithmic y-Scaling", {8, 66, 120, 76}, ui::WS_TABSTOP);
    Declare(ControlKind::CheckBox, kSharedYId, "Shared y-Axis", {8, 78, 120, 88}, ui::WS_TABSTOP);
    Declare(ControlKind::CheckBox, kSubtractDcId, "Subtract &DC component", {125, 54, 240, 64}, ui::WS_TABSTOP);
    Declare(ControlKind::CheckBox, kIntegrateId, "&Integrate Data", {125, 66, 240, 76}, ui::WS_TABSTOP);
    Declare(ControlKind::CheckBox, kAccurateId, "Accurate", {125, 78, 240, 88}, ui::WS_TABSTOP);
    Declare(ControlKind::GroupBox, kStatic, "Anti-Alias Window", {8, 94, 120, 148});
    const char* windows[] = {"None", "Hamming", "Hann", "Quadratic"};
    // The ids run on from kWindowNoneId in the order of the texts, because DDX_Radio stores the
    // index within the group in settings.window. Only the first button carries WS_GROUP; a second
    // one would split the group.
    for (int i = 0; i < 4; ++i)
        Declare(ControlKind::RadioButton, kWindowNoneId + i, windows[i], {14, 104 + 11 * i, 114, 114 + 11 * i},
                i == 0 ? ui::WS_GROUP | ui::WS_TABSTOP : 0);
    Declare(ControlKind::GroupBox, kStatic, "Frequency", {125, 94, 240, 126});
    Declare(ControlKind::RadioButton, kHertzId, "Hertz", {131, 104, 234, 114}, ui::WS_GROUP | ui::WS_TABSTOP);
    Declare(ControlKind::RadioButton, kRadPerSecId, "rad/sec", {131, 115, 234, 125});
    Declare(ControlKind::GroupBox, kStatic, "Output", {8, 152, 240, 193});
    const char* outputs[] = {"Amplitude and Phase", "Frequency Spectrum", "Power Spectral Density"};
    for (int i = 0; i < 3; ++i)
        Declare(ControlKind::RadioButton, kAmplitudePhaseId + i, outputs[i], {14, 162 + 10 * i, 234, 171 + 10 * i},
                i == 0 ? ui::WS_GROUP | ui::WS_TABSTOP : 0);
    Declare(ControlKind::Static, kDescriptionId, "", {8, 196, 240, 214});
    Declare(ControlKind::DefPushButton, ui::IDOK, "OK", {80, 216, 130, 230}, ui::WS_GROUP | ui::WS_TABSTOP);
    Declare(ControlKind::PushButton, ui::IDCANCEL, "Cancel", {135, 216, 185, 230}, ui::WS_TABSTOP);
    Declare(ControlKind::PushButton, kHelpId, "Help", {190, 216, 240, 230}, ui::WS_TABSTOP);

    // The logarithmic, shared axis and window controls have no handler. Their state is picked up
    // by the next UpdateData(true), at the latest when OK calls Update().
    for (int id : {kAllSamplesId, kSubtractDcId, kIntegrateId, kAccurateId, kHertzId, kRadPerSecId})
        OnCommand(id, ui::BN_CLICKED, [this] { Update(); });
    for (int id = kAmplitudePhaseId; id <= kDensityId; ++id) OnCommand(id, ui::BN_CLICKED, [this] { Update(); });
    OnCommand(kFirstSamplesId, ui::BN_CLICKED, [this] { ChooseFirstSamples(); });
    OnScroll([this](int code, int pos, ui::CWnd* control) {
        if (control && control->GetDlgCtrlID() == kSpinId) OnSpin(code, pos);
    });
    OnCommand(kHelpId, ui::BN_CLICKED,
              [] { platform::ShowHelpTopic("Simulator.chm", "Advanced_Program_Features/FFTAnalysis.htm"); });
}

// Gives the smallest position whose count is at least n, capped at the last one: 1024 gives 9
// because 2 << 9 is 1024, and 1025 gives 10. Counts of 2 or less give 0.
int CFftPropertiesDialog::SpinPosition(unsigned n)
{
    int p = 0;
    while (p < kLastSpinPosition && (2u << p) < n) ++p;
    return p;
}

// Stores n as it is, without rounding or a check against the available points; callers do that.
void CFftPropertiesDialog::SetSamples(unsigned n)
{
    samples_ = n;
    SetDlgItemText(kSamplesId, std::to_string(n));
    if (auto* spin = Control<ui::CSpinButtonCtrl>(kSpinId)) spin->SetPos(SpinPosition(n));
}

bool CFftPropertiesDialog::OnInitDialog()
{
    // Must come before the controls are filled: Update() below starts by reading the controls back
    // into the fields, and would otherwise replace the profile values.
    ReadProfile();
    ui::CDialog::OnInitDialog();
    auto* spin = Control<ui::CSpinButtonCtrl>(kSpinId);
    spin->SetRange(0, kLastSpinPosition);
    SetSamples(samples_);
    EnableDlgItem(kFirstSamplesId, equidistant_);
    Update();
    ModifyStyleEx(0, ui::WS_EX_TOPMOST);
    return true;
}

// The radio fields hold the index within their group, so the values of the sample type, window and
// output must follow the order of the buttons.
void CFftPropertiesDialog::DoDataExchange(ui::CDataExchange* dx)
{
    ui::DDX_Text(dx, kSamplesId, samples_);
    ui::DDX_Radio(dx, kFirstSamplesId, settings.sampleType);
    ui::DDX_Check(dx, kLogXId, logX);
    ui::DDX_Check(dx, kLogYId, logY);
    ui::DDX_Check(dx, kSharedYId, sharedY);
    ui::DDX_Check(dx, kSubtractDcId, settings.subtractDc);
    ui::DDX_Check(dx, kIntegrateId, settings.integrate);
    ui::DDX_Check(dx, kAccurateId, settings.accurate);
    ui::DDX_Radio(dx, kWindowNoneId, settings.window);
    ui::DDX_Radio(dx, kHertzId, settings.radPerSec);
    ui::DDX_Radio(dx, kAmplitudePhaseId, settings.output);
}

// Returns false if a control cannot be read or if "first N samples" asks for more points than
// exist. OnOK() relies on this to keep the dialog open.
bool CFftPropertiesDialog::Update()
{
    if (!UpdateData(true)) return false;
    samples_ = fftanalysis::RoundSampleCount(samples_);
    settings.n = samples_;
    if (settings.sampleType == fftanalysis::FirstSamples && static_cast<long long>(samples_) > available_) {
        platform::MessageBox("The number of samples exceeds the number of simulated data points\r\n"
                             "please descrease the number of samples",
                             "Error", platform::MB_OK | platform::MB_ICONERROR);
        return false;
    }
    // Depends on settings.n, so it has to follow the rounding and the assignment above.
    const double highest = fftanalysis::HighestFrequency(settings, available_, span_);
    char text[256];
    platform::FormatC(text, sizeof text, "Frequency Range : 0 -> %lg [%s]\r\nAvailable %s data points : %d", highest,
                  settings.radPerSec ? "rad/sec" : "Hz", equidistant_ ? "equidistant" : "non-equidistant",
                  available_);
    SetDlgItemText(kDescriptionId, text);
    // Only the control is disabled; logX keeps its value.
    EnableDlgItem(kLogXId, settings.subtractDc != 0);
    SetSamples(samples_);
    UpdateData(false);
    return true;
}

// Works out the new count from the old one, then limits it to the available points. Line up
// doubles and line down halves, within 2 and kMaxSamples. With 1024 samples the position is 9, so
// a thumb position of 10 gives 2048, while 12 leaves n at 1024.
void CFftPropertiesDialog::OnSpin(int code, int pos)
{
    const int current = SpinPosition(samples_);
    unsigned n = samples_;
    if (code == ui::SB_LINEUP) {
        if (n < fftanalysis::kMaxSamples) n *= 2;
    } else if (code == ui::SB_LINEDOWN) {
        if (n > 2) n /= 2;
    } else if (code == ui::SB_THUMBPOSITION || code == ui::SB_THUMBTRACK) {
        // Only one step at a time; a jump is put back.
        if (pos - current <= 1 && current - pos <= 1 && pos >= 0 && pos <= kLastSpinPosition) n = 2u << pos;
    } else {
        return;
    }
    // Fetches the current sample type for the test below. This also overwrites samples_ from the
    // edit, which is harmless because n was taken before.
    UpdateData(true);
    if (settings.sampleType == fftanalysis::FirstSamples && static_cast<long long>(n) > available_)
        n = fftanalysis::RoundSampleCount(static_cast<unsigned>(available_ > 2 ? available_ : 2));
    // The edit must show the new count before Update() runs, since Update() reads samples_ from
    // it. This also puts the spin back after a refused jump.
    SetSamples(n);
    Update();
}

// Lowers a count that is too large before Update() checks it, instead of letting the click end in
// the error message. The lower bound of 2 keeps a zero or negative point count from turning into a
// huge unsigned number.
void CFftPropertiesDialog::ChooseFirstSamples()
{
    UpdateData(true);
    if (static_cast<long long>(samples_) > available_)
        SetSamples(fftanalysis::RoundSampleCount(static_cast<unsigned>(available_ > 2 ? available_ : 2)));
    Update();
}

void CFftPropertiesDialog::OnOK()
{
    if (!Update()) return;
    ui::CDialog::OnOK();
}

// Saving is tied to the window and not to OK, so settings already read from the controls are kept
// after Cancel too.
void CFftPropertiesDialog::OnDestroy()
{
    WriteProfile();
    ui::CDialog::OnDestroy();
}

// A missing key leaves the field at the value it already has, which serves as the default.
void CFftPropertiesDialog::ReadProfile()
{
    auto get = [](const char* key, int value) { return platform::GetProfileInt(kSection, key, value); };
    logY = get("FftDialogLogYCheck", logY);
    sharedY = get("FftDialogSharedYAxisCheck", sharedY);
    settings.subtractDc = get("FftDialogCompensateMeanValueCheck", settings.subtractDc);
    settings.integrate = get("FftDialogIntegrateResult", settings.integrate);
    logX = get("FftDialogLogXCheck", logX);
    settings.radPerSec = get("FftDialogFrequencyFormat", settings.radPerSec);
    settings.window = get("FftDialogAntiAliasWindowType", settings.window);
    settings.output = get("FftDialogFFTType", settings.output);
    settings.accurate = get("FftDialogFFTMethod", settings.accurate);
    // Values from a profile edited by hand stay inside their choices.
    if (settings.window < 0 || settings.window > 3) settings.window = 0;
    if (settings.output < 0 || settings.output > 2) settings.output = 0;
    // Everything but 1 means Hertz, so a stored 7 becomes 0.
    if (settings.radPerSec != 1) settings.radPerSec = 0;
}

void CFftPropertiesDialog::WriteProfile() const
{
    auto put = [](const char* key, int value) { platform::WriteProfileInt(kSection, key, value); };
    put("FftDialogLogYCheck", logY);
    put("FftDialogSharedYAxisCheck", sharedY);
    put("FftDialogCompensateMeanValueCheck", settings.subtractDc);
    put("FftDialogIntegrateResult", settings.integrate);
    put("FftDialogLogXCheck", logX);
    put("FftDialogFrequencyFormat", settings.radPerSec);
    put("FftDialogAntiAliasWindowType", settings.window);
    put("FftDialogFFTType", settings.output);
    put("FftDialogFFTMethod", settings.accurate);
}
