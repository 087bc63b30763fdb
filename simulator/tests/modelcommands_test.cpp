// The model's smaller command members: choosing a plot, closing the plot
// property sheet of one plot, the run state after a write, the submodel
// chooser behind the C-code dialog's "Select" and the multiple-run
// choosers, and the refusal while another thread holds the model.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include "platform/ui/scriptedui.h"
#include "platform/ui/treectrl.h"
#include "platform/ui/uidefs.h"
#include "simulator/codegen/ccodegenerator.h"
#include "simulator/dialogs/ccodegenerationdialog.h"
#include "simulator/dialogs/conditiondialog.h"
#include "simulator/dialogs/modeldlg.h"
#include "simulator/dialogs/modelchoosedialog.h"
#include "simulator/dialogs/parinitsdlg.h"
#include "simulator/dialogs/plotchoosedialog.h"
#include "simulator/dialogs/variablechoosers.h"
#include "simulator/model/breakpoint.h"
#include "simulator/model/model.h"
#include "simulator/model/modelcommandexports.h"
#include "simulator/model/tables.h"
#include "simulator/plots/curve.h"
#include "simulator/plots/curvedata.h"
#include "simulator/plots/graphplot.h"
#include "simulator/plots/plotpropertiessheet.h"
#include "simulator/plots/plottables.h"
#include "simulator/app/simulatorapp.h"
#include "simulatortest.h"

