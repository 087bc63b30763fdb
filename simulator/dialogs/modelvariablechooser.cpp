#include "simulator/dialogs/modelvariablechooser.h"

#include "simulator/plots/axiscurvepage.h"

NameChooser ModelVariableChooser(int model)
{
    // Read the installed chooser by swapping it out and back.
    VariableChooser chooser = SetPlotVariableChooser({});
    SetPlotVariableChooser(chooser);
    if (!chooser) return {};
    return [chooser, model](const std::string& current, std::string& chosen) {
        ChosenVariable variable;
        if (!chooser(model, current, variable)) return false;
        chosen = variable.name;
        return true;
    };
}
