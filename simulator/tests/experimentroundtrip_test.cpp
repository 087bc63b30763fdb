// Every setting the library's setters and dialogs accept, written to an
// experiment and read into a model of the same shape (selections,
// frequency responses and breakpoints on names that hold brackets among
// them), comes back: the second model writes the very same text, without
// a message, and the numbers at the ends of their ranges are the numbers
// written.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "kernel/methods/backwardeuler.h"
#include "kernel/methods/bdfmethod.h"
#include "kernel/methods/integrationmethod.h"
#include "kernel/methods/mebdfimethod.h"
#include "kernel/methods/rungekutta8.h"
#include "kernel/simulator.h"
#include "kernel/systems/discretesystem.h"
#include "simulator/app/messagelog.h"
#include "simulator/datafiles/datafilemanager.h"
#include "simulator/experiment/entryline.h"
#include "simulator/experiment/experimentexports.h"
#include "simulator/experiment/experimentfile.h"
#include "simulator/experiment/experimentlines.h"
#include "simulator/linearisation/linearizationinfo.h"
#include "simulator/model/breakpointlist.h"
#include "simulator/model/model.h"
#include "simulator/model/modelexports.h"
#include "simulator/model/modelplotexports.h"
#include "simulator/model/tables.h"
#include "simulator/multirun/multiplerun.h"
#include "simulator/multirun/multirunparameter.h"
#include "simulator/multirun/multirunsettings.h"
#include "simulator/plots/plotexports.h"
#include "simulator/plots/plotkeyvalues.h"
#include "simulator/plots/plotmanager.h"
#include "simulator/plots/plottables.h"
#include "simulator/plots/plot.h"
#include "simulator/plots/variabledata.h"
#include "simulator/scene3d/d3dmesh.h"
#include "simulator/scene3d/d3dplot.h"
#include "simulator/scene3d/d3dshapes.h"
#include "simulator/scene3d/scenekeyvalues.h"
#include "simulatortest.h"
#include "testfiles.h"

namespace fs = std::filesystem;

namespace {

// The first word of an experiment's line (the scenery reader has its own).
const auto LineKey = static_cast<std::string (*)(const std::string&)>(&FirstWord);

// The experiment writer gives every double in the shortest text that reads
// back to it, so the numbers come back bit for bit; a writer of fewer
// digits would be held to them only (false).
constexpr bool kWriterIsLossless = true;

bool SameNumber(double written, double read)
{
    if (kWriterIsLossless) return std::memcmp(&written, &read, sizeof written) == 0;
    if (written == read) return true;
    // 13 significant digits, and the denormals below DBL_MIN have fewer.
    return std::fabs(written - read) <= 5e-13 * std::fabs(written) + 1e-322;
}

// The extreme but valid values of the parameters and initial values.
const double kValues[] = {DBL_MAX, -DBL_MAX, DBL_MIN, 4.9406564584124654e-324, -0.0, 1.0 / 3.0, 1e-300, -7.25e+200};
constexpr int kCount = static_cast<int>(std::size(kValues));

// Whole names of scalar variables, which an element suffix does not end.
const char* const kBracketed[] = {"[k]", "m[2]"};
// What every selection list holds after Configure.
const std::vector<std::string> kSelected[] = {{"x2", "[k]", "m[2]"}, {"p3", "[k]", "m[2]"}, {"y", "[k]", "m[2]"}};

class ExperimentRoundTrip : public simtest::TablesTest {
protected:
    struct Built {
        int sim = -1, model = -1;
        std::vector<int> methods;
        double parameters[kCount] = {};
    };

    void SetUp() override
    {
        TablesTest::SetUp();
        file = fs::path(::testing::TempDir()) / ("roundtrip_" + std::to_string(::getpid()) + ".exp");
        Build(source);
        Build(target);
    }
    void TearDown() override
    {
        for (Built* b : {&source, &target}) ClearModel(b->model);
        fs::remove(file);
        TablesTest::TearDown();
    }

