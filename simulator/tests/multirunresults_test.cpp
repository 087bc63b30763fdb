// The results table, the variation-analysis dialog and the sensitivity
// table of a multiple run, compared with what the engine recorded.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <numeric>
#include <sstream>
#include <string>
#include <vector>

#include "platform/crand.h"
#include "platform/profile.h"
#include "platform/tests/privateprofile.h"
#include "platform/ui/controls.h"
#include "platform/ui/dialogimage.h"
#include "platform/ui/listctrl.h"
#include "platform/ui/listpaint.h"
#include "platform/ui/rangecontrols.h"
#include "platform/ui/scriptedui.h"
#include "simulator/dialogs/multirunanalysisdialogs.h"
#include "simulator/dialogs/multirunresultsdialog.h"
#include "simulator/multirun/multirunexports.h"
#include "simulator/plots/histogram.h"
#include "simulator/tests/multirundialogtest.h"
#include "plottest.h"

namespace {

using ui::DialogDriver;
using R = CMultipleRunResultsDialog;
using A = CMulrunResultsAnalysisDialog;
using S = CMulrunSensitivityAnalysisDialog;

// The id must be that of a list control in the open dialog, since the result of the cast is
// dereferenced.
ui::CListCtrl& List(DialogDriver& d, int id) { return *dynamic_cast<ui::CListCtrl*>(d.Control(id)); }

// Reads the rows from top to bottom as they are sorted now. For the results table, column 0 holds
// the step numbers, so it tells the order of the runs.
std::vector<std::string> Column(DialogDriver& d, int id, int column)
{
    std::vector<std::string> texts;
    ui::CListCtrl& list = List(d, id);
    for (int i = 0; i < list.GetItemCount(); ++i) texts.push_back(list.GetItemText(i, column));
    return texts;
}

// Thirteen significant digits hide the last bits of a double: 0.1 + 0.2 becomes 0.3. The
// sensitivity test compares cell texts with this form.
std::string Lg13(double v)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.13lg", v);
    return text;
}

// The host and the run point to each other: the run gets the host's address when it is built, and
// the constructor body then gives the host the run. The host is declared first, so it is there
// before the run and outlives it.
class MultipleRunDialogs : public ::testing::Test {
protected:
    // With k = 2 and c = 1.5 the nominal y is 3. The unit given to y is what makes its column
    // title "y {N}".
    MultipleRunDialogs()
    {
        host.run = &run;
        host.Add("k", 2.0);
        host.Add("c", 1.5);
        host.Add("y", 0.0, false)->unitName = "N";
        // y = c k
        host.model = [](FakeMultipleRunHost& h, double) { h.Cell("y") = h.Cell("c") * h.Cell("k"); };
    }
    // The returned reference stays valid when more parameters are added, because the vector holds
    // pointers and the parameter itself does not move. It is lost when the parameters are cleared.
    CMultipleRunParameter& AddParameter(const std::string& name, double min, double max)
    {
        int r = 0, c = 0;
        Variable* v = host.FindParameter(name, r, c);
        s().parameters.push_back(std::make_unique<CMultipleRunParameter>(v, name, 0, 0));
        s().parameters.back()->SetRange(min, max);
        return *s().parameters.back();
    }
    CMultipleRunSettings& s() { return *run.settings; }
    // A sweep of k over 1, 3 and c over 1, 2: results 1, 3, 2, 6.
    void Sweep(bool withResult = true)
    {
        AddParameter("k", 1, 3);
        AddParameter("c", 1, 2);
        s().Steps = 2;
        // Unjoined, the two values of k are crossed with the two of c, which makes four runs. The
        // first parameter changes fastest: k goes 1, 3, 1, 3 while c goes 1, 1, 2, 2.
        s().JoinParameterVariation = 0;
        if (withResult) s().SetResultVariable("y");
        ASSERT_EQ(run.Run(), 1);
    }
    // The empty caption lets the handler answer a dialog of whatever title. It runs inside open(),
    // so by the time Open returns the handler has filled the locals it captured, and it has to
    // close the dialog itself. The last check fails if a window came up that no handler took.
    void Open(const std::function<void(DialogDriver&)>& handler, const std::function<void()>& open)
    {
        person.OnModal("", handler);
        open();
        EXPECT_TRUE(person.UnansweredCaptions().empty());
    }

