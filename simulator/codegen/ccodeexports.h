#pragma once
// The C-code exports of the main library, and the generators of the models
// they reach by handle.

#include "simulator/export.h"

class CCodeGenerator;

// The model's generator, made on first use; null for a handle that names
// no model.
CCodeGenerator* GeneratorOfModel(int model);
// Drops the generator of a model (its data were cleared).
void DeleteGeneratorOfModel(int model);

KVX_SIMULATOR_API void AddCCodeKeyword(int model, const char* keyword, const char* value);
KVX_SIMULATOR_API int ShowCCodeDialog(int model);
KVX_SIMULATOR_API const char* GetCCodeSubmodelName(int model);
KVX_SIMULATOR_API int GetCCodeNewLineCharacter(int model);
KVX_SIMULATOR_API int GenerateCCode(int model);
