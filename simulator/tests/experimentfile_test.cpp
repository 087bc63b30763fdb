// The experiment file: the text written for a small model, round trips,
// files from Windows, shuffled sections, partial loads, kept sections of
// other owners, and the run-specification section per integration method.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include <sys/stat.h>
#include <unistd.h>

#include "kernel/methods/integrationmethod.h"
#include "kernel/methods/rungekutta8.h"
#include "kernel/methods/vodeadams.h"
#include "kernel/methods/backwardeuler.h"
#include "kernel/simulator.h"
#include "simulator/experiment/experimentexports.h"
#include "platform/clipboard.h"
#include "simulator/experiment/experimentdescription.h"
#include "simulator/experiment/experimentfile.h"
#include "simulator/experiment/oldexperimentset.h"
#include "simulator/experiment/oldmultirunfile.h"
#include "simulator/multirun/multiplerun.h"
#include "simulator/multirun/multirunparameter.h"
#include "simulator/experiment/runspecsection.h"
#include "simulator/model/model.h"
#include "simulator/model/modelexports.h"
#include "simulator/model/tables.h"
#include "simulatortest.h"
#include "testfiles.h"

namespace fs = std::filesystem;

namespace {

std::string Slurp(const fs::path& file) { return testfiles::ReadAll(file.string()); }

// Binary mode puts the bytes on disk as given, so a test decides itself between LF and CR LF. An
// existing file is overwritten.
void Spit(const fs::path& file, const std::string& text)
{
    std::ofstream out(file, std::ios::binary);
    out << text;
}

// The body of one section (from after its header to the next header).
std::string SectionOf(const std::string& text, const std::string& name)
{
    // The header is looked for with an LF line end, so this works on text as the writer makes it,
    // not on CR LF text.
    const std::string header = "[" + name + "]\n";
    const std::size_t at = text.find(header);
    if (at == std::string::npos) return "<none>";
    const std::size_t from = at + header.size();
    const std::size_t next = text.find("\n[", from);
    // The + 1 keeps the line end before the next header, so the body includes the blank line that
    // closes the section: "x\n\n[B]" gives "x\n\n". The last section runs to the end of the text.
    return text.substr(from, next == std::string::npos ? std::string::npos : next + 1 - from);
}

// The tests share one small model with two parameters, an initial value, a state, a rate and a
// favourite, run by a simulator with three methods. The expected texts below spell out these
// names, values and their order, so a change in SetUp changes them too.
class ExperimentFileTest : public simtest::TablesTest {
protected:
    void SetUp() override
    {
        TablesTest::SetUp();
        // The process number in the name keeps test processes that run at the same time out of
        // each other's files.
        dir = fs::path(::testing::TempDir()) / ("experiment_" + std::to_string(::getpid()));
        fs::create_directories(dir);
        sim = CreateSimulator();
        // The order of creation is the order in the written run settings: Euler has position 0,
        // Runge-Kutta 8 position 1 and BDF position 2. The tests look for these numbers.
        euler = CreateEulerMethod(sim);
        rk8 = CreateRungeKutta8(sim);
        bdf = CreateBDFMethod(sim);
        SetIntegrationMethod(sim, rk8);
        InitializeSimulatorTime(sim, 0.0, 2.5);
        model = CreateModelWithSimulator("m", sim);
        ASSERT_GE(model, 0);
        // This comes before x and dx are added, because those are bound to the simulator's state
        // and rate arrays.
        ASSERT_EQ(ModelAllocateStatesAndRates(model, 1, 0, 0, 0), 1);
        // Parameters live in the caller's cells.
        k = AddVariable(model, "k", 'P', 0, &parameterCells[0], 0, "N/m", nullptr);
        c = AddVariable(model, "c", 'P', 0, &parameterCells[1], 0, nullptr, nullptr);
        ASSERT_TRUE(k && c);
        // No cell is passed for x0, so the tests read and set it through the pointer that
        // AddVariable returns.
        x0 = AddVariable(model, "x0", 'I', 0, nullptr, 0, nullptr, nullptr);
        AddVariable(model, "x", 's', 0, GetIndepStates(sim), 0, nullptr, nullptr);
        AddVariable(model, "dx", 'R', 0, GetIndepRates(sim), 0, nullptr, nullptr);
        *k = 2.5;
        *c = 0.125;
        *x0 = 1.0 / 3.0;
        AddVariableToFavorites("x", model);
        int row = 0, col = 0;
        // k was added with the unit "N/m". The [Units] section is expected to hold the display
        // unit "kN/m" instead.
        M()->FindVariable("k", row, col, 1)->SetDisplayUnitName("kN/m");
    }
    // The model is cleared before the base class tears down its part, the reverse of the order in
    // SetUp. The folder goes last, with what the tests left in it.
    void TearDown() override
    {
        ClearModel(model);
        TablesTest::TearDown();
        fs::remove_all(dir);
    }
    Model* M() { return ModelFromIndex(model); }
    // The text the writer makes of the model in its present state, without a file. The tests use
    // it both as the expected result and as raw material for altered experiments.
    std::string Text(double version = kExperimentVersion)
    {
        std::ostringstream out;
        EXPECT_EQ(WriteExperimentText(*M(), out, version), 1);
        return out.str();
    }

