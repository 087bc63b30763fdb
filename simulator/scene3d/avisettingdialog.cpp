/*
 * Builds the two dialogs shown before an AVI recording and works out the estimate of frames, file
 * size and playing time in the first. The constructors declare the controls and attach the
 * handlers, OnInitDialog finishes what needs existing controls, and DoDataExchange copies values
 * between controls and members in both directions. The members are therefore the dialogs' shared
 * state: callers fill them before DoModal and read them after OK. In the settings dialog most
 * clicks lead to UpdateInfo, which reads all controls, adjusts the members and writes everything
 * back.
 */
#include "simulator/scene3d/avisettingdialog.h"

#include <cmath>
#include <cstdio>

#include "simulator/app/simulatorapp.h"
#include "platform/ui/commondialogs.h"
#include "platform/ui/ddx.h"
#include "platform/ui/rangecontrols.h"
#include "platform/ui/uidefs.h"

using ui::ControlKind;

namespace {

// The id of labels and frames that no code here looks up again.
constexpr int kStatic = -1;

// Truncation toward zero that stays defined for any double.
long long Truncate(double v)
{
    // NaN is the one value unequal to itself. Converting NaN or a number outside the range of long
    // long is undefined in C++, so both limits lie just inside that range, which ends near
    // 9.22e18.
    if (!(v == v)) return 0;
    if (v >= 9.2e18) return 9200000000000000000LL;
    if (v <= -9.2e18) return -9200000000000000000LL;
    return static_cast<long long>(v);
}

// The table's order follows the size radio buttons from the third one on, since UpdateInfo reads
// kPresets[sizeChoice - 2]. A new preset needs its button at the same place.
struct Preset {
    int rate, width, height;
};
// PAL, DV-PAL, NTSC, DV-NTSC.
constexpr Preset kPresets[4] = {{25, 768, 576}, {25, 720, 576}, {30, 640, 480}, {30, 720, 480}};

}  // namespace

// Gives an empty text when a size or the sample count is unknown (-1), or when the rate, speed-up
// or duration would make the divisions meaningless.
std::string AviSettingsInfo(int samples, double duration, int allFrames, int depthChoice, int width, int height,
                            int frameRate, double speedUp)
{
    if (samples == -1 || width == -1 || height == -1) return {};
    if (frameRate < 1 || !(speedUp > 0.0) || !std::isfinite(speedUp) || !std::isfinite(duration)) return {};
    // At 4 bits two pixels share a byte, hence 0.5. Row padding and file headers are not counted.
    const double bytesPerPixel = depthChoice == 0 ? 0.5 : depthChoice == 1 ? 1 : depthChoice == 2 ? 2 : 4;
    const long long frameBytes = Truncate(double(width) * double(height) * bytesPerPixel);
    long long frames = 0, fileKb = 0;
    double movieSeconds = 0;
    if (allFrames) {
        // 1000 samples of 768x576 at 16 bits take 884736 bytes each, so 864000 Kb in all, and play
        // for 40 seconds at 25 frames per second.
        frames = samples;
        fileKb = Truncate(double(frameBytes) * samples / 1024.0);
        movieSeconds = double(samples) / frameRate;
    } else {
        // A run of 100 seconds at speed-up 10 and 25 frames per second makes 250 frames and a
        // movie of 10 seconds, however many samples were recorded.
        frames = Truncate(frameRate * duration / speedUp);
        fileKb = Truncate(frameRate * duration * double(frameBytes) / (speedUp * 1024.0));
        movieSeconds = duration / speedUp;
    }
    char text[512];
    // The compressed size is a flat thirteenth of the uncompressed one; it does not depend on the
    // compressor or quality chosen later.
    std::snprintf(text, sizeof text,
                  "Number of Frames in movie : %lld\n"
                  "Uncompressed Frame Size = %lldKb\n"
                  "Uncompressed AVI-file size = %lldKb\t(Compressed about %lldKb)\n"
                  "Resulting movie time: %g seconds\n",
                  frames, Truncate(double(frameBytes) * 0.001), fileKb, fileKb / 13, movieSeconds);
    return text;
}

