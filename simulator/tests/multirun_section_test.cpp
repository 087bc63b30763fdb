// The multiple-run section of experiment files: writer, reader (older
// parameter forms, CRLF lines, unknown keys) and the description lines.
#include <gtest/gtest.h>

#include <locale>
#include <sstream>

#include "simulator/tests/multiruntest.h"

namespace {

// Takes multiple-run settings to section text and back against a fake host that holds a few named
// values. The fixture fills the host, `Add` hangs one of its values on a run by name, and `Write`
// gives the section text of a run. The reading tests feed text to `ReadExperimentData`, then look
// at the settings, at the errors gathered by the host or at where the stream stands. A new run has
// `Steps` 10, so a `Steps` line put behind the end of a section shows whether the reader went too
// far. The runs are locals of the tests and point to the host, which as a fixture member outlives
// them.
class Section : public ::testing::Test {
protected:
    Section()
    {
        // The value 2 is what the tests' expected range 1 to 3, mean 2 and deviation 0.5 for `p`
        // are made from.
        host.Add("p", 2.0);
        host.Add("q", -4.0);
        host.Add("m", 0.0, true, 2, 3);
        host.Add("y", 0.0, false);
    }
    void Add(CMultipleRun& r, const std::string& name)
    {
        int row, col;
        // `FindParameter` sets `row` and `col`. `make_unique` takes both by reference, so the
        // constructor sees the set values whatever the order in which the arguments are evaluated.
        r.settings->parameters.push_back(
            std::make_unique<CMultipleRunParameter>(host.FindParameter(name, row, col), name, row, col));
    }
    std::string Write(CMultipleRun& r)
    {
        std::ostringstream out;
        // With 15 significant digits 1/3 becomes 0.333333333333333, about 3e-16 off, which is why
        // the round trip compares that mean with a tolerance.
        out.precision(15);
        // An `ASSERT_` macro returns without a value, so it does not compile in a function that
        // returns a string.
        EXPECT_EQ(r.WriteExperimentData(out, 3.3), 1);
        return out.str();
    }
    FakeMultipleRunHost host;
};

TEST_F(Section, ParameterLineOfAValueOfTwo)
{
    CMultipleRun r(&host);
    Add(r, "p");
    const std::string text = Write(r);
    // The fields after the name are minimum, maximum, scale, distribution, mean, deviation and
    // percentage; the nominal value has a line of its own.
    EXPECT_NE(text.find("\"p\"\t1\t3\tlinear\tuniform\t2\t0.5\t1\nNominalValue\t2\n"), std::string::npos) << text;
    EXPECT_EQ(text.find("CompareVariable"), std::string::npos);
    EXPECT_EQ(text.find("DllName"), std::string::npos);
}

TEST_F(Section, WrittenSettingsReadBackTheSame)
{
    CMultipleRun a(&host);
    CMultipleRunSettings& s = *a.settings;
    Add(a, "p");
    Add(a, "m[1,2]");
    s.parameters[0]->SetRange(0.125, 7.5);
    s.parameters[0]->SetLinear(0);
    s.parameters[0]->SetUniform(0);
    s.parameters[0]->SetMean(1.0 / 3);
    s.parameters[0]->SetDeviation(0.2);
    s.parameters[0]->SetPercentage(2.5);
    s.parameters[0]->SetNominal(3.75);
    // These differ from what a new run holds (`Steps` 10, `Tolerance` 0.01, joined variation on),
    // so a key the reader dropped would leave the old value in `b` and change its text.
    s.Steps = 7;
    s.CopyFromStates = 1;
    s.JoinParameterVariation = 0;
    s.ClearAfterRun = 0;
    s.DrawDuringSimulation = 0;
    s.RedrawAfterRun = 1;
    s.ActionBeforeOptimization = 2;
    s.CompareValue = -1e-7;
    s.UseCompareValue = 0;
    s.runType = ToleranceMonteCarloRun;
    s.Minimize = 0;
    s.SetResultVariable("y");
    s.SetCompareVariable("q");
    s.ResultVarUsage = 3;
    s.Tolerance = 0.0025;
    s.optimizationMethod = 6;
    s.DllName = "lib/optim.so";
    // The text holds an empty line, a line equal to the end mark and one that starts with a
    // backslash. Taken literally, the first two could end the settings early, yet all of it must
    // come back unchanged.
    s.dllSettings = "first line\n\nEndDLLSettings\n\\second";
    const std::string text = Write(a);

    // Reading does not depend on the process locale.
    const std::locale previous = std::locale::global(std::locale("C.UTF-8"));
    CMultipleRun b(&host);
    // A stream takes the global locale when it is constructed, so this one must be made after the
    // switch.
    std::istringstream in(text + "\nUnread\t1\n");
    EXPECT_EQ(b.ReadExperimentData(in), 1);
    // The check before this is an `EXPECT_`, which goes on after a failure; an `ASSERT_` would
    // leave the test with the changed locale still set for those that follow.
    std::locale::global(previous);
    const CMultipleRunSettings& t = *b.settings;
    EXPECT_EQ(Write(b), text);
    // Equal texts cannot show a key that the writer leaves out, so some settings are compared
    // directly as well.
    EXPECT_EQ(t.RedrawAfterRun, 1);
    EXPECT_EQ(t.dllSettings, s.dllSettings);
    ASSERT_EQ(t.parameters.size(), 2u);
    EXPECT_EQ(t.parameters[1]->GetName(), "m[1,2]");
    // Indices count from 0, so [1,2] is the last of the 2 by 3 cells, at offset 5.
    EXPECT_EQ(t.parameters[1]->Cell(), &host.Cell("m", 5));
    EXPECT_EQ(t.resultVariable, s.resultVariable);
    EXPECT_NEAR(t.parameters[0]->GetMean(), 1.0 / 3, 1e-14);
}

// `code` is the number in the file, `usage` the one held in the settings.
struct UsageCase {
    int code, usage;
};

TEST_F(Section, ResultUsageCodes)
{
    // The two numberings differ: 5 in the file is held as 3 and written as 5 again, while 0, 1 and
    // 4 are all held as 0.
    const UsageCase cases[] = {{0, 0}, {2, 1}, {3, 2}, {4, 0}, {5, 3}, {6, 4}, {1, 0}};
    for (const UsageCase& c : cases) {
        CMultipleRun r(&host);
        // Starting from 2 shows that the codes read as 0 really set the value.
        r.settings->ResultVarUsage = 2;
        std::istringstream in("ResultVarUsage\t" + std::to_string(c.code) + "\n");
        r.ReadExperimentData(in);
        EXPECT_EQ(r.settings->ResultVarUsage, c.usage) << c.code;
        std::ostringstream out;
        r.WriteExperimentData(out, 3.3);
        // A usage of 0 no longer tells which of its three codes was read, so only the others are
        // looked up in the written text.
        if (c.usage) {
            EXPECT_NE(out.str().find("ResultVarUsage\t" + std::to_string(c.code)), std::string::npos);
        }
    }
}

TEST_F(Section, OlderParameterFormsAndMissingVariables)
{
    CMultipleRun r(&host);
    std::istringstream in("Steps\t4\r\n"
                          "NumberOfVariables\t4\r\n"
                          "\"gone\"\t1\t2\tlinear\tuniform\t1\t1\t1\r\n"
                          "NominalValue\t1\r\n"
                          "\"p\"\t0\t10\tlogarithmic\r\n"
                          "\"q\"\t-8\t0\tlinear\tgaussian\t-3\t2\r\n"
                          "\"m[0,1]\"\t1\t9\tlinear\tgaussian\t5\t1\t3\r\n"
                          "DllName\t\"x.so\"\r\n"
                          "MultipleRunType\tMonteCarlo\r\n"
                          "\r\n"
                          "Steps\t99\n");
    r.ReadExperimentData(in);
    const CMultipleRunSettings& s = *r.settings;
    EXPECT_EQ(s.Steps, 4);
    // The entry for `gone`, which the host does not have, is dropped together with its nominal
    // value but still counts as one of the four announced.
    ASSERT_EQ(s.parameters.size(), 3u);
    // Three fields: the distribution stays as made from the value 2.
    EXPECT_EQ(s.parameters[0]->IsLinear(), 0);
    EXPECT_DOUBLE_EQ(s.parameters[0]->GetMean(), 2);
    EXPECT_DOUBLE_EQ(s.parameters[0]->GetDeviation(), 0.5);
    EXPECT_EQ(s.parameters[1]->IsUniform(), 0);
    EXPECT_DOUBLE_EQ(s.parameters[1]->GetMean(), -3);
    EXPECT_DOUBLE_EQ(s.parameters[2]->GetPercentage(), 3);
    // The line read ahead after a seven-field entry is not lost.
    EXPECT_EQ(s.DllName, "x.so");
    EXPECT_EQ(s.runType, MonteCarloRunType);
}

// The section ends with the library settings, and before a line it does
// not take: the stream stays there for the experiment reader, which reports
// what follows.
TEST_F(Section, TheSectionEndsAfterTheLibrarySettingsOrBeforeALineItDoesNotTake)
{
    struct Case {
        const char* text;
        // `getline` removes only the line feed, so the cases with CRLF lines expect the carriage
        // return at the end.
        const char* next;  // the line the stream stands at after the section
        bool said = false;  // a refusal is logged
    };
    const Case cases[] = {
        {"Steps\t4\r\nDllName\t\"x.so\"\r\nDLLSettings\r\nk=1\r\nEndDLLSettings\r\n"
         "NumberOfVariables\t1\r\n\"p\"\t0\t10\tlinear\r\n\r\nSteps\t99\r\n",
         "NumberOfVariables\t1\r"},
        {"Steps\t4\r\nDllName\t\"x.so\"\r\nDLLSettings\r\nk=1\r\nEndDLLSettings\r\n\r\nSteps\t99\r\n", "\r"},
        {"Steps\t4\r\nDllName\t\"x.so\"\r\nDLLSettings\r\nk=1\r\nEndDLLSettings\r\n[Export Data]\r\n",
         "[Export Data]\r"},
        // A settings text without its end line (or its library's name) is
        // said, and ends at the empty line all the same.
        {"Steps\t4\nDLLSettings\nk=1\n\nSteps\t99\n", "Steps\t99", true},
        {"Steps\t4\nMultipleRunType\tNoSuchType\nSteps\t5\n", "MultipleRunType\tNoSuchType"},
        // A line read ahead after a variable's line stays too.
        {"Steps\t4\nNumberOfVariables\t1\n\"p\"\t1\t2\tlinear\tuniform\t1\t1\t1\nWhatever\t1\n", "Whatever\t1"},
    };
    for (const Case& c : cases) {
        // The host serves all cases, so errors of an earlier one would count for the next.
        host.errors.clear();
        CMultipleRun r(&host);
        std::istringstream in(c.text);
        EXPECT_EQ(r.ReadExperimentData(in), 1);
        EXPECT_EQ(r.settings->Steps, 4) << c.text;
        EXPECT_EQ(host.errors.empty(), !c.said) << c.text;
        std::string next;
        std::getline(in, next);
        EXPECT_EQ(next, c.next) << c.text;
    }
}

TEST_F(Section, BadLinesEndTheSectionQuietly)
{
    const char* cases[] = {"MultipleRunType\tNoSuchType\nSteps\t5\n",
                           "OptimizationMethod\tGuessing\nSteps\t5\n",
                           "OptimizationVariable\ty\nSteps\t5\n",
                           "NumberOfVariables\tmany\nSteps\t5\n",
                           "NumberOfVariables\t1\n\"p\"\t1\nSteps\t5\n",
                           "NumberOfVariables\t1\n\"p\"\t1\t2\tlinear\tuniform\t1\t1\t1\nNominalValue\tx\nSteps\t5\n",
                           "Whatever\t1\nSteps\t5\n"};
    for (const char* text : cases) {
        CMultipleRun r(&host);
        std::istringstream in(text);
        EXPECT_EQ(r.ReadExperimentData(in), 1);
        // Still 10 means that the `Steps` line after the bad one was not taken, although the
        // reader returned 1.
        EXPECT_EQ(r.settings->Steps, 10) << text;
    }
    CMultipleRun r(&host);
    // Text that is not a number to its end, as `1e-4x`, and values that are not finite must not
    // reach the settings.
    std::istringstream in("Steps\tlots\nTolerance\t1e-4x\nTolerance\tnan\nCompareValue\tinf\n"
                          "OptimizationVariable\t\"\"\n");
    r.ReadExperimentData(in);
    EXPECT_EQ(r.settings->Steps, 10);
    EXPECT_DOUBLE_EQ(r.settings->Tolerance, 0.01);
    EXPECT_DOUBLE_EQ(r.settings->CompareValue, 0.0);
    EXPECT_EQ(r.settings->resultVariable, nullptr);
}

TEST_F(Section, DescriptionLines)
{
    CMultipleRun r(&host);
    std::vector<std::string> lines;
    r.GetDescription(lines);
    const std::vector<std::string> expected{"Number of Steps:\t10",
                                            "Copy From States:\tFALSE",
                                            "Join Parameter Variation:\tTRUE",
                                            "Draw During Simulation:\tTRUE",
                                            "Clear After Every Run:\tTRUE",
                                            "Redraw After Every Run:\tFALSE",
                                            "Multiple Run Type:\tPlain Multiple Run",
                                            "Optimization Variable:\tNo Variable",
                                            "Tolerance:\t0.01",
                                            "OptimizationMethod:\tBroydonFletcherGoldfarbShanno",
                                            "Parameters/Initial Values:",
                                            "\tNo Parameters/Initial Values"};
    EXPECT_EQ(lines, expected);
    Add(r, "p");
    r.settings->runType = OptimizationRun;
    r.settings->Minimize = 0;
    lines.clear();
    r.GetDescription(lines);
    // The kind shares the line of the run type, so the lines after it keep their places.
    EXPECT_EQ(lines[6], "Multiple Run Type:\tOptimization\tKind:\tSearch Maximum");
    EXPECT_EQ(lines[12], "\t\tMinimum: 1\tMaximum: 3");
}

}  // namespace