    fs::path dir;
    // Table indices, with -1 for an entry that has not been made.
    int sim = -1, model = -1, euler = -1, rk8 = -1, bdf = -1;
    // Storage for k and c, handed to the model by address. It has to outlive the model, which
    // TearDown clears before the fixture is destroyed.
    double parameterCells[2] = {};
    double *k = nullptr, *c = nullptr, *x0 = nullptr;
};

TEST_F(ExperimentFileTest, WritesTheSectionsOfASmallModel)
{
    // rfind with start position 0 can match nowhere but at the beginning, so a result of 0 means
    // that the text starts with the expected part. The same check is used further down.
    const std::string text = Text();
    // The version line, the model's own sections, and the frame of the run
    // settings, as the format fixes them; 1/3 with the digits that read it
    // back.
    EXPECT_EQ(text.rfind("[Version]\nVersionNumber\t3.3\n\n[Parameters]\n\"k\"\t2.5\n\"c\"\t0.125\n\n"
                         "[Favorites]\n\"x\"\t0\n\n[Input Probes]\n\n[Output Probes]\n\n"
                         "[Frequency Responses]\n0\n\n[Units]\n\"k\"\t\"kN/m\"\n\n"
                         "[Initial Values]\n\"x0\"\t0.3333333333333333\n\n[Plot Specifications]\n",
                         0),
              0u)
        << text;
    const std::string run = SectionOf(text, "Run Specifications");
    EXPECT_EQ(run.rfind("StartTime\t0\nFinishTime\t2.5\n", 0), 0u) << run;
    // The 3 is the number of method blocks that follow, and Euler's comes first.
    EXPECT_NE(run.find("\n3\nEuler\n"), std::string::npos) << run;
    // After the blocks comes the position of the current method, counted from 0: Runge-Kutta 8 was
    // created second, so it is 1. The EndlessSimulation line follows directly.
    EXPECT_NE(run.find("\n1\nEndlessSimulation\t0\n\n"), std::string::npos) << run;
    // The breakpoints are the last section. Its header takes 13 characters, the count 0 one and
    // the two line ends two, together 16.
    EXPECT_EQ(text.substr(text.size() - 16), "[BreakPoints]\n0\n");
}

TEST_F(ExperimentFileTest, OlderVersionsLeaveOutSelectionsAndNewerMethods)
{
    // The sections for favourites, input probes and output probes are left out, but their blank
    // lines stay. With the one that closes the parameters, four empty lines stand before the
    // frequency responses.
    const std::string text = Text(3.0);
    EXPECT_EQ(text.rfind("[Version]\nVersionNumber\t3\n\n[Parameters]\n\"k\"\t2.5\n\"c\"\t0.125\n\n\n\n\n"
                         "[Frequency Responses]\n",
                         0),
              0u)
        << text;
    const std::string run = SectionOf(text, "Run Specifications");
    // Runge-Kutta 8 (current) is newer than 3.0: Euler and BDF, position 0.
    EXPECT_NE(run.find("\n2\nEuler\n"), std::string::npos) << run;
    EXPECT_EQ(run.find("RungeKutta8"), std::string::npos) << run;
    // The current method has no block in this text, so its position in the simulator's table, 1,
    // would name BDF here. The writer puts 0, the first block.
    EXPECT_NE(run.find("\n0\nEndlessSimulation\t0\n"), std::string::npos) << run;
}

// What the file holds is changed in the model between writing and loading, so a value can be right
// again only because the load restored it.
TEST_F(ExperimentFileTest, RoundTripRestoresValuesAndWritesTheSameText)
{
    const fs::path file = dir / "a.exp";
    ASSERT_EQ(WriteExperimentFile(*M(), file.string(), kExperimentVersion), 1);
    const std::string first = Slurp(file);
    *k = 9;
    *c = -1;
    *x0 = 7;
    M()->endless = 1;
    SetIntegrationMethod(sim, euler);
    M()->RemoveFromFavorites("x");
    ASSERT_EQ(LoadExperimentFile(*M(), file.string(), ExperimentAll), 1);
    EXPECT_EQ(*k, 2.5);
    EXPECT_EQ(*c, 0.125);
    EXPECT_NEAR(*x0, 1.0 / 3.0, 1e-13);
    EXPECT_EQ(M()->endless, 0);
    // Both sides are the method object from the table: the load selects the existing Runge-Kutta 8
    // and does not make another one.
    EXPECT_EQ(SimulatorFromIndex(sim)->GetIntegrationMethod(), GetIntegrationMethod(rk8));
    ASSERT_EQ(M()->GetFavorites().size(), 1u);
    EXPECT_EQ(Text(), first);
    // A full load gives the model the path of the file as its experiment name. A partial load,
    // tested below, does not.
    std::string name;
    M()->GetExperimentFileName(name);
    EXPECT_EQ(name, file.string());
}

TEST_F(ExperimentFileTest, ReadsWindowsLineEndsAndShuffledSections)
{
    // The text is altered while it still has LF line ends, since SectionOf needs them. The
    // conversion to CR LF comes last.
    std::string text = Text();
    // Initial values first, parameters last, CR LF line ends.
    const std::string params = "[Parameters]\n" + SectionOf(text, "Parameters");
    const std::string initials = "[Initial Values]\n" + SectionOf(text, "Initial Values");
    text.erase(text.find(params), params.size());
    text.erase(text.find(initials), initials.size());
    // The initial values now stand even before the [Version] section, so the reader cannot count
    // on the version line being first.
    text = initials + text + "\n" + params;
    std::string crlf;
    for (char ch : text) crlf += ch == '\n' ? std::string("\r\n") : std::string(1, ch);
    const fs::path file = dir / "windows.exp";
    Spit(file, crlf);
    *k = 0;
    *c = 0;
    *x0 = 0;
    // The file says 0, so a run-settings section that was skipped would leave the 1 behind.
    M()->endless = 1;
    ASSERT_EQ(LoadExperimentFile(*M(), file.string(), ExperimentAll), 1);
    EXPECT_EQ(*k, 2.5);
    EXPECT_EQ(*c, 0.125);
    EXPECT_NEAR(*x0, 1.0 / 3.0, 1e-13);
    EXPECT_EQ(M()->endless, 0);
}

TEST_F(ExperimentFileTest, PartialLoadReadsOneGroupAndKeepsTheName)
{
    const fs::path file = dir / "part.exp";
    ASSERT_EQ(WriteExperimentFile(*M(), file.string(), kExperimentVersion), 1);
    // Set after the write, so that a name taken over from the file would show at the end.
    M()->SetExperimentName("other.exp");
    *k = 0;
    *x0 = 0;
    // Just the initial values are asked for: x0 comes back from the file, while k keeps its 0
    // although the file has 2.5 for it.
    ASSERT_EQ(LoadExperimentFile(*M(), file.string(), ExperimentInitialValues), 1);
    EXPECT_EQ(*k, 0.0);
    EXPECT_NEAR(*x0, 1.0 / 3.0, 1e-13);
    std::string name;
    M()->GetExperimentFileName(name);
    EXPECT_EQ(name, "other.exp");
}

TEST_F(ExperimentFileTest, NamesTheModelLacksGiveOneCollectedMessage)
{
    std::istringstream bad("[Parameters]\n\"k\"\tnan\n\"c\"\t1e999\n\n");
    ASSERT_EQ(ReadExperimentText(*M(), bad, ExperimentParameters), 1);
    EXPECT_EQ(*k, 2.5);
    EXPECT_EQ(*c, 0.125);
    EXPECT_EQ(simtest::LastLogLine(), "Error: The value of 'c' in the experiment is not a finite number at line 3 of the experiment");
    // Unknown names do not stop the reading: k, between the two, still gets its 4. Both complaints
    // stand together in the last log line, each with its own line number.
    std::istringstream in("[Parameters]\n\"nope\"\t1\n\"k\"\t4\n\"gone\"\t2\n\n");
    ASSERT_EQ(ReadExperimentText(*M(), in, ExperimentParameters), 1);
    EXPECT_EQ(*k, 4.0);
    LogSnapshot log;
    ASSERT_TRUE(GetLogSnapshot(log));
    EXPECT_NE(log.lastLine.find("Parameter 'nope' not found at line 2 of the experiment"), std::string::npos)
        << log.lastLine;
    EXPECT_NE(log.lastLine.find("Parameter 'gone' not found at line 4 of the experiment"), std::string::npos)
        << log.lastLine;
}

TEST_F(ExperimentFileTest, EndlessLine)
{
    std::string text = Text();
    // "EndlessSimulation" has 17 characters; with the tab and the digit it makes the 19 that are
    // replaced below. The position holds for both copies, as each is made from the unchanged text.
    const std::size_t at = text.find("EndlessSimulation\t0");
    std::string on = text;
    on.replace(at, 19, "EndlessSimulation\t1");
    std::istringstream in(on);
    ReadExperimentText(*M(), in, ExperimentRunSettings);
    EXPECT_EQ(M()->endless, 1);
    std::string bad = text;
    // The line keeps its name but loses its value. Since the read before set the flag to 1, the 1
    // expected below shows that a refused line leaves the setting alone.
    bad.replace(at, 19, "EndlessSimulation");
    std::istringstream badIn(bad);
    ReadExperimentText(*M(), badIn, ExperimentRunSettings);
    EXPECT_EQ(M()->endless, 1);
    // The line number counts from the top of the whole experiment, not from the section. Adding a
    // line to the fixture's earlier sections, or to the method blocks, moves the 55.
    EXPECT_EQ(simtest::LastLogLine(),
              "Error: Error reading the run specifications at line 55 of the experiment: EndlessSimulation \"\" is not 0 or 1");
}

TEST_F(ExperimentFileTest, ResponsesAndBreakPointsPassThroughUnchanged)
{
    std::string text = Text();
    const std::string freq =
        "1\nInput\t\"x\"\nOutput\t\"dx\"\nNumeric\t1\nAbsoluteTolerance\t1e-06\nRelativeTolerance\t0.001\n"
        "LinearSystemTolerance\t0\nSimulateToTime\t0\nUseAbsTolIfNecessary\t1\nOutputAsLinearSystem\t1\n"
        "AutoFrequencyRange\t1\nFrequencyInHz\t1\nFreqRangeMin\t0.1\nFreqRangeMax\t100000\nEndFrequencyResponseInfo\n";
    // The 24 characters are the 21 of the header, the count 0 and two line ends. The new text
    // starts with the count 1, followed by the response block.
    text.replace(text.find("[Frequency Responses]\n0\n"), 24, "[Frequency Responses]\n" + freq);
    // The breakpoints are read and written back as they were.
    text.replace(text.find("[BreakPoints]\n0\n"), 16,
                 "[BreakPoints]\n1\nBreakVariable\t\"x\"\nBreakCondition\t4\nCompareVariable\t\"\"\n"
                 "CompareValue\t2\nSkipNumber\t0\nActive\t1\nBreakWhen\t0\nEndBreakPoint\n");
    const fs::path file = dir / "kept.exp";
    Spit(file, text);
    ASSERT_EQ(LoadExperimentFile(*M(), file.string(), ExperimentAll), 1);
    // The comparison covers the whole text, so a field that is lost, reordered or written in
    // another form fails here.
    EXPECT_EQ(Text(), text);
}

TEST_F(ExperimentFileTest, FailedWriteKeepsThePreviousFile)
{
    const fs::path file = dir / "keep.exp";
    Spit(file, "previous");
    // Without a simulator the run settings cannot be written.
    const int lone = CreateModel("lone");
    // This model comes from CreateModel, without a simulator. It is a second model beside the
    // fixture's, so the test clears it itself.
    ASSERT_GE(lone, 0);
    EXPECT_EQ(WriteExperimentFile(*ModelFromIndex(lone), file.string(), kExperimentVersion), 0);
    EXPECT_EQ(Slurp(file), "previous");
    std::string name;
    // A write that fails does not give the model an experiment name either.
    EXPECT_EQ(ModelFromIndex(lone)->GetExperimentFileName(name), 0);
    ClearModel(lone);
    // A folder that does not exist.
    EXPECT_EQ(WriteExperiment(model, (dir / "no" / "such.exp").string().c_str()), 0);
}

// A pipe (or device) under the name would be replaced by a plain file: the
// write is refused, the pipe stays and the experiment keeps its name.
TEST_F(ExperimentFileTest, WriteRefusesATargetThatIsNoRegularFile)
{
    const fs::path fifo = dir / "pipe.exp";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_EQ(WriteExperiment(model, fifo.string().c_str()), 0);
    EXPECT_TRUE(fs::is_fifo(fifo));
    EXPECT_NE(simtest::LastLogLine().find("is not a regular file"), std::string::npos) << simtest::LastLogLine();
    std::string name;
    // The result 0 means that the model has no experiment name; the refused write has not set one.
    EXPECT_EQ(M()->GetExperimentFileName(name), 0);
}

// What is not a regular file (an endless device, a pipe without a writer)
// and a file far beyond any experiment are refused at once with the reason,
// as an experiment and as the files of an older set.
TEST_F(ExperimentFileTest, LoadRefusesDevicesPipesAndHugeFiles)
{
    // Opening a pipe for reading normally waits for a writer, and there is none here. A loader
    // that opened it before checking its kind would hang in this test.
    const fs::path fifo = dir / "pipe.exp";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const fs::path olderFifo = dir / "pipe.p";
    ASSERT_EQ(::mkfifo(olderFifo.c_str(), 0600), 0);
    const fs::path huge = dir / "huge.exp";
    Spit(huge, "[Parameters]\n\"k\"\t1\n");
    // 257 shifted left by 20 bits is 257 MB, just over the limit of 256 MB. The file begins with a
    // valid entry for k, so a loader that read on would change the value.
    ASSERT_EQ(::truncate(huge.c_str(), off_t(257) << 20), 0);  // sparse: no disk used
    const fs::path hugeOlder = dir / "huge.p";
    Spit(hugeOlder, "a b c d #DParam\nk 1\n");
    ASSERT_EQ(::truncate(hugeOlder.c_str(), off_t(257) << 20), 0);
    struct Case {
        std::string file;
        std::string reason;
    };
    const Case cases[] = {
        {"/dev/zero", "\"/dev/zero\" is not a regular file"},
        {fifo.string(), "\"" + fifo.string() + "\" is not a regular file"},
        {olderFifo.string(), "\"" + olderFifo.string() + "\" is not a regular file"},
        {huge.string(), "\"" + huge.string() + "\" is larger than 256 MB"},
        {hugeOlder.string(), "\"" + hugeOlder.string() + "\" is larger than 256 MB"},
    };
    for (const Case& c : cases) {
        *k = 2.5;
        // The refusal is the same -1 that a bad handle or a missing file gives.
        EXPECT_EQ(LoadExperiment(model, c.file.c_str()), -1) << c.file;
        EXPECT_EQ(*k, 2.5);
        LogSnapshot log;
        ASSERT_TRUE(GetLogSnapshot(log));
        // The whole log is searched, because the reason need not be the last line that a failed
        // load writes.
        EXPECT_NE(log.text.find("Error: " + c.reason), std::string::npos) << c.file;
    }
    // The older reader makes the same check when it is called directly, and reports the failure
    // with 0.
    EXPECT_EQ(ReadOldParameterFile(*M(), "/dev/zero"), 0);
}

TEST_F(ExperimentFileTest, ExportsRefuseBadHandlesAndMissingFiles)
{
    // The failure values differ: loading gives -1, while writing, saving and the check for saving
    // give 0. ClearExperiment has no result to compare, so that call just has to return.
    EXPECT_EQ(LoadExperiment(-1, "x.exp"), -1);
    EXPECT_EQ(WriteExperiment(-1, "x.exp"), 0);
    EXPECT_EQ(ExperimentSave(99), 0);
    EXPECT_EQ(CheckForExperimentSave(-1), 0);
    ClearExperiment(-1);
    EXPECT_EQ(LoadExperiment(model, (dir / "missing.exp").string().c_str()), -1);
    const fs::path file = dir / "b.exp";
    ASSERT_EQ(WriteExperiment(model, file.string().c_str()), 1);
    *k = 0;
    EXPECT_EQ(LoadExperiment(model, file.string().c_str()), 1);
    EXPECT_EQ(*k, 2.5);
}

// ---- The run-specification section ----

struct MethodCase {
    // The name as it stands in the experiment text. It also becomes part of the test's name.
    const char* name;
    int (*create)(int sim);
    std::function<void(IntegrationMethod*)> change;  // moves every setting off its default
};

// Serves the four families of methods. A dynamic_cast to a family the method does not belong to
// gives null, so that branch is skipped. The numbers are uneven ones that are easy to find again
// in the written text.
void ChangeCommon(IntegrationMethod* m)
{
    if (auto* f = dynamic_cast<ExplicitFixedStep*>(m)) f->SetStepSize(0.0123);
    if (auto* f = dynamic_cast<ImplicitFixedStep*>(m)) f->SetStepSize(0.0234);
    if (auto* v = dynamic_cast<ExplicitVariableStep*>(m)) {
        v->SetInitialStepSize(0.0011);
        v->SetMaximumStepSize(0.25);
        v->SetUseInitialStep(1);
        v->SetUseMaximumStep(1);
        v->SetAbsoluteTolerance(3e-7);
        v->SetRelativeTolerance(4e-5);
    }
    if (auto* v = dynamic_cast<ImplicitVariableStep*>(m)) {
        v->SetInitialStepSize(0.0021);
        v->SetMaximumStepSize(0.5);
        v->SetAbsoluteTolerance(5e-7);
        v->SetRelativeTolerance(6e-5);
    }
}

const MethodCase kMethodCases[] = {
    {"Euler", CreateEulerMethod, ChangeCommon},
    {"AdamsBashforth", CreateAdamsBashforth2, ChangeCommon},
    {"RungeKutta2", CreateRungeKutta2, ChangeCommon},
    {"RungeKutta4", CreateRungeKutta4, ChangeCommon},
    {"RungeKuttaFehlberg", CreateRungeKuttaFehlberg, ChangeCommon},
    {"RungeKutta8", CreateRungeKutta8,
     [](IntegrationMethod* m) {
         // The settings shared by the family come first, then the method's own. The cast below is
         // not checked for null, so the create function in a row has to make the class that its
         // lambda names.
         ChangeCommon(m);
         auto* r = dynamic_cast<RungeKutta8*>(m);
         r->SetSafetyFactor(0.8);
         r->SetFactorOne(0.3);
         r->SetFactorTwo(7);
         r->SetBeta(0.05);
         r->SetMaxNrSteps(12345);
         r->SetStiffnessDetectionValue(77);
         r->SetUseMaxNrSteps(1);
         r->SetStiffnessDetection(1);
     }},
    {"BackwardEuler", CreateBackwardEuler,
     [](IntegrationMethod* m) {
         ChangeCommon(m);
         dynamic_cast<BackwardEuler*>(m)->SetAlpha(0.75);
     }},
    {"VodeAdams", CreateVodeAdams,
     [](IntegrationMethod* m) {
         ChangeCommon(m);
         dynamic_cast<VodeAdams*>(m)->SetUseBDF(1);
         dynamic_cast<VodeAdams*>(m)->SetUseNewton(1);
     }},
    {"BDFMethod", CreateBDFMethod, ChangeCommon},
    {"MeBDFiMethod", CreateMeBDFiMethod, ChangeCommon},
};

// These tests need simulators but no model: the run-specification section is written and read for
// a simulator index alone.
class RunSpecMethodTest : public simtest::TablesTest, public ::testing::WithParamInterface<MethodCase> {
protected:
    static std::string Section(int sim)
    {
        std::ostringstream out;
        // The stream is set to 13 significant digits, in place of the default 6, before the writer
        // gets it.
        out.precision(13);
        EXPECT_EQ(WriteRunSpecifications(sim, out, kExperimentVersion), 1);
        return out.str();
    }
};

TEST_P(RunSpecMethodTest, SettingsSurviveTheRoundTrip)
{
    const MethodCase& m = GetParam();
    const int a = CreateSimulator();
    const int ma = m.create(a);
    const std::string defaults = Section(a);
    m.change(GetIntegrationMethod(ma));
    SetIntegrationMethod(a, ma);
    InitializeSimulatorTime(a, 1.0, 4.0);
    const std::string written = Section(a);
    ASSERT_NE(written, defaults);

    const int b = CreateSimulator();
    // Another method first in the table, so that the position matters.
    (std::string(m.name) == "Euler" ? CreateBDFMethod : CreateEulerMethod)(b);
    const int mb = m.create(b);
    std::istringstream in(written);
    ASSERT_EQ(ReadRunSpecifications(b, in), 1);
    // The simulator a had one method, so the written position is 0, while in b the same method is
    // second. The position therefore counts the blocks in the text and is not an index into b's
    // own table.
    EXPECT_EQ(SimulatorFromIndex(b)->GetIntegrationMethod(), GetIntegrationMethod(mb));
    // b also writes the other method's block; a's own must come back unchanged.
    const std::string again = Section(b);
    const std::size_t block = written.find(std::string("\n") + m.name + "\n");
    ASSERT_NE(block, std::string::npos);
    // The part compared runs from the method's name to the end of its settings. The last two
    // characters, the position 0 and its line end, are cut off, because b writes 1 there.
    EXPECT_NE(again.find(written.substr(block, written.size() - block - 2)), std::string::npos) << again << written;
}

// The method name becomes the suffix of the test name. GoogleTest accepts letters, digits and
// underscores there and wants the names to be unique.
INSTANTIATE_TEST_SUITE_P(ExperimentMethods, RunSpecMethodTest, ::testing::ValuesIn(kMethodCases),
                         [](const ::testing::TestParamInfo<MethodCase>& info) { return std::string(info.param.name); });

using RunSpecTest = simtest::TablesTest;

TEST_F(RunSpecTest, SkipsBlocksOfMissingMethods)
{
    const int a = CreateSimulator();
    CreateEulerMethod(a);
    const int gam = CreateGeneralizedAdamsMoulton(a);
    const int rk8 = CreateRungeKutta8(a);
    CreateBDFMethod(a);
    // Runge-Kutta 8 is third in the table, so the text carries position 2.
    SetIntegrationMethod(a, rk8);
    std::ostringstream out;
    ASSERT_EQ(WriteRunSpecifications(a, out, kExperimentVersion), 1);
    (void)gam;

    const int b = CreateSimulator();
    const int eb = CreateEulerMethod(b);
    const int bb = CreateBDFMethod(b);
    // BDF is made current first, so that the switch to Euler checked below can come only from the
    // read.
    SetIntegrationMethod(b, bb);
    // The added line belongs to the caller, not to this section. It shows afterwards where the
    // reader stopped.
    std::istringstream in(out.str() + "EndlessSimulation\t0\n");
    // The generalized Adams-Moulton and Runge-Kutta 8 blocks are passed over;
    // the stored position names the skipped Runge-Kutta 8 block.
    ASSERT_EQ(ReadRunSpecifications(b, in), 1);
    // Position 2 leads to a block that was skipped, and b ends up with Euler, the first method in
    // its table.
    EXPECT_EQ(SimulatorFromIndex(b)->GetIntegrationMethod(), GetIntegrationMethod(eb));
    std::string rest;
    // The first getline takes what is left of the position's line, and the second must then find
    // the added line untouched.
    std::getline(in, rest);
    std::getline(in, rest);
    EXPECT_EQ(rest, "EndlessSimulation\t0");
}

TEST_F(RunSpecTest, EmptyAndTruncated)
{
    const int a = CreateSimulator();
    std::ostringstream out;
    ASSERT_EQ(WriteRunSpecifications(a, out, kExperimentVersion), 1);
    const std::string text = out.str();
    // Without methods the section still has its frame: the count 0 and the position -1, for no
    // current method.
    EXPECT_NE(text.find("\n0\n-1\n"), std::string::npos) << text;
    EXPECT_EQ(WriteRunSpecifications(-1, out, kExperimentVersion), 0);
    // The text ends where the number of methods should come.
    std::istringstream cut("StartTime\t0\nFinishTime\t1\n");
    EXPECT_EQ(ReadRunSpecifications(a, cut), 0);
    EXPECT_EQ(simtest::LastLogLine(), "Error: Unexpected End Of File while reading Run Specifications");
    std::istringstream unknown("StartTime\t0\n1\nNoSuchMethod\n0\n");
    EXPECT_EQ(ReadRunSpecifications(a, unknown), 0);
    // A misspelt method is named: the run would otherwise use a method
    // nobody chose.
    EXPECT_EQ(simtest::LastLogLine(),
              "Error: Unknown integration method \"NoSuchMethod\" in the run specifications at line 3 of the experiment");
    // The count announces two methods, but the text ends inside or right after the first one's
    // block.
    std::istringstream fewer("StartTime\t0\n2\nEuler\n\t0.5\n");
    EXPECT_EQ(ReadRunSpecifications(a, fewer), 0);
    EXPECT_EQ(simtest::LastLogLine(), "Error: Unexpected End Of File while reading Run Specifications");
}

}  // namespace

