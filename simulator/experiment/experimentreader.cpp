// Reading the experiment file: one pass finds where each section begins,
// so sections may come in any order and missing ones are skipped.

#include <algorithm>
#include <climits>
#include <functional>
#include <locale>
#include <map>
#include <sstream>

#include "kernel/simulator.h"
#include "platform/cnumbers.h"
#include "platform/numberfield.h"
#include "platform/inputfile.h"
#include "simulator/app/messagelog.h"
#include "simulator/datafiles/datafilemanager.h"
#include "simulator/experiment/entryline.h"
#include "simulator/experiment/experimentfile.h"
#include "simulator/experiment/experimentlines.h"
#include "simulator/experiment/keyedfields.h"
#include "simulator/experiment/runspecsection.h"
#include "simulator/linearisation/linearizationinfo.h"
#include "simulator/model/breakpointlist.h"
#include "simulator/model/guardedexport.h"
#include "simulator/model/model.h"
#include "simulator/model/tables.h"
#include "simulator/model/variablenameindex.h"
#include "simulator/multirun/multiplerun.h"
#include "simulator/plots/plotexports.h"
#include "simulator/plots/plotmanager.h"
#include "simulator/plots/plottables.h"

namespace {

// "x[1,2]" -> "x".
std::string BaseName(const std::string& name)
{
    if (name.empty() || name.back() != ']') return name;
    const std::size_t open = name.rfind('[');
    return open == std::string::npos ? name : name.substr(0, open);
}

// The first variable in the list having the name or its base name. The
// index keeps a section of many names linear in the model's size.
Variable* FindIn(const VariableNameIndex& index, const std::vector<Variable*>& list, const std::string& name)
{
    Variable* exact = index.First(list, name);
    const std::string base = BaseName(name);
    Variable* ofBase = base == name ? nullptr : index.First(list, base);
    if (!exact || !ofBase || exact == ofBase) return exact ? exact : ofBase;
    // Two variables answer: the earlier in the list wins.
    for (Variable* v : list)
        if (v == exact || v == ofBase) return v;
    return nullptr;
}

// What a line of a name-value section holds besides its name.
enum class EntryShape { NameOnly, NameAndValue, Unchecked };

// The common loop of the name-value sections, from the line after the
// header (its number given): handle gets the entry and the line's number,
// and returns false for a name the model lacks, which adds the formatted
// message. A line holding more than its shape allows is refused, naming
// the line. The entries end as the table of section ends says: at the
// first empty line, one right after the header aside. A load that was
// asked to stop ends the loop (every few thousand lines).
template <typename Handle>
void ReadEntries(const Model& model, std::istream& in, long number, EntryShape shape, const char* notFound, Handle handle)
{
    std::string line;
    if (!ReadExperimentLine(in, line)) return;
    if (EndsSectionEntries(line) && !IsSectionLine(line)) {
        ++number;
        if (!ReadExperimentLine(in, line)) return;
    }
    std::string messages;
    for (long read = 0; !EndsSectionEntries(line); ++read) {
        if (read % 4096 == 4095 && model.LoadStopAsked()) break;
        const EntryLine entry = SplitEntryLine(line);
        const bool extra = shape == EntryShape::NameOnly ? entry.extra || !entry.value.empty()
                                                         : shape == EntryShape::NameAndValue && entry.extra;
        if (extra) {
            const std::string text = "Line " + std::to_string(number) + " of the experiment holds more than " +
                                     (shape == EntryShape::NameOnly ? "a name" : "a name and a value") + ": \"" +
                                     ShownText(line) + "\"";
            PostLogError(text.c_str());
        } else if (!handle(entry, number)) {
            // The system's message, its first line followed by the place.
            char text[1200];
            std::snprintf(text, sizeof text, notFound, entry.name.substr(0, 1000).c_str());
            std::string message = text;
            const std::size_t end = std::min(message.find('\n'), message.size());
            message.insert(end, " at line " + std::to_string(number) + " of the experiment");
            messages += message;
        }
        ++number;
        if (!ReadExperimentLine(in, line)) break;
    }
    if (!messages.empty()) PostLogText(messages.c_str());
}

// Why the value cannot be that of the variable; empty when it can.
std::string ValueProblem(const Variable& v, const std::string& name, const std::string& value)
{
    const std::string start = "The value of '" + name.substr(0, 1000) + "' in the experiment is not ";
    switch (v.arithType) {
    case Variable::Real:
    case Variable::Integer: return NumberValueProblem(name, value);
    case Variable::Boolean: return value == "TRUE" || value == "FALSE" ? std::string() : start + "TRUE or FALSE";
    case Variable::String: return value.size() >= 2 && value.front() == '"' ? std::string() : start + "a quoted text";
    default: return std::string();
    }
}

// A value given twice, under one name or two of its names, is refused: the
// first stays.
void ReadValues(Model& model, std::istream& in, long firstLine, Model::ListId list, const char* section,
                const char* notFound)
{
    // Reading values adds, renames and deletes no variable.
    const VariableNameIndex index({&model.GetList(list)});
    struct Given {
        std::string name;
        long line;
    };
    std::map<std::pair<const Variable*, long>, Given> given;
    ReadEntries(model, in, firstLine, EntryShape::NameAndValue, notFound, [&](const EntryLine& entry, long line) {
        const std::string& name = entry.name;
        Variable* v = FindIn(index, model.GetList(list), name);
        // An element outside the variable is no name of it either.
        const long element = v ? v->ElementOfEntryName(name.c_str()) : -1;
        if (element < 0) {
            model.AddUnmatchedExperimentName();
            return false;
        }
        const auto [at, fresh] = given.try_emplace({v, element}, Given{name, line});
        if (!fresh) {
            const Given& first = at->second;
            const std::string lines = std::to_string(first.line) + " and " + std::to_string(line);
            const std::string text =
                first.name == name
                    ? "'" + name.substr(0, 1000) + "' is given twice in the section [" + section +
                          "] of the experiment, at lines " + lines
                    : "The value of '" + first.name.substr(0, 1000) + "' is given twice in the section [" + section +
                          "] of the experiment, as '" + first.name.substr(0, 1000) + "' at line " +
                          std::to_string(first.line) + " and as '" + name.substr(0, 1000) + "' at line " +
                          std::to_string(line);
            PostLogError(text.c_str());
            return true;
        }
        // A run cannot start from such a value: the old one stays.
        const std::string problem = ValueProblem(*v, name, entry.value);
        if (!problem.empty()) {
            PostLogError((problem + " at line " + std::to_string(line) + " of the experiment").c_str());
            return true;
        }
        v->ReadListEntry(name.c_str(), entry.value.c_str());
        return true;
    });
}

// "... not found at line N of the experiment": a name the model lacks is
// refused with its line, and kept from the lists it would have named.
void NameNotFound(const char* what, const std::string& name, long line)
{
    const std::string text = std::string(what) + " '" + name.substr(0, 1000) + "' not found at line " +
                             std::to_string(line) + " of the experiment";
    PostLogError(text.c_str());
}

void ReadSelection(Model& model, std::istream& in, long firstLine, int type)
{
    std::vector<Variable*>& list = *model.SelectionList(type);
    for (Variable* v : list) delete v;
    list.clear();
    std::vector<std::string> given;
    ReadEntries(model, in, firstLine, EntryShape::NameAndValue, "Variable '%s' not found\n",
                [&](const EntryLine& entry, long line) {
                    const std::string& name = entry.name;
                    int row = 0, col = 0;
                    if (!model.FindVariable(name, row, col, 1)) {
                        NameNotFound("Variable", name, line);
                        return true;
                    }
                    if (std::find(given.begin(), given.end(), name) != given.end()) {
                        const std::string text = "'" + name.substr(0, 1000) + "' is given twice in a selection of "
                                                 "the experiment, again at line " + std::to_string(line);
                        PostLogError(text.c_str());
                        return true;
                    }
                    given.push_back(name);
                    if (type == 1) model.AddFavoriteByName(name.c_str());
                    if (type == 2) model.AddInputProbeByName(name.c_str());
                    if (type == 3) model.AddOutputProbeByName(name.c_str());
                    return true;
                });
}

void ReadUnits(Model& model, std::istream& in, long firstLine)
{
    const auto& parameters = model.GetList(Model::Parameters);
    const auto& initialValues = model.GetList(Model::InitialValues);
    const auto& constants = model.GetList(Model::Constants);
    // Setting display units adds, renames and deletes no variable.
    const VariableNameIndex index({&parameters, &initialValues, &constants});
    ReadEntries(model, in, firstLine, EntryShape::NameAndValue, "Variable '%s' not found\nwhen reading unit information",
                [&](const EntryLine& entry, long line) {
                    const std::string& name = entry.name;
                    Variable* v = FindIn(index, parameters, name);
                    if (!v) v = FindIn(index, initialValues, name);
                    if (!v) v = FindIn(index, constants, name);
                    int row = 0, col = 0;
                    if (!v) v = model.FindVariable(name, row, col, 1);
                    if (!v) {
                        NameNotFound("Variable", name, line);
                        return true;
                    }
                    const std::string& unit = entry.value;
                    // A variable without a unit (every one of a model file)
                    // has no display unit: the line would be dropped.
                    if (v->GetUnitName().empty()) {
                        const std::string text = "The display unit of '" + name.substr(0, 1000) + "' at line " +
                                                 std::to_string(line) +
                                                 " of the experiment is refused: the variable has no unit";
                        PostLogError(text.c_str());
                        return true;
                    }
                    if (unit.size() < 2 || unit.front() != '"') {
                        const std::string text = "The display unit of '" + name.substr(0, 1000) + "' at line " +
                                                 std::to_string(line) + " of the experiment is not a quoted text";
                        PostLogError(text.c_str());
                        return true;
                    }
                    v->SetDisplayUnitName(UnquotedEntryValue(unit).c_str());
                    return true;
                });
}

// The line giving the number of plots, after the recorded variables: a
// whole number, 0 or more. False, said with the line, when it is not; the
// stream stays where it was.
bool PlotCountRead(std::istream& in, long number)
{
    const std::istream::pos_type start = in.tellg();
    std::string line;
    bool found = false;
    while (ReadExperimentLine(in, line)) {
        ++number;
        if (!ShownText(line).empty()) {
            found = true;
            break;
        }
    }
    long count = 0;
    std::string refused;
    if (found && ReadKeyedWhole("The number of plots", line, 0, INT_MAX, count, refused)) {
        in.clear();
        in.seekg(start);
        return true;
    }
    // A file that ends before the count is refused at its last line.
    const std::string text = found ? "Error reading the plot specifications at line " + std::to_string(number) +
                                         " of the experiment: " + refused
                                   : "Error reading the plot specifications at line " +
                                         std::to_string(LineNumberAt(in, std::istream::pos_type(-1))) +
                                         " of the experiment (its end): the number of plots is missing";
    PostLogError(text.c_str());
    in.clear();
    return false;
}

// False when the section was refused (and said why).
bool ReadPlotSpecifications(Model& model, std::istream& in, long headerLine)
{
    // Without the plot manager (never bound, or cleared since) the section
    // is read past.
    PlotManager* plots = model.GetBoundPlotManager();
    std::string line;
    long number = headerLine + 1;
    // An empty section holds no recorded variables and no plots.
    if (!ReadExperimentLine(in, line) || EndsSectionEntries(line)) return true;
    long n = 0;
    if (platform::ReadWholeField(line, 0, LONG_MAX, n) != platform::FieldResult::FieldRead) {
        const std::string text = "Error reading the number of recorded variables of the plot specifications at line " +
                                 std::to_string(number) + " of the experiment";
        PostLogError(text.c_str());
        return false;
    }
    std::vector<std::string> acquired;
    // Only the plots keep the recorded variables acquired here.
    auto release = [&] {
        for (const std::string& name : acquired)
            GuardedExport([&] { plots->GetVariableDataList().Release(name.c_str()); });
    };
    for (long i = 0; i < n; ++i) {
        if (!ReadExperimentLine(in, line)) break;
        ++number;
        if (line.empty()) {
            if (!ReadExperimentLine(in, line)) break;
            ++number;
        }
        std::string name = line;
        if (!line.empty() && line.front() == '"') {
            // The name ends at the line's last quote, and the line with it.
            const std::size_t close = line.rfind('"');
            if (close == 0 || !ShownText(line.substr(close + 1)).empty()) {
                PostLogError(("Line " + std::to_string(number) + " of the experiment holds more than a name: \"" +
                              ShownText(line) + "\"")
                                 .c_str());
                release();
                return false;
            }
            name = line.substr(1, close - 1);
        }
        double* storage = model.FindStorage(name);
        // A curve of a name the model lacks would be dropped without a word.
        if (!storage) NameNotFound("Variable", name, number);
        if (storage && plots &&
            GuardedExport(static_cast<VariableData*>(nullptr),
                          [&] { return plots->GetVariableDataList().Acquire(name.c_str(), storage); }))
            acquired.push_back(name);
    }
    if (!PlotCountRead(in, number)) {
        release();
        return false;
    }
    if (model.GetPlotManager() >= 0) {
        std::vector<int> newPlots, newD3DPlots;
        // The blocks bind the model's variables only: a curve or a scene
        // value of another name is refused with its line.
        auto read = [&] {
            struct Checked {
                PlotManager& plots;
                ~Checked() { plots.SetNameCheck(nullptr); }
            } checked{*plots};
            plots->SetNameCheck([&model](const std::string& name) { return model.FindStorage(name) != nullptr; });
            return ReadRegisteredPlots(*plots, &newPlots, in, kExperimentVersion, &newD3DPlots);
        };
        if (plots && !GuardedExport(0, read)) {
            const std::string why = plots->ReadRefused().empty() ? std::string("the plots are not whole")
                                                                 : "at " + plots->ReadRefused();
            PostLogError(("Error reading the plot specifications of the experiment " + why).c_str());
            release();
            return false;
        }
        model.AddLoadedPlots(newPlots, newD3DPlots);
    }
    release();
    return true;
}

// False when the settings were refused: the stream stands anywhere in them.
bool ReadRunSettings(Model& model, std::istream& in)
{
    Simulator* s = model.GetBoundSimulator();
    if (!s) return false;
    const int read = ReadRunSpecifications(s, in);
    model.SetFastMode(s->GetWarp());
    return read != 0;
}

// What follows the first word of the line.
std::string_view AfterFirstWord(const std::string& line)
{
    const std::string first = FirstWord(line);
    return std::string_view(line).substr(line.find(first) + first.size());
}

// The line that may end the run settings.
void ReadEndlessRun(Model& model, const std::string& line, long number)
{
    long endless = 0;
    std::string refused;
    if (!ReadKeyedWhole("EndlessSimulation", AfterFirstWord(line), 0, 1, endless, refused))
        PostLogError(("Error reading the run specifications at line " + std::to_string(number) +
                      " of the experiment: " + refused)
                         .c_str());
    else
        model.endless = endless != 0;
}

// The line that may end the breakpoints: its number is not used, but it
// is a whole number.
void ReadCheckForNan(const std::string& line, long number)
{
    long unused = 0;
    std::string refused;
    if (!ReadKeyedWhole("CheckForNan", AfterFirstWord(line), LONG_MIN, LONG_MAX, unused, refused))
        PostLogError(("Error reading the breakpoints of the experiment at line " + std::to_string(number) + ": " +
                      refused)
                         .c_str());
}

// The sections of one text, each read where the text has it and then held
// to its end in the table of section ends; none once the model's load was
// asked to stop.
class SectionsOfText {
public:
    SectionsOfText(const Model& model, std::istream& in) : model(model), in(in), sections(ScanSectionHeaders(in)) {}