    // A model with parameters, initial values, a state, an output variable
    // and one integration method of every kind.
    void Build(Built& b)
    {
        b.sim = CreateSimulator();
        b.methods = {CreateEulerMethod(b.sim),          CreateAdamsBashforth2(b.sim), CreateRungeKutta2(b.sim),
                     CreateRungeKutta4(b.sim),          CreateRungeKutta8(b.sim),     CreateRungeKuttaFehlberg(b.sim),
                     CreateVodeAdams(b.sim),            CreateBackwardEuler(b.sim),   CreateBDFMethod(b.sim),
                     CreateMeBDFiMethod(b.sim)};
        for (int m : b.methods) ASSERT_GE(m, 0);
        SetIntegrationMethod(b.sim, b.methods[3]);
        // A discrete system, whose block the run settings hold.
        MyCString discrete("dsys");
        ASSERT_EQ(S(b)->CreateDiscreteSystem(discrete, 0), 0);
        b.model = CreateModelWithSimulator("m", b.sim);
        ASSERT_GE(b.model, 0);
        ASSERT_EQ(ModelAllocateStatesAndRates(b.model, kCount, 0, 0, 0), 1);
        for (int i = 0; i < kCount; ++i) {
            const std::string n = std::to_string(i);
            ASSERT_TRUE(AddVariable(b.model, ("p" + n).c_str(), 'P', 0, &b.parameters[i], 0, "m", nullptr));
            ASSERT_TRUE(AddVariable(b.model, ("x" + n + "0").c_str(), 'I', 0, nullptr, 0, nullptr, nullptr));
            ASSERT_TRUE(AddVariable(b.model, ("x" + n).c_str(), 's', 0, GetIndepStates(b.sim) + i, 0, nullptr, nullptr));
            ASSERT_TRUE(AddVariable(b.model, ("dx" + n).c_str(), 'R', 0, GetIndepRates(b.sim) + i, 0, nullptr, nullptr));
        }
        static double output = 0.0;
        ASSERT_TRUE(AddVariable(b.model, "y", 'V', 0, &output, 0, nullptr, nullptr));
        // Names may hold brackets that give no element.
        static double bracketed[std::size(kBracketed)] = {};
        for (std::size_t i = 0; i < std::size(kBracketed); ++i)
            ASSERT_TRUE(AddVariable(b.model, kBracketed[i], 'V', 0, &bracketed[i], 0, nullptr, nullptr));
    }
    Model* M(const Built& b) { return ModelFromIndex(b.model); }
    Simulator* S(const Built& b) { return SimulatorFromIndex(b.sim); }
    template <typename T>
    T* Method(const Built& b, int i)
    {
        return dynamic_cast<T*>(GetIntegrationMethod(b.methods[static_cast<std::size_t>(i)]));
    }
    std::string Text(const Built& b)
    {
        std::ostringstream out;
        EXPECT_EQ(WriteExperimentText(*M(b), out, kExperimentVersion), 1);
        return out.str();
    }
    // The source's settings, none of them at its default.
    void Configure()
    {
        const Built& b = source;
        Model& m = *M(b);
        int row = 0, col = 0;
        for (int i = 0; i < kCount; ++i) {
            const std::string n = std::to_string(i);
            source.parameters[i] = kValues[i];
            *m.FindVariable("x" + n + "0", row, col, 1)->GetStorage() = kValues[kCount - 1 - i];
        }
        m.FindVariable("p1", row, col, 1)->SetDisplayUnitName("km");
        AddVariableToFavorites("x2", b.model);
        AddVariableToInputProbes("p3", b.model);
        AddVariableToOutputProbes("y", b.model);
        for (const char* name : kBracketed) {
            AddVariableToFavorites(name, b.model);
            AddVariableToInputProbes(name, b.model);
            AddVariableToOutputProbes(name, b.model);
        }
        // Two frequency responses, every setting turned, one of them with
        // bracketed names.
        LinearizationInfo* f = CreateLinearizationInfo(b.model);
        f->AddInput("[k]");
        f->AddOutput("m[2]");
        f->data.numeric = 1;
        f->data.absoluteTolerance = 1e-300;
        f->data.relativeTolerance = DBL_MIN;
        f->data.linearSystemTolerance = DBL_MAX;
        f->data.atStart = 0;
        f->data.useAbsTolIfNecessary = 0;
        f->data.outputAsLinearSystem = 0;
        f->data.autoFrequencyRange = 0;
        f->data.frequencyInHz = 0;
        f->data.freqRangeMin = 1.0 / 3.0;
        f->data.freqRangeMax = DBL_MAX;
        LinearizationInfo* g = CreateLinearizationInfo(b.model);
        g->AddInput("p3");
        g->AddInput("p1");
        g->AddOutput("y");
        g->AddOutput("x2");
        g->data.freqRangeMin = 4.9406564584124654e-324;
        // Breakpoints away from their defaults, on bracketed names too.
        auto first = std::make_unique<BreakPoint>(&m);
        first->SetBreakVariableName("m[2]");
        first->SetCompareVariableName("[k]");
        first->kind = BreakPoint::GreaterEqual;
        first->breakWhen = 1;
        first->active = 0;
        first->skipCount = 2147483647;
        first->compareValue = -7.25e+200;
        auto second = std::make_unique<BreakPoint>(&m);
        second->SetBreakVariableName("x3");
        second->kind = BreakPoint::Less;
        second->skipCount = 3;
        second->compareValue = 4.9406564584124654e-324;
        m.BreakPoints().Append(std::move(first));
        m.BreakPoints().Append(std::move(second));
        // Run settings, through the setters.
        Simulator& s = *S(b);
        s.startTime = -1e-300;
        s.finishTime = DBL_MAX;
        SetFastMode(b.model, 7);  // any non-zero number is on
        s.outputAfterEach = 1;
        s.outputAfterEachTime = 0.125;
        s.eventEpsilon = DBL_MIN;
        s.SetSteadyStateAnalysis(1);
        m.endless = 1;
        // The discrete system's block, every key away from its default.
        DiscreteSystem& ds = *s.discreteSystems[0];
        ds.sampleTime = 0.125;
        ds.initialSampleTimeDelay = 0.25;
        ds.fixedSampleTimeDelay = 0.0625;
        ds.variableTimeDelayMin = 0.5;
        ds.variableTimeDelayMax = 0.75;
        ds.variableTimeDelayMean = 0.375;
        ds.variableTimeDelayDeviation = 1.0 / 3.0;
        ds.useVariableTimeDelay = 1;
        ds.uniformTimeDelay = 1;
        ds.useGlobalTime = 0;
        ds.holdTimeDelay = 0.03125;
        ds.actionOnSampleMissed = 2;
        // Every method's block away from its defaults.
        for (int i = 0; i < 4; ++i) Method<ExplicitFixedStep>(b, i)->SetStepSize(0.001 * (i + 2));
        for (int i : {4, 5, 6}) {
            auto* v = Method<ExplicitVariableStep>(b, i);
            v->SetUseInitialStep(1);
            v->SetInitialStepSize(1e-5 * i);
            v->SetUseMaximumStep(1);
            v->SetMaximumStepSize(0.5 + i);
            v->SetAbsoluteTolerance(1e-9 * i);
            v->SetRelativeTolerance(1e-8 * i);
        }
        auto* rk8 = Method<RungeKutta8>(b, 4);
        rk8->SetSafetyFactor(0.8);
        rk8->SetFactorOne(0.25);
        rk8->SetFactorTwo(8);
        rk8->SetBeta(0.125);
        rk8->SetUseMaxNrSteps(1);
        rk8->SetMaxNrSteps(2147483647);
        rk8->SetStiffnessDetection(1);
        rk8->SetStiffnessDetectionValue(5);
        auto* be = Method<BackwardEuler>(b, 7);
        be->SetAbsoluteTolerance(2e-7);
        be->SetRelativeTolerance(3e-7);
        be->SetAlgAbsoluteTolerance(4e-7);
        be->SetAlgRelativeTolerance(5e-7);
        be->SetStepSize(0.02);
        be->SetAlpha(0.75);
        for (int i : {8, 9}) {
            auto* v = Method<ImplicitVariableStep>(b, i);
            v->SetAbsoluteTolerance(1e-6 * i);
            v->SetRelativeTolerance(2e-6 * i);
            v->SetAlgAbsoluteTolerance(3e-6 * i);
            v->SetAlgRelativeTolerance(4e-6 * i);
            v->SetInitialStepSize(1e-4);
            v->UseMaximumStepSize(1);
            v->SetMaximumStepSize(0.25);
        }
        Method<BDFMethod>(b, 8)->SetCommunicationInterval(0.05);
        Method<MeBDFiMethod>(b, 9)->SetCommunicationInterval(0.025);
        SetIntegrationMethod(b.sim, b.methods[9]);
        // A plot of every kind an experiment keeps: a graph of the state and
        // the output, the 2-D analysis kinds (each written as a graph), a
        // visual plot and a 3-D plot.
        ASSERT_GE(CreateGraphPlot(b.model), 0);
        for (auto create : {CreateStepResponsePlot, CreatePoleZeroPlot, CreateNyquistPlot, CreateNicholsPlot})
            ASSERT_GE(create(b.model), 0);
        ASSERT_NE(m.GetBoundPlotManager()->CreateVisualPlot(), nullptr);
        ASSERT_GE(m.CreateD3DPlot(), 0);
        // Export data, every switch turned.
        DataFileManager& d = *m.GetDataFiles();
        d.doWrite = 1;
        d.writeAsText = 0;
        d.readAsText = 0;
        d.writeHeader = 0;
        d.readHeader = 0;
        d.readFileName = "in.n";
        d.writeFileName = "out.n";
        d.AddWriteColumn("y");
        d.AddReadColumn("x1");
        // Multiple runs with a library and its settings text, whose lines
        // may look like anything.
        CMultipleRunSettings& r = *m.GetMultipleRun()->settings;
        r.Steps = 2147483647;
        r.CopyFromStates = 1;
        r.JoinParameterVariation = 1;
        r.ClearAfterRun = 0;
        r.DrawDuringSimulation = 0;
        r.ActionBeforeOptimization = 2;
        r.CompareValue = -DBL_MAX;
        r.UseCompareValue = 0;
        r.runType = ToleranceVarianceRun;
        r.Minimize = 0;
        r.SetResultVariable("y");
        r.SetCompareVariable("x0");
        r.ResultVarUsage = 4;
        r.Tolerance = 1e-300;
        r.optimizationMethod = 7;
        Variable* p2 = m.FindParameter("p2", row, col, 1);
        ASSERT_NE(p2, nullptr);
        auto q = std::make_unique<CMultipleRunParameter>(p2, "p2", row, col);
        q->SetRange(-DBL_MAX, DBL_MAX);
        q->SetLinear(0);
        q->SetUniform(0);
        q->SetMean(1e-310);
        q->SetDeviation(0.5);
        q->SetPercentage(12.5);
        q->SetNominal(-3);
        r.parameters.push_back(std::move(q));
        r.DllName = "lib/runseries.so";
        r.dllSettings = "[Weights]\n\n w 1\nEndDLLSettings\n\\back\n[Run Specifications]\nDLLSettings";
    }