    // Declared first, so the private profile is in place before the other members are built and
    // until they are gone.
    platform::ScopedPrivateProfile profile{"multirun_dialogs"};
    ChooserHost host;
    CMultipleRun run{&host};
    ui::ScriptedUi person;
};

TEST_F(MultipleRunDialogs, TableOpensSortedByResultAndSortsByHeaders)
{
    Sweep();
    ASSERT_EQ(run.results, (std::vector<double>{1, 3, 2, 6}));
    std::vector<std::string> titles, entries, byResult, byStep, byK, byKAgain;
    Open(
        [&](DialogDriver& d) {
            ui::CListCtrl& table = List(d, R::kTableId);
            for (int i = 0; i < table.GetColumnCount(); ++i) titles.push_back(table.GetColumnText(i));
            for (int i = 0; i < d.Count(R::kColumnsId); ++i) entries.push_back(d.ItemText(R::kColumnsId, i));
            // The three entries, y, k and c, start out selected; the Step column of the table has
            // no entry here.
            EXPECT_EQ(dynamic_cast<ui::CListBox*>(d.Control(R::kColumnsId))->GetSelCount(), 3);
            byResult = Column(d, R::kTableId, 0);
            EXPECT_EQ(table.GetNextItem(-1, ui::LVNI_SELECTED), 0);
            // The order by result and the order by k are both 1, 3, 2, 4. Sorting by step in
            // between is what makes the click on k show an effect.
            d.ClickHeader(R::kTableId, 0);
            byStep = Column(d, R::kTableId, 0);
            d.ClickHeader(R::kTableId, 2);
            byK = Column(d, R::kTableId, 0);
            // A second click on the same header must leave the order alone, not reverse it.
            d.ClickHeader(R::kTableId, 2);
            byKAgain = Column(d, R::kTableId, 0);
            EXPECT_EQ(Column(d, R::kTableId, 1)[0], "1");
            EXPECT_TRUE(ui::SaveWindowPng(d.Dialog(), plottest::PictureDir() + "/multirun_results.png"));
            EXPECT_EQ(ui::CutListTexts(d.Dialog()), std::vector<std::string>{});
            d.PressEnter();
        },
        [&] { RunMultipleRunResultsDialog(&run); });
    EXPECT_EQ(titles, (std::vector<std::string>{"Step", "y {N}", "k", "c"}));
    EXPECT_EQ(entries, (std::vector<std::string>{"y {N}", "k", "c"}));
    // The runs in the order of their results, then of the steps.
    EXPECT_EQ(byResult, (std::vector<std::string>{"1", "3", "2", "4"}));
    EXPECT_EQ(byStep, (std::vector<std::string>{"1", "2", "3", "4"}));
    // By k, stably from the step order: what std::stable_sort gives.
    std::vector<int> order(4);
    // The history of k is 1, 3, 1, 3, so the stable order of the indexes is 0, 2, 1, 3. Steps
    // count from 1, which makes that 1, 3, 2, 4.
    std::iota(order.begin(), order.end(), 0);
    const auto& k = s().parameters[0]->history;
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return k[a] < k[b]; });
    std::vector<std::string> expected;
    for (int i : order) expected.push_back(std::to_string(i + 1));
    EXPECT_EQ(byK, expected);
    EXPECT_EQ(byKAgain, expected);
}

TEST_F(MultipleRunDialogs, SetValuesWritesTheSelectedRun)
{
    Sweep();
    Open(
        [&](DialogDriver& d) {
            d.ClickListItem(R::kTableId, 3);  // sorted by result: run 4, k 3, c 2
            d.Click(R::kSetValuesId);
            d.PressEnter();
        },
        [&] { RunMultipleRunResultsDialog(&run); });
    // The table opens with row 0 selected, which is run 1 with k 1 and c 1, so these values can
    // only come from the row that was clicked.
    EXPECT_DOUBLE_EQ(host.Cell("k"), 3.0);
    EXPECT_DOUBLE_EQ(host.Cell("c"), 2.0);
    EXPECT_EQ(host.texts.back(), "Transferred the selected parameters/initial values to the experiment");
}

