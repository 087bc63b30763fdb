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

// The name of an entry line (between the first two double quotes, else the
// first word) and the rest of the line after it.
void SplitEntry(const std::string& line, std::string& name, std::string& rest)
{
    const std::size_t open = line.find('"');
    if (open != std::string::npos) {
        const std::size_t close = line.find('"', open + 1);
        name = line.substr(open + 1, close == std::string::npos ? std::string::npos : close - open - 1);
        rest = close == std::string::npos ? std::string() : line.substr(close + 1);
        return;
    }
    std::istringstream words(line);
    words >> name;
    const std::size_t at = line.find(name);
    rest = line.substr(at + name.size());
}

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

// The common loop of the name-value sections, from the line after the
// header (its number given): handle gets the name, the text after it and
// the line's number, and returns false for a name the model lacks, which
// adds the formatted message. The entries end as the table of section ends
// says: at the first empty line, one right after the header aside.
// A load that was asked to stop ends the loop (every few thousand lines).
template <typename Handle>
void ReadEntries(const Model& model, std::istream& in, long number, const char* notFound, Handle handle)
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
        std::string name, rest;
        SplitEntry(line, name, rest);
        if (!handle(name, rest, number)) {
            char text[1200];
            std::snprintf(text, sizeof text, notFound, name.substr(0, 1000).c_str());
            messages += text;
        }
        ++number;
        if (!ReadExperimentLine(in, line)) break;
    }
    if (!messages.empty()) PostLogText(messages.c_str());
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
    ReadEntries(model, in, firstLine, notFound, [&](const std::string& name, const std::string& rest, long line) {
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
        if (v->arithType == Variable::Real || v->arithType == Variable::Integer) {
            const std::string problem = NumberValueProblem(name, rest);
            if (!problem.empty()) {
                PostLogError(problem.c_str());
                return true;
            }
        }
        // The text after the name: a name written without quotes is no value.
        v->ReadListEntry(name.c_str(), rest.c_str());
        return true;
    });
}

