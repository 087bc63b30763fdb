#pragma once
// The property sheets a front end opens: a model's "Run Properties" and the
// program's "Korvex General Properties".

#include "simulator/export.h"

// Opens the Run Properties sheet of the model's simulator under the model
// lock; a model that is running is refused with a line in the message log.
// Nothing for a bad handle.
KVX_SIMULATOR_API void SimSpecsDialog(int model);
// Opens the General Properties sheet on a page (0 "Editor", 1 "Processing",
// 2 "Simulator", 3 "Linearization", 4 "General", 5 "Units", 6 "Code
// Generation", 7 "Plots", 8 "Auto Recovery", others the first); 1 on OK.
KVX_SIMULATOR_API int GeneralPropertiesDialog(int firstPage);
