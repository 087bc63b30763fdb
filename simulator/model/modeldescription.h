#pragma once
// ModelDescription: what a loaded model declares, for front ends and tools
// that must not read the model file again: each variable with its names,
// kind, arithmetic type, unit and size, in the order of the declarations.
// The model-file reader makes it; the Model keeps it until it is cleared or
// loads another file.

#include <string>
#include <vector>

#include "simulator/export.h"

struct DeclaredVariable {
    std::string name;
    std::vector<std::string> aliases;
    // The kind letter of the declaring section: 'P' parameter, 'I' initial
    // value, 'V' variable, 's' state, 'R' rate, 'S' dependent state, 'r'
    // dependent rate, 'A' algebraic-loop variable.
    char kind = 'V';
    int arithmeticType = 0;  // as Variable::ArithType: real, integer, boolean, text
    std::string unit;        // empty: none
    int rows = 1;
    int columns = 1;
};

struct ModelDescription {
    std::string modelName;
    std::vector<DeclaredVariable> variables;

    // Appends a scalar without a unit; the first name is its name.
    void Declare(char kind, int arithmeticType, const std::vector<std::string>& names);
};

// Copies the description of the model's last load into *description
// (emptied first); 0 for an unknown model or a null description.
KVX_SIMULATOR_API int GetModelDescription(int model, ModelDescription* description);
// The same, asking stopAsked (when not null) every 4096 variables whether to
// go on: a non-zero answer ends the copy, leaves *description empty and
// returns -1. A million variables take about a second to copy.
KVX_SIMULATOR_API int GetModelDescriptionUntil(int model, ModelDescription* description, int (*stopAsked)(void));
