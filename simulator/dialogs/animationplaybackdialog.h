#pragma once
// The remote control of a model's real-time replay: play, pause, stop, the
// position (start, end, single samples, slider), the speed and the camera of
// the 3-D views. The replay runs on the model thread and is timed by the
// model's playback clock; this dialog polls the clock with a window timer.
// Every handler and tick takes the global simulation lock (at most 5000 ms)
// and does nothing without it, so the clock is read and set between frames.

#include <cstdint>
#include <string>

#include "platform/ui/dialog.h"

class AnimationPlaybackClock;
class Model;

class CAnimationPlaybackDialog : public ui::CDialog {
public:
    enum : int {
        kTemplateId = 249,
        kUserSpeedId = 1458,
        kSliderId = 1749,
        kPlayId = 1756,
        kPauseId = 1757,
        kStopId = 1758,
        kLeftId = 1759,
        kRightId = 1760,
        kStepBackId = 1761,
        kStepForwardId = 1762,
        kSpeedListId = 1765,
        kNextCameraId = 1766,
        kFrameId = 1767,
        kTimeId = 1768,
        kSpinId = 1774,
        kLoopCameraId = 1795,
    };
    enum PlayState : int { Stopped = 0, Playing = 1, Paused = 2 };
    // The speed list's "User" item.
    static constexpr int kUserSpeedIndex = 7;
    static constexpr std::uintptr_t kTimerId = 1;

    CAnimationPlaybackDialog(Model* model, ui::CWnd* parent = nullptr);

    // The time text of a time in seconds: mode 0 "%g", 1 minutes and
    // seconds (with hundredths), 2 hours, minutes and seconds; -1 chooses
    // by size. The mode used.
    static int FormatPlaybackTime(double seconds, std::string& out, int mode);
    // The timer's work; 0 when the lock or the data exchange failed.
    int OnTimerTick();

    int GetPlayState() const { return playState_; }
    int GetTimerInterval() const { return interval_; }
    double GetUserSpeed() const { return userSpeed_; }

protected:
    bool OnInitDialog() override;
    void OnCancel() override;
    void OnDestroy() override;
    void OnTimer(std::uintptr_t id) override;
    void DoDataExchange(ui::CDataExchange* dx) override;

private:
    // Runs work under the lock with the busy flag set; nothing without the
    // lock or (needsClock) without a clock.
    template <typename Work>
    void Locked(bool needsClock, Work work);
    AnimationPlaybackClock* Clock() const;
    void PostReplay();
    void ShowCurrentSample(int sample);
    void Play();
    void Pause();
    void Stop();
    void Step(int samples);
    void ChooseSpeed();
    void LeaveUserSpeed();
    void OnSpin(int direction);
    void OnSlider(int code, int thumb);
    void Shut();

    Model* model_;
    int playState_ = Stopped;
    int busy_ = 0;
    int interval_ = 250;
    bool timerRuns_ = false;
    int cameraIndex_ = -1;
    double userSpeed_ = 1.0;
    std::string frameText_ = "Nr.";
    std::string timeText_ = "Time.";
    int speedIndex_ = 0;
    int loopCamera_ = 0;
    std::string userSpeedText_ = "1";
};

// The model's one playback dialog (front end's thread): a hidden one is
// replaced, a visible one comes forward, else one is made and shown; only
// while the model is idle (a busy model logs that it is still running).
void ShowAnimationPlaybackDialog(Model& model);
// Closes and deletes the model's playback dialog, if any.
void CloseAnimationPlaybackDialog(const Model& model);
// The model's playback dialog, or null (for tests).
CAnimationPlaybackDialog* FindAnimationPlaybackDialog(const Model& model);
