// The multiple-run wizard on a desktop: a front end opens it for a model
// with parameters through the library's export, a person walks it with
// pointer and keyboard, and the front end runs the sweep it set up and
// opens the table of its runs.

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <string>
#include <tuple>
#include <vector>

#include "platform/ui/gtk/tests/overlaps.h"
#include "platform/ui/uidefs.h"
#include "simulator/tests/desktop/frontend.h"

namespace {

// Walks the multiple-run wizard as a person would and checks what it leaves in the model. The
// fixture builds a one-state model whose end value can be computed by hand, and each test passes
// OpenFor a call that opens a dialog together with a script of clicks and keys. The script waits
// for each page by a control found on it before acting there. Once the dialog is gone, the test
// reads the model's settings through the library's exports, so a finished sweep is compared with a
// cancelled or refused one. One test also runs the sweep and compares its table with the formula.
constexpr char kWizard[] = "Multiple Run Wizzard";
constexpr char kChooser[] = "Parameter/Initial Values Editor";
constexpr char kResults[] = "Multiple Run Results";
constexpr char kMessage[] = "Korvex Message";
constexpr char kRefused[] = "Korvex";

// The controls the person uses, by page.
constexpr int kBack = ui::ID_WIZBACK, kNext = ui::ID_WIZNEXT, kFinish = ui::ID_WIZFINISH;
constexpr int kSweepKind = 1420, kOptimizationKind = 1421, kToleranceKind = 1423, kLibraryKind = 1424;  // 201
// Found on both the kind page and the finish page, so it cannot tell which one is shown; the
// finish page is recognised by kFinish instead.
constexpr int kDescription = 1674;                                                                      // 201, 216
constexpr int kFirstToleranceKind = 1430;                                                               // 214
constexpr int kMethod = 1060;                                                                           // 215
constexpr int kLibraryPath = 1065;                                                                      // 224
constexpr int kParameters = 1061, kAdd = 1062, kMinimum = 1066, kMaximum = 1067, kLinear = 1072;         // 203
constexpr int kResultVariable = 1056;                                                                   // 204
constexpr int kSteps = 1049, kActualRuns = 1636, kJoin = 1110;                                          // 202
constexpr int kChooserParameters = 1016;
constexpr int kTable = 1111;

// A count rather than a flag, so that the sweep test can tell one notification from several.
// Atomic, so it may be raised on another thread than the one polling it.
std::atomic<int> seriesDone{0};
// The library takes a bare function pointer with no context argument, which is why the count lives
// outside the fixture.
void SeriesDone() { ++seriesDone; }

// The page with that control is shown (each page has one of its own).
bool OnPage(const std::string& title, int control)
{
    // Polled, because a click on Next or Back returns before the new page is necessarily up. False
    // means the control never appeared within the time limit, and scripts mostly assert on it
    // since later clicks would have no target.
    return desktop::WaitUntil([&] { return desktop::Where(title, control).found; });
}

// Replaces the text of an edit field as a person does.
void Retype(const std::string& title, int field, const std::string& text)
{
    // The click gives the field the keyboard and ctrl+a selects the old text, so typing replaces
    // it; without the selection the new text would be added to what was there.
    EXPECT_TRUE(desktop::Click(title, field)) << field;
    desktop::Key("ctrl+a");
    desktop::Type(text);
    // Keys reach the field some time after they are sent. Waiting for the exact text keeps the
    // next click from overtaking the typing.
    EXPECT_TRUE(desktop::WaitUntil([&] { return desktop::ShownText(title, field) == text; })) << field;
}

// The width of the shown window with that title on the desktop; 0 when none.
int ShownWidth(const std::string& title)
{
    // The widget is asked on the desktop's own side through OnDesktop, with the title copied into
    // the lambda.
    return desktop::OnDesktop<int>([title] {
        GtkWindow* w = desktop::detail::FindWindow(title);
        return w ? gdk_window_get_width(gtk_widget_get_window(GTK_WIDGET(w))) : 0;
    });
}

// Adds to the common front end a model small enough to check by hand, and the steps that several
// tests share.
class DesktopMultipleRunWizard : public DesktopFrontEnd {
protected:
    // dx = -k x with x(0) = x0: the end value after Euler steps of 0.01
    // over [0, 1] is x0 (1 - 0.01 k)^100. A second parameter, gain, is
    // there to be passed over in the chooser.
    void SetUp() override
    {
        // A fatal failure in the base SetUp only returns from that function; this stops here too,
        // before the library and model handles are used.
        ASSERT_NO_FATAL_FAILURE(DesktopFrontEnd::SetUp());
        const int sim = sim_, model = model_;
        // The library is loaded at run time, so the compiler cannot compare these signatures with
        // the exports. They have to be kept equal by hand.
        auto add = lib_.Get<double*(int, const char*, int, int, double*, int, const char*, const char*)>("AddVariable");
        auto instruction = lib_.Get<void*(int, const char*, double*, double*, double*)>("AddDynamicInstruction");
        // One state is allocated before its addresses are fetched, because the variables and
        // instructions below are given those addresses.
        ASSERT_EQ(lib_.Get<int(int, int, int, int, int)>("ModelAllocateStatesAndRates")(model, 1, 0, 0, 0), 1);
        double* states = lib_.Get<double*(int)>("GetIndepStates")(sim);
        double* rates = lib_.Get<double*(int)>("GetIndepRates")(sim);
        // x0 passes no cell, so its value can be set only through the address that comes back. The
        // other three bring a slot of cells_.
        double* x0 = add(model, "x0", 'I', 0, nullptr, 0, nullptr, nullptr);
        k_ = add(model, "k", 'P', 0, &cells_[0], 0, nullptr, nullptr);
        double* gain = add(model, "gain", 'P', 0, &cells_[1], 0, nullptr, nullptr);
        double* kx = add(model, "kx", 'V', 0, &cells_[2], 0, nullptr, nullptr);
        // The pointers are written through just below, so a variable that was not added ends the
        // setup here.
        ASSERT_TRUE(x0 && k_ && gain && kx);
        *x0 = 2.0;
        *k_ = 1.0;
        *gain = 3.0;
        // Gives the state and rate cells the names x and dx; x is the name typed on the result
        // page.
        add(model, "x", 's', 0, states, 0, nullptr, nullptr);
        add(model, "dx", 'R', 0, rates, 0, nullptr, nullptr);
        // The destination comes first: kx = k * x, then dx = -kx. The order matters, since the
        // second instruction reads what the first has just stored. With k = 1 and x = 2, kx is 2
        // and dx is -2.
        instruction(sim, "mul", kx, k_, states);
        instruction(sim, "inv", rates, kx, nullptr);
    }

