// The multiple-run wizard walked as a person would: the pages of each run
// kind in order, the wizard buttons, refusals with their messages, Cancel
// leaving the run alone and Finish leaving settings the engine runs.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/help.h"
#include "platform/ui/dialogimage.h"
#include "platform/ui/listctrl.h"
#include "platform/ui/scriptedui.h"
#include "simulator/dialogs/multirunwizard.h"
#include "simulator/tests/multirundialogtest.h"
#include "plottest.h"

namespace {

using ui::DialogDriver;


// The reference cast throws std::bad_cast when the open dialog is not the wizard, so a wrong
// dialog stops the test instead of giving a null sheet.
CMultipleRunWizardSheet& Sheet(DialogDriver& d) { return dynamic_cast<CMultipleRunWizardSheet&>(d.Dialog()); }
int Page(DialogDriver& d) { return Sheet(d).GetActivePage()->DialogId(); }
bool Next(DialogDriver& d) { return Sheet(d).PressButton(ui::PSBTN_NEXT); }
bool Back(DialogDriver& d) { return Sheet(d).PressButton(ui::PSBTN_BACK); }
// The usable wizard buttons: B(ack), N(ext), F(inish).
std::string Buttons(DialogDriver& d)
{
    std::string s;
    // Back is tested for being enabled alone, while Next and Finish must also be visible. The
    // first page therefore has to disable Back to read "N", and the last page has to hide or
    // disable Next to read "BF".
    if (d.Enabled(ui::ID_WIZBACK)) s += "B";
    if (d.Visible(ui::ID_WIZNEXT) && d.Enabled(ui::ID_WIZNEXT)) s += "N";
    if (d.Visible(ui::ID_WIZFINISH) && d.Enabled(ui::ID_WIZFINISH)) s += "F";
    return s;
}

// Holds one run on a fake host with parameters k = 2 and c = 3 and results y and yref. The tests
// open the wizard through Walk, act inside its handler, and compare the run's own settings
// afterwards with what the wizard did to its working copy.
class Wizard : public ::testing::Test {
protected:
    Wizard()
    {
        // The members are already built when this body runs, so the host can be given the address
        // of the run that was itself built on the host.
        host.run = &run;
        host.Add("k", 2.0);
        host.Add("c", 3.0);
        host.Add("y", 0.0, false);
        host.Add("yref", 0.0, false);
        // y = c k
        host.model = [](FakeMultipleRunHost& h, double) { h.Cell("y") = h.Cell("c") * h.Cell("k"); };
    }
    CMultipleRunSettings& s() { return *run.settings; }
    // Opens the wizard with the start choice; the handler is the person.
    void Walk(int choice, const std::function<void(DialogDriver&)>& handler)
    {
        // Any caption: the method page renames the wizard.
        person.OnModal("", handler);
        // The handler acts while the wizard is open and must end it, by Finish or by Escape.
        // Values it stores in captured locals are ready for checking when this returns.
        RunMultipleRunWizard(&run, choice);
        EXPECT_TRUE(person.UnansweredCaptions().empty());
    }
    // On page 203: adds the parameter the chooser gives.
    void AddParameter(DialogDriver& d, const std::string& name)
    {
        // Queued before the click, because the click opens the chooser and the chooser takes its
        // answer from this queue. Nothing is checked about acceptance here: a refused name passes
        // this helper too, and the caller has to look at the list or the messages.
        host.parsInits.push_back({name});
        EXPECT_TRUE(d.Click(CMulrunParsInitsPage::kAddId));
    }

