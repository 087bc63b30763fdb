#pragma once
// The plot file (.u) of the older experiment set: one 2-D plot, its X
// variable and bounds, then one block per curve.

#include <string>

class Model;

// Reads the file into a new plot of the model (the caller holds the model's
// lock): the plot's index, or -1 (and no plot) when the file cannot be
// opened or its X-axis part is unreadable. A bad curve block ends the
// reading with an error; the curves read before it stay.
int ReadOldPlotFile(Model& model, const std::string& file);
