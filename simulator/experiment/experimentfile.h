#pragma once
// The experiment file (.exp) of a model: parameter and initial values, the
// selection lists, display units, plots, run settings, multiple-run and
// data-file settings, in bracketed sections.
//
// Files are written with LF line ends and numbers with 13 significant
// digits in the "C" locale; files from Windows (CRLF) read the same. The
// model's lock is the caller's business.

#include <iosfwd>
#include <string>

class Model;

inline constexpr double kExperimentVersion = 3.3;

// What LoadExperimentFile reads: everything, or one group of sections.
enum ExperimentPart {
    ExperimentAll = 0,
    ExperimentParameters = 1,
    ExperimentInitialValues = 2,
    ExperimentUnits = 3,
    ExperimentPlots = 4,
    ExperimentRunSettings = 5,
    ExperimentMultipleRun = 6,
    ExperimentExportData = 7,
    ExperimentBreakPoints = 8,
};

// The whole file text; 0 when a section writer failed.
int WriteExperimentText(Model& model, std::ostream& out, double version);
// Writes the file as a whole (a failed write leaves the old file as it
// was); the file becomes the model's experiment and is marked unchanged.
// 0, with "Error opening file" in the log, when it cannot be written.
int WriteExperimentFile(Model& model, const std::string& file, double version);
// Plots titled by the old experiment name are titled by the new one.
void UpdatePlotTitles(Model& model, const std::string& newName, const std::string& oldName);

// Reads the sections of the part from the text; missing sections are
// skipped. Names the model lacks give one collected log message per
// section.
int ReadExperimentText(Model& model, std::istream& in, int part);
// Reads the file; a full load makes it the model's experiment. 0, with
// "Error opening file" in the log, when it cannot be read.
int LoadExperimentFile(Model& model, const std::string& file, int part);

// Moves the stream to just after the line "[name]": first from where it
// stands, then once from the start. 0 when the file has no such section.
int SeekSection(std::istream& in, const std::string& name);

