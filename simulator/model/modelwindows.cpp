// The model's modeless windows and the notices it gives about changed
// values.

#include "platform/simulationlock.h"
#include "simulator/app/simulatorapp.h"
#include "simulator/dialogs/animationplaybackdialog.h"
#include "simulator/dialogs/d3dplotdialog.h"
#include "simulator/model/model.h"
#include "simulator/model/modeleditor.h"
#include "simulator/model/runproperties.h"
#include "simulator/plots/plotpropertiessheet.h"

namespace {

// Takes the owning pointer by reference so that the model's member is null afterwards. Close comes
// first because it needs the editor still alive; an empty pointer is left as it is.
void CloseEditor(std::unique_ptr<ModelEditor>& editor)
{
    if (!editor) return;
    editor->Close();
    editor.reset();
}

void Refresh(ModelEditor* editor, int viaMessage)
{
    if (!editor) return;
    const platform::HWND window = editor->GetWindow();
    // A hidden or destroyed window is skipped, so its values stay as they were until a later
    // refresh.
    if (!platform::IsWindow(window) || !platform::IsWindowVisible(window)) return;
    // SendMessage returns once the window has handled the message; the direct call runs at once on
    // the caller's thread.
    if (viaMessage)
        platform::SendMessage(window, RefreshValuesMessage, 0, 0);
    else
        editor->RefreshValues();
}

}  // namespace

void Model::SetParameterEditor(std::unique_ptr<ModelEditor> editor)
{
    // Without this, the assignment below would destroy the old editor without closing it. Passing
    // null just closes the current one.
    CloseEditor(parameterEditor);
    parameterEditor = std::move(editor);
}

void Model::SetVariableWindow(std::unique_ptr<ModelEditor> editor)
{
    CloseEditor(variableWindow);
    variableWindow = std::move(editor);
}

void Model::RefreshEditors(int viaMessage)
{
    Refresh(parameterEditor.get(), viaMessage);
    Refresh(variableWindow.get(), viaMessage);
}

void Model::CloseModelWindows()
{
    CloseD3DPlotDialog(*this, nullptr);
    CloseAnimationPlaybackDialog(*this);
    CloseEditor(parameterEditor);
    CloseEditor(variableWindow);
    DeleteVariableTrees();
    // One property sheet serves every model; only this model's one closes.
    const CPlotPropertiesSheet* sheet = OpenPlotProperties();
    // The test for a negative index keeps a sheet without a model from matching a model that is
    // not in the table, as -1 would equal -1.
    if (sheet && sheet->ModelIndex() >= 0 && sheet->ModelIndex() == ModelTableIndexOf(this)) ClosePlotProperties();
}

void Model::NotifyValuesChanged()
{
    // Posted, not sent, so the caller does not wait for the window.
    if (valuesChangedWindow && platform::IsWindow(valuesChangedWindow))
        platform::PostMessage(valuesChangedWindow, ModelValuesChangedMessage, 0, 0);
}

void Model::MarkExperimentChanged()
{
    experimentChanged = 1;
    if (!keepRunStateOnChange) runState = RunIdle;
}

void Model::SimSpecsDialog()
{
    platform::SingleLock lock(GlobalSimulationMutex());
    if (!LockIdleOrReport(lock)) return;
    // The lock stays held while the sheet is shown, and only a nonzero answer marks the experiment
    // as changed.
    if (ShowRunPropertiesSheet(simulator, &endless, ModelIndexOfSimulator(simulator))) MarkExperimentChanged();
}