TEST_F(MultipleRunDialogs, DataFileHoldsTheChosenColumnsInRunOrder)
{
    Sweep();
    host.experiment = "/data/model.exp";
    const std::string all = ::testing::TempDir() + "multirun_all.dat";
    const std::string one = ::testing::TempDir() + "multirun_k.dat";
    // The answers are used up in the order they are queued: the first click on the button writes
    // the file with every column, the second the one with k alone.
    person.AnswerNextFile({all});
    person.AnswerNextFile({one});
    Open(
        [&](DialogDriver& d) {
            d.ClickHeader(R::kTableId, 3);  // the file keeps the run order
            d.Click(R::kCreateDataFileId);
            // Choose toggles an entry of this list. All three are selected when the dialog opens,
            // so choosing 0 and 2 takes out y and c and leaves k.
            d.Choose(R::kColumnsId, 0);
            d.Choose(R::kColumnsId, 2);
            d.Click(R::kCreateDataFileId);
            d.PressEnter();
        },
        [&] { RunMultipleRunResultsDialog(&run); });
    ASSERT_EQ(person.FileRequests().size(), 2u);
    EXPECT_EQ(person.FileRequests()[0].fileName, "model.dat");
    EXPECT_EQ(person.FileRequests()[0].filters.front().second, "*.dat");
    // Read back as numbers and compared with the engine's records.
    std::ifstream in(all);
    std::vector<std::vector<double>> lines;
    for (std::string line; std::getline(in, line);) {
        std::istringstream fields(line);
        std::vector<double> values;
        for (double v; fields >> v;) values.push_back(v);
        lines.push_back(values);
    }
    // One line for each run and no heading line. The numbers are small integers, so reading them
    // back from text gives the same doubles and they can be compared exactly.
    ASSERT_EQ(lines.size(), 4u);
    for (std::size_t i = 0; i < 4; ++i)
        EXPECT_EQ(lines[i], (std::vector<double>{run.results[i], s().parameters[0]->history[i],
                                                 s().parameters[1]->history[i]}));
    std::ifstream kin(one);
    std::string text((std::istreambuf_iterator<char>(kin)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, "1\n3\n1\n3\n");
}

TEST_F(MultipleRunDialogs, DataFileEdgeCases)
{
    // The folder is dropped, and so is a trailing ".exp", but only in lower case and only when a
    // name stands before it. Otherwise ".dat" is added to the whole name, as in ".exp.dat" and
    // "Model.EXP.dat".
    EXPECT_EQ(ProposedDataFileName(""), ".dat");
    EXPECT_EQ(ProposedDataFileName("/x/model.exp"), "model.dat");
    EXPECT_EQ(ProposedDataFileName("/x/.exp"), ".exp.dat");
    EXPECT_EQ(ProposedDataFileName("/x/Model.EXP"), "Model.EXP.dat");
    Sweep();
    // The folder does not exist, so the file cannot be created. The failure reaches the host as an
    // error text and the dialog stays open, which is why Enter is still needed.
    person.AnswerNextFile({"/nonexistent-folder/x.dat"});
    Open(
        [&](DialogDriver& d) {
            d.Click(R::kCreateDataFileId);
            d.PressEnter();
        },
        [&] { RunMultipleRunResultsDialog(&run); });
    EXPECT_EQ(host.errors, std::vector<std::string>{"Error creating a data file: cannot create a file in "
                                                    "\"/nonexistent-folder\": No such file or directory"});
}

TEST_F(MultipleRunDialogs, WithoutResultVariableOnlyParameters)
{
    // A series needs a result variable to start; the settings lose it
    // afterwards (the person clears it in the wizard).
    Sweep();
    s().SetResultVariable("");
    std::vector<std::string> titles;
    const std::string path = ::testing::TempDir() + "multirun_noresult.dat";
    person.AnswerNextFile({path});
    Open(
        [&](DialogDriver& d) {
            ui::CListCtrl& table = List(d, R::kTableId);
            for (int i = 0; i < table.GetColumnCount(); ++i) titles.push_back(table.GetColumnText(i));
            // The four recorded runs keep their rows even though there is no result column to
            // show.
            EXPECT_EQ(table.GetItemCount(), 4);
            d.Choose(R::kColumnsId, 1);  // only the first parameter stays chosen
            d.Click(R::kCreateDataFileId);
            d.PressEnter();
        },
        [&] { RunMultipleRunResultsDialog(&run); });
    EXPECT_EQ(titles, (std::vector<std::string>{"Step", "k", "c"}));
    std::ifstream in(path);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, "1\n3\n1\n3\n");
    // Without parameters there is nothing to transfer.
    s().parameters.clear();
    // The result variable is set again so that the parameters are the only thing lacking when the
    // button is clicked.
    s().SetResultVariable("y");
    Open(
        [&](DialogDriver& d) {
            d.Click(R::kSetValuesId);
            d.PressEnter();
        },
        [&] { RunMultipleRunResultsDialog(&run); });
    EXPECT_EQ(host.errors, std::vector<std::string>{"No parameters/initial values to transfer"});
}

