// Model: the variable and parameter dialogs it opens about itself, the
// modeless ones it keeps, and the routing of the front end's messages to
// them.
//
// The idle lock is held from building or refreshing a tree until a modal
// chooser has ended, so that no other thread clears the variables the tree
// points into meanwhile. The busy cursor shows while the tree is built and
// the dialog made (a modal one takes it away when the person's turn comes). The chooser also shares the tree, since closing
// the model's windows (as the General Properties sheet does, without the
// lock) drops the model's trees.

#include <memory>

#include "platform/simulationlock.h"
#include "platform/ui/dialog.h"
#include "platform/ui/uidefs.h"
#include "platform/ui/waitcursor.h"
#include "simulator/app/messagelog.h"
#include "simulator/app/simulatorapp.h"
#include "simulator/dialogs/animationplaybackdialog.h"
#include "simulator/dialogs/d3dplotdialog.h"
#include "simulator/dialogs/modelchoosedialog.h"
#include "simulator/dialogs/modeldlg.h"
#include "simulator/dialogs/parinitsdlg.h"
#include "simulator/dialogs/plotchoosedialog.h"
#include "simulator/model/model.h"
#include "simulator/model/modeleditor.h"
#include "simulator/model/tables.h"
#include "simulator/plots/plotpropertiessheet.h"
#include "simulator/plots/plottables.h"

namespace {

// A modeless dialog kept by the model as one of its editors.
template <class Dialog>
class DialogEditor final : public ModelEditor {
public:
    // Takes the dialog over, so the dialog object lives exactly as long as this editor.
    explicit DialogEditor(std::unique_ptr<Dialog> dialog) : dialog_(std::move(dialog)) {}
    // Dropping the editor is enough to take its window off the screen. Close tests HasWindow
    // first, so it may run a second time, or after the window has already gone, without harm.
    ~DialogEditor() override { Close(); }
    platform::HWND GetWindow() const override { return dialog_->GetSafeHwnd(); }
    void RefreshValues() override;
    void Close() override
    {
        if (dialog_->HasWindow()) dialog_->DestroyWindow();
    }

private:
    std::unique_ptr<Dialog> dialog_;
};

// The two dialogs refresh through differently named members, so each gets its own specialisation.
// There is no general body: using DialogEditor with a third dialog type needs another one here.
template <>
void DialogEditor<CModelDlg>::RefreshValues()
{
    dialog_->RefreshValues();
}

template <>
void DialogEditor<CParInitsDlg>::RefreshValues()
{
    dialog_->FillValues(1);
}

}  // namespace

// Runs the parameter editor as a modal chooser. A refused lock, a missing tree and a cancel all
// return 0 and leave the outputs untouched.
int Model::ChooseParsInitsOnName(const std::string& preset, std::string& chosen, double** cell, int* rows,
                                 int* columns)
{
    platform::SingleLock lock(GlobalSimulationMutex());
    if (!LockIdleOrReport(lock)) return 0;
    ui::CWaitCursor wait;
    // An open modeless editor works on a raw pointer to this same parameter tree, so it has to go
    // before PrepareTree builds or refreshes the tree.
    SetParameterEditor(nullptr);
    const std::shared_ptr<TModel> tree = PrepareTree(parameterTree, 0, 0);
    if (!tree) return 0;
    CParInitsDlg dialog(this, tree.get(), 1);
    dialog.SetInitialSelection(preset);
    if (dialog.DoModal() != ui::IDOK) return 0;
    chosen = dialog.chosenName;
    // Each output is optional: a null pointer just means the caller does not want that value.
    if (cell) *cell = dialog.chosenCell;
    if (rows) *rows = dialog.chosenRows;
    if (columns) *columns = dialog.chosenColumns;
    // OK counts as a change to the experiment whether or not a value was edited; a cancel has
    // returned before this point.
    MarkExperimentChanged();
    return 1;
}

// The modeless counterpart of ChooseParsInitsOnName: it returns as soon as the window is up, and
// the lock ends with the call while the dialog lives on in the model.
int Model::ShowParsInits(const std::string& preset)
{
    platform::SingleLock lock(GlobalSimulationMutex());
    if (!LockIdleOrReport(lock)) return 0;
    ui::CWaitCursor wait;
    SetParameterEditor(nullptr);
    // Unlike the modal chooser, the dialog gets no share in the tree. It relies on the model's
    // parameterTree, so the editor must be closed before that tree is dropped.
    TModel* tree = PrepareTree(parameterTree, 0, 0).get();
    if (!tree) return 0;
    auto dialog = std::make_unique<CParInitsDlg>(this, tree, 0);
    dialog->SetInitialSelection(preset);
    // If the window cannot be made, the unique_ptr deletes the dialog, and the model is left
    // without a parameter editor because the earlier one is already closed.
    if (!dialog->Create()) return 0;
    dialog->ShowWindow(true);
    SetParameterEditor(std::make_unique<DialogEditor<CParInitsDlg>>(std::move(dialog)));
    return 1;
}

