/*
 * Adapts the model's own chooser dialogs to the function types that other dialogs call. Each
 * function returns a lambda, or a set of them, that opens a chooser and passes on its answer. The
 * plot chooser also finds the model by its index and looks up the unit factor of the chosen
 * variable.
 */
#include "simulator/dialogs/variablechoosers.h"

#include "platform/simulationlock.h"
#include "simulator/app/simulatorapp.h"
#include "simulator/model/model.h"
#include "simulator/model/tables.h"
#include "simulator/model/variable.h"

VariableChooser RealPlotVariableChooser()
{
    return [](int model, const std::string& current, ChosenVariable& chosen) {
        Model* m = ModelFromIndex(model);
        if (!m) return false;
        std::string name;
        double* cell = nullptr;
        int rows = 0, columns = 0;
        // chosen is filled in only after this succeeds, so a cancelled choice leaves the caller's
        // record as it was.
        if (!m->PopupVariablesDialog(current, name, &cell, &rows, &columns, 0)) return false;
        chosen.name = name;
        chosen.cell = cell;
        chosen.rows = rows;
        chosen.columns = columns;
        // Stays 1 when the name cannot be found, so the plotted values are not scaled.
        chosen.unitFactor = 1.0;
        int r = 0, c = 0;
        if (const Variable* v = m->FindVariableLocked(name, r, c, 1)) chosen.unitFactor = v->GetFactor();
        return true;
    };
}

ConditionVariableChooser RealConditionVariableChooser()
{
    return [](Model& model, const std::string& preset, std::string& name, int& rows, int& cols) {
        return model.PopupVariablesDialog(preset, name, nullptr, &rows, &cols, 0);
    };
}

MultipleRunChoosers RealMultipleRunChoosers()
{
    MultipleRunChoosers choosers;
    choosers.parsInits = [](Model& model, const std::string& preset, std::string& name, int& rows, int& cols) {
        return model.ChooseParsInitsOnName(preset, name, nullptr, &rows, &cols);
    };
    choosers.modelName = [](Model& model, const std::string& preset, std::string& name, const std::string& prompt) {
        return model.ChooseModelName(preset, name, prompt);
    };
    choosers.variable = [](Model& model, const std::string& preset, std::string& name, int& rows, int& cols) {
        return model.PopupVariablesDialog(preset, name, nullptr, &rows, &cols, 0);
    };
    return choosers;
}

std::function<bool(const std::string&, std::string&)> RealSubmodelChooser(Model* model, const std::string& text)
{
    // Without a model the function is empty, and calling it would throw, so the caller has to test
    // it first. Otherwise the lambda keeps the raw model pointer, and the model must outlive it.
    if (!model) return {};
    return [model, text](const std::string& current, std::string& chosen) {
        return model->ChooseModelName(current, chosen, text) != 0;
    };
}