    Built source, target;
    fs::path file;
};

TEST_F(ExperimentRoundTrip, EverySettingComesBack)
{
    Configure();
    // The file's writer gives the untitled plots its name first.
    ASSERT_EQ(WriteExperimentFile(*M(source), file.string(), kExperimentVersion), 1);
    const std::string written = Text(source);
    ASSERT_EQ(LoadExperiment(target.model, file.string().c_str()), 1);
    std::string errors;
    for (int i = 0; i < GetModelErrorCount(target.model); ++i) errors += std::string(GetModelError(target.model, i)) + "\n";
    EXPECT_EQ(errors, "");
    EXPECT_EQ(GetUnmatchedExperimentNames(target.model), 0);
    EXPECT_EQ(Text(target), written);

    // The numbers at the ends of their ranges, one by one.
    int row = 0, col = 0;
    for (int i = 0; i < kCount; ++i) {
        const std::string n = std::to_string(i);
        EXPECT_PRED2(SameNumber, kValues[i], target.parameters[i]) << i;
        EXPECT_PRED2(SameNumber, kValues[kCount - 1 - i],
                     *M(target)->FindVariable("x" + n + "0", row, col, 1)->GetStorage())
            << i;
    }
    EXPECT_TRUE(std::signbit(target.parameters[4]));
    Simulator& s = *S(target);
    EXPECT_PRED2(SameNumber, -1e-300, s.startTime);
    EXPECT_PRED2(SameNumber, DBL_MAX, s.finishTime);
    EXPECT_EQ(s.GetWarp(), 1);
    EXPECT_EQ(M(target)->GetFastMode(), 1);
    EXPECT_PRED2(SameNumber, DBL_MIN, s.eventEpsilon);
    EXPECT_EQ(M(target)->endless, 1);
    EXPECT_EQ(s.GetIntegrationMethod(), GetIntegrationMethod(target.methods[9]));
    EXPECT_EQ(Method<RungeKutta8>(target, 4)->GetMaxNrSteps(), 2147483647);
    const CMultipleRunSettings& r = *M(target)->GetMultipleRun()->settings;
    EXPECT_EQ(r.dllSettings, M(source)->GetMultipleRun()->settings->dllSettings);
    ASSERT_EQ(r.parameters.size(), 1u);
    EXPECT_PRED2(SameNumber, -DBL_MAX, r.parameters[0]->GetMinimum());
    EXPECT_PRED2(SameNumber, 1e-310, r.parameters[0]->GetMean());
    EXPECT_PRED2(SameNumber, 1e-300, r.Tolerance);
    EXPECT_EQ(M(target)->GetDataFiles()->WriteColumnNames(), (std::vector<std::string>{"time", "y"}));
    // The graph, the four analysis kinds and the visual plot.
    EXPECT_EQ(M(target)->GetGraphPlots().size(), 6u);

    // Bracketed names in every selection list, the frequency responses and
    // the breakpoints.
    for (int type = 1; type <= 3; ++type) {
        std::vector<std::string> names;
        for (const Variable* v : *M(target)->SelectionList(type)) names.push_back(v->GetName());
        EXPECT_EQ(names, kSelected[type - 1]) << type;
    }
    const std::vector<LinearizationInfo*> responses = LinearizationInfosOfModel(target.model);
    ASSERT_EQ(responses.size(), 2u);
    EXPECT_EQ(responses[0]->Inputs(), std::vector<std::string>{"[k]"});
    EXPECT_EQ(responses[0]->Outputs(), std::vector<std::string>{"m[2]"});
    EXPECT_PRED2(SameNumber, DBL_MIN, responses[0]->data.relativeTolerance);
    EXPECT_PRED2(SameNumber, 1.0 / 3.0, responses[0]->data.freqRangeMin);
    EXPECT_EQ(responses[0]->data.atStart, 0);
    EXPECT_PRED2(SameNumber, 4.9406564584124654e-324, responses[1]->data.freqRangeMin);
    const BreakPointList& points = M(target)->BreakPoints();
    ASSERT_EQ(points.GetCount(), 2);
    BreakPoint& first = *points.Get(0);
    ASSERT_NE(first.GetBreakVariable(), nullptr);
    EXPECT_EQ(first.GetBreakVariable()->GetStorage(), M(target)->FindStorage("m[2]"));
    EXPECT_EQ(first.GetBreakRow(), 0);
    ASSERT_NE(first.GetCompareVariable(), nullptr);
    EXPECT_EQ(first.GetCompareVariable()->GetStorage(), M(target)->FindStorage("[k]"));
    EXPECT_EQ(first.skipCount, 2147483647);
    EXPECT_PRED2(SameNumber, -7.25e+200, first.compareValue);
    EXPECT_PRED2(SameNumber, 4.9406564584124654e-324, points.Get(1)->compareValue);
}

// A library's settings text comes back as it was, whatever line ends it
// holds: CR LF, lone CRs, a line of just CR, a line end at its end.
TEST_F(ExperimentRoundTrip, LibrarySettingsTextsWithCarriageReturnsComeBack)
{
    const char* const texts[] = {"a\r\n\r\nb\r\nc",
                                 "a\r\nb",
                                 "\r",
                                 "\r\n",
                                 "a\r",
                                 "\r\r\na",
                                 "a\rb\r",
                                 "a\n",
                                 "\n\n",
                                 "a\r\\",
                                 "x\\\r\\\\\r\n\\",
                                 "EndDLLSettings\r\nEndDLLSettings\r",
                                 // Lines that begin with the end word.
                                 "EndDLLSettings\t1\n EndDLLSettings\nEndDLLSettings x\n\tEndDLLSettings\t",
                                 "\\\r\n[Run Specifications]\r\n"};
    for (const char* text : texts) {
        CMultipleRunSettings& r = *M(source)->GetMultipleRun()->settings;
        r.DllName = "lib/runseries.so";
        r.dllSettings = text;
        const std::string written = Text(source);
        ASSERT_EQ(WriteExperimentFile(*M(source), file.string(), kExperimentVersion), 1);
        ASSERT_EQ(LoadExperiment(target.model, file.string().c_str()), 1);
        std::string errors;
        for (int i = 0; i < GetModelErrorCount(target.model); ++i)
            errors += std::string(GetModelError(target.model, i)) + "\n";
        EXPECT_EQ(errors, "") << text;
        EXPECT_EQ(M(target)->GetMultipleRun()->settings->dllSettings, text);
        EXPECT_EQ(Text(target), written) << text;
    }
}

// A model loads experiment after experiment: each load leaves the plots of
// the last only (graph and 3-D), whatever it read before.
TEST_F(ExperimentRoundTrip, LoadsOneAfterAnotherKeepOnlyTheLastPlots)
{
    Configure();
    ASSERT_EQ(WriteExperimentFile(*M(source), file.string(), kExperimentVersion), 1);
    const std::string first = Text(source);
    Model& m = *M(target);
    auto d3dPlots = [&] {
        std::vector<int> plots;
        for (int n = 0; m.GetNthD3DPlotId(n) >= 0; ++n) plots.push_back(m.GetNthD3DPlotId(n));
        return plots;
    };
    for (int i = 0; i < 3; ++i) ASSERT_EQ(LoadExperiment(target.model, file.string().c_str()), 1);
    EXPECT_EQ(m.GetGraphPlots().size(), 6u);
    // The manager holds what the last load made, and the plots made there.
    EXPECT_EQ(m.GetBoundPlotManager()->GetPlotCount(), 7);
    EXPECT_EQ(d3dPlots().size(), 1u);
    EXPECT_EQ(Text(target), first);
    // Plots made through the exports stay.
    const int own = CreateGraphPlot(target.model);
    ASSERT_GE(own, 0);
    const int own3D = m.CreateD3DPlot();
    ASSERT_GE(own3D, 0);
    ASSERT_EQ(LoadExperiment(target.model, file.string().c_str()), 1);
    EXPECT_EQ(m.GetGraphPlots().size(), 7u);
    EXPECT_NE(std::find(m.GetGraphPlots().begin(), m.GetGraphPlots().end(), own), m.GetGraphPlots().end());
    const std::vector<int> shown = d3dPlots();
    EXPECT_EQ(shown.size(), 2u);
    EXPECT_NE(std::find(shown.begin(), shown.end(), own3D), shown.end());
}

// A 2-D block under any keyword a reader knows is made as its kind and
// kept as the model's plot, so that the next load replaces it: none stays
// in the manager out of the model's reach, piling up load after load.
TEST_F(ExperimentRoundTrip, EveryPlotBlockReadIsTheModelsUntilTheNextLoad)
{
    Configure();
    const std::string written = Text(source);
    const std::size_t graph = written.find("\nGraphPlot\n");
    ASSERT_NE(graph, std::string::npos);
    Model& m = *M(target);
    for (const char* keyword : {"GraphPlot", "StepResponsePlot", "BodePlot", "NyquistPlot", "Histogram"}) {
        std::string text = written;
        text.replace(graph + 1, 9, keyword);
        std::ofstream(file, std::ios::binary) << text;
        for (int load = 0; load < 2; ++load) {
            ASSERT_EQ(LoadExperiment(target.model, file.string().c_str()), 1);
            EXPECT_EQ(GetModelErrorCount(target.model), 0)
                << keyword << ": " << (GetModelErrorCount(target.model) ? GetModelError(target.model, 0) : "");
            EXPECT_EQ(m.GetGraphPlots().size(), 6u) << keyword;
            EXPECT_EQ(m.GetBoundPlotManager()->GetPlotCount(), 7) << keyword;
            for (int plot : m.GetGraphPlots()) EXPECT_NE(GetGraphPlot(plot), nullptr) << keyword;
        }
    }
}

// A plot's title is read as written, the empty one too, even where it is
// the name of the experiment the model held before (which titles taken
// from that name leave for the new one).
TEST_F(ExperimentRoundTrip, APlotTitleIsReadAsWritten)
{
    const fs::path first = file.string() + ".first.exp";
    std::ofstream(first, std::ios::binary) << Text(target);
    ASSERT_EQ(LoadExperiment(target.model, first.string().c_str()), 1);
    const std::vector<std::string> titles = {"", first.stem().string(), "m", file.stem().string()};
    for (const std::string& title : titles) {
        const int plot = CreateGraphPlot(source.model);
        ASSERT_GE(plot, 0);
        SetPlotTitle(plot, title.c_str());
    }
    // The text as written, the empty title too (the file's writer would
    // give that plot the file's name).
    std::ofstream(file, std::ios::binary) << Text(source);
    ASSERT_EQ(LoadExperiment(target.model, file.string().c_str()), 1);
    EXPECT_EQ(GetModelErrorCount(target.model), 0);
    std::vector<std::string> read;
    for (int plot : M(target)->GetGraphPlots()) read.push_back(GetGraphPlot(plot)->Title());
    EXPECT_EQ(read, titles);
    fs::remove(first);
}

// An experiment that ends inside its plot specifications, wherever the cut
// falls, is refused naming its last line, the end of the file (a file cut
// inside a plot block was refused at "line 1").
TEST_F(ExperimentRoundTrip, AFileCutInsideThePlotsIsRefusedAtItsEnd)
{
    Configure();
    const std::string written = Text(source);
    const std::size_t begin = written.find("[Plot Specifications]\n");
    ASSERT_NE(begin, std::string::npos);
    std::size_t end = written.find("\n[", begin);
    end = end == std::string::npos ? written.size() : end + 1;
    const auto lineCount = [](const std::string& text) { return std::count(text.begin(), text.end(), '\n'); };
    const long header = lineCount(written.substr(0, begin)) + 1;
    int cuts = 0;
    for (std::size_t at = written.find('\n', begin); at != std::string::npos && at + 1 < end;
         at = written.find('\n', at + 1)) {
        const std::string text = written.substr(0, at + 1);
        const long last = lineCount(text);
        // The whole section but the blank line that ends it.
        if (written.find_first_not_of(" \t\r\n", at + 1) >= end) continue;
        std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
        ASSERT_EQ(LoadExperiment(target.model, file.string().c_str()), 1);
        std::vector<std::string> errors;
        for (int i = 0; i < GetModelErrorCount(target.model); ++i) errors.push_back(GetModelError(target.model, i));
        // The section's header alone: an empty section, no plots.
        if (last == header) {
            EXPECT_TRUE(errors.empty()) << errors[0];
            continue;
        }
        ++cuts;
        const auto said = std::find_if(errors.begin(), errors.end(), [](const std::string& e) {
            return e.rfind("Error reading the plot specifications", 0) == 0 ||
                   e.rfind("Error reading the number of recorded variables", 0) == 0;
        });
        ASSERT_NE(said, errors.end()) << "cut after line " << last << ": " << (errors.empty() ? "" : errors[0]);
        std::smatch line;
        ASSERT_TRUE(std::regex_search(*said, line, std::regex(R"(line (\d+)\b)"))) << *said;
        EXPECT_EQ(std::stol(line[1]), last) << *said;
        EXPECT_NE(said->find("end"), std::string::npos) << *said;
    }
    EXPECT_GT(cuts, 50);
}

// A data-file column that added its own variable takes it away when the
// next experiment resets the columns: what named it in between (a
// favourite, a probe, a plot) lets go of it, and writing reads nothing
// freed.
TEST_F(ExperimentRoundTrip, ColumnsResetByTheNextLoadLeaveNothingPointingAtThem)
{
    const fs::path other = file.string() + ".2.exp";
    Model& m = *M(target);
    std::ofstream(file, std::ios::binary) << "[Export Data]\n0\n1\n\"zz\"\n";
    ASSERT_EQ(LoadExperiment(target.model, file.string().c_str()), 1);
    ASSERT_NE(m.FindStorage("zz"), nullptr);
    ASSERT_EQ(WriteExperimentFile(m, (file.string() + ".w"), kExperimentVersion), 1);
    // A plot of it, made through the exports, stays and follows it.
    const int plot = CreateGraphPlot(target.model);
    ASSERT_GE(plot, 0);
    m.AddVariableToPlot("zz", plot);
    auto recorded = [&]() -> VariableData* { return m.GetBoundPlotManager()->GetVariableDataList().Find("zz"); };
    ASSERT_NE(recorded(), nullptr);
    EXPECT_EQ(recorded()->GetLive(), m.FindStorage("zz"));
    for (const char* section : {"Favorites", "Input Probes", "Output Probes"}) {
        std::ofstream(other, std::ios::binary) << "[" << section << "]\n\"zz\"\n\n[Plot Specifications]\n1\n\"zz\"\n0\n";
        ASSERT_EQ(LoadExperiment(target.model, other.string().c_str()), 1) << section;
        EXPECT_EQ(m.FindStorage("zz"), nullptr) << section;
        for (int type = 1; type <= 3; ++type) EXPECT_TRUE(m.SelectionList(type)->empty()) << section;
        const std::string text = Text(target);
        EXPECT_EQ(text.find("\"zz\"\t"), std::string::npos) << section << text;
        ASSERT_NE(recorded(), nullptr);
        EXPECT_EQ(recorded()->GetLive(), nullptr) << section;
        // The column comes back with the first experiment, the favourite not.
        ASSERT_EQ(LoadExperiment(target.model, file.string().c_str()), 1);
        ASSERT_NE(m.FindStorage("zz"), nullptr);
        EXPECT_EQ(recorded()->GetLive(), m.FindStorage("zz")) << section;
    }
    fs::remove(other);
    fs::remove(file.string() + ".w");
}

}  // namespace

