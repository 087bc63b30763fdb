#pragma once
// The C-code generation dialog: target, submodel and output folder.

class CCodeGenerator;

// Runs the dialog modally for the model's generator: 1 after OK, else 0.
int RunCCodeGenerationDialog(int model, CCodeGenerator& generator);
