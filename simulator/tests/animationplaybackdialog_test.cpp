// The animation playback dialog driven through the user-interface layer on
// a model with a recorded run of one second (times 0, 0.01, ..., 1): the
// time texts, the slider keys, the speed list and user speed, play, pause
// and stop, the camera loop, closing and reopening.

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <limits>

#include "platform/profile.h"
#include "platform/testlocale.h"
#include "platform/ui/dialogimage.h"
#include "platform/ui/driver.h"
#include "platform/ui/rangecontrols.h"
#include "platform/ui/uidefs.h"
#include "simulator/app/simulatorapp.h"
#include "simulator/dialogs/animationplaybackdialog.h"
#include "simulator/model/model.h"
#include "simulator/model/playbackclock.h"
#include "simulator/model/tables.h"
#include "simulator/plots/plotmanager.h"
#include "plottest.h"
#include "simulatortest.h"

namespace {

using D = CAnimationPlaybackDialog;

// Counts finished runs and replays. It is atomic because the completion callback may be called
// from another thread than the one waiting in the test.
std::atomic<int> completions{0};
void Completed() { ++completions; }

// One formatting case: a mode of -1 lets the function choose the format by the size of the time,
// and used is the format it reports back: 0 for plain seconds, 1 for minutes and seconds, 2 for
// hours, minutes and seconds.
struct TimeCase {
    double t;
    int mode;
    const char* text;
    int used;
};

// Half a second is shown plainly, but exactly zero takes the minutes form. A forced mode 2 drops
// the fraction, so 0.5 becomes 00:00:00, and 3725 s is 1 h, 2 min and 5 s. A value that is not a
// number keeps its plain text.
TEST(AnimationPlaybackTimeTest, FormatsByModeAndSize)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const TimeCase cases[] = {
        {0.5, -1, "0.5", 0},       {5.25, -1, "00:05.25", 1}, {75.0, -1, "00:01:15", 2},
        {5.07, -1, "00:05.07", 1}, {5.0, -1, "00:05", 1},     {0.0, -1, "00:00", 1},
        {0.5, 2, "00:00:00", 2},   {3725.0, 2, "01:02:05", 2}, {nan, -1, "nan", 0},
    };
    for (const TimeCase& c : cases) {
        std::string text;
        EXPECT_EQ(D::FormatPlaybackTime(c.t, text, c.mode), c.used) << c.t;
        EXPECT_EQ(text, c.text) << c.t;
    }
    std::string text;
    D::FormatPlaybackTime(1e300, text, -1);  // no integer overflow
    // Eight characters is the length of hh:mm:ss, so even an absurdly large time keeps the shape
    // of the display.
    EXPECT_EQ(text.size(), 8u);
}

// A plot that shows every replayed sample, so that a replay goes on.
class ShowingPlot : public Plot {
public:
    explicit ShowingPlot(PlotManager* owner) : Plot(owner) {}
    // Returning 1 reports the sample as shown, which keeps the replay running. The sample number
    // is kept for the test to read.
    int ReplayPoint(int, int sample) override
    {
        last = sample;
        return 1;
    }
    void DrawLastPoints(int, draw::DeviceContext&) override {}
    void DrawNewPoints(draw::DeviceContext&) override {}
    // Static, so that a test can read it without holding the plot, and atomic, because the replay
    // may write it while the test reads.
    static inline std::atomic<int> last{-1};
};

// Supplies a model with a recorded run. The dialog and the replay share the model's playback
// clock, so the tests take the global simulation mutex wherever a replay may be moving it.
class AnimationPlaybackDialogTest : public simtest::EulerModelTest {
protected:
    Model* M() { return ModelFromIndex(model); }
    // Valid only after a run has been replayed; a model without one has no clock, and this would
    // dereference null.
    AnimationPlaybackClock& Clock() { return *M()->GetPlaybackClock(); }