namespace {

std::vector<std::string> SplitLines(const std::string& text)
{
    std::vector<std::string> lines;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t end = text.find('\n', at);
        lines.push_back(text.substr(at, end == std::string::npos ? std::string::npos : end - at));
        if (end == std::string::npos) break;
        at = end + 1;
    }
    return lines;
}

std::string JoinLines(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    return text;
}

bool WholeNumberLine(const std::string& line, long& n)
{
    return !line.empty() && line.find_first_not_of("0123456789") == std::string::npos && line.size() < 10 &&
           (n = std::stol(line), true);
}

// A whole number alone that says how many lines or blocks follow: the first
// line of a section, or one followed by names or by blocks.
bool IsCountLine(const std::vector<std::string>& lines, std::size_t i)
{
    long n = 0;
    if (!WholeNumberLine(lines[i], n)) return false;
    if (i > 0 && !lines[i - 1].empty() && lines[i - 1].front() == '[') return true;
    if (i + 1 >= lines.size() || lines[i + 1].empty()) return false;
    const std::string& next = lines[i + 1];
    if (next.front() == '"') return true;
    for (const char* block : {"GraphPlot", "D3DPlot", "StepResponsePlot", "BodePlot", "NyquistPlot", "VisualPlot",
                              "Histogram"})
        if (next == block) return true;
    // The number of method blocks: a method's name, then its tab-led lines.
    return std::isalpha(static_cast<unsigned char>(next.front())) && i + 2 < lines.size() &&
           !lines[i + 2].empty() && lines[i + 2].front() == '\t';
}

// The first words of the lines that a load may go without: the entries of
// the name-value sections (each sets what it names), the run settings and
// the export data's switches and names (each keeps its value when left
// out, as older and hand-written files have them), the multiple-run
// settings (the reader keeps every field no line sets) with the nominal
// values (older forms have none), and the GraphPlot block's keys (older
// files lack some). Their deletion reads to another state, as meant.
const char* const kOptionalKeys[] = {
    "StartTime", "FinishTime", "Warp", "OutputAfterEach", "OutputAfterEachTime", "EventEpsilon", "AlgebraicTolerance",
    "SteadyStateAnalysis", "EndlessSimulation", "CheckForNan",
    "WriteAsText", "ReadAsText", "WriteHeader", "ReadHeader", "ReadFilename", "WriteFilename", "DoWrite",
    "Steps", "CopyFromStates", "JoinParameterVariation", "ClearAfterRun", "DrawDuringSimulation", "RedrawAfterRun",
    "ActionBeforeOptimization", "CompareValue", "UseCompareValue", "MultipleRunType", "Minimize",
    "OptimizationVariable", "CompareVariable", "ResultVarUsage", "Tolerance", "OptimizationMethod", "NominalValue",
    "DrawGrid", "GridColor", "XTicks", "YTicks", "ZTicks", "PlotBGColor", "XLinear", "YLinear", "ZLinear",
    "ShowPlotTitle", "TitlePosition", "ShowTitle", "Title", "TitleColor", "LabelColor", "ValuesColor", "ShowXValues",
    "Use3DLook", "SharedXAxis", "SharedYAxis", "SharedZAxis", "TitleHeight", "TitlePitchFamily", "TitleFontName",
    "TitleWeight", "TitleItalic", "TitleUnderline", "TitleStrikeOut", "LabelHeight", "LabelPitchFamily",
    "LabelFontName", "LabelWeight", "LabelItalic", "LabelUnderline", "LabelStrikeOut", "ValuesHeight",
    "ValuesPitchFamily", "ValuesFontName", "ValuesWeight", "ValuesItalic", "ValuesUnderline", "ValuesStrikeOut"};
const char* const kNameValueSections[] = {"Parameters", "Initial Values", "Favorites", "Input Probes", "Output Probes",
                                          "Units"};

// What a line is, for the slips that move lines: its key, a name line
// (a name between quotes), a value of a 3-D scene or an axis variable of a
// curve (TRUE or FALSE, by position).
std::string KeyClass(const std::string& line)
{
    if (!line.empty() && line[0] == '"') return "\"";
    const std::string word = LineKey(line);
    return word == "FALSE" ? "TRUE" : word;
}

bool DeletionAllowed(const std::vector<std::string>& lines, std::size_t i, const std::string& section)
{
    for (const char* s : kNameValueSections)
        if (section == s) return true;
    const std::string word = LineKey(lines[i]);
    // One of several names of a frequency response's inputs or outputs; the
    // 3-D switch its writer leaves out when it is off.
    if ((word == "Input" || word == "Output") &&
        ((i > 0 && LineKey(lines[i - 1]) == word) || (i + 1 < lines.size() && LineKey(lines[i + 1]) == word)))
        return true;
    if (word == "ShowReferenceFrame") return true;
    return std::find_if(std::begin(kOptionalKeys), std::end(kOptionalKeys),
                        [&](const char* k) { return word == k; }) != std::end(kOptionalKeys);
}

