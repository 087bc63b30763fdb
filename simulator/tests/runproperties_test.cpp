// The "Run Properties" sheet driven as a person would: tabs, enabled
// states, the framework's messages, spins and the slider, OK writing the
// simulator, its systems and its methods, Cancel writing nothing.

#include <cmath>
#include <functional>
#include <memory>
#include <sstream>
#include <ostream>
#include <string>
#include <vector>

#include "kernel/constraints/constraintsolver.h"
#include "kernel/simulator.h"
#include "kernel/systems/discretesystem.h"
#include "mycstring.h"
#include "platform/help.h"
#include "platform/ui/dialogimage.h"
#include "platform/ui/palette.h"
#include "platform/ui/propertysheet.h"
#include "platform/ui/rangecontrols.h"
#include "platform/ui/scriptedui.h"
#include "platform/ui/tabctrl.h"
#include "simulator/dialogs/discretepages.h"
#include "simulator/dialogs/methodpages.h"
#include "simulator/dialogs/simulatorsheet.h"
#include "simulator/model/enginefacade.h"
#include "simulator/model/methodkinds.h"
#include "simulator/model/runproperties.h"
#include "simulator/model/tables.h"
#include "labeltest.h"
#include "plottest.h"
#include "simulatortest.h"

namespace {

using ui::DialogDriver;
using ui::IDCANCEL;
using ui::IDOK;

// The captions are the keys of the scripts: OnModal ties a script to the dialog with that caption,
// and a dialog no script answers is listed under the same text.
constexpr char kSheet[] = "Run Properties";
constexpr char kAdvanced[] = "Advanced Discrete System Settings";
// Turns a frequency into an angular frequency in the timing checks: an interval of 0.5 is a
// frequency of 2 and an angular frequency of 2 * kTwoPi.
constexpr double kTwoPi = 6.283185307179586;

// A test first prepares a simulator in the tables, then registers with `person` a script that
// works the dialog, and last calls ShowRunPropertiesSheet, which runs the script while the sheet
// is up. The call returns 1 after an accepted OK and 0 after a cancel, so what the sheet wrote is
// checked after it, outside the script.
class RunProperties : public simtest::TablesTest {
protected:
    Simulator* Sim(int sim) { return SimulatorFromIndex(sim); }
    // Creates the system through the simulator and looks it up by the returned index. The tests
    // keep the pointer to set fields before the sheet opens and to read them after it closes, and
    // never delete it.
    DiscreteSystem* AddSystem(int sim, const char* name, int triggered = 0)
    {
        MyCString text(name);
        const int index = Sim(sim)->CreateDiscreteSystem(text, triggered);
        return (*Sim(sim)->GetDiscreteSystems())[index];
    }
    // A constraint makes the simulator's constraint solver.
    void AddConstraint(int sim)
    {
        // Static, because the instruction is handed the addresses and the simulator is used after
        // this function has returned.
        static double p = 0.0, q = 0.0, r = 0.0;
        Sim(sim)->AddConstraintInstruction(&p, &q, &r);
    }
    // The simulator's experiment data as text, so that one comparison before and after the sheet
    // covers all settings that are written there.
    std::string Experiment(int sim)
    {
        std::ostringstream out;
        Sim(sim)->WriteExperimentData(out, 3.3);
        return out.str();
    }
    // Built anew with the fixture for each test, so messages and captions recorded by one test do
    // not show up in the next.
    ui::ScriptedUi person;
    // The sheet gets the address of this flag next to the simulator handle: OK stores the state of
    // box 1418 here, and a cancel leaves it at 0.
    int endless = 0;
};

// The test creates no simulator, so neither -1 nor 5 names one. The call must give up before it
// opens a dialog, hence the empty list of captions.
TEST_F(RunProperties, ABadSimulatorHandleShowsNothing)
{
    EXPECT_EQ(ShowRunPropertiesSheet(-1, &endless, -1), 0);
    EXPECT_EQ(ShowRunPropertiesSheet(5, &endless, -1), 0);
    EXPECT_TRUE(person.ModalCaptions().empty());
}

// No script is registered for the caption, so the sheet closes as if cancelled and its caption is
// recorded as unanswered.
TEST_F(RunProperties, WithNobodyAtTheSheetItIsCancelled)
{
    const int sim = CreateSimulator();
    CreateGetAndSetEulerMethod(sim);
    EXPECT_EQ(ShowRunPropertiesSheet(sim, &endless, -1), 0);
    EXPECT_EQ(person.UnansweredCaptions(), std::vector<std::string>{kSheet});
}

// The tabs come in a fixed order: the simulator, one page for each system that is not triggered,
// the two solvers where the simulator has them, and the current method last. The script relies on
// this when it selects pages by index.
TEST_F(RunProperties, TabsFollowTheSystemsSolversAndTheCurrentMethod)
{
    const int sim = CreateSimulator();
    CreateEulerMethod(sim);
    CreateGetAndSetRungeKutta4(sim);
    CreateRungeKutta2(CreateSimulator());  // another simulator's method is not offered
    AddSystem(sim, "a");
    AddSystem(sim, "t", 1);  // triggered: no page
    AddSystem(sim, "b");
    AddConstraint(sim);
    // The single algebraic state asked for here brings up the "Algebraic Relations Solver" tab; a
    // simulator without this call has no such page.
    Sim(sim)->AllocateStatesAndRates(0, 0, 1, 0);
    person.OnModal(kSheet, [&](DialogDriver& d) {
        auto& sheet = dynamic_cast<CSimulatorSheet&>(d.Dialog());
        // The model number is passed through to the sheet as given; the test loads no model 7.
        EXPECT_EQ(sheet.model, 7);
        EXPECT_EQ(d.PageTitles(), (std::vector<std::string>{"Simulator", "Discrete System", "Discrete System",
                                                            "Constraint Solver", "Algebraic Relations Solver",
                                                            "Runge Kutta 4"}));
        EXPECT_EQ(d.ActivePage(), 0);
        EXPECT_TRUE(sheet.GetExStyle() & ui::WS_EX_TOPMOST);
        EXPECT_FALSE(sheet.GetTabControl()->IsMultiLine());
        // The list holds this simulator's methods in the order of their creation, so Runge-Kutta
        // 4, made second and set as current, is entry 1.
        EXPECT_EQ(d.Count(1037), 2);
        EXPECT_EQ(d.ItemText(1037, 0), "Euler");
        EXPECT_EQ(d.ItemText(1037, 1), "Runge-Kutta 4");
        EXPECT_EQ(d.Selection(1037), 1);
        EXPECT_FALSE(d.Visible(1012));  // steady state: always hidden
        EXPECT_FALSE(d.Enabled(1010));  // no events: no event delta
        EXPECT_FALSE(d.Enabled(1011));
        // Pictures of the sheet for a person to look at.
        EXPECT_TRUE(ui::SaveWindowPng(d.Dialog(), plottest::PictureDir() + "/run_properties_simulator.png"));
        // Pages 1 and 2 are "a" and "b" in the order of creation; the triggered "t" between them
        // takes no index.
        d.SelectPage(1);
        EXPECT_EQ(d.Text(1145), "a");
        d.SelectPage(2);
        EXPECT_EQ(d.Text(1145), "b");
        d.SelectPage(5);
        EXPECT_TRUE(ui::SaveWindowPng(d.Dialog(), plottest::PictureDir() + "/run_properties_method.png"));
        // Escape cancels the sheet, which is why the call below returns 0.
        d.PressEscape();
    });
    EXPECT_EQ(ShowRunPropertiesSheet(sim, &endless, 7), 0);
}

// Edits pages in turn, swaps the method page on the way and presses OK once at the end. The step
// typed for the method shown first must be written too, although its page is no longer among the
// tabs by then.
TEST_F(RunProperties, OkWritesWhatWasTypedOnEveryPageAndTheChosenMethod)
{
    const int sim = CreateSimulator();
    const int euler = CreateEulerMethod(sim);
    const int rk4 = CreateRungeKutta4(sim);
    // Makes Runge-Kutta 4 the current method, so its page is the one at index 2 when the sheet
    // opens.
    SetIntegrationMethod(sim, rk4);
    DiscreteSystem* ds = AddSystem(sim, "d");
    ds->initialSampleTimeDelay = 0.5;  // advanced timing: the page opens in "Advanced"
    // Without events the field for the event delta, 1010, is disabled and could not be typed into.
    Sim(sim)->hasEvents = 1;
    Sim(sim)->SetSteadyStateAnalysis(1);
    person.OnModal(kSheet, [](DialogDriver& d) {
        EXPECT_TRUE(d.SetText(1001, "1"));
        EXPECT_TRUE(d.SetText(1002, "3"));
        EXPECT_TRUE(d.SetText(1010, "1e-4"));
        EXPECT_FALSE(d.Enabled(1042));
        // Box 1041 switches output at intervals on, and that enables the interval field 1042; the
        // checks before and after the click show the change.
        EXPECT_TRUE(d.Click(1041));
        EXPECT_TRUE(d.Enabled(1042));
        EXPECT_TRUE(d.SetText(1042, "0.2"));
        EXPECT_TRUE(d.Check(1418));
        // The shown method's page, then another method.
        EXPECT_TRUE(d.SelectPage(2));
        EXPECT_TRUE(d.SetText(1030, "0.02"));
        EXPECT_TRUE(d.SelectPage(0));
        // Choosing entry 0 replaces the last tab by Euler's page and also makes it the active one.
        // Both method pages use the number 1030 for the step, so the 0.03 typed next goes to Euler
        // and leaves the 0.02 of Runge-Kutta 4 alone.
        EXPECT_TRUE(d.Choose(1037, 0));
        EXPECT_EQ(d.PageTitles(), (std::vector<std::string>{"Simulator", "Discrete System", "Euler"}));
        EXPECT_EQ(d.ActivePage(), 2);
        EXPECT_TRUE(d.SetText(1030, "0.03"));
        // The discrete system back to "Standard" with a new interval.
        EXPECT_TRUE(d.SelectPage(1));
        EXPECT_FALSE(d.Enabled(1138));
        // Back in "Standard" the interval can be typed again and the button to the advanced
        // settings, 1609, is disabled.
        EXPECT_TRUE(d.Click(1715));
        EXPECT_TRUE(d.Enabled(1138));
        EXPECT_FALSE(d.Enabled(1609));
        // Enter also leaves the field, which sets off the conversion: an interval of 0.05 gives a
        // frequency of 1 / 0.05 = 20.
        EXPECT_TRUE(d.Enter(1138, "0.05"));
        EXPECT_EQ(d.Text(1143), "20");
        d.Click(IDOK);
    });
    ASSERT_EQ(ShowRunPropertiesSheet(sim, &endless, -1), 1);
    Simulator* s = Sim(sim);
    EXPECT_EQ(s->startTime, 1.0);
    EXPECT_EQ(s->finishTime, 3.0);
    EXPECT_EQ(s->outputAfterEach, 1);
    EXPECT_EQ(s->outputAfterEachTime, 0.2);
    EXPECT_EQ(s->eventEpsilon, 1e-4);
    EXPECT_EQ(s->GetSteadyStateAnalysis(), 1);  // carried through the hidden box
    EXPECT_EQ(endless, 1);
    EXPECT_EQ(s->integrationMethod, GetIntegrationMethod(euler));
    EXPECT_EQ(static_cast<ExplicitFixedStep*>(GetIntegrationMethod(euler))->GetStepSize(), 0.03);
    EXPECT_EQ(static_cast<ExplicitFixedStep*>(GetIntegrationMethod(rk4))->GetStepSize(), 0.02);
    EXPECT_EQ(ds->sampleTime, 0.05);
    EXPECT_EQ(ds->initialSampleTimeDelay, 0.0);  // "Standard" resets the advanced timing
    // The pages are gone once the sheet has closed, so the method's container must no longer point
    // to one.
    EXPECT_EQ(MethodContainerFromIndex(euler)->GetPage(), nullptr);
}

// Changes a value on the first page, the method, its step and the advanced timing, then cancels.
// An OK in the inner dialog must not reach the system by itself, because the sheet's own OK is
// what writes.
TEST_F(RunProperties, CancelLeavesEverythingAsItWas)
{
    const int sim = CreateSimulator();
    RungeKutta4* rk4 = CreateGetAndSetRungeKutta4(sim);
    CreateEulerMethod(sim);
    DiscreteSystem* ds = AddSystem(sim, "d");
    ds->fixedSampleTimeDelay = 0.1;
    // Taken after the whole setup, so a difference found later can only come from the sheet.
    const std::string before = Experiment(sim);
    person.OnModal(kSheet, [](DialogDriver& d) {
        d.SetText(1002, "99");
        // Entry 1 is Euler here, since Runge-Kutta 4 was created first; the step typed next
        // belongs to Euler's page.
        d.Choose(1037, 1);
        d.SetText(1030, "0.5");
        d.SelectPage(1);
        d.Click(1609);  // the advanced settings, accepted ...
        d.Click(IDCANCEL);  // ... but the sheet is cancelled
    });
    person.OnModal(kAdvanced, [](DialogDriver& d) {
        d.SetText(1459, "0.7");
        d.Click(IDOK);
    });
    EXPECT_EQ(ShowRunPropertiesSheet(sim, &endless, -1), 0);
    EXPECT_EQ(Experiment(sim), before);
    EXPECT_EQ(ds->fixedSampleTimeDelay, 0.1);
    EXPECT_EQ(Sim(sim)->integrationMethod, rk4);
    EXPECT_EQ(endless, 0);
}

// A bad value on each page: the framework's message, the sheet stays on the
// page, and the value typed next is the one written.
struct BadValue {
    const char* name;
    // Makes the method under test on the given simulator and returns its handle, which `written`
    // gets back later.
    int (*create)(int sim);
    // With the setup of the test 0 is the simulator's page, 1 the discrete system's and 2 the
    // method's.
    int page;  // tab index
    int field;
    const char* bad;
    const char* message;
    // Must be readable by std::stod, since the test compares the stored value with its result
    // exactly.
    const char* good;
    // Reads the stored value back from the simulator or the method once the sheet has closed; a
    // case ignores the handle it does not need.
    std::function<double(int sim, int method)> written;
    // OK and a tab click each show the message; leaving a discrete timing
    // field for the OK button converts it first, which shows it once more.
    std::size_t messages = 2;
};

// The case's name, so that the test names ctest shows stay the same.
void PrintTo(const BadValue& c, std::ostream* out) { *out << c.name; }

class RefusedValue : public RunProperties, public ::testing::WithParamInterface<BadValue> {};

// The cast is unchecked, so it fits only cases whose method is an ExplicitFixedStep, such as Euler
// and Runge-Kutta 2.
double StepOf(int, int method) { return static_cast<ExplicitFixedStep*>(GetIntegrationMethod(method))->GetStepSize(); }

// Types the bad value, tries to leave by OK and then by another tab, and finds the sheet still
// open on the same page. With the good value in place the same OK goes through.
TEST_P(RefusedValue, KeepsThePageUntilMended)
{
    const BadValue& c = GetParam();
    const int sim = CreateSimulator();
    const int method = c.create(sim);
    SetIntegrationMethod(sim, method);
    // One setup serves all cases: this line enables the output interval, the next one the event
    // delta, and the added system puts the discrete page at 1 and the method's at 2.
    SimulatorFromIndex(sim)->outputAfterEach = 1;
    SimulatorFromIndex(sim)->hasEvents = 1;
    AddSystem(sim, "d");
    person.OnModal(kSheet, [&](DialogDriver& d) {
        ASSERT_TRUE(d.SelectPage(c.page));
        ASSERT_TRUE(d.SetText(c.field, c.bad));
        d.Click(IDOK);
        EXPECT_FALSE(d.Dialog().HasEnded());
        // Any other tab will do for the attempt to leave: 1 when the case is on page 0, otherwise
        // 0.
        EXPECT_FALSE(d.SelectPage(0 == c.page ? 1 : 0));
        EXPECT_EQ(d.ActivePage(), c.page);
        ASSERT_TRUE(d.SetText(c.field, c.good));
        d.Click(IDOK);
    });
    ASSERT_EQ(ShowRunPropertiesSheet(sim, &endless, -1), 1);
    // Compares the number of messages as well as their text, so a message that is missing or shown
    // once too often fails the case.
    EXPECT_EQ(person.MessageTexts(), (std::vector<std::string>(c.messages, c.message)));
    EXPECT_EQ(c.written(sim, method), std::stod(c.good));
}

// Text that is not a finite number, such as "1/2", "nan" or the overflowing "1e999", gets the
// plain message. A negative number gets the one with the range, and a step of 0, which that range
// would admit, gets a message of its own.
const BadValue kBadValues[] = {
    {"StartTime", CreateEulerMethod, 0, 1001, "soon", "Please enter a number.", "2",
     [](int sim, int) { return SimulatorFromIndex(sim)->startTime; }},
    // A negative event delta could not be read back from the experiment.
    {"EventDeltaNegative", CreateEulerMethod, 0, 1010, "-1e-4", "Please enter a number between 0 and 1e+308.", "1e-5",
     [](int sim, int) { return SimulatorFromIndex(sim)->eventEpsilon; }},
    {"EventDeltaNotANumber", CreateEulerMethod, 0, 1010, "nan", "Please enter a number.", "0",
     [](int sim, int) { return SimulatorFromIndex(sim)->eventEpsilon; }},
    {"OutputInterval", CreateEulerMethod, 0, 1042, "-1", "Please enter a number between 0 and 1e+308.", "0.5",
     [](int sim, int) { return SimulatorFromIndex(sim)->outputAfterEachTime; }},
    {"DiscreteInterval", CreateEulerMethod, 1, 1138, "1/2", "Please enter a number.", "0.25",
     [](int sim, int) { return (*SimulatorFromIndex(sim)->GetDiscreteSystems())[0]->sampleTime; }, 3},
    {"EulerStepOfZero", CreateEulerMethod, 2, 1030, "0", "Please enter a number greater than 0.", "0.125", StepOf},
    {"RungeKutta2StepNegative", CreateRungeKutta2, 2, 1030, "-0.1", "Please enter a number between 0 and 1e+308.",
     "0.5", StepOf},
    {"BackwardEulerTolerance", CreateBackwardEuler, 2, 1017, "1e999", "Please enter a number.", "0.001",
     [](int, int m) { return static_cast<BackwardEuler*>(GetIntegrationMethod(m))->GetRelativeTolerance(); }},
    {"BDFAbsoluteTolerance", CreateBDFMethod, 2, 1014, "-1e-6", "Please enter a number between 0 and 1e+308.",
     "1e-7", [](int, int m) { return static_cast<BDFMethod*>(GetIntegrationMethod(m))->GetAlgAbsoluteTolerance(); }},
    {"FehlbergRelativeTolerance", CreateRungeKuttaFehlberg, 2, 1017, "big", "Please enter a number.", "0.75",
     [](int, int m) { return static_cast<RungeKuttaFehlberg*>(GetIntegrationMethod(m))->GetRelativeTolerance(); }},
};

INSTANTIATE_TEST_SUITE_P(RunProperties, RefusedValue, ::testing::ValuesIn(kBadValues),
                         [](const auto& info) { return std::string(info.param.name); });

// A click moves the value by a unit of its own size: 0.02 goes up to 0.03, while 0.015, which has
// a second digit, goes up to 0.016. The values typed by the spins are then written by OK.
TEST_F(RunProperties, SpinsStepByTheSecondSignificantDigit)
{
    const int sim = CreateSimulator();
    const int bdf = CreateBDFMethod(sim);
    SetIntegrationMethod(sim, bdf);
    auto* method = static_cast<BDFMethod*>(GetIntegrationMethod(bdf));
    method->SetAbsoluteTolerance(0.02);
    method->SetRelativeTolerance(0.015);
    Sim(sim)->startTime = 0.0;
    Sim(sim)->outputAfterEachTime = 0.0;
    person.OnModal(kSheet, [](DialogDriver& d) {
        EXPECT_TRUE(d.Spin(1003, -1));  // start 0 down: -1
        EXPECT_EQ(d.Text(1001), "-1");
        EXPECT_EQ(d.Selection(1003), 10);  // back at rest
        // Unlike the start time, which went below zero just before, the output interval has 0 as
        // its lower end.
        EXPECT_TRUE(d.Spin(1008, -1));  // output interval 0 down: stays
        EXPECT_EQ(d.Text(1042), "0");
        d.SelectPage(1);
        d.Spin(1475, 1);
        EXPECT_EQ(d.Text(1014), "0.03");
        d.Spin(1475, -1);
        d.Spin(1475, -1);
        EXPECT_EQ(d.Text(1014), "0.01");
        d.Spin(1476, 1);
        EXPECT_EQ(d.Text(1017), "0.016");
        d.Click(IDOK);
    });
    ASSERT_EQ(ShowRunPropertiesSheet(sim, &endless, -1), 1);
    EXPECT_EQ(Sim(sim)->startTime, -1.0);
    // Compared with a few units of rounding allowed, as the value was reached by stepping up once
    // and down twice.
    EXPECT_DOUBLE_EQ(method->GetAbsoluteTolerance(), 0.01);
    EXPECT_DOUBLE_EQ(method->GetAlgRelativeTolerance(), 0.016);
}

// A limit that is switched off keeps its number: OK writes the flag as 0 and the step size as the
// 0.4 still standing in the disabled field. The boxes 1700 and 1703 stand for flags of 1, and
// clicking 1701 and 1704 turns those flags to 0.
TEST_F(RunProperties, StepCheckBoxesEnableTheirFieldsAndKeepTheValues)
{
    const int sim = CreateSimulator();
    const int vode = CreateVodeAdams(sim);
    SetIntegrationMethod(sim, vode);
    auto* method = static_cast<VodeAdams*>(GetIntegrationMethod(vode));
    method->SetUseMaximumStep(1);
    method->SetMaximumStepSize(0.4);
    method->SetUseBDF(1);
    method->SetUseNewton(1);
    person.OnModal(kSheet, [](DialogDriver& d) {
        d.SelectPage(1);
        EXPECT_TRUE(d.Enabled(1021));
        EXPECT_TRUE(d.Enabled(1478));
        EXPECT_EQ(d.Checked(1700), ui::BST_CHECKED);
        EXPECT_EQ(d.Checked(1703), ui::BST_CHECKED);
        d.Click(1023);  // "&Maximum :" off
        EXPECT_FALSE(d.Enabled(1021));
        EXPECT_FALSE(d.Enabled(1478));
        EXPECT_EQ(d.Text(1021), "0.4");
        d.Click(1701);
        d.Click(1704);
        d.Click(IDOK);
    });
    ASSERT_EQ(ShowRunPropertiesSheet(sim, &endless, -1), 1);
    EXPECT_EQ(method->GetUseMaximumStep(), 0);
    EXPECT_EQ(method->GetMaximumStepSize(), 0.4);
    EXPECT_EQ(method->GetUseBDF(), 0);
    EXPECT_EQ(method->GetUseNewton(), 0);
}

// The slider has whole positions from 0 to 100 for an alpha from 0 to 1, so 0.333 shows as 33. If
// OK read the slider back regardless, an untouched sheet would change alpha to 0.33; the first
// round of the loop guards against that.
TEST_F(RunProperties, TheAlphaSliderMovesByItsRulesAndIsReadOnlyWhenMoved)
{
    struct Move {
        int code;
        // Matters for SB_THUMBTRACK, where it is the position dragged to; the other moves pass 0.
        int thumb;
        int position;
    };
    // Starting at 33, a line is 1 and a page is 5: 34, 29, a drag to 95, then 100. A further line
    // down stays at 100, a page up from 5 ends at 0, and the end of scrolling changes nothing. The
    // order matters, as each position follows from the one before.
    const Move moves[] = {
        {ui::SB_LINEDOWN, 0, 34}, {ui::SB_PAGEUP, 0, 29}, {ui::SB_THUMBTRACK, 95, 95}, {ui::SB_PAGEDOWN, 0, 100},
        {ui::SB_LINEDOWN, 0, 100}, {ui::SB_TOP, 0, 0}, {ui::SB_PAGEDOWN, 0, 5}, {ui::SB_PAGEUP, 0, 0},
        {ui::SB_BOTTOM, 0, 100}, {ui::SB_ENDSCROLL, 0, 100},
    };
    for (bool move : {false, true}) {
        const int sim = CreateSimulator();
        const int be = CreateBackwardEuler(sim);
        SetIntegrationMethod(sim, be);
        auto* method = static_cast<BackwardEuler*>(GetIntegrationMethod(be));
        method->SetAlpha(0.333);
        person.OnModal(kSheet, [&](DialogDriver& d) {
            d.SelectPage(1);
            EXPECT_EQ(d.Selection(1727), 33);
            if (move)
                for (const Move& m : moves) {
                    d.Scroll(1727, m.code, m.thumb);
                    EXPECT_EQ(d.Selection(1727), m.position) << m.code;
                }
            d.Click(IDOK);
        });
        ASSERT_EQ(ShowRunPropertiesSheet(sim, &endless, -1), 1);
        // The moves end at position 100, which is 1.0; without them the exact 0.333 must still be
        // there.
        EXPECT_EQ(method->GetAlpha(), move ? 1.0 : 0.333);
    }
}

// The factors 5 and 2 are refused whenever the method's page is to be left. That gives three
// messages: one while the sheet opens, one for the tab click and one for OK. Cancel checks nothing
// and closes the sheet.
TEST_F(RunProperties, DormandPrinceRefusesAFirstFactorAboveTheSecond)
{
    const int sim = CreateSimulator();
    const int rk8 = CreateRungeKutta8(sim);
    SetIntegrationMethod(sim, rk8);
    auto* method = static_cast<RungeKutta8*>(GetIntegrationMethod(rk8));
    method->SetFactorOne(5.0);
    method->SetFactorTwo(2.0);
    person.OnModal(kSheet, [](DialogDriver& d) {
        // The sheet could not go back to its first page after showing the
        // method's page.
        EXPECT_EQ(d.ActivePage(), 1);
        // The field cannot be seen, yet its value takes part in the check, so the page refuses to
        // be left with nothing visible to mend.
        EXPECT_FALSE(d.Visible(1449));  // hidden, but exchanged
        EXPECT_FALSE(d.SelectPage(0));
        d.Click(IDOK);
        EXPECT_FALSE(d.Dialog().HasEnded());
        d.Click(IDCANCEL);
    });
    EXPECT_EQ(ShowRunPropertiesSheet(sim, &endless, -1), 0);
    EXPECT_EQ(person.MessageTexts(),
              std::vector<std::string>(3, "The value of factor 2 should be bigger thant the value of factor 1"));
}

// Interval 1138, frequency 1143 and angular frequency 1146 are three views of one value: leaving
// one of them recomputes the other two. The interval is what ends up in the system.
TEST_F(RunProperties, DiscreteTimingConvertsWhenAFieldIsLeft)
{
    const int sim = CreateSimulator();
    CreateGetAndSetEulerMethod(sim);
    DiscreteSystem* ds = AddSystem(sim, "d");
    ds->sampleTime = 0.5;
    // Declared outside the script so that the texts can be compared with a tolerance after the
    // sheet has closed.
    std::string frequency, interval;
    person.OnModal(kSheet, [&](DialogDriver& d) {
        d.SelectPage(1);
        EXPECT_EQ(d.Text(1143), "2");
        EXPECT_EQ(d.Text(1146), ui::FormatDouble(2 * kTwoPi));
        // An angular frequency of 10 gives a frequency of 10 / kTwoPi, about 1.59, and an interval
        // of kTwoPi / 10, about 0.628.
        d.Enter(1146, "10");
        frequency = d.Text(1143);
        interval = d.Text(1138);
        // Zero has no reciprocal, so the other two fields show 0 as well; a frequency of 4 typed
        // next brings the interval back to 0.25.
        d.Enter(1138, "0");
        EXPECT_EQ(d.Text(1143), "0");
        EXPECT_EQ(d.Text(1146), "0");
        d.Enter(1143, "4");
        EXPECT_EQ(d.Text(1138), "0.25");
        d.Click(IDOK);
    });
    ASSERT_EQ(ShowRunPropertiesSheet(sim, &endless, -1), 1);
    // Shown with 15 significant digits.
    EXPECT_NEAR(std::stod(frequency), 10 / kTwoPi, 1e-14);
    EXPECT_NEAR(std::stod(interval), kTwoPi / 10, 1e-14);
    EXPECT_EQ(ds->sampleTime, 0.25);
}

TEST_F(RunProperties, TheDiscreteSystemLabelsShowTheirWholeTexts)
{
    const int sim = CreateSimulator();
    CreateGetAndSetEulerMethod(sim);
    AddSystem(sim, "d");
    // Starts with an entry so that a script that never ran fails the test; an empty list would
    // look like success.
    std::vector<std::string> cut = {"not shown"};
    person.OnModal(kSheet, [&](DialogDriver& d) {
        ASSERT_TRUE(d.SelectPage(1));
        auto& sheet = dynamic_cast<ui::CPropertySheet&>(d.Dialog());
        cut = labeltest::CutLabels(*sheet.GetActivePage());
    });
    ShowRunPropertiesSheet(sim, &endless, -1);
    EXPECT_EQ(cut, std::vector<std::string>{});
    // And those of its advanced settings.
    CAdvancedDiscreteSystem advanced(nullptr, nullptr);
    // The first check left the list empty, so it is filled again for the same reason before the
    // second dialog.
    cut = {"not shown"};
    person.OnModal(kAdvanced, [&](DialogDriver& d) { cut = labeltest::CutLabels(d.Dialog()); });
    advanced.DoModal();
    EXPECT_EQ(cut, std::vector<std::string>{});
}

// The click on 1609 runs the second script in the middle of the first, so both must be registered
// before the sheet is shown. The accepted settings come back to the sheet's page and reach the
// system only with the sheet's own OK.
TEST_F(RunProperties, AdvancedSettingsAreCheckedInOrderAndWrittenAtTheSheetsOk)
{
    const int sim = CreateSimulator();
    CreateGetAndSetEulerMethod(sim);
    DiscreteSystem* ds = AddSystem(sim, "d");
    ds->initialSampleTimeDelay = -0.5;  // a negative offset is kept and opens "Advanced"
    person.OnModal(kSheet, [&](DialogDriver& d) {
        d.SelectPage(1);
        EXPECT_EQ(d.Checked(1716), ui::BST_CHECKED);
        EXPECT_FALSE(d.Enabled(1138));
        EXPECT_TRUE(d.Click(1609));
        EXPECT_EQ(ds->useVariableTimeDelay, 0);  // nothing written yet
        EXPECT_EQ(d.Text(1138), "0.125");  // the accepted sample time
        d.Click(IDOK);
    });
    person.OnModal(kAdvanced, [](DialogDriver& d) {
        EXPECT_EQ(d.Text(1458), "-0.5");
        EXPECT_FALSE(d.Enabled(1611));
        EXPECT_FALSE(d.Enabled(1616));
        EXPECT_TRUE(d.Visible(1711));
        EXPECT_FALSE(d.Visible(1712));
        EXPECT_TRUE(ui::SaveWindowPng(d.Dialog(), plottest::PictureDir() + "/run_properties_advanced.png"));
        // Opened from the sheet, drawn as a dialog of its own.
        const ui::WindowPicture picture = ui::PictureOfWindow(d.Dialog());
        EXPECT_EQ(picture.Pixel(3, 3), ui::palette::kTitle);
        EXPECT_EQ(picture.Pixel(picture.width / 2, picture.height - 3), ui::palette::kFace);
        // Turns the variable delay on, which frees 1611, disabled until now; 1611 then enables the
        // limits of the uniform delay but not 1462.
        d.Click(1610);
        d.Click(1611);
        EXPECT_TRUE(d.Enabled(1460));
        EXPECT_FALSE(d.Enabled(1462));
        // The minimum of 0.2 lies above the maximum of 0.1, and the hold time of -1 is a second
        // fault. The first OK reports the limits, the second, with a maximum of 0.3, reports the
        // hold time, and the third is accepted.
        d.SetText(1460, "0.2");
        d.SetText(1461, "0.1");
        d.SetText(1464, "-1");
        d.Click(IDOK);  // two faults: the first is reported
        d.SetText(1461, "0.3");
        d.Click(IDOK);
        d.SetText(1464, "0");
        d.SetText(1713, "0.125");
        d.Click(IDOK);
    });
    ASSERT_EQ(ShowRunPropertiesSheet(sim, &endless, -1), 1);
    EXPECT_EQ(person.MessageTexts(), (std::vector<std::string>{"Variable Time Maximum should be larger or equal than Minimum",
                                                               "Hold Delay Time should be larger or equal than zero"}));
    EXPECT_EQ(person.Messages()[0].caption, "Korvex Message");
    EXPECT_EQ(ds->useVariableTimeDelay, 1);
    EXPECT_EQ(ds->uniformTimeDelay, 1);
    EXPECT_EQ(ds->variableTimeDelayMin, 0.2);
    EXPECT_EQ(ds->variableTimeDelayMax, 0.3);
    EXPECT_EQ(ds->sampleTime, 0.125);
    EXPECT_EQ(ds->initialSampleTimeDelay, -0.5);
}

// The system has no sample offset that would show its advanced timing, just the variable delay
// flag and a deviation. The page must still open in "Advanced", because "Standard" resets the
// advanced timing at OK.
TEST_F(RunProperties, AGaussianDelayWithMeanZeroSurvivesAnUntouchedOk)
{
    const int sim = CreateSimulator();
    CreateGetAndSetEulerMethod(sim);
    DiscreteSystem* ds = AddSystem(sim, "d");
    ds->useVariableTimeDelay = 1;
    ds->uniformTimeDelay = 0;
    ds->variableTimeDelayDeviation = 0.01;
    person.OnModal(kSheet, [](DialogDriver& d) {
        d.SelectPage(1);
        EXPECT_EQ(d.Checked(1716), ui::BST_CHECKED);
        d.Click(IDOK);
    });
    ASSERT_EQ(ShowRunPropertiesSheet(sim, &endless, -1), 1);
    EXPECT_EQ(ds->useVariableTimeDelay, 1);
    EXPECT_EQ(ds->variableTimeDelayDeviation, 0.01);
}

TEST_F(RunProperties, SolverTolerancesAreWrittenAndHelpIsAskedFor)
{
    const int sim = CreateSimulator();
    CreateGetAndSetEulerMethod(sim);
    AddConstraint(sim);
    Sim(sim)->AllocateStatesAndRates(0, 0, 1, 0);
    Sim(sim)->SetAlgebraicTolerance(0.002);
    // The requests are kept outside the fixture, so those of earlier tests have to go before the
    // two made here are counted.
    platform::ClearHelpRequests();
    person.OnModal(kSheet, [](DialogDriver& d) {
        // Asks for help on the active page, first the simulator's and later the algebraic
        // solver's. On the VODE page the same number belongs to a check box.
        d.Click(1023);
        d.SelectPage(1);
        // The constraint tolerance takes a negative number, unlike the tolerances on the method
        // pages. Both solver pages use 1421, so the active page decides which solver is meant.
        d.SetText(1421, "-3e-6");  // any number
        d.SelectPage(2);
        d.Spin(1474, 1);
        EXPECT_EQ(d.Text(1421), "0.003");
        d.Click(1023);
        d.Click(IDOK);
    });
    ASSERT_EQ(ShowRunPropertiesSheet(sim, &endless, -1), 1);
    EXPECT_EQ(Sim(sim)->constraintSolver->tolerance, -3e-6);
    EXPECT_DOUBLE_EQ(Sim(sim)->GetAlgebraicTolerance(), 0.003);
    const auto requests = platform::HelpRequests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].topic, "Standard_Program_Features/RunProperties.htm");
    EXPECT_EQ(requests[1].topic, "Standard_Program_Features/AlgebraicSolverPage.htm");
}

TEST_F(RunProperties, TheButtonsOpenTheModelsDialogsOnlyWithAModel)
{
    const int sim = CreateSimulator();
    CreateGetAndSetEulerMethod(sim);
    std::vector<std::string> opened;
    // The hooks outlive this test and the new ones refer to the local `opened`, so the previous
    // ones are kept and put back before the function ends.
    RunSheetDialogs previous = SetRunSheetDialogs(
        {[&](int model) { opened.push_back("breakpoints " + std::to_string(model)); },
         [&](int model, int page) { opened.push_back("general " + std::to_string(model) + " " + std::to_string(page)); }});
    // The script is registered again for each showing. With -1 both clicks must open nothing; with
    // 4 they open one dialog each, the general one at page 2.
    for (int model : {-1, 4}) {
        person.OnModal(kSheet, [](DialogDriver& d) {
            d.Click(1536);
            d.Click(1537);
            d.PressEscape();
        });
        ShowRunPropertiesSheet(sim, &endless, model);
    }
    SetRunSheetDialogs(previous);
    EXPECT_EQ(opened, (std::vector<std::string>{"breakpoints 4", "general 4 2"}));
}

}  // namespace
