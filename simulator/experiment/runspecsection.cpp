// The run-specifications section of an experiment.

#include "simulator/experiment/runspecsection.h"

#include <istream>
#include <ostream>
#include <sstream>

#include "kernel/methods/methodfactory.h"
#include "kernel/simulator.h"
#include "simulator/app/messagelog.h"
#include "simulator/model/methodkinds.h"
#include "simulator/model/tables.h"

namespace {

bool BelongsTo(IntMethodContainer* container, const Simulator* simulator)
{
    return container && container->GetMethod() && container->GetMethod()->GetSimulator() == simulator;
}

void AppendStrings(MyCArray<MyCString*>& strings, std::vector<std::string>& lines)
{
    for (int i = 0; i < strings.GetSize(); ++i) lines.emplace_back(static_cast<const char*>(*strings[i]));
    IntegrationMethod::ClearExperimentStrings(strings);
}

}  // namespace

void CollectMethodsForVersion(const Simulator* simulator, std::vector<IntegrationMethod*>& list, double version)
{
    if (!simulator) return;
    const int n = IntegrationMethodTable.Count();
    for (int i = 0; i < n; ++i) {
        IntMethodContainer* c = IntegrationMethodTable.Get(i);
        if (BelongsTo(c, simulator) && c->GetMethod()->GetMinimumVersion() <= version) list.push_back(c->GetMethod());
    }
}

int WriteRunSpecifications(Simulator* simulator, std::ostream& out, double version)
{
    if (!simulator) return 0;
    simulator->WriteExperimentData(out, version);
    std::vector<IntegrationMethod*> list;
    CollectMethodsForVersion(simulator, list, version);
    out << list.size() << '\n' << std::flush;
    int position = list.empty() ? -1 : 0;
    for (std::size_t i = 0; i < list.size(); ++i) {
        list[i]->WriteExperimentData(out);
        if (list[i] == simulator->GetIntegrationMethod()) position = static_cast<int>(i);
    }
    out << position << '\n' << std::flush;
    return out ? 1 : 0;
}

int FindMethodByExperimentName(const Simulator* simulator, const char* name)
{
    if (!simulator || !name) return -1;
    const int n = IntegrationMethodTable.Count();
    for (int i = 0; i < n; ++i) {
        IntMethodContainer* c = IntegrationMethodTable.Get(i);
        if (BelongsTo(c, simulator) && c->GetMethod()->GetNameInExperiment() == name) return i;
    }
    return -1;
}

std::unique_ptr<IntegrationMethod> CreateMethodFromExperimentName(const char* name)
{
    return std::unique_ptr<IntegrationMethod>(MethodFactory::Create(name, nullptr));
}

int ReadRunSpecifications(Simulator* simulator, std::istream& in)
{
    if (!simulator) return 0;
    std::string line;
    std::getline(in, line);
    simulator->PreReadExperimentActions();
    while (simulator->InterpretExperimentString(in, line.c_str()) == 1) {
        if (!std::getline(in, line)) {
            PostLogError("Unexpected End Of File while reading Run Specifications");
            return 0;
        }
    }
    std::istringstream first(line);
    first.imbue(std::locale::classic());
    long n = 0;
    if (!(first >> n) || n < 0) {
        PostLogError("Error reading runspecifications");
        return 0;
    }
    std::vector<IntegrationMethod*> read;  // null: a skipped block
    for (long i = 0; i < n; ++i) {
        std::string name;
        if (!(in >> name)) {
            PostLogError("Unexpected End Of File while reading Run Specifications");
            return 0;
        }
        const int handle = FindMethodByExperimentName(simulator, name.c_str());
        if (handle >= 0) {
            IntegrationMethod* method = IntegrationMethodTable.Get(handle)->GetMethod();
            read.push_back(method);
            method->ReadExperimentData(in);
            continue;
        }
        std::unique_ptr<IntegrationMethod> skip = CreateMethodFromExperimentName(name.c_str());
        if (!skip) {
            // A misspelt method would leave the run to a method nobody chose.
            const std::string text = "Unknown integration method \"" + name.substr(0, 255) +
                                     "\" in the run specifications";
            PostLogError(text.c_str());
            return 0;
        }
        read.push_back(nullptr);
        skip->ReadExperimentData(in);
    }
    long position = -1;
    in >> position;
    if (!in) in.clear();
    if (!read.empty()) {
        IntegrationMethod* chosen = position >= 0 && position < static_cast<long>(read.size()) ? read[position] : nullptr;
        if (!chosen) chosen = read.front();
        if (chosen) simulator->SetIntegrationMethod(chosen);
    }
    return 1;
}

void DescribeRunSpecifications(Simulator* simulator, std::vector<std::string>& lines)
{
    if (!simulator) return;
    MyCArray<MyCString*> strings;
    simulator->WriteExperimentStrings(strings);
    AppendStrings(strings, lines);
    lines.emplace_back("Integration Method:");
    if (IntegrationMethod* method = simulator->GetIntegrationMethod()) {
        method->WriteExperimentStrings(strings);
        AppendStrings(strings, lines);
    }
}

void CollectMethodsForVersion(int sim, std::vector<IntegrationMethod*>& list, double version)
{
    CollectMethodsForVersion(SimulatorFromIndex(sim), list, version);
}

int WriteRunSpecifications(int sim, std::ostream& out, double version)
{
    return WriteRunSpecifications(SimulatorFromIndex(sim), out, version);
}

int ReadRunSpecifications(int sim, std::istream& in) { return ReadRunSpecifications(SimulatorFromIndex(sim), in); }

int FindMethodByExperimentName(int sim, const char* name)
{
    return FindMethodByExperimentName(SimulatorFromIndex(sim), name);
}

void DescribeRunSpecifications(int sim, std::vector<std::string>& lines)
{
    DescribeRunSpecifications(SimulatorFromIndex(sim), lines);
}