TEST_F(MultipleRunDialogs, ResultColumnTitle)
{
    // The column carries the variable's name only while the result is the plain variable. A
    // compare value of 2 or a compare variable makes it a difference, titled "Result"; a compare
    // value of 0 changes nothing and keeps the name.
    struct Case {
        int useValue;
        double value;
        const char* compare;
        const char* title;
    } cases[] = {{1, 0.0, "", "y {N}"}, {1, 2.0, "", "Result"}, {0, 0.0, "c", "Result"}, {0, 0.0, "", "y {N}"}};
    Sweep();
    for (const Case& c : cases) {
        s().UseCompareValue = c.useValue;
        s().CompareValue = c.value;
        s().compareVariableName = c.compare;
        std::string title;
        Open(
            [&](DialogDriver& d) {
                title = List(d, R::kTableId).GetColumnText(1);
                d.PressEnter();
            },
            [&] { RunMultipleRunResultsDialog(&run); });
        EXPECT_EQ(title, c.title);
    }
}

TEST_F(MultipleRunDialogs, PlacementAndMinimumSize)
{
    Sweep();
    // The stored placement lies partly off the screen, with its left edge at -20. The check at the
    // end expects the dialog to have stored 0 in its place.
    platform::WriteProfileInt("DialogProps", "MultipleRunResultsDialogXLeft", -20);
    platform::WriteProfileInt("DialogProps", "MultipleRunResultsDialogXRight", 3000);
    Open(
        [&](DialogDriver& d) {
            auto& dialog = dynamic_cast<R&>(d.Dialog());
            // A size below the minimum is raised to the minimum in both directions.
            dialog.Resize(100, 100);
            EXPECT_EQ(dialog.GetWindowRect().Width(), R::kMinimumWidth);
            EXPECT_EQ(dialog.GetWindowRect().Height(), R::kMinimumHeight);
            // The margin is 10 pixels: in a window of 600 by 500 the buttons end at 590 and 490.
            // The same gap lies between Close and Help, and between the table's bottom at 325 and
            // the button row at 335.
            dialog.Resize(600, 500);
            // Help and Close at the bottom right, the table above.
            EXPECT_EQ(d.Control(R::kHelpId)->GetWindowRect().right, 590);
            EXPECT_EQ(d.Control(R::kHelpId)->GetWindowRect().bottom, 490);
            EXPECT_EQ(d.Control(ui::IDOK)->GetWindowRect().right, d.Control(R::kHelpId)->GetWindowRect().left - 10);
            EXPECT_EQ(d.Control(R::kTableId)->GetWindowRect(), (ui::Rect{10, 10, 590, 325}));
            EXPECT_EQ(d.Control(R::kSetValuesId)->GetWindowRect().top, 335);
            d.PressEnter();
        },
        [&] { RunMultipleRunResultsDialog(&run); });
    // The default of -1 tells a missing entry apart from a stored 0.
    EXPECT_EQ(platform::GetProfileInt("DialogProps", "MultipleRunResultsDialogXLeft", -1), 0);
}

// ---- Variation analysis ----

