#include "simulator/dialogs/ccodegenerationdialog.h"

int RunCCodeGenerationDialog(int, CCodeGenerator&) { return 0; }