    // Records a run and replays it once in real time, which opens the dialog.
    // Without plots the replay ends at once, on the first sample.
    D& RecordAndReplay()
    {
        // One state with the initial value 1, its rate, and an instruction that computes the rate
        // from the state: the least model that gives a run to record.
        EXPECT_EQ(ModelAllocateStatesAndRates(model, 1, 0, 0, 0), 1);
        *AddVariable(model, "x0", 'I', 0, nullptr, 0, nullptr, nullptr) = 1.0;
        AddVariable(model, "x", 's', 0, GetIndepStates(sim), 0, nullptr, nullptr);
        AddVariable(model, "dx", 'R', 0, GetIndepRates(sim), 0, nullptr, nullptr);
        AddDynamicInstruction(sim, "inv", GetIndepRates(sim), GetIndepStates(sim), nullptr);
        // Reset before the run starts, because the counter is shared by all the tests and the
        // waits below compare it with exact values.
        completions = 0;
        StartSimulation(model, &Completed);
        EXPECT_TRUE(simtest::WaitFor([] { return completions.load() == 1; }));
        // The completion callback can arrive while the run is still winding up, so the end of the
        // run is awaited separately before the replay is started.
        EXPECT_TRUE(simtest::WaitFor([&] { return !M()->IsRunUnderWay(); }));
        ReplayRealTimeSimulation(model, &Completed);
        EXPECT_TRUE(simtest::WaitFor([] { return completions.load() == 2; }));
        EXPECT_TRUE(simtest::WaitFor([&] { return !M()->IsRunUnderWay(); }));
        D* dialog = FindAnimationPlaybackDialog(*M());
        EXPECT_NE(dialog, nullptr);
        return *dialog;
    }

    // Polls until the clock is idle and no run is under way. The mutex is taken anew for each poll
    // and released in between, so the replay can go on and finish. A lock that times out counts as
    // not stopped, and the clock is then not read.
    void WaitUntilStopped()
    {
        EXPECT_TRUE(simtest::WaitFor([&] {
            platform::SingleLock lock(GlobalSimulationMutex());
            return lock.Lock(5000) && !Clock().IsPlaying() && !M()->IsRunUnderWay();
        }));
    }
};

