// Values of a hand-written experiment or older parameter set reach the
// variable they name, or are refused with the line: names without quotes,
// lines after the empty line that ends a section, a value given twice under
// two of its names, and initial values of an older set that name another
// place than their own (by their name or their state's). Numbers written to
// an experiment read back bit for bit.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "kernel/simulator.h"
#include "platform/roundtripnumbers.h"
#include "simulator/app/messagelog.h"
#include "simulator/experiment/experimentexports.h"
#include "simulator/experiment/experimentfile.h"
#include "simulator/experiment/oldexperimentset.h"
#include "simulator/model/model.h"
#include "simulator/model/tables.h"
#include "modelfiletest.h"

namespace {

// Newton's cooling with k, Ta and the initial value T0 (alias Tinit); a
// second state y with its initial value y0.
const char* const kCooling =
    "Model cooling version 1\n#DParam 2\n#real k\n#real Ta\n#DIncond 2\n#real T0 Tinit\n#real y0\n"
    "#Dstate_ind 2\n#real T\n#real y\n#DRate_ind 2\n#real dT\n#real dy\n#DUnnamed 1\n#real\n"
    "#Edynamic 4\nsub U0 s0 P1\nmul U0 U0 P0\nmul R0 U0 -1\nmov R1 0\n";

struct Values {
    double k, Ta, T0, y0;
};

struct Case;

class ExperimentValues : public simtest::ModelFileTest {
protected:
    // The case's one error (or none), its values and its count of names the
    // model lacks, after a load that kept these errors.
    void Expect(const Case& c, const std::vector<std::string>& errors);
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(simtest::ModelFileTest::SetUp());
        ASSERT_EQ(Load(kCooling), 1);
        experiment = ::testing::TempDir() + "values_" + std::to_string(::getpid());
    }
    void TearDown() override
    {
        for (const char* ext : {".exp", ".p"}) std::remove((experiment + ext).c_str());
        simtest::ModelFileTest::TearDown();
    }
    double& Cell(const char* name)
    {
        int row = 0, col = 0;
        Variable* v = ModelFromIndex(model)->FindVariable(name, row, col, 1);
        EXPECT_TRUE(v && v->GetStorage()) << name;
        static double none = 0;
        return v && v->GetStorage() ? *v->GetStorage() : none;
    }
    void Reset()
    {
        for (const char* name : {"k", "Ta", "T0", "y0"}) Cell(name) = -1;
    }
    Values Now() { return {Cell("k"), Cell("Ta"), Cell("T0"), Cell("y0")}; }
    // Loads the text as an experiment through the front end's export; the
    // errors it kept, which the command-line driver fails on.
    std::vector<std::string> LoadText(const std::string& text)
    {
        Reset();
        std::ofstream(experiment + ".exp", std::ios::binary) << text;
        EXPECT_EQ(LoadExperiment(model, (experiment + ".exp").c_str()), 1);
        std::vector<std::string> errors;
        for (int i = 0; i < GetModelErrorCount(model); ++i) errors.push_back(GetModelError(model, i));
        return errors;
    }
    // Reads the text as the .p file of an older set.
    std::vector<std::string> LoadOlder(const std::string& text)
    {
        Reset();
        ModelFromIndex(model)->SetUnmatchedExperimentNames(0);
        std::ofstream(experiment + ".p", std::ios::binary) << text;
        LogErrorCapture capture;
        EXPECT_EQ(ReadOldParameterFile(*ModelFromIndex(model), experiment + ".p"), 1);
        return capture.Errors();
    }

    std::string experiment;
};

void ExpectValues(const Values& got, const Values& want, const std::string& label)
{
    EXPECT_EQ(got.k, want.k) << label;
    EXPECT_EQ(got.Ta, want.Ta) << label;
    EXPECT_EQ(got.T0, want.T0) << label;
    EXPECT_EQ(got.y0, want.y0) << label;
}

std::string Joined(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines) text += "\n" + line;
    return text;
}

