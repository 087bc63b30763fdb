// The older experiment set.

#include "simulator/experiment/oldexperimentset.h"

#include <cctype>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "kernel/simulator.h"
#include "platform/cnumbers.h"
#include "simulator/app/messagelog.h"
#include "simulator/datafiles/datafilemanager.h"
#include "simulator/experiment/experimentfile.h"
#include "simulator/experiment/oldmultirunfile.h"
#include "simulator/experiment/oldplotfile.h"
#include "simulator/experiment/oldrunspecs.h"
#include "simulator/experiment/runspecsection.h"
#include "simulator/model/model.h"
#include "simulator/model/tables.h"
#include "simulator/model/variablenameindex.h"

namespace {

void LogFormatted(const char* format, const std::string& name, double value)
{
    char text[1200];
    std::snprintf(text, sizeof text, format, name.substr(0, 1000).c_str(), value);
    PostLogText(text);
}

double ParseNumber(const std::string& text) { return platform::ParseDoubleC(text.c_str(), nullptr); }

std::string WithBackslashes(std::string name)
{
    for (char& ch : name)
        if (ch == '`') ch = '\\';
    return name;
}

// "a\b\k" -> "a\b\_k", "k" -> "_k".
std::string WithUnderscore(const std::string& name)
{
    const std::size_t sep = name.rfind('\\');
    return sep == std::string::npos ? "_" + name : name.substr(0, sep + 1) + "_" + name.substr(sep + 1);
}

// The variables of the lists a parameter file names, by name: a file of a
// large model's values is read in a time linear in its length (reading
// adds, renames and deletes no variable).
class OlderNames {
public:
    explicit OlderNames(Model& model)
        : model(model),
          index({&model.GetList(Model::Parameters), &model.GetList(Model::InitialValues), &model.GetList(Model::States)})
    {
    }

    // The variable a name of the file finds: the name as written (a model
    // file keeps its backquotes), with backslashes, then with "_" before
    // its last part; initial values also with "_initial" after it.
    Variable* Find(Model::ListId list, const std::string& written, bool initial) const
    {
        const std::string name = WithBackslashes(written);
        std::vector<std::string> forms{written, name, WithUnderscore(name)};
        if (initial) {
            forms.push_back(name + "_initial");
            forms.push_back(WithUnderscore(name + "_initial"));
        }
        for (const std::string& form : forms)
            if (Variable* v = index.First(model.GetList(list), form)) return v;
        return nullptr;
    }

    // The initial value of the state a name finds: a model file declares
    // the k-th initial value for the k-th state.
    Variable* InitialValueOfState(const std::string& written)
    {
        const auto& states = model.GetList(Model::States);
        const auto& initials = model.GetList(Model::InitialValues);
        const Variable* state = Find(Model::States, written, false);
        if (!state) return nullptr;
        if (statePlaces.empty())
            for (std::size_t k = 0; k < states.size(); ++k) statePlaces.try_emplace(states[k], k);
        const auto at = statePlaces.find(state);
        return at != statePlaces.end() && at->second < initials.size() ? initials[at->second] : nullptr;
    }

private:
    Model& model;
    const VariableNameIndex index;
    std::unordered_map<const Variable*, std::size_t> statePlaces;
};

// A load asked to stop ends the reading of its files every few thousand
// entries, as the experiment reader does.
bool StopAskedAt(const Model& model, std::size_t entry) { return entry % 4096 == 4095 && model.LoadStopAsked(); }

// The words of the file with the number of the line each stands on.
class WordReader {
public:
    explicit WordReader(const std::string& text) : text(text) {}
    bool Next(std::string& word)
    {
        while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at]))) {
            if (text[at] == '\n') ++line;
            ++at;
        }
        if (at == text.size()) return false;
        const std::size_t begin = at;
        while (at < text.size() && !std::isspace(static_cast<unsigned char>(text[at]))) ++at;
        word.assign(text, begin, at - begin);
        wordLine = line;
        return true;
    }
    // The line of the last word read.
    long Line() const { return wordLine; }

private:
    const std::string& text;
    std::size_t at = 0;
    long line = 1;
    long wordLine = 0;
};

struct Entry {
    std::string name, value;
    long line = 0;
};

// The entries of a section up to the next '#' word (left in `next`) or the
// end of the file.
std::vector<Entry> ReadEntries(const Model& model, WordReader& words, std::string& next)
{
    std::vector<Entry> entries;
    next.clear();
    Entry e;
    while (!StopAskedAt(model, entries.size()) && words.Next(e.name)) {
        if (e.name[0] == '#') {
            next = e.name;
            break;
        }
        e.line = words.Line();
        if (!words.Next(e.value)) break;
        entries.push_back(e);
    }
    return entries;
}

// As the experiment reader: a number variable refuses a value that is not
// a finite number (the old one stays), with the same message.
void Store(Variable* v, const std::string& name, const std::string& value)
{
    if (v->arithType == Variable::Real || v->arithType == Variable::Integer) {
        const std::string problem = NumberValueProblem(name, value);
        if (!problem.empty()) {
            PostLogError(problem.c_str());
            return;
        }
    }
    const std::string line = "\"\"\t" + value;
    v->ReadListEntry(nullptr, line.c_str());
}