void ReadSelection(Model& model, std::istream& in, long firstLine, int type)
{
    std::vector<Variable*>& list = *model.SelectionList(type);
    for (Variable* v : list) delete v;
    list.clear();
    ReadEntries(model, in, firstLine, "Variable '%s' not found\n", [&](const std::string& name, const std::string&, long) {
        int row = 0, col = 0;
        if (!model.FindVariable(name, row, col, 1)) return false;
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
    ReadEntries(model, in, firstLine, "Variable '%s' not found\nwhen reading unit information",
                [&](const std::string& name, const std::string& rest, long) {
                    Variable* v = FindIn(index, parameters, name);
                    if (!v) v = FindIn(index, initialValues, name);
                    if (!v) v = FindIn(index, constants, name);
                    int row = 0, col = 0;
                    if (!v) v = model.FindVariable(name, row, col, 1);
                    if (!v) return false;
                    const std::size_t open = rest.find('"');
                    const std::size_t close = open == std::string::npos ? open : rest.find('"', open + 1);
                    if (close != std::string::npos) v->SetDisplayUnitName(rest.substr(open + 1, close - open - 1).c_str());
                    return true;
                });
}

void ReadPlotSpecifications(Model& model, std::istream& in)
{
    // Without the plot manager (never bound, or cleared since) the section
    // is read past.
    PlotManager* plots = model.GetBoundPlotManager();
    std::string line;
    // An empty section holds no recorded variables and no plots.
    if (!ReadExperimentLine(in, line) || EndsSectionEntries(line)) return;
    long n = 0;
    if (platform::ReadWholeField(line, 0, LONG_MAX, n) != platform::FieldResult::FieldRead) {
        PostLogError("Error reading the number of recorded variables of the plot specifications");
        return;
    }
    std::vector<std::string> acquired;
    for (long i = 0; i < n; ++i) {
        if (!ReadExperimentLine(in, line)) break;
        if (line.empty() && !ReadExperimentLine(in, line)) break;
        std::string name = line;
        if (!line.empty() && line.front() == '"') {
            const std::size_t close = line.rfind('"');
            name = close > 0 ? line.substr(1, close - 1) : line.substr(1);
        }
        double* storage = model.FindStorage(name);
        if (storage && plots &&
            GuardedExport(static_cast<VariableData*>(nullptr),
                          [&] { return plots->GetVariableDataList().Acquire(name.c_str(), storage); }))
            acquired.push_back(name);
    }
    if (model.GetPlotManager() >= 0) {
        std::vector<int> newPlots, newD3DPlots;
        if (plots)
            GuardedExport(0, [&] { return ReadRegisteredPlots(*plots, &newPlots, in, kExperimentVersion, &newD3DPlots); });
        model.AddLoadedPlots(newPlots, newD3DPlots);
    }
    // Only the plots keep the recorded variables acquired here.
    for (const std::string& name : acquired)
        GuardedExport([&] { plots->GetVariableDataList().Release(name.c_str()); });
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
void ReadEndlessRun(Model& model, const std::string& line)
{
    long endless = 0;
    if (platform::ReadWholeField(AfterFirstWord(line), 0, 1, endless) != platform::FieldResult::FieldRead)
        PostLogError("Error reading runspecifications");
    else
        model.endless = endless != 0;
}

// The line that may end the breakpoints: its number is not used, but it
// is a whole number.
void ReadCheckForNan(const std::string& line)
{
    long unused = 0;
    std::string refused;
    if (!ReadKeyedWhole("CheckForNan", AfterFirstWord(line), LONG_MIN, LONG_MAX, unused, refused))
        PostLogError(("Error reading the breakpoints of the experiment: " + refused).c_str());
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
    bool Read(const std::string& name, Reader read, const std::function<void(const std::string&)>& lastLine = nullptr)
    {
        const SectionPlace* place = sections.Find(name);
        if (!place || model.LoadStopAsked()) return false;
        in.clear();
        if (!in.seekg(place->body)) return false;
        held.push_back(name);
        const unsigned long errors = PostedLogErrors();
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
                ReadEntries(model, in, place.headerLine + 1, "", [](const std::string&, const std::string&, long) {
                    return true;
                });
                return true;
            });
    }

private:
    const Model& model;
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

std::string NumberValueProblem(const std::string& name, const std::string& rest)
{
    // The number follows the last double quote (the name's), as
    // Variable::ReadListEntry reads it.
    const std::size_t quote = rest.rfind('"');
    const std::string text = quote == std::string::npos ? rest : rest.substr(quote + 1);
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
            text.Read("Frequency Responses", [&](const SectionPlace&) {
                if (ReadFrequencyResponses(owner, in)) return true;
                PostLogError("Error reading the frequency responses of the experiment");
                return false;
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
        text.Read("Plot Specifications", [&](const SectionPlace&) {
            model.ClearLoadedPlots();
            ReadPlotSpecifications(model, in);
            return true;
        });
    if (Wanted(part, {0, 5}))
        text.Read(
            "Run Specifications", [&](const SectionPlace&) { return ReadRunSettings(model, in); },
            [&](const std::string& line) { ReadEndlessRun(model, line); });
    if (Wanted(part, {0, 6}))
        text.Read("Multiple Run Specifications", [&](const SectionPlace&) {
            CMultipleRun* run = model.GetMultipleRun();
            return run && run->ReadExperimentData(in);
        });
    if (Wanted(part, {0, 7})) {
        DataFileManager* files = model.GetDataFiles();
        if (files) {
            files->Reset();
            text.Read("Export Data", [&](const SectionPlace&) { return files->ReadExperimentData(in) != 0; });
        }
    }
    if (Wanted(part, {0, 8})) {
        model.BreakPoints().Clear();
        text.Read(
            "BreakPoints",
            [&](const SectionPlace&) {
                model.BreakPoints().ReadSection(in);
                return true;
            },
            ReadCheckForNan);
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
    ReadExperimentText(model, in, part);
    if (part != 0) {
        model.SetExperimentName(oldFile.c_str());
    } else {
        // Plots titled by the old experiment are titled by the new one.
        UpdatePlotTitles(model, file, oldFile);
        model.SetExperimentChanged(0);
    }
    model.NotifyValuesChanged();
    return 1;
}
