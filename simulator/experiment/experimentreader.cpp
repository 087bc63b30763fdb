// Reading the experiment file: one pass finds where each section begins,
// so sections may come in any order and missing ones are skipped.

#include <climits>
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

bool GetLine(std::istream& in, std::string& line)
{
    if (!std::getline(in, line)) return false;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return true;
}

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

// The number (from 1) of the line the stream stands in: at its start, or
// inside it after a number was read.
long LineNumberAt(std::istream& in)
{
    const std::streampos here = in.tellg();
    if (here < 0) return 0;
    in.seekg(0);
    long number = 1;
    std::string skipped;
    while (std::getline(in, skipped)) {
        const std::streampos after = in.tellg();
        if (after < 0 || after > here) break;
        ++number;
        if (after == here) break;
    }
    in.clear();
    in.seekg(here);
    return number;
}

// The common loop of the name-value sections: handle gets the name, the
// text after it and the line's number, and returns false for a name the
// model lacks, which adds the formatted message.
template <typename Handle>
void ReadEntries(std::istream& in, const char* notFound, Handle handle)
{
    long number = LineNumberAt(in);
    std::string line;
    if (!GetLine(in, line)) return;
    if (EndsSectionEntries(line) && !IsSectionLine(line)) {
        ++number;
        if (!GetLine(in, line)) return;
    }
    std::string messages;
    while (!EndsSectionEntries(line)) {
        std::string name, rest;
        SplitEntry(line, name, rest);
        if (!handle(name, rest, number)) {
            char text[1200];
            std::snprintf(text, sizeof text, notFound, name.substr(0, 1000).c_str());
            messages += text;
        }
        ++number;
        if (!GetLine(in, line)) break;
    }
    if (!messages.empty()) PostLogText(messages.c_str());
}