CAVISettingDialog::CAVISettingDialog(ui::CWnd* parent) : ui::CDialog(169, parent)
{
    SetCaption("AVI file options");
    SetSize(290, 258);
    Declare(ControlKind::Static, kStatic, "Filename:", {8, 10, 50, 20});
    Declare(ControlKind::Edit, kFileNameId, "", {52, 8, 230, 20}, ui::WS_TABSTOP);
    Declare(ControlKind::PushButton, kBrowseId, "&Browse", {236, 7, 282, 21}, ui::WS_TABSTOP);

    Declare(ControlKind::GroupBox, kStatic, "Color Depth", {8, 26, 140, 88});
    const char* depths[] = {"&4 bits (16 Colors)", "&8 bits (256 Colors)", "&16 bits (65536 Colors)",
                            "&32 bits (True Color)"};
    // The ids must be consecutive and in this order, because DoDataExchange turns the checked
    // button into the index 0 to 3. A radio group runs from one WS_GROUP control to the next, so
    // only the first button carries that style.
    for (int i = 0; i < 4; ++i)
        Declare(ControlKind::RadioButton, kDepth4Id + i, depths[i], {14, 38 + 12 * i, 136, 48 + 12 * i},
                i == 0 ? ui::WS_GROUP | ui::WS_TABSTOP : 0);

    Declare(ControlKind::GroupBox, kStatic, "Frame Selection", {148, 26, 282, 62});
    Declare(ControlKind::RadioButton, kRealTimeId, "&Real Time", {154, 38, 276, 48}, ui::WS_GROUP | ui::WS_TABSTOP);
    Declare(ControlKind::RadioButton, kAllFramesId, "Write all &Frames", {154, 50, 276, 60});
    Declare(ControlKind::Static, kSpeedUpLabelId, "Sp&eed Up Factor:", {148, 70, 214, 80});
    // WS_GROUP here ends the frame selection group before it.
    Declare(ControlKind::Edit, kSpeedUpId, "", {216, 68, 282, 80}, ui::WS_TABSTOP | ui::WS_GROUP);

    Declare(ControlKind::GroupBox, kStatic, "Video Format", {8, 94, 140, 182});
    const char* sizes[] = {"Current &Window Size",      "&User Defined",          "&PAL (768x576, 25fps)",
                           "&DV-PAL (720x576, 25fps)", "&NTSC (640x480, 30fps)", "D&V-NTSC (720x480, 30fps)"};
    // The button's place is the value of sizeChoice: 0 current size, 1 user defined, 2 to 5 the
    // presets.
    for (int i = 0; i < 6; ++i)
        Declare(ControlKind::RadioButton, kCurrentSizeId + i, sizes[i], {14, 106 + 12 * i, 136, 116 + 12 * i},
                i == 0 ? ui::WS_GROUP | ui::WS_TABSTOP : 0);

    // With UDS_SETBUDDYINT the spin control writes its number into the edit field that
    // OnInitDialog makes its buddy.
    const std::uint32_t spin = ui::UDS_SETBUDDYINT | ui::UDS_ALIGNRIGHT | ui::UDS_ARROWKEYS;
    const struct {
        int label, edit, spinId;
        const char* text;
    } rows[] = {{kFrameRateLabelId, kFrameRateId, kFrameRateSpinId, "Fra&meRate:"},
                {kWidthLabelId, kWidthId, kWidthSpinId, "W&idth:"},
                {kHeightLabelId, kHeightId, kHeightSpinId, "Hei&ght:"}};
    int top = 100;
    for (const auto& r : rows) {
        Declare(ControlKind::Static, r.label, r.text, {148, top + 2, 200, top + 12});
        Declare(ControlKind::Edit, r.edit, "", {202, top, 262, top + 12}, ui::WS_TABSTOP | ui::WS_GROUP);
        Declare(ControlKind::Spin, r.spinId, "", {262, top, 272, top + 12}, spin);
        top += 18;
    }

    Declare(ControlKind::Static, kInfoId, "", {8, 188, 282, 228}, ui::SS_SUNKEN);
    Declare(ControlKind::DefPushButton, ui::IDOK, "Create &Avi", {120, 236, 170, 250}, ui::WS_TABSTOP);
    Declare(ControlKind::PushButton, ui::IDCANCEL, "&Cancel", {176, 236, 226, 250}, ui::WS_TABSTOP);
    Declare(ControlKind::PushButton, kHelpId, "&Help", {232, 236, 282, 250}, ui::WS_TABSTOP);

    OnCommand(kBrowseId, ui::BN_CLICKED, [this] { Browse(); });
    OnCommand(kHelpId, ui::BN_CLICKED,
              [] { ShowHelpTopic(MyCString("3DAnimation/3DAnimationAviFiles.htm"), 2); });
    // These loops also rely on each group's ids being consecutive.
    for (int id = kDepth4Id; id <= kDepth32Id; ++id) OnCommand(id, ui::BN_CLICKED, [this] { UpdateInfo(); });
    for (int id : {kRealTimeId, kAllFramesId}) OnCommand(id, ui::BN_CLICKED, [this] { UpdateInfo(); });
    for (int id = kCurrentSizeId; id <= kDvNtscId; ++id) OnCommand(id, ui::BN_CLICKED, [this] { UpdateInfo(); });
    // The estimate follows when an edit field gets the focus, not at each keystroke, where the
    // range checks would meet half-typed numbers.
    for (int id : {kHeightId, kWidthId, kSpeedUpId, kFrameRateId})
        OnCommand(id, ui::EN_SETFOCUS, [this] { UpdateInfo(); });
}

