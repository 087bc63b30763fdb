// Model: the editable variable trees its dialogs show, built under the idle
// lock from the variable lists and the favourites and probe lists.

#include "platform/simulationlock.h"
#include "simulator/app/simulatorapp.h"
#include "simulator/dialogs/variabletree.h"
#include "simulator/model/model.h"
#include "simulator/plots/plotmanager.h"
#include "simulator/plots/variabledata.h"

// The flags pick the lists: (1, 0) gives the variables alone, (1, 1) adds the parameter lists, and
// (0, 1) and (0, 0) both give the parameter lists alone. Null means the idle lock was not
// obtained.
std::unique_ptr<TModel> Model::BuildVariableTree(int withVariables, int withParameters)
{
    platform::SingleLock lock(GlobalSimulationMutex());
    if (!TryLockIdle(lock)) return nullptr;
    auto root = std::make_unique<TModel>(name, hierarchySeparator, nullptr, ModelTreeKind);
    auto insert = [&root, this](ListId id) {
        for (Variable* v : lists[id]) root->InsertVariable(v);
    };
    if (withVariables) {
        for (ListId id : {PlainVariables, ImportVariables, ExportVariables, States, Rates, DependentStates,
                          DependentRates, AlgLoopIn, AlgLoopOut, ConstraintIn, ConstraintOut})
            insert(id);
    }
    if (!withVariables || withParameters) {
        for (ListId id : {Parameters, InitialValues, Constants}) insert(id);
    }
    root->SetWithParameters(withParameters);
    return root;
}

std::unique_ptr<TModel> Model::BuildSelectionTree(const std::vector<Variable*>& list, const char* rootName, int kind)
{
    platform::SingleLock lock(GlobalSimulationMutex());
    // The list is looked at only once the lock is held, since AddToSelectionLocked changes these
    // lists under the same mutex. A busy lock and an empty list give the same null.
    if (!TryLockIdle(lock) || list.empty()) return nullptr;
    auto root = std::make_unique<TModel>(rootName, hierarchySeparator, nullptr, kind);
    for (Variable* v : list) root->InsertVariable(v);
    // Every record of the list is shown, parameters among them.
    root->SetWithParameters(1);
    return root;
}

std::unique_ptr<TModel> Model::BuildFavoritesTree()
{
    return BuildSelectionTree(favorites, "favorites", FavoritesTreeKind);
}

std::unique_ptr<TModel> Model::BuildInputProbesTree()
{
    return BuildSelectionTree(inputProbes, "input probes", InputProbesTreeKind);
}

std::unique_ptr<TModel> Model::BuildOutputProbesTree()
{
    return BuildSelectionTree(outputProbes, "output probes", OutputProbesTreeKind);
}

void Model::AddVariableToTree(TModel* root, Variable* variable)
{
    if (root && variable) root->InsertVariable(variable);
}

// The flags count only while the slot is empty: a tree already there is reused with refreshed
// values, whatever the flags ask for. A failed build leaves the slot null, so the next call tries
// again.
std::shared_ptr<TModel> Model::PrepareTree(std::shared_ptr<TModel>& tree, int withVariables, int withParameters)
{
    if (tree) {
        tree->ClearTreeItems();
        tree->RefreshValues();
        return tree;
    }
    tree = BuildVariableTree(withVariables, withParameters);
    return tree;
}

// Drops only the model's own hold: a tree that PrepareTree handed out lives on until its last
// holder lets go.
void Model::DeleteVariableTrees()
{
    variableTree.reset();
    parameterTree.reset();
}

void Model::ApplyUnitChangesToRecordedData()
{
    PlotManager* m = boundPlotManager.Get();
    bool rescaled = false;
    if (m) {
        VariableDataList& data = m->GetVariableDataList();
        for (int i = 0; i < data.GetSize(); ++i) {
            VariableData* d = data.GetAt(i);
            int row = 0, column = 0;
            const Variable* v = d ? FindVariable(d->GetName(), row, column, 1) : nullptr;
            // A factor of 1.0 is passed over as well, so that it does not set off the AutoScale
            // below.
            if (!v || !v->displayUnitChanged || v->rescaleFactor == 1.0) continue;
            d->Scale(v->rescaleFactor);
            rescaled = true;
        }
    }
    // Cleared after the loop, not inside it: several elements of one variable can be recorded
    // separately, and each record needs the factor. A flag left set would scale the same data
    // again on the next call.
    for (ListId id : {PlainVariables, States, Rates, DependentStates, DependentRates, AlgLoopIn, AlgLoopOut,
                      ConstraintIn, ConstraintOut, ImportVariables})
        for (Variable* v : lists[id]) v->displayUnitChanged = 0;
    BindRecordedData();
    if (!m) return;
    if (rescaled) m->AutoScale();
    m->Redraw();
}
