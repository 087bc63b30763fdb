#pragma once
// What a linearisation needs of its model and its input before it begins:
// a model loaded whole that has instructions, and an input cell that is a
// parameter or a variable the instructions read. Each check logs why it
// refuses.

class Model;
class Simulator;

namespace linearisation {

// The model's last load succeeded (a failed one leaves a part of a model)
// and, when continuous, its continuous system has instructions to
// evaluate; otherwise the log says which, naming the model.
bool ModelReady(Model& model, Simulator& simulator, bool continuous);

// The input cell is the storage of a parameter, or a cell of a variable
// (declared or not) that an instruction of the model names (of its
// continuous system or of a discrete one),
// and not a state, rate, initial value, loop or constraint variable or
// constant of the model; otherwise the log says what the cell is. Whether
// the instructions write the cell shows only when they are evaluated (the
// linearisation looks after the input's perturbation).
bool InputCellAccepted(Model& model, Simulator& simulator, const double* cell);

// The log's line for an input cell that the evaluation wrote: an output or
// another computed variable is no input.
void ReportComputedInput();

}  // namespace linearisation
