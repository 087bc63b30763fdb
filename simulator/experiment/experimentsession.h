#pragma once
// What the front end asks of a model's experiment: save, save as, load
// (the ".exp" file or the older set of files), and the question whether a
// changed experiment is to be saved first. An empty file name asks the
// person for one through the file dialogs.

#include <string>

class Model;

// The save dialog's filter index (1-based) -> the format version written.
double VersionOfSaveFilter(int filterIndex);

// Under the idle lock; 0 when refused, cancelled or not written.
// `what` names the export in the line of a refusal while the model runs.
int ModelWriteExperiment(Model& model, const std::string& file, double version, const char* what = "WriteExperiment");
int ModelSaveExperiment(Model& model);
int ModelSaveExperimentAs(Model& model);
// 1 when nothing is to be saved or the person chose; 0 on cancel.
int ModelCheckForExperimentSave(Model& model, const char* what = "CheckForExperimentSave");
// The result of the load; -1 on refusal, cancel or failure.
int ModelLoadExperiment(Model& model, const std::string& file);
