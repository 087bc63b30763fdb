// Resampling of recorded runs: the fractional positions against values
// worked out by hand, the resample dialog driven as a person would (coupled
// fields, the Resample switch, Full Range, the refusals on OK, help), and
// the model's export that rewrites the newest runs.
#include <gtest/gtest.h>

#include <numbers>
#include <string>
#include <vector>

#include "platform/help.h"
#include "platform/messagebox.h"
#include "platform/ui/dialogimage.h"
#include "platform/ui/scriptedui.h"
#include "platform/ui/uidefs.h"
#include "simulator/dialogs/resampledialog.h"
#include "simulator/export.h"
#include "simulator/model/model.h"
#include "simulator/model/modelplotexports.h"
#include "simulator/model/resampletimes.h"
#include "simulator/model/tables.h"
#include "simulator/plots/plotmanager.h"
#include "simulator/plots/plottables.h"
#include "simulator/plots/variabledata.h"
#include "plottest.h"
#include "simulatortest.h"

namespace {

using D = CResampleDialog;
using V = std::vector<double>;
// Tests resampling at three levels: ResampleTimes alone, the dialog alone, and ResampleData, which
// joins them on a model's recorded variables. Dialog tests register a handler with ScriptedUi
// first; it runs inside DoModal, works the controls and ends the dialog, after which the test
// reads the dialog's members or the recorded messages. The data tests record runs by hand,
// register the answers, call ResampleData and compare the runs that result. This constant turns a
// frequency into the angular frequency that the dialog shows beside it.
constexpr double kTwoPi = 2 * std::numbers::pi;

double Number(ui::DialogDriver& d, int id) { return std::stod(d.Text(id)); }

// The size check guards the indexing below, but a failed ASSERT leaves only this helper; the
// calling test goes on.
void ExpectNear(const V& got, const V& want, const std::string& what)
{
    ASSERT_EQ(got.size(), want.size()) << what;
    for (std::size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], want[i], 1e-12) << what << " " << i;
}

// ---- Positions ----

struct PositionCase {
    const char* name;
    V times;
    // A positive step asks for evenly spaced times from start up to, but not including, finish.
    // Zero asks for a cut, which keeps the existing samples in the range; a negative step yields
    // nothing.
    double step, start, finish;
    // Fractional indexes into times: 1.5 means halfway between samples 1 and 2.
    V want;
};

// In "between samples" the times wanted are 0.05, 0.15, 0.25 and 0.35; the last lies 0.1 into the
// gap of 0.15 after sample 2, hence 2 + 2/3. Times before the first sample are held at position 0.
// A cut tolerates rounding at its end: a finish 1e-14 below 0.4 still keeps the sample at 0.4.
TEST(ResampleTimesTest, PositionsFollowTheTimes)
{
    const V t = {0, 0.1, 0.25, 0.4};
    const PositionCase cases[] = {
        // 0.2 lies two thirds of the way from 0.1 to 0.25; 0.4 itself is not produced.
        {"resample", t, 0.1, 0, 0.4, {0, 1, 1 + 2.0 / 3, 2 + 1.0 / 3}},
        {"between samples", t, 0.1, 0.05, 0.4, {0.5, 1 + 1.0 / 3, 2, 2 + 2.0 / 3}},
        {"cut", t, 0, 0.1, 0.3, {1, 2}},
        {"cut just below the end", t, 0, 0, 0.4 - 1e-14, {0, 1, 2, 3}},
        {"cut inside one gap", t, 0, 0.12, 0.2, {1}},
        {"before the first sample", {1, 2}, 0.5, 0, 2, {0, 0, 0, 0.5}},
        {"start after the last", t, 0.1, 0.5, 1, {}},
        {"finish before the first", {1, 2}, 0, 0, 0.5, {}},
        {"no times", {}, 0.1, 0, 1, {}},
        {"negative step", t, -0.1, 0, 0.4, {}},
    };
    for (const PositionCase& c : cases) {
        V got = {-7};  // appended to, not replaced
        ResampleTimes(c.times, got, c.step, c.start, c.finish);
        V want = c.want;
        want.insert(want.begin(), -7);
        ExpectNear(got, want, c.name);
    }
}

// ---- The dialog ----

class ResampleDialogTest : public simtest::TablesTest {};