struct Case {
    std::string text;
    Values values;
    std::string error;  // the one error, or none
    int unmatched;      // names the model lacks
};

void ExperimentValues::Expect(const Case& c, const std::vector<std::string>& errors)
{
    if (c.error.empty())
        EXPECT_TRUE(errors.empty()) << c.text << Joined(errors);
    else
        EXPECT_EQ(Joined(errors), "\n" + c.error) << c.text;
    ExpectValues(Now(), c.values, c.text);
    EXPECT_EQ(GetUnmatchedExperimentNames(model), c.unmatched) << c.text;
}

TEST_F(ExperimentValues, EntriesSetTheirVariableOrAreRefusedWithTheirLine)
{
    const std::string outside = "of the experiment is outside every section: ";
    const Case cases[] = {
        // A name without quotes is the first word.
        {"[Parameters]\nk\t0.5\n\"Ta\"\t20\n\n[Initial Values]\n\"T0\"\t90\n", {0.5, 20, 90, -1}, "", 0},
        {"[Initial Values]\nT0 90\ny0\t-2.5\n", {-1, -1, 90, -2.5}, "", 0},
        {"[Parameters]\nkk 0.5\n", {-1, -1, -1, -1}, "", 1},
        // One empty line right after the header; any number between sections.
        {"[Parameters]\n\n\"k\"\t0.5\n\n\n\n[Initial Values]\n\"T0\"\t90\n", {0.5, -1, 90, -1}, "", 0},
        // What follows the empty line that ends a section is read by none.
        {"[Parameters]\n\"k\"\t0.5\n\n\"Ta\"\t20\n\n[Initial Values]\n\"T0\"\t90\n",
         {0.5, -1, 90, -1},
         "Line 4 " + outside + "\"\"Ta\"\t20\" follows the empty line that ends the section [Parameters]",
         0},
        {"[Parameters]\n\n\n\"k\"\t0.5\n\"Ta\"\t20\n",
         {-1, -1, -1, -1},
         "Line 4 " + outside + "\"\"k\"\t0.5\" follows the empty line that ends the section [Parameters]",
         0},
        {"Parameters]\n\"k\"\t0.5\n\n[Initial Values]\n\"T0\"\t90\n",
         {-1, -1, 90, -1},
         "Line 1 " + outside + "\"Parameters]\" comes before the first section header",
         0},
        {"[Parameters]\n\"k\"\t0.5\n\nInitial Values]\n\"T0\"\t90\n",
         {0.5, -1, -1, -1},
         "Line 4 " + outside + "\"Initial Values]\" follows the empty line that ends the section [Parameters]",
         0},
        {"[Run Specifications]\nFinishTime\t10\n1\nEuler\n\t0.01\n0\nEndlessSimulation\t0\nParameters]\n\"k\"\t1\n",
         {-1, -1, -1, -1},
         "Line 8 " + outside +
             "\"Parameters]\" follows the EndlessSimulation line that ends the section [Run Specifications]",
         0},
        {"[Run Specifications]\nFinishTime\t10\n1\nEuler\n\t0.01\n0\n\nInitial Values]\n\"T0\"\t90\n",
         {-1, -1, -1, -1},
         "Line 8 " + outside + "\"Initial Values]\" follows the end of the section [Run Specifications]",
         0},
        {"[Run Specifications]\nFinishTime\t10\n1\nEuler\n\t0.01\n0\n\n\n\nEndlessSimulation\t1\n",
         {-1, -1, -1, -1},
         "Line 10 " + outside + "\"EndlessSimulation\t1\" follows the end of the section [Run Specifications]",
         0},
        // The sections their counts end: only empty lines up to the next header.
        {"[BreakPoints]\n0\n\n\n[Parameters]\n\"k\"\t1\n", {1, -1, -1, -1}, "", 0},
        {"[BreakPoints]\n0\n\n\"k\"\t1\n",
         {-1, -1, -1, -1},
         "Line 4 " + outside + "\"\"k\"\t1\" follows the end of the section [BreakPoints]",
         0},
        {"[Export Data]\nDoWrite\t0\n0\n0\n\nParameters]\n\"k\"\t1\n",
         {-1, -1, -1, -1},
         "Line 6 " + outside + "\"Parameters]\" follows the end of the section [Export Data]",
         0},
        {"[Plot Specifications]\n1\n\"time\"\n0\n\"T\"\n\n[Parameters]\n\"k\"\t1\n",
         {1, -1, -1, -1},
         "Line 5 " + outside + "\"\"T\"\" follows the end of the section [Plot Specifications]",
         0},
        {"[Frequency Responses]\n0\n\njunk\n",
         {-1, -1, -1, -1},
         "Line 4 " + outside + "\"junk\" follows the end of the section [Frequency Responses]",
         0},
        // A library's settings text runs to its end line; one forgotten
        // takes the sections after it as text.
        {"[Multiple Run Specifications]\nDllName\t\"x.so\"\nDLLSettings\n[Weights]\nEndDLLSettings\n\n[Parameters]\n\"k\"\t1\n",
         {1, -1, -1, -1},
         "",
         0},
        {"[Multiple Run Specifications]\nDllName\t\"x.so\"\nDLLSettings\n[Weights]\n[Parameters]\n\"k\"\t1\n",
         {-1, -1, -1, -1},
         "The library settings text of [Multiple Run Specifications] has no EndDLLSettings line, so the section "
         "header \"[Parameters]\" at line 5 of the experiment and all after it are read as that text",
         0},
        // A value given twice, under one name or two of its names.
        {"[Initial Values]\n\"T0\"\t90\n\"Tinit\"\t50\n",
         {-1, -1, 90, -1},
         "The value of 'T0' is given twice in the section [Initial Values] of the experiment, as 'T0' at line 2 and "
         "as 'Tinit' at line 3",
         0},
        {"[Initial Values]\n\"Tinit\"\t50\n", {-1, -1, 50, -1}, "", 0},
        {"[Parameters]\n\"k\"\t1\nk\t2\n",
         {1, -1, -1, -1},
         "'k' is given twice in the section [Parameters] of the experiment, at lines 2 and 3",
         0},
    };
    for (const Case& c : cases) Expect(c, LoadText(c.text));
}

