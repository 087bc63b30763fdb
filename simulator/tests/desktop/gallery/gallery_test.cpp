// The simulator's run, model and tool dialogs on a desktop of their own
// (Xvfb): each one opened as its caller opens it, looked at by a person on
// every page (the desktop's picture beside the headless one of the same
// dialog), then closed with Escape, and nothing it was given has changed.

#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "kernel/simulator.h"
#include "kernel/systems/discretesystem.h"
#include "platform/profile.h"
#include "platform/ui/propertysheet.h"
#include "platform/ui/tabctrl.h"
#include "platform/ui/uidefs.h"
#include "platform/draw/dc.h"
#include "platform/draw/windowsurface.h"
#include "platform/windows.h"
#include "simulator/codegen/ccodegenerator.h"
#include "simulator/datafiles/datafilemanager.h"
#include "simulator/dialogs/abcdeditor.h"
#include "simulator/dialogs/animationplaybackdialog.h"
#include "simulator/dialogs/breakpointsdialog.h"
#include "simulator/dialogs/ccodegenerationdialog.h"
#include "simulator/dialogs/discretepages.h"
#include "simulator/dialogs/exportdatadialog.h"
#include "simulator/dialogs/multirunanalysisdialogs.h"
#include "simulator/dialogs/multirunresultsdialog.h"
#include "simulator/dialogs/numvaluesdialog.h"
#include "simulator/dialogs/transferfunctioneditor.h"
#include "simulator/dialogs/zerospoleseditor.h"
#include "simulator/linearsystems/linearsystemexports.h"
#include "simulator/linearsystems/linearsystemmodel.h"
#include "simulator/plots/graphplot.h"
#include "simulator/plots/plotmanager.h"
#include "simulator/tests/desktop/gallery/shortlink.h"
#include "simulator/tests/multirundialogtest.h"
#include "simulator/tests/plottest.h"
#include "simulator/dialogs/conditiondialog.h"
#include "simulator/dialogs/copyvariablesattributes.h"
#include "simulator/dialogs/exportexperimentdialog.h"
#include "simulator/dialogs/getnamedialog.h"
#include "simulator/dialogs/matrixeditor.h"
#include "simulator/dialogs/progresscanceldialog.h"
#include "simulator/dialogs/resampledialog.h"
#include "simulator/dialogs/sampledialog.h"
#include "simulator/dialogs/yesnotoalldialog.h"
#include "simulator/external/clientsetupdialog.h"
#include "simulator/model/breakpoint.h"
#include "simulator/model/breakpointlist.h"
#include "simulator/model/model.h"
#include "simulator/model/modelcommandexports.h"
#include "simulator/model/modelexports.h"
#include "simulator/model/propertysheetexports.h"
#include "simulator/model/runproperties.h"
#include "simulator/model/tables.h"
#include "simulator/packing/packdialogs.h"
#include "simulator/scene3d/avisettingdialog.h"
#include "simulator/simulatorexports.h"

// Last: the X headers it brings define names (Complex, None) that the
// library's headers use.
#include "platform/ui/gtk/tests/walk.h"

