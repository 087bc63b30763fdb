#pragma once
// The experiment set of the 2.x generation: files of one base name, .p
// (parameter and initial values), .u (a plot), .r (run settings) and .mr
// (multiple-run settings).

#include <string>

class Model;

// Reads the .p file; 0 when it cannot be opened. Each section is read up
// to the next '#' word, whatever the model's count; names the model lacks
// are reported one by one. A value given twice (under any of its names) is
// refused, as is, for a model from a model file (which takes the initial
// values by their place), an initial-value name that names another place.
int ReadOldParameterFile(Model& model, const std::string& file);
// Reads the set named by any of its files (the caller holds the model's
// lock): 1, or -1 when the parameters, the plot or the run settings cannot
// be read. The plot joins the model's plots. A load asked to stop
// (Model::LoadStopAsked) ends every few thousand entries or lines, at the
// next curve or multiple-run parameter, and begins no further file: -1.
int LoadOldExperimentSet(Model& model, const std::string& file);