bool CAVISettingDialog::OnInitDialog()
{
    // The base class comes first; the code below needs the controls to exist.
    ui::CDialog::OnInitDialog();
    const struct {
        int spin, edit, lower, upper;
    } spins[] = {{kFrameRateSpinId, kFrameRateId, kMinFrameRate, 60},
                 {kWidthSpinId, kWidthId, 0, 10000},
                 {kHeightSpinId, kHeightId, 0, 10000}};
    for (const auto& s : spins)
        if (auto* control = Control<ui::CSpinButtonCtrl>(s.spin)) {
            control->SetBuddy(GetDlgItem(s.edit));
            // This range limits the arrows only. A typed number is checked in DoDataExchange,
            // where the frame rate may go up to kMaxFrameRate.
            control->SetRange(s.lower, s.upper);
        }
    // Only the proposed depth and lower ones can be chosen.
    for (int choice = colorDepth + 1; choice <= 3; ++choice) EnableDlgItem(kDepth4Id + choice, false);
    // Writes the first estimate and enables the fields that suit the initial choices.
    UpdateInfo();
    return true;
}

void CAVISettingDialog::DoDataExchange(ui::CDataExchange* dx)
{
    ui::DDX_Text(dx, kFileNameId, fileName);
    ui::DDX_Text(dx, kInfoId, info);
    ui::DDX_Radio(dx, kRealTimeId, frameSelection);
    ui::DDX_Radio(dx, kDepth4Id, colorDepth);
    ui::DDX_Text(dx, kFrameRateId, frameRate);
    ui::DDV_MinMaxInt(dx, frameRate, kMinFrameRate, kMaxFrameRate);
    ui::DDX_Text(dx, kSpeedUpId, speedUp);
    // This check lets 0 through, though the speed-up is a divisor, so the test after it refuses 0.
    // That test runs only when reading the controls and when nothing failed before, so one mistake
    // gives one message.
    ui::DDV_MinMaxDouble(dx, speedUp, 0.0, 1e308);
    if (dx->m_bSaveAndValidate && !dx->Failed() && !(speedUp > 0.0))
        dx->Fail("Please enter a number larger than 0.");
    ui::DDX_Text(dx, kWidthId, width);
    ui::DDV_MinMaxInt(dx, width, 0, 10000);
    ui::DDX_Text(dx, kHeightId, height);
    ui::DDV_MinMaxInt(dx, height, 0, 10000);
    ui::DDX_Radio(dx, kCurrentSizeId, sizeChoice);
}

void CAVISettingDialog::EnableSizeControls(bool size, bool rate)
{
    // Labels and spin controls switch together with their fields. Size and rate are separate
    // because the current window size still leaves the rate free.
    for (int id : {kWidthId, kWidthLabelId, kWidthSpinId, kHeightId, kHeightLabelId, kHeightSpinId})
        EnableDlgItem(id, size);
    for (int id : {kFrameRateId, kFrameRateLabelId, kFrameRateSpinId}) EnableDlgItem(id, rate);
}