TEST_F(MultipleRunDialogs, VariationAnalysisSelectsRunsInsideTheRestrictedRanges)
{
    // The run seeds from the clock; its picture is the same on every run.
    platform::srand(20261215);
    AddParameter("k", 1, 3);
    s().runType = ToleranceVarianceRun;
    s().Steps = 10;
    s().SetResultVariable("y");
    ASSERT_EQ(run.Run(), 1);
    const std::vector<double>& k = s().parameters[0]->history;
    ASSERT_EQ(run.results.size(), 10u);
    // Counts from the recorded draws themselves, both ends included, so the expected numbers hold
    // whatever values the run drew.
    auto inside = [&](double lo, double hi) {
        return static_cast<int>(std::count_if(k.begin(), k.end(), [&](double v) { return v >= lo && v <= hi; }));
    };
    std::vector<std::string> percentages;
    std::vector<int> counted;
    Open(
        [&](DialogDriver& d) {
            auto& dialog = dynamic_cast<A&>(d.Dialog());
            EXPECT_TRUE(ui::SaveWindowPng(d.Dialog(), plottest::PictureDir() + "/multirun_analysis.png"));
            EXPECT_EQ(ui::CutListTexts(d.Dialog()), std::vector<std::string>{});
            // The maximum stands under the sliders' right end, and the
            // distribution has room for its bars (its plot area was 45
            // pixels high, the bars against its top).
            EXPECT_EQ(d.Control(A::kMaxTextId)->GetStyle() & ui::SS_TYPEMASK, static_cast<std::uint32_t>(ui::SS_RIGHT));
            EXPECT_EQ(d.Control(A::kMaxTextId)->GetWindowRect().right,
                      d.Control(A::kUpperSliderId)->GetWindowRect().right);
            const draw::Rect area = dialog.HistogramButton().GetHistogram()->GetPlotArea();
            EXPECT_GE(area.bottom - area.top, 120);
            // Each selected run falls into one bar, so the sum of the bars is the number of runs
            // the histogram shows. It must go along with the percentage text.
            auto counts = [&] {
                const auto& bars = dialog.HistogramButton().GetHistogram()->Counts();
                return std::accumulate(bars.begin(), bars.end(), 0);
            };
            percentages.push_back(d.Text(A::kPercentageId));
            counted.push_back(counts());
            EXPECT_EQ(d.Text(A::kMinTextId), "1");
            EXPECT_EQ(d.Text(A::kMaxTextId), "3");
            // k is back at 2: the middle of 1 to 3.
            EXPECT_EQ(d.Selection(A::kValueSliderId), 50);
            EXPECT_EQ(d.Selection(A::kUpperSliderId), 100);
            // The lower end to 30 %: 1.6.
            d.Scroll(A::kLowerSliderId, ui::SB_THUMBPOSITION, 30);
            EXPECT_DOUBLE_EQ(s().parameters[0]->GetRestrictedMinimum(), 1.6);
            EXPECT_DOUBLE_EQ(s().parameters[0]->GetRestrictedMaximum(), 3.0);
            percentages.push_back(d.Text(A::kPercentageId));
            counted.push_back(counts());
            // The upper below the lower drags it along: both ends 1.4.
            d.Scroll(A::kUpperSliderId, ui::SB_THUMBPOSITION, 20);
            EXPECT_EQ(d.Selection(A::kLowerSliderId), 20);
            EXPECT_DOUBLE_EQ(s().parameters[0]->GetRestrictedMinimum(), 1.4);
            EXPECT_DOUBLE_EQ(s().parameters[0]->GetRestrictedMaximum(), 1.4);
            int lo = 0, hi = 0;
            // The value slider shows the restricted range as its selection, so it has to follow
            // when the two end sliders move.
            dynamic_cast<ui::CSliderCtrl*>(d.Control(A::kValueSliderId))->GetSelection(lo, hi);
            EXPECT_EQ(lo, 20);
            EXPECT_EQ(hi, 20);
            EXPECT_EQ(List(d, A::kListId).GetItemText(0, 3), "1.4");
            d.PressEnter();
        },
        [&] { RunMulrunAnalysisDialog(&run); });
    ASSERT_EQ(percentages.size(), 2u);
    EXPECT_EQ(percentages[0], "10/10 = 100 %");
    const int n = inside(1.6, 3.0);
    char text[64];
    // With ten runs each counts for 10 %: seven inside would read "7/10 = 70 %".
    std::snprintf(text, sizeof text, "%d/10 = %g %%", n, n * 10.0);
    EXPECT_EQ(percentages[1], text);
    EXPECT_EQ(counted, (std::vector<int>{10, n}));
    // The run keeps the last selection after the dialog has closed. By then both ends are at 1.4,
    // so a run counts only if its k is exactly that.
    EXPECT_EQ(run.selectedRuns.size(), static_cast<std::size_t>(inside(1.4, 1.4)));
}

