// korvex: runs a model file (.l) through the exported interface of the main
// library and writes the recorded runs as CSV.
//
//   korvex run MODEL.l [--method NAME] [--start T] [--finish T] [--step H] [--csv FILE]
//
// Exit code 0 for a run that finished normally, 1 for a load failure or a
// run that ended in error, 2 for a usage error.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cmath>
#include <cstdio>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <mutex>
#include <string>
#include <vector>

#include "kernel/methods/integrationmethod.h"
#include "kernel/simulator.h"
#include "mycstring.h"
#include "platform/cnumbers.h"
#include "simulator/model/modelexports.h"
#include "simulator/plots/plotmanager.h"
#include "simulator/simulatorexports.h"

namespace {

std::mutex doneMutex;
std::condition_variable doneSignal;
bool runDone = false;

void OnRunDone()
{
    std::lock_guard<std::mutex> guard(doneMutex);
    runDone = true;
    doneSignal.notify_all();
}

int Usage()
{
    std::fprintf(stderr,
                 "usage: korvex run MODEL.l [--method NAME] [--start T] [--finish T] [--step H] [--csv FILE]\n");
    return 2;
}

// The whole text must be one finite number.
bool ParseDouble(const char* text, double& value)
{
    // Decimal numbers only: the C library would also take hexadecimal ones.
    if (std::strpbrk(text, "xX")) return false;
    char* end = nullptr;
    const double parsed = platform::ParseDoubleC(text, &end);
    if (end == text || *end != '\0' || !std::isfinite(parsed)) return false;
    value = parsed;
    return true;
}

// The methods by their experiment names.
int CreateMethodByName(int sim, const std::string& name)
{
    struct Row {
        const char* name;
        int (*create)(int);
    } rows[] = {{"Euler", CreateEulerMethod},
                {"AdamsBashforth2", CreateAdamsBashforth2},
                {"RungeKutta2", CreateRungeKutta2},
                {"RungeKutta4", CreateRungeKutta4},
                {"RungeKutta8", CreateRungeKutta8},
                {"RungeKuttaFehlberg", CreateRungeKuttaFehlberg},
                {"BackwardEuler", CreateBackwardEuler},
                {"VodeAdams", CreateVodeAdams},
                {"BDFMethod", CreateBDFMethod},
                {"MeBDFiMethod", CreateMeBDFiMethod}};
    for (const Row& r : rows) {
        const int handle = r.create(sim);
        if (handle < 0) continue;
        IntegrationMethod* m = GetIntegrationMethod(handle);
        if (m && (name == r.name || name == static_cast<const char*>(m->GetNameInExperiment()))) return handle;
        ClearIntegrationMethod(handle);
    }
    return -1;
}

// The names of the variables declared in the model file: the first name
// after each type word of the #D sections (parameters excepted).
std::vector<std::string> DeclaredNames(const char* file)
{
    std::vector<std::string> names;
    std::ifstream in(file);
    std::string word, section;
    bool expectName = false;
    while (in >> word) {
        if (word.rfind("#E", 0) == 0) break;
        if (word.rfind("#D", 0) == 0) {
            section = word;
            continue;
        }
        if (word == "#real" || word == "#int" || word == "#bool" || word == "#sampletime") {
            expectName = section != "#DParam" && section != "#DUnnamed" && section != "#DIncond";
            continue;
        }
        if (word[0] == '#') {
            expectName = false;
            continue;
        }
        if (expectName) names.push_back(word);
        expectName = false;
    }
    return names;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 3 || std::strcmp(argv[1], "run") != 0) return Usage();
    const char* modelFile = argv[2];
    std::string method = "RungeKutta4";
    std::string csvFile;
    double start = 0.0, finish = 10.0, step = 0.01;
    bool haveStep = false;
    for (int i = 3; i < argc; ++i) {
        const std::string opt = argv[i];
        if (i + 1 >= argc) return Usage();
        const char* value = argv[++i];
        if (opt == "--method")
            method = value;
        else if (opt == "--csv")
            csvFile = value;
        else if (opt == "--start" && ParseDouble(value, start)) {
        } else if (opt == "--finish" && ParseDouble(value, finish)) {
        } else if (opt == "--step" && ParseDouble(value, step) && step > 0.0)
            haveStep = true;
        else
            return Usage();
    }
    // The message log's lines go to stderr.
    setenv("KORVEX_LOG_STDERR", "1", 1);

    const int sim = CreateSimulator();
    const int methodHandle = CreateMethodByName(sim, method);
    if (methodHandle < 0) {
        std::fprintf(stderr, "korvex: unknown method \"%s\"\n", method.c_str());
        return 2;
    }
    SetIntegrationMethod(sim, methodHandle);
    if (auto* fixed = dynamic_cast<ExplicitFixedStep*>(GetIntegrationMethod(methodHandle)))
        fixed->SetStepSize(step);
    else if (haveStep)
        std::fprintf(stderr, "korvex: --step applies to fixed-step methods only\n");
    InitializeSimulatorTime(sim, start, finish);

    const int model = CreateModel("korvex");
    const int plots = CreatePlotManager();
    SetSimulatorAndPlotManager(model, sim, plots);
    if (!LoadModel(model, modelFile)) {
        ClearModel(model);
        return 1;
    }
    std::vector<std::string> names = DeclaredNames(modelFile);
    for (const std::string& n : names) PlotManagerAcquireVariableData(plots, n.c_str(), GetMemorySpace(model, n.c_str()));

    StartSimulation(model, &OnRunDone);
    {
        std::unique_lock<std::mutex> wait(doneMutex);
        doneSignal.wait(wait, [] { return runDone; });
    }
    VariableDataList* data = GetPlotManagerVariableDataList(plots);
    std::vector<VariableData*> columns;
    // A run that ends in error stops short of the finish time.
    bool ok = false;
    if (VariableData* t = data ? data->Find("time") : nullptr) {
        columns.push_back(t);
        const SampleArray* run = t->GetRun(0);
        const double tolerance = 1e-9 * std::max(1.0, std::fabs(finish));
        ok = run && run->GetSize() > 0 && (*run)[run->GetSize() - 1] >= finish - tolerance;
    }
    for (const std::string& n : names)
        if (VariableData* d = data ? data->Find(n.c_str()) : nullptr) columns.push_back(d);

    std::ofstream file;
    if (!csvFile.empty()) {
        file.open(csvFile);
        if (!file) {
            std::fprintf(stderr, "korvex: cannot write \"%s\"\n", csvFile.c_str());
            ClearModel(model);
            return 1;
        }
    }
    std::ostream& out = csvFile.empty() ? std::cout : file;
    out.imbue(std::locale::classic());
    out.precision(17);
    for (std::size_t c = 0; c < columns.size(); ++c) out << (c ? "," : "") << columns[c]->GetName();
    out << "\n";
    int rows = 0;
    for (VariableData* d : columns)
        if (const SampleArray* run = d->GetRun(0)) rows = std::max(rows, run->GetSize());
    for (int r = 0; r < rows; ++r) {
        for (std::size_t c = 0; c < columns.size(); ++c) {
            const SampleArray* run = columns[c]->GetRun(0);
            out << (c ? "," : "");
            if (run && r < run->GetSize()) out << (*run)[r];
        }
        out << "\n";
    }
    out.flush();
    ClearModel(model);
    ClearAllIntegrationMethods();
    ClearAllSimulators();
    return ok ? 0 : 1;
}
