#pragma once
// The choosers the multiple-run wizard opens on a model: the parameter and
// initial-value chooser, the submodel chooser and the variable chooser.
// They open the model's own choosers (simulator/dialogs/variablechoosers.h)
// until other ones are installed; an empty chooser answers Cancel (0).

#include <functional>
#include <string>

class Model;

struct MultipleRunChoosers {
    // preset, out name, out rows, out columns; 1 on OK.
    std::function<int(Model&, const std::string&, std::string&, int&, int&)> parsInits;
    // preset, out name, prompt; 1 on OK.
    std::function<int(Model&, const std::string&, std::string&, const std::string&)> modelName;
    // preset, out name, out rows, out columns (all simulation variables); 1 on OK.
    std::function<int(Model&, const std::string&, std::string&, int&, int&)> variable;
};

// Installs the choosers; returns the previous ones.
MultipleRunChoosers SetMultipleRunChoosers(MultipleRunChoosers choosers);
MultipleRunChoosers CurrentMultipleRunChoosers();