// Sample time, frequency and angular frequency are one value in three fields: entering 20 as the
// frequency gives 1/20 = 0.05 and 2 pi times 20. Full Range goes back to earliestStart and
// latestFinish, here 2 and 9.5, whatever was typed before. Help requests are cleared first so that
// the single click on Help can be counted at the end.
TEST_F(ResampleDialogTest, DefaultsFieldsSwitchAndFullRange)
{
    platform::ClearHelpRequests();
    ui::ScriptedUi person;
    person.OnModal("Resample Properties", [&](ui::DialogDriver& d) {
        EXPECT_TRUE(d.Dialog().GetExStyle() & ui::WS_EX_TOPMOST);
        EXPECT_DOUBLE_EQ(Number(d, D::kSampleTimeId), 0.01);
        EXPECT_DOUBLE_EQ(Number(d, D::kFrequencyId), 100);
        EXPECT_NEAR(Number(d, D::kOmegaId), kTwoPi * 100, 1e-9);
        EXPECT_EQ(d.Checked(D::kResampleId), 1);
        EXPECT_EQ(d.Checked(D::kAddNewRunId), 1);
        ASSERT_TRUE(d.Enter(D::kFrequencyId, "20"));
        EXPECT_DOUBLE_EQ(Number(d, D::kSampleTimeId), 0.05);
        EXPECT_NEAR(Number(d, D::kOmegaId), kTwoPi * 20, 1e-9);
        // Cutting needs no sample time: its fields and labels go grey.
        ASSERT_TRUE(d.Click(D::kResampleId));
        const int sampling[] = {D::kSampleTimeId, D::kFrequencyId, D::kSampleTimeLabelId, D::kFrequencyLabelId};
        for (int id : sampling)
            EXPECT_FALSE(d.Control(id)->IsWindowEnabled()) << id;
        EXPECT_TRUE(d.Control(D::kOmegaId)->IsWindowEnabled());
        ASSERT_TRUE(d.Click(D::kResampleId));
        EXPECT_TRUE(d.Control(D::kSampleTimeId)->IsWindowEnabled());
        ASSERT_TRUE(d.Enter(D::kStartId, "3"));
        ASSERT_TRUE(d.Enter(D::kFinishId, "4"));
        ASSERT_TRUE(d.Click(D::kFullRangeId));
        EXPECT_DOUBLE_EQ(Number(d, D::kStartId), 2);
        EXPECT_DOUBLE_EQ(Number(d, D::kFinishId), 9.5);
        ASSERT_TRUE(d.Click(D::kReplaceLastRunId));
        ASSERT_TRUE(d.Click(D::kHelpId));
        EXPECT_TRUE(ui::SaveWindowPng(d.Dialog(), plottest::PictureDir() + "/resample_dialog.png"));
        ASSERT_TRUE(d.Click(ui::IDOK));
    });
    D dialog;
    EXPECT_EQ(dialog.startTime, 0);
    EXPECT_EQ(dialog.finishTime, 100);
    dialog.earliestStart = dialog.startTime = 2;
    dialog.latestFinish = dialog.finishTime = 9.5;
    ASSERT_EQ(dialog.DoModal(), ui::IDOK);
    // The frequency was typed, not the sample time, so this shows that OK stores the coupled value
    // too.
    EXPECT_DOUBLE_EQ(dialog.sampleTime, 0.05);
    EXPECT_EQ(dialog.output, D::ReplaceLastRun);
    EXPECT_EQ(dialog.resample, 1);
    EXPECT_TRUE(person.MessageTexts().empty());
    const std::vector<platform::HelpRequest> help = platform::HelpRequests();
    ASSERT_EQ(help.size(), 1u);
    EXPECT_EQ(help[0].book, "Simulator.chm");
    EXPECT_EQ(help[0].topic, "Advanced_Program_Features/ResampleCurves.htm");
}