// The fields of a line that read as numbers, as [begin, end) places.
std::vector<std::pair<std::size_t, std::size_t>> NumberFields(const std::string& line)
{
    std::vector<std::pair<std::size_t, std::size_t>> fields;
    for (std::size_t at = 0; at < line.size();) {
        const std::size_t begin = line.find_first_not_of(" \t\"", at);
        if (begin == std::string::npos) break;
        std::size_t end = line.find_first_of(" \t\"", begin);
        if (end == std::string::npos) end = line.size();
        const std::string word = line.substr(begin, end - begin);
        char* stop = nullptr;
        std::strtod(word.c_str(), &stop);
        if (!word.empty() && stop == word.c_str() + word.size() && (std::isdigit(static_cast<unsigned char>(word[0])) ||
                                                                    word[0] == '-' || word[0] == '.'))
            fields.emplace_back(begin, end);
        at = end;
    }
    return fields;
}

// The values of the whole-number keys of the section around line i: the
// plot and scene blocks' tables, and the switches and codes of the
// multiple runs.
const KeyValues* KeyValuesAt(const std::vector<std::string>& lines, std::size_t i)
{
    static const std::vector<KeyValues> kMultipleRuns = {
        {"CopyFromStates", 0, 1},        {"JoinParameterVariation", 0, 1}, {"ClearAfterRun", 0, 1},
        {"RedrawAfterRun", 0, 1},        {"DrawDuringSimulation", 0, 1},   {"ActionBeforeOptimization", -1, 2},
        {"UseCompareValue", 0, 1},       {"Minimize", 0, 1},               {"ResultVarUsage", 0, 6, {0, 2, 3, 5, 6}}};
    const std::string key = lines[i].substr(0, lines[i].find('\t'));
    std::string block;
    for (std::size_t at = i + 1; at-- > 0;) {
        const std::string& l = lines[at];
        if (block.empty() && (l == "GraphPlot" || l == "D3DPlot")) block = l;
        if (!l.empty() && l.front() == '[') {
            if (l == "[Multiple Run Specifications]") return FindKeyValues(kMultipleRuns, key);
            if (l != "[Plot Specifications]") return nullptr;
            const bool plotPart = block == "GraphPlot" || key == "UseWindowsDefaultColors" || key == "BGColor";
            return FindKeyValues(plotPart ? PlotKeyValues() : SceneKeyValues(), key);
        }
    }
    return nullptr;
}

}  // namespace

// Every line of a full written experiment, changed as a slip changes it
// (deleted, doubled, swapped with the next, cut in its middle or after its
// first word, text after its values, a NUL or a CR inside, a record's last
// key removed, a count one higher or lower, each number replaced by
// 1e400, nan, nothing, 0x10 or 1,5), is refused with an error naming that
// line, or reads as the unchanged file, or (a word the reader takes
// leniently) is read with a warning naming it, or is a deletion of a line
// a load may go without (kOptionalKeys): never another answer without a
// word. Checked are the lines of every section but those named below.
class ExperimentLineSlips : public ExperimentRoundTrip {
protected:
    // Tries every slip on every line of `written` (of the section `only`
    // alone when given), each load starting from `baseline`; at least
    // `atLeast` slips are tried.
    void CheckSlips(const std::string& written, const std::string& baseline, const char* only, int atLeast);
    // The lines tried, by section and the keys around them (see CheckSlips).
    std::set<std::string> shapes;
};

