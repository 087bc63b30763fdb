// The older experiment set.

#include "simulator/experiment/oldexperimentset.h"

#include <algorithm>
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
#include "simulator/experiment/olderwords.h"
#include "simulator/experiment/oldrunspecs.h"
#include "simulator/experiment/runspecsection.h"
#include "simulator/model/model.h"
#include "simulator/model/tables.h"
#include "simulator/model/variablenameindex.h"

namespace {

// The message, then its place (which may hold any character).
void LogFormatted(const char* format, const std::string& name, double value, const std::string& place)
{
    char text[1200];
    std::snprintf(text, sizeof text, format, name.substr(0, 1000).c_str(), value);
    PostLogText((text + (", " + place)).c_str());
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
    // The index of a large model takes a while to build: it looks for a
    // stop of the load as it goes (a stopped index is never used: the load
    // ends).
    explicit OlderNames(Model& model)
        : model(model),
          index({&model.GetList(Model::Parameters), &model.GetList(Model::InitialValues), &model.GetList(Model::States)},
                [&model] { return model.LoadStopAsked(); })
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

struct Entry {
    std::string name, value;
    long line = 0;
};

// The entries of a section from word `at` up to the next word that begins
// with '#' (where `at` is left) or the end of the file. An entry without
// its value is refused (false, with its place); a value on another line
// than its name is read, as the words go, with a warning.
bool ReadEntries(const Model& model, const std::vector<OlderWord>& words, std::size_t& at, const std::string& file,
                 const char* section, std::vector<Entry>& entries)
{
    while (at < words.size() && words[at].text[0] != '#' && !StopAskedAt(model, entries.size())) {
        Entry e{words[at].text, "", words[at].line};
        if (at + 1 >= words.size() || words[at + 1].text[0] == '#') {
            const std::string text = "The entry '" + e.name.substr(0, 1000) + "' of the " + section + " section, " +
                                     OlderPlace("parameter file", file, e.line) + ", has no value (" +
                                     OlderWordsFrom(words, at + 1, 1) + " follows): \"NAME VALUE\" expected";
            PostLogError(text.c_str());
            return false;
        }
        e.value = words[at + 1].text;
        if (words[at + 1].line != e.line) {
            const std::string text = "the value of '" + e.name.substr(0, 1000) + "', " +
                                     OlderPlace("parameter file", file, e.line) + ", stands at line " +
                                     std::to_string(words[at + 1].line) + ": \"NAME VALUE\" on one line expected";
            PostLogWarning(text.c_str());
        }
        entries.push_back(e);
        at += 2;
    }
    return true;
}

// Words the reading passes over (the older reader goes by counts and
// header words) are never passed over without a word.
void WarnUnread(const std::vector<OlderWord>& words, std::size_t from, std::size_t to, const std::string& file,
                const std::string& expected)
{
    if (from >= to || from >= words.size()) return;
    const std::string text = OlderPlace("parameter file", file, words[from].line) + ": " +
                             OlderWordsFrom(words, from, 4) + " stands where " + expected +
                             " is expected; the words from line " + std::to_string(words[from].line) +
                             " to line " + std::to_string(words[std::min(to, words.size()) - 1].line) +
                             " are not read";
    PostLogWarning(text.c_str());
}

// As the experiment reader: a number variable refuses a value that is not
// a finite number (the old one stays), with the same message.
void Store(Variable* v, const std::string& name, const std::string& value, const std::string& place)
{
    if (v->arithType == Variable::Real || v->arithType == Variable::Integer) {
        const std::string problem = NumberValueProblem(name, value);
        if (!problem.empty()) {
            PostLogError((problem + ", " + place).c_str());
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
    const std::vector<OlderWord> words = SplitOlderWords(contents);
    // As described, a file without words sets nothing; it is said, as a
    // heading without "#DParam" is.
    if (words.empty()) {
        const std::string text = OlderPlace("parameter file", file, 1) +
                                 ": the file is empty, where a heading of four words and \"#DParam\" are expected: "
                                 "no parameter or initial value is read";
        PostLogWarning(text.c_str());
        return 1;
    }
    if (model.LoadStopAsked()) return 1;
    std::map<const Variable*, Entry> given;
    OlderNames names(model);
    // Stopped while the names were indexed: the caller ends the load.
    if (model.LoadStopAsked()) return 1;
    // Four words of heading on the first line, then "#DParam".
    std::size_t at = std::min<std::size_t>(5, words.size());
    const bool headed = words.size() >= 5 && words[4].text == "#DParam";
    if (headed && (words[3].line != words[0].line || words[4].line == words[3].line)) {
        const std::string text = OlderPlace("parameter file", file, words[0].line) + ": the heading is " +
                                 OlderWordsFrom(words, 0, 5) +
                                 ", where four words on a line of their own are expected before \"#DParam\"";
        PostLogWarning(text.c_str());
    }
    if (headed) {
        // Every entry is read, also beyond the model's count: an entry left
        // unread would be a value nobody set.
        std::vector<Entry> entries;
        if (!ReadEntries(model, words, at, file, "#DParam", entries)) return 1;
        for (std::size_t i = 0; i < entries.size() && !StopAskedAt(model, i); ++i) {
            const Entry& e = entries[i];
            Variable* v = names.Find(Model::Parameters, e.name, false);
            if (!v) {
                model.AddUnmatchedExperimentName();
                LogFormatted(e.value[0] == '"' ? "Parameter '%s' not found" : "Parameter '%s' not found, value is %g",
                             WithBackslashes(e.name), ParseNumber(e.value),
                             OlderPlace("parameter file", file, e.line));
                continue;
            }
            if (!GivenBefore(given, v, e, "#DParam"))
                Store(v, e.name, e.value, OlderPlace("parameter file", file, e.line));
        }
    }
    // A stopped reading leaves words unread that are no slip of the file:
    // nothing is said of them.
    if (model.LoadStopAsked()) return 1;
    // Skip to the initial values past whatever else comes first, saying so.
    std::size_t incond = headed ? at : std::min<std::size_t>(4, words.size());
    while (incond < words.size() && words[incond].text != "#DIncond" && !StopAskedAt(model, incond)) ++incond;
    if (model.LoadStopAsked()) return 1;
    if (!headed && !words.empty()) {
        const std::size_t first = std::min<std::size_t>(4, words.size() - 1);
        const std::string expected = "\"#DParam\" (the fifth word, after four words of heading)";
        if (incond > first) {
            WarnUnread(words, first, incond, file, expected);
        } else {
            const std::string text = OlderPlace("parameter file", file, words[first].line) + ": " +
                                     OlderWordsFrom(words, first, 1) + " stands where " + expected +
                                     " is expected: no parameter is read";
            PostLogWarning(text.c_str());
        }
    } else {
        WarnUnread(words, at, incond, file, "\"#DIncond\"");
    }
    if (incond >= words.size() || model.LoadStopAsked()) return 1;
    at = incond + 1;
    const auto& initials = model.GetList(Model::InitialValues);
    std::string modelFile;
    // A model from a model file takes the values in order, so a name must
    // name the initial value at its place, or the state of that place, as
    // older sets wrote them.
    const bool inOrder = model.GetModelFileName(modelFile) != 0;
    std::vector<Entry> entries;
    if (!ReadEntries(model, words, at, file, "#DIncond", entries)) return 1;
    if (model.LoadStopAsked()) return 1;
    WarnUnread(words, at, words.size(), file, "the end of the file (nothing follows the #DIncond section)");
    for (std::size_t i = 0; i < entries.size() && !StopAskedAt(model, i); ++i) {
        const Entry& e = entries[i];
        Variable* v = names.Find(Model::InitialValues, e.name, true);
        if (!v && inOrder) v = names.InitialValueOfState(e.name);
        if (!v) {
            model.AddUnmatchedExperimentName();
            LogFormatted("Initial Value '%s' not found, value is %g", WithBackslashes(e.name), ParseNumber(e.value),
                         OlderPlace("parameter file", file, e.line));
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
        Store(v, e.name, e.value, OlderPlace("parameter file", file, e.line));
    }
    return 1;
}

int LoadOldExperimentSet(Model& model, const std::string& file)
{
    model.SetExperimentName("");
    if (DataFileManager* files = model.GetDataFiles()) files->Reset();
    if (!ReadOldParameterFile(model, file)) {
        PostLogError(("Error loading parameters and initial values (the parameter file \"" + file.substr(0, 1000) +
                      "\" cannot be read)")
                         .c_str());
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
    // Each file's own message says where its file failed.
    auto failed = [](const char* message, const OlderRefusalScope& scope, const char* kind, const std::string& name) {
        const std::string where =
            scope.Place().empty() ? "the " + std::string(kind) + " \"" + name.substr(0, 1000) + "\""
                                  : scope.Place();
        PostLogError((std::string(message) + " (" + where + ")").c_str());
    };
    if (OlderRefusalScope scope; ReadOldPlotFile(model, base + "u") < 0) {
        failed("Error loading plot specifications", scope, "plot file", base + "u");
        return -1;
    }
    if (model.LoadStopAsked()) return -1;
    Simulator* simulator = model.GetBoundSimulator();
    std::vector<IntegrationMethod*> methods;
    CollectMethodsForVersion(simulator, methods, 1e9);
    OlderRefusalScope runScope;
    const int chosen = ReadOldRunSpecsFile(base + "r", simulator, methods, [&] { return model.LoadStopAsked(); });
    if (model.LoadStopAsked()) return -1;
    if (chosen < 0) {
        failed("Error loading simulation specifications", runScope, "run specification file", base + "r");
        return -1;
    }
    simulator->SetIntegrationMethod(methods[chosen]);
    model.BindRecordedData();
    if (model.LoadStopAsked()) return -1;
    // The caller says when the whole set loaded without a fault.
    if (OlderRefusalScope scope; !ReadOldMultipleRunFile(model, base + "mr") && !model.LoadStopAsked())
        failed("Error loading multiple run specifications", scope, "multiple-run file", base + "mr");
    return model.LoadStopAsked() ? -1 : 1;
}
