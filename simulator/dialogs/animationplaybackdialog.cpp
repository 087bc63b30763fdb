/*
 * Turns button, slider and speed controls into calls on the model's playback clock, and polls that
 * clock to show its state. Commands run through Locked, which takes the simulation lock and raises
 * busy_; OnTimerTick takes the same lock and writes nothing to the controls while busy_ is set, so
 * an edit in progress is not overwritten. The buttons set playState_ at once and the tick later
 * corrects it from the clock. The dialogs live in a map by model with its own mutex; windows are
 * destroyed outside that mutex.
 */
#include "simulator/dialogs/animationplaybackdialog.h"

#include <atomic>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <mutex>

#include "platform/cnumbers.h"
#include "platform/profile.h"
#include "platform/simulationlock.h"
#include "platform/timers.h"
#include "platform/ui/controls.h"
#include "platform/ui/ddx.h"
#include "platform/ui/rangecontrols.h"
#include "platform/ui/uidefs.h"
#include "simulator/app/simulatorapp.h"
#include "simulator/dialogs/multirundialogsupport.h"
#include "simulator/dialogs/spinstep.h"
#include "simulator/model/model.h"
#include "simulator/model/playbackclock.h"
#include "simulator/plots/plotmanager.h"

using ui::ControlKind;

namespace {

constexpr int kStatic = -1;
constexpr int kSliderRange = 1000;
// The middle of the spin's range 9 to 11, which leaves one step free in either direction.
constexpr int kSpinRest = 10;
// Milliseconds between ticks, so four ticks a second unless the profile says otherwise.
constexpr int kDefaultInterval = 250;
constexpr int kPostTries = 5;
constexpr int kNewestRun = 0;
constexpr char kPlacement[] = "AnimationPlaybackDialog";

struct SpeedItem {
    const char* text;
    double factor;
};
// The order is that of the drop-down list, so an item's index there is its index here. "1x" comes
// first because speedIndex_ starts at 0.
constexpr SpeedItem kSpeeds[] = {{"1x", 1.0}, {"1/8x", 0.125}, {"1/4x", 0.25}, {"1/2x", 0.5},
                                 {"2x", 2.0}, {"4x", 4.0},     {"8x", 8.0}};
constexpr int kSpeedCount = static_cast<int>(sizeof kSpeeds / sizeof kSpeeds[0]);
// "User" is added after these items, so its index must equal their count.
static_assert(kSpeedCount == CAnimationPlaybackDialog::kUserSpeedIndex);

// A tick that arrives while another runs (a message box pumping) returns.
std::atomic<bool> tickRunning{false};

// Exact comparison works because the factors are powers of two, which a double holds without
// rounding. A speed such as 0.3 matches none and counts as "User".
int SpeedIndexOf(double speed)
{
    for (int i = 0; i < kSpeedCount; ++i)
        if (kSpeeds[i].factor == speed) return i;
    return CAnimationPlaybackDialog::kUserSpeedIndex;
}

// Six significant digits, as "%g" gives: 0.1234567 becomes "0.123457".
std::string Lg(double value)
{
    char text[64];
    platform::FormatC(text, sizeof text, "%lg", value);
    return text;
}

// A finite number at the start of the text ("%lg" reading); NaN and
// infinity would stop the clock's arithmetic, so they count as no number.
bool ReadSpeed(const std::string& text, double& value)
{
    char* end = nullptr;
    const double v = platform::ParseDoubleC(text.c_str(), &end);
    // On failure value stays as it was, which OnSpin relies on. Text after the number is ignored,
    // so "2x" reads as 2.
    if (end == text.c_str() || !std::isfinite(v)) return false;
    value = v;
    return true;
}

// The dialogs of the models, by model.
std::mutex dialogsMutex;
// Owns the dialogs. The model pointers serve as keys and are not followed here.
std::map<const Model*, std::unique_ptr<CAnimationPlaybackDialog>> dialogs;

// Moves the dialog out of the map so that the caller can destroy it without holding dialogsMutex,
// which the same thread must not lock twice.
std::unique_ptr<CAnimationPlaybackDialog> TakeDialog(const Model& model)
{
    std::lock_guard<std::mutex> guard(dialogsMutex);
    auto it = dialogs.find(&model);
    if (it == dialogs.end()) return nullptr;
    std::unique_ptr<CAnimationPlaybackDialog> dialog = std::move(it->second);
    dialogs.erase(it);
    return dialog;
}

}  // namespace

