// Model: the progress indicator drawn into the completion window while a
// run goes on (bar, remaining time, and a joke when the estimate is long).

#include <atomic>

#include "kernel/simulator.h"
#include "platform/cnumbers.h"
#include "platform/crand.h"
#include "platform/draw/windowsurface.h"
#include "platform/timers.h"
#include "simulator/app/simulatorapp.h"
#include "simulator/model/enginefacade.h"
#include "simulator/model/model.h"
#include "simulator/model/progressbar.h"
#include "simulator/model/tables.h"
#include "simulator/multirun/multiplerun.h"

namespace {

// Timer periods since the text was last renewed, for all models together.
std::atomic<int> textAccumulatorMs{0};

// The choice in UpdateProgressIndicator is written for six entries (factor 6, highest index 5);
// changing the list means changing both numbers there.
constexpr const char* kTooLongTexts[] = {"How about a vacation?",          "Waiting for Christmas?",
                                         "Let's go for a walk!",           "What do you have for dinner tonight?",
                                         "What's your favorite hobby?",    "I think the plants need water!"};

}  // namespace

// Does nothing when the interval is 0, no window is set or a timer already runs. The model's
// address is the timer id, so several models can share a window without replacing each other's
// timers.
void Model::StartProgressTimer()
{
    if (progressIntervalMs == 0 || !notifyWindow || progressTimerSet) return;
    const platform::HWND window = notifyWindow;
    // The callback holds this, so the timer has to be stopped before the model goes away. The
    // state below is set only once the timer exists.
    if (!platform::SetTimer(window, reinterpret_cast<std::uintptr_t>(this), static_cast<unsigned>(progressIntervalMs),
                            [this](platform::HWND, std::uintptr_t) { UpdateProgressIndicator(); }))
        return;
    progressTimerSet = 1;
    // Remembered apart from notifyWindow, which can be changed or zeroed while the timer runs;
    // stopping must name the window the timer was made on.
    progressTimerWindow = window;
}

void Model::StopProgressTimer()
{
    if (!progressTimerSet) return;
    platform::KillTimer(progressTimerWindow, reinterpret_cast<std::uintptr_t>(this));
    progressTimerSet = 0;
    progressTimerWindow = 0;
}

void Model::UpdateProgressIndicator()
{
    platform::SingleLock lock(GlobalSimulationMutex());
    // A tick that misses the lock is skipped; the next one draws instead.
    if (!lock.Lock(kDrawLockWaitMs)) return;
    const platform::HWND window = progressTimerWindow ? progressTimerWindow : notifyWindow;
    draw::Rect client;
    if (!window || !draw::GetClientRect(window, client)) return;
    const double elapsed = static_cast<double>(runTimeMs) + static_cast<double>(platform::timeGetTime() - runStartTick);
    double f = 0.0;
    int percent = 0;
    std::string runNumber;
    if (multipleRunBusy) {
        percent = multipleRun->GetProgressPercentage();
        // A negative percentage means that there is no estimate for the series, so the run number
        // is shown in place of the bar.
        if (percent < 0)
            runNumber = platform::StringFormatC("Run Number: %d", multipleRun->GetRunCounter());
        else
            f = percent * 0.01;
    } else {
        Simulator* s = boundSimulator.Get();
        // Equal start and finish times would divide by zero below.
        if (!s || s->finishTime == s->startTime) return;
        f = (s->time - s->startTime) / (s->finishTime - s->startTime);
        // Written as a negated test so that NaN is caught too: it fails both comparisons and
        // becomes 0, while values from 1 upwards become 1. The conversion to int would be
        // undefined for NaN.
        if (!(f < 1.0)) f = f >= 1.0 ? 1.0 : 0.0;
        percent = static_cast<int>(f * 100.0);
    }
    // Assumes a steady pace: 30000 ms elapsed at f = 0.25 gives 120000 in total, so 90000 remain.
    const double remaining = f > 0.0 ? elapsed / f - elapsed : 0.0;
    // No progress yet, or more milliseconds than a signed 32-bit int holds. The limit also keeps
    // the conversion to unsigned further down in range.
    const bool tooLong = f <= 0.0 || remaining > 2147483647.0;
    const ProgressBarGeometry bar(client.right, client.bottom);
    auto dc = draw::GetDC(window);
    if (!dc) return;
    if (!runNumber.empty()) {
        DrawProgressText(*dc, bar, runNumber);
    } else {
        if (bar.x2 - bar.x1 >= 0) DrawProgressBar(*dc, bar, percent);
        // The sum is shared, so text is renewed after 1000 ms of timer periods counted over all
        // models: every fourth tick at 250 ms with one model running, every second tick of each
        // with two.
        const int accumulated = textAccumulatorMs += progressIntervalMs;
        if (!tooLong && remaining >= 1.0 && accumulated >= 1000) {
            textAccumulatorMs = 0;
            DrawProgressText(*dc, bar, FormatRemainingTime(static_cast<unsigned>(remaining) + 1000) + " Remaining");
        } else if (tooLong && accumulated > 19999) {
            textAccumulatorMs = 0;
            // Scales 0..32767 to an index: 16384 * 6 / 32767 is 3. Only 32767 itself gives 6,
            // which the line below brings back to 5.
            int pick = platform::rand() * 6 / 32767;
            DrawProgressText(*dc, bar, kTooLongTexts[pick > 5 ? 5 : pick]);
        }
    }
    draw::ReleaseDC(window, dc);
}