void ExperimentLineSlips::CheckSlips(const std::string& written, const std::string& baseline, const char* only,
                                     int atLeast)
{
    const std::vector<std::string> lines = SplitLines(written);
    auto load = [&](const std::string& text, std::vector<std::string>& errors, int part = ExperimentAll) {
        std::ofstream(file, std::ios::binary) << text;
        errors.clear();
        if (part == ExperimentAll) {
            EXPECT_EQ(LoadExperiment(target.model, file.string().c_str()), 1);
            for (int i = 0; i < GetModelErrorCount(target.model); ++i) errors.push_back(GetModelError(target.model, i));
        } else {
            // A load of one part, its errors taken as the whole load's are.
            LogErrorCapture capture;
            M(target)->SetUnmatchedExperimentNames(0);
            EXPECT_EQ(LoadExperimentFile(*M(target), file.string(), part), 1);
            errors = capture.Errors();
        }
        return M(target)->GetUnmatchedExperimentNames() == 0;
    };
    // The lines an error may name; empty: any line (a count that does not
    // match shows where the lines it counts do not).
    using Named = std::vector<std::size_t>;
    struct Slip {
        std::string name;
        // The changed lines, false when the slip does not apply to line i.
        std::function<bool(std::vector<std::string>&, std::size_t, Named&)> apply;
        bool deletion = false;
    };
    auto inside = [](char c) {
        return [c](std::vector<std::string>& l, std::size_t i, Named&) {
            if (l[i].empty()) return false;
            l[i].insert(l[i].size() / 2, 1, c);
            return true;
        };
    };
    auto count = [&](long by) {
        return [&lines, by](std::vector<std::string>& l, std::size_t i, Named& named) {
            long n = 0;
            if (!IsCountLine(lines, i) || !WholeNumberLine(l[i], n) || n + by < 0) return false;
            l[i] = std::to_string(n + by);
            named.clear();
            return true;
        };
    };
    std::vector<Slip> slips = {
        {"text appended", [](std::vector<std::string>& l, std::size_t i, Named&) {
             l[i] += "\t1";
             return true;
         }},
        {"cut after the first word", [](std::vector<std::string>& l, std::size_t i, Named&) {
             const std::size_t begin = l[i].find_first_not_of(" \t");
             if (begin == std::string::npos) return false;
             const std::size_t end = l[i].find_first_of(" \t", begin);
             if (end == std::string::npos) return false;
             l[i].resize(end);
             return true;
         }},
        {"cut in its key", [](std::vector<std::string>& l, std::size_t i, Named&) {
             // Cut in the middle of its line, where that is inside its key
             // (a number cut is another number, which no reader can tell).
             const std::string key = LineKey(l[i]);
             if (key.size() < 4 || !std::isalpha(static_cast<unsigned char>(key[0])) || l[i].find(key) != 0)
                 return false;
             l[i].resize(std::min(l[i].size() / 2, key.size() / 2 + 1));
             return true;
         }},
        {"NUL inside", inside('\0')},
        {"CR inside", inside('\r')},
        {"last key removed", [](std::vector<std::string>& l, std::size_t i, Named& named) {
             if (i == 0 || l[i].rfind("End", 0) != 0 || l[i] == "EndDLLSettings") return false;
             l.erase(l.begin() + static_cast<long>(i) - 1);
             named = {i, i + 1};
             return true;
         }},
        {"deleted", [](std::vector<std::string>& l, std::size_t i, Named& named) {
             if (l[i].empty()) return false;
             l.erase(l.begin() + static_cast<long>(i));
             named = {i, i + 1};
             return true;
         }, true},
        {"doubled", [](std::vector<std::string>& l, std::size_t i, Named& named) {
             // A library's settings text is taken as written: a second
             // DLLSettings line is its first line.
             if (l[i].empty() || l[i] == "DLLSettings") return false;
             l.insert(l.begin() + static_cast<long>(i), l[i]);
             named = {i + 1, i + 2};
             return true;
         }},
        {"swapped with the next", [](std::vector<std::string>& l, std::size_t i, Named& named) {
             // Two entries of one list (names, values, axis variables) in
             // another order are another list, as valid.
             // A library's settings text is taken as written: a line moved
             // behind its DLLSettings line is a line of it.
             if (i + 1 >= l.size() || l[i].empty() || l[i + 1].empty() || l[i + 1][0] == '[' ||
                 KeyClass(l[i]) == KeyClass(l[i + 1]) || l[i + 1] == "DLLSettings")
                 return false;
             std::swap(l[i], l[i + 1]);
             named = {i + 1, i + 2};
             return true;
         }},
        {"count one higher", count(1)},
        {"count one lower", count(-1)},
        {"doubled with another value", [](std::vector<std::string>& l, std::size_t i, Named& named) {
             // A key given again, its first number another: neither value
             // may be taken without a word.
             const auto fields = NumberFields(l[i]);
             if (l[i].empty() || !std::isalpha(static_cast<unsigned char>(l[i][0])) || fields.empty() ||
                 l[i] == "DLLSettings")
                 return false;
             std::string other = l[i];
             const std::string word = other.substr(fields[0].first, fields[0].second - fields[0].first);
             other.replace(fields[0].first, word.size(), std::strtod(word.c_str(), nullptr) == 0 ? "1" : "0");
             l.insert(l.begin() + static_cast<long>(i) + 1, other);
             named = {i + 1, i + 2};
             return true;
         }},
        {"one past its values", [&lines](std::vector<std::string>& l, std::size_t i, Named&) {
             // A switch or an enumeration one past its last value (a list of
             // codes: the first number after its last code, and a number
             // between two codes).
             const KeyValues* k = KeyValuesAt(lines, i);
             if (!k || k->maximum >= 0xFFFFFFFFLL || l[i].find('\t') == std::string::npos) return false;
             long long past = k->maximum + 1;
             if (!k->codes.empty()) {
                 past = k->codes.back() + 1;
                 for (long long v = k->minimum; v < k->codes.back(); ++v)
                     if (!k->Holds(v)) {
                         past = v;
                         break;
                     }
             }
             const std::size_t tab = l[i].find('\t');
             const std::size_t end = l[i].find('\t', tab + 1);
             l[i] = l[i].substr(0, tab + 1) + std::to_string(past) + (end == std::string::npos ? "" : l[i].substr(end));
             return true;
         }},
        {"a name changed to one the model lacks", [&](std::vector<std::string>& l, std::size_t i, Named&) {
             // The first name between double quotes that is a variable's.
             const std::size_t open = l[i].find('"');
             const std::size_t close = open == std::string::npos ? open : l[i].find('"', open + 1);
             if (close == std::string::npos) return false;
             const std::string name = l[i].substr(open + 1, close - open - 1);
             if (name.empty() || !M(target)->FindStorage(name)) return false;
             // A label or a title is text, whatever it spells.
             const std::string key = LineKey(l[i]);
             if (key.find("Label") != std::string::npos || key.find("Title") != std::string::npos) return false;
             l[i].insert(close, "q");
             return true;
         }},
    };
    for (const char* by : {"1e400", "nan", "", "0x10", "1,5"})
        for (std::size_t field = 0; field < 3; ++field)
            slips.push_back({std::string("number ") + std::to_string(field + 1) + " replaced by \"" + by + "\"",
                             [by, field](std::vector<std::string>& l, std::size_t i, Named&) {
                                 const auto fields = NumberFields(l[i]);
                                 if (field >= fields.size()) return false;
                                 l[i].replace(fields[field].first, fields[field].second - fields[field].first, by);
                                 return true;
                             }});
    // Every line of every section but the lines of a library's settings
    // text (taken as written: a change to one is another text) with its end
    // line (a line that is not the end line exactly is text, which an empty
    // line may end).
    std::vector<bool> wanted(lines.size(), false);
    std::vector<std::string> sectionOf(lines.size());
    std::string section;
    VerbatimLines verbatim;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (verbatim.Holds(section, lines[i])) continue;
        if (!lines[i].empty() && lines[i].front() == '[' && lines[i].back() == ']') {
            section = lines[i].substr(1, lines[i].size() - 2);
            continue;
        }
        sectionOf[i] = section;
        if (section == "Version" || lines[i] == "EndDLLSettings") continue;
        if (only && section != only) continue;
        wanted[i] = true;
    }
    // The slips of the sections no part load reads alone (they stand before
    // the plots) are read with the plots of the baseline in place of the
    // full ones, so that the 3-D scene is not built for each: their lines
    // keep their numbers.
    auto plotSection = [](const std::string& text) {
        const std::size_t from = text.find("[Plot Specifications]\n");
        const std::size_t to = text.find("\n[", from + 1);
        return std::make_pair(from, to);
    };
    const auto [plotsFrom, plotsTo] = plotSection(written);
    const auto [leanFrom, leanTo] = plotSection(baseline);
    ASSERT_NE(plotsFrom, std::string::npos);
    ASSERT_NE(leanFrom, std::string::npos);
    const std::string lean = written.substr(0, plotsFrom) + baseline.substr(leanFrom, leanTo - leanFrom) +
                             written.substr(plotsTo);
    const std::vector<std::string> leanLines = SplitLines(lean);
    const std::size_t plotsLine = static_cast<std::size_t>(std::count(written.begin(), written.begin() +
                                                                      static_cast<long>(plotsFrom), '\n'));
    std::vector<std::string> errors;
    ASSERT_TRUE(load(lean, errors));
    ASSERT_TRUE(errors.empty()) << errors[0];
    const std::string leanRead = Text(target);
    std::string silent, unnamed;
    int tried = 0;
    // A slip in a section that a load can read alone is read so, the other
    // sections holding what the unchanged file gave them: the 3-D scene is
    // then built only for the slips of the plot specifications.
    const std::pair<const char*, int> parts[] = {
        {"Parameters", ExperimentParameters},         {"Initial Values", ExperimentInitialValues},
        {"Units", ExperimentUnits},                   {"Plot Specifications", ExperimentPlots},
        {"Run Specifications", ExperimentRunSettings}, {"Multiple Run Specifications", ExperimentMultipleRun},
        {"Export Data", ExperimentExportData},        {"BreakPoints", ExperimentBreakPoints}};
    auto partOf = [&](const std::string& name) {
        for (const auto& [section, part] : parts)
            if (name == section) return part;
        return static_cast<int>(ExperimentAll);
    };
    // The part the last slip was read with: the other sections hold what
    // the unchanged file gave them.
    int lastPart = ExperimentAll;
    // A line whose key stands between the same keys as one tried before
    // (the objects of a 3-D scene repeat their blocks) is read by the same
    // code: it is tried once, to keep the test fast.
    auto key = [&](std::size_t i) { return i < lines.size() ? KeyClass(lines[i]) : std::string(); };
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (!wanted[i]) continue;
        std::string shape = key(i - 1) + "\n" + key(i);
        if (sectionOf[i] != "Plot Specifications") shape += "\n" + key(i + 1);
        // A line of the multiple runs that another kind's text held the same
        // was tried with that kind.
        if (only) shape += "\n" + lines[i];
        if (!shapes.insert(sectionOf[i] + "\n" + shape).second && !IsCountLine(lines, i)) continue;
        const int part = partOf(sectionOf[i]);
        const bool leanLoad = part == ExperimentAll && i < plotsLine;
        const std::string& unchanged = leanLoad ? lean : written;
        const std::string& readBack = leanLoad ? leanRead : written;
        for (const Slip& slip : slips) {
            std::vector<std::string> changed = leanLoad ? leanLines : lines;
            Named named = {i + 1};
            if (!slip.apply(changed, i, named)) continue;
            const std::string text = JoinLines(changed);
            if (text == unchanged) continue;
            if (slip.deletion && DeletionAllowed(lines, i, sectionOf[i])) continue;
            // A count that does not match shows where the lines it counts do
            // not: any line from it on may be named.
            if (IsCountLine(lines, i)) named.clear();
            // A slip that moves lines shows where a line of another kind
            // stands: the line may be named, or any up to the first line
            // after the run of lines of its kind (values, names).
            if (!named.empty()) {
                std::size_t end = i + 1;
                while (end < lines.size() && KeyClass(lines[end]) == KeyClass(lines[i])) ++end;
                for (std::size_t n = named.front(); n <= end + 2; ++n) named.push_back(n);
            }
            ++tried;
            if (part != ExperimentAll && part != lastPart) {
                ASSERT_TRUE(load(written, errors));
                ASSERT_TRUE(errors.empty()) << errors[0];
            }
            lastPart = part;
            // From the defaults, so that a line read past shows; a load of
            // plot specifications keeps no plot of the load before.
            if (part != ExperimentPlots) {
                ASSERT_TRUE(load(baseline, errors, part));
                ASSERT_TRUE(errors.empty()) << errors[0];
            }
            // What the log says from here on is this load's.
            const std::string marker = "slip " + std::to_string(tried);
            PostLogInfo(marker.c_str());
            const bool matched = load(text, errors, part);
            const std::string where =
                "line " + std::to_string(i + 1) + " (" + slip.name + "): \"" + ShownText(lines[i]) + "\"";
            auto namesLine = [&](const std::string& e) {
                if (named.empty()) return true;
                for (std::size_t n : named) {
                    const std::string number = std::to_string(n);
                    for (const std::string& form :
                         {"line " + number, "Line " + number, "lines " + number, "and " + number})
                        if (e.find(form) != std::string::npos) {
                            const std::size_t after = e.find(form) + form.size();
                            if (after >= e.size() || !std::isdigit(static_cast<unsigned char>(e[after]))) return true;
                        }
                    // A block's lines, from its first to where its reader stopped.
                    long first = 0, last = 0;
                    const std::size_t range = e.find(" at lines ");
                    if (range != std::string::npos &&
                        std::sscanf(e.c_str() + range, " at lines %ld to %ld", &first, &last) == 2 &&
                        first <= static_cast<long>(n) && static_cast<long>(n) <= last)
                        return true;
                }
                return false;
            };
            if (errors.empty() && matched) {
                if (Text(target) == readBack) continue;
                // A word read leniently is said with its line.
                LogSnapshot log;
                ASSERT_TRUE(GetLogSnapshot(log));
                bool warned = false;
                const std::size_t from = log.text.rfind(marker);
                for (std::size_t at = from == std::string::npos ? from : log.text.find("Warning: ", from);
                     at != std::string::npos; at = log.text.find("Warning: ", at + 1))
                    if (namesLine(log.text.substr(at, log.text.find('\n', at) - at))) warned = true;
                if (!warned) silent += "\n" + where;
                continue;
            }
            // A refusal names the line: its number (the ranges of a block
            // that holds it), or the name of a name-value entry.
            bool names = !matched;
            const EntryLine entry = SplitEntryLine(lines[i]);
            for (const std::string& e : errors) {
                if (namesLine(e)) names = true;
                if (!entry.name.empty() && e.find("'" + entry.name + "'") != std::string::npos) names = true;
                // A record's refusal that quotes the key of the line as changed.
                const std::string key = LineKey(changed[i]);
                if (!key.empty() && changed[i].size() > key.size() &&
                    e.find(key + " " + ShownText(changed[i].substr(key.size()))) != std::string::npos)
                    names = true;
            }
            if (!names) unnamed += "\n" + where + " -> " + errors[0];
        }
    }
    EXPECT_GT(tried, atLeast);
    EXPECT_EQ(silent, "") << "read as something else without an error";
    EXPECT_EQ(unnamed, "") << "refused without naming the line";
}

