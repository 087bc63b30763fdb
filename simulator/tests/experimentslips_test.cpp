// Slips in a hand-written experiment: each is refused with an error naming
// the field, the line or the section, so that a run never goes on with a
// method, a value or a section nobody chose; and what editors and careful
// hands add (a byte-order mark, blanks around a header) is read.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>

#include <unistd.h>

#include "kernel/simulator.h"
#include "simulator/experiment/experimentexports.h"
#include "simulator/experiment/experimentfile.h"
#include "simulator/datafiles/datafilemanager.h"
#include "simulator/experiment/runspecsection.h"
#include "simulator/linearisation/linearizationinfo.h"
#include "simulator/model/breakpointlist.h"
#include "simulator/model/model.h"
#include "simulator/model/modelexports.h"
#include "simulator/model/tables.h"
#include "simulator/multirun/multiplerun.h"
#include "simulator/multirun/multirunsettings.h"
#include "experimenttexttest.h"

namespace fs = std::filesystem;

namespace {

// y' = k y with Euler, Runge-Kutta 4 (current) and Runge-Kutta-Fehlberg.
class ExperimentSlips : public simtest::ExperimentTextTest {
protected:
    // Prepares two states that differ on purpose: the text is written while k is -1, y0 is 1 and
    // Runge-Kutta 4 is current, and memory is then moved to k = 5 and Runge-Kutta-Fehlberg. A test
    // can so tell what a load read (k back to -1) from what it refused (k still 5). A failed
    // ASSERT in here keeps the test body from running.
    void SetUp() override
    {
        ExperimentTextTest::SetUp();
        // The process id keeps test processes that run side by side from writing over each other's
        // file.
        file = fs::path(::testing::TempDir()) / ("slips_" + std::to_string(::getpid()) + ".exp");
        sim = CreateSimulator();
        // The order of creation matters: the methods are written in this order and the chosen one
        // is given by its position from 0, so Euler is 0, Runge-Kutta 4 is 1 and
        // Runge-Kutta-Fehlberg is 2. Another order would break kBlocks and the line numbers in the
        // expected errors.
        euler = CreateEulerMethod(sim);
        rk4 = CreateRungeKutta4(sim);
        rkf = CreateRungeKuttaFehlberg(sim);
        SetIntegrationMethod(sim, rk4);
        InitializeSimulatorTime(sim, 0.0, 1.0);
        model = CreateModelWithSimulator("m", sim);
        ASSERT_GE(model, 0);
        ASSERT_EQ(ModelAllocateStatesAndRates(model, 1, 0, 0, 0), 1);
        // Parameters live in the caller's cells.
        k = AddVariable(model, "k", 'P', 0, &parameterCell, 0, nullptr, nullptr);
        // No cell is handed over here, unlike for k; the tests reach both variables through the
        // pointers that AddVariable returns, so these must not be null before they are written
        // through.
        y0 = AddVariable(model, "y0", 'I', 0, nullptr, 0, nullptr, nullptr);
        ASSERT_TRUE(k && y0);
        *k = -1;
        *y0 = 1;
        // The text is taken from the writer rather than typed in, so the tables below edit what
        // the program itself produces. Line numbers in the expected errors count lines of this
        // text and shift when the writer gains or loses a line.
        std::ostringstream out;
        ASSERT_EQ(WriteExperimentText(*M(), out, kExperimentVersion), 1);
        written = out.str();
        // What a slip must not reach: another method, other values.
        SetIntegrationMethod(sim, rkf);
        *k = 5;
    }

