#pragma once
// The experiment described as readable text for reports, put on the
// clipboard: header lines, then the sections the person picked.

#include <ctime>
#include <string>
#include <vector>

class Model;

struct DescriptionOptions {
    bool parameters = true, initialValues = true, plots = true, runSettings = true, frequencyAnalysis = true,
         multipleRun = true, exportData = true, breakPoints = true;
};

// The lines (the caller holds the model's lock); `now` is the local time
// written in the header.
std::vector<std::string> DescribeExperiment(Model& model, const DescriptionOptions& options, const std::tm& now);
// Every line followed by CR LF, the last one included.
std::string JoinDescription(const std::vector<std::string>& lines);

// Asks which sections to describe; false on cancel. The default asks no one
// and describes every section.
using DescriptionChooser = bool (*)(DescriptionOptions& options);
DescriptionChooser SetDescriptionChooser(DescriptionChooser chooser);
// The clock of the header; the default is the local time.
using DescriptionClock = std::tm (*)();
DescriptionClock SetDescriptionClock(DescriptionClock clock);

// The whole command: choose (before taking the lock, so that a run is not
// held up while the person decides), describe under the lock, copy to the
// clipboard for the owner. 1 when the text is on the clipboard.
int CopyExperimentDescription(Model& model, const void* owner);