CAnimationPlaybackDialog::CAnimationPlaybackDialog(Model* model, ui::CWnd* parent)
    : ui::CDialog(kTemplateId, parent), model_(model)
{
    SetCaption("Korvex Animation Control");
    SetSize(286, 82);
    const struct {
        int id;
        const char* text;
    } buttons[] = {{kStepBackId, "Step B"}, {kLeftId, "Left"},   {kPlayId, "Play"},       {kPauseId, "Pause"},
                   {kStopId, "Stop"},       {kRightId, "Right"}, {kStepForwardId, "Step F"}};
    // Seven buttons, 30 wide, at steps of 32: the first spans 6 to 36, the last 198 to 228, just
    // short of "Next Camera" at 230.
    int x = 6;
    for (const auto& b : buttons) {
        Declare(ControlKind::PushButton, b.id, b.text, {x, 6, x + 30, 20}, ui::WS_TABSTOP);
        x += 32;
    }
    // Wide enough for its text, beside the row of the others.
    Declare(ControlKind::PushButton, kNextCameraId, "Next Camera", {230, 6, 280, 20}, ui::WS_TABSTOP);
    Declare(ControlKind::Slider, kSliderId, "", {6, 26, 280, 40}, ui::WS_TABSTOP);
    // The starting texts "Nr." and "Time." stay until a tick finds a clock.
    Declare(ControlKind::Static, kFrameId, frameText_, {6, 46, 70, 56});
    Declare(ControlKind::Static, kTimeId, timeText_, {76, 46, 280, 56});
    Declare(ControlKind::Static, kStatic, "Speed", {6, 64, 30, 74});
    Declare(ControlKind::ComboBox, kSpeedListId, "", {32, 62, 82, 120}, ui::CBS_DROPDOWNLIST | ui::WS_TABSTOP);
    Declare(ControlKind::Edit, kUserSpeedId, userSpeedText_, {88, 62, 130, 74}, ui::WS_TABSTOP);
    Declare(ControlKind::Spin, kSpinId, "", {130, 62, 140, 74}, ui::UDS_ALIGNRIGHT);
    Declare(ControlKind::CheckBox, kLoopCameraId, "Loop Camera", {150, 63, 230, 73}, ui::WS_TABSTOP);

    OnCommand(kPlayId, ui::BN_CLICKED, [this] { Play(); });
    OnCommand(kPauseId, ui::BN_CLICKED, [this] { Pause(); });
    OnCommand(kStopId, ui::BN_CLICKED, [this] { Stop(); });
    OnCommand(kLeftId, ui::BN_CLICKED, [this] { Locked(true, [this] { Clock()->SetPosition(0.0); }); });
    OnCommand(kRightId, ui::BN_CLICKED, [this] { Locked(true, [this] { Clock()->SetPosition(1.0); }); });
    OnCommand(kStepBackId, ui::BN_CLICKED, [this] { Step(-1); });
    OnCommand(kStepForwardId, ui::BN_CLICKED, [this] { Step(1); });
    OnCommand(kNextCameraId, ui::BN_CLICKED,
              [this] { Locked(false, [this] { model_->D3DPlotNextCamera(cameraIndex_); }); });
    OnCommand(kSpeedListId, ui::CBN_DROPDOWN, [this] { busy_ = 1; });
    OnCommand(kSpeedListId, ui::CBN_SELCHANGE, [this] { ChooseSpeed(); });
    // While the field has the focus busy_ stays raised, so a tick cannot replace half-typed text.
    OnCommand(kUserSpeedId, ui::EN_SETFOCUS, [this] { busy_ = 1; });
    OnCommand(kUserSpeedId, ui::EN_KILLFOCUS, [this] { LeaveUserSpeed(); });
    // Slider and spin share this handler and are told apart by control id. Of the spin's codes
    // only SB_THUMBPOSITION counts as a step.
    OnScroll([this](int code, int pos, ui::CWnd* control) {
        if (!control) return;
        if (control->GetDlgCtrlID() == kSliderId) OnSlider(code, pos);
        if (control->GetDlgCtrlID() == kSpinId && code == ui::SB_THUMBPOSITION) OnSpin(pos);
    });
}