// Follows one position through all its displays. The run has 101 samples, 0.01 s apart, and the
// slider counts thousandths of the run, so the end is 1 s, frame 100 and slider position 1000.
TEST_F(AnimationPlaybackDialogTest, ShowsTheReplayAndMovesItsPosition)
{
    // Written before the dialog is opened. A stored interval of 0 stands for the default, which is
    // seen below as 250.
    platform::WriteProfileInt("GenSimProps", "AnimationPlaybackDialogInterval", 0);  // the default
    D& dialog = RecordAndReplay();
    ui::DialogDriver d(dialog);
    EXPECT_EQ(d.Caption(), "Korvex Animation Control");
    EXPECT_EQ(dialog.TemplateId(), 249);
    EXPECT_EQ(dialog.GetTimerInterval(), 250);
    // The tick is called by hand. Buttons and keys change the clock, and the tick carries the
    // clock's state into the controls, so each check of a text comes after one.
    ASSERT_EQ(dialog.OnTimerTick(), 1);
    EXPECT_EQ(d.Text(D::kTimeId), "00:00 / 00:01");
    EXPECT_EQ(d.Text(D::kFrameId), "0");
    ASSERT_TRUE(d.Click(D::kRightId));
    ASSERT_EQ(dialog.OnTimerTick(), 1);
    EXPECT_EQ(d.Text(D::kTimeId), "00:01 / 00:01");
    EXPECT_EQ(d.Text(D::kFrameId), "100");
    EXPECT_EQ(d.Selection(D::kSliderId), 1000);
    EXPECT_TRUE(d.Enabled(D::kPlayId));
    EXPECT_FALSE(d.Enabled(D::kPauseId));
    EXPECT_FALSE(d.Enabled(D::kStopId));
    EXPECT_TRUE(d.Enabled(D::kStepBackId));
    EXPECT_FALSE(d.Visible(D::kUserSpeedId));

    ASSERT_TRUE(d.Click(D::kStepBackId));
    EXPECT_EQ(Clock().GetIndex(), 99);
    ASSERT_TRUE(dialog.OnTimerTick());
    EXPECT_EQ(d.Text(D::kFrameId), "99");
    EXPECT_EQ(d.Text(D::kTimeId).substr(0, 7), "00:00.9");  // 0.99 as recorded, hundredths truncated
    ASSERT_TRUE(d.Click(D::kLeftId));
    EXPECT_EQ(Clock().GetPosition(), 0.0);
    ASSERT_TRUE(dialog.OnTimerTick());
    EXPECT_EQ(d.Text(D::kTimeId), "00:00 / 00:01");
    EXPECT_EQ(d.Text(D::kFrameId), "0");

    // Slider keys: start position, code, thumb, resulting position.
    const int slider[][4] = {
        {500, ui::SB_LINEUP, 0, 499},      {0, ui::SB_LINEUP, 0, 0},         {998, ui::SB_LINEDOWN, 0, 999},
        {999, ui::SB_LINEDOWN, 0, 999},    {150, ui::SB_PAGEUP, 0, 50},      {50, ui::SB_PAGEUP, 0, 0},
        {899, ui::SB_PAGEDOWN, 0, 999},    {950, ui::SB_PAGEDOWN, 0, 999},   {999, ui::SB_PAGEDOWN, 0, 999},
        {500, ui::SB_TOP, 0, 0},           {5, ui::SB_BOTTOM, 0, 999},       {5, ui::SB_THUMBTRACK, 1000, 1000},
        {5, ui::SB_THUMBPOSITION, 250, 250}, {5, ui::SB_THUMBTRACK, 5000, 1000},
    };
    auto* bar = dialog.Control<ui::CSliderCtrl>(D::kSliderId);
    // Keys move by 1 or 100 and stop at 0 and 999: page down from 899 and from 950 both end at
    // 999. Dragging the thumb can reach 1000, and a larger value is held there.
    for (const auto& c : slider) {
        bar->SetPos(c[0]);
        ASSERT_TRUE(d.Scroll(D::kSliderId, c[1], c[2]));
        EXPECT_EQ(bar->GetPos(), c[3]) << c[0] << " code " << c[1];
        // The recorded run lasts 1 s, so each slider step is 0.001 s.
        EXPECT_DOUBLE_EQ(Clock().GetPosition(), c[3] * 0.001) << c[0] << " code " << c[1];
    }
    ASSERT_TRUE(d.Scroll(D::kSliderId, ui::SB_BOTTOM));
    EXPECT_EQ(Clock().GetIndex(), 99);  // the sample at or before 0.999 s
    ASSERT_TRUE(dialog.OnTimerTick());
    // The slider stays at 999 after the tick and does not fall back to 990, the place of the
    // sample shown.
    EXPECT_EQ(d.Selection(D::kSliderId), 999);
    EXPECT_TRUE(ui::SaveWindowPng(dialog, plottest::PictureDir() + "/animation_playback_dialog.png"));
}

TEST_F(AnimationPlaybackDialogTest, UserSpeedAndTimesKeepThePointUnderACommaLocale)
{
    D& dialog = RecordAndReplay();
    ui::DialogDriver d(dialog);
    // Put in force only after the run has been recorded and the dialog opened, so just the
    // formatting and input below are affected. It ends with the scope.
    platform::CommaLocale comma;
    if (!comma.Available()) GTEST_FAIL() << "no de_DE.UTF-8 locale: install the Debian package locales (scripts/install-deps makes it)";
    std::string text;
    D::FormatPlaybackTime(0.5, text, 0);
    EXPECT_EQ(text, "0.5");
    ASSERT_TRUE(d.Choose(D::kSpeedListId, D::kUserSpeedIndex));
    // The tick brings up the user speed field, which choosing the list item alone does not do.
    ASSERT_TRUE(dialog.OnTimerTick());
    ASSERT_TRUE(d.Enter(D::kUserSpeedId, "0.5"));
    EXPECT_EQ(Clock().GetSpeed(), 0.5);
    ASSERT_TRUE(d.Enter(D::kUserSpeedId, "2.25"));
    ASSERT_TRUE(dialog.OnTimerTick());
    EXPECT_EQ(d.Text(D::kUserSpeedId), "2.25");
}