namespace {

// Whether the tab of page index is in sight: a notebook's row scrolls and
// may hide it.
bool TabShown(const std::string& title, int index)
{
    // The widget is looked up afresh inside the call, so no GTK pointer is kept between two looks
    // at a window that may close in the meantime.
    return desktop::OnDesktop<bool>([title, index] {
        GtkWindow* w = desktop::detail::FindWindow(title);
        GtkWidget* tabs = nullptr;
        if (w) desktop::detail::Collect(GTK_WIDGET(w), "kvx-" + std::to_string(ui::AFX_IDC_TAB_CONTROL), &tabs);
        // No tab control under that id gives false. A tab control that is not a notebook gives
        // true, because only a notebook's row can scroll a tab out of sight.
        if (!tabs || !GTK_IS_NOTEBOOK(tabs)) return tabs != nullptr;
        // An index past the last page gives a null page and then a null label, which counts as not
        // shown.
        GtkWidget* page = gtk_notebook_get_nth_page(GTK_NOTEBOOK(tabs), index);
        GtkWidget* label = page ? gtk_notebook_get_tab_label(GTK_NOTEBOOK(tabs), page) : nullptr;
        // The label must be both mapped and child-visible: a notebook that scrolls its row keeps
        // the label widget of a hidden tab, so finding the label alone proves nothing.
        return label && gtk_widget_get_mapped(label) && gtk_widget_get_child_visible(label);
    });
}

int PageCount(const std::string& title)
{
    return desktop::OnDesktop<int>([title] {
        auto* sheet = dynamic_cast<ui::CPropertySheet*>(ui::FindDialog(title));
        // A window that is not open and a dialog that is no property sheet both give 0, since the
        // cast of a null pointer is null as well. LookAt reports that 0 as a failure.
        return sheet ? sheet->GetPageCount() : 0;
    });
}

int ActivePage(const std::string& title)
{
    // The page is counted from 0, and -1 means that no sheet with this title is open; ClickTab
    // ends its key loop on a negative page.
    return desktop::OnDesktop<int>(
        [title] {
            auto* sheet = dynamic_cast<ui::CPropertySheet*>(ui::FindDialog(title));
            return sheet ? sheet->GetActiveIndex() : -1;
        },
        -1);
}

// Brings a page to the front as a person would and returns true only when that page is the active
// one at the end. Example: page 4 is hidden and page 1 is active, so tab 1 is clicked to give the
// row the focus, then Right is pressed until page 4 is reached.
bool ClickTab(const std::string& title, int index)
{
    // A tab out of sight: the person clicks the one shown and goes on with
    // the arrow keys.
    const int first = TabShown(title, index) ? index : ActivePage(title);
    bool ok = desktop::ClickAt(desktop::TabSpot(title, ui::AFX_IDC_TAB_CONTROL, first));
    // The page is shown once the layer has taken the click.
    for (int i = 0; i < 20 && ActivePage(title) != index; ++i) desktop::Settle();
    // One key is one step towards the wanted page, and the direction is chosen anew from the page
    // active at that moment. Twenty keys are the limit, so a sheet that ignores the keys ends the
    // loop instead of hanging the test.
    for (int keys = 0; ok && keys < 20; ++keys) {
        const int active = ActivePage(title);
        if (active == index || active < 0) break;
        ok = desktop::Key(active < index ? "Right" : "Left");
        // The next key waits until this one has moved the page. Read too early, the old page would
        // still be active and a further key would be sent, which could carry the selection past
        // the wanted tab.
        for (int i = 0; i < 20 && ActivePage(title) == active; ++i) desktop::Settle();
    }
    desktop::Settle();
    // A click or key that was sent is not enough: the sheet is asked once more which page it
    // shows.
    return ok && ActivePage(title) == index;
}

// Which pages of a sheet are pictured.
enum class Pages { Shown, All, Last };

// The contents of the profile file: what a dialog closed with Escape must
// leave as it was.
std::string ProfileText()
{
    // The path must be the one DesktopGallery::SetUp puts in KORVEX_PROFILE. With another name
    // both readings would find no file, give two empty texts, and the comparison would hold
    // whatever the dialog had written.
    std::ifstream in(::testing::TempDir() + "gallery_profile_" + std::to_string(::getpid()) + ".ini");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// What a dialog works on: a model on a simulator, with parameters, initial
// values, variables in submodels and breakpoints.
struct Workbench {
    // Builds the model in a fixed order: the simulator first, because the method and the model are
    // made on it, then variables and break points, and last the marks that Untouched compares
    // with.
    Workbench()
    {
        sim = CreateSimulator();
        SetIntegrationMethod(sim, CreateEulerMethod(sim));
        InitializeSimulatorTime(sim, 0.0, 10.0);
        model = CreateModelWithSimulator("plant", sim);
        Model& m = *ModelFromIndex(model);
        // The variables are given the addresses of elements of values, so a change written through
        // such a pointer is seen by Untouched. The backslash in a name parts submodel and
        // variable, which gives the choosers a tank and a pump to show.
        m.AddVariable("tank\\area", 'P', 0, 0, &values[0], "m2", "the tank's floor");
        m.AddVariable("tank\\outlet", 'P', 0, 0, &values[1], "m", "");
        m.AddVariable("tank\\stages", 'P', 1, 0, &values[2], "", "");
        m.AddVariable("tank\\open", 'P', 2, 0, &values[3], "", "");
        m.AddVariable("tank\\level", 'V', 0, 0, &values[4], "m", "the water level");
        m.AddVariable("pump\\flow", 'V', 0, 0, &values[5], "m3/s", "");
        m.AddVariable("pump\\speed", 'V', 0, 0, &values[6], "rad/s", "");
        m.AddVariable("level0", 'I', 0, 0, &values[7], "m", "");
        m.AddVariable("g", 'k', 0, 0, &values[8], "m/s2", "gravity");
        m.AddVariable("time", 'V', 0, 0, &values[9], "s", "");
        // The two break points differ in kind, a comparison with 1.5 and a count of 4, and the
        // second is inactive, so the list dialog has unlike rows to draw.
        auto a = std::make_unique<BreakPoint>(&m);
        a->SetBreakVariableName("tank\\level");
        a->kind = BreakPoint::Greater;
        a->compareValue = 1.5;
        // The list takes the break point over; a is empty after this line, so its fields have to
        // be set before it.
        m.BreakPoints().Append(std::move(a));
        auto b = std::make_unique<BreakPoint>(&m);
        b->SetBreakVariableName("pump\\flow");
        b->kind = BreakPoint::AfterCount;
        b->skipCount = 4;
        b->active = 0;
        m.BreakPoints().Append(std::move(b));
        // Cleared after the variables and break points are in, so that building the model does not
        // itself count as a change of the experiment.
        m.SetExperimentChanged(0);
        saved.assign(std::begin(values), std::end(values));
    }
    // Takes down in the reverse order of making: the model goes before the methods and the
    // simulator it was made on. This body runs before the members are destroyed, so values still
    // exists while the model is cleared.
    ~Workbench()
    {
        if (model >= 0) ClearModel(model);
        ClearAllIntegrationMethods();
        ClearAllSimulators();
    }
    // The model is looked up by its index at each call, so this may be used only while the index
    // is valid, from the end of the constructor's creation step until ClearModel.
    Model& M() { return *ModelFromIndex(model); }
    // The model as it was made: values and experiment untouched.
    bool Untouched()
    {
        // The doubles are compared exactly, which is right here because a value nobody wrote keeps
        // its bits. The 2 is the number of break points the constructor appends, so another one
        // there needs this number changed too.
        return M().GetExperimentChanged() == 0 && saved == std::vector<double>(std::begin(values), std::end(values)) &&
               M().BreakPoints().GetCount() == 2;
    }
    // The index stays -1 until the model is made, and the destructor clears a model only for an
    // index of 0 or more.
    int sim = -1, model = -1;
    // The order is that of the AddVariable calls: the area is 2.5, the level 0.4, the flow 0.02
    // and g 9.81. A variable added there needs an element here, and the array size with it.
    double values[10] = {2.5, 0.1, 3, 1, 0.4, 0.02, 150, 0.25, 9.81, 0};
    std::vector<double> saved;
};

// Opens the dialog on the desktop's thread and returns once it has gone;
// lookedAt() returns once the person has taken the pictures (a modeless
// dialog stays open till then). True when the dialog changed nothing.
using Open = std::function<bool(Workbench& bench, const std::function<void()>& lookedAt)>;

// One entry is one test. The name serves both the picture files and the test's own name, so it
// must be unique and hold only letters, digits and underscores, as GoogleTest demands of parameter
// names.
struct Shown {
    std::string name;     // of the pictures
    // The person, UntilGone and the closing checks find the window by this text, so it has to be
    // the title the dialog really shows.
    std::string caption;  // of the window
    // Counts only when tabs is empty, since LookAt returns before it reaches the pages otherwise.
    Pages pages;
    Open open;
    // When false, the person presses no Escape: open must call lookedAt itself, then destroy the
    // dialog and wait for its window to go.
    bool modal = true;
    std::vector<int> tabs = {};  // tab controls (not a sheet's) whose every tab is pictured
};

// GoogleTest prints the parameter of a test through this operator; without it a failure would show
// the raw bytes of the struct.
std::ostream& operator<<(std::ostream& out, const Shown& s) { return out << s.name; }

// Turns this (the desktop's) thread's loop until the desktop has taken
// down the window of a modeless dialog that was destroyed.
void UntilGone(const std::string& caption)
{
    // Running out of the ten seconds is no failure here. The test's own checks after the person
    // has finished find a window that is still up.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (desktop::detail::FindWindow(caption) && std::chrono::steady_clock::now() < deadline) {
        // FALSE keeps the call from blocking when no event is waiting, so the deadline is looked
        // at again; the short sleep keeps the loop from using a whole processor.
        g_main_context_iteration(nullptr, FALSE);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

// The dialog is taken by reference and stays the caller's, which can then compare its fields with
// what was set before it opened.
template <class Dialog>
bool CancelledModal(Dialog& dialog)
{
    // Escape has to end the dialog as a cancel. If it ended as OK, this gives false and the entry
    // fails even though no value changed.
    return dialog.DoModal() == ui::IDCANCEL;
}

// The dialogs, as their callers make them.
const std::vector<Shown>& Gallery()
{
    // The list is built once, when the tests are registered and before any fixture has run.
    // Whatever needs a simulator, a profile or a desktop therefore belongs inside the lambdas,
    // which run only in the test's body.
    static const std::vector<Shown> all = [] {
        std::vector<Shown> v;
        // The simulator gets two discrete systems, a constraint instruction and a state allocation
        // before the sheet opens, because the pages are counted and pictured as the open sheet has
        // them.
        v.push_back({"runproperties", "Run Properties", Pages::All, [](Workbench& b, auto&) {
                         Simulator* sim = SimulatorFromIndex(b.sim);
                         MyCString first("controller"), second("sampler");
                         sim->CreateDiscreteSystem(first, 0);
                         sim->CreateDiscreteSystem(second, 0);
                         // Static, because the simulator is handed their addresses and lives on
                         // until the Workbench is destroyed, after this lambda has returned.
                         static double p = 0, q = 0, r = 0;
                         sim->AddConstraintInstruction(&p, &q, &r);
                         sim->AllocateStatesAndRates(0, 0, 1, 0);
                         int endless = 0;
                         const bool cancelled = ShowRunPropertiesSheet(b.sim, &endless, b.model) == 0;
                         // 10.0 is the finish time the Workbench set. The sheet also gets the
                         // address of endless, so that variable has to be still 0.
                         return cancelled && GetFinishTime(b.sim) == 10.0 && endless == 0;
                     }});
        // One sheet per integration method, its page pictured.
        struct Method {
            const char* name;
            int (*create)(int);
        };
        // The first element is spelled out as Method so that the type of the braced list can be
        // deduced; the others then need only their braces.
        for (const Method& m : {Method{"euler", CreateEulerMethod}, {"adamsbashforth2", CreateAdamsBashforth2},
                                {"rungekutta2", CreateRungeKutta2}, {"rungekutta4", CreateRungeKutta4},
                                {"rungekutta8", CreateRungeKutta8}, {"rungekuttafehlberg", CreateRungeKuttaFehlberg},
                                {"backwardeuler", CreateBackwardEuler}, {"vodeadams", CreateVodeAdams},
                                {"bdf", CreateBDFMethod}, {"mebdfi", CreateMeBDFiMethod},
                                {"generalizedadamsmoulton", CreateGeneralizedAdamsMoulton}}) {
            // The lambda copies the function pointer alone. The reference m points into the loop's
            // temporary list, which is gone long before the test runs.
            v.push_back({std::string("method_") + m.name, "Run Properties", Pages::Last,
                         [create = m.create](Workbench& b, auto&) {
                             // The method is created here because it needs the simulator of this
                             // test's bench. It takes the place of the Euler method the Workbench
                             // had set, also in the euler entry, which makes a second one.
                             SetIntegrationMethod(b.sim, create(b.sim));
                             // The name is kept as a string of its own before the sheet opens, so
                             // the comparison afterwards is by text.
                             const std::string method = GetIntegrationMethodName(b.sim);
                             int endless = 0;
                             const bool cancelled = ShowRunPropertiesSheet(b.sim, &endless, b.model) == 0;
                             return cancelled && method == GetIntegrationMethodName(b.sim);
                         }});
        }
        // As the discrete-system page opens it: on the page's system, whose
        // settings it loads.
        v.push_back({"advanceddiscrete", "Advanced Discrete System Settings", Pages::Shown, [](Workbench& b, auto&) {
                         Simulator* sim = SimulatorFromIndex(b.sim);
                         MyCString name("sampler");
                         const int index = sim->CreateDiscreteSystem(name, 0);
                         if (index < 0) return false;
                         // The reference is to the simulator's own system and not to a copy, so
                         // anything the dialog wrote to it despite the cancel would be found
                         // below.
                         DiscreteSystem& system = *(*sim->GetDiscreteSystems())[index];
                         // The settings differ from one another, so in the picture a value in the
                         // wrong field can be told: 0.05 for the sample time, 0.01 for its first
                         // delay, and 0.001 to 0.004 for the variable delay.
                         system.sampleTime = 0.05;
                         system.initialSampleTimeDelay = 0.01;
                         system.useVariableTimeDelay = 1;
                         system.variableTimeDelayMin = 0.001;
                         system.variableTimeDelayMax = 0.004;
                         CAdvancedDiscreteSystem dialog(nullptr, &system);
                         dialog.loadFromSystem = 1;
                         return CancelledModal(dialog) && system.sampleTime == 0.05 &&
                                system.initialSampleTimeDelay == 0.01 && system.useVariableTimeDelay == 1 &&
                                system.variableTimeDelayMax == 0.004 && b.Untouched();
                     }});
        v.push_back({"generalproperties", "Korvex General Properties", Pages::All, [](Workbench&, auto&) {
                         // The code generation page shows the targets file in a field of
                         // fixed width, and the default one lies in the build tree: the
                         // profile names the same file through a short link.
                         const std::filesystem::path targets = CCodeGenerator::DefaultTargetsFile();
                         // An empty path means there is no default targets file; the profile is
                         // then left alone and the page shows what it finds.
                         if (!targets.empty()) {
                             const std::string shortTargets =
                                 gallery::ShortLink("kvxcc", targets.parent_path().string()) + "/targets.ini";
                             platform::WriteProfileString("tools\\code generation", "targetDescriptionFile",
                                                          shortTargets.c_str());
                         }
                         // The processing page shows the auto-recovery file, which lies in
                         // the test's own state folder: named through a short link too.
                         const char* state = std::getenv("XDG_STATE_HOME");
                         // The value is copied before setenv runs, as changing the environment may
                         // make the pointer from getenv invalid. The copy is also what the
                         // variable is set back to at the end.
                         const std::string keptState = state ? state : "";
                         if (state) ::setenv("XDG_STATE_HOME", gallery::ShortLink("kvxst", keptState).c_str(), 1);
                         // Read only after the short path has been written, so that this entry's
                         // own change is part of the text compared with.
                         const std::string before = ProfileText();
                         // The operands run from left to right: the profile is read the second
                         // time only after the dialog has returned 0.
                         const bool unchanged = GeneralPropertiesDialog(0) == 0 && ProfileText() == before;
                         // This write comes after the comparison is done, since it concerns the
                         // very file that was compared.
                         platform::WriteProfileString("tools\\code generation", "targetDescriptionFile", nullptr);
                         // The environment belongs to the whole process, so the tests that follow
                         // need the old folder back.
                         if (state) ::setenv("XDG_STATE_HOME", keptState.c_str(), 1);
                         return unchanged;
                     }});
        v.push_back({"breakpoints", "BreakPoints", Pages::Shown, [](Workbench& b, auto&) {
                         CBreakPointsDialog dialog(&b.M());
                         return CancelledModal(dialog) && b.Untouched();
                     }});
        v.push_back({"condition", "BreakPoint Condition Dialog", Pages::Shown, [](Workbench& b, auto&) {
                         // A break point of its own that is never appended to the model. The
                         // dialog works on it by address, so its fields, and not the model's list,
                         // show whether Escape left it alone.
                         BreakPoint point(&b.M());
                         point.SetBreakVariableName("tank\\level");
                         point.SetCompareVariableName("pump\\flow");
                         point.kind = BreakPoint::GreaterEqual;
                         CConditionDialog dialog(&b.M(), &point);
                         return CancelledModal(dialog) && point.kind == BreakPoint::GreaterEqual &&
                                point.GetBreakVariableName() == "tank\\level";
                     }});
        v.push_back({"parinits", "Parameter/Initial Values Editor", Pages::Shown, [](Workbench& b, auto&) {
                         std::string chosen;
                         double* cell = nullptr;
                         int rows = 0, columns = 0;
                         // The function returns 0 for a cancel. The result is tested before
                         // Untouched is asked, so the model is looked at after the dialog has
                         // gone.
                         return b.M().ChooseParsInitsOnName("tank\\area", chosen, &cell, &rows, &columns) == 0 &&
                                b.Untouched();
                     }});
        v.push_back({"variablechooser", "Variable Chooser", Pages::Shown, [](Workbench& b, auto&) {
                         const char* chosen = PopupVariablesDialog(b.model, "tank\\level");
                         // Both a null pointer and an empty text count as nothing chosen; the
                         // pointer is tested first, so a null one is never read.
                         return (!chosen || !*chosen) && b.Untouched();
                     }});
        v.push_back({"modelchooser", "Model Chooser", Pages::Shown, [](Workbench& b, auto&) {
                         const char* chosen = ChooseModelName(b.model, "tank");
                         return (!chosen || !*chosen) && b.Untouched();
                     }});
        v.push_back({"getname", "Get Name", Pages::Shown, [](Workbench&, auto&) {
                         CGetNameDialog dialog;
                         dialog.label = "Name of the new run:";
                         dialog.name = "run 1";
                         return CancelledModal(dialog) && dialog.name == "run 1";
                     }});
        v.push_back({"question", "Korvex Question", Pages::Shown, [](Workbench&, auto&) {
                         CYesNoToAllDialog dialog;
                         dialog.caption = "Korvex Question";
                         dialog.message = "The file tank.kv exists. Overwrite it?";
                         // This dialog answers with results of its own, so the comparison is with
                         // its Cancel and not with IDCANCEL, which CancelledModal expects.
                         return dialog.DoModal() == CYesNoToAllDialog::Cancel;
                     }});
        v.push_back({"copyattributes", "Copy Variables Attributes", Pages::Shown, [](Workbench&, auto&) {
                         const std::string before = ProfileText();
                         CCopyVariablesAttributes dialog;
                         return CancelledModal(dialog) && ProfileText() == before;
                     }});
        v.push_back({"exportexperiment", "Export Experiment", Pages::Shown, [](Workbench&, auto&) {
                         CExportExperimentDialog dialog;
                         return CancelledModal(dialog);
                     }});
        v.push_back({"sample", "Sample/Frequency", Pages::Shown, [](Workbench&, auto&) {
                         CSampleDialog dialog;
                         const double before = dialog.sampleTime;
                         return CancelledModal(dialog) && dialog.sampleTime == before;
                     }});
        v.push_back({"resample", "Resample Properties", Pages::Shown, [](Workbench&, auto&) {
                         CResampleDialog dialog;
                         // The limits equal the chosen times, so the dialog opens with the widest
                         // span it may offer, 2 to 9.5.
                         dialog.earliestStart = dialog.startTime = 2;
                         dialog.latestFinish = dialog.finishTime = 9.5;
                         return CancelledModal(dialog) && dialog.startTime == 2 && dialog.finishTime == 9.5;
                     }});
        v.push_back({"matrixeditor", "Matrix Editor", Pages::Shown, [](Workbench&, auto&) {
                         double cells[6] = {1, 2.5, -3, 1e-7, 0.3333333333333, 42};
                         CMatrixEditor dialog;
                         // SetValues receives a bare pointer without a length, so the size has to
                         // be set first and must match the array: 2 by 3 for six cells. The cells
                         // mix a negative, a very small and a long number to show how they fit
                         // their fields.
                         dialog.SetSize(2, 3);
                         dialog.SetValues(cells);
                         return CancelledModal(dialog) && cells[1] == 2.5 && cells[5] == 42;
                     }});
        v.push_back({"matrixviewer", "Matrix Viewer", Pages::Shown, [](Workbench&, auto&) {
                         double cells[3] = {1, 0, 1};
                         CMatrixEditor dialog;
                         dialog.SetSize(3, 1);
                         dialog.SetType(CMatrixEditor::Boolean);
                         dialog.SetViewer();
                         dialog.SetValues(cells);
                         // The viewer's one button is "Close": Escape closes it as well.
                         const int result = dialog.DoModal();
                         return (result == ui::IDCANCEL || result == ui::IDOK) && cells[1] == 0;
                     }});
        v.push_back({"progress", "Progress", Pages::Shown,
                     [](Workbench&, const std::function<void()>& lookedAt) {
                         CProgressCancelDialog dialog;
                         if (!dialog.Create()) return false;
                         dialog.SetPos(40);
                         // Blocks until the person has finished, while the loop inside it draws
                         // the window. The dialog must therefore stay alive across this call.
                         lookedAt();
                         dialog.DestroyWindow();
                         UntilGone("Progress");
                         // The window is gone by now but the dialog object is not, so its flag can
                         // still be read: nobody pressed Cancel.
                         return dialog.cancel == 0;
                     },
                     false});
        v.push_back({"pack", "Korvex Pack", Pages::Shown, [](Workbench&, auto&) {
                         CPackDialog dialog;
                         dialog.archiveName = "plant.kvz";
                         dialog.AddFile("plant.kv", "the model");
                         dialog.AddFile("plant.exp", "its experiment");
                         return CancelledModal(dialog) && dialog.archiveName == "plant.kvz";
                     }});
        v.push_back({"unpack", "Korvex Unpack", Pages::Shown, [](Workbench&, auto&) {
                         CUnpackDialog dialog;
                         dialog.archiveName = "plant.kvz";
                         dialog.folder = "models";
                         return CancelledModal(dialog) && dialog.mode == 0;
                     }});
        v.push_back({"clientsetup", "Client Setup", Pages::Shown, [](Workbench&, auto&) {
                         CClientSetupDlg dialog;
                         dialog.name = "plant";
                         dialog.channel = 5000;
                         // The server is not set above; "localhost" is what the dialog starts
                         // with, and a cancel has to leave it so.
                         return CancelledModal(dialog) && dialog.server == "localhost";
                     }});
        v.push_back({"avisettings", "AVI file options", Pages::Shown, [](Workbench&, auto&) {
                         CAVISettingDialog dialog;
                         dialog.duration = 10;
                         dialog.currentWidth = 640;
                         dialog.currentHeight = 480;
                         // The frame rate is likewise the dialog's own starting value, as only the
                         // duration and the size are given here.
                         return CancelledModal(dialog) && dialog.frameRate == 20;
                     }});
        v.push_back({"avicompression", "Video Compression", Pages::Shown, [](Workbench&, auto&) {
                         CAviCompressionDialog dialog;
                         return CancelledModal(dialog);
                     }});
        v.push_back({"numvalues", "Numerical Values", Pages::Shown,
                     [](Workbench&, const std::function<void()>& lookedAt) {
                         PlotManager manager;
                         auto* graph = static_cast<GraphPlot*>(manager.CreateGraphPlot());
                         platform::WindowDesc desc;
                         desc.className = "PlotWindow";
                         desc.rect = {0, 0, 640, 480};
                         // The window is there only to carry the plot, so its procedure answers
                         // all messages with 0.
                         desc.proc = [](platform::Message&) -> platform::LRESULT { return 0; };
                         const platform::HWND window = platform::CreateWindow(desc);
                         graph->SetWindowHandle(window);
                         graph->SetBounds(0, 0, 640, 480);
                         std::vector<double> t, rising, falling;
                         // Eleven points from 0 to 10: one curve rises from 0 to 5 while the other
                         // falls from 10 to 0. They cross between the points 6 (3 and 4) and 7
                         // (3.5 and 3), so the plot has two curves that are easy to tell apart.
                         for (int i = 0; i <= 10; ++i) {
                             t.push_back(i);
                             rising.push_back(i * 0.5);
                             falling.push_back(10 - i);
                         }
                         plottest::RecordRun(manager, "time", "tank\\level", t, rising);
                         plottest::RecordRun(manager, "time", "pump\\flow", t, falling);
                         // The curves find their data by variable name, so these names must be the
                         // ones recorded above.
                         for (const char* y : {"tank\\level", "pump\\flow"}) {
                             const int id = graph->AddCurve();
                             graph->SetXVariable(id, "time", nullptr);
                             graph->SetYVariable(id, y, nullptr);
                         }
                         graph->AutoScale();
                         bool shown = false;
                         {
                             auto dc = draw::GetDC(window);
                             graph->Draw(*dc, nullptr, 1);
                             // The view is owned inside this inner block. It is destroyed at the
                             // closing brace, before UntilGone waits for its window and before the
                             // plot's window is destroyed.
                             std::unique_ptr<NumericalValuesView> view = CreateNumValuesDialog(graph, window);
                             if (view) {
                                 // The cast is not checked at run time: it relies on
                                 // CreateNumValuesDialog returning a CNumValuesDlg.
                                 auto& dialog = static_cast<CNumValuesDlg&>(*view);
                                 dialog.Show();
                                 draw::Point p;
                                 // Without a point at this place the dialog is still shown and
                                 // pictured, only with no values filled in.
                                 if (graph->GetCurvePoint(0, 0, 4, p)) dialog.ShowValuesAt(*dc, p);
                                 shown = true;
                                 lookedAt();
                             }
                             draw::ReleaseDC(window, dc);
                         }
                         UntilGone("Numerical Values");
                         platform::DestroyWindow(window);
                         return shown;
                     },
                     false});
        v.push_back({"animationplayback", "Korvex Animation Control", Pages::Shown,
                     [](Workbench& b, const std::function<void()>& lookedAt) {
                         auto dialog = std::make_unique<CAnimationPlaybackDialog>(&b.M());
                         if (!dialog->Create()) return false;
                         lookedAt();
                         dialog->DestroyWindow();
                         // The object is destroyed before the wait, so the loop in UntilGone turns
                         // with only the desktop's side of the window left to take down.
                         dialog.reset();
                         UntilGone("Korvex Animation Control");
                         return b.Untouched();
                     },
                     false});
        v.push_back({"ccodegeneration", "C-Code Generation", Pages::Shown, [](Workbench&, auto&) {
                         // The process id in the name keeps two runs of the tests at the same time
                         // out of each other's folder.
                         const std::string folder = ::testing::TempDir() + "gallery_ccode_" + std::to_string(::getpid());
                         std::filesystem::create_directories(folder);
                         // The stream is a temporary, so it is flushed and closed at the end of
                         // this statement and the file is complete when LoadTargetsFile reads it.
                         // The two targets differ on purpose: one has a description and a
                         // directory, the other switches the submodel selection off.
                         std::ofstream(folder + "/targets.ini")
                             << "[targets]\nEmbedded\nPlain\n"
                                "[Embedded]\ndescription = For the board\ntargetDirectory = %BASE%/board\n"
                                "[Plain]\nSubmodelSelection = false\n";
                         CCodeGenerator generator;
                         generator.SetErrorSink([](const std::string&) {});
                         // The result is kept instead of returned at once, so that the folder is
                         // removed below even if loading failed.
                         const bool loaded = generator.LoadTargetsFile(folder + "/targets.ini") == 1;
                         // A short base, so the converted name fits its label whatever the
                         // temporary folder's length (the dialog only shows it).
                         generator.SetToken("BASE", "/srv/kvx");
                         // With this token the directory %BASE%/board of the first target reads
                         // /srv/kvx/board in the dialog.
                         const std::string before = ProfileText();
                         CCodeGenerationDialog dialog(nullptr, generator);
                         const bool cancelled = CancelledModal(dialog);
                         std::filesystem::remove_all(folder);
                         return loaded && cancelled && ProfileText() == before;
                     }});
        v.push_back({"exportdata", "Export and Import Variables", Pages::Shown, [](Workbench& b, auto&) {
                         DataFileManager& files = *b.M().GetDataFiles();
                         // A copy, since the dialog works on files itself and a reference would
                         // follow any change it made.
                         const std::string name = files.writeFileName;
                         CExportDataDialog dialog(b.M(), files);
                         return CancelledModal(dialog) && files.writeFileName == name && b.Untouched();
                     },
                     true, {CExportDataDialog::kTabId}});
        // The linear system editors, modeless, on a model of their own.
        struct Editor {
            const char* name;
            const char* caption;
            std::function<std::unique_ptr<ui::CDialog>(LinearSystemModel&)> make;
        };
        // As with the methods above, only the first element names its type, and the entries must
        // copy what they need out of e.
        for (const Editor& e :
             {Editor{"statespace", "ABCD Editor",
                     [](LinearSystemModel& m) {
                         auto editor = std::make_unique<CABCDEditorDialog>(m);
                         // An entry is rows, columns and cells. The sizes have to fit together:
                         // two states, one input and one output make the four matrices 2 by 2, 2
                         // by 1, 1 by 2 and 1 by 1.
                         editortexts::Matrix start[4] = {{2, 2, {0, 1, -2, -0.5}}, {2, 1, {0, 1}}, {1, 2, {1, 0}},
                                                         {1, 1, {0}}};
                         editor->Setup(start, false, false, 0.1);
                         return std::unique_ptr<ui::CDialog>(std::move(editor));
                     }},
              {"transferfunction", "Transfer Function Editor",
               [](LinearSystemModel& m) {
                   auto editor = std::make_unique<CTransferFunctionEditorDialog>(m);
                   editor->Setup({1, 2}, {1, 3, 4}, false, false, -1);
                   return std::unique_ptr<ui::CDialog>(std::move(editor));
               }},
              {"zerospoles", "Zeros/Poles Editor", [](LinearSystemModel& m) {
                   auto editor = std::make_unique<CZerosPolesEditorDialog>(m);
                   // The second list holds the pair -1 + 2i and -1 - 2i beside the real -3.
                   // Complex roots come as conjugates, because only then does the polynomial have
                   // real coefficients.
                   editor->Setup({{-0.5, 0}}, {{-1, 2}, {-1, -2}, {-3, 0}}, 1.0, 1.0, false, false, 0.1);
                   return std::unique_ptr<ui::CDialog>(std::move(editor));
               }}}) {
            v.push_back({e.name, e.caption, Pages::Shown,
                         [make = e.make, caption = std::string(e.caption)](Workbench&,
                                                                           const std::function<void()>& lookedAt) {
                             const int model = CreateLinearSystemModel();
                             LinearSystemModel& m = *LinearSystemModelFromIndex(model);
                             // The order is read before the editor exists and again after it has
                             // gone. The set-up gives the editor a system of its own to show, and
                             // closing it must not hand that system to the model.
                             const int order = m.GetOrder(0);
                             std::unique_ptr<ui::CDialog> editor = make(m);
                             const bool created = editor->Create();
                             // If the window could not be made, nobody is waited for here, but the
                             // editor and the model are still cleaned up below.
                             if (created) lookedAt();
                             editor->DestroyWindow();
                             // The editor was made on m, so it has to go before ClearModel ends
                             // the model.
                             editor.reset();
                             UntilGone(caption);
                             // Worked out before ClearModel, after which m may no longer be used.
                             const bool unchanged = m.GetOrder(0) == order;
                             ClearModel(model);
                             return created && unchanged;
                         },
                         false});
        }
        // A multiple run's results: y = c k swept over k and c.
        struct Sweep {
            const char* name;
            const char* caption;
            int runType;
            void (*open)(CMultipleRun*);
        };
        for (const Sweep& sweep : {Sweep{"multirunresults", "Multiple Run Results", SweepRun,
                                         RunMultipleRunResultsDialog},
                                   {"multirunanalysis", "Multiple Run Results Analysis", ToleranceVarianceRun,
                                    RunMulrunAnalysisDialog},
                                   {"multirunsensitivity", "Multiple Run Sensitivity Analysis Result", SensitivityRun,
                                    RunMulrunAnalysisDialog}}) {
            // The whole struct is copied into the lambda. Its name and caption are pointers to
            // string literals, which live as long as the program, so the copy stays valid.
            v.push_back({sweep.name, sweep.caption, Pages::Shown, [sweep](Workbench&, auto&) {
                             ChooserHost host;
                             // Host and run point to each other, and both live on this stack
                             // frame. The host is declared first, so it outlives the run that
                             // refers to it.
                             CMultipleRun run{&host};
                             host.run = &run;
                             host.Add("k", 2.0);
                             host.Add("c", 1.5);
                             host.Add("y", 0.0, false)->unitName = "N";
                             // Stands in for a simulation: y is the product of the cells as the
                             // run has set them. The starting values give 1.5 times 2, that is 3,
                             // and over the ranges below y lies between 1 and 9.
                             host.model = [](FakeMultipleRunHost& h, double) {
                                 h.Cell("y") = h.Cell("c") * h.Cell("k");
                             };
                             for (const char* name : {"k", "c"}) {
                                 int r = 0, c = 0;
                                 Variable* variable = host.FindParameter(name, r, c);
                                 run.settings->parameters.push_back(
                                     std::make_unique<CMultipleRunParameter>(variable, name, 0, 0));
                                 // A range and a percentage are both set because the same set-up
                                 // serves a sweep, a tolerance run and a sensitivity run.
                                 run.settings->parameters.back()->SetRange(1, 3);
                                 run.settings->parameters.back()->SetPercentage(10);
                             }
                             run.settings->Steps = 2;
                             run.settings->JoinParameterVariation = 0;
                             run.settings->runType = sweep.runType;
                             run.settings->SetResultVariable("y");
                             // Without results there is nothing to open a dialog on, so the entry
                             // fails here; the person then reports that no window was shown.
                             if (run.Run() != 1) return false;
                             // A full copy, compared number by number after the dialog. The dialog
                             // functions return nothing, so the results are the one thing that can
                             // tell of a change.
                             const std::vector<double> results = run.results;
                             sweep.open(&run);
                             return run.results == results;
                         }});
        }
        return v;
    }();
    return all;
}

// Gives every entry an empty profile and no simulators left from the test before. The Workbench is
// not made here but in the test's body, so it is destroyed before TearDown runs.
class DesktopGallery : public desktop::Fixture, public ::testing::WithParamInterface<Shown> {
protected:
    void SetUp() override
    {
        // Ends the set-up when the desktop did not start, since nothing after it makes sense
        // without one.
        ASSERT_NO_FATAL_FAILURE(desktop::Fixture::SetUp());
        // ProfileText builds this same path by itself, so the two must be changed together.
        profile_ = ::testing::TempDir() + "gallery_profile_" + std::to_string(::getpid()) + ".ini";
        // All tests of this process share the name, so a file left by a test that broke off would
        // otherwise be read as this one's profile.
        std::remove(profile_.c_str());
        ::setenv("KORVEX_PROFILE", profile_.c_str(), 1);
        // The methods go before the simulators, in the same order as in the Workbench's
        // destructor.
        ClearAllIntegrationMethods();
        ClearAllSimulators();
    }
    void TearDown() override
    {
        ::unsetenv("KORVEX_PROFILE");
        std::remove(profile_.c_str());
    }
    std::string profile_;
};

// The person: waits for the dialog, pictures the pages asked for (bringing
// each to the front by its tab), then presses Escape on a modal dialog.
void LookAt(const Shown& s)
{
    // LookThrough pictures the tabs and closes the window as well, which is why its closed flag is
    // checked and nothing is left to do here.
    if (!s.tabs.empty()) {
        EXPECT_TRUE(desktop::LookThrough(s.caption, s.name, s.tabs).closed) << s.caption;
        return;
    }
    const unsigned long window = desktop::WaitForWindow(s.caption);
    // A failed ASSERT leaves only this function. The person's thread goes on and still sets
    // looked, so a modeless entry is not left waiting.
    ASSERT_NE(window, 0u) << s.caption << " was not shown";
    // Pages::Shown is also used for dialogs that are no sheets, so they are not asked for a page
    // count.
    const int count = s.pages == Pages::Shown ? 0 : PageCount(s.caption);
    if (s.pages != Pages::Shown) {
        EXPECT_GT(count, 0) << s.caption << " is not a sheet";
    }
    if (s.pages == Pages::All) {
        for (int i = 0; i < count; ++i) {
            // Page 0 is not clicked: the sheet has to open on it, and the check below finds out if
            // it does not.
            if (i > 0) {
                EXPECT_TRUE(ClickTab(s.caption, i)) << "page " << i;
            }
            EXPECT_EQ(ActivePage(s.caption), i);
            // The page number is added to the picture's name, as in runproperties_0 and
            // runproperties_1, so the pages do not overwrite one another.
            desktop::PicturesInPlace(s.caption, s.name + "_" + std::to_string(i));
        }
    } else {
        // A sheet with a single page already shows its last one, so no tab is clicked.
        if (s.pages == Pages::Last && count > 1) {
            EXPECT_TRUE(ClickTab(s.caption, count - 1));
            EXPECT_EQ(ActivePage(s.caption), count - 1);
        }
        desktop::PicturesInPlace(s.caption, s.name);
    }
}

// Two threads share the work: this one opens the dialog and turns its loop, the other plays the
// person. For a modal dialog it is the person's Escape that lets open return; for a modeless one
// it is the flag looked.
TEST_P(DesktopGallery, LooksAsHeadlessAndEscapeChangesNothing)
{
    const Shown& s = GetParam();
    Workbench bench;
    // Atomic, because the person's thread sets it while this thread's loop reads it. It is
    // declared before the person, who holds a reference to it.
    std::atomic<bool> looked{false};
    desktop::Person person([&] {
        LookAt(s);
        if (s.modal) {
            // The window is looked up again before each key, so once it has closed no further
            // Escape is sent to whatever lies behind it. A key that got lost is made good by up to
            // two more.
            for (int i = 0; i < 3 && desktop::WindowId(s.caption); ++i) {
                desktop::Key("Escape", desktop::WindowId(s.caption));
                desktop::WaitUntilGone(s.caption, 30);
            }
        }
        // Set however the look went, also when the window never came up; otherwise the loop of a
        // modeless entry would never end.
        looked = true;
    });
    const bool unchanged = s.open(bench, [&looked] {
        // A modeless dialog is drawn by this thread's loop while the person
        // looks.
        while (!looked) {
            // Does not block, so looked is read again soon after the person has set it even if no
            // event arrives.
            g_main_context_iteration(nullptr, FALSE);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    });
    // The person's thread uses looked and s by reference, so it has to end before this function
    // does, and before the checks below look for a window it may still be closing.
    person.Join();
    EXPECT_TRUE(unchanged) << s.caption;
    // Two sides are checked: the desktop must have no window with this caption, and the library
    // must no longer list the dialog as open.
    EXPECT_EQ(desktop::WindowId(s.caption), 0u) << s.caption << " is still shown";
    EXPECT_EQ(ui::FindDialog(s.caption), nullptr) << s.caption << " is still open";
}

INSTANTIATE_TEST_SUITE_P(Dialogs, DesktopGallery, ::testing::ValuesIn(Gallery()),
                         [](const ::testing::TestParamInfo<Shown>& info) { return info.param.name; });

}  // namespace