    // Handles, not pointers: GetIntegrationMethod turns one into the object that is compared with
    // the simulator's current method. The value -1 stands until SetUp has created them.
    int euler = -1, rk4 = -1, rkf = -1;
    // Storage for k that belongs to the fixture, so it has to stay alive as long as the model uses
    // the variable.
    double parameterCell = 0;
    double *k = nullptr, *y0 = nullptr;
};

using simtest::Joined;

// The methods' part of the written text: the count, three blocks, and the
// number of the chosen one.
const char* const kBlocks = "3\nEuler\n\t0.01\nRungeKutta4\n\t0.01\nRungeKuttaFehlberg\n\t0\t0.001\t0\t1\t1e-06\t1e-06\n1\n";

// The control for the other tests: the unedited text gives no error and does change the state, so
// an error elsewhere comes from the edit made there.
TEST_F(ExperimentSlips, TheWrittenTextLoadsCleanly)
{
    // Checked first because the method tests replace exactly this piece of text; on a mismatch the
    // whole text is printed.
    ASSERT_NE(written.find(kBlocks), std::string::npos) << written;
    EXPECT_TRUE(Load(written).empty());
    // The chosen number 1 means the second block, counted from 0. Memory held Runge-Kutta-Fehlberg
    // before the load, so this passes because the file was read.
    EXPECT_EQ(S()->GetIntegrationMethod(), GetIntegrationMethod(rk4));
    EXPECT_EQ(*k, -1.0);
}

// Each case swaps the whole method part for one with a single slip. The load must give one error,
// leave the current method alone and still read the other sections.
TEST_F(ExperimentSlips, TheMethodPartRefusesWhatWouldRunAnotherMethod)
{
    const std::string chosen =
        "The number of the chosen integration method in the run specifications at line 42 of the experiment is ";
    const std::string rkfBlock = "Error reading the RungeKuttaFehlberg block of the run specifications: the ";
    // A block refused by its reader is said with its lines, from its name to
    // where the reader stopped.
    const std::string rkfLines = "The block of the integration method RungeKuttaFehlberg at lines 40 to 41 of the "
                                 "experiment is not read";
    const struct {
        const char* blocks;
        std::string error;
        std::string lines;  // the second error, when there is one
    } cases[] = {
        {"3\nEuler\n\t0.01\nRungeKutta4\n\t0.01\nRungeKuttaFehlberg\n\t0\t0.001\t0\t1\t1e-06\t1e-06\n7\n",
         chosen + "\"7\", not a whole number from 0 to 2", ""},
        {"3\nEuler\n\t0.01\nRungeKutta4\n\t0.01\nRungeKuttaFehlberg\n\t0\t0.001\t0\t1\t1e-06\t1e-06\n-1\n",
         chosen + "\"-1\", not a whole number from 0 to 2", ""},
        {"3\nEuler\n\t0.01\nRungeKutta4\n\t0.01\nRungeKuttaFehlberg\n\t0\t0.001\t0\t1\t1e-06\t1e-06\nfast\n",
         chosen + "\"fast\", not a whole number from 0 to 2", ""},
        {"3\nEuler\n\t0.01\nRungeKutta4\n\t0.01\nRungeKuttaFehlberg\n\t0\t0.001\t0\t1\t1e-06\t1e-06\n1.0\n",
         chosen + "\"1.0\", not a whole number from 0 to 2", ""},
        {"3\nEuler\n\t0.01\nRungeKutta4\n\t0.01\nRungeKuttaFehlberg\n\t0\t0.001\t0\t1\t1e-06\t1e-06\n1 2\n",
         chosen + "\"1\", not a whole number from 0 to 2", ""},
        // Without the number, the next line stands in its place.
        {"3\nEuler\n\t0.01\nRungeKutta4\n\t0.01\nRungeKuttaFehlberg\n\t0\t0.001\t0\t1\t1e-06\t1e-06\n",
         chosen + "\"EndlessSimulation\", not a whole number from 0 to 2", ""},
        {"3\nEuler\n\t0.01\nRungeKutta4\n\t0.01\nRungeKuttaFehlberg\n\t0\t0.001\t0\t1\t1e-06\tnan\n1\n",
         rkfBlock + "relative tolerance \"nan\" is out of range", rkfLines},
        {"3\nEuler\n\t0.01\nRungeKutta4\n\t0.01\nRungeKuttaFehlberg\n\t0\t0.001\t0\t1\tsmall\t1e-06\n1\n",
         rkfBlock + "absolute tolerance \"small\" is not a number", rkfLines},
        {"3\nEuler\n\t0.01\nRungeKutta4\n\tnan\nRungeKuttaFehlberg\n\t0\t0.001\t0\t1\t1e-06\t1e-06\n1\n",
         "Error reading the RungeKutta4 block of the run specifications: the step size \"nan\" is out of range",
         "The block of the integration method RungeKutta4 at lines 38 to 39 of the experiment is not read"},
        {"3\nEuler\n\t0.01\nRungeKutta4\n\t0.01\nEuler\n\t0.02\n1\n",
         "The integration method Euler is given twice in the run specifications", ""},
        {"3x\nEuler\n\t0.01\nRungeKutta4\n\t0.01\nRungeKuttaFehlberg\n\t0\t0.001\t0\t1\t1e-06\t1e-06\n1\n",
         "Error reading the run specifications at line 35 of the experiment: the number of integration methods \"3x\" "
         "is not a whole number", ""},
    };
    for (const auto& c : cases) {
        // Set anew for each case, so that a method let through by one case cannot decide the
        // result of the next. It is also neither method 0 nor the file's method 1, so a fallback
        // to either would show.
        SetIntegrationMethod(sim, rkf);
        const std::vector<std::string> errors = Load(With(kBlocks, c.blocks));
        // A block's own refusal comes with the lines of the block.
        ASSERT_EQ(errors.size(), 1u) << c.blocks << Joined(errors);
        const std::size_t range = c.lines.find(" at lines ");
        EXPECT_EQ(errors[0], c.lines.empty() ? c.error
                                             : c.error + c.lines.substr(range, c.lines.find(" is not read") - range));
        // A refused method part must not select anything, not even from the blocks that were read
        // without error before the slip.
        EXPECT_EQ(S()->GetIntegrationMethod(), GetIntegrationMethod(rkf)) << c.blocks;
        // The other sections are still read.
        EXPECT_EQ(*k, -1.0) << c.blocks;
        *k = 5;
    }
}

TEST_F(ExperimentSlips, AFileCutInsideItsLastBlockIsRefused)
{
    // The search includes the first three numbers, so it finds the method's block and the offsets
    // below are known to fall inside it.
    const std::size_t at = written.find("RungeKuttaFehlberg\n\t0\t0.001\t0");
    ASSERT_NE(at, std::string::npos);
    // The name and its line break are 19 characters, so the first cut leaves a block without
    // numbers. The second, at 30, keeps "\t0\t0.001\t0\t": three of the six numbers and the tab
    // after them.
    for (std::size_t end : {at + 19, at + 30}) {
        const std::vector<std::string> errors = Load(written.substr(0, end));
        ASSERT_EQ(errors.size(), 1u) << end << Joined(errors);
        // Searching backwards from position 0 can match only at the start, so this is a test for a
        // prefix. The field named after it depends on where the text was cut and is left open.
        EXPECT_EQ(errors[0].rfind("Error reading the RungeKuttaFehlberg block of the run specifications: the experiment "
                                  "ends before the ",
                                  0),
                  0u)
            << errors[0];
        // The first line of the block is fixed at 40, while the last one depends on the cut.
        EXPECT_NE(errors[0].find(" at lines 40 to "), std::string::npos) << errors[0];
        EXPECT_EQ(S()->GetIntegrationMethod(), GetIntegrationMethod(rkf));
    }
}

// Each case spoils one setting, and the setting must keep the value it had instead of taking a
// part of the text: "10x" is not 10, and 1e400, too large for a double, does not switch the
// endless simulation on.
TEST_F(ExperimentSlips, RunSettingsAreReadStrictly)
{
    const struct {
        const char* from;
        const char* to;
        const char* error;
    } cases[] = {
        {"EndlessSimulation\t0", "EndlessSimulation\t1e400",
         "Error reading the run specifications at line 43 of the experiment: EndlessSimulation \"1e400\" is not 0 or 1"},
        {"EndlessSimulation\t0", "EndlessSimulation\t2",
         "Error reading the run specifications at line 43 of the experiment: EndlessSimulation \"2\" is not 0 or 1"},
        {"FinishTime\t1\n", "FinishTime\t10x\n", "Error reading Finish Time information at line 28 of the experiment"},
        {"OutputAfterEach\t0\n", "OutputAfterEach\t1x\n", "Error reading Output After Each information at line 30 of the experiment"},
        {"EventEpsilon\t1e-06\n", "EventEpsilon\t-1\n", "Error reading Event Epsilon information at line 32 of the experiment"},
        {"EventEpsilon\t1e-06\n", "EventEpsilon\tnan\n", "Error reading Event Epsilon information at line 32 of the experiment"},
        {"FinishTime\t1\n", "FinishTime\t1\nFinishTime\t3\n",
         "The setting FinishTime is given twice in the run specifications at line 29 of the experiment"},
        {"[Plot Specifications]\n", "[Plot Specifications]\n0x\n",
         "Error reading the number of recorded variables of the plot specifications at line 22 of the experiment"},
    };
    for (const auto& c : cases) {
        // These are the values the unedited text holds too. Whichever line is refused, the other
        // settings load to the same numbers, so the four checks at the end fit every case.
        S()->finishTime = 1.0;
        S()->eventEpsilon = 1e-6;
        S()->outputAfterEach = 0;
        M()->endless = 0;
        const std::vector<std::string> errors = Load(With(c.from, c.to));
        ASSERT_EQ(errors.size(), 1u) << c.to << Joined(errors);
        EXPECT_EQ(errors[0], c.error);
        // For the doubled FinishTime this shows that the second value, 3, does not win over the 1.
        EXPECT_EQ(S()->finishTime, 1.0) << c.to;
        EXPECT_EQ(S()->eventEpsilon, 1e-6) << c.to;
        EXPECT_EQ(S()->outputAfterEach, 0) << c.to;
        EXPECT_EQ(M()->endless, 0) << c.to;
    }
}

// Pads the first header and, in turn, one later header, then checks that the sections behind them
// were really read; an error-free load alone would not show that a section was not skipped.
TEST_F(ExperimentSlips, HeadersWithAMarkOrBlanksAreRead)
{
    // The three bytes are the UTF-8 byte-order mark. A hexadecimal escape runs on while
    // hexadecimal digits follow, and here the '[' ends it; a header text beginning with a letter
    // from A to F would have to be split off into its own literal.
    for (const std::string& header : {std::string("\xEF\xBB\xBF[Version]"), std::string("[Version] "),
                                      std::string(" \t[Version]\t\r")}) {
        for (const char* section : {"[Parameters]", "[Run Specifications]"}) {
            *k = 5;
            // Together with k = 5 this undoes the load of the pass before, so each pass has to
            // read both sections again.
            SetIntegrationMethod(sim, rkf);
            std::string text = With("[Version]", header);
            text.replace(text.find(section), std::strlen(section), std::string(" ") + section + " ");
            EXPECT_TRUE(Load(text).empty()) << header;
            EXPECT_EQ(*k, -1.0) << header;
            EXPECT_EQ(S()->GetIntegrationMethod(), GetIntegrationMethod(rk4)) << header;
        }
    }
    // A mark before a file that begins with its parameters.
    *k = 5;
    // There is no [Version] section here, so the mark touches the header of the parameters itself.
    // The value -2 differs from the -1 of the written text, which shows that k came from this
    // short text.
    EXPECT_TRUE(Load("\xEF\xBB\xBF[Parameters]\n\"k\"\t-2\n").empty());
    EXPECT_EQ(*k, -2.0);
}

// Covers three kinds of slip: a header that is not known, a name given twice inside a section, and
// a section given twice. They differ in what is still read, which the expected values of k and y0
// spell out.
TEST_F(ExperimentSlips, UnknownHeadersAndRepeatedSectionsOrNamesAreReported)
{
    const struct {
        const char* from;
        const char* to;
        const char* error;
        // The value k must have after the load: 5 when the parameters' header is not recognised
        // and its lines go unread, -1 when the section is read. With "k" given as -1 and then 3,
        // the first value stays. The doubled "y0" repeats the same value and is still reported.
        double k;
    } cases[] = {
        {"[Parameters]", "[parameters]", "Unknown section header \"[parameters]\" at line 4 of the experiment", 5},
        {"[Parameters]", "[Paramters]", "Unknown section header \"[Paramters]\" at line 4 of the experiment", 5},
        {"[Parameters]", "[Parameters", "Unknown section header \"[Parameters\" at line 4 of the experiment", 5},
        {"\"k\"\t-1\n", "\"k\"\t-1\n\"k\"\t3\n",
         "'k' is given twice in the section [Parameters] of the experiment, at lines 5 and 6", -1},
        {"\"y0\"\t1\n", "\"y0\"\t1\n\"y0\"\t1\n",
         "'y0' is given twice in the section [Initial Values] of the experiment, at lines 19 and 20", -1},
    };
    for (const auto& c : cases) {
        *k = 5;
        const std::vector<std::string> errors = Load(With(c.from, c.to));
        ASSERT_EQ(errors.size(), 1u) << c.to << Joined(errors);
        EXPECT_EQ(errors[0], c.error);
        EXPECT_EQ(*k, c.k) << c.to;
    }
    // Neither of two sections of one name is read, wherever the second
    // stands: after the sections read before it, too.
    const long lines = static_cast<long>(std::count(written.begin(), written.end(), '\n'));
    // The added text begins with a line break. If the written text has N lines, each ended, that
    // break makes line N + 1 empty and puts the repeated header at N + 2. The last case adds three
    // headers to the one already there, hence 4 times, while the error names just the first two
    // lines.
    const struct {
        std::string text;
        std::string error;
    } twice[] = {
        {written + "\n[Parameters]\n\"k\"\t3\n",
         "The section [Parameters] is given twice in the experiment, at lines 4 and " + std::to_string(lines + 2)},
        {written + "\n[Initial Values]\n\"y0\"\t3\n",
         "The section [Initial Values] is given twice in the experiment, at lines " +
             std::to_string(std::count(written.begin(), written.begin() + static_cast<long>(written.find("[Initial")), '\n') + 1) +
             " and " + std::to_string(lines + 2)},
        {written + "\n[Parameters]\n\"k\"\t3\n[Parameters]\n[Parameters]\n",
         "The section [Parameters] is given 4 times in the experiment, first at lines 4 and " + std::to_string(lines + 2)},
    };
    for (const auto& c : twice) {
        *k = 5;
        *y0 = 7;
        const std::vector<std::string> errors = Load(c.text);
        ASSERT_EQ(errors.size(), 1u) << Joined(errors);
        EXPECT_EQ(errors[0], c.error);
        // The repeated section leaves memory as it was (k 5, y0 7) and the other one is read (k
        // -1, y0 1). The starting values differ from both copies in the text, so reading either
        // copy would show: for k these are -1 and 3, for y0 they are 1 and 3.
        EXPECT_EQ(*k, c.error.find("[Parameters]") != std::string::npos ? 5.0 : -1.0);
        EXPECT_EQ(*y0, c.error.find("[Initial Values]") != std::string::npos ? 7.0 : 1.0);
    }
}

// The library settings text of the multiple runs is read as it stands: a
// line of it that begins with '[' is no header.
TEST_F(ExperimentSlips, LinesOfTheLibrarySettingsAreNoHeaders)
{
    // Each of these lines would give an error if taken for a header: [Weights] and [parameters]
    // are unknown, and [Parameters] would be a second section of that name.
    const std::string settings = "[Weights]\n w\t1\n[Parameters]\n[parameters]";
    M()->GetMultipleRun()->settings->DllName = "lib.so";
    M()->GetMultipleRun()->settings->dllSettings = settings;
    *k = -1;
    // The text from SetUp has no library settings, so it is written again, with k back at -1 so
    // that the load can be recognised by it.
    std::ostringstream out;
    ASSERT_EQ(WriteExperimentText(*M(), out, kExperimentVersion), 1);
    ASSERT_NE(out.str().find("DLLSettings\n[Weights]\n"), std::string::npos) << out.str();
    // Emptied after writing, so that the comparison below can hold only if the load put the
    // settings back.
    M()->GetMultipleRun()->settings->dllSettings.clear();
    *k = 5;
    EXPECT_EQ(Joined(Load(out.str())), "");
    // Compared as a whole, line breaks and the blank before "w" included.
    EXPECT_EQ(M()->GetMultipleRun()->settings->dllSettings, settings);
    EXPECT_EQ(*k, -1.0);
}

// Every number of the export data and of the multiple runs is one whole
// field, a switch 0 or 1; what is not is refused with its setting named,
// which keeps its value.
TEST_F(ExperimentSlips, ExportDataAndMultipleRunNumbersAreReadWhole)
{
    // The export data's errors name the line.
    auto data = [](int line) {
        return "Error reading the export data of the experiment at line " + std::to_string(line) + ": ";
    };
    // The line number stands before "of the experiment" here and after it in the export data's
    // errors, so the two prefixes cannot share one helper.
    auto runs = [](int line) {
        return "Error reading the multiple run specifications at line " + std::to_string(line) + " of the experiment: ";
    };
    const struct {
        const char* from;
        const char* to;
        std::string error;
    } cases[] = {
        {"WriteAsText\t1\n", "WriteAsText\t0.9\n", data(64) + "WriteAsText \"0.9\" is not 0 or 1"},
        {"DoWrite\t0\n", "DoWrite\t1x\n", data(70) + "DoWrite \"1x\" is not 0 or 1"},
        {"ReadHeader\t1\n", "ReadHeader\t2\n", data(67) + "ReadHeader \"2\" is not 0 or 1"},
        {"ReadHeader\t1\n", "ReadHeader\n", data(67) + "ReadHeader \"\" is not 0 or 1"},
        {"DoWrite\t0\n1\n", "DoWrite\t0\n1x\n",
         data(71) + "the number of output variables \"1x\" is not a whole number from 0 to 100000"},
        {"Steps\t10\n", "Steps\t10x\n", runs(46) + "Steps \"10x\" is not a whole number, 0 or more"},
        {"Steps\t10\n", "Steps\t-1\n", runs(46) + "Steps \"-1\" is not a whole number, 0 or more"},
        {"CopyFromStates\t0\n", "CopyFromStates\t2\n", runs(47) + "CopyFromStates \"2\" is not 0 or 1"},
        {"Tolerance\t0.01\n", "Tolerance\tnan\n", runs(59) + "Tolerance \"nan\" is not a finite number"},
        {"CompareValue\t0\n", "CompareValue\t1e999\n", runs(53) + "CompareValue \"1e999\" is not a finite number"},
        {"ResultVarUsage\t0\n", "ResultVarUsage\t5.0\n", runs(58) + "ResultVarUsage \"5.0\" is not a whole number"},
        {"NumberOfVariables\t0\n", "NumberOfVariables\t1\n\"k\"\t1\t2x\tlinear\n",
         runs(62) + "the variable \"k\" is not a minimum, a maximum and a spacing, with a distribution, a mean, a deviation "
                "and a percentage or without them"},
        {"NumberOfVariables\t0\n",
         "NumberOfVariables\t1\n\"k\"\t1\t2\tlinear\tuniform\t0\t1\t1\nNominalValue\tinf\n",
         runs(63) + "the variable \"k\" has a NominalValue \"inf\" that is not a finite number"},
    };
    for (const auto& c : cases) {
        DataFileManager& files = *M()->GetDataFiles();
        CMultipleRunSettings& settings = *M()->GetMultipleRun()->settings;
        // The same numbers as in the text, so a setting holds them after the load whether its line
        // was read or refused.
        settings.Steps = 10;
        settings.CopyFromStates = 0;
        settings.Tolerance = 0.01;
        const std::vector<std::string> errors = Load(With(c.from, c.to));
        ASSERT_EQ(errors.size(), 1u) << c.to << Joined(errors);
        EXPECT_EQ(errors[0], c.error);
        // A reader that took the leading digits would fail here: "0.9" would turn writeAsText into
        // 0, and "1x" would turn doWrite into 1.
        EXPECT_EQ(files.writeAsText, 1) << c.to;
        EXPECT_EQ(files.doWrite, 0) << c.to;
        EXPECT_EQ(files.readHeader, 1) << c.to;
        EXPECT_EQ(settings.Steps, 10) << c.to;
        EXPECT_EQ(settings.CopyFromStates, 0) << c.to;
        EXPECT_EQ(settings.Tolerance, 0.01) << c.to;
    }
}

// The numbers of the frequency responses and the breakpoints are read as
// every other, each one whole field, a switch 0 or 1. A record with a
// number that is not one is read to its end, refused with the field named
// and dropped (a breakpoint with the whole section): no analysis runs and
// no run stops at a value nobody wrote.
TEST_F(ExperimentSlips, FrequencyResponseAndBreakpointNumbersAreReadWhole)
{
    // A complete record whose values all pass, so that each row below can spoil one line and get
    // exactly one error.
    const std::string response =
        "Input\t\"k\"\nOutput\t\"y0\"\nNumeric\t1\nAbsoluteTolerance\t1e-08\nRelativeTolerance\t0.001\n"
        "LinearSystemTolerance\t0\nSimulateToTime\t0\nUseAbsTolIfNecessary\t1\nOutputAsLinearSystem\t1\n"
        "AutoFrequencyRange\t0\nFrequencyInHz\t1\nFreqRangeMin\t0.5\nFreqRangeMax\t2000\nEndFrequencyResponseInfo\n";
    const std::string point = "BreakVariable\t\"y0\"\nBreakCondition\t4\nCompareVariable\t\"\"\nCompareValue\t50.5\n"
                              "SkipNumber\t2\nActive\t1\nBreakWhen\t1\nEndBreakPoint\n";
    const std::string responses = "[Frequency Responses]\n", points = "[BreakPoints]\n";
    // The written text has no records, so the count 0 is replaced by 1 and the record is put after
    // it; the breakpoints get the same below, where the 2 added to the length covers "0\n".
    std::string text = With(responses + "0\n", responses + "1\n" + response);
    text.replace(text.find(points + "0\n"), points.size() + 2, points + "1\n" + point);
    const std::string fr = "Error reading frequency response 1 of the experiment: ";
    const std::string bp = "Error reading breakpoint 1 of the experiment: ";
    const struct {
        // A reference to one of the two header strings above, which outlive the table. It tells
        // where the search for the text to replace begins.
        const std::string& section;
        std::string from, to, error;
        // How many frequency responses remain. A refused record is dropped alone: with a bad
        // record put before the good one, 1 remains.
        std::size_t responsesKept;
        // How many breakpoints remain. One refused breakpoint empties the section: with a bad one
        // put before the good one, 0 remain.
        int pointsKept;
    } cases[] = {
        {responses, "", "", "", 1, 1},
        {responses, "Numeric\t1\n", "Numeric\t0.9\n", fr + "Numeric \"0.9\" is not 0 or 1", 0, 1},
        {responses, "AbsoluteTolerance\t1e-08\n", "AbsoluteTolerance\t1e-6x\n",
         fr + "AbsoluteTolerance \"1e-6x\" is not a finite number, 0 or more", 0, 1},
        {responses, "RelativeTolerance\t0.001\n", "RelativeTolerance\tnan\n",
         fr + "RelativeTolerance \"nan\" is not a finite number, 0 or more", 0, 1},
        {responses, "LinearSystemTolerance\t0\n", "LinearSystemTolerance\t-1\n",
         fr + "LinearSystemTolerance \"-1\" is not a finite number, 0 or more", 0, 1},
        {responses, "SimulateToTime\t0\n", "SimulateToTime\t0,5\n", fr + "SimulateToTime \"0,5\" is not 0 or 1", 0, 1},
        {responses, "FrequencyInHz\t1\n", "FrequencyInHz\t2\n", fr + "FrequencyInHz \"2\" is not 0 or 1", 0, 1},
        {responses, "FreqRangeMax\t2000\n", "FreqRangeMax\t1e999\n",
         fr + "FreqRangeMax \"1e999\" is not a finite number", 0, 1},
        {responses, "1\n", "1x\n",
         "Error reading the frequency responses of the experiment: the number of frequency responses \"1x\" is not a "
         "whole number, 0 or more",
         0, 1},
        // The refused record is read to its end: the next one is read.
        {responses, "1\nInput", "2\nNumeric\t1x\nEndFrequencyResponseInfo\nInput",
         fr + "Numeric \"1x\" is not 0 or 1", 1, 1},
        {points, "CompareValue\t50.5\n", "CompareValue\t50,5\n", bp + "CompareValue \"50,5\" is not a finite number", 1,
         0},
        {points, "CompareValue\t50.5\n", "CompareValue\t50x\n", bp + "CompareValue \"50x\" is not a finite number", 1,
         0},
        {points, "CompareValue\t50.5\n", "CompareValue\t5e1abc\n",
         bp + "CompareValue \"5e1abc\" is not a finite number", 1, 0},
        {points, "CompareValue\t50.5\n", "CompareValue\tnan\n", bp + "CompareValue \"nan\" is not a finite number", 1,
         0},
        {points, "BreakCondition\t4\n", "BreakCondition\t4.0\n",
         bp + "BreakCondition \"4.0\" is not a whole number from 0 to 6", 1, 0},
        {points, "BreakCondition\t4\n", "BreakCondition\t7\n", bp + "BreakCondition \"7\" is not a whole number from 0 to 6",
         1, 0},
        {points, "SkipNumber\t2\n", "SkipNumber\t2x\n",
         bp + "SkipNumber \"2x\" is not a whole number, 0 or more", 1, 0},
        {points, "Active\t1\n", "Active\t1e0\n", bp + "Active \"1e0\" is not 0 or 1", 1, 0},
        {points, "1\n", "1x\n",
         "Error reading the breakpoints of the experiment: the number of breakpoints \"1x\" is not a whole number, 0 "
         "or more",
         1, 0},
        // A refused breakpoint leaves none: the section is not used.
        {points, "1\nBreak", "2\nCompareValue\t50,5\nEndBreakPoint\nBreak",
         bp + "CompareValue \"50,5\" is not a finite number", 1, 0},
    };
    for (const auto& c : cases) {
        std::string slipped = text;
        // The search starts right behind the section's header because short texts such as "1\n"
        // occur in many places; from there the first match is the count. CompareValue, too, is a
        // name that the multiple runs also use. The first row's empty text matches at once and
        // changes nothing, which checks the unedited records.
        const std::size_t at = slipped.find(c.from, slipped.find(c.section) + c.section.size());
        ASSERT_NE(at, std::string::npos) << c.from;
        slipped.replace(at, c.from.size(), c.to);
        // The line a breakpoint's error names is checked in experimentrecords_test.cpp.
        const std::string errors = std::regex_replace(Joined(Load(slipped)), std::regex(" at line [0-9]+:"), ":");
        // Joined puts a line break before each error, so this also proves that there is just one.
        // The line number was taken out above: "breakpoint 1 of the experiment at line N:" is
        // compared as "breakpoint 1 of the experiment:".
        EXPECT_EQ(errors, c.error.empty() ? "" : "\n" + c.error) << c.to;
        // All rows load into the same model, so the counts also show that a load replaces the
        // records of the one before: the first row leaves one response and the second must leave
        // none.
        const std::vector<LinearizationInfo*> records = LinearizationInfosOfModel(model);
        ASSERT_EQ(records.size(), c.responsesKept) << c.to;
        const BreakPointList& list = M()->BreakPoints();
        ASSERT_EQ(list.GetCount(), c.pointsKept) << c.to;
        // What is kept is what was written.
        if (c.responsesKept) {
            EXPECT_EQ(records[0]->data.numeric, 1) << c.to;
            EXPECT_EQ(records[0]->data.absoluteTolerance, 1e-08) << c.to;
            EXPECT_EQ(records[0]->data.freqRangeMax, 2000) << c.to;
        }
        // Get(0) needs a breakpoint in the list, and rows that refuse the section leave it empty.
        if (c.pointsKept) {
            EXPECT_EQ(list.Get(0)->compareValue, 50.5) << c.to;
            // The written BreakCondition 4 is read as this kind.
            EXPECT_EQ(list.Get(0)->kind, BreakPoint::Greater) << c.to;
            EXPECT_EQ(list.Get(0)->skipCount, 2) << c.to;
        }
    }
}

// An empty plot section holds no plots: nothing to refuse.
TEST_F(ExperimentSlips, AnEmptyPlotSectionIsRead)
{
    // Two forms of empty: a blank line where the count would stand, and the next header directly
    // after this one.
    for (const char* empty : {"[Plot Specifications]\n\n", "[Plot Specifications]\n"}) {
        std::string text = written;
        const std::size_t from = text.find("[Plot Specifications]\n");
        const std::size_t to = text.find("[Run Specifications]\n");
        // The run specifications must come after the plots, since the unsigned difference below
        // would otherwise wrap around to a huge length.
        ASSERT_LT(from, to);
        text.replace(from, to - from, empty);
        EXPECT_EQ(Joined(Load(text)), "") << empty;
        // The section after the empty one has to be reached as well: its chosen method replaces
        // the one set in SetUp.
        EXPECT_EQ(S()->GetIntegrationMethod(), GetIntegrationMethod(rk4)) << empty;
    }
}

}  // namespace