template <typename Work>
void CAnimationPlaybackDialog::Locked(bool needsClock, Work work)
{
    platform::SingleLock lock(GlobalSimulationMutex());
    if (!lock.Lock(kCommandLockWaitMs)) return;
    if (needsClock && !Clock()) return;
    // The old value is put back rather than cleared: if the speed field has the focus and the spin
    // is clicked, busy_ must still be 1 afterwards.
    const int wasBusy = busy_;
    busy_ = 1;
    work();
    busy_ = wasBusy;
}

// May be null. Work run with needsClock set can use the result unchecked, since Locked has tested
// it under the same lock.
AnimationPlaybackClock* CAnimationPlaybackDialog::Clock() const { return model_->GetPlaybackClock(); }

// Waits 100 ms before each try but the first, so at most 400 ms, with the simulation lock held by
// Play or Pause. If all five tries fail nothing is reported; the next tick that finds the clock
// not playing sets the state back to Stopped.
void CAnimationPlaybackDialog::PostReplay()
{
    for (int i = 0; i < kPostTries; ++i) {
        if (i > 0) platform::Sleep(100);
        if (model_->Post(RealTimeReplayMessage)) return;
    }
}

void CAnimationPlaybackDialog::ShowCurrentSample(int sample)
{
    // A running replay shows its own frames, so a sample is drawn from here only while it is
    // stopped or paused.
    if (playState_ == Playing) return;
    if (PlotManager* plots = model_->GetBoundPlotManager()) plots->ReplayPoint(kNewestRun, sample);
}

// ---- Opening, closing ----

bool CAnimationPlaybackDialog::OnInitDialog()
{
    ui::CDialog::OnInitDialog();
    // No icon pictures are drawn for the buttons: they keep their texts.
    if (auto* slider = Control<ui::CSliderCtrl>(kSliderId)) {
        slider->SetRange(0, kSliderRange);
        slider->SetPos(0);
    }
    if (auto* spin = Control<ui::CSpinButtonCtrl>(kSpinId)) {
        spin->SetBuddy(GetDlgItem(kUserSpeedId));
        spin->SetRange(9, 11);
        spin->SetPos(kSpinRest);
    }
    if (auto* list = Control<ui::CComboBox>(kSpeedListId)) {
        for (const SpeedItem& item : kSpeeds) list->AddString(item.text);
        list->AddString("User");
        list->SetCurSel(speedIndex_);
    }
    interval_ = platform::GetProfileInt("GenSimProps", "AnimationPlaybackDialogInterval", kDefaultInterval);
    // Zero or a negative number would make no usable interval: cast to unsigned, -1 becomes
    // 4294967295.
    if (interval_ <= 0) interval_ = kDefaultInterval;
    {
        // A replay may already be running when the dialog opens. The inner block ends the lock
        // before OnTimerTick takes its own.
        platform::SingleLock lock(GlobalSimulationMutex());
        if (lock.Lock(kCommandLockWaitMs)) playState_ = Clock() && Clock()->IsPlaying() ? Playing : Stopped;
    }
    RestoreDialogPlacement(*this, kPlacement);
    // One tick by hand fills the controls now instead of one interval later.
    OnTimerTick();
    timerRuns_ = SetTimer(kTimerId, static_cast<unsigned>(interval_));
    return true;
}

void CAnimationPlaybackDialog::Shut()
{
    // Stopped once only: a hidden dialog destroyed later must not stop a
    // run started in the meantime.
    if (playState_ == Playing) model_->StopSimulation();
    // OnCancel and OnDestroy both come here. With the state and timerRuns_ cleared, the second
    // call finds nothing to do. A paused replay needs no stop, as Pause has already stopped the
    // simulation.
    playState_ = Stopped;
    if (timerRuns_) KillTimer(kTimerId);
    timerRuns_ = false;
}