TEST_F(MultipleRunDialogs, SliderStepsAndRowTexts)
{
    AddParameter("k", 1, 3);
    AddParameter("c", 1.5, 1.5);  // an empty range leaves the sliders alone
    // No series is run here: the dialog opens on the parameters alone, which is enough to test the
    // sliders.
    s().runType = ToleranceVarianceRun;
    // Each step starts from the position the one before left, beginning at 100, so their order
    // matters. A line moves by 1 and stops at the ends. A page moves by 5, as from 100 to 95 or
    // from 1 to 6, but close to an end it goes all the way: from 93 to 100, not 98, and from 6 to
    // 0, not 1.
    struct Step {
        int code, thumb, expected;
    } steps[] = {{ui::SB_LINEUP, 0, 99},   {ui::SB_LINEDOWN, 0, 100},     {ui::SB_PAGEUP, 0, 95},
                 {ui::SB_THUMBTRACK, 93, 93}, {ui::SB_PAGEDOWN, 0, 100}, {ui::SB_TOP, 0, 0},
                 {ui::SB_LINEUP, 0, 0},     {ui::SB_LINEDOWN, 0, 1},      {ui::SB_PAGEDOWN, 0, 6},
                 {ui::SB_PAGEUP, 0, 0},     {ui::SB_BOTTOM, 0, 100},      {ui::SB_PAGEUP, 0, 95}};
    std::vector<int> positions;
    Open(
        [&](DialogDriver& d) {
            EXPECT_EQ(Column(d, A::kListId, 0), (std::vector<std::string>{"k", "c"}));
            for (const Step& st : steps) {
                d.Scroll(A::kUpperSliderId, st.code, st.thumb);
                positions.push_back(d.Selection(A::kUpperSliderId));
            }
            d.ClickListItem(A::kListId, 1);
            EXPECT_EQ(d.Text(A::kMinTextId), "1.5");
            EXPECT_EQ(d.Text(A::kMaxTextId), "1.5");
            // 95 is where the last step left the slider for k; choosing the row of c changes the
            // texts but not the position.
            EXPECT_EQ(d.Selection(A::kUpperSliderId), 95);
            d.PressEnter();
        },
        [&] { RunMulrunAnalysisDialog(&run); });
    std::vector<int> expected;
    for (const Step& st : steps) expected.push_back(st.expected);
    EXPECT_EQ(positions, expected);
}

TEST_F(MultipleRunDialogs, AnalysisOpensTheTableAndTheHistogramProperties)
{
    AddParameter("k", 1, 3);
    s().runType = ToleranceVarianceRun;
    Open(
        [&](DialogDriver& d) {
            // The two inner windows open while the outer handler is still running, so their
            // handlers are queued from inside it, one for each click below.
            for (int i = 0; i < 2; ++i) person.OnModal("", [](DialogDriver& inner) { inner.PressEscape(); });
            d.Click(A::kValuesId);
            d.Control(A::kHistogramId)->NotifyParent(ui::BN_DOUBLECLICKED);
            d.PressEnter();
        },
        [&] { RunMulrunAnalysisDialog(&run); });
    // The captions come in the order the windows opened, the outer one first.
    EXPECT_EQ(person.ModalCaptions(), (std::vector<std::string>{"Multiple Run Results Analysis", "Multiple Run Results",
                                                                "Histogram Properties"}));
}

// ---- Sensitivity ----