    // Reads the section, when the text has it, with read(place), which is
    // false when it refused the section (and said why). What follows it up
    // to the next header is held to its rule, its last line (when it has
    // one) going to lastLine. False when the text has no such section.
    template <typename Reader>
    bool Read(const std::string& name, Reader read, const std::function<void(const std::string&, long)>& lastLine = nullptr)
    {
        const SectionPlace* place = sections.Find(name);
        if (!place || model.LoadStopAsked()) return false;
        in.clear();
        if (!in.seekg(place->body)) return false;
        held.push_back(name);
        const unsigned long errors = PostedLogErrors();
        // A section read by its counts and keys passes a line to readers
        // that would stop at a NUL in it, taking a part for the whole: the
        // section is not read.
        if (!FindSectionEnd(name)->atEmptyLine && RefusedControl(*place, name)) {
            in.clear();
            return true;
        }
        const bool ended = read(*place);
        // A reader that stops where its counts say and refused something on
        // the way may have stopped anywhere; it has said so.
        const bool said = !FindSectionEnd(name)->atEmptyLine && PostedLogErrors() != errors;
        // A section left on a stop has no end to check.
        if (ended && !said && !model.LoadStopAsked())
            CheckSectionEnd(in, name, *place, lastLine);
        else
            in.clear();
        return true;
    }