void CAnimationPlaybackDialog::OnCancel()
{
    Shut();
    // Hidden, not destroyed: the model replaces a hidden dialog.
    EndDialog(ui::IDCANCEL);
}

void CAnimationPlaybackDialog::OnDestroy()
{
    Shut();
    // Stored before the base class handles the destruction, while the window still has a position
    // to read.
    StoreDialogPlacement(*this, kPlacement);
    ui::CDialog::OnDestroy();
}

// ---- The timer ----

void CAnimationPlaybackDialog::OnTimer(std::uintptr_t id)
{
    if (id == kTimerId) OnTimerTick();
}

// The tick reads the controls into these members, changes some, and writes them back.
// userSpeedText_ is changed by nothing else here, so the typed text passes through a tick as it
// is.
void CAnimationPlaybackDialog::DoDataExchange(ui::CDataExchange* dx)
{
    ui::DDX_Text(dx, kFrameId, frameText_);
    ui::DDX_Text(dx, kTimeId, timeText_);
    ui::DDX_CBIndex(dx, kSpeedListId, speedIndex_);
    ui::DDX_Check(dx, kLoopCameraId, loopCamera_);
    ui::DDX_Text(dx, kUserSpeedId, userSpeedText_);
}

int CAnimationPlaybackDialog::OnTimerTick()
{
    if (tickRunning.exchange(true)) return 1;
    // Made only after the exchange succeeded, so a refused tick cannot clear the running one's
    // flag. It is declared before the lock and so destroyed after it: the lock goes first, then
    // the flag.
    struct Release {
        ~Release() { tickRunning = false; }
    } release;
    platform::SingleLock lock(GlobalSimulationMutex());
    if (!lock.Lock(kCommandLockWaitMs)) return 0;
    if (!UpdateData(true)) return 0;
    AnimationPlaybackClock* clock = Clock();
    // Tested after the read, so the members follow the controls even while busy, but nothing is
    // written back. This counts as success.
    if (busy_ || !clock) return 1;

    // A clock that has stopped turns Playing into Stopped but leaves Paused alone, since IsPlaying
    // cannot tell a pause from the end.
    if (clock->IsPlaying())
        playState_ = Playing;
    else if (playState_ == Playing)
        playState_ = Stopped;
    EnableDlgItem(kPlayId, playState_ == Stopped);
    EnableDlgItem(kPauseId, playState_ != Stopped);
    EnableDlgItem(kStopId, playState_ != Stopped);
    EnableDlgItem(kStepBackId, playState_ != Playing);
    EnableDlgItem(kStepForwardId, playState_ != Playing);
    EnableDlgItem(kLeftId, true);
    EnableDlgItem(kRightId, true);

    // "User" is kept even if the speed equals a listed one; otherwise choosing it at speed 2 would
    // jump back to "2x" on the next tick. In the other direction, an unlisted speed switches the
    // list to "User".
    const bool user = speedIndex_ == kUserSpeedIndex;
    if (user)
        userSpeed_ = clock->GetSpeed();
    else
        speedIndex_ = SpeedIndexOf(clock->GetSpeed());
    ShowDlgItem(kUserSpeedId, user);
    ShowDlgItem(kSpinId, user);

    // The fraction of the run is cut to whole thousandths: 0.4567 puts the slider at 456.
    const int position = static_cast<int>(clock->Advance() * kSliderRange);
    if (auto* slider = Control<ui::CSliderCtrl>(kSliderId))
        if (slider->GetPos() != position) slider->SetPos(position);

    double now = 0.0;
    int sample = 0;
    clock->AdvanceTime(now, sample);
    std::string endText, nowText;
    // The end time chooses the mode and the current time follows it, so both have the same form: 5
    // s of 90 s reads "00:00:05 / 00:01:30".
    const int mode = FormatPlaybackTime(clock->GetLastTime(), endText, -1);
    FormatPlaybackTime(now, nowText, mode);
    timeText_ = nowText + " / " + endText;
    frameText_ = std::to_string(sample);

    if (loopCamera_ && clock->TakeRestart()) model_->D3DPlotNextCamera(cameraIndex_);
    UpdateData(false);
    return 1;
}

