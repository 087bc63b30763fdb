#pragma once
// The values of the whole-number keys of the plot blocks of an experiment
// (a plot's, a graph's, an axis's and a curve's keys): switches,
// enumerations, counts, colours and the other whole numbers with their
// bounds. The readers refuse a value outside them with its line; the
// writer (PlotTextWriter) writes each key within them.

#include <vector>

#include "simulator/experiment/keyvalues.h"

const std::vector<KeyValues>& PlotKeyValues();