    void OpenWizardFor(int choice, const std::function<void()>& person)
    {
        // With choice 0 the wizard starts on the page for the kind of run, with 1 directly on the
        // parameters page.
        OpenFor(kWizard, [this, choice] { lib_.Get<void(int, int)>("MultipleRunDialog")(model_, choice); }, person);
    }

    // On the parameters page: Add, and k chosen in the model's chooser.
    static void AddK(const std::string& title, const char* picture = nullptr)
    {
        // Expects an empty parameter list, since it ends by waiting for exactly one row.
        EXPECT_TRUE(desktop::Click(title, kAdd));
        ASSERT_NE(desktop::WaitForWindow(kChooser), 0u) << "no chooser";
        int row = -1;
        // The list may still be filling, so it is read again until k turns up. The row is found by
        // name because gain is offered as well and the order is not relied on; row stays -1 while
        // k is missing.
        EXPECT_TRUE(desktop::WaitUntil([&] {
            const auto rows = desktop::ShownRows(kChooser, kChooserParameters);
            for (std::size_t i = 0; i < rows.size(); ++i)
                if (!rows[i].empty() && rows[i][0] == "k") row = static_cast<int>(i);
            return row >= 0;
        })) << "k is not offered";
        if (picture) desktop::Pictures(kChooser, picture);
        EXPECT_TRUE(desktop::ClickRow(kChooser, kChooserParameters, row));
        EXPECT_TRUE(desktop::Click(kChooser, ui::IDOK));
        EXPECT_TRUE(desktop::WaitUntilGone(kChooser));
        // The chooser closing does not yet mean that the wizard's list has taken the choice.
        EXPECT_TRUE(desktop::WaitUntil([&] { return desktop::ShownRows(title, kParameters).size() == 1; }));
    }

    int Type() { return lib_.Get<int(int)>("GetMulrunType")(model_); }
    std::string Parameter(int n)
    {
        // Counts from 0. A null name becomes "(none)", so a missing parameter reads differently
        // from one with an empty name.
        const char* name = lib_.Get<const char*(int, int)>("GetNthMulrunParameter")(model_, n);
        return name ? name : "(none)";
    }
    std::string ResultVariable()
    {
        // Null and empty both come back as "", which is what the cancel test expects of a model
        // without a result variable.
        const char* name = lib_.Get<const char*(int)>("GetMulrunResultVariable")(model_);
        return name ? name : "";
    }