// A value given twice, under one name or two, is refused: the first stays.
bool GivenBefore(std::map<const Variable*, Entry>& given, const Variable* v, const Entry& e, const char* section)
{
    const auto [at, fresh] = given.try_emplace(v, e);
    if (fresh) return false;
    const Entry& first = at->second;
    const std::string text = "The value of '" + first.name.substr(0, 1000) + "' is given twice in the " + section +
                             " section of the parameter file, " +
                             (first.name == e.name ? "at lines " + std::to_string(first.line) + " and "
                                                   : "as '" + first.name.substr(0, 1000) + "' at line " +
                                                         std::to_string(first.line) + " and as '" +
                                                         e.name.substr(0, 1000) + "' at line ") +
                             std::to_string(e.line);
    PostLogError(text.c_str());
    return true;
}

}  // namespace

int ReadOldParameterFile(Model& model, const std::string& file)
{
    std::string contents;
    const int read = ReadExperimentInput(file, contents);
    if (read == 0) {
        const std::string text = "Error opening file: " + file;
        PostLogError(text.c_str());
    }
    if (read != 1) return 0;
    WordReader words(contents);
    std::string word, next;
    for (int i = 0; i < 5 && words.Next(word); ++i) {
    }
    std::map<const Variable*, Entry> given;
    OlderNames names(model);
    if (word == "#DParam") {
        // Every entry is read, also beyond the model's count: an entry left
        // unread would be a value nobody set.
        const std::vector<Entry> entries = ReadEntries(model, words, next);
        for (std::size_t i = 0; i < entries.size() && !StopAskedAt(model, i); ++i) {
            const Entry& e = entries[i];
            Variable* v = names.Find(Model::Parameters, e.name, false);
            if (!v) {
                model.AddUnmatchedExperimentName();
                LogFormatted(e.value[0] == '"' ? "Parameter '%s' not found" : "Parameter '%s' not found, value is %g",
                             WithBackslashes(e.name), ParseNumber(e.value));
                continue;
            }
            if (!GivenBefore(given, v, e, "#DParam")) Store(v, e.name, e.value);
        }
        word = next;
    }
    // Skip to the initial values past whatever else comes first.
    for (std::size_t skipped = 0;
         !word.empty() && word != "#DIncond" && !StopAskedAt(model, skipped) && words.Next(word); ++skipped) {
    }
    if (word != "#DIncond" || model.LoadStopAsked()) return 1;
    const auto& initials = model.GetList(Model::InitialValues);
    std::string modelFile;
    // A model from a model file takes the values in order, so a name must
    // name the initial value at its place, or the state of that place, as
    // older sets wrote them.
    const bool inOrder = model.GetModelFileName(modelFile) != 0;
    const std::vector<Entry> entries = ReadEntries(model, words, next);
    for (std::size_t i = 0; i < entries.size() && !StopAskedAt(model, i); ++i) {
        const Entry& e = entries[i];
        Variable* v = names.Find(Model::InitialValues, e.name, true);
        if (!v && inOrder) v = names.InitialValueOfState(e.name);
        if (!v) {
            model.AddUnmatchedExperimentName();
            LogFormatted("Initial Value '%s' not found, value is %g", WithBackslashes(e.name), ParseNumber(e.value));
            continue;
        }
        if (GivenBefore(given, v, e, "#DIncond")) continue;
        if (inOrder && (i >= initials.size() || initials[i] != v)) {
            const std::string text = "The initial value '" + e.name.substr(0, 1000) + "' at line " +
                                     std::to_string(e.line) + " of the parameter file is entry " +
                                     std::to_string(i + 1) + " of #DIncond, where the model has " +
                                     (i < initials.size() ? "'" + initials[i]->GetName() + "'"
                                                          : std::to_string(initials.size()) + " initial values") +
                                     ": the values go by their place";
            PostLogError(text.c_str());
            continue;
        }
        Store(v, e.name, e.value);
    }
    return 1;
}

int LoadOldExperimentSet(Model& model, const std::string& file)
{
    model.SetExperimentName("");
    if (DataFileManager* files = model.GetDataFiles()) files->Reset();
    if (!ReadOldParameterFile(model, file)) {
        PostLogError("Error loading parameters and initial values");
        return -1;
    }
    // No file of the set is begun after a stop (the caller says so).
    if (model.LoadStopAsked()) return -1;
    const std::size_t dot = file.rfind('.');
    if (dot == std::string::npos) {
        PostLogWarning("Strange filename, cannot create additional filenames. Stopping loading experiment");
        return -1;
    }
    const std::string base = file.substr(0, dot + 1);
    if (ReadOldPlotFile(model, base + "u") < 0) {
        PostLogError("Error loading plot specifications");
        return -1;
    }
    if (model.LoadStopAsked()) return -1;
    Simulator* simulator = model.GetBoundSimulator();
    std::vector<IntegrationMethod*> methods;
    CollectMethodsForVersion(simulator, methods, 1e9);
    const int chosen = ReadOldRunSpecsFile(base + "r", simulator, methods, [&] { return model.LoadStopAsked(); });
    if (model.LoadStopAsked()) return -1;
    if (chosen < 0) {
        PostLogError("Error loading simulation specifications");
        return -1;
    }
    simulator->SetIntegrationMethod(methods[chosen]);
    model.BindRecordedData();
    if (model.LoadStopAsked()) return -1;
    // The caller says when the whole set loaded without a fault.
    if (!ReadOldMultipleRunFile(model, base + "mr") && !model.LoadStopAsked())
        PostLogError("Error loading multiple run specifications");
    return model.LoadStopAsked() ? -1 : 1;
}
