// Stored runs: the example and test models run through the exports with
// several methods, twice each, and every recorded variable of both runs must
// match the digests in testdata/recording/storedruns.txt bit for bit (the
// samples, the count and the range the plots scale to). The digests were
// written by this test before the recorder was rebuilt for speed; set
// KORVEX_STORE_RUNS to a file name to write them again.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "kernel/methods/integrationmethod.h"
#include "kernel/methods/methodfactory.h"
#include "simulator/experiment/experimentexports.h"
#include "simulator/model/modeldescription.h"
#include "simulator/model/modelexports.h"
#include "simulator/plots/plotmanager.h"
#include "simulator/tests/runandwait.h"
#include "simulator/simulatorexports.h"
#include "simulatortest.h"
#include "kernel/tests/testdata.h"

namespace {

std::string DataPath(const std::string& relative) { return testdata::Folder(relative.c_str()).string(); }

struct StoredRunCase {
    const char* label;
    const char* model;       // relative to testdata/
    const char* experiment;  // relative to testdata/, or empty
    const char* method;  // empty: the experiment chooses among every kind
    double finish;       // without an experiment: 0 to finish by steps of 0.01
};

const StoredRunCase kCases[] = {
    {"massspring_Euler", "../examples/massspring.l", "../examples/massspring.exp", "Euler", 0},
    {"massspring_AdamsBashforth2", "../examples/massspring.l", "../examples/massspring.exp", "AdamsBashforth2", 0},
    {"massspring_RungeKutta2", "../examples/massspring.l", "../examples/massspring.exp", "RungeKutta2", 0},
    {"massspring_RungeKutta4", "../examples/massspring.l", "../examples/massspring.exp", "RungeKutta4", 0},
    {"massspring_RungeKutta8", "../examples/massspring.l", "../examples/massspring.exp", "RungeKutta8", 0},
    {"massspring_RungeKuttaFehlberg", "../examples/massspring.l", "../examples/massspring.exp",
     "RungeKuttaFehlberg", 0},
    {"massspring_BackwardEuler", "../examples/massspring.l", "../examples/massspring.exp", "BackwardEuler", 0},
    {"massspring_VodeAdams", "../examples/massspring.l", "../examples/massspring.exp", "VodeAdams", 0},
    {"massspring_BDFMethod", "../examples/massspring.l", "../examples/massspring.exp", "BDFMethod", 0},
    {"massspring_MeBDFiMethod", "../examples/massspring.l", "../examples/massspring.exp", "MeBDFiMethod", 0},
    {"massspring_oldset", "../examples/massspring.l", "experiments/massspring_old.p", "", 0},
    {"chain5_Euler", "recording/chain5.l", "", "Euler", 5},
    {"chain5_RungeKutta4", "recording/chain5.l", "", "RungeKutta4", 5},
    {"chain5_RungeKuttaFehlberg", "recording/chain5.l", "", "RungeKuttaFehlberg", 5},
    {"chain5_BDFMethod", "recording/chain5.l", "", "BDFMethod", 5},
    {"lorenz8_RungeKutta4", "recording/lorenz8.l", "", "RungeKutta4", 5},
    {"lorenz8_VodeAdams", "recording/lorenz8.l", "", "VodeAdams", 5},
    {"lorenz8_MeBDFiMethod", "recording/lorenz8.l", "", "MeBDFiMethod", 5},
};

// Every declared name but the texts, parameters and initial values
// included (those are recorded once).
std::vector<std::string> DeclaredNames(int model)
{
    ModelDescription description;
    EXPECT_EQ(GetModelDescription(model, &description), 1);
    std::vector<std::string> names;
    for (const DeclaredVariable& v : description.variables)
        if (v.arithmeticType != 3) names.push_back(v.name);
    return names;
}

// The method the case names, or one of every kind for the experiment to
// choose from; the handle of the named one, else -1.
int CreateMethods(int sim, const char* method)
{
    if (*method) return CreateIntegrationMethodByName(sim, MethodFactory::ExperimentName(MethodFactory::KindOf(method)));
    for (int kind = 0; kind < MethodFactory::KindCount(); ++kind)
        if (MethodFactory::CanIntegrate(kind)) CreateIntegrationMethodByName(sim, MethodFactory::ExperimentName(kind));
    return -1;
}

std::uint64_t Bits(double v)
{
    std::uint64_t b;
    std::memcpy(&b, &v, sizeof b);
    return b;
}

// FNV-1a over the bit patterns of the samples.
std::uint64_t Digest(const SampleArray& run)
{
    std::uint64_t h = 14695981039346656037ull;
    for (int i = 0; i < run.GetSize(); ++i) {
        const std::uint64_t b = Bits(run[i]);
        for (int k = 0; k < 8; ++k) {
            h ^= (b >> (8 * k)) & 0xff;
            h *= 1099511628211ull;
        }
    }
    return h;
}

// One line per variable and run: "case variable run count digest min max".
std::string Describe(const char* label, VariableData& d, int run)
{
    const SampleArray* samples = d.GetRun(run);
    double lo = 0.0, hi = 0.0;
    const int haveLo = d.GetMinimum(lo), haveHi = d.GetMaximum(hi);
    char text[512];
    std::snprintf(text, sizeof text, "%s %s %d %d %016llx %d:%016llx %d:%016llx", label, d.GetName(), run,
                  samples ? samples->GetSize() : -1,
                  static_cast<unsigned long long>(samples ? Digest(*samples) : 0), haveLo,
                  static_cast<unsigned long long>(Bits(lo)), haveHi, static_cast<unsigned long long>(Bits(hi)));
    return text;
}

bool RunAndWait(int model) { return runandwait::RunAndWait(model, std::chrono::seconds(120)); }

// Runs the case twice and describes every recorded variable, oldest run
// last, after the second run.
std::vector<std::string> RunCase(const StoredRunCase& c, bool warp = false)
{
    std::vector<std::string> lines;
    const int sim = CreateSimulator();
    const int method = CreateMethods(sim, c.method);
    const int model = CreateModel("stored");
    const int plots = CreatePlotManager();
    SetSimulatorAndPlotManager(model, sim, plots);
    const std::string modelFile = DataPath(c.model);
    EXPECT_EQ(LoadModel(model, modelFile.c_str()), 1) << modelFile;
    if (*c.experiment) {
        EXPECT_EQ(LoadExperiment(model, DataPath(c.experiment).c_str()), 1) << c.experiment;
    }
    if (*c.method) {
        EXPECT_GE(method, 0) << c.method;
        SetIntegrationMethod(sim, method);
        IntegrationMethod* m = GetIntegrationMethod(method);
        if (m && !*c.experiment && MethodFactory::HasFixedStep(MethodFactory::KindOf(c.method))) {
            EXPECT_TRUE(MethodFactory::SetStep(*m, 0.01));
        }
    }
    if (!*c.experiment) InitializeSimulatorTime(sim, 0.0, c.finish);
    if (warp) SetWarpCode(sim, 1);
    std::vector<std::string> names = DeclaredNames(model);
    for (const std::string& n : names) PlotManagerAcquireVariableData(plots, n.c_str(), GetMemorySpace(model, n.c_str()));
    EXPECT_TRUE(RunAndWait(model));
    EXPECT_TRUE(RunAndWait(model));
    VariableDataList* list = GetPlotManagerVariableDataList(plots);
    names.insert(names.begin(), "time");
    for (const std::string& n : names) {
        VariableData* d = list ? list->Find(n.c_str()) : nullptr;
        EXPECT_NE(d, nullptr) << n;
        if (!d) continue;
        EXPECT_EQ(d->GetRunCount(), 2) << n;
        for (int run = 0; run < d->GetRunCount(); ++run) lines.push_back(Describe(c.label, *d, run));
    }
    ClearModel(model);
    ClearPlotManager(plots);
    ClearAllIntegrationMethods();
    ClearAllSimulators();
    return lines;
}

// The stored lines by case label.
std::map<std::string, std::vector<std::string>> ReadStored()
{
    std::map<std::string, std::vector<std::string>> stored;
    std::ifstream in(DataPath("recording/storedruns.txt"));
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        stored[line.substr(0, line.find(' '))].push_back(line);
    }
    return stored;
}