namespace {

// ---- The older run-specification file ----

TEST_F(RunSpecTest, OlderFileChoosesTheMethodByNumber)
{
    const int sim = CreateSimulator();
    CreateEulerMethod(sim);
    const int bdf = CreateBDFMethod(sim);
    const fs::path file = fs::path(::testing::TempDir()) / ("old_" + std::to_string(::getpid()) + ".r");
    // Windows line ends, as the older files have them.
    Spit(file, "Korvex run specs 2 0\r\n3\r\nstart time 0.5\r\nfinish time 12 seconds\r\n#Tcomint 1 0.05\r\n\r\n"
               "#Tcomint 0 9\r\n");
    // The 3 in the second line selects BDF. The word "seconds" after the finish time does no harm,
    // and "1 0.05" becomes the output switch and its interval.
    ASSERT_EQ(LoadRunSpecs(sim, file.string().c_str()), 1);
    Simulator* s = SimulatorFromIndex(sim);
    EXPECT_EQ(s->GetIntegrationMethod(), GetIntegrationMethod(bdf));
    EXPECT_EQ(s->startTime, 0.5);
    EXPECT_EQ(s->finishTime, 12.0);
    EXPECT_EQ(s->outputAfterEach, 1);
    EXPECT_EQ(s->outputAfterEachTime, 0.05);  // the line after the empty one is not read

    // A number outside 0 to 5, a method the simulator lacks, no file, a bad
    // handle: failures, and the current method stays.
    Spit(file, "a b c d e\n7\n");
    EXPECT_EQ(LoadRunSpecs(sim, file.string().c_str()), 0);
    Spit(file, "a b c d e\n5\nstart time 0\nfinish time 1\n");
    // 5 is within the range, but the simulator has just Euler and BDF. The method stays as it was.
    EXPECT_EQ(LoadRunSpecs(sim, file.string().c_str()), 0);
    EXPECT_EQ(s->GetIntegrationMethod(), GetIntegrationMethod(bdf));
    // Removing the file both cleans up and sets up the next check, the load of a file that is not
    // there.
    fs::remove(file);
    EXPECT_EQ(LoadRunSpecs(sim, file.string().c_str()), 0);
    EXPECT_EQ(LoadRunSpecs(-1, file.string().c_str()), 0);
}

}  // namespace