// Both ends of the allowed range are acceptable values, but an empty range, 0 to 0, is refused
// like a reversed one.
TEST_F(ResampleDialogTest, OkRefusesAnUnusableRangeOrSampleTime)
{
    const struct {
        const char *start, *finish, *sampleTime, *message;
    } cases[] = {
        {"-1", "10", "0.1", "Start Time should be at least 0"},
        {"1", "10.5", "0.1", "Finish Time should be 10 or smaller"},
        {"0", "0", "0.1", "Finish Time should be larger than the Start Time"},
        {"5", "4", "0.1", "Finish Time should be larger than the Start Time"},
        {"0", "10", "0", "SampleTime should be larger than zero"},
        {"0", "10", "-2", "SampleTime should be larger than zero"},
    };
    for (const auto& c : cases) {
        ui::ScriptedUi person;
        person.OnModal("Resample Properties", [&](ui::DialogDriver& d) {
            ASSERT_TRUE(d.Enter(D::kStartId, c.start));
            ASSERT_TRUE(d.Enter(D::kFinishId, c.finish));
            ASSERT_TRUE(d.Enter(D::kSampleTimeId, c.sampleTime));
            ASSERT_TRUE(d.Click(ui::IDOK));
            // A refusal leaves the dialog open with its message shown, so the handler must cancel
            // for DoModal to return.
            EXPECT_FALSE(d.Dialog().HasEnded()) << c.message;
            ASSERT_TRUE(d.Click(ui::IDCANCEL));
        });
        D dialog;
        dialog.latestFinish = dialog.finishTime = 10;
        EXPECT_EQ(dialog.DoModal(), ui::IDCANCEL);
        ASSERT_EQ(person.Messages().size(), 1u) << c.message;
        EXPECT_EQ(person.Messages()[0].text, c.message);
        EXPECT_EQ(person.Messages()[0].caption, "Korvex Message");
    }
}

// ---- The model's export ----

class ResampleDataTest : public simtest::EulerModelTest {
protected:
    VariableDataList& List()
    {
        return PlotManagerFromIndex(ModelFromIndex(model)->GetPlotManager())->GetVariableDataList();
    }
    // Adds a newest run to the variable, creating the variable on first use. An empty list still
    // starts a run, one without samples.
    void Record(const char* name, const V& values)
    {
        VariableData* d = List().Find(name) ? List().Find(name) : List().Acquire(name, nullptr);
        d->NewRun();
        for (double v : values) d->Record(v);
    }
    // Run 0 is the newest and higher numbers are older; a run that is absent comes back empty. The
    // variable itself must exist, since the result of Find is used unchecked.
    V Run(const char* name, int n = 0)
    {
        const SampleArray* run = List().Find(name)->GetRun(n);
        return run ? V(run->GetData(), run->GetData() + run->GetSize()) : V{};
    }
    int Runs(const char* name) { return List().Find(name)->GetRunCount(); }
    void RecordExample()
    {
        Record("time", {0, 0.1, 0.25, 0.4});
        Record("y", {0, 10, 40, 70});
        Record("z", {1, 2});  // recorded at other points
    }
    // The person sets the range and the sample time (empty: cut only).
    void Answer(ui::ScriptedUi& person, const char* start, const char* finish, const char* sampleTime, int outputId)
    {
        // Captures by value because the handler runs after Answer has returned. The strings are
        // held as pointers, so callers must pass text that outlives the dialog, such as literals.
        person.OnModal("Resample Properties", [=](ui::DialogDriver& d) {
            ASSERT_TRUE(d.Enter(D::kStartId, start));
            ASSERT_TRUE(d.Enter(D::kFinishId, finish));
            if (*sampleTime) {
                ASSERT_TRUE(d.Enter(D::kSampleTimeId, sampleTime));
            } else {
                ASSERT_TRUE(d.Check(D::kResampleId, false));
            }
            ASSERT_TRUE(d.Click(outputId));
            ASSERT_TRUE(d.Click(ui::IDOK));
        });
    }
};

// Values are interpolated linearly at the positions found from time: at 0.2, y is 10 + 2/3 of 30 =
// 30, and at 0.3 it is 40 + 1/3 of 30 = 50. z has two samples against four times, so it gains no
// run.
TEST_F(ResampleDataTest, AddsTheResampledRunAndKeepsTheOld)
{
    RecordExample();
    ui::ScriptedUi person;
    Answer(person, "0", "0.4", "0.1", D::kAddNewRunId);
    ASSERT_EQ(ResampleData(model), 1);
    EXPECT_EQ(Runs("time"), 2);
    ExpectNear(Run("time"), {0, 0.1, 0.2, 0.3}, "time");
    ExpectNear(Run("y"), {0, 10, 30, 50}, "y");
    ExpectNear(Run("y", 1), {0, 10, 40, 70}, "old y");
    EXPECT_EQ(Runs("z"), 1);
    ExpectNear(Run("z"), {1, 2}, "z");
}