    // The sections that end at an empty line and were not read (not part
    // of this load, or never read, as [Version]) are passed over by the
    // same rule, so that a line after their end is reported all the same.
    void PassOverTheRest()
    {
        std::vector<std::pair<long, std::string>> rest;
        for (const auto& [name, place] : sections.places)
            if (FindSectionEnd(name)->atEmptyLine && std::find(held.begin(), held.end(), name) == held.end())
                rest.emplace_back(place.headerLine, name);
        std::sort(rest.begin(), rest.end());
        for (const auto& entry : rest)
            Read(entry.second, [&](const SectionPlace& place) {
                ReadEntries(model, in, place.headerLine + 1, EntryShape::Unchecked, "",
                            [](const EntryLine&, long) { return true; });
                return true;
            });
    }

private:
    const Model& model;
    // Whether a line of the section's body holds a NUL, or a CR inside it
    // (said with the line). The sections read by counts and keys hold no
    // line that could hold a CR but those of a library's settings text,
    // which are taken as written.
    bool RefusedControl(const SectionPlace& place, const std::string& name)
    {
        std::string line;
        VerbatimLines verbatim;
        for (long number = place.headerLine + 1; in.tellg() < place.end && ReadExperimentLine(in, line); ++number) {
            const bool keyed = !verbatim.Holds(name, line);
            const char* what = nullptr;
            if (line.find('\0') != std::string::npos)
                what = "a NUL character";
            else if (keyed && line.find_last_not_of(" \t\r\v\f") != std::string::npos &&
                     line.find('\r') < line.find_last_not_of(" \t\r\v\f"))
                what = "a CR inside it";
            if (!what) continue;
            const std::string text = "Line " + std::to_string(number) + " of the experiment holds " + what + ": \"" +
                                     ShownText(line) + "\"";
            PostLogError(text.c_str());
            return true;
        }
        in.clear();
        in.seekg(place.body);
        return false;
    }

