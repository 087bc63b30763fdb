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

CSampleDialog::CSampleDialog(ui::CWnd* parent) : ui::CDialog(212, parent), omega(kTwoPi * 10.0)
{
    SetCaption("Sample/Frequency");
    SetSize(210, 130);
    Declare(ControlKind::Static, kStatic, "Sample Time (s) :", {8, 10, 80, 20});
    Declare(ControlKind::Edit, kSampleTimeId, "", {84, 8, 150, 20}, ui::WS_TABSTOP);
    Declare(ControlKind::Static, kStatic, "Frequency (Hz) :", {8, 26, 80, 36});
    Declare(ControlKind::Edit, kFrequencyId, "", {84, 24, 150, 36}, ui::WS_TABSTOP);
    Declare(ControlKind::Static, kStatic, "Omega (rad/s) :", {8, 42, 80, 52});
    Declare(ControlKind::Edit, kOmegaId, "", {84, 40, 150, 52}, ui::WS_TABSTOP);
    Declare(ControlKind::GroupBox, kStatic, "Transformation Method", {8, 58, 150, 118});
    const char* names[] = {"&Tustin (Bilinear)", "&Forward Euler", "&Backward Difference", "&Zero Order Hold"};
    for (int i = 0; i < 4; ++i)
        Declare(ControlKind::RadioButton, kTustinId + i, names[i], {14, 68 + 12 * i, 144, 78 + 12 * i},
                i == 0 ? ui::WS_GROUP | ui::WS_TABSTOP : 0);
    Declare(ControlKind::DefPushButton, ui::IDOK, "OK", {156, 8, 204, 22}, ui::WS_GROUP | ui::WS_TABSTOP);
    Declare(ControlKind::PushButton, ui::IDCANCEL, "Cancel", {156, 26, 204, 40}, ui::WS_TABSTOP);
    Declare(ControlKind::PushButton, kHelpId, "Help", {156, 44, 204, 58}, ui::WS_TABSTOP);
    for (int id : {kSampleTimeId, kFrequencyId, kOmegaId})
        OnCommand(id, ui::EN_KILLFOCUS, [this, id] { FollowField(id); });
    OnCommand(kHelpId, ui::BN_CLICKED,
              [] { platform::ShowHelpTopic("LinearSystemEditor.chm", "Editor/Sampling.htm"); });
}

void CSampleDialog::SetTransformMethod(int libraryMethod)
{
    method = libraryMethod >= 0 && libraryMethod < 4 ? kRadioOfMethod[libraryMethod] : kRadioOfMethod[c2dBilinear];
}

int CSampleDialog::GetTransformMethod() const
{
    switch (method) {
    case 0: return c2dBilinear;
    case 1: return c2dForwardDifference;
    case 2: return c2dBackwardDifference;
    case 3: return c2dZeroOrderHold;
    default: return c2dBilinear;
    }
}

bool CSampleDialog::OnInitDialog()
{
    frequency = Reciprocal(sampleTime);
    omega = kTwoPi * frequency;
    ui::CDialog::OnInitDialog();
    ModifyStyleEx(0, ui::WS_EX_TOPMOST);
    return true;
}

void CSampleDialog::DoDataExchange(ui::CDataExchange* dx)
{
    ui::DDX_Text(dx, kSampleTimeId, sampleTime);
    ui::DDX_Text(dx, kFrequencyId, frequency);
    ui::DDX_Text(dx, kOmegaId, omega);
    ui::DDX_Radio(dx, kTustinId, method);
}

void CSampleDialog::FollowField(int id)
{
    if (!UpdateData(true)) return;
    if (id == kFrequencyId) {
        sampleTime = Reciprocal(frequency);
    } else if (id == kSampleTimeId) {
        frequency = Reciprocal(sampleTime);
    } else {
        frequency = omega * kOneOverTwoPi;
        sampleTime = Reciprocal(frequency);
    }
    omega = kTwoPi * frequency;
    UpdateData(false);
}

void CSampleDialog::OnOK()
{
    if (!UpdateData(true)) return;
    // An infinite time would make no discrete system either.
    if (!(sampleTime > 0.0) || !std::isfinite(sampleTime)) {
        platform::MessageBox("SampleTime should be larger than zero", "Korvex Message",
                             platform::MB_OK | platform::MB_ICONERROR);
        return;
    }
    ui::CDialog::OnOK();
}