TEST_F(ExperimentLineSlips, EverySlipOfALineIsRefusedNamingItOrReadTheSame)
{
    const std::string baseline = Text(target);
    Configure();
    CheckSlips(Text(source), baseline, nullptr, 150);
}

// The lines of the multiple runs of every kind, each with another
// optimisation method: what a kind reads differently (a sweep's spacing) is
// slipped too.
TEST_F(ExperimentLineSlips, EverySlipOfAMultipleRunLineOfEveryKindIsRefusedOrReadTheSame)
{
    const std::string baseline = Text(target);
    Configure();
    CMultipleRunSettings& r = *M(source)->GetMultipleRun()->settings;
    for (int type = 0; type < RunTypeCount; ++type) {
        SCOPED_TRACE(kRunTypeKeywords[type]);
        r.runType = type;
        r.optimizationMethod = type % kMethodCount;
        // A sweep takes a logarithmic range above 0 only.
        r.parameters[0]->SetLinear(type == SweepRun ? 1 : 0);
        CheckSlips(Text(source), baseline, "Multiple Run Specifications", type == 0 ? 30 : 3);
    }
}

// The slips that were read as something else without a word, each refused
// now with its line: a key line of a frequency response, a plot, a 3-D
// scene or the export data cut after its key, a library name cut, an end
// line with text after it, a key of a RungeKutta8 block or its end line
// left out, text after a method's numbers.
TEST_F(ExperimentRoundTrip, SlipsOnceReadAsSomethingElseAreRefusedWithTheirLine)
{
    Configure();
    const std::string written = Text(source);
    const struct {
        const char* from;  // the first line of the text so, whole
        const char* to;    // what it becomes
        int offset;        // the line named, from the changed one
        const char* error; // a part of the error
    } cases[] = {
        {"Input\t\"[k]\"", "Input", 0, "Input \"\" is not a name between double quotes"},
        {"FreqRangeMax\t100000\n", "", 0, "gives a part of the frequency range"},
        {"Title\t\"m\"", "Title", 0, "Title \"\" is not one value of its kind"},
        {"Scaling\t3", "Scaling", 0, "Scaling is not followed by a whole number alone"},
        {"TRUE\t\"time\"", "TRUE", 0, "is neither FALSE nor TRUE with a variable's name"},
        {"ScaleValue\nvalue\t1", "ScaleValue\nvalue", 1, "\"value\" is not a value line"},
        {"FrameEnd", "FrameEnd\t1", 0, "\"FrameEnd\t1\" is no key of the block before FrameEnd"},
        {"ObjectName\t\"Reference Frame\"", "ObjectName", 0, "\"ObjectName\" is no key of the block"},
        {"ReadFilename\t\"in.n\"", "ReadFilename", 0, "ReadFilename \"\" is not a name between double quotes"},
        {"DllName\t\"lib/runseries.so\"", "DllName", 0, "is outside every section"},
        {"MaxNrStiffnessSteps\t5\n", "", -9, "holds 10 lines, not the 11 its writer writes"},
        {"EndRungeKutta8\n", "", -10, "ends with \"RungeKuttaFehlberg\", not EndRungeKutta8"},
        {"\t0.002\n", "\t0.002\t1\n", 0, "holds more than the settings of the integration method Euler"},
        // The line before the one changed ends where `from` begins.
        {"\nMinimize\t", " 1\nMinimize\t", 0, "MultipleRunType \"ToleranceVarianceAnalysis 1\" is not one run type alone"},
        {"\nNumberOfVariables\t", "\tx\nNumberOfVariables\t", 0,
         "OptimizationMethod \"PerpendicularSearch\tx\" is not one optimisation method alone"},
        {"\nEndDLLSettings\n", "\nEndDLLSettings\t1\n", 1,
         "\"EndDLLSettings\t1\" holds more than EndDLLSettings: the library settings text is not read"},
        {"ShowReferenceFrame\t1\n", "ShowReferenceFrame\t1\t0\n", 0,
         "is no key of the block"},
        {"ShowReferenceFrame\t1\n", "ShowReferenceFrame\t1 \n", 0,
         "\"ShowReferenceFrame\t1\" is not a key alone or a key, a TAB and its value"},
        {"ShowReferenceFrame\t1\n", "ShowReferenceFrame 1\n", 0,
         "\"ShowReferenceFrame 1\" is not a key alone or a key, a TAB and its value"},
        {"ShowReferenceFrame\t1\n", "ShowReferenceFrame\t1x\n", 0, "is no key of the block"},
        {"DuplicatePositionOffset\t0\t0\t0\n", "DuplicatePositionOffset\t0\t0\t0\t1\n", 0, "is no key of the block"},
    };
    for (const auto& c : cases) {
        const std::size_t at = written.find(c.from);
        ASSERT_NE(at, std::string::npos) << c.from;
        std::string text = written;
        text.replace(at, std::strlen(c.from), c.to);
        const long line =
            static_cast<long>(std::count(written.begin(), written.begin() + static_cast<long>(at), '\n')) + 1;
        std::ofstream(file, std::ios::binary) << text;
        ASSERT_EQ(LoadExperiment(target.model, file.string().c_str()), 1);
        std::string errors;
        for (int i = 0; i < GetModelErrorCount(target.model); ++i)
            errors += std::string(GetModelError(target.model, i)) + "\n";
        EXPECT_NE(errors.find(c.error), std::string::npos) << c.from << "\n" << errors;
        const std::string named = std::to_string(line + c.offset);
        EXPECT_TRUE(errors.find("line " + named) != std::string::npos ||
                    errors.find("Line " + named) != std::string::npos ||
                    errors.find("lines " + named) != std::string::npos)
            << c.from << ": line " << named << "\n" << errors;
    }
}

// A RungeKutta8 block in its short form (the name, the numbers and the end
// line, as hand-written files have it) is read with every key at its
// default; its numbers are taken as written.
TEST_F(ExperimentRoundTrip, TheShortFormOfARungeKutta8BlockTakesTheDefaults)
{
    Configure();
    const std::string written = Text(source);
    const std::size_t name = written.find("\nRungeKutta8\n");
    ASSERT_NE(name, std::string::npos);
    const std::size_t keys = written.find('\n', written.find('\n', name + 1) + 1) + 1;
    const std::size_t end = written.find("EndRungeKutta8\n", keys);
    ASSERT_NE(end, std::string::npos);
    const std::string numbers = written.substr(name + 13, keys - name - 13);
    std::string text = written;
    text.erase(keys, end - keys);
    std::ofstream(file, std::ios::binary) << text;
    ASSERT_EQ(LoadExperiment(target.model, file.string().c_str()), 1);
    EXPECT_EQ(GetModelErrorCount(target.model), 0) << (GetModelErrorCount(target.model) ? GetModelError(target.model, 0) : "");
    EXPECT_NE(Text(target).find("RungeKutta8\n" + numbers +
                                "SafetyFactor\t0.9\nFactor1\t0.33\nFactor2\t6\nBeta\t0\nUseMaxNrSteps\t0\n"
                                "MaxNrSteps\t100000\nUseStiffnessDetection\t0\nMaxNrStiffnessSteps\t1000\n"
                                "EndRungeKutta8\n"),
              std::string::npos)
        << Text(target);
}