namespace {

// ---- The older parameter file ----

TEST_F(ExperimentFileTest, OlderParameterFileFindsNamesByTheirOlderForms)
{
    double cells[2] = {};
    // In the older file this name is written a`b`k: a backquote stands for the backslash, and the
    // underscore after the last backslash is gone.
    double* ak = AddVariable(model, "a\\b\\_k", 'P', 0, &cells[0], 0, nullptr, nullptr);
    ASSERT_TRUE(ak);
    // The older file calls this variable y, without the "_initial" ending.
    double* y = AddVariable(model, "y_initial", 'I', 0, &cells[1], 0, nullptr, nullptr);
    ASSERT_TRUE(y);
    const fs::path file = dir / "old.p";
    // Two parameter entries for three parameters: the section ends at the
    // next '#' word instead of reading the initial values as parameters.
    Spit(file, "Korvex parameters version 2\r\n#DParam\r\na`b`k 7\r\nc 3\r\n#DIncond\r\ny 0.25\r\nx0 2\r\n");
    ASSERT_EQ(ReadOldParameterFile(*M(), file.string()), 1);
    EXPECT_EQ(*ak, 7.0);
    EXPECT_EQ(*c, 3.0);
    // k has no entry in the file and keeps the value from SetUp.
    EXPECT_EQ(*k, 2.5);
    EXPECT_EQ(*y, 0.25);
    EXPECT_EQ(*x0, 2.0);
    EXPECT_EQ(ReadOldParameterFile(*M(), (dir / "none.p").string()), 0);
}

// Nonsense for a number is refused with the experiment reader's messages,
// by the older parameter file as by the experiment file; the old value stays.
TEST_F(ExperimentFileTest, NumbersThatAreNotFiniteNumbersAreRefusedWithAMessage)
{
    // One message serves both readers. They differ in what they add to it: the older reader names
    // the file and the line, the experiment reader just the line.
    struct Case {
        const char* value;
        const char* message;
    };
    const Case cases[] = {
        {"abc", "The value of 'k' in the experiment is not a number"},
        {"\"q\"", "The value of 'k' in the experiment is not a number"},
        {"1e999", "The value of 'k' in the experiment is not a finite number"},
        {"nan", "The value of 'k' in the experiment is not a finite number"},
        {"-inf", "The value of 'k' in the experiment is not a finite number"},
        // A number is the whole field: not its leading part.
        {"2,5", "The value of 'k' in the experiment is not a number"},
        {"1.5abc", "The value of 'k' in the experiment is not a number"},
        {"3;", "The value of 'k' in the experiment is not a number"},
    };
    // Each value goes through both file formats. k is set back to 2.5 at the start of a round, so
    // a value that slipped through would show.
    for (const Case& c : cases) {
        *k = 2.5;
        const fs::path older = dir / "bad.p";
        Spit(older, std::string("Korvex parameters version 2\n#DParam\nk ") + c.value + "\n#DIncond\nx0 0.5\n");
        // A refused value does not make the whole read fail: the result is still 1, and the same
        // holds for LoadExperiment below. The refusal is told in the log and in the model's error
        // list.
        EXPECT_EQ(ReadOldParameterFile(*M(), older.string()), 1);
        EXPECT_EQ(*k, 2.5) << c.value;
        EXPECT_EQ(simtest::LastLogLine(), std::string("Error: ") + c.message + ", the parameter file \"" +
                                              older.string() + "\" at line 3")
            << c.value;
        EXPECT_EQ(*x0, 0.5) << "the entries after a refused one are read";

        const fs::path file = dir / "bad.exp";
        Spit(file, std::string("[Parameters]\n\"k\"\t") + c.value + "\n\n");
        EXPECT_EQ(LoadExperiment(model, file.string().c_str()), 1);
        EXPECT_EQ(*k, 2.5) << c.value;
        LogSnapshot log;
        ASSERT_TRUE(GetLogSnapshot(log));
        // The log still holds the earlier rounds, so the search starts at the last load's opening
        // line. Otherwise an older message could satisfy the check, or an older success line break
        // it.
        const std::size_t loaded = log.text.rfind("Loading Experiment File");
        ASSERT_NE(loaded, std::string::npos);
        const std::string said = std::string(c.message) + " at line 2 of the experiment";
        EXPECT_NE(log.text.find("Error: " + said, loaded), std::string::npos) << c.value;
        // What was refused is kept for a caller without a log, and the log
        // does not call the load a success after it.
        EXPECT_EQ(log.text.find("Experiment loaded successfully", loaded), std::string::npos) << c.value;
        // The count is 1 again in each round, so a load does not keep the errors of the load
        // before. An index past the end gives null.
        ASSERT_EQ(GetModelErrorCount(model), 1) << c.value;
        EXPECT_EQ(GetModelError(model, 0), said) << c.value;
        EXPECT_EQ(GetModelError(model, 1), nullptr);
    }
    // Blanks after a number are no more than the field's end.
    Spit(dir / "blanks.exp", "[Parameters]\n\"k\"\t-3.5 \t\r\n\n");
    EXPECT_EQ(LoadExperiment(model, (dir / "blanks.exp").string().c_str()), 1);
    EXPECT_EQ(*k, -3.5);
    EXPECT_EQ(GetModelErrorCount(model), 0);
    EXPECT_EQ(simtest::LastLogLine(), "Experiment loaded successfully");
    // A good value still reads.
    const fs::path good = dir / "good.p";
    Spit(good, "Korvex parameters version 2\n#DParam\nk -7.25e-1\n#DIncond\nx0 0.5\n");
    EXPECT_EQ(ReadOldParameterFile(*M(), good.string()), 1);
    EXPECT_EQ(*k, -0.725);
}

}  // namespace