    // The host is declared before the run because the run takes its address; members are destroyed
    // in reverse order, so the host also outlives the run.
    ChooserHost host;
    CMultipleRun run{&host};
    ui::ScriptedUi person;
};

// Each run kind from the kind-of-run page to Finish: the pages in order,
// the buttons on each, and the settings the engine receives.
struct KindCase {
    const char* name;
    int kindId;       // radio on page 201
    int toleranceId;  // radio on page 214, 0 when not passed
    // The pages after the first one, in forward order; the tests put page 201 in front themselves.
    std::vector<int> pages;
    int runType;
    // Whether variable 1 is filled in on page 204. Where it is false, the walk leaves the field
    // empty and the page must still let it pass.
    bool needsResult;
    bool curveFit;
};

// Runs each of its tests once for every row of kKinds.
class WizardKinds : public Wizard, public ::testing::WithParamInterface<KindCase> {};

// Follows the one path through the wizard that fits the kind: an optional tolerance page, an
// optional method or library page, then the four pages shared by all kinds. Sensitivity, for
// example, must give 201, 214, 203, 204, 202, 216.
TEST_P(WizardKinds, PagesButtonsAndFinish)
{
    const KindCase& c = GetParam();
    std::vector<int> pages;
    std::vector<std::string> buttons;
    Walk(0, [&](DialogDriver& d) {
        // Page and buttons are recorded together, so the same index in both lists means the same
        // page.
        auto visit = [&] {
            pages.push_back(Page(d));
            buttons.push_back(Buttons(d));
        };
        visit();
        // A failing ASSERT inside the handler returns from the handler, not from the test, so the
        // checks after Walk are still reached once Walk returns.
        ASSERT_TRUE(d.Check(c.kindId));
        ASSERT_TRUE(Next(d));
        visit();
        if (c.toleranceId) {
            ASSERT_TRUE(d.Check(c.toleranceId));
            ASSERT_TRUE(Next(d));
            visit();
        }
        // Decided by the page that is really shown, not by the table. If a kind led to a wrong
        // page here, the recorded list would differ from the expected one.
        if (Page(d) == kOptimizationPageId || Page(d) == kDllPageId) {
            if (Page(d) == kDllPageId) d.SetText(CMultipleRunDllPage::kPathId, "libseries.so");
            ASSERT_TRUE(Next(d));
            visit();
        }
        AddParameter(d, "k");
        ASSERT_TRUE(Next(d));
        visit();
        if (c.needsResult) d.SetText(CMulrunCriteriumPage::kVariableId, "y");
        // A curve fit compares two variables, so y alone would be refused; the compare choice is
        // set before its name is typed.
        if (c.curveFit) {
            d.Check(CMulrunCriteriumPage::kCompareVariableChoiceId);
            d.SetText(CMulrunCriteriumPage::kCompareVariableId, "yref");
        }
        ASSERT_TRUE(Next(d));
        visit();
        d.SetText(CMulrunPropertiesPage::kStepsId, "3");
        ASSERT_TRUE(Next(d));
        visit();
        // Compared with the engine's own name for the expected type, so this checks that the
        // summary follows the type chosen on page 201 or 214.
        EXPECT_EQ(d.Text(CMulrunFinishPage::kSummaryId), std::string("Multiple Run Type: ") + MultipleRunTypeName(c.runType));
        ASSERT_TRUE(Sheet(d).PressButton(ui::PSBTN_FINISH));
    });
    std::vector<int> expected = {kTypePageId};
    expected.insert(expected.end(), c.pages.begin(), c.pages.end());
    EXPECT_EQ(pages, expected);
    // Next alone on the first page, Back and Finish on the last, else Back and Next.
    ASSERT_EQ(buttons.size(), expected.size());
    EXPECT_EQ(buttons.front(), "N");
    EXPECT_EQ(buttons.back(), "BF");
    // The loop skips the first and last entries, which were compared just above, and prints the
    // page number when one in between differs.
    for (std::size_t i = 1; i + 1 < buttons.size(); ++i) EXPECT_EQ(buttons[i], "BN") << expected[i];
    EXPECT_EQ(s().runType, c.runType);
    ASSERT_EQ(s().parameters.size(), 1u);
    EXPECT_EQ(s().parameters[0]->GetName(), "k");
    EXPECT_EQ(s().resultVariableName, c.needsResult ? "y" : "");
    // Finish must turn the typed name into a Variable of the host. The pointer is therefore set
    // exactly for the kinds where a name was entered, and stays null for the sweep and the library
    // run.
    EXPECT_EQ(s().resultVariable != nullptr, c.needsResult);
}

// The method page renames the wizard for itself only: after it has been
// shown once (Optimization chosen, then Back), every page of the run kind
// chosen next, forward to Finish and back to the first page, shows the
// wizard's own caption, and the method page the name of its kind.
TEST_P(WizardKinds, CaptionOfEveryPageForwardAndBack)
{
    const KindCase& c = GetParam();
    std::vector<std::pair<int, std::string>> seen;
    Walk(0, [&](DialogDriver& d) {
        auto visit = [&] { seen.emplace_back(Page(d), d.Caption()); };
        // 1421 is the optimization radio, used for every kind so that the method page has been
        // shown before the kind under test is chosen.
        ASSERT_TRUE(d.Check(1421));
        ASSERT_TRUE(Next(d));
        visit();
        ASSERT_TRUE(Back(d));
        ASSERT_TRUE(d.Check(c.kindId));
        // Taken on page 201 after the return from the method page, where a caption left behind
        // would first be seen.
        visit();
        ASSERT_TRUE(Next(d));
        // The radio is only checked here; the loop below records the tolerance page and presses
        // Next on it like on any other.
        if (c.toleranceId) {
            ASSERT_TRUE(d.Check(c.toleranceId));
        }
        if (Page(d) == kDllPageId) d.SetText(CMultipleRunDllPage::kPathId, "libseries.so");
        // Bounded, so that a page that refuses fails the test rather than hangs it.
        for (int step = 0; step < 8 && Page(d) != kFinishPageId; ++step) {
            visit();
            // Page 203 refuses an empty list, so the parameter is added to the working copy before
            // Next is pressed.
            if (Page(d) == kParsInitsPageId && Sheet(d).WorkingCopy()->parameters.empty()) AddParameter(d, "k");
            if (Page(d) == kCriteriumPageId && c.needsResult) d.SetText(CMulrunCriteriumPage::kVariableId, "y");
            if (Page(d) == kCriteriumPageId && c.curveFit) {
                d.Check(CMulrunCriteriumPage::kCompareVariableChoiceId);
                d.SetText(CMulrunCriteriumPage::kCompareVariableId, "yref");
            }
            if (Page(d) == kPropertiesPageId) d.SetText(CMulrunPropertiesPage::kStepsId, "3");
            ASSERT_TRUE(Next(d));
        }
        // Starts on the finish page, which the forward loop stopped at without recording, so that
        // page is recorded once, here.
        for (int step = 0; step < 8 && Page(d) != kTypePageId; ++step) {
            visit();
            ASSERT_TRUE(Back(d));
        }
        visit();
        // Left by Escape, since this test is about captions and needs no settings in the run.
        d.PressEscape();
    });
    const std::string method = c.curveFit ? "Curve Fitting" : "Optimization";
    std::vector<std::pair<int, std::string>> expected = {{kOptimizationPageId, "Optimization"},
                                                         {kTypePageId, "Multiple Run Wizzard"}};
    std::vector<int> path = c.pages;
    // The way back leaves out the finish page, already the last of the forward part. For a sweep
    // the path becomes 203, 204, 202, 216, 202, 204, 203 and then 201.
    path.insert(path.end(), c.pages.rbegin() + 1, c.pages.rend());
    path.push_back(kTypePageId);
    // Only page 215 carries the method's name. Kinds whose path does not include it expect the
    // wizard's own caption on every page.
    for (int page : path) expected.emplace_back(page, page == kOptimizationPageId ? method : "Multiple Run Wizzard");
    EXPECT_EQ(seen, expected);
}

// Radio 1423 occurs three times: it leads to page 214, where 1430, 1434 or 1435 decides the run
// type. The other kinds are settled by the radio on page 201, so their tolerance id is 0 and that
// page is not expected.
const KindCase kKinds[] = {
    {"Sweep", 1420, 0, {203, 204, 202, 216}, SweepRun, false, false},
    {"Optimization", 1421, 0, {215, 203, 204, 202, 216}, OptimizationRun, true, false},
    {"CurveFitting", 1422, 0, {215, 203, 204, 202, 216}, CurveFitRun, true, true},
    {"Sensitivity", 1423, 1430, {214, 203, 204, 202, 216}, SensitivityRun, true, false},
    {"MonteCarlo", 1423, 1434, {214, 203, 204, 202, 216}, ToleranceMonteCarloRun, true, false},
    {"Variation", 1423, 1435, {214, 203, 204, 202, 216}, ToleranceVarianceRun, true, false},
    {"Library", 1424, 0, {224, 203, 204, 202, 216}, LibraryRun, false, false},
};
// The name field becomes the end of each test's name, so it must be unique and made of letters,
// digits or underscores as GoogleTest requires.
INSTANTIATE_TEST_SUITE_P(Kinds, WizardKinds, ::testing::ValuesIn(kKinds),
                         [](const ::testing::TestParamInfo<KindCase>& info) { return std::string(info.param.name); });

TEST_F(Wizard, FinishedSweepRunsOnTheEngine)
{
    // Choice 1 opens directly on the parameters page with the type already set to a sweep, so
    // neither the kind page nor a method page is passed.
    Walk(1, [&](DialogDriver& d) {
        EXPECT_EQ(Page(d), kParsInitsPageId);
        AddParameter(d, "k");
        // The range 1 to 3 in three steps.
        d.SetText(CMulrunParsInitsPage::kMinimumId, "1");
        d.SetText(CMulrunParsInitsPage::kMaximumId, "3");
        // A field stores its value when it loses the focus. Moving to the other field stores the
        // maximum before Next is pressed.
        d.Focus(CMulrunParsInitsPage::kMinimumId);
        ASSERT_TRUE(Next(d));
        d.SetText(CMulrunCriteriumPage::kVariableId, "y");
        ASSERT_TRUE(Next(d));
        d.SetText(CMulrunPropertiesPage::kStepsId, "3");
        ASSERT_TRUE(Next(d));
        ASSERT_TRUE(Sheet(d).PressButton(ui::PSBTN_FINISH));
    });
    ASSERT_EQ(s().parameters.size(), 1u);
    EXPECT_DOUBLE_EQ(s().parameters[0]->GetMinimum(), 1.0);
    EXPECT_DOUBLE_EQ(s().parameters[0]->GetMaximum(), 3.0);
    EXPECT_EQ(s().Steps, 3);
    // Both ends of the range are run, so three steps are spaced (3 - 1) / 2 = 1 apart. This shows
    // that the settings left by Finish are complete enough for the engine.
    ASSERT_EQ(run.Run(), 1);
    // y = 3 k at k = 1, 2, 3.
    EXPECT_EQ(run.results, (std::vector<double>{3, 6, 9}));
}

// Choices 1 to 7 fix the run type and skip the kind page; the tolerance kinds 4 to 6 also skip
// page 214 and open on the parameters. A choice outside that range, here 0 and 8, keeps the type
// the run had and opens on the first page.
TEST_F(Wizard, StartChoicesSetTheRunTypeAndThePage)
{
    struct Case {
        int choice, runType, page;
    } cases[] = {{1, SweepRun, 203},        {2, OptimizationRun, 215}, {3, CurveFitRun, 215},
                 {4, SensitivityRun, 203},  {5, ToleranceMonteCarloRun, 203}, {6, ToleranceVarianceRun, 203},
                 {7, LibraryRun, 224},      {0, AllocationRun, 201},  {8, AllocationRun, 201}};
    for (const Case& c : cases) {
        // Set anew for each case to a type that none of the choices 1 to 7 produces. The working
        // copy's type then shows what the choice did, and the later check shows whether Escape let
        // it through.
        s().runType = AllocationRun;
        int page = 0, type = -1, back = 0;
        Walk(c.choice, [&](DialogDriver& d) {
            page = Page(d);
            type = Sheet(d).WorkingCopy()->runType;
            // Back is tried from pages 215 and 224 alone. There the wizard has no history yet, so
            // it has to fall back to page 201; back stays 0 in the cases that do not try it.
            if (page != kTypePageId && page != kParsInitsPageId) {
                Back(d);
                back = Page(d);
            }
            d.PressEscape();
        });
        EXPECT_EQ(page, c.page) << c.choice;
        EXPECT_EQ(type, c.runType) << c.choice;
        if (back) {
            EXPECT_EQ(back, kTypePageId) << c.choice;
        }
        // Cancel copies nothing back.
        EXPECT_EQ(s().runType, AllocationRun) << c.choice;
    }
}

// Walks three pages forward and three back for a curve fit, then asks for one page more than the
// history holds.
TEST_F(Wizard, BackRetracesThePathAndCaptionFollowsTheMethodPage)
{
    std::vector<int> pages;
    std::string caption;
    Walk(0, [&](DialogDriver& d) {
        d.Check(1422);  // curve fitting
        Next(d);
        // Read while page 215 is shown, because the changed caption belongs to that page alone.
        caption = d.Caption();
        pages.push_back(Page(d));
        Next(d);
        AddParameter(d, "k");
        pages.push_back(Page(d));
        Next(d);
        pages.push_back(Page(d));
        // Three Backs undo the three Nexts: from 204 to 203, then 215, then 201, leaving nothing
        // on the history.
        for (int i = 0; i < 3; ++i) {
            Back(d);
            pages.push_back(Page(d));
        }
        EXPECT_TRUE(Sheet(d).History().empty());
        // An empty history always leads to the first page.
        EXPECT_EQ(Sheet(d).PopPage(), kTypePageId);
        d.PressEscape();
    });
    EXPECT_EQ(caption, "Curve Fitting");
    // The caption the wizard had when it opened, before the method page changed it.
    EXPECT_EQ(person.ModalCaptions().front(), "Multiple Run Wizzard");
    EXPECT_EQ(pages, (std::vector<int>{215, 203, 204, 203, 215, 201}));
}

TEST_F(Wizard, CancelLeavesTheRunsSettingsAlone)
{
    int row = 0, column = 0;
    // Put into the run itself, so the wizard opens with c in its list. The settings own the
    // parameter object, while the Variable it refers to belongs to the host.
    s().parameters.push_back(std::make_unique<CMultipleRunParameter>(host.FindParameter("c", row, column), "c", 0, 0));
    Walk(1, [&](DialogDriver& d) {
        AddParameter(d, "k");
        // Row 0 is c, copied from the run, and k was added after it. Deleting the selected row
        // leaves k alone in the working copy, while the run must still have c alone.
        d.ClickListItem(CMulrunParsInitsPage::kListId, 0);
        d.Click(CMulrunParsInitsPage::kDeleteId);
        EXPECT_EQ(Sheet(d).WorkingCopy()->parameters.size(), 1u);
        EXPECT_EQ(Sheet(d).WorkingCopy()->parameters[0]->GetName(), "k");
        d.PressEscape();
    });
    ASSERT_EQ(s().parameters.size(), 1u);
    EXPECT_EQ(s().parameters[0]->GetName(), "c");
    EXPECT_EQ(s().runType, SweepRun);
}

// Goes through a curve fit, giving each page a wrong entry first and a good one afterwards. A
// refusal must leave the page open, and the good entry must then lead on, which the list of pages
// and the order of messages show together.
TEST_F(Wizard, RefusalsKeepThePageWithTheirMessages)
{
    std::vector<int> stayed;
    Walk(3, [&](DialogDriver& d) {
        // 215: tolerance not a number, then not above 0.
        d.SetText(CMultipleRunOptimizationPage::kToleranceId, "abc");
        Next(d);
        d.SetText(CMultipleRunOptimizationPage::kToleranceId, "0");
        Next(d);
        // Recorded once after both refusals; had either entry been accepted, the page would no
        // longer be 215.
        stayed.push_back(Page(d));
        d.SetText(CMultipleRunOptimizationPage::kToleranceId, "0.001");
        Next(d);
        // 203: no parameter.
        Next(d);
        stayed.push_back(Page(d));
        AddParameter(d, "k");
        Next(d);
        // 204: a curve fit needs var1 and a compare variable.
        Next(d);
        // With y given, the complaint moves on from variable 1 to variable 2, so the two names are
        // checked in that order.
        d.SetText(CMulrunCriteriumPage::kVariableId, "y");
        Next(d);
        stayed.push_back(Page(d));
        d.Check(CMulrunCriteriumPage::kCompareVariableChoiceId);
        d.SetText(CMulrunCriteriumPage::kCompareVariableId, "yref");
        Next(d);
        // 202: steps out of range.
        d.Check(CMulrunPropertiesPage::kFirstStartId + 1);
        // 0 lies just below the lowest accepted value, 1.
        d.SetText(CMulrunPropertiesPage::kStepsId, "0");
        Next(d);
        stayed.push_back(Page(d));
        d.PressEscape();
    });
    EXPECT_EQ(stayed, (std::vector<int>{215, 203, 204, 202}));
    // In page order: two messages from 215, one from 203, two from 204 and one from 202. No
    // further message may appear for the entries that were corrected.
    EXPECT_EQ(person.MessageTexts(),
              (std::vector<std::string>{"Please enter a number.", "Tolerance should be greater than 0.0",
                                        "At least one parameter should be specified", "Variable 1 is not given",
                                        "Variable 2 is not given", "Please enter an integer between 1 and 2147483647."}));
    const auto messages = person.Messages();
    EXPECT_EQ(messages[1].caption, "Error");
    EXPECT_EQ(messages[2].caption, "Korvex Message");
    EXPECT_EQ(messages[3].caption, "Error");
    // The mask keeps the icon bits of the style, so the buttons of the message box do not affect
    // the comparison.
    EXPECT_EQ(messages[3].style & platform::MB_ICONMASK, platform::MB_ICONWARNING);
}

// Variable 1 may be missing only when the run kind does not need it and no compare variable is
// named. Each case fills page 204 one way and presses Next once.
TEST_F(Wizard, ResultVariableRules)
{
    struct Case {
        int choice;
        const char* var1;
        const char* var2;
        const char* message;  // empty: accepted
    } cases[] = {
        {1, "", "", ""},                               // a sweep may leave both empty
        {7, "", "", ""},                               // so may a library run
        {1, "", "yref", "Variable 1 is not given"},    // var2 alone never
        {2, "", "", "Variable 1 is not given"},        // an optimisation needs var1
        {2, "y", "", ""},
    };
    for (const Case& c : cases) {
        // The scripted user is shared by all cases, so the messages of the case before must go or
        // they would be counted again.
        person.ClearMessages();
        int page = 0;
        Walk(c.choice, [&](DialogDriver& d) {
            // Choice 1 opens on page 203, while 2 and 7 open on the method or library page and
            // need one more Next. The library page is passed here without a path being typed.
            if (Page(d) != kParsInitsPageId) Next(d);
            AddParameter(d, "k");
            Next(d);
            d.SetText(CMulrunCriteriumPage::kVariableId, c.var1);
            // An empty second name leaves the page's compare choice as it was; otherwise the
            // compare variable has to be chosen for its name to count.
            if (*c.var2) {
                d.Check(CMulrunCriteriumPage::kCompareVariableChoiceId);
                d.SetText(CMulrunCriteriumPage::kCompareVariableId, c.var2);
            }
            Next(d);
            page = Page(d);
            d.PressEscape();
        });
        // A case without a message must have moved on to page 202; one with a message must still
        // be on page 204.
        EXPECT_EQ(page, *c.message ? kCriteriumPageId : kPropertiesPageId) << c.choice << c.var1 << c.var2;
        EXPECT_EQ(person.MessageTexts(), *c.message ? std::vector<std::string>{c.message} : std::vector<std::string>{});
    }
}

// The same numbers are tried for a sweep, a sensitivity and a Monte Carlo run. With k = 2 and a
// minimum of 2.5 the last two are held on page 203, while the sweep goes on to 204.
TEST_F(Wizard, NominalValueMustLieInTheRangeExceptForASweep)
{
    for (int choice : {1, 4, 5}) {
        person.ClearMessages();
        int page = 0;
        Walk(choice, [&](DialogDriver& d) {
            AddParameter(d, "k");  // nominal 2 in 1..3
            // The minimum above the nominal value; the field stores when left.
            d.SetText(CMulrunParsInitsPage::kMinimumId, "2.5");
            Next(d);
            page = Page(d);
            d.PressEscape();
        });
        const bool sweep = choice == 1;
        EXPECT_EQ(page, sweep ? kCriteriumPageId : kParsInitsPageId) << choice;
        EXPECT_EQ(person.MessageTexts(),
                  sweep ? std::vector<std::string>{}
                        : std::vector<std::string>{"The nominal value cannot be smaller than the minimum value"})
            << choice;
    }
}

// A field of the parameters page that cannot be read keeps the page with
// one message, for a sweep too: its list keeps its columns and the page is
// not put on the history, so Back still retraces the path taken.
TEST_F(Wizard, AnUnreadableParameterFieldKeepsThePageAndItsHistory)
{
    std::vector<int> pages;
    int columns = 0;
    // Starts at a value the history cannot have here, so the test fails if the handler never gets
    // as far as storing the real size.
    std::size_t history = 99;
    Walk(1, [&](DialogDriver& d) {
        AddParameter(d, "k");
        d.SetText(CMulrunParsInitsPage::kMinimumId, "soon");
        // Clicked, Next takes the focus, which the refused field takes back.
        d.Click(ui::ID_WIZNEXT);
        pages.push_back(Page(d));
        columns = dynamic_cast<ui::CListCtrl*>(d.Control(CMulrunParsInitsPage::kListId))->GetColumnCount();
        // The wizard opened on page 203 and the refused Next pushed nothing, so the history must
        // still be empty.
        history = Sheet(d).History().size();
        d.SetText(CMulrunParsInitsPage::kMinimumId, "0.5");
        Next(d);
        pages.push_back(Page(d));
        // The accepted Next pushed page 203, so this Back returns there. The next Back finds the
        // history empty and goes to page 201; had the refused Next pushed 203 as well, it would
        // stay on 203.
        Back(d);
        pages.push_back(Page(d));
        Back(d);
        pages.push_back(Page(d));
        d.PressEscape();
    });
    EXPECT_EQ(pages, (std::vector<int>{kParsInitsPageId, kCriteriumPageId, kParsInitsPageId, kTypePageId}));
    // A sweep lists its parameters in five columns; a tolerance run has six.
    EXPECT_EQ(columns, 5);
    EXPECT_EQ(history, 0u);
    EXPECT_EQ(person.MessageTexts(), std::vector<std::string>{"Please enter a number."});
}

// Two parameters varied independently multiply the steps: 10 x 10 = 100 runs pass without a
// question and 11 x 11 = 121 ask. Answering No must keep page 202, and Yes must go on to the
// finish page.
TEST_F(Wizard, ManyRunsWithoutClearingAskFirst)
{
    host.Add("d", 4.0);
    struct Case {
        const char* steps;
        int answer;
        bool asked;
        int page;
    } cases[] = {{"10", platform::IDYES, false, 216}, {"11", platform::IDNO, true, 202}, {"11", platform::IDYES, true, 216}};
    for (const Case& c : cases) {
        person.ClearMessages();
        // Queued before the wizard opens, and only where a question is expected, so no answer is
        // left over for a later case.
        if (c.asked) person.AnswerNextMessage(c.answer);
        int page = 0;
        std::string actual;
        Walk(1, [&](DialogDriver& d) {
            AddParameter(d, "k");
            AddParameter(d, "d");
            Next(d);
            Next(d);
            // Sets up the situation the question is about: parameters not joined, runs drawn, and
            // earlier runs not cleared. Joined parameters would give only 11 runs for 11 steps.
            d.Check(CMulrunPropertiesPage::kJoinId, false);
            d.Check(CMulrunPropertiesPage::kDrawId, true);
            d.Check(CMulrunPropertiesPage::kClearId, false);
            d.Enter(CMulrunPropertiesPage::kStepsId, c.steps);
            // Read before Next, while page 202 is certain to be shown; after an accepted Next the
            // finish page is the active one.
            actual = d.Text(CMulrunPropertiesPage::kActualId);
            Next(d);
            page = Page(d);
            d.PressEscape();
        });
        EXPECT_EQ(page, c.page) << c.steps;
        EXPECT_EQ(actual, std::string(c.steps) == "10" ? "100" : "121");
        ASSERT_EQ(person.MessageTexts().size(), c.asked ? 1u : 0u) << c.steps;
        if (c.asked) {
            EXPECT_EQ(person.Messages()[0].text, CMulrunPropertiesPage::kManyRunsQuestion);
            EXPECT_EQ(person.Messages()[0].caption, "Korvex Warning");
        }
    }
}

// A sweep multiplies: 10 steps and three parameters give 10 x 10 x 10 = 1000. A single tolerance
// run adds: 3 x 10 = 30. Joined parameters move together and give 10, and with one parameter the
// count is hidden.
TEST_F(Wizard, ActualNumberOfRunsByRunType)
{
    host.Add("d", 4.0);
    host.Add("e", 5.0);
    struct Case {
        int runType;
        std::vector<std::string> parameters;
        int join;
        std::string shown;  // empty: hidden
    } cases[] = {
        {SweepRun, {"k", "d", "e"}, 0, "1000"}, {SingleToleranceRun, {"k", "d", "e"}, 0, "30"},
        {SweepRun, {"k"}, 0, ""},               {SweepRun, {"k", "d"}, 1, "10"},
    };
    for (const Case& c : cases) {
        // Written to the run before the wizard opens, because the wizard takes its working copy
        // from there.
        s().runType = c.runType;
        s().JoinParameterVariation = c.join;
        s().Steps = 10;
        // Removes the parameters of the case before; without this the count would include them.
        s().parameters.clear();
        for (const std::string& name : c.parameters) {
            int r = 0, col = 0;
            s().parameters.push_back(std::make_unique<CMultipleRunParameter>(host.FindParameter(name, r, col), name, 0, 0));
        }
        std::string shown;
        Walk(0, [&](DialogDriver& d) {
            // Jumps straight to the page without Next, so none of the earlier pages gets to check
            // or change the prepared settings.
            Sheet(d).SetActivePage(&Sheet(d).propertiesPage);
            shown = d.Visible(CMulrunPropertiesPage::kActualId) ? d.Text(CMulrunPropertiesPage::kActualId) : "";
            d.PressEscape();
        });
        EXPECT_EQ(shown, c.shown) << c.runType << " " << c.parameters.size();
    }
}

// A spin changes the number by one unit of its second digit, within limits. For 5100 that unit is
// 100, giving 5200; for 900000 it would be 10000 but is held to 1000; from 1 downwards the value
// stays 1.
TEST_F(Wizard, StepsSpinStepsWithinItsLimits)
{
    struct Case {
        const char* from;
        int delta;
        const char* to;
    } cases[] = {{"900000", 1, "901000"},  // a step of 10000 held to 1000
                 {"5100", 1, "5200"},   // one unit of the second digit
                 {"1", -1, "1"}};  // never below one run
    std::vector<std::string> shown;
    Walk(0, [&](DialogDriver& d) {
        Sheet(d).SetActivePage(&Sheet(d).propertiesPage);
        for (const Case& c : cases) {
            d.SetText(CMulrunPropertiesPage::kStepsId, c.from);
            d.Spin(CMulrunPropertiesPage::kStepsSpinId, c.delta);
            shown.push_back(d.Text(CMulrunPropertiesPage::kStepsId));
        }
        d.PressEscape();
    });
    std::vector<std::string> expected;
    for (const Case& c : cases) expected.push_back(c.to);
    EXPECT_EQ(shown, expected);
}

TEST_F(Wizard, KindPageKeepsSubKindsAndTolerancePageRaisesSteps)
{
    s().runType = ToleranceMonteCarloRun;
    // Below the 100 steps the tolerance page sets for a Monte Carlo run, so the change can be seen
    // after Next.
    s().Steps = 9;
    Walk(0, [&](DialogDriver& d) {
        // Changed and changed back: the Monte Carlo kind stays.
        d.Check(1420);
        d.Check(1423);
        Next(d);
        EXPECT_EQ(Page(d), kTolerancePageId);
        EXPECT_EQ(d.Checked(1434), 1);
        // Next on the tolerance page writes to the working copy: the steps go from 9 to 100, and
        // the run type stays Monte Carlo.
        Next(d);
        EXPECT_EQ(Sheet(d).WorkingCopy()->Steps, 100);
        EXPECT_EQ(Sheet(d).WorkingCopy()->runType, ToleranceMonteCarloRun);
        d.PressEscape();
    });
}

TEST_F(Wizard, MethodPageMapsMethodsAndDirection)
{
    // A method number with no entry in the list: the page shows no selection and an unknown
    // description, and Next then stores method 0 instead of 9.
    s().optimizationMethod = 9;
    // 0 means maximize, so the maximize radio must be checked when the page opens and the value
    // must survive Next.
    s().Minimize = 0;
    std::string description;
    int selection = 0;
    Walk(2, [&](DialogDriver& d) {
        description = d.Text(CMultipleRunOptimizationPage::kDescriptionId);
        selection = d.Selection(CMultipleRunOptimizationPage::kMethodId);
        EXPECT_EQ(d.Checked(CMultipleRunOptimizationPage::kMaximizeId), 1);
        EXPECT_TRUE(d.Visible(CMultipleRunOptimizationPage::kMaximizeId));
        Next(d);
        EXPECT_EQ(Sheet(d).WorkingCopy()->optimizationMethod, 0);
        EXPECT_EQ(Sheet(d).WorkingCopy()->Minimize, 0);
        Back(d);
        d.Choose(CMultipleRunOptimizationPage::kMethodId, 6);
        // rfind with position 0 can match at the start alone, so this tests that the description
        // begins with the method's name, whatever follows.
        EXPECT_EQ(d.Text(CMultipleRunOptimizationPage::kDescriptionId).rfind("Line Climber (direct search):\n", 0), 0u);
        d.Spin(CMultipleRunOptimizationPage::kToleranceSpinId, 1);
        // 0.01 is a round one-digit number: it steps by a unit of its digit.
        EXPECT_EQ(d.Text(CMultipleRunOptimizationPage::kToleranceId), "0.02");
        Next(d);
        EXPECT_EQ(Sheet(d).WorkingCopy()->optimizationMethod, 6);
        // The value reached by the spin is stored as if it had been typed.
        EXPECT_DOUBLE_EQ(Sheet(d).WorkingCopy()->Tolerance, 0.02);
        d.PressEscape();
    });
    EXPECT_EQ(description, "Unknown Method");
    EXPECT_EQ(selection, -1);
    // A curve fit hides the direction and always minimises.
    Walk(3, [&](DialogDriver& d) {
        EXPECT_FALSE(d.Visible(CMultipleRunOptimizationPage::kMaximizeId));
        Next(d);
        EXPECT_EQ(Sheet(d).WorkingCopy()->Minimize, 1);
        d.PressEscape();
    });
}

// Offers the chooser's answers one after another: a 2 x 2 matrix, a string, a constant, k twice
// and a name the host does not know. The first k alone may reach the list; the unknown name causes
// no message, the others one each.
TEST_F(Wizard, AddRefusesVectorsStringsConstantsAndDuplicates)
{
    host.Add("m", 1.0, true, 2, 2);
    Variable* text = host.Add("label", 0.0);
    // Changed through the pointer Add returned, which is the host's own Variable, so the wizard
    // sees the new type when it looks the name up.
    text->arithType = Variable::String;
    Variable* constant = host.Add("g", 9.81);
    constant->kind = 'k';
    Walk(1, [&](DialogDriver& d) {
        // Queued by hand because this answer carries a size of 2 x 2, which AddParameter has no
        // argument for.
        host.parsInits.push_back({"m", 2, 2});
        d.Click(CMulrunParsInitsPage::kAddId);
        AddParameter(d, "label");
        AddParameter(d, "g");
        AddParameter(d, "k");
        AddParameter(d, "k");
        AddParameter(d, "unknown");  // silently ignored
        EXPECT_EQ(d.Count(CMulrunParsInitsPage::kListId), 1);
        d.PressEscape();
    });
    EXPECT_EQ(person.MessageTexts(),
              (std::vector<std::string>{
                  "Parameter \"m\" is a complete vector, this is not yet supported\nchoose every element seperately",
                  "Parameter \"label\" is of type string and cannot be\nchosen as an optimization variable",
                  "Variable \"g\" is a constant and cannot be\nchosen as an optimization variable",
                  "Parameter \"k\" cannot be added\nbecause it is already present as an optimization variable"}));
    for (const auto& m : person.Messages()) EXPECT_EQ(m.caption, "Korvex Message");
    // The chooser opens on the selected row's name.
    EXPECT_EQ(host.presets.back(), "k");
}

// Elements are named with indices from 1, row by row. A column vector gets one index, as in v[1],
// while a row vector keeps two, as in w[1,1]. The matrix gives 6 names and the vectors 3 each, 12
// in all.
TEST_F(Wizard, AddGroupTakesEveryElementOfThePartOnly)
{
    // The last two names guard the match: Motor2 begins with the part's name and BigMotor ends
    // with it, yet neither belongs to the part Motor.
    host.collectable = {host.Add("Motor\\m", 1.0, true, 2, 3), host.Add("Motor\\v", 1.0, true, 3, 1),
                        host.Add("Motor\\w", 1.0, true, 1, 3), host.Add("Motor\\on", 1.0), host.Add("Motor2\\q", 1.0),
                        host.Add("BigMotor\\r", 1.0)};
    // Index 3 is Motor\on. A Boolean is left out of the group without a message.
    host.collectable[3]->arithType = Variable::Boolean;
    std::vector<std::string> names;
    Walk(1, [&](DialogDriver& d) {
        host.parts.push_back({"Motor"});
        d.Click(CMulrunParsInitsPage::kAddGroupId);
        // Again: nothing new.
        host.parts.push_back({"Motor"});
        d.Click(CMulrunParsInitsPage::kAddGroupId);
        for (const auto& p : Sheet(d).WorkingCopy()->parameters) names.push_back(p->GetName());
        d.PressEscape();
    });
    EXPECT_EQ(names, (std::vector<std::string>{"Motor\\m[1,1]", "Motor\\m[1,2]", "Motor\\m[1,3]", "Motor\\m[2,1]",
                                               "Motor\\m[2,2]", "Motor\\m[2,3]", "Motor\\v[1]", "Motor\\v[2]",
                                               "Motor\\v[3]", "Motor\\w[1,1]", "Motor\\w[1,2]", "Motor\\w[1,3]"}));
    EXPECT_EQ(host.prompts.front(), CMulrunParsInitsPage::kGroupPrompt);
    EXPECT_TRUE(person.MessageTexts().empty());
}

// The list and the fields show values times the factor, while the parameter keeps the model's
// unit. The range 1 to 3 for the nominal 2 appears as 1000 to 3000, and 4000 typed in is stored as
// 4000 / 1000 = 4.
TEST_F(Wizard, ParametersShowInDisplayUnits)
{
    Variable* k = host.Add("len", 2.0);
    k->unitName = "m";
    k->displayUnitName = "mm";
    k->factor = 1000.0;
    std::vector<std::string> row;
    Walk(1, [&](DialogDriver& d) {
        AddParameter(d, "len");
        auto* list = dynamic_cast<ui::CListCtrl*>(d.Control(CMulrunParsInitsPage::kListId));
        // Read before the maximum is edited, so the row holds the range the parameter was added
        // with.
        for (int i = 0; i < 5; ++i) row.push_back(list->GetItemText(0, i));
        EXPECT_EQ(d.Text(CMulrunParsInitsPage::kMinimumId), "1000");
        d.SetText(CMulrunParsInitsPage::kMaximumId, "4000");
        // Leaving the maximum field is what stores it; the check below reads the working copy
        // without pressing Next.
        d.Focus(CMulrunParsInitsPage::kMinimumId);
        EXPECT_DOUBLE_EQ(Sheet(d).WorkingCopy()->parameters[0]->GetMaximum(), 4.0);
        d.PressEscape();
    });
    EXPECT_EQ(row, (std::vector<std::string>{"len {mm}", "Parameter", "1000", "3000", "Linear"}));
}

// Opened for a sensitivity run without parameters, so the fields show their defaults and cannot be
// edited until a parameter has been added.
TEST_F(Wizard, EmptyPageShowsDefaultsAndDisablesEditing)
{
    Walk(4, [&](DialogDriver& d) {
        EXPECT_EQ(d.Text(CMulrunParsInitsPage::kMinimumId), "0");
        EXPECT_EQ(d.Text(CMulrunParsInitsPage::kMaximumId), "1");
        EXPECT_EQ(d.Text(CMulrunParsInitsPage::kPercentageId), "1");
        for (int id : {CMulrunParsInitsPage::kMinimumId, CMulrunParsInitsPage::kDeleteId, CMulrunParsInitsPage::kPercentageId})
            EXPECT_FALSE(d.Enabled(id)) << id;
        EXPECT_EQ(dynamic_cast<ui::CListCtrl*>(d.Control(CMulrunParsInitsPage::kListId))->GetColumnCount(), 6);
        AddParameter(d, "k");
        EXPECT_TRUE(d.Enabled(CMulrunParsInitsPage::kMinimumId));
        // Back and Next again: the columns once.
        Next(d);
        Back(d);
        EXPECT_EQ(dynamic_cast<ui::CListCtrl*>(d.Control(CMulrunParsInitsPage::kListId))->GetColumnCount(), 6);
        d.PressEscape();
    });
}

TEST_F(Wizard, CriterionPageRules)
{
    // Two different widths, so that the symmetric box must start unchecked in the second walk
    // below.
    s().bandwidthBelow = 5;
    s().bandwidthAbove = 10;
    s().runType = CurveFitRun;
    // The end value is what a usage of 0 would select; for a curve fit the page has to show the
    // integral of the square instead.
    s().ResultVarUsage = 0;
    Walk(0, [&](DialogDriver& d) {
        CMulrunCriteriumPage& page = Sheet(d).criteriumPage;
        Sheet(d).SetActivePage(&page);
        // A curve fit never takes the end value.
        EXPECT_FALSE(d.Enabled(CMulrunCriteriumPage::kEndValueId));
        EXPECT_EQ(d.Checked(CMulrunCriteriumPage::kIntegralSquareId), 1);
        EXPECT_FALSE(d.Visible(CMulrunCriteriumPage::kBandwidthGroupId));
        // A value: the compare variable name goes.
        d.SetText(CMulrunCriteriumPage::kVariableId, "y");
        d.Check(CMulrunCriteriumPage::kCompareValueChoiceId);
        d.SetText(CMulrunCriteriumPage::kCompareValueId, "2.5");
        // WriteSettings is called directly, without Next, to see what the page stores. It returns
        // 1 when the entries were accepted and 0 when one was refused.
        EXPECT_EQ(page.WriteSettings(), 1);
        EXPECT_EQ(Sheet(d).WorkingCopy()->UseCompareValue, 1);
        EXPECT_DOUBLE_EQ(Sheet(d).WorkingCopy()->CompareValue, 2.5);
        d.Check(CMulrunCriteriumPage::kCompareVariableChoiceId);
        // Accepted although no compare variable has been named: that requirement is checked on
        // Next, not here. Switching from a value to a variable also resets the stored compare
        // value to 0.
        EXPECT_EQ(page.WriteSettings(), 1);
        EXPECT_DOUBLE_EQ(Sheet(d).WorkingCopy()->CompareValue, 0.0);
        d.PressEscape();
    });
    // Changed between the walks, because the bandwidth fields are shown for a tolerance run and
    // hidden for a curve fit.
    s().runType = SingleToleranceRun;
    Walk(0, [&](DialogDriver& d) {
        Sheet(d).SetActivePage(&Sheet(d).criteriumPage);
        EXPECT_TRUE(d.Visible(CMulrunCriteriumPage::kBandwidthGroupId));
        EXPECT_EQ(d.Checked(CMulrunCriteriumPage::kSymmetricId), 0);
        EXPECT_EQ(d.Text(CMulrunCriteriumPage::kBelowLabelId), "Below:");
        d.Check(CMulrunCriteriumPage::kSymmetricId);
        EXPECT_EQ(d.Text(CMulrunCriteriumPage::kBelowLabelId), "Below/Above:");
        EXPECT_FALSE(d.Enabled(CMulrunCriteriumPage::kAboveId));
        // One above the limit of 100. This gives the single message the test expects, and the
        // working copy is written only after the corrected 7.
        d.SetText(CMulrunCriteriumPage::kBelowId, "101");
        EXPECT_EQ(Sheet(d).criteriumPage.WriteSettings(), 0);
        d.SetText(CMulrunCriteriumPage::kBelowId, "7");
        EXPECT_EQ(Sheet(d).criteriumPage.WriteSettings(), 1);
        // With the symmetric box checked the lower width serves for both sides, so the 7 replaces
        // the 10 set at the start.
        EXPECT_DOUBLE_EQ(Sheet(d).WorkingCopy()->bandwidthAbove, 7.0);
        d.PressEscape();
    });
    EXPECT_EQ(person.MessageTexts(), std::vector<std::string>{"Please enter a number between 0 and 100."});
}

// A whole matrix and a string are refused and leave the field empty, while the single element
// M[1,1] is taken. A name the host does not know is taken as it stands.
TEST_F(Wizard, ChosenVariablesAreCheckedBeforeTheyAreTaken)
{
    host.Add("M", 0.0, false, 2, 2);
    host.Add("s", 0.0, false)->arithType = Variable::String;
    std::vector<std::string> shown;
    Walk(0, [&](DialogDriver& d) {
        Sheet(d).SetActivePage(&Sheet(d).criteriumPage);
        // The four answers are used in this order, one for each click in the loop below.
        host.variables.push_back({"M", 2, 2});
        host.variables.push_back({"s"});
        host.variables.push_back({"M[1,1]"});
        host.variables.push_back({"elsewhere"});
        for (int i = 0; i < 4; ++i) {
            d.Click(CMulrunCriteriumPage::kChooseVariableId);
            shown.push_back(d.Text(CMulrunCriteriumPage::kVariableId));
        }
        d.Check(CMulrunCriteriumPage::kCompareVariableChoiceId);
        // The compare button draws from the same queue. The same string is refused here as well,
        // with a message that names the compare variable instead of the result variable.
        host.variables.push_back({"s"});
        d.Click(CMulrunCriteriumPage::kChooseCompareId);
        // Empties variable 1, which held the last accepted name, so the final entry of shown is an
        // empty text.
        d.Click(CMulrunCriteriumPage::kClearVariableId);
        shown.push_back(d.Text(CMulrunCriteriumPage::kVariableId));
        d.PressEscape();
    });
    EXPECT_EQ(shown, (std::vector<std::string>{"", "", "M[1,1]", "elsewhere", ""}));
    EXPECT_EQ(person.MessageTexts(),
              (std::vector<std::string>{
                  "Variable \"M\" has a size larger than one and cannot be chosen as a result variable",
                  "Variable \"s\" is of type string and cannot be\nchosen as a result variable",
                  "Variable \"s\" is of type string and cannot be\nchosen as a compare variable"}));
}

TEST_F(Wizard, LibraryPageBrowsesSharedObjectsAndSetupLeavesTheModelsName)
{
    s().DllName = "model.so";
    // Prepared before the click on Browse, which asks for a file while the wizard is open.
    person.AnswerNextFile({"/opt/lib/libseries.so"});
    Walk(7, [&](DialogDriver& d) {
        d.Click(CMultipleRunDllPage::kBrowseId);
        EXPECT_EQ(d.Text(CMultipleRunDllPage::kPathId), "/opt/lib/libseries.so");
        EXPECT_EQ(Sheet(d).WorkingCopy()->DllName, "/opt/lib/libseries.so");
        // No such library: the set-up does nothing, and the run keeps its name.
        d.Click(CMultipleRunDllPage::kSetupId);
        // s() is the run itself and not the working copy, which already holds the browsed path.
        // The run's own name must be the same after the set-up and after Escape.
        EXPECT_EQ(s().DllName, "model.so");
        d.PressEscape();
    });
    const auto requests = person.FileRequests();
    ASSERT_EQ(requests.size(), 1u);
    // Refers into the copy of the requests held above, so that copy must stay alive as long as
    // filters is used.
    const auto& filters = requests[0].filters;
    ASSERT_FALSE(filters.empty());
    EXPECT_EQ(filters[0].second, "*.so");
    EXPECT_EQ(s().DllName, "model.so");
}

TEST_F(Wizard, HelpOpensTheRunTypesTopic)
{
    s().runType = MonteCarloRunType;
    // The help requests are kept outside the fixture, so earlier ones are cleared to make sure
    // that the last one comes from this click.
    platform::ClearHelpRequests();
    Walk(0, [&](DialogDriver& d) {
        // Both the summary and the help topic follow the run type, so the finish page can be
        // opened directly without walking through the others.
        Sheet(d).SetActivePage(&Sheet(d).finishPage);
        EXPECT_EQ(d.Text(CMulrunFinishPage::kSummaryId), "Multiple Run Type: Monte Carlo Analysis");
        d.Click(CMulrunFinishPage::kHelpId);
        d.PressEscape();
    });
    const auto requests = platform::HelpRequests();
    ASSERT_FALSE(requests.empty());
    EXPECT_EQ(requests.back().topic, "Tools/MultipleRunWizard/MonteCarloAnalysis.htm");
}

// Shows every page once, saves a picture of each and checks that no list on it has a text that is
// cut off.
TEST_F(Wizard, PicturesOfEveryPage)
{
    s().runType = SingleToleranceRun;
    host.Add("d", 4.0);
    Walk(0, [&](DialogDriver& d) {
        auto& sheet = Sheet(d);
        // The order matters: the parameters are added on their own page before the later ones are
        // shown, so the properties page is pictured with two parameters in the working copy.
        const std::pair<ui::CPropertyPage*, const char*> pages[] = {
            {&sheet.typePage, "type"},          {&sheet.tolerancePage, "tolerance"},
            {&sheet.optimizationPage, "method"}, {&sheet.dllPage, "library"},
            {&sheet.parsInitsPage, "parameters"}, {&sheet.criteriumPage, "result"},
            {&sheet.propertiesPage, "properties"}, {&sheet.finishPage, "finish"}};
        for (const auto& [page, name] : pages) {
            sheet.SetActivePage(page);
            if (page == &sheet.parsInitsPage) {
                AddParameter(d, "k");
                AddParameter(d, "d");
            }
            // The page's short name completes the file name, so it must differ for each page or
            // one picture would overwrite another.
            EXPECT_TRUE(ui::SaveWindowPng(d.Dialog(), plottest::PictureDir() + "/multirun_wizard_" + name + ".png"));
            EXPECT_EQ(ui::CutListTexts(d.Dialog()), std::vector<std::string>{});
        }
        d.PressEscape();
    });
}

}  // namespace
