#pragma once
// The variable chooser of a model as the analysis dialogs ask for it:
// starting at a name, true with the chosen name. It is the chooser the plot
// pages use; empty when none is installed.

#include <functional>
#include <string>

using NameChooser = std::function<bool(const std::string& current, std::string& chosen)>;

NameChooser ModelVariableChooser(int model);
