#pragma once
// The real choosers behind the hooks of the dialogs that let a person pick
// a variable, parameter or submodel of a model: the axis and curve page,
// the breakpoint condition dialog, the multiple-run wizard and the C-code
// dialog. Each opens the model's modal chooser and answers as its hook
// expects; a model that is running refuses (Cancel).

#include <functional>
#include <string>

#include "simulator/dialogs/conditiondialog.h"
#include "simulator/multirun/multirunchoosers.h"
#include "simulator/plots/axiscurvepage.h"

VariableChooser RealPlotVariableChooser();
ConditionVariableChooser RealConditionVariableChooser();
MultipleRunChoosers RealMultipleRunChoosers();
// The submodel chooser with the text shown above the tree.
std::function<bool(const std::string& current, std::string& chosen)> RealSubmodelChooser(Model* model,
                                                                                         const std::string& text);
