#pragma once
// The experiment file (.exp) of a model: parameter and initial values, the
// selection lists, display units, plots, run settings, multiple-run and
// data-file settings, in bracketed sections.
//
// Files are written with LF line ends and numbers in the "C" locale, each
// as the shortest text that reads back to the same double
// (platform::RoundTripText); files from Windows (CRLF) read the same. The
// model's lock is the caller's business.

#include <cstddef>
#include <functional>
#include <istream>
#include <string>
#include <unordered_map>

class Model;

inline constexpr double kExperimentVersion = 3.3;

// No experiment (nor file of an older set) comes near this; a larger one is
// refused instead of read until memory runs out.
inline constexpr std::size_t kMaxExperimentFileBytes = std::size_t(256) << 20;

// Reads an experiment file, or a file of an older set, whole: 1; 0 when it
// cannot be opened; -1, with the reason as an error in the message log,
// when it is refused (not a regular file, too large, unreadable).
int ReadExperimentInput(const std::string& file, std::string& text);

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

// Why the value of an entry cannot be that of a number variable of that
// name: "The value of '<name>' in the experiment is not a number" (also for
// a number followed by more than blanks, "2,5" or "1.5abc"; "... not a
// finite number" for nan, inf, 1e999); empty when it can. Such a value is
// refused and the old one stays.
std::string NumberValueProblem(const std::string& name, const std::string& text);

// A header is "[name]" on a line of its own; blanks around it and a UTF-8
// byte-order mark before it are allowed. The name of a header line, else
// empty.
std::string SectionHeaderName(const std::string& line);
// Whether the line begins a section (a '[' first, after blanks): it ends the
// section before it, also when it is no header the reader knows.
bool IsSectionLine(const std::string& line);
// Whether the line ends the entries of a name-value section: a blank line
// or a section line.
bool EndsSectionEntries(const std::string& line);
// The first word of a line, blanks before it aside; empty for a blank line.
std::string FirstWord(const std::string& line);
// What ends each section of an experiment. The section readers and the
// check for lines that no section reads both go by it.
struct SectionEnd {
    const char* name;
    // The entries end at the first empty line (one right after the header
    // is passed over). Otherwise the section ends where its reader stops:
    // at the end of what its counts and closing keys (EndBreakPoint,
    // EndFrequencyResponseInfo, EndDLLSettings, ...) say it holds, at the
    // empty line that ends the multiple-run settings, or before a line it
    // does not take.
    bool atEmptyLine;
    // A line beginning with this key may end the section, right after its
    // body or one empty line later; null when none may.
    const char* lastLineKey;
};
// The rule of a known section; null for any other name.
const SectionEnd* FindSectionEnd(const std::string& name);

// Where a section stands in the text, found by the one pass over it.
struct SectionPlace {
    long headerLine = 0;              // the number (from 1) of its header line
    std::istream::pos_type body;      // just after the header
    std::istream::pos_type end;       // the next section line, or the end of the text
};
struct ExperimentSections {
    // Every known section given once.
    std::unordered_map<std::string, SectionPlace> places;
    // Null when the text has no such section (or has it twice).
    const SectionPlace* Find(const std::string& name) const;
};
// Reads the whole text once and logs an error for every section line that
// is not the header of a known section (wrong case, misspelt), naming its
// line, one for every section given more than once, which is then not read
// at all (neither copy is the one meant), and one for the first line that
// is not empty before the first header. Lines of the multiple-run
// section's library settings text are text, not headers. The stream is
// rewound after.
ExperimentSections ScanSectionHeaders(std::istream& in);
// Holds the text from where the reader of the section stopped to the next
// header to the section's rule: its last line when the rule has one (given
// to lastLine), then empty lines only. The first other line is logged as an
// error, "Line <number> of the experiment is outside every section:
// "<line>" follows the end of the section [<name>]" (or "the empty line
// that ends", "the <key> line that ends"). A reader that took the next
// header left nothing to hold.
void CheckSectionEnd(std::istream& in, const std::string& name, const SectionPlace& place,
                     const std::function<void(const std::string&, long)>& lastLine = nullptr);
// The error for a line that no section reads: "Line <number> of the
// experiment is outside every section: "<line>" <where>".
void ReportLineOutsideSections(long number, const std::string& line, const std::string& where);
// The library settings text of the multiple-run section is read verbatim,
// from a line "DLLSettings" to a line that begins with "EndDLLSettings" or
// an empty line: a line of it is text, whatever else it begins with. Fed every line of a text with
// the section it stands in, says which are such text.
class VerbatimLines {
public:
    bool Holds(const std::string& section, const std::string& line);
    // Within such text still: the text ran on to the end without its end line.
    bool Open() const { return inside; }

private:
    bool inside = false;
};
