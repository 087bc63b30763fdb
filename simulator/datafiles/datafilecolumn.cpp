#include "simulator/datafiles/datafilecolumn.h"

#include <cmath>

#include "simulator/model/model.h"

DataFileColumn::DataFileColumn(const std::string& n, Model* m, bool out) : name(n), model(m), output(out) {}

DataFileColumn::~DataFileColumn()
{
    if (ownVariable && removeOnDelete && model && OwnVariableInModel()) model->RemoveVariable(name.c_str());
}

bool DataFileColumn::OwnVariableInModel() const
{
    for (const Variable* v : model->GetList(Model::PlainVariables))
        if (v->GetStorage() == &ownCell) return true;
    return false;
}

int DataFileColumn::Bind()
{
    cell = nullptr;
    factor = 1.0;
    if (!model) return 0;
    // A name the look-up cannot resolve (an element past a variable's end,
    // say) would otherwise get a second own variable at every binding, and
    // only the first would go with the column, the others keeping its cell.
    if (ownVariable && OwnVariableInModel()) {
        cell = &ownCell;
        return 1;
    }
    ownVariable = false;
    int row = 0, column = 0;
    if (Variable* v = model->FindVariable(name, row, column, 1)) factor = v->GetFactor();
    cell = model->FindStorage(name);
    if (!cell && !output) AddOwnVariable();
    return cell != nullptr;
}

void DataFileColumn::AddOwnVariable()
{
    double* storage =
        model->AddVariable(name.c_str(), 'V', 0, 0, &ownCell, "", "Automatically added data variable");
    if (storage == &ownCell) {
        ownVariable = true;
        cell = &ownCell;
        factor = 1.0;
    }
}

int DataFileColumn::BindRecordedRun()
{
    recorded = model ? model->GetRecordedRun(name) : nullptr;
    return recorded != nullptr;
}

void DataFileColumn::Unbind()
{
    if (cell != &ownCell) cell = nullptr;
    recorded = nullptr;
}

double DataFileColumn::CurrentValue() const { return cell ? *cell * factor : std::nan(""); }

int DataFileColumn::RecordedValue(int index, double& value) const
{
    if (!recorded || index < 0 || index >= recorded->GetSize()) return 0;
    value = (*recorded)[index];
    return 1;
}