TEST_F(AnimationPlaybackDialogTest, SpeedListAndUserSpeedSetTheClock)
{
    D& dialog = RecordAndReplay();
    ui::DialogDriver d(dialog);
    ASSERT_TRUE(d.Choose(D::kSpeedListId, 4));
    EXPECT_EQ(Clock().GetSpeed(), 2.0);
    ASSERT_TRUE(d.Choose(D::kSpeedListId, D::kUserSpeedIndex));
    // Choosing the user speed item does not change the speed by itself; the field then starts from
    // the current value, 2.
    EXPECT_EQ(Clock().GetSpeed(), 2.0);
    ASSERT_TRUE(dialog.OnTimerTick());
    ASSERT_TRUE(d.Visible(D::kUserSpeedId));
    EXPECT_EQ(d.Text(D::kUserSpeedId), "2");
    ASSERT_TRUE(d.Enter(D::kUserSpeedId, "3"));
    EXPECT_EQ(Clock().GetSpeed(), 3.0);
    ASSERT_TRUE(dialog.OnTimerTick());
    EXPECT_EQ(d.Selection(D::kSpeedListId), D::kUserSpeedIndex);
    // Texts without a number leave the speed alone.
    for (const char* text : {"fast", "nan", "inf", ""}) {
        ASSERT_TRUE(d.Enter(D::kUserSpeedId, text));
        EXPECT_EQ(Clock().GetSpeed(), 3.0) << text;
    }
    // Entered again because the last refused text left the field empty, and the spin step below
    // starts from the number in it.
    ASSERT_TRUE(d.Enter(D::kUserSpeedId, "3"));
    ASSERT_TRUE(d.Spin(D::kSpinId, 1));
    EXPECT_EQ(d.Text(D::kUserSpeedId), "4");
    EXPECT_EQ(Clock().GetSpeed(), 4.0);
    // The spin control's own position is 10 after the step and does not follow the speed of 4.
    EXPECT_EQ(d.Selection(D::kSpinId), 10);
    // Negative speeds are accepted.
    ASSERT_TRUE(d.Enter(D::kUserSpeedId, "-0.5"));  // backwards
    EXPECT_EQ(Clock().GetSpeed(), -0.5);
    // A speed of the list selects its item on the next tick.
    ASSERT_TRUE(d.Choose(D::kSpeedListId, 4));
    ASSERT_TRUE(dialog.OnTimerTick());
    EXPECT_EQ(d.Selection(D::kSpeedListId), 4);
    EXPECT_FALSE(d.Visible(D::kUserSpeedId));
    EXPECT_FALSE(d.Visible(D::kSpinId));
    // While the list is dropped down the tick leaves the controls alone.
    dialog.SendMessage(ui::WM_COMMAND, (ui::CBN_DROPDOWN << 16) | D::kSpeedListId,
                       static_cast<platform::LPARAM>(d.Control(D::kSpeedListId)->GetSafeHwnd()));
    {
        // The speed is changed behind the dialog's back, in a block that releases the mutex before
        // the tick. The list must stay at item 4, as it would otherwise change under the person
        // choosing from it.
        platform::SingleLock lock(GlobalSimulationMutex(), true);
        Clock().SetSpeed(8.0);
    }
    ASSERT_TRUE(dialog.OnTimerTick());
    EXPECT_EQ(d.Selection(D::kSpeedListId), 4);
    // Making a choice ends the dropped-down state, so the next tick updates the controls again.
    ASSERT_TRUE(d.Choose(D::kSpeedListId, 6));
    ASSERT_TRUE(dialog.OnTimerTick());
    EXPECT_EQ(d.Selection(D::kSpeedListId), 6);
}