// Every section ends where its rule says, and a line after that end up to
// the next header is read by none: the forms a written or older file has
// load, anything else is reported with its line.
TEST_F(ExperimentValues, SectionsEndWhereTheirRuleSays)
{
    const std::string outside = "of the experiment is outside every section: ";
    const std::string breakPoint = "BreakVariable\t\"T\"\nBreakCondition\t4\nCompareVariable\t\"\"\nCompareValue\t50\n"
                                   "SkipNumber\t0\nActive\t1\nBreakWhen\t0\nEndBreakPoint\n";
    const std::string next = "\n[Parameters]\n\"k\"\t0.5\n";
    const Case cases[] = {
        // The breakpoints may end with a CheckForNan line, right after the
        // last breakpoint or one empty line later.
        {"[BreakPoints]\n0\nCheckForNan\t1\n" + next, {0.5, -1, -1, -1}, "", 0},
        {"[BreakPoints]\n1\n" + breakPoint + "\nCheckForNan\t1\n" + next, {0.5, -1, -1, -1}, "", 0},
        {"[BreakPoints]\n1\n" + breakPoint + "CheckForNan\t0\n", {-1, -1, -1, -1}, "", 0},
        {"[BreakPoints]\n0\n\n\nCheckForNan\t1\n",
         {-1, -1, -1, -1},
         "Line 5 " + outside + "\"CheckForNan\t1\" follows the end of the section [BreakPoints]",
         0},
        {"[BreakPoints]\n0\nCheckForNan\tyes\n" + next,
         {0.5, -1, -1, -1},
         "Error reading the breakpoints of the experiment at line 3: CheckForNan \"yes\" is not a whole number",
         0},
        {"[BreakPoints]\n0\nCheckForNan\t1\n\"k\"\t2\n" + next,
         {0.5, -1, -1, -1},
         "Line 4 " + outside + "\"\"k\"\t2\" follows the CheckForNan line that ends the section [BreakPoints]",
         0},
        // The multiple-run settings end at their first empty line, after
        // their library settings text, or before a line they do not take.
        {"[Multiple Run Specifications]\nSteps\t10\n\nParameters]\n\"k\"\t0.5\n\"Ta\"\t20\n",
         {-1, -1, -1, -1},
         "Line 4 " + outside + "\"Parameters]\" follows the end of the section [Multiple Run Specifications]",
         0},
        {"[Multiple Run Specifications]\nSteps\t10\nMultipleRunType\tNoSuchType\nSteps\t5\n" + next,
         {0.5, -1, -1, -1},
         "Line 3 " + outside +
             "\"MultipleRunType\tNoSuchType\" follows the end of the section [Multiple Run Specifications]",
         0},
        {"[Multiple Run Specifications]\nDllName\t\"x.so\"\nDLLSettings\nk=1\nEndDLLSettings\nNumberOfVariables\t1\n"
         "\"k\"\t0\t10\tlinear\n" +
             next,
         {0.5, -1, -1, -1},
         "Line 6 " + outside + "\"NumberOfVariables\t1\" follows the end of the section [Multiple Run Specifications]",
         0},
        {"[Multiple Run Specifications]\nSteps\t10\nDllName\t\"x.so\"\nDLLSettings\nk=1\nEndDLLSettings\n\n\n" + next,
         {0.5, -1, -1, -1},
         "",
         0},
        // A block word that names no kind of plot is refused with its line;
        // the sections after it are read.
        {"[Plot Specifications]\n0\n1\nFooPlot\nTitle\t\"a\"\nWidth\t2\n" + next, {0.5, -1, -1, -1},
         "Error reading the plot specifications of the experiment at line 4: \"FooPlot\" is no kind of plot block", 0},
        {"[Plot Specifications]\n0\n2\nFooPlot\nTitle\t\"a\"\nFooPlot\nTitle\t\"b\"\n" + next,
         {0.5, -1, -1, -1},
         "Error reading the plot specifications of the experiment at line 4: \"FooPlot\" is no kind of plot block",
         0},
    };
    for (const Case& c : cases) Expect(c, LoadText(c.text));
}