    std::istream& in;
    const ExperimentSections sections;
    std::vector<std::string> held;
};

bool Wanted(int part, std::initializer_list<int> parts)
{
    for (int p : parts)
        if (p == part) return true;
    return false;
}

}  // namespace

std::string NumberValueProblem(const std::string& name, const std::string& text)
{
    const std::string start = "The value of '" + name.substr(0, 1000) + "' in the experiment is not ";
    // "2,5" is not 2, nor "1.5abc" 1.5: the number is the whole field.
    double value = 0.0;
    switch (platform::ReadDoubleField(text, value)) {
    case platform::FieldResult::NotANumber: return start + "a number";
    case platform::FieldResult::OutOfRange: return start + "a finite number";
    case platform::FieldResult::FieldRead: break;
    }
    return std::string();
}

int ReadExperimentInput(const std::string& file, std::string& text)
{
    std::string why;
    bool opened = false;
    if (!file.empty() && platform::ReadRegularFile(file, kMaxExperimentFileBytes, text, why, &opened)) return 1;
    if (!opened) return 0;
    PostLogError(why.c_str());
    return -1;
}

int ReadExperimentText(Model& model, std::istream& in, int part)
{
    in.imbue(std::locale::classic());
    SectionsOfText text(model, in);
    // A reader of a section that ends at an empty line, given the number of
    // the line after the header.
    auto entries = [](auto read) {
        return [read](const SectionPlace& place) {
            read(place.headerLine + 1);
            return true;
        };
    };
    if (Wanted(part, {0, 1}))
        text.Read("Parameters", entries([&](long first) {
                      ReadValues(model, in, first, Model::Parameters, "Parameters", "Parameter '%s' not found\n");
                  }));
    if (part == 0) {
        const char* const selections[] = {"Favorites", "Input Probes", "Output Probes"};
        for (int type = 1; type <= 3; ++type)
            text.Read(selections[type - 1], entries([&, type](long first) { ReadSelection(model, in, first, type); }));
        const int owner = ModelTableIndexOf(&model);
        if (owner >= 0)
            text.Read("Frequency Responses", [&](const SectionPlace& place) {
                return ReadFrequencyResponses(owner, in, place.headerLine) != 0;
            });
    }
    if (Wanted(part, {0, 3})) text.Read("Units", entries([&](long first) { ReadUnits(model, in, first); }));
    if (Wanted(part, {0, 2}))
        text.Read("Initial Values", entries([&](long first) {
                      ReadValues(model, in, first, Model::InitialValues, "Initial Values",
                                 "Initial Value '%s' not found\n");
                  }));
    // A load that reads no plot specifications leaves the plots as they are.
    if (Wanted(part, {0, 4}))
        text.Read("Plot Specifications", [&](const SectionPlace& place) {
            model.ClearLoadedPlots();
            return ReadPlotSpecifications(model, in, place.headerLine);
        });
    if (Wanted(part, {0, 5}))
        text.Read(
            "Run Specifications", [&](const SectionPlace&) { return ReadRunSettings(model, in); },
            [&](const std::string& line, long number) { ReadEndlessRun(model, line, number); });
    if (Wanted(part, {0, 6}))
        text.Read("Multiple Run Specifications", [&](const SectionPlace&) {
            CMultipleRun* run = model.GetMultipleRun();
            return run && run->ReadExperimentData(in);
        });
    if (Wanted(part, {0, 7})) {
        DataFileManager* files = model.GetDataFiles();
        if (files) {
            files->Reset();
            text.Read("Export Data", [&](const SectionPlace& place) {
                return files->ReadExperimentData(in, place.headerLine) != 0;
            });
        }
    }
    if (Wanted(part, {0, 8})) {
        model.BreakPoints().Clear();
        const unsigned long errors = PostedLogErrors();
        text.Read(
            "BreakPoints",
            [&](const SectionPlace& place) { return model.BreakPoints().ReadSection(in, place.headerLine); },
            ReadCheckForNan);
        // A count below the records leaves a record after the section's
        // end, reported as such: the breakpoints read are not the ones meant.
        if (PostedLogErrors() != errors) model.BreakPoints().Clear();
    }
    text.PassOverTheRest();
    return 1;
}

int LoadExperimentFile(Model& model, const std::string& file, int part)
{
    if (part < 0 || part > 8) return 0;
    model.ForgetForNewExperiment();
    std::string text;
    if (ReadExperimentInput(file, text) != 1) {
        PostLogError("Error opening file");
        return 0;
    }
    std::istringstream in(std::move(text));
    // The editors would show values of the experiment being replaced.
    if (part == 0) model.CloseModelWindows();
    std::string oldFile;
    model.GetExperimentFileName(oldFile);
    model.SetExperimentName(file.c_str());
    // Plots titled by the old experiment are titled by the new one, before
    // the plots of the new one are read: their titles stay as written.
    if (part == 0) UpdatePlotTitles(model, file, oldFile);
    ReadExperimentText(model, in, part);
    if (part != 0) {
        model.SetExperimentName(oldFile.c_str());
    } else {
        model.SetExperimentChanged(0);
    }
    model.NotifyValuesChanged();
    return 1;
}