int CAnimationPlaybackDialog::FormatPlaybackTime(double t, std::string& out, int mode)
{
    // Kept in doubles: a huge or non-finite time has no integer part.
    const double whole = std::floor(t);
    const double fraction = t - whole;
    // By size, 0.25 gets mode 0 and reads "0.25", 7.5 gets mode 1 and reads "00:07.50", 75 gets
    // mode 2 and reads "00:01:15". Exactly 0 gets mode 1.
    if (mode < 0 || mode > 2) mode = std::fabs(whole) >= 10 ? 2 : (std::fabs(whole) >= 1 || t == 0 ? 1 : 0);
    char text[64];
    if (mode == 0 || !std::isfinite(whole)) {
        platform::FormatC(text, sizeof text, "%g", t);
        out = text;
        return mode;
    }
    // The clock time of a day that starts at midnight plus whole seconds.
    double day = std::fmod(whole, 86400.0);
    if (day < 0) day += 86400.0;
    const int s = static_cast<int>(day);
    if (mode == 2) {
        std::snprintf(text, sizeof text, "%02d:%02d:%02d", s / 3600, s / 60 % 60, s % 60);
    } else {
        // Cut, not rounded, and left out when zero: 3.004 reads "00:03". Mode 1 has no hours, so
        // 3700 reads "01:40".
        const int hundredths = static_cast<int>(fraction * 100.0);
        if (hundredths > 0)
            std::snprintf(text, sizeof text, "%02d:%02d.%02d", s / 60 % 60, s % 60, hundredths);
        else
            std::snprintf(text, sizeof text, "%02d:%02d", s / 60 % 60, s % 60);
    }
    out = text;
    return mode;
}

// ---- The buttons ----

void CAnimationPlaybackDialog::Play()
{
    Locked(false, [this] {
        playState_ = Playing;
        PostReplay();
    });
}

void CAnimationPlaybackDialog::Pause()
{
    Locked(false, [this] {
        // A second press resumes by posting the replay again. Unlike Stop, a pause leaves the
        // clock's position alone.
        if (playState_ == Paused) {
            playState_ = Playing;
            PostReplay();
        } else {
            playState_ = Paused;
            model_->StopSimulation();
        }
    });
}

void CAnimationPlaybackDialog::Stop()
{
    Locked(false, [this] {
        // Only a running replay is stopped and set back to the start; from Paused just the state
        // changes.
        if (playState_ == Playing) {
            model_->StopSimulation();
            if (AnimationPlaybackClock* clock = Clock()) clock->SetPosition(0.0);
        }
        playState_ = Stopped;
    });
}

void CAnimationPlaybackDialog::Step(int samples)
{
    Locked(true, [this, samples] { ShowCurrentSample(Clock()->StepSamples(samples)); });
}

// ---- The speed ----

void CAnimationPlaybackDialog::ChooseSpeed()
{
    Locked(true, [this] {
        // The selection must be read here, as speedIndex_ still holds the value of the last
        // exchange.
        UpdateData(true);
        AnimationPlaybackClock* clock = Clock();
        if (speedIndex_ >= 0 && speedIndex_ < kSpeedCount) {
            clock->SetSpeed(kSpeeds[speedIndex_].factor);
        } else if (speedIndex_ == kUserSpeedIndex) {
            // The field starts from the clock's present speed, so going from "4x" to "User" shows
            // "4" and changes nothing yet. The next tick makes the field visible.
            userSpeed_ = clock->GetSpeed();
            SetDlgItemText(kUserSpeedId, Lg(userSpeed_));
        }
    });
    // Locked has put back the 1 set when the list dropped down. Clearing it here, even when the
    // lock was not had, lets the ticks write again.
    busy_ = 0;
}

void CAnimationPlaybackDialog::LeaveUserSpeed()
{
    Locked(true, [this] {
        double value = 0.0;
        // Unreadable text leaves the clock's speed as it is.
        if (!ReadSpeed(GetDlgItemText(kUserSpeedId), value)) return;
        userSpeed_ = value;
        Clock()->SetSpeed(value);
    });
    busy_ = 0;
}