TEST_F(ExperimentValues, OlderParameterSetsRefuseWhatWouldSetAWrongValue)
{
    const std::string head = "Korvex parameters version 2\n#DParam\n";
    const Case cases[] = {
        {head + "k 0.5\nTa 20\n#DIncond\nT0 90\ny0 3\n", {0.5, 20, 90, 3}, "", 0},
        // Every entry is read, also beyond the model's count.
        {head + "k 0.5\nk 0.7\nTa 20\n#DIncond\nT0 90\n",
         {0.5, 20, 90, -1},
         "The value of 'k' is given twice in the #DParam section of the parameter file, at lines 3 and 4",
         0},
        {head + "k 0.5\nTa 20\nmass 3\n#DIncond\nT0 90\n", {0.5, 20, 90, -1}, "", 1},
        {head + "#DIncond\nTzero 90\n", {-1, -1, -1, -1}, "", 1},
        // A model from a model file takes the initial values by their place.
        {head + "#DIncond\ny0 1\nT0 0.5\n",
         {-1, -1, -1, -1},
         "The initial value 'y0' at line 4 of the parameter file is entry 1 of #DIncond, where the model has "
         "'T0': the values go by their place\nThe initial value 'T0' at line 5 of the parameter file is entry 2 of "
         "#DIncond, where the model has 'y0': the values go by their place",
         0},
        {head + "#DIncond\nTinit 90\n", {-1, -1, 90, -1}, "", 0},
        // Older sets name the states instead: the initial value of the state
        // at the entry's place.
        {head + "#DIncond\nT 90\ny 3\n", {-1, -1, 90, 3}, "", 0},
        {head + "#DIncond\nT0 90\ny 3\n", {-1, -1, 90, 3}, "", 0},
        {head + "#DIncond\ny 1\nT 0.5\n",
         {-1, -1, -1, -1},
         "The initial value 'y' at line 4 of the parameter file is entry 1 of #DIncond, where the model has "
         "'T0': the values go by their place\nThe initial value 'T' at line 5 of the parameter file is entry 2 of "
         "#DIncond, where the model has 'y0': the values go by their place",
         0},
        {head + "#DIncond\nT0 90\nT 50\n",
         {-1, -1, 90, -1},
         "The value of 'T0' is given twice in the #DIncond section of the parameter file, as 'T0' at line 4 and as "
         "'T' at line 5",
         0},
        // A state's rate names no initial value.
        {head + "#DIncond\ndT 90\n", {-1, -1, -1, -1}, "", 1},
        {head + "#DIncond\nT0 90\nTinit 50\n",
         {-1, -1, 90, -1},
         "The value of 'T0' is given twice in the #DIncond section of the parameter file, as 'T0' at line 4 and as "
         "'Tinit' at line 5",
         0},
    };
    for (const Case& c : cases) Expect(c, LoadOlder(c.text));
}