class StoredRunTest : public simtest::TablesTest, public ::testing::WithParamInterface<StoredRunCase> {};

void ExpectStored(const StoredRunCase& c, const std::vector<std::string>& lines)
{
    static const std::map<std::string, std::vector<std::string>> stored = ReadStored();
    const auto found = stored.find(c.label);
    ASSERT_NE(found, stored.end()) << "no stored run for " << c.label;
    ASSERT_EQ(lines.size(), found->second.size());
    for (std::size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(lines[i], found->second[i]);
}

TEST_P(StoredRunTest, RecordsTheStoredValues)
{
    const StoredRunCase& c = GetParam();
    const std::vector<std::string> lines = RunCase(c);
    if (const char* out = std::getenv("KORVEX_STORE_RUNS")) {
        std::ofstream file(out, std::ios::app);
        for (const std::string& l : lines) file << l << '\n';
        return;
    }
    ExpectStored(c, lines);
}

// Warp mode runs the lists as machine code where the machine has a compiler
// and must record the very same bits.
TEST_P(StoredRunTest, RecordsTheStoredValuesInWarpMode)
{
    const StoredRunCase& c = GetParam();
    if (std::getenv("KORVEX_STORE_RUNS")) GTEST_SKIP() << "storing runs";
    const std::vector<std::string> lines = RunCase(c, true);
    ExpectStored(c, lines);
}

INSTANTIATE_TEST_SUITE_P(Models, StoredRunTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<StoredRunCase>& info) { return info.param.label; });

}  // namespace