void CAnimationPlaybackDialog::OnSpin(int direction)
{
    Locked(true, [this, direction] {
        // Steps from what is typed, even if not yet applied; with unreadable text, from the last
        // userSpeed_.
        ReadSpeed(GetDlgItemText(kUserSpeedId), userSpeed_);
        int d = direction;
        if (!SpinStepDouble(&userSpeed_, &d, GetDlgItem(kSpinId), -DBL_MAX, DBL_MAX, 0.001, 100.0)) return;
        SetDlgItemText(kUserSpeedId, Lg(userSpeed_));
        Clock()->SetSpeed(userSpeed_);
    });
}

// ---- The slider ----

void CAnimationPlaybackDialog::OnSlider(int code, int thumb)
{
    auto* slider = Control<ui::CSliderCtrl>(kSliderId);
    if (!slider) return;
    // Line, page and end moves stop at 999, while the thumb can reach 1000. A page down from 899
    // gives 999, and from 950 also 999.
    const int last = kSliderRange - 1;
    int pos = slider->GetPos();
    switch (code) {
    case ui::SB_LINEUP: pos = pos > 0 ? pos - 1 : 0; break;
    case ui::SB_LINEDOWN: if (pos < last) ++pos; break;
    case ui::SB_PAGEUP: pos = pos >= 100 ? pos - 100 : 0; break;
    case ui::SB_PAGEDOWN: pos = pos < last - 99 ? pos + 100 : (pos < last ? last : pos); break;
    case ui::SB_TOP: pos = 0; break;
    case ui::SB_BOTTOM: pos = last; break;
    case ui::SB_THUMBTRACK:
    case ui::SB_THUMBPOSITION: pos = thumb; break;
    default: break;
    }
    slider->SetPos(pos);  // held within 0 to 1000
    // Reads the position back from the slider to get the limited value: 250 sets the clock to
    // 0.25. The index is asked for after the position is set, so it names the new sample.
    Locked(true, [this, slider] {
        AnimationPlaybackClock* clock = Clock();
        clock->SetPosition(slider->GetPos() * 0.001);
        ShowCurrentSample(clock->GetIndex());
    });
}

// ---- The model's dialog ----

void ShowAnimationPlaybackDialog(Model& model)
{
    platform::SingleLock lock(GlobalSimulationMutex());
    if (!model.LockIdleOrReport(lock)) return;
    std::unique_ptr<CAnimationPlaybackDialog> old;
    {
        std::lock_guard<std::mutex> guard(dialogsMutex);
        auto it = dialogs.find(&model);
        if (it != dialogs.end()) {
            CAnimationPlaybackDialog* dialog = it->second.get();
            if (dialog->HasWindow() && dialog->IsWindowVisible()) {
                dialog->SetFocus();
                return;
            }
            old = std::move(it->second);
            dialogs.erase(it);
        }
    }
    // Destroyed before the new dialog is created: the old one's OnDestroy stores the placement
    // that the new one's OnInitDialog restores.
    if (old) old->DestroyWindow();
    old.reset();
    auto dialog = std::make_unique<CAnimationPlaybackDialog>(&model);
    // A dialog whose window could not be made never enters the map and is deleted on return.
    if (!dialog->Create()) return;
    std::lock_guard<std::mutex> guard(dialogsMutex);
    dialogs[&model] = std::move(dialog);
}

void CloseAnimationPlaybackDialog(const Model& model)
{
    // Taken out first, so FindAnimationPlaybackDialog no longer returns it while its window is
    // being destroyed.
    std::unique_ptr<CAnimationPlaybackDialog> dialog = TakeDialog(model);
    if (dialog) dialog->DestroyWindow();
}

CAnimationPlaybackDialog* FindAnimationPlaybackDialog(const Model& model)
{
    std::lock_guard<std::mutex> guard(dialogsMutex);
    auto it = dialogs.find(&model);
    // The map keeps ownership; the pointer is good until the dialog is replaced or closed.
    return it == dialogs.end() ? nullptr : it->second.get();
}