namespace {

// ---- The readable description ----

std::tm FixedNow()
{
    std::tm t{};
    t.tm_year = 126;  // 2026
    // Months count from 0 in std::tm, so 2 is March and the description shows 03/07/26.
    t.tm_mon = 2;
    t.tm_mday = 7;
    t.tm_hour = 9;
    t.tm_min = 5;
    t.tm_sec = 3;
    return t;
}

// Stands in for the person at the options dialog; true means accepted. The options start from
// their defaults, which leave parameters, initial values and breakpoints on.
bool OnlyValuesAndBreakPoints(DescriptionOptions& o)
{
    o = DescriptionOptions{};
    o.plots = o.runSettings = o.frequencyAnalysis = o.multipleRun = o.exportData = false;
    return true;
}

// A false result is a cancelled dialog.
bool Cancel(DescriptionOptions&) { return false; }

TEST_F(ExperimentFileTest, DescriptionGoesToTheClipboardWithCrLf)
{
    // The clock and the chooser stay in place until they are replaced, so the test puts both back
    // to null at its end. With a fixed time the whole text can be compared.
    SetDescriptionClock(FixedNow);
    SetDescriptionChooser(OnlyValuesAndBreakPoints);
    // The description shows this as "first", without the folder and the extension.
    M()->SetExperimentName("runs/first.exp");
    ExperimentToClipboardFromWindowHandle(model, 0);
    std::string text;
    ASSERT_TRUE(platform::GetClipboardData(platform::CF_OEMTEXT, text));
    EXPECT_EQ(text,
              "Korvex Experiment Description\r\n=============================\r\n\r\n"
              "Model:      m\r\nExperiment: first\r\n\r\n"
              "Date:\t\t03/07/26\r\nTime:\t\t09:05:03\r\n\r\nVersion:\tPC Version 3.3\r\n\r\n\r\n"
              "Parameters:\r\n===========\r\n\r\nk\t\t2.5 {kN/m}\r\nc\t\t0.125\r\n\r\n\r\n"
              "Initial Values:\r\n===============\r\n\r\nx0\t\t0.333333\r\n\r\n\r\n"
              "BreakPoints:\r\n============\r\n\r\n");

    // No experiment file; the clipboard cannot be opened; the person cancels.
    M()->SetExperimentName("");
    const auto lines = DescribeExperiment(*M(), DescriptionOptions{}, FixedNow());
    // Index 4 is the fifth line: the title, its underline, an empty line and the model's name come
    // before it.
    EXPECT_EQ(lines[4], "Experiment: No Experiment Name");
    platform::InjectClipboardFailure(platform::ClipboardFailure::Open);
    EXPECT_EQ(CopyExperimentDescription(*M(), nullptr), 0);
    // Taken back at once, so that the cancelled copy below fails because of the chooser and not
    // because of the clipboard.
    platform::InjectClipboardFailure(platform::ClipboardFailure::None);
    EXPECT_EQ(simtest::LastLogLine(), "Error: Cannot open the Clipboard");
    SetDescriptionChooser(Cancel);
    EXPECT_EQ(CopyExperimentDescription(*M(), nullptr), 0);
    SetDescriptionChooser(nullptr);
    SetDescriptionClock(nullptr);
}

TEST_F(ExperimentFileTest, DescriptionOfAModelWithoutParameters)
{
    // This model has neither variables nor a simulator.
    const int bare = CreateModel("bare");
    DescriptionOptions only;
    // With the other parts switched off, the parameters are the last section of the description.
    only.initialValues = only.plots = only.runSettings = only.frequencyAnalysis = only.multipleRun = only.exportData =
        only.breakPoints = false;
    const auto lines = DescribeExperiment(*ModelFromIndex(bare), only, FixedNow());
    // The last six lines are the whole section. The heading stays when there is nothing to list,
    // and "No Parameters" takes the place of the entries.
    const std::vector<std::string> tail(lines.end() - 6, lines.end());
    EXPECT_EQ(tail, (std::vector<std::string>{"Parameters:", "===========", "", "No Parameters", "", ""}));
    ClearModel(bare);
}

}  // namespace

