/*
 * Keeps sample time, frequency and omega consistent while the user edits any one of them. Leaving
 * a field reads all three, derives the other two from the edited one and writes them back. When
 * the dialog opens, the sample time is the source of the others. CSampleDialog adds a radio group,
 * whose index is translated to and from the linear library's method numbers.
 */
#include "simulator/dialogs/sampledialog.h"

#include <cmath>
#include <numbers>

#include "platform/help.h"
#include "platform/messagebox.h"
#include "platform/ui/ddx.h"
#include "platform/ui/uidefs.h"

using ui::ControlKind;

namespace {

constexpr int kStatic = -1;
constexpr double kTwoPi = 2 * std::numbers::pi;
constexpr double kOneOverTwoPi = 0.15915494309189535;

// Radio index of each library number (forward, backward, bilinear, hold).
constexpr int kRadioOfMethod[] = {1, 2, 0, 3};

double Reciprocal(double v) { return v > 0.0 ? 1.0 / v : 0.0; }

}  // namespace

// The initialisers follow the declaration order in the class: omega needs frequency to be set
// already, and frequency is computed from the parameter, not from the member set after it. A time
// of 0.01 gives 100 Hz and an omega of about 628.3.
CSampleTimeDialog::CSampleTimeDialog(int resource, ui::CWnd* parent, double sampleTime)
    : ui::CDialog(resource, parent), frequency(Reciprocal(sampleTime)), sampleTime(sampleTime),
      omega(kTwoPi * frequency)
{
    for (int id : {kSampleTimeId, kFrequencyId, kOmegaId})
        OnCommand(id, ui::EN_KILLFOCUS, [this, id] { FollowField(id); });
}

void CSampleTimeDialog::DeclareSampleFields(int top, int editRight)
{
    const struct {
        int labelId, editId;
        const char* label;
    } rows[] = {{kSampleTimeLabelId, kSampleTimeId, "Sample Time (s) :"},
                {kFrequencyLabelId, kFrequencyId, "Frequency (Hz) :"},
                {kStatic, kOmegaId, "Omega (rad/s) :"}};
    // Each row lies 16 units below the one before, so a top of 8 places the fields at 8, 24 and
    // 40.
    for (const auto& r : rows) {
        Declare(ControlKind::Static, r.labelId, r.label, {8, top + 2, 80, top + 12});
        Declare(ControlKind::Edit, r.editId, "", {84, top, editRight, top + 12}, ui::WS_TABSTOP);
        top += 16;
    }
}

bool CSampleTimeDialog::OnInitDialog()
{
    // Repeated here because the caller may have changed sampleTime since construction, and done
    // before the base call so that the controls receive the new values.
    frequency = Reciprocal(sampleTime);
    omega = kTwoPi * frequency;
    ui::CDialog::OnInitDialog();
    ModifyStyleEx(0, ui::WS_EX_TOPMOST);
    return true;
}

void CSampleTimeDialog::DoDataExchange(ui::CDataExchange* dx)
{
    ui::DDX_Text(dx, kSampleTimeId, sampleTime);
    ui::DDX_Text(dx, kFrequencyId, frequency);
    ui::DDX_Text(dx, kOmegaId, omega);
}

void CSampleTimeDialog::FollowField(int id)
{
    // When a field cannot be read, nothing is derived and the controls are not rewritten.
    if (!UpdateData(true)) return;
    if (id == kFrequencyId) {
        sampleTime = Reciprocal(frequency);
    } else if (id == kSampleTimeId) {
        frequency = Reciprocal(sampleTime);
    } else {
        // An omega of 10 gives a frequency of about 1.592 and a sample time of about 0.628. A zero
        // or negative omega gives a sample time of 0, which SampleTimeAccepted refuses on OK.
        frequency = omega * kOneOverTwoPi;
        sampleTime = Reciprocal(frequency);
    }
    omega = kTwoPi * frequency;
    UpdateData(false);
}

bool CSampleTimeDialog::SampleTimeAccepted() const
{
    // An infinite time would make no samples either.
    if (sampleTime > 0.0 && std::isfinite(sampleTime)) return true;
    platform::MessageBox("SampleTime should be larger than zero", "Korvex Message",
                         platform::MB_OK | platform::MB_ICONERROR);
    return false;
}

CSampleDialog::CSampleDialog(ui::CWnd* parent) : CSampleTimeDialog(212, parent, 0.1)
{
    SetCaption("Sample/Frequency");
    // The fields as wide as the resample dialog's: a 2 pi omega of 15
    // digits shows whole on the desktop too.
    SetSize(220, 125);
    DeclareSampleFields(8, 160);
    Declare(ControlKind::GroupBox, kStatic, "Transformation Method", {8, 58, 160, 118});
    const char* names[] = {"&Tustin (Bilinear)", "&Forward Euler", "&Backward Difference", "&Zero Order Hold"};
    // The ids run on from kTustinId, so the order of the names fixes the index in method that
    // kRadioOfMethod and GetTransformMethod rely on.
    for (int i = 0; i < 4; ++i)
        Declare(ControlKind::RadioButton, kTustinId + i, names[i], {14, 68 + 12 * i, 154, 78 + 12 * i},
                i == 0 ? ui::WS_GROUP | ui::WS_TABSTOP : 0);
    // Each button level with the field beside it.
    Declare(ControlKind::DefPushButton, ui::IDOK, "OK", {166, 7, 214, 21}, ui::WS_GROUP | ui::WS_TABSTOP);
    Declare(ControlKind::PushButton, ui::IDCANCEL, "Cancel", {166, 23, 214, 37}, ui::WS_TABSTOP);
    Declare(ControlKind::PushButton, kHelpId, "Help", {166, 39, 214, 53}, ui::WS_TABSTOP);
    OnCommand(kHelpId, ui::BN_CLICKED,
              [] { platform::ShowHelpTopic("LinearSystemEditor.chm", "Editor/Sampling.htm"); });
}

void CSampleDialog::SetTransformMethod(int libraryMethod)
{
    // The range test guards the table lookup. Library number 0, forward, selects radio 1, while 7
    // falls back to the bilinear button, radio 0.
    method = libraryMethod >= 0 && libraryMethod < 4 ? kRadioOfMethod[libraryMethod] : kRadioOfMethod[c2dBilinear];
}

int CSampleDialog::GetTransformMethod() const
{
    // The inverse of kRadioOfMethod; a change to the radio order must be made in both.
    switch (method) {
    case 0: return c2dBilinear;
    case 1: return c2dForwardDifference;
    case 2: return c2dBackwardDifference;
    case 3: return c2dZeroOrderHold;
    default: return c2dBilinear;
    }
}

void CSampleDialog::DoDataExchange(ui::CDataExchange* dx)
{
    CSampleTimeDialog::DoDataExchange(dx);
    ui::DDX_Radio(dx, kTustinId, method);
}

void CSampleDialog::OnOK()
{
    // The order matters: SampleTimeAccepted tests the member, which holds the typed value only
    // after UpdateData has succeeded.
    if (!UpdateData(true) || !SampleTimeAccepted()) return;
    ui::CDialog::OnOK();
}