namespace {

// The variables registered here point at the elements of cells, so a value that a dialog writes to
// the model can be read straight from the array, and a returned cell address can be compared with
// it.
class ModelCommandsTest : public simtest::EulerModelTest {
protected:
    // Set in the constructor, because gtest builds the fixture before it calls SetUp.
    ModelCommandsTest() { timed = false; }
    void SetUp() override
    {
        // The base goes first: AddVariables reaches the model through the inherited index.
        simtest::EulerModelTest::SetUp();
        AddVariables();
    }
    // Apart from SetUp because a test that clears the model calls it again to get the same three
    // variables back.
    void AddVariables()
    {
        M().AddVariable("drive\\motor\\speed", 'V', 0, 0, &cells[0], "", "");
        M().AddVariable("drive\\load", 'V', 0, 0, &cells[1], "", "");
        M().AddVariable("drive\\motor\\k", 'P', 0, 0, &cells[2], "", "");
    }
    // Looks the index up at each call and dereferences the result unchecked, so the index must
    // name a live model.
    Model& M() { return *ModelFromIndex(model); }
    // Storage of speed, load and k in that order, so k starts at 3. The model works on these
    // addresses, not on copies.
    double cells[3] = {1, 2, 3};
};

// Three cases by the number of plots: none gives null, one is returned without asking, and with
// two the person decides.
TEST_F(ModelCommandsTest, ChoosePlotTakesTheOnlyPlotOrAsks)
{
    EXPECT_EQ(M().ChoosePlot(), nullptr);
    const int first = M().CreateGraphPlot();
    ui::ScriptedUi person;
    EXPECT_EQ(M().ChoosePlot(), GetGraphPlot(first));
    // No caption recorded means that the single plot was returned without a dialog.
    EXPECT_TRUE(person.ModalCaptions().empty());
    const int second = M().CreateGraphPlot();
    // The handler is registered before the call because the dialog is modal: ChoosePlot returns
    // only after the handler has clicked. Rows count from 0, so row 1 is the second plot.
    person.OnModal("Choose Plot", [](ui::DialogDriver& d) {
        ASSERT_TRUE(d.Choose(CPlotChooseDialog::kPlotListId, 1));
        ASSERT_TRUE(d.Click(ui::IDOK));
    });
    EXPECT_EQ(M().ChoosePlot(), GetGraphPlot(second));
    person.OnModal("Choose Plot", [](ui::DialogDriver& d) { ASSERT_TRUE(d.Click(ui::IDCANCEL)); });
    // Cancelling gives null, the same answer as a model without plots, so a caller cannot tell the
    // two apart by the result.
    EXPECT_EQ(M().ChoosePlot(), nullptr);
    // Adding a variable to "the plot" of a model with two asks too.
    person.OnModal("Choose Plot", [](ui::DialogDriver& d) {
        ASSERT_TRUE(d.Choose(CPlotChooseDialog::kPlotListId, 1));
        ASSERT_TRUE(d.Click(ui::IDOK));
    });
    // The index -1 names no plot, which sends the command through the same dialog as ChoosePlot.
    M().AddVariableToPlot("drive\\load", -1);
    // Gives one entry per curve, an empty string where a curve has no Y data. The cast is not
    // checked, so the index must belong to a graph plot.
    auto names = [](int plot) {
        std::vector<std::string> out;
        for (const Curve* c : dynamic_cast<GraphPlot*>(GetGraphPlot(plot))->GetCurves()) {
            std::string name;
            if (c->GetYData()) c->GetYData()->GetVariableName(name);
            out.push_back(name);
        }
        return out;
    };
    const std::vector<std::string> inSecond = names(second), inFirst = names(first);
    EXPECT_NE(std::find(inSecond.begin(), inSecond.end(), "drive\\load"), inSecond.end());
    // The first plot is looked at too: a command that added the curve to both plots would pass the
    // check on the second one alone.
    EXPECT_EQ(std::find(inFirst.begin(), inFirst.end(), "drive\\load"), inFirst.end());
}

TEST_F(ModelCommandsTest, ClosesThePropertySheetOnlyForItsPlot)
{
    const int a = M().CreateGraphPlot();
    const int b = M().CreateGraphPlot();
    // The sheet stays open when this call returns, so the test can act on the model while it is
    // up.
    ASSERT_TRUE(ShowPlotProperties(GetGraphPlot(a), model));
    ASSERT_NE(OpenPlotProperties(), nullptr);
    // Closing for the other plot comes first. In the reverse order the sheet would already be gone
    // and the plot comparison would go untested.
    M().ClosePlotPropertiesFor(b);
    EXPECT_NE(OpenPlotProperties(), nullptr);
    M().ClosePlotPropertiesFor(a);
    EXPECT_EQ(OpenPlotProperties(), nullptr);
}

// Goes from the code dialog's chooser to the three choosers of the wizard. In each, the name
// passed in presets the selection, so a plain OK returns that name.
TEST_F(ModelCommandsTest, SubmodelChooserBehindTheCodeDialogAndTheWizard)
{
    ui::ScriptedUi person;
    person.OnModal("Model Chooser", [](ui::DialogDriver& d) {
        EXPECT_EQ(d.Text(CModelChooseDialog::kDescriptionId), "Choose the submodel to generate C-Code for");
        // Tree paths begin at the root item "m" and use slashes, while the chosen name leaves the
        // root out and uses backslashes: "m/drive/motor" comes back as "drive\motor".
        ASSERT_TRUE(d.SelectTreeItem(CModelChooseDialog::kTreeId,
                                     d.FindTreeItem(CModelChooseDialog::kTreeId, "m/drive/motor")));
        ASSERT_TRUE(d.Click(ui::IDOK));
    });
    // Binds the model and the prompt into a function that takes a preset name and a string for the
    // answer, which is the form the dialog needs for its button.
    auto select = RealSubmodelChooser(&M(), "Choose the submodel to generate C-Code for");
    std::string chosen;
    ASSERT_TRUE(select("", chosen));
    EXPECT_EQ(chosen, "drive\\motor");
    // Opened again on its last answer.
    person.OnModal("Model Chooser", [](ui::DialogDriver& d) {
        auto* tree = dynamic_cast<ui::CTreeCtrl*>(d.Control(CModelChooseDialog::kTreeId));
        // An item's text is its own part of the path, hence "motor" and not "drive\motor".
        EXPECT_EQ(tree->GetItemText(tree->GetSelectedItem()), "motor");
        ASSERT_TRUE(d.Click(ui::IDCANCEL));
    });
    // The same string is preset and answer here, so a cancelled chooser must leave its output
    // untouched for the old name to survive.
    EXPECT_FALSE(select(chosen, chosen));
    EXPECT_EQ(chosen, "drive\\motor");
    // Without a model the result is an empty function, which a caller can test before offering the
    // choice.
    EXPECT_FALSE(RealSubmodelChooser(nullptr, ""));

    // The wizard's choosers are the model's own unless replaced.
    const MultipleRunChoosers choosers = CurrentMultipleRunChoosers();
    ASSERT_TRUE(choosers.parsInits && choosers.modelName && choosers.variable);
    person.OnModal("Parameter/Initial Values Editor", [](ui::DialogDriver& d) { ASSERT_TRUE(d.Click(ui::IDOK)); });
    std::string name;
    // Started at -1 so that the 0 expected below for a scalar must have been written by the call.
    int rows = -1, columns = -1;
    EXPECT_EQ(choosers.parsInits(M(), "drive\\motor\\k", name, rows, columns), 1);
    EXPECT_EQ(name, "drive\\motor\\k");
    EXPECT_EQ(rows, 0);
    person.OnModal("Variable Chooser", [](ui::DialogDriver& d) { ASSERT_TRUE(d.Click(ui::IDOK)); });
    EXPECT_EQ(choosers.variable(M(), "drive\\load", name, rows, columns), 1);
    EXPECT_EQ(name, "drive\\load");
    person.OnModal("Model Chooser", [](ui::DialogDriver& d) {
        EXPECT_EQ(d.Text(CModelChooseDialog::kDescriptionId), "the prompt");
        ASSERT_TRUE(d.Click(ui::IDOK));
    });
    EXPECT_EQ(choosers.modelName(M(), "drive", name, "the prompt"), 1);
    EXPECT_EQ(name, "drive");
    EXPECT_TRUE(person.UnansweredCaptions().empty());
}

TEST_F(ModelCommandsTest, TheCodeDialogsSelectButtonOpensTheSubmodelChooser)
{
    // The process id keeps test processes that run side by side from sharing one file.
    const std::filesystem::path targets = std::filesystem::path(::testing::TempDir()) /
                                          ("modelcommands_targets_" + std::to_string(::getpid()) + ".ini");
    // The stream is a temporary: it is closed, and its text flushed, at the end of this statement,
    // before the generator reads the file.
    std::ofstream(targets) << "[targets]\nEmbedded\n[Embedded]\ndescription = For the board\n";
    CCodeGenerator generator;
    generator.SetErrorSink([](const std::string&) {});
    ASSERT_EQ(generator.LoadTargetsFile(targets), 1);
    ui::ScriptedUi person;
    person.OnModal("C-Code Generation", [&](ui::DialogDriver& d) {
        // Registered inside the outer handler, just before the click that needs it. That click
        // runs the inner chooser to its end, so the field can be read on the following line.
        person.OnModal("Model Chooser", [](ui::DialogDriver& c) {
            ASSERT_TRUE(c.SelectTreeItem(CModelChooseDialog::kTreeId,
                                         c.FindTreeItem(CModelChooseDialog::kTreeId, "m/drive/motor")));
            ASSERT_TRUE(c.Click(ui::IDOK));
        });
        ASSERT_TRUE(d.Click(CCodeGenerationDialog::kSelectId));
        EXPECT_EQ(d.Dialog().GetDlgItemText(CCodeGenerationDialog::kSubmodelId), "drive\\motor");
        // Cancelled: the field keeps its text.
        person.OnModal("Model Chooser", [](ui::DialogDriver& c) { ASSERT_TRUE(c.Click(ui::IDCANCEL)); });
        ASSERT_TRUE(d.Click(CCodeGenerationDialog::kSelectId));
        EXPECT_EQ(d.Dialog().GetDlgItemText(CCodeGenerationDialog::kSubmodelId), "drive\\motor");
        ASSERT_TRUE(d.Click(ui::IDCANCEL));
    });
    // The code dialog itself is cancelled by its handler, and 0 reports that.
    EXPECT_EQ(RunCCodeGenerationDialog(model, generator), 0);
    EXPECT_TRUE(person.UnansweredCaptions().empty());
    std::filesystem::remove(targets);
}

TEST_F(ModelCommandsTest, TheConditionDialogsChooseButtonOpensTheVariableChooser)
{
    // The chooser behind the condition dialog is a shared setting. The real one is put in for this
    // test and the one it replaces is kept for the last line.
    const ConditionVariableChooser previous = SetConditionVariableChooser(RealConditionVariableChooser());
    BreakPoint point(&M());
    // Becomes the preset of the chooser opened from the first variable field.
    point.SetBreakVariableName("drive\\load");
    ui::ScriptedUi person;
    person.OnModal("BreakPoint Condition Dialog", [&](ui::DialogDriver& c) {
        person.OnModal("Variable Chooser", [](ui::DialogDriver& d) {
            auto* tree = dynamic_cast<ui::CTreeCtrl*>(d.Control(CModelDlg::kTreeId));
            // A variable is a row of the list, not an item of the tree, so the preset "drive\load"
            // selects its parent node "drive".
            EXPECT_EQ(tree->GetItemText(tree->GetSelectedItem()), "drive");
            // Only the node is selected, no row. OK then takes the variable listed there,
            // "drive\motor\speed"; the parameter k under the same node is not what this chooser
            // returns.
            ASSERT_TRUE(d.SelectTreeItem(CModelDlg::kTreeId, d.FindTreeItem(CModelDlg::kTreeId, "m/drive/motor")));
            ASSERT_TRUE(d.Click(ui::IDOK));
        });
        ASSERT_TRUE(c.Click(CConditionDialog::kChoose1Id));
        EXPECT_EQ(c.Text(CConditionDialog::kVariable1Id), "drive\\motor\\speed");
        person.OnModal("Variable Chooser", [](ui::DialogDriver& d) { ASSERT_TRUE(d.Click(ui::IDCANCEL)); });
        ASSERT_TRUE(c.Click(CConditionDialog::kChoose1Id));
        EXPECT_EQ(c.Text(CConditionDialog::kVariable1Id), "drive\\motor\\speed");
        ASSERT_TRUE(c.Click(ui::IDCANCEL));
    });
    CConditionDialog dialog(&M(), &point);
    EXPECT_EQ(dialog.DoModal(), ui::IDCANCEL);
    EXPECT_TRUE(person.UnansweredCaptions().empty());
    // Reached even if an ASSERT above fails: those stand inside the handlers, and a failing one
    // returns from its lambda only.
    SetConditionVariableChooser(previous);
}

TEST_F(ModelCommandsTest, ChoosingAParameterResetsTheRunStateUnlessTheModelKeepsIt)
{
    ui::ScriptedUi person;
    std::string name;
    double* cell = nullptr;
    int rows = 0, columns = 0;
    // No run is started in this test, so RunIdle is the state expected with either setting.
    for (const int keep : {0, 1}) {
        M().keepRunStateOnChange = keep;
        // Cleared in both passes, so that the 1 checked below comes from this pass's edit and not
        // from the one before.
        M().SetExperimentChanged(0);
        person.OnModal("Parameter/Initial Values Editor", [](ui::DialogDriver& d) {
            // The first pass changes k from 3 to 4. In the second the cell already holds 4, and
            // the experiment is expected to count as changed all the same.
            ASSERT_TRUE(d.SetText(CParInitsDlg::kRealId, "4"));
            ASSERT_TRUE(d.Click(ui::IDOK));
        });
        ASSERT_EQ(M().ChooseParsInitsOnName("drive\\motor\\k", name, &cell, &rows, &columns), 1);
        // The caller gets the address of the variable's own storage, not of a copy.
        EXPECT_EQ(cell, &cells[2]);
        EXPECT_EQ(cells[2], 4.0);
        EXPECT_EQ(M().GetExperimentChanged(), 1);
        EXPECT_EQ(M().GetRunState(), RunIdle);
    }
    M().ResetRunStateUnlessBusy();
    EXPECT_EQ(M().GetRunState(), RunIdle);
}

TEST_F(ModelCommandsTest, EveryChooserIsRefusedWhileAnotherThreadHoldsTheModel)
{
    ui::ScriptedUi person;
    std::string name;
    // The calls must give up with 0 at once and not wait for the holder of the lock.
    simtest::WhileAnotherThreadHoldsTheLock([&] {
        EXPECT_EQ(M().ChooseModelName("", name, ""), 0);
        EXPECT_EQ(M().ShowParsInits(""), 0);
    });
    EXPECT_EQ(simtest::LastLogLine(), "Error: Simulation Still running: Stop simulation first.");
    EXPECT_TRUE(person.ModalCaptions().empty());
    // A refusal comes before the window is made, so the model has no editor registered afterwards.
    EXPECT_EQ(M().GetParameterEditor(), nullptr);
}

// The busy cursor comes on before the tree is built (no dialog open yet)
// and goes off once the dialog is made: at the person's turn for a modal
// one, when the command returns for a kept one. A refusal shows none.
TEST_F(ModelCommandsTest, TheBusyCursorShowsWhileTheTreeAndTheDialogAreMade)
{
    // The first three commands are modal, the last two leave a window open. The names and cells
    // they return do not matter here and stay local to each lambda.
    const struct {
        const char* caption;
        std::function<int(Model&)> open;
    } commands[] = {
        {"Variable Chooser",
         [](Model& m) {
             std::string chosen;
             double* cell = nullptr;
             int rows = 0, columns = 0;
             return m.PopupVariablesDialog("", chosen, &cell, &rows, &columns, 0);
         }},
        {"Parameter/Initial Values Editor",
         [](Model& m) {
             std::string chosen;
             double* cell = nullptr;
             int rows = 0, columns = 0;
             return m.ChooseParsInitsOnName("", chosen, &cell, &rows, &columns);
         }},
        {"Model Chooser",
         [](Model& m) {
             std::string chosen;
             return m.ChooseModelName("", chosen, "");
         }},
        {"Parameter/Initial Values Editor", [](Model& m) { return m.ShowParsInits(""); }},
        {"Variable Chooser", [](Model& m) { return m.ShowHierarchy(""); }},
    };
    // Counts the dialogs of that caption that were open at the moment of the cursor change.
    auto opened = [](const ui::WaitCursorChange& change, const std::string& caption) {
        return std::count(change.openDialogs.begin(), change.openDialogs.end(), caption);
    };
    for (const auto& c : commands) {
        // A new script per command starts with an empty list of cursor changes.
        ui::ScriptedUi person;  // leaves the modal ones to be cancelled
        c.open(M());
        const std::vector<ui::WaitCursorChange> changes = person.WaitCursorChanges();
        // An ASSERT, because both entries are indexed below.
        ASSERT_EQ(changes.size(), 2u) << c.caption;
        EXPECT_TRUE(changes[0].busy);
        EXPECT_EQ(opened(changes[0], c.caption), 0) << c.caption;
        EXPECT_FALSE(changes[1].busy);
        // The 0 before and the 1 here place the making of the dialog between the two cursor
        // changes.
        EXPECT_EQ(opened(changes[1], c.caption), 1) << c.caption;
        // Takes down the windows the last two commands keep, so that none stays open into the next
        // pass or beyond the test.
        M().CloseModelWindows();
    }
    ui::ScriptedUi person;
    simtest::WhileAnotherThreadHoldsTheLock([&] { EXPECT_EQ(M().ShowHierarchy(""), 0); });
    EXPECT_TRUE(person.WaitCursorChanges().empty());
}

// Another thread acts on the model while a modal chooser is up: clearing
// the model waits for the chooser (it holds the model), closing the model's
// windows (as the General Properties sheet does, without the lock) drops
// the model's trees but not the one the chooser shows.
TEST_F(ModelCommandsTest, AnotherThreadCannotFreeTheTreeUnderAModalChooser)
{
    // The preset is also the expected answer, since the handler clicks OK without changing the
    // selection.
    struct Chooser {
        const char* caption;
        const char* preset;
        std::function<int(Model&, const char*, std::string&)> open;
    };
    const Chooser choosers[] = {
        {"Variable Chooser", "drive\\load",
         [](Model& m, const char* preset, std::string& chosen) {
             double* cell = nullptr;
             int rows = 0, columns = 0;
             return m.PopupVariablesDialog(preset, chosen, &cell, &rows, &columns, 0);
         }},
        {"Parameter/Initial Values Editor", "drive\\motor\\k",
         [](Model& m, const char* preset, std::string& chosen) {
             double* cell = nullptr;
             int rows = 0, columns = 0;
             return m.ChooseParsInitsOnName(preset, chosen, &cell, &rows, &columns);
         }},
        {"Model Chooser", "drive",
         [](Model& m, const char* preset, std::string& chosen) { return m.ChooseModelName(preset, chosen, ""); }},
    };
    for (const Chooser& chooser : choosers) {
        for (const bool clear : {true, false}) {
            SCOPED_TRACE(std::string(chooser.caption) + (clear ? ", clearing" : ", closing windows"));
            int row = 0, column = 0;
            // The clearing pass removes the variables and the pass after it needs them again. A
            // second registration is avoided where they are still there.
            if (!M().FindVariable("drive\\load", row, column, 1)) AddVariables();
            std::atomic<bool> done{false};
            // Declared outside the handler because the clearing thread outlives it: it can finish
            // only when the chooser has let go of the model.
            std::thread other;
            ui::ScriptedUi person;
            person.OnModal(chooser.caption, [&](ui::DialogDriver& d) {
                other = std::thread([&] {
                    if (clear)
                        M().ClearModel(1);
                    else
                        M().CloseModelWindows();
                    done = true;
                });
                if (clear) {
                    // Waits until the thread has either finished or queued for the lock. Without
                    // this, the check on done could pass merely because the thread had not started
                    // yet.
                    ASSERT_TRUE(simtest::WaitFor([&] { return done || GlobalSimulationMutex().WaitingThreads() > 0; }));
                    EXPECT_FALSE(done) << "the model was cleared under the chooser";
                } else {
                    // Joining inside the handler works because closing the windows does not take
                    // the lock. A closer that waited for it would hang here, as the chooser holds
                    // it.
                    other.join();
                    EXPECT_EQ(M().GetVariableTree(), nullptr);
                    EXPECT_EQ(M().GetParameterTree(), nullptr);
                }
                // OK is clicked after the other thread has acted, so the chooser still has to read
                // the selection from its own tree.
                ASSERT_TRUE(d.Click(ui::IDOK));
            });
            std::string chosen;
            EXPECT_EQ(chooser.open(M(), chooser.preset, chosen), 1);
            EXPECT_EQ(chosen, chooser.preset);
            // The clearing thread can be joined only now that the chooser has returned. In the
            // closing pass it was joined in the handler and is no longer joinable.
            if (other.joinable()) other.join();
            // One check for both passes: the variable must be missing exactly when the other
            // thread cleared the model.
            EXPECT_EQ(M().FindVariable("drive\\load", row, column, 1) == nullptr, clear);
            EXPECT_TRUE(person.UnansweredCaptions().empty());
        }
    }
}

// At namespace scope because the end-of-run callback is a plain function pointer and cannot
// capture, and atomic because a run may end on another thread.
std::atomic<int> runsEnded{0};
void RunEnded() { ++runsEnded; }

// x' = -x from x(0) = x0, recorded as "x".
class EditedInitialValueRunTest : public simtest::EulerModelTest {
protected:
    void SetUp() override
    {
        simtest::EulerModelTest::SetUp();
        // One independent state with its rate. This precedes the registrations below, which take
        // pointers into those arrays.
        ASSERT_EQ(ModelAllocateStatesAndRates(model, 1, 0, 0, 0), 1);
        // With no storage given the call provides the cell and returns its address; x and dx below
        // are placed on the solver's arrays instead.
        double* x0 = AddVariable(model, "decay\\x0", 'I', 0, nullptr, 0, nullptr, nullptr);
        ASSERT_NE(x0, nullptr);
        *x0 = 1.0;
        AddVariable(model, "decay\\x", 's', 0, GetIndepStates(sim), 0, nullptr, nullptr);
        AddVariable(model, "decay\\dx", 'R', 0, GetIndepRates(sim), 0, nullptr, nullptr);
        // The rate is the destination and the state the operand: dx becomes -x.
        AddDynamicInstruction(sim, "inv", GetIndepRates(sim), GetIndepStates(sim), nullptr);
    }
    double RunToEnd()
    {
        // Read before the start, so that a run which ends at once is still counted.
        const int before = runsEnded.load();
        StartSimulation(model, &RunEnded);
        EXPECT_TRUE(simtest::WaitFor([&] { return runsEnded.load() > before; }));
        // The callback alone is not enough: the run may still be winding up when it comes, and x
        // is read only once no run is under way.
        EXPECT_TRUE(simtest::WaitFor([&] { return !ModelFromIndex(model)->IsRunUnderWay(); }));
        return *GetMemorySpace(model, "decay\\x");
    }
};

TEST_F(EditedInitialValueRunTest, TheNextRunStartsFromTheValueTyped)
{
    const double fromOne = RunToEnd();
    // Keeps the last comparison meaningful: with an end value of 0, 2500 times it would be 0 as
    // well and prove nothing.
    ASSERT_GT(fromOne, 0.0);
    ASSERT_LT(fromOne, 1.0);
    ui::ScriptedUi person;
    person.OnModal("Parameter/Initial Values Editor", [](ui::DialogDriver& d) {
        // The kind 'I' of the preset variable makes the editor open on its tab for initial values.
        ASSERT_EQ(d.Selection(CParInitsDlg::kTabId), CParInitsDlg::InitialValuesTab);
        // The field accepts a prefix after the number: "2.5k" is read as 2500.
        ASSERT_TRUE(d.SetText(CParInitsDlg::kRealId, "2.5k"));
        ASSERT_TRUE(d.Click(ui::IDOK));
    });
    const char* chosen = ChooseParsInitsOnName(model, "decay\\x0");
    ASSERT_NE(chosen, nullptr);
    EXPECT_STREQ(chosen, "decay\\x0");
    // The edit leaves the model idle, so the following start is a new run from the typed value.
    EXPECT_EQ(ModelFromIndex(model)->GetRunState(), RunIdle);
    // The decay is linear in its start: 2500 times the first run's end.
    EXPECT_NEAR(RunToEnd(), 2500.0 * fromOne, 1e-9 * 2500.0);
}

}  // namespace