// A key given twice in a curve block or among a scene's keys, a switch or an
// enumeration outside its values, and a library's settings text without its
// library or its end line: each was read as something else without a word,
// and each is refused naming its line.
TEST_F(ExperimentRoundTrip, KeysTwiceAndValuesOutsideTheirKeysAreRefusedWithTheirLine)
{
    Configure();
    const std::string written = Text(source);
    const struct {
        const char* key;     // the first line of this key is changed
        const char* before;  // a line put before it, or null
        const char* value;   // its value replaced by this, or null; "-" removes the line
        int offset;          // the line named, from the changed one
        std::string error;   // a part of the error
    } cases[] = {
        {"LineColor", "LineColor\t255", nullptr, 1, "the key LineColor is given twice in the curve block"},
        {"LineStyle", "LineStyle\t2", nullptr, 1, "the key LineStyle is given twice in the curve block"},
        {"TickColor", "TickColor\t0", nullptr, 1, "the key TickColor is given twice in the curve block"},
        {"TickStyle", "TickStyle\t8\t25", nullptr, 1, "the key TickStyle is given twice in the curve block"},
        {"LineThickness", "LineThickness\t3", nullptr, 1, "the key LineThickness is given twice in the curve block"},
        {"LineOrder", "LineOrder\t0", nullptr, 1, "the key LineOrder is given twice in the curve block"},
        {"ShowYValues", "ShowYValues\t0", nullptr, 1, "the key ShowYValues is given twice in the curve block"},
        {"ShowXUnit", "ShowXUnit\t0", nullptr, 1, "the key ShowXUnit is given twice in the curve block"},
        {"SceneBackgroundColor", "SceneBackgroundColor\t0", nullptr, 1,
         "the key SceneBackgroundColor is given twice in the scene's keys"},
        {"SceneRenderQuality", "SceneRenderQuality\t64", nullptr, 1,
         "the key SceneRenderQuality is given twice in the scene's keys"},
        {"ResultVarUsage", nullptr, "4", 0, "ResultVarUsage \"4\" is not one of the codes 0, 2, 3, 5 or 6"},
        {"DrawGrid", nullptr, "2", 0, "DrawGrid 2 is not 0 or 1"},
        {"Scaling", nullptr, "4", 0, "Scaling 4 is not 0 to 3"},
        {"LineColor", nullptr, "-1", 0, "LineColor -1 is not 0 to 4294967295"},
        {"GridColor", nullptr, "4294967296", 0, "GridColor 4294967296 is not 0 to 4294967295"},
        {"TitleItalic", nullptr, "-1", 0, "TitleItalic -1 is not 0 or 1"},
        {"TitlePosition", nullptr, "3", 0, "TitlePosition 3 is not 0 to 2"},
        {"LineStyle", nullptr, "6", 0, "LineStyle 6 is not 0 to 5"},
        {"ShowTitle", nullptr, "0", 0, "ShowTitle 0 disagrees with ShowPlotTitle 1"},
        {"XLinear", nullptr, "0", 0, "XLinear 0 disagrees with the Linear 1 of the X axis block"},
        {"NrDuplicates", nullptr, "-1", 0, "NrDuplicates -1 is not 0 to 1000"},
        {"NrDuplicates", nullptr, "2147483647", 0, "NrDuplicates 2147483647 is not 0 to 1000"},
        {"LightType", nullptr, "5", 0, "LightType 5 is not 0 to 4"},
        {"OrientationType", nullptr, "5", 0, "OrientationType 5 is not 0 to 4"},
        {"DllName", nullptr, "-", 0, "DLLSettings stands without the DllName line of its library before it"},
        {"EndDLLSettings", nullptr, "-", 0, "ends without its EndDLLSettings line"},
    };
    const std::vector<std::string> lines = SplitLines(written);
    for (const auto& c : cases) {
        std::vector<std::string> changed = lines;
        std::size_t at = 0;
        while (at < changed.size() && LineKey(changed[at]) != c.key) ++at;
        ASSERT_LT(at, changed.size()) << c.key;
        if (c.value && std::string(c.value) == "-") {
            changed.erase(changed.begin() + static_cast<long>(at));
        } else if (c.value) {
            const std::size_t tab = changed[at].find('\t');
            const std::size_t end = changed[at].find('\t', tab + 1);
            changed[at] = std::string(c.key) + "\t" + c.value + (end == std::string::npos ? "" : changed[at].substr(end));
        }
        if (c.before) changed.insert(changed.begin() + static_cast<long>(at), c.before);
        std::ofstream(file, std::ios::binary) << JoinLines(changed);
        ASSERT_EQ(LoadExperiment(target.model, file.string().c_str()), 1);
        std::string errors;
        for (int i = 0; i < GetModelErrorCount(target.model); ++i)
            errors += std::string(GetModelError(target.model, i)) + "\n";
        EXPECT_NE(errors.find(c.error), std::string::npos) << c.key << "\n" << errors;
        const std::string named = std::to_string(static_cast<long>(at) + 1 + c.offset);
        EXPECT_TRUE(errors.find("line " + named + ":") != std::string::npos ||
                    errors.find("line " + named + " ") != std::string::npos)
            << c.key << ": line " << named << "\n" << errors;
    }
}

namespace {

// A switch line: a key, a TAB and 0 or 1 alone, the key a switch (in the
// plot and scene blocks, one whose values are 0 and 1; a scene's bound
// values are no keys).
bool IsSwitchLine(const std::string& line)
{
    const std::size_t tab = line.find('\t');
    if (tab == std::string::npos || tab == 0 || !std::isalpha(static_cast<unsigned char>(line[0])) ||
        (line.compare(tab, std::string::npos, "\t0") != 0 && line.compare(tab, std::string::npos, "\t1") != 0))
        return false;
    const std::string key = line.substr(0, tab);
    if (key == "value") return false;
    for (const auto* table : {&PlotKeyValues(), &SceneKeyValues()})
        if (const KeyValues* k = FindKeyValues(*table, key)) return k->minimum == 0 && k->maximum == 1 && k->codes.empty();
    return true;
}

// Every mesh below an object with its texture, the texture's transparent
// colour and its material on.
void TurnOnMeshParts(D3DBasicObject* object)
{
    if (auto* mesh = dynamic_cast<D3DMesh*>(object)) {
        mesh->ApplyTexture = 1;
        mesh->TextureFileName = "wood.bmp";
        mesh->TextureHasTransparentColor = 1;
        mesh->ApplyMaterial = 1;
    }
    for (D3DBasicObject* child : object->Children()) TurnOnMeshParts(child);
}

// The lines of a that b lacks, each as often as a holds it more.
std::vector<std::string> LinesLacked(const std::vector<std::string>& a, const std::vector<std::string>& b)
{
    std::map<std::string, int> count;
    for (const std::string& l : b) ++count[l];
    std::vector<std::string> lacked;
    for (const std::string& l : a)
        if (count[l]-- <= 0) lacked.push_back(l);
    return lacked;
}

}  // namespace

// What a reader takes its writer writes back, whatever the switches say: in
// the written full experiment (a cube added, its meshes with every part on, so that it
// holds the keys their switches turn off) each switch is turned to its other
// value and the text loaded; every line it held (the keys a switch turned
// off leaves in the text included) is written back, or the load refuses the
// text. A switch's key left out at 0 reads as 0.
TEST_F(ExperimentRoundTrip, EveryKeyReadIsWrittenBackWithEachSwitchTurned)
{
    Configure();
    PlotManager& plots = *M(source)->GetBoundPlotManager();
    int scenes = 0;
    for (int i = 0; i < plots.GetPlotCount(); ++i)
        if (auto* p = dynamic_cast<D3DPlot*>(plots.GetPlot(i))) {
            ASSERT_EQ(p->GetScene().EnsureScene(), 1);
            new D3DCube(&p->GetScene(), p->GetScene().GetRoot());
            TurnOnMeshParts(p->GetScene().GetRoot());
            ++scenes;
        }
    ASSERT_EQ(scenes, 1);
    const std::string written = Text(source);
    ASSERT_NE(written.find("TextureTransparentColor"), std::string::npos);
    ASSERT_NE(written.find("MaterialPower"), std::string::npos);
    const std::vector<std::string> lines = SplitLines(written);
    std::string lost;
    int turned = 0, refused = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (!IsSwitchLine(lines[i])) continue;
        std::vector<std::string> changed = lines;
        changed[i].back() = changed[i].back() == '0' ? '1' : '0';
        std::ofstream(file, std::ios::binary) << JoinLines(changed);
        ASSERT_EQ(LoadExperiment(target.model, file.string().c_str()), 1);
        ++turned;
        if (GetModelErrorCount(target.model) > 0) {
            ++refused;
            continue;
        }
        const std::string back = Text(target);
        for (const std::string& l : LinesLacked(changed, SplitLines(back))) {
            // A switch at 0 that the writer leaves out: its key has fewer
            // lines in what is written back.
            const std::string key = "\n" + l.substr(0, l.find('\t') + 1);
            auto count = [&key](const std::string& text) {
                int n = 0;
                for (std::size_t at = text.find(key); at != std::string::npos; at = text.find(key, at + 1)) ++n;
                return n;
            };
            if (IsSwitchLine(l) && l.back() == '0' && count(back) < count("\n" + JoinLines(changed))) continue;
            lost += "\nline " + std::to_string(i + 1) + " \"" + changed[i] + "\": \"" + l + "\" is not written back";
        }
    }
    EXPECT_GT(turned, 100);
    EXPECT_LT(refused, turned);
    EXPECT_EQ(lost, "");
}
