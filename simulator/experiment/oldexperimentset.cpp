// The older experiment set.

#include "simulator/experiment/oldexperimentset.h"

#include <locale>
#include <sstream>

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

Variable* FindNamed(const std::vector<Variable*>& list, const std::string& name)
{
    for (Variable* v : list)
        if (v->HasName(name.c_str())) return v;
    return nullptr;
}

// One entry of a section: false at the end of the file or at the next '#'
// word (which is left in `next`).
bool ReadEntry(std::istream& in, std::string& name, std::string& value, std::string& next)
{
    if (!(in >> name)) return false;
    if (name[0] == '#') {
        next = name;
        return false;
    }
    return static_cast<bool>(in >> value);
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
    std::istringstream in(std::move(contents));
    in.imbue(std::locale::classic());
    std::string word, name, value, next;
    for (int i = 0; i < 4; ++i) in >> word;
    in >> word;
    const auto& parameters = model.GetList(Model::Parameters);
    if (word == "#DParam") {
        word.clear();
        for (std::size_t i = 0; i < parameters.size() && ReadEntry(in, name, value, next); ++i) {
            name = WithBackslashes(name);
            Variable* v = FindNamed(parameters, name);
            if (!v) v = FindNamed(parameters, WithUnderscore(name));
            if (v) {
                Store(v, name, value);
                continue;
            }
            model.AddUnmatchedExperimentName();
            LogFormatted(value[0] == '"' ? "Parameter '%s' not found" : "Parameter '%s' not found, value is %g",
                         name, ParseNumber(value));
        }
        word = next;
        if (word.empty()) in >> word;
    }
    // Skip what is left of a longer parameter section.
    while (!word.empty() && word != "#DIncond" && in >> word) {
    }
    if (word != "#DIncond") return 1;
    const auto& initials = model.GetList(Model::InitialValues);
    std::string modelFile;
    const bool fromModelFile = model.GetModelFileName(modelFile) != 0;
    for (std::size_t i = 0; i < initials.size() && ReadEntry(in, name, value, next); ++i) {
        // A model from a model file takes the values in order.
        if (fromModelFile) {
            Store(initials[i], name, value);
            continue;
        }
        name = WithBackslashes(name);
        Variable* v = nullptr;
        for (const std::string& form : {name, WithUnderscore(name), name + "_initial", WithUnderscore(name + "_initial")})
            if (!v) v = FindNamed(initials, form);
        if (v) {
            Store(v, name, value);
            continue;
        }
        model.AddUnmatchedExperimentName();
        LogFormatted("Initial Value '%s' not found, value is %g", name, ParseNumber(value));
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
    Simulator* simulator = model.GetBoundSimulator();
    std::vector<IntegrationMethod*> methods;
    CollectMethodsForVersion(simulator, methods, 1e9);
    const int chosen = ReadOldRunSpecsFile(base + "r", simulator, methods);
    if (chosen < 0) {
        PostLogError("Error loading simulation specifications");
        return -1;
    }
    simulator->SetIntegrationMethod(methods[chosen]);
    model.BindRecordedData();
    // The caller says when the whole set loaded without a fault.
    if (!ReadOldMultipleRunFile(model, base + "mr")) PostLogError("Error loading multiple run specifications");
    return 1;
}