// Takes the dialog through its three states. Stop while paused keeps the position, whereas stop
// while playing returns to the start.
TEST_F(AnimationPlaybackDialogTest, PlayPauseAndStop)
{
    D& dialog = RecordAndReplay();
    PlotManager* plots = M()->GetBoundPlotManager();
    ASSERT_NE(plots, nullptr);
    // Without a plot that shows samples a replay ends on its first one, and there would be no
    // playing state to observe.
    plots->AddPlot(new ShowingPlot(plots));
    ui::DialogDriver d(dialog);
    ASSERT_TRUE(d.Click(D::kStepForwardId));
    EXPECT_EQ(ShowingPlot::last.load(), 1);  // shown while not playing
    const double kept = Clock().GetPosition();
    // Stop while paused only stops.
    ASSERT_TRUE(d.Click(D::kPauseId));
    EXPECT_EQ(dialog.GetPlayState(), D::Paused);
    ASSERT_TRUE(d.Click(D::kStopId));
    EXPECT_EQ(dialog.GetPlayState(), D::Stopped);
    EXPECT_EQ(Clock().GetPosition(), kept);

    // Pause twice resumes: the replay plays again, slowly enough to catch.
    {
        platform::SingleLock lock(GlobalSimulationMutex(), true);
        // At a hundredth of real speed, the remaining half second of the run takes about 50 s, so
        // the replay cannot finish before the checks below are made.
        Clock().SetSpeed(0.01);
        Clock().SetPosition(0.5);
    }
    ASSERT_TRUE(d.Click(D::kPauseId));
    ASSERT_TRUE(d.Click(D::kPauseId));
    EXPECT_EQ(dialog.GetPlayState(), D::Playing);
    // The dialog's state changes with the click, but the replay starts on its own time, so the
    // clock is polled before the buttons are checked.
    ASSERT_TRUE(simtest::WaitFor([&] {
        platform::SingleLock lock(GlobalSimulationMutex());
        return lock.Lock(5000) && Clock().IsPlaying();
    }));
    ASSERT_TRUE(dialog.OnTimerTick());
    EXPECT_FALSE(d.Enabled(D::kPlayId));
    EXPECT_TRUE(d.Enabled(D::kPauseId));
    EXPECT_FALSE(d.Enabled(D::kStepForwardId));
    ASSERT_TRUE(d.Click(D::kStopId));
    EXPECT_EQ(dialog.GetPlayState(), D::Stopped);
    WaitUntilStopped();
    EXPECT_NEAR(Clock().GetPosition(), 0.0, 1e-3);  // the replay may take one more step
    ASSERT_TRUE(dialog.OnTimerTick());
    EXPECT_TRUE(d.Enabled(D::kPlayId));
    EXPECT_FALSE(d.Enabled(D::kStopId));
    // Closing stops a playing replay once.
    ASSERT_TRUE(d.Click(D::kPlayId));
    ASSERT_TRUE(simtest::WaitFor([&] {
        platform::SingleLock lock(GlobalSimulationMutex());
        return lock.Lock(5000) && Clock().IsPlaying();
    }));
    d.PressEscape();
    EXPECT_EQ(dialog.GetPlayState(), D::Stopped);
    // Waits for the replay to end before the fixture takes down the model it runs on.
    WaitUntilStopped();
}