// Shows the dialog of the variable window in choose mode. The caller's treeOption goes to
// PrepareTree, where the other users of the variable tree pass 0.
int Model::PopupVariablesDialog(const std::string& preset, std::string& chosen, double** cell, int* rows,
                                int* columns, int treeOption)
{
    platform::SingleLock lock(GlobalSimulationMutex());
    if (!LockIdleOrReport(lock)) return 0;
    ui::CWaitCursor wait;
    const std::shared_ptr<TModel> tree = PrepareTree(variableTree, 1, treeOption);
    if (!tree) return 0;
    CModelDlg dialog(this, tree.get());
    dialog.chooseMode = 1;
    dialog.SetInitialSelection(preset);
    if (dialog.DoModal() != ui::IDOK) return 0;
    chosen = dialog.chosenName;
    if (cell) *cell = dialog.chosenCell;
    if (rows) *rows = dialog.chosenRows;
    if (columns) *columns = dialog.chosenColumns;
    return 1;
}

int Model::ShowHierarchy(const std::string& preset)
{
    platform::SingleLock lock(GlobalSimulationMutex());
    if (!LockIdleOrReport(lock)) return 0;
    ui::CWaitCursor wait;
    // The earlier variable window goes first, since it points into the tree that PrepareTree is
    // about to work on. Calling this again therefore replaces the window instead of adding a
    // second one.
    SetVariableWindow(nullptr);
    TModel* tree = PrepareTree(variableTree, 1, 0).get();
    if (!tree) return 0;
    auto dialog = std::make_unique<CModelDlg>(this, tree);
    dialog->SetInitialSelection(preset);
    if (!dialog->Create()) return 0;
    dialog->ShowWindow(true);
    SetVariableWindow(std::make_unique<DialogEditor<CModelDlg>>(std::move(dialog)));
    return 1;
}

// Chooses from the same variable tree as the variable chooser; secondText only fills the dialog's
// description.
int Model::ChooseModelName(const std::string& preset, std::string& chosen, const std::string& secondText)
{
    platform::SingleLock lock(GlobalSimulationMutex());
    if (!LockIdleOrReport(lock)) return 0;
    ui::CWaitCursor wait;
    const std::shared_ptr<TModel> tree = PrepareTree(variableTree, 1, 0);
    if (!tree) return 0;
    CModelChooseDialog dialog(tree.get());
    dialog.SetInitialSelection(preset);
    dialog.description = secondText;
    if (dialog.DoModal() != ui::IDOK) return 0;
    chosen = dialog.GetChosenName();
    return 1;
}

// Asks only when there is a real choice: no plots gives null and a single plot is returned without
// a dialog.
Plot* Model::ChoosePlot()
{
    if (graphPlots.empty()) return nullptr;
    if (graphPlots.size() == 1) return GetGraphPlot(graphPlots[0]);
    CPlotChooseDialog dialog;
    dialog.SetModel(this);
    if (dialog.DoModal() != ui::IDOK) return nullptr;
    const int place = dialog.GetSelectedPlot();
    // The selection is a place in graphPlots, not a plot number. With three plots, 0 to 2 are
    // accepted, while -1 or 3 gives null.
    if (place < 0 || place >= static_cast<int>(graphPlots.size())) return nullptr;
    return GetGraphPlot(graphPlots[static_cast<std::size_t>(place)]);
}

void Model::ClosePlotPropertiesFor(int plot)
{
    const CPlotPropertiesSheet* sheet = OpenPlotProperties();
    // Plots are compared by address. The middle test matters when `plot` is unknown: a sheet
    // without a plot would otherwise match on null equal to null and be closed.
    if (sheet && sheet->GetPlot() && sheet->GetPlot() == GetGraphPlot(plot)) ClosePlotProperties();
}

int Model::CheckForDialogMessage(const platform::Message& message)
{
    // The handles are gathered before the message is offered to any window, so the loop touches no
    // editor or dialog object even if handling the message closes one. The first window to take
    // the message ends the search.
    std::vector<platform::HWND> windows;
    if (parameterEditor) windows.push_back(parameterEditor->GetWindow());
    if (const auto* animation = FindD3DPlotDialog(*this)) windows.push_back(animation->GetSafeHwnd());
    if (const auto* playback = FindAnimationPlaybackDialog(*this)) windows.push_back(playback->GetSafeHwnd());
    if (variableWindow) windows.push_back(variableWindow->GetWindow());
    const CPlotPropertiesSheet* sheet = OpenPlotProperties();
    // The test for a negative index keeps a sheet that belongs to no model from matching, whatever
    // the table lookup gives for this one.
    if (sheet && sheet->ModelIndex() >= 0 && sheet->ModelIndex() == ModelTableIndexOf(this))
        windows.push_back(sheet->GetSafeHwnd());
    for (platform::HWND window : windows)
        if (ui::IsDialogMessage(window, message)) return 1;
    return 0;
}

void Model::ResetRunStateUnlessBusy()
{
    // The state is read once, so both comparisons judge the same value. A run that is going on or
    // has been asked to stop keeps its state; any other state becomes idle.
    const int state = runState.load();
    if (state != RunRunning && state != RunStopRequested) runState = RunIdle;
}
