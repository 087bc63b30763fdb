#pragma once
// The units editor, opened for the front end.

#include "simulator/export.h"

// Runs the editor of the units database modally: 1 when the person left
// through File > Exit, else 0. Afterwards the library reads its units file
// again, so models see what the person saved.
KVX_SIMULATOR_API int ShowQuantsUnitDialog(void);