// A value given twice, under one name or two of its names, is refused: the
// first stays.
void ReadValues(Model& model, std::istream& in, Model::ListId list, const char* section, const char* notFound)
{
    // Reading values adds, renames and deletes no variable.
    const VariableNameIndex index({&model.GetList(list)});
    struct Given {
        std::string name;
        long line;
    };
    std::map<std::pair<const Variable*, long>, Given> given;
    ReadEntries(in, notFound, [&](const std::string& name, const std::string& rest, long line) {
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

void ReadSelection(Model& model, std::istream& in, int type)
{
    std::vector<Variable*>& list = *model.SelectionList(type);
    for (Variable* v : list) delete v;
    list.clear();
    ReadEntries(in, "Variable '%s' not found\n", [&](const std::string& name, const std::string&, long) {
        int row = 0, col = 0;
        if (!model.FindVariable(name, row, col, 1)) return false;
        if (type == 1) model.AddFavoriteByName(name.c_str());
        if (type == 2) model.AddInputProbeByName(name.c_str());
        if (type == 3) model.AddOutputProbeByName(name.c_str());
        return true;
    });
}

void ReadUnits(Model& model, std::istream& in)
{
    const auto& parameters = model.GetList(Model::Parameters);
    const auto& initialValues = model.GetList(Model::InitialValues);
    const auto& constants = model.GetList(Model::Constants);
    // Setting display units adds, renames and deletes no variable.
    const VariableNameIndex index({&parameters, &initialValues, &constants});
    ReadEntries(in, "Variable '%s' not found\nwhen reading unit information",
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
    if (!GetLine(in, line) || EndsSectionEntries(line)) return;
    long n = 0;
    if (platform::ReadWholeField(line, 0, LONG_MAX, n) != platform::FieldResult::FieldRead) {
        PostLogError("Error reading the number of recorded variables of the plot specifications");
        return;
    }
    std::vector<std::string> acquired;
    for (long i = 0; i < n; ++i) {
        if (!GetLine(in, line)) break;
        if (line.empty() && !GetLine(in, line)) break;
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

void ReadRunSettings(Model& model, std::istream& in)
{
    Simulator* s = model.GetBoundSimulator();
    const int read = ReadRunSpecifications(s, in);
    if (s) model.SetFastMode(s->GetWarp());
    if (!in) in.clear();
    // After a refused section the stream stands anywhere inside it.
    if (s && !read) return;
    long number = LineNumberAt(in);
    std::string line;
    if (!GetLine(in, line)) return;
    if (line.empty()) {
        ++number;
        if (!GetLine(in, line)) return;
    }
    std::istringstream words(line);
    std::string first;
    words >> first;
    if (first != "EndlessSimulation") {
        // The settings end here, so the next line that is not empty must
        // be a header: no section reads one before it.
        while (read && !IsSectionLine(line)) {
            if (!EndsSectionEntries(line)) {
                ReportLineOutsideSections(number, line, "follows the end of the section [Run Specifications]");
                break;
            }
            ++number;
            if (!GetLine(in, line)) break;
        }
        return;
    }
    long endless = 0;
    const std::size_t after = line.find(first) + first.size();
    if (platform::ReadWholeField(std::string_view(line).substr(after), 0, 1, endless) != platform::FieldResult::FieldRead)
        PostLogError("Error reading runspecifications");
    else
        model.endless = endless != 0;
}

// A section its counts end (the plots, the frequency responses, the export
// data, the breakpoints) is followed by empty lines only, up to the next
// header: a line there is read by no section. A section its reader refused
// has said so already.
template <typename Read>
void ReadCountedSection(std::istream& in, const char* section, Read read)
{
    const std::istream::pos_type start = in.tellg();
    const unsigned long errors = PostedLogErrors();
    read();
    if (PostedLogErrors() != errors || !in || start < 0) {
        in.clear();
        return;
    }
    const std::istream::pos_type end = in.tellg();
    if (end < 0) return;
    // A reader that took the next header's line (an empty section) left
    // nothing of its own to check.
    in.seekg(start);
    std::string line;
    bool pastHeader = false;
    while (!pastHeader && in.tellg() < end && GetLine(in, line)) pastHeader = IsSectionLine(line);
    in.clear();
    in.seekg(end);
    if (pastHeader) return;
    long number = LineNumberAt(in);
    while (GetLine(in, line) && !IsSectionLine(line)) {
        if (!EndsSectionEntries(line)) {
            ReportLineOutsideSections(number, line, "follows the end of the section [" + std::string(section) + "]");
            break;
        }
        ++number;
    }
    in.clear();
}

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
    const ExperimentSections sections = ScanSectionHeaders(in);
    CheckLinesOutsideSections(in);
    auto seek = [&](const char* name) { return SeekSection(in, sections, name) != 0; };
    if (Wanted(part, {0, 1}) && seek("Parameters"))
        ReadValues(model, in, Model::Parameters, "Parameters", "Parameter '%s' not found\n");
    if (part == 0) {
        if (seek("Favorites")) ReadSelection(model, in, 1);
        if (seek("Input Probes")) ReadSelection(model, in, 2);
        if (seek("Output Probes")) ReadSelection(model, in, 3);
        const int owner = ModelTableIndexOf(&model);
        if (owner >= 0 && seek("Frequency Responses"))
            ReadCountedSection(in, "Frequency Responses", [&] {
                if (!ReadFrequencyResponses(owner, in))
                    PostLogError("Error reading the frequency responses of the experiment");
            });
    }
    if (Wanted(part, {0, 3}) && seek("Units")) ReadUnits(model, in);
    if (Wanted(part, {0, 2}) && seek("Initial Values"))
        ReadValues(model, in, Model::InitialValues, "Initial Values", "Initial Value '%s' not found\n");
    if (Wanted(part, {0, 4})) {
        model.ClearLoadedPlots();
        if (seek("Plot Specifications"))
            ReadCountedSection(in, "Plot Specifications", [&] { ReadPlotSpecifications(model, in); });
    }
    if (Wanted(part, {0, 5}) && seek("Run Specifications")) ReadRunSettings(model, in);
    if (Wanted(part, {0, 6}) && seek("Multiple Run Specifications"))
        if (CMultipleRun* run = model.GetMultipleRun()) run->ReadExperimentData(in);
    if (Wanted(part, {0, 7})) {
        DataFileManager* files = model.GetDataFiles();
        if (files) files->Reset();
        if (seek("Export Data") && files)
            ReadCountedSection(in, "Export Data", [&] { files->ReadExperimentData(in); });
    }
    if (Wanted(part, {0, 8})) {
        model.BreakPoints().Clear();
        if (seek("BreakPoints"))
            ReadCountedSection(in, "BreakPoints", [&] { model.BreakPoints().ReadSection(in); });
    }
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