TEST_F(MultipleRunDialogs, SensitivityOfAProportionalResult)
{
    // y = c k with k shown in thousandths: the relative sensitivity is 100 %.
    int row = 0, column = 0;
    Variable* k = host.FindParameter("k", row, column);
    k->unitName = "m";
    k->displayUnitName = "mm";
    k->factor = 1000.0;
    // The percentages set the runs, not the ranges: k goes to 1.8 and 2.2 with c at 1.5, and c to
    // 1.44 and 1.56 with k at 2.
    AddParameter("k", 1, 3).SetPercentage(10);
    AddParameter("c", 1, 2).SetPercentage(4);
    s().runType = SensitivityRun;
    s().SetResultVariable("y");
    ASSERT_EQ(run.Run(), 1);
    // Two results for each parameter, low before high: about 2.7 and 3.3 for k, then 2.88 and 3.12
    // for c. The nominal 2 x 1.5 = 3 is kept apart.
    ASSERT_EQ(run.results.size(), 4u);
    EXPECT_DOUBLE_EQ(run.nominalResult, 3.0);
    std::vector<std::vector<std::string>> rows;
    std::string title;
    Open(
        [&](DialogDriver& d) {
            for (int c = 0; c < 6; ++c) rows.push_back(Column(d, S::kListId, c));
            title = d.Text(S::kTitleId);
            EXPECT_TRUE(ui::SaveWindowPng(d.Dialog(), plottest::PictureDir() + "/multirun_sensitivity.png"));
            // All columns in sight beside a vertical scroll bar: the last,
            // right-aligned, was cut at the list's edge on the desktop.
            const auto* list = dynamic_cast<ui::CListCtrl*>(d.Control(S::kListId));
            ASSERT_NE(list, nullptr);
            int across = 0;
            for (int c = 0; c < list->GetColumnCount(); ++c) across += list->GetColumnWidth(c);
            // The 2 pixels are left for the list's border, and the scroll bar's width is taken off
            // even if no bar is shown.
            EXPECT_LE(across, list->GetWindowRect().Width() - 2 - ui::kScrollBarSize);
            EXPECT_EQ(ui::CutListTexts(d.Dialog()), std::vector<std::string>{});
            d.PressEnter();
        },
        [&] { RunMulrunAnalysisDialog(&run); });
    EXPECT_EQ(title, "y = Criterium Result = y {N}");
    EXPECT_EQ(rows[0], (std::vector<std::string>{"k {mm}", "c"}));
    EXPECT_EQ(rows[1], (std::vector<std::string>{"2", "1.5"}));
    EXPECT_EQ(rows[2], (std::vector<std::string>{"10(%)", "4(%)"}));
    // dy = c x p / 100, from the engine's own results.
    EXPECT_EQ(rows[3], (std::vector<std::string>{Lg13((run.results[1] - run.results[0]) * 0.5),
                                                 Lg13((run.results[3] - run.results[2]) * 0.5)}));
    // Half the distance between the high and the low run is the change for one step: (3.3 - 2.7) /
    // 2 = 0.3, which is 10 % of 3.
    EXPECT_NEAR((run.results[1] - run.results[0]) * 0.5, 3.0 * 0.1, 1e-12);
    // 0.3 of the nominal 3 is a change of 10 %. Divided by the 10 % by which k was moved it gives
    // 100 %, and c gets the same from 4 % over 4 %.
    EXPECT_NEAR(std::stod(rows[4][0]), 10.0, 1e-9);
    EXPECT_NEAR(std::stod(rows[5][0]), 100.0, 1e-9);
    EXPECT_NEAR(std::stod(rows[5][1]), 100.0, 1e-9);
}

TEST_F(MultipleRunDialogs, SensitivityEdgeCases)
{
    AddParameter("k", 1, 3);
    AddParameter("c", 1, 2);
    s().runType = SensitivityRun;
    s().SetResultVariable("y");
    ASSERT_EQ(run.Run(), 1);
    // Two parameters need four results. With three the list stays empty rather than showing half a
    // pair; with a nominal result of 0 the rows are there, but a change relative to it cannot be
    // given.
    struct Case {
        std::size_t results;
        double nominal;
        int rows;
        bool relative;
    } cases[] = {{4, 3.0, 2, true}, {3, 3.0, 0, true}, {4, 0.0, 2, false}};
    // A copy, because each case overwrites run.results with the first part of what was recorded.
    const std::vector<double> recorded = run.results;
    for (const Case& c : cases) {
        run.results.assign(recorded.begin(), recorded.begin() + static_cast<long>(c.results));
        run.nominalResult = c.nominal;
        // Starts at -1 so that an empty list, which gives 0, differs from a handler that never
        // ran.
        int count = -1;
        std::string relative;
        Open(
            [&](DialogDriver& d) {
                count = List(d, S::kListId).GetItemCount();
                // Column 4 holds the relative change, and it can be read only if there is a row.
                if (count) relative = List(d, S::kListId).GetItemText(0, 4);
                d.PressEnter();
            },
            [&] { RunMulrunAnalysisDialog(&run); });
        EXPECT_EQ(count, c.rows) << c.results;
        if (count) {
            EXPECT_EQ(relative == S::kUndetermined, !c.relative) << c.nominal;
        }
    }
}

TEST_F(MultipleRunDialogs, OtherRunTypesAndBadHandlesOpenNothing)
{
    // A sweep has neither of the two analysis dialogs, so the call returns without opening a
    // window.
    s().runType = SweepRun;
    RunMulrunAnalysisDialog(&run);
    // Neither -1 nor 12345 is the index of a model here, and the exports must return quietly for
    // them.
    MultipleRunDialog(-1, 1);
    MultipleRunResultsDialog(12345);
    ShowMulrunResultsDialog(-1);
    EXPECT_TRUE(person.ModalCaptions().empty());
}

}  // namespace