TEST_F(ExperimentValues, ANameWithADoubleQuoteIsRefusedAtLoad)
{
    EXPECT_EQ(Load("Model m version 1\n#DParam 2\n#real k\n#real p\"q\n"), 0);
    ASSERT_EQ(GetModelErrorCount(model), 1);
    EXPECT_EQ("\n" + std::string(GetModelError(model, 0)),
              "\nError in Parameter section at line 4: the name \"p\"q\" holds a double quote, which no name of an "
              "experiment can hold, at entry 2 of 2");
}

// Bit for bit: the written text reads back to the very double, and 3.3 is
// written as 3.3.
TEST_F(ExperimentValues, WrittenNumbersReadBackBitForBit)
{
    const double values[] = {3.141592653589793,
                             0.1 + 0.2,
                             1e-300,
                             5e-324,
                             1e300,
                             -0.0,
                             3.3,
                             std::numeric_limits<double>::max(),
                             -std::numeric_limits<double>::min(),
                             100000,
                             1.0 / 3.0};
    auto bits = [](double v) {
        std::uint64_t b = 0;
        std::memcpy(&b, &v, sizeof b);
        return b;
    };
    // A parameter, written by the list entries, and the finish time,
    // streamed by the engine's run settings.
    Simulator* engine = SimulatorFromIndex(sim);
    for (double v : values) {
        Cell("k") = v;
        engine->finishTime = v;
        std::ostringstream out;
        ASSERT_EQ(WriteExperimentText(*ModelFromIndex(model), out, kExperimentVersion), 1);
        Cell("k") = 7;
        engine->finishTime = 7;
        std::istringstream in(out.str());
        ReadExperimentText(*ModelFromIndex(model), in, ExperimentAll);
        EXPECT_EQ(bits(Cell("k")), bits(v)) << platform::RoundTripText(v);
        EXPECT_EQ(bits(engine->finishTime), bits(v)) << platform::RoundTripText(v);
    }
    EXPECT_EQ(platform::RoundTripText(3.3), "3.3");
    EXPECT_EQ(platform::RoundTripText(0.1 + 0.2), "0.30000000000000004");
    EXPECT_EQ(platform::RoundTripText(5e-324), "5e-324");
    EXPECT_EQ(platform::RoundTripText(-0.0), "-0");
    // What 13 digits hold stays as "%.13g" wrote it.
    EXPECT_EQ(platform::RoundTripText(100000), "100000");
    EXPECT_EQ(platform::RoundTripText(1e-5), "1e-05");
}

}  // namespace