// The second pass works on the result of the first, times 0.1 and 0.25 with y 10 and 40. A step of
// 0.05 gives y at 0.1, 0.15 and 0.2, each 10 higher than the last; 0.25 is the finish and is left
// out.
TEST_F(ResampleDataTest, ReplacesTheNewestRunOrCutsIt)
{
    RecordExample();
    ui::ScriptedUi person;
    Answer(person, "0.1", "0.3", "", D::kReplaceLastRunId);
    ASSERT_EQ(ResampleData(model), 1);
    EXPECT_EQ(Runs("time"), 1);
    ExpectNear(Run("time"), {0.1, 0.25}, "time");
    ExpectNear(Run("y"), {10, 40}, "y");
    Answer(person, "0.1", "0.25", "0.05", D::kDataOutputId);
    ASSERT_EQ(ResampleData(model), 1);
    EXPECT_EQ(Runs("y"), 2);
    ExpectNear(Run("y"), {10, 20, 30}, "data output");
}

// The proposal is the span of the newest run divided by 1000 and kept to three significant digits:
// 1.23456 gives 0.00123. Cancelling returns 0 and adds no run.
TEST_F(ResampleDataTest, ProposesAThousandthOfTheRun)
{
    const struct {
        V times;
        double sampleTime;
    } cases[] = {{{0, 4, 10}, 0.01}, {{1, 8.3}, 0.0073}, {{0, 1.23456}, 0.00123}};
    for (const auto& c : cases) {
        Record("time", c.times);
        ui::ScriptedUi person;
        person.OnModal("Resample Properties", [&](ui::DialogDriver& d) {
            EXPECT_DOUBLE_EQ(Number(d, D::kSampleTimeId), c.sampleTime);
            EXPECT_DOUBLE_EQ(Number(d, D::kStartId), c.times.front());
            EXPECT_DOUBLE_EQ(Number(d, D::kFinishId), c.times.back());
            ASSERT_TRUE(d.Click(D::kFullRangeId));
            ASSERT_TRUE(d.Click(ui::IDCANCEL));
        });
        const int runs = Runs("time");
        EXPECT_EQ(ResampleData(model), 0);
        EXPECT_EQ(Runs("time"), runs);
        EXPECT_EQ(person.ModalCaptions().size(), 1u);
    }
}

TEST_F(ResampleDataTest, AsksBeforeALargeResultAndNoKeepsTheData)
{
    Record("time", {0, 0.5, 1});
    Record("y", {1, 2, 3});
    ui::ScriptedUi person;
    Answer(person, "0", "1", "1e-7", D::kAddNewRunId);
    person.AnswerNextMessage(platform::IDNO);
    EXPECT_EQ(ResampleData(model), 0);
    ASSERT_EQ(person.Messages().size(), 1u);
    const platform::RecordedMessage m = person.Messages()[0];
    EXPECT_EQ(m.text.rfind("The number of samples needed for each curve is 1000000", 0), 0u) << m.text;
    EXPECT_NE(m.text.find("which is rather large.\nDo you wish to continue?"), std::string::npos);
    EXPECT_EQ(m.caption, "Korvex question");
    // Only the bits for the kind of buttons are compared, as the style carries other flags such as
    // the topmost one.
    EXPECT_EQ(m.style & platform::MB_TYPEMASK, unsigned(platform::MB_YESNO));
    EXPECT_TRUE(m.style & platform::MB_TOPMOST);
    EXPECT_EQ(Runs("y"), 1);
    ExpectNear(Run("y"), {1, 2, 3}, "y");
    // A sample time so small that no run could hold the result: refused.
    Answer(person, "0", "1", "1e-300", D::kAddNewRunId);
    EXPECT_EQ(ResampleData(model), 0);
    // Still the one message from before: this request is turned down without a question.
    EXPECT_EQ(person.Messages().size(), 1u);
    EXPECT_EQ(Runs("y"), 1);
}

// Time that is missing, empty or running backwards, as in 0, 2, 1, ends the call with 0 before the
// dialog opens, and so does an index that belongs to no model.
TEST_F(ResampleDataTest, NothingWithoutRecordedTime)
{
    ui::ScriptedUi person;
    EXPECT_EQ(ResampleData(model), 0);  // no time variable
    Record("time", {});
    EXPECT_EQ(ResampleData(model), 0);
    EXPECT_EQ(simtest::LastLogLine(), "Error: No Time Data, not implemented yet");
    Record("time", {0, 2, 1});
    EXPECT_EQ(ResampleData(model), 0);
    EXPECT_TRUE(person.ModalCaptions().empty());
    EXPECT_EQ(ResampleData(-1), 0);
    EXPECT_EQ(ResampleData(12345), 0);
}

}  // namespace