namespace {

// ---- The older multiple-run file ----

TEST_F(ExperimentFileTest, OlderMultipleRunFileSetsStepsRangesAndResult)
{
    const fs::path file = dir / "old.mr";
    // A varied parameter the model lacks is refused with its line: a series
    // would run the nominal value and look done.
    Spit(file, "Korvex multiple run 2\r\n7 1 parameters 2\r\nk\r\n0 0 1.5 4 linear\r\nmissing\r\n0 0 1 2 log\r\n"
               "0 0 0 x\r\n0.02 2 3\r\n");
    EXPECT_EQ(ReadOldMultipleRunFile(*M(), file.string()), 0);
    EXPECT_EQ(simtest::LastLogLine(), "Error: Error in the multiple-run file \"" + file.string() +
                                          "\" at line 5: the varied parameter \"missing\" is not in the model");
    Spit(file, "Korvex multiple run 2\r\n7 1 parameters 1\r\nk\r\n0 0 1.5 4 linear\r\n0 0 0 x\r\n0.02 2 3\r\n");
    ASSERT_EQ(ReadOldMultipleRunFile(*M(), file.string()), 1);
    // The second line of the file, "7 1 parameters 1", gives the steps, the switch for copying
    // from states and the number of varied parameters. For k, "0 0 1.5 4 linear" holds the range
    // in its third and fourth numbers.
    CMultipleRunSettings& s = *M()->GetMultipleRun()->settings;
    EXPECT_EQ(s.Steps, 7);
    EXPECT_EQ(s.CopyFromStates, 1);
    ASSERT_EQ(s.parameters.size(), 1u);
    EXPECT_EQ(s.parameters[0]->GetMinimum(), 1.5);
    EXPECT_EQ(s.parameters[0]->GetMaximum(), 4.0);
    EXPECT_EQ(s.parameters[0]->IsLinear(), 1);
    EXPECT_EQ(s.resultVariableName, "x");
    EXPECT_EQ(s.Tolerance, 0.02);
    // The file's last line is "0.02 2 3", yet both settings are 3: the stored numbers are not all
    // taken over as they are.
    EXPECT_EQ(s.runType, 3);
    EXPECT_EQ(s.optimizationMethod, 3);

    // The entry for k breaks off after its minimum, which is an error.
    Spit(file, "Korvex multiple run 2\r\n7 1 parameters 1\r\nk\r\n0 0 1.5\r\n");
    EXPECT_EQ(ReadOldMultipleRunFile(*M(), file.string()), 0);
    // A multiple-run file that does not exist counts as success, unlike a missing older parameter
    // or run-specification file, which gives 0.
    EXPECT_EQ(ReadOldMultipleRunFile(*M(), (dir / "none.mr").string()), 1);
}

}  // namespace