    // Kept so that the sweep test can see whether the series put k back.
    double* k_ = nullptr;
    // Storage for k, gain and kx, in that order. The library holds these addresses, so they must
    // last as long as the model is used.
    double cells_[3] = {};
};

TEST_F(DesktopMultipleRunWizard, ASweepSetUpPageByPageRunsAndShowsItsRuns)
{
    // The whole row as the list shows it, compared once after entry and again after Back, so a
    // change in any column fails.
    const std::vector<std::string> swept = {"k", "Parameter", "0", "2", "Linear"};
    OpenWizardFor(0, [&swept] {
        ASSERT_TRUE(OnPage(kWizard, kSweepKind));
        desktop::Pictures(kWizard, "mulrun_kind");
        EXPECT_TRUE(desktop::Click(kWizard, kSweepKind));
        EXPECT_EQ(desktop::ShownText(kWizard, kDescription),
                  "Parameter Sweep: Perform a parameter sweep and monitor results.");
        EXPECT_TRUE(desktop::Click(kWizard, kNext));

        ASSERT_TRUE(OnPage(kWizard, kParameters));
        desktop::Pictures(kWizard, "mulrun_parameters_empty");
        AddK(kWizard, "mulrun_parameters_chooser");
        Retype(kWizard, kMinimum, "0");
        Retype(kWizard, kMaximum, "2");
        // Entering another control stores the range into the row.
        EXPECT_TRUE(desktop::Click(kWizard, kLinear));
        EXPECT_TRUE(desktop::WaitUntil([&] {
            const auto rows = desktop::ShownRows(kWizard, kParameters);
            return rows.size() == 1 && rows[0] == swept;
        })) << "the row does not show the range";
        desktop::Pictures(kWizard, "mulrun_parameters");
        EXPECT_TRUE(desktop::Click(kWizard, kNext));

        ASSERT_TRUE(OnPage(kWizard, kResultVariable));
        Retype(kWizard, kResultVariable, "x");
        desktop::Pictures(kWizard, "mulrun_result");
        // Back and Next again: what was entered on both pages stays.
        EXPECT_TRUE(desktop::Click(kWizard, kBack));
        ASSERT_TRUE(OnPage(kWizard, kParameters));
        EXPECT_TRUE(desktop::WaitUntil([&] {
            const auto rows = desktop::ShownRows(kWizard, kParameters);
            return rows.size() == 1 && rows[0] == swept;
        })) << "Back lost the parameter";
        EXPECT_EQ(desktop::ShownText(kWizard, kMinimum), "0");
        EXPECT_EQ(desktop::ShownText(kWizard, kMaximum), "2");
        EXPECT_TRUE(desktop::Click(kWizard, kNext));
        ASSERT_TRUE(OnPage(kWizard, kResultVariable));
        EXPECT_EQ(desktop::ShownText(kWizard, kResultVariable), "x");
        EXPECT_TRUE(desktop::Click(kWizard, kNext));

        ASSERT_TRUE(OnPage(kWizard, kSteps));
        Retype(kWizard, kSteps, "5");
        // The count follows when the field is left.
        EXPECT_TRUE(desktop::Click(kWizard, kJoin));
        // The first click takes the focus from the field; after a second one, a control that
        // toggles is as it was before.
        EXPECT_TRUE(desktop::Click(kWizard, kJoin));
        EXPECT_TRUE(desktop::WaitUntil([] { return desktop::ShownText(kWizard, kActualRuns) == "5"; }))
            << desktop::ShownText(kWizard, kActualRuns);
        desktop::Pictures(kWizard, "mulrun_properties");
        EXPECT_TRUE(desktop::Click(kWizard, kNext));

        ASSERT_TRUE(OnPage(kWizard, kFinish));
        EXPECT_EQ(desktop::ShownText(kWizard, kDescription), "Multiple Run Type: Parameter Sweep");
        desktop::Pictures(kWizard, "mulrun_finish");
        EXPECT_TRUE(desktop::Click(kWizard, kFinish));
        EXPECT_TRUE(desktop::WaitUntilGone(kWizard));
    });
    EXPECT_EQ(Type(), 0);
    EXPECT_EQ(Parameter(0), "k");
    // Shows that k alone was stored and gain was passed over.
    EXPECT_EQ(Parameter(1), "(none)");
    EXPECT_EQ(ResultVariable(), "x");

    // The front end starts the series and is told when it has ended.
    seriesDone = 0;
    // The count is cleared before this call because the notification may come before the wait
    // below begins.
    lib_.Get<void(int, void (*)())>("StartMultipleRunSimulation")(model_, &SeriesDone);
    ASSERT_TRUE(desktop::WaitUntil([] { return seriesDone.load() != 0; }, 60)) << "the series did not end";
    // The wait ends at the first notification; this then checks that there was just one.
    EXPECT_EQ(seriesDone.load(), 1);
    EXPECT_DOUBLE_EQ(*k_, 1.0) << "k is restored after the series";
    // Five linear steps from 0 to 2 give k = 0, 0.5, 1, 1.5 and 2, whose mean is 1.
    EXPECT_DOUBLE_EQ(lib_.Get<double(int, int)>("GetNthMulrunMeanResultParameterValue")(model_, 0), 1.0);
    // The largest end value belongs to the run with k = 0, where the rate is zero and x stays at
    // 2.
    EXPECT_DOUBLE_EQ(lib_.Get<double(int)>("GetMulrunMaxResultVariableValue")(model_), 2.0);

    // The table of the runs: one row per run, its k and its end value.
    std::vector<std::vector<std::string>> rows;
    OpenFor(kResults, [this] { lib_.Get<void(int)>("MultipleRunResultsDialog")(model_); }, [&rows] {
        // The table is stored from inside the condition, so the last reading is still there for
        // the checks after the window has closed.
        EXPECT_TRUE(desktop::WaitUntil([&] { return (rows = desktop::ShownRows(kResults, kTable)).size() == 5; }));
        desktop::PicturesInPlace(kResults, "mulrun_results");
        EXPECT_TRUE(desktop::Click(kResults, ui::IDOK));
        EXPECT_TRUE(desktop::WaitUntilGone(kResults));
    });
    // The table is sorted by the result: the largest k, the smallest end
    // value, comes first.
    ASSERT_EQ(rows.size(), 5u);
    std::vector<int> steps;
    for (const auto& row : rows) {
        ASSERT_EQ(row.size(), 3u);  // step, result, k
        const int step = std::atoi(row[0].c_str());
        steps.push_back(step);
        // Steps count from 1: step 4 has k = 0.5 * 3 = 1.5 and ends at 2 * 0.985^100, about 0.441.
        const double k = 0.5 * (step - 1);
        EXPECT_DOUBLE_EQ(std::atof(row[2].c_str()), k) << step;
        // The value is read back from the table's text, so the cell must show about twelve correct
        // decimals to pass.
        EXPECT_NEAR(std::atof(row[1].c_str()), 2.0 * std::pow(1.0 - 0.01 * k, 100), 1e-12) << step;
    }
    // Ascending results put step 5 (k = 2, about 0.265) first and step 1 (k = 0, exactly 2) last.
    EXPECT_EQ(steps, (std::vector<int>{5, 4, 3, 2, 1}));
}

// Two refusals are provoked, told apart by the title of their box: the page's own for an empty
// list, and the framework's for text that is not a number.
TEST_F(DesktopMultipleRunWizard, ARefusedValueShowsTheFrameworksMessageAndThePageStays)
{
    std::vector<std::string> messages;
    bool stayed = false;
    OpenWizardFor(1, [&] {
        ASSERT_TRUE(OnPage(kWizard, kParameters));
        // Next without a parameter: the page's own refusal.
        EXPECT_TRUE(desktop::Click(kWizard, kNext));
        unsigned long box = desktop::WaitForWindow(kMessage);
        ASSERT_NE(box, 0u) << "no message box";
        // Read while the box is up, since Return closes it.
        messages.push_back(desktop::MessageBoxText(kMessage));
        desktop::Key("Return", box);
        ASSERT_TRUE(desktop::WaitUntilGone(kMessage));

        AddK(kWizard);
        Retype(kWizard, kMinimum, "soon");
        EXPECT_TRUE(desktop::Click(kWizard, kNext));
        box = desktop::WaitForWindow(kRefused);
        ASSERT_NE(box, 0u) << "no message box";
        messages.push_back(desktop::MessageBoxText(kRefused));
        desktop::Screenshot(kRefused, desktop::PictureFolder() + "/desktop_mulrun_refused_message.png");
        desktop::Key("Return", box);
        ASSERT_TRUE(desktop::WaitUntilGone(kRefused));
        // One message, and the page stays as it was, its list included.
        EXPECT_FALSE(desktop::WaitForWindow(kRefused, 1)) << "a second message";
        // Both halves are needed: the parameters page is still there and the result page has not
        // come up.
        stayed = desktop::Where(kWizard, kParameters).found && !desktop::Where(kWizard, kResultVariable).found;
        EXPECT_EQ(desktop::ShownRows(kWizard, kParameters).size(), 1u);
        EXPECT_EQ(desktop::ShownText(kWizard, kMinimum), "soon");
        desktop::Pictures(kWizard, "mulrun_parameters_refused");

        // Mended, the wizard goes on; Back then leads straight back here.
        Retype(kWizard, kMinimum, "0.5");
        EXPECT_TRUE(desktop::Click(kWizard, kNext));
        ASSERT_TRUE(OnPage(kWizard, kResultVariable));
        EXPECT_TRUE(desktop::Click(kWizard, kBack));
        ASSERT_TRUE(OnPage(kWizard, kParameters));
        EXPECT_EQ(desktop::ShownText(kWizard, kMinimum), "0.5");
        EXPECT_TRUE(desktop::Click(kWizard, kBack));
        EXPECT_TRUE(OnPage(kWizard, kSweepKind)) << "Back from the first page left leads to the kind of run";

        EXPECT_TRUE(desktop::Click(kWizard, ui::IDCANCEL));
        EXPECT_TRUE(desktop::WaitUntilGone(kWizard));
    });
    EXPECT_EQ(messages, (std::vector<std::string>{"At least one parameter should be specified", "Please enter a number."}));
    EXPECT_TRUE(stayed);
    EXPECT_EQ(Parameter(0), "(none)") << "Cancel keeps the model's settings";
}

// Cancels from the result page, after a kind, a parameter and a result variable have all been
// entered, so that each has something to lose.
TEST_F(DesktopMultipleRunWizard, CancelLeavesTheModelsSettingsAsTheyWere)
{
    const int typeBefore = Type();
    const std::string title = "Optimization";  // the method page renames the wizard for itself
    int kindWidth = 0, methodWidth = 0;
    OpenWizardFor(0, [&] {
        ASSERT_TRUE(OnPage(kWizard, kOptimizationKind));
        kindWidth = ShownWidth(kWizard);
        EXPECT_TRUE(desktop::Click(kWizard, kOptimizationKind));
        EXPECT_TRUE(desktop::Click(kWizard, kNext));
        // Windows are looked up by title, so the new name has to be there before any control on
        // this page can be found.
        ASSERT_NE(desktop::WaitForWindow(title), 0u) << "the wizard was not renamed";
        ASSERT_TRUE(OnPage(title, kMethod));
        desktop::Pictures(title, "mulrun_optimization");
        // The method's long description wraps inside the page: the wizard
        // keeps its size.
        methodWidth = ShownWidth(title);
        EXPECT_TRUE(desktop::Click(title, kNext));
        // The name is the method page's own: the next page has the wizard's.
        ASSERT_NE(desktop::WaitForWindow(kWizard), 0u) << "the wizard kept the method page's name";
        ASSERT_TRUE(OnPage(kWizard, kParameters));
        AddK(kWizard);
        EXPECT_TRUE(desktop::Click(kWizard, kNext));
        ASSERT_TRUE(OnPage(kWizard, kResultVariable));
        Retype(kWizard, kResultVariable, "x");
        EXPECT_TRUE(desktop::Click(kWizard, ui::IDCANCEL));
        EXPECT_TRUE(desktop::WaitUntilGone(kWizard));
    });
    // ShownWidth gives 0 for a window it cannot find; without this check two failed lookups would
    // count as equal widths.
    EXPECT_GT(kindWidth, 0);
    EXPECT_EQ(methodWidth, kindWidth);
    EXPECT_EQ(Type(), typeBefore);
    EXPECT_EQ(Parameter(0), "(none)");
    EXPECT_EQ(ResultVariable(), "");
}

TEST_F(DesktopMultipleRunWizard, TheToleranceAndLibraryPagesShowOnTheDesktop)
{
    OpenWizardFor(0, [] {
        // Each pass ends with Back, which leaves the kind page up for the next pass and for the
        // Cancel after the loop.
        for (const auto& [kind, control, name] :
             {std::tuple<int, int, const char*>{kToleranceKind, kFirstToleranceKind, "mulrun_tolerance"},
              {kLibraryKind, kLibraryPath, "mulrun_library"}}) {
            ASSERT_TRUE(OnPage(kWizard, kind));
            EXPECT_TRUE(desktop::Click(kWizard, kind));
            EXPECT_TRUE(desktop::Click(kWizard, kNext));
            ASSERT_TRUE(OnPage(kWizard, control)) << name;
            desktop::Pictures(kWizard, name);
            EXPECT_TRUE(desktop::Click(kWizard, kBack));
        }
        ASSERT_TRUE(OnPage(kWizard, kSweepKind));
        EXPECT_TRUE(desktop::Click(kWizard, ui::IDCANCEL));
        EXPECT_TRUE(desktop::WaitUntilGone(kWizard));
    });
}

}  // namespace
