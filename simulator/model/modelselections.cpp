// Model: favourites and probes added from a known variable (the variable
// dialogs) and removed by name, under the idle lock like every declaration.

#include "platform/simulationlock.h"
#include "simulator/app/simulatorapp.h"
#include "simulator/model/model.h"
#include "simulator/model/variable.h"

void Model::AddToSelectionLocked(std::vector<Variable*>& list, Variable* v, const char* n, int row, int col,
                                 std::vector<Variable*>* added)
{
    if (!v || !n) return;
    platform::SingleLock lock(GlobalSimulationMutex());
    if (!TryLockIdle(lock)) return;
    const std::size_t before = list.size();
    AddToSelection(list, v, n, row, col);
    // A suffix may name an element the variable does not have: such an
    // entry would point past the variable's cells.
    std::size_t kept = before;
    for (std::size_t i = before; i < list.size(); ++i) {
        Variable* e = list[i];
        if (e->elementRow < 0 || e->elementCol < 0 || e->elementRow >= v->rows || e->elementCol >= v->cols) {
            delete e;
            continue;
        }
        e->SetIndex(static_cast<int>(kept));
        list[kept++] = e;
        if (added) added->push_back(e);
    }
    list.resize(kept);
}

void Model::AddToFavorites(Variable* v, const char* n, int row, int col, std::vector<Variable*>* added)
{
    AddToSelectionLocked(favorites, v, n, row, col, added);
}

void Model::AddToInputProbes(Variable* v, const char* n, int row, int col, std::vector<Variable*>* added)
{
    AddToSelectionLocked(inputProbes, v, n, row, col, added);
}

void Model::AddToOutputProbes(Variable* v, const char* n, int row, int col, std::vector<Variable*>* added)
{
    AddToSelectionLocked(outputProbes, v, n, row, col, added);
}

void Model::RemoveFromInputProbes(const char* n) { RemoveFromSelection(inputProbes, n); }

void Model::RemoveFromOutputProbes(const char* n) { RemoveFromSelection(outputProbes, n); }