// Going from the end back to the start raises a restart flag in the clock, which can be taken
// once. With the camera loop checked the tick takes it; otherwise it is left for others.
TEST_F(AnimationPlaybackDialogTest, LoopCameraTakesTheRestart)
{
    D& dialog = RecordAndReplay();
    ui::DialogDriver d(dialog);
    ASSERT_TRUE(d.Click(D::kRightId));
    ASSERT_TRUE(d.Click(D::kLeftId));  // from the end to the start: a restart
    ASSERT_TRUE(dialog.OnTimerTick());
    {
        platform::SingleLock lock(GlobalSimulationMutex(), true);
        // Taking the flag here also clears it, so the second half of the test sees only the
        // restart made by its own two clicks.
        EXPECT_EQ(Clock().TakeRestart(), 1);  // unchecked: the flag stays
    }
    ASSERT_TRUE(d.Click(D::kRightId));
    ASSERT_TRUE(d.Click(D::kLeftId));
    ASSERT_TRUE(d.Check(D::kLoopCameraId));
    ASSERT_TRUE(dialog.OnTimerTick());
    platform::SingleLock lock(GlobalSimulationMutex(), true);
    EXPECT_EQ(Clock().TakeRestart(), 0);
}

TEST_F(AnimationPlaybackDialogTest, ClosingHidesAndReopeningReplaces)
{
    platform::WriteProfileInt("GenSimProps", "AnimationPlaybackDialogInterval", 40);
    D& dialog = RecordAndReplay();
    EXPECT_EQ(dialog.GetTimerInterval(), 40);
    // The left edge is placed off the screen on purpose, to show that the stored position is held
    // at 0.
    dialog.MoveWindow({-20, 108, 500, 300});
    ui::DialogDriver(dialog).PressEscape();
    // Closing only hides the window; it still exists, which lets its position be stored when it is
    // replaced.
    EXPECT_TRUE(dialog.HasWindow());
    EXPECT_FALSE(dialog.IsWindowVisible());
    ShowAnimationPlaybackDialog(*M());
    // Looked up afresh, as the earlier reference belongs to the dialog that has just been replaced
    // and must not be used from here on.
    D* again = FindAnimationPlaybackDialog(*M());
    ASSERT_NE(again, nullptr);
    EXPECT_TRUE(again->IsWindowVisible());
    // The replaced one stored its rectangle, left held at 0.
    EXPECT_EQ(platform::GetProfileInt("DialogProps", "AnimationPlaybackDialogXLeft", -1), 0);
    // The position is stored scaled and not in pixels: a top of 108 is stored as 1000, and the
    // reopened dialog turns it back into 108.
    EXPECT_EQ(platform::GetProfileInt("DialogProps", "AnimationPlaybackDialogYTop", -1), 1000);
    EXPECT_EQ(again->GetWindowRect().top, 108);
    ShowAnimationPlaybackDialog(*M());  // a visible one stays
    EXPECT_EQ(FindAnimationPlaybackDialog(*M()), again);
    ClearModel(model);
    model = -1;
}

// A model that has never run has no playback clock. Every control must then do nothing, and the
// texts keep their initial wording, "Nr." and "Time.".
TEST_F(AnimationPlaybackDialogTest, WithoutAClockNothingMoves)
{
    ShowAnimationPlaybackDialog(*M());
    D* dialog = FindAnimationPlaybackDialog(*M());
    ASSERT_NE(dialog, nullptr);
    ui::DialogDriver d(*dialog);
    EXPECT_EQ(dialog->OnTimerTick(), 1);
    EXPECT_EQ(d.Text(D::kFrameId), "Nr.");
    EXPECT_EQ(d.Text(D::kTimeId), "Time.");
    for (int id : {D::kLeftId, D::kRightId, D::kStepBackId, D::kStepForwardId, D::kNextCameraId})
        EXPECT_TRUE(d.Click(id));
    EXPECT_TRUE(d.Scroll(D::kSliderId, ui::SB_BOTTOM));
    // None of the clicks above may create a clock as a side effect.
    EXPECT_EQ(M()->GetPlaybackClock(), nullptr);
    EXPECT_EQ(dialog->GetPlayState(), D::Stopped);
}

}  // namespace