void CAVISettingDialog::UpdateInfo()
{
    UpdateData(true);
    const bool realTime = frameSelection == 0;
    // The speed-up has no effect when every sample becomes a frame.
    EnableDlgItem(kSpeedUpId, realTime);
    EnableDlgItem(kSpeedUpLabelId, realTime);
    // Cleared first, so that no old estimate stays when the values below are unknown.
    info.clear();
    if (samples != -1 && width != -1 && height != -1) {
        if (sizeChoice == 0) {
            // The window's own size replaces whatever was typed; the fields are disabled to match.
            width = currentWidth;
            height = currentHeight;
            EnableSizeControls(false, true);
        } else if (sizeChoice == 1) {
            EnableSizeControls(true, true);
        } else if (sizeChoice >= 2 && sizeChoice <= 5) {
            // Choice 4 takes kPresets[2], 640x480 at 30 frames per second. A preset fixes the rate
            // as well, so all three fields are disabled.
            const Preset& p = kPresets[sizeChoice - 2];
            frameRate = p.rate;
            width = p.width;
            height = p.height;
            EnableSizeControls(false, false);
        }
        info = AviSettingsInfo(samples, duration, frameSelection, colorDepth, width, height, frameRate, speedUp);
    }
    // Brings the new estimate and any size or rate set above into the controls.
    UpdateData(false);
}

void CAVISettingDialog::Browse()
{
    // The other fields are read first, because UpdateData(false) at the end rewrites every control
    // from the members and would undo edits not yet read.
    UpdateData(true);
    ui::CFileDialog chooser(false, "avi", fileName, ui::OFN_HIDEREADONLY | ui::OFN_OVERWRITEPROMPT,
                            "Avi Files (*.Avi)|*.avi|All Files (*.*)|*.*||");
    if (chooser.DoModal() != ui::IDOK) return;
    fileName = chooser.GetPathName();
    UpdateData(false);
}

CAviCompressionDialog::CAviCompressionDialog(ui::CWnd* parent) : ui::CDialog(0, parent)
{
    SetCaption("Video Compression");
    SetSize(200, 76);
    Declare(ControlKind::GroupBox, kStatic, "Compressor", {8, 6, 136, 52});
    // The order of the two buttons sets `compression`, 0 for full frames and 1 for Motion JPEG,
    // which AviRecorder::OpenFile compares with.
    Declare(ControlKind::RadioButton, kUncompressedId, "&Full Frames (Uncompressed)", {14, 18, 132, 28},
            ui::WS_GROUP | ui::WS_TABSTOP);
    Declare(ControlKind::RadioButton, kMotionJpegId, "&Motion JPEG", {14, 30, 132, 40});
    Declare(ControlKind::Static, kQualityLabelId, "&Quality:", {14, 58, 50, 68});
    Declare(ControlKind::Edit, kQualityId, "", {52, 56, 84, 68}, ui::WS_TABSTOP | ui::WS_GROUP);
    Declare(ControlKind::DefPushButton, ui::IDOK, "OK", {144, 8, 192, 22}, ui::WS_TABSTOP);
    Declare(ControlKind::PushButton, ui::IDCANCEL, "Cancel", {144, 26, 192, 40}, ui::WS_TABSTOP);
    for (int id : {kUncompressedId, kMotionJpegId}) OnCommand(id, ui::BN_CLICKED, [this] { EnableQuality(); });
}

bool CAviCompressionDialog::OnInitDialog()
{
    ui::CDialog::OnInitDialog();
    // Must follow the base class call, as it reads the radio button that the first data exchange
    // has set.
    EnableQuality();
    return true;
}

void CAviCompressionDialog::DoDataExchange(ui::CDataExchange* dx)
{
    ui::DDX_Radio(dx, kUncompressedId, compression);
    ui::DDX_Text(dx, kQualityId, quality);
    // Checked for either compressor, so the caller has to supply a quality from 1 to 100 even for
    // full frames.
    ui::DDV_MinMaxInt(dx, quality, 1, 100);
}

void CAviCompressionDialog::EnableQuality()
{
    // Asks the button itself, because a click here runs no data exchange and `compression` still
    // holds the earlier choice.
    const bool jpeg = IsDlgButtonChecked(kMotionJpegId) != 0;
    EnableDlgItem(kQualityId, jpeg);
    EnableDlgItem(kQualityLabelId, jpeg);
}
