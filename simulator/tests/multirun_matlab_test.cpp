// The MATLAB export of multiple-run results: the scripts and data files as
// written, and (when Octave is installed) run headless with the plotting
// calls replaced by no-ops, checking that they load the exported numbers.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "simulator/multirun/matlabexport.h"
#include "simulator/tests/multiruntest.h"
#include "testfiles.h"

namespace fs = std::filesystem;

namespace {

// Runs small series on the fake host, lets CreateMatlabPlot write a script and its data file, and
// compares both with the expected text. The fixture gives each test a folder of its own; the files
// appear in a folder named matlab beside the experiment, and the host keeps the command meant for
// MATLAB. After the text checks, several tests execute the script in Octave and print variables
// from it, which shows that the files load as the intended numbers. A missing octave-cli fails
// those tests at that point.
std::string Read(const fs::path& p) { return testfiles::ReadAll(p.string()); }

class MatlabExport : public ::testing::Test {
protected:
    MatlabExport()
    {
        // The folder is named after the running test, so tests running side by side do not share
        // files, and it is emptied first in case an earlier run was cut short.
        folder = fs::path(::testing::TempDir()) /
                 ("mrmatlab_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(folder);
        fs::create_directories(folder);
        // The quote in the folder's name makes the paths in the MATLAB commands depend on correct
        // quoting.
        fs::create_directories(folder / "it's");
        host.experiment = (folder / "it's" / "x.exp").string();
        host.run = &run;
        host.Add("k", 1.0);
        // A 2 by 2 parameter: the tests sweep m[1,1], whose indices count from 0, so it is element
        // 3, the one the model adds to k squared.
        host.Add("m", 0.0, true, 2, 2);
        host.Add("y", 0.0, false);
        host.model = [](FakeMultipleRunHost& h, double) { h.Cell("y") = h.Cell("k") * h.Cell("k") + h.Cell("m", 3); };
        run.settings->SetResultVariable("y");
    }
    ~MatlabExport() override { fs::remove_all(folder); }
    void Add(const std::string& name, double lo, double hi)
    {
        int r, c;
        run.settings->parameters.push_back(
            std::make_unique<CMultipleRunParameter>(host.FindParameter(name, r, c), name, r, c));
        run.settings->parameters.back()->SetRange(lo, hi);
    }
    // The fixture does not create this folder, so a test can take its absence as proof that the
    // export wrote nothing.
    fs::path Matlab() const { return folder / "it's" / "matlab"; }
    // Runs the script in Octave with no-op plotting; its printed output.
    std::string Octave(const std::string& script, const std::string& print)
    {
        const fs::path shims = folder / "shims";
        fs::create_directories(shims);
        // Each plotting function is replaced by a file of the same name in a folder on Octave's
        // path. It accepts any arguments and returns as many empty values as are asked for, so
        // scripts that use a plot handle go on.
        for (const char* f : {"figure", "plot", "plot3", "surfl", "pcolor", "shading", "colormap", "colorbar",
                              "view", "zoom", "xlabel", "ylabel", "zlabel", "hold", "cla"}) {
            std::ofstream(shims / (std::string(f) + ".m"))
                << "function varargout = " << f << " (varargin)\n  varargout = cell (1, nargout);\nend\n";
        }
        // The driver changes to the export's folder first, because the script loads its data file
        // by bare name. That path holds a quote and must go through MatlabQuoted; the shims lie
        // outside the quoted folder.
        const fs::path driver = folder / "driver.m";
        std::ofstream(driver) << "warning ('off', 'all');\naddpath ('" << shims.string() << "');\ncd ('"
                              << MatlabQuoted(Matlab().string()) << "');\n"
                              << script << ";\n" << print << "\n";
        // Octave's error output is dropped, so a script that fails shows up as missing text in the
        // comparison.
        const std::string command = "octave-cli --no-gui --quiet --no-init-file " + driver.string() + " 2>/dev/null";
        std::string output;
        if (FILE* pipe = popen(command.c_str(), "r")) {
            char buffer[512];
            while (fgets(buffer, sizeof buffer, pipe)) output += buffer;
            pclose(pipe);
        }
        return output;
    }
    static bool HaveOctave() { return std::system("octave-cli --version > /dev/null 2>&1") == 0; }

    fs::path folder;
    FakeMultipleRunHost host;
    CMultipleRun run{&host};
};

// Characters that a MATLAB name cannot hold become underscores, and a leading digit gets a v in
// front. The vector remembers names already given: the third name would also be a_b, so it becomes
// a_b_2. Labels keep their text but double backslashes and quotes.
TEST(MatlabText, NamesAndLabels)
{
    std::vector<std::string> taken;
    EXPECT_EQ(MatlabName("a\\b", taken), "a_b");
    EXPECT_EQ(MatlabName("m[1,2]", taken), "m_1_2_");
    EXPECT_EQ(MatlabName("a`b", taken), "a_b_2");
    EXPECT_EQ(MatlabName("2x'); system('rm", taken), "v2x____system__rm");
    EXPECT_EQ(MatlabLabel("a\\b"), "a\\\\b");
    EXPECT_EQ(MatlabLabel("x .1"), "x1");
    EXPECT_EQ(MatlabLabel("it's"), "it''s");
    // Numbers are written with 13 significant digits, which hides the rounding error of 0.1 + 0.2.
    EXPECT_EQ(MatlabNumber(0.1 + 0.2), "0.3");
    EXPECT_EQ(MatlabNumber(1.0 / 3), "0.3333333333333");
}

// Five steps from 1 to 3 are 0.5 apart, and with m at 0 each result is k squared, so 1.5 gives
// 2.25.
TEST_F(MatlabExport, OneParameterSweepScriptAndData)
{
    Add("k", 1, 3);
    run.settings->Steps = 5;
    ASSERT_EQ(run.Run(), 1);
    run.CreateMatlabPlot();
    EXPECT_EQ(Read(Matlab() / "mulrun.m"), "load mr.dat;\n"
                                           "k = [1 1.5 2 2.5 3];\n"
                                           "figure (1);\ncla\n"
                                           "plot (k, mr);\n"
                                           "xlabel ('k');\n"
                                           "ylabel ('y');\n");
    EXPECT_EQ(Read(Matlab() / "mr.dat"), "1\t2.25\t4\t6.25\t9");
    ASSERT_EQ(host.matlabCommands.size(), 1u);
    // The quote of the folder's name is doubled inside the MATLAB string.
    EXPECT_NE(host.matlabCommands[0].find("it''s"), std::string::npos);
    // The last seven characters are a line break and the script's name, so the script is started
    // after everything else in the command.
    EXPECT_EQ(host.matlabCommands[0].substr(host.matlabCommands[0].size() - 7), "\nmulrun");
    if (!HaveOctave()) GTEST_FAIL() << "octave-cli is not installed: install the Debian package octave";
    EXPECT_EQ(Octave("mulrun", "printf ('%d %d %d|', numel (k), size (mr)); printf ('%.13g ', mr);"),
              "5 1 5|1 2.25 4 6.25 9 ");
}

// Each row of the data file belongs to one value of the second parameter and each column to one of
// k, as surfl expects. The first row is 10 plus 0, 1 and 4. In Octave, where indices start at 1,
// mr(3,2) is 20 + 1 = 21.
TEST_F(MatlabExport, TwoParameterSweepMakesASurface)
{
    Add("k", 0, 2);
    Add("m[1,1]", 10, 20);
    run.settings->Steps = 3;
    run.settings->JoinParameterVariation = 0;
    run.settings->parameters[1]->SetLinear(0);
    ASSERT_EQ(run.Run(), 1);
    run.CreateMatlabPlot();
    const std::string script = Read(Matlab() / "mulrun.m");
    EXPECT_NE(script.find("m_1_1_ = [10 14.142135623730951 20.000000000000004];\n"), std::string::npos) << script;
    EXPECT_NE(script.find("surfl (k, m_1_1_, mr);\n"), std::string::npos);
    EXPECT_EQ(Read(Matlab() / "mr.dat"), "10\t11\t14\n14.14213562373\t15.14213562373\t18.14213562373\n20\t21\t24");
    if (!HaveOctave()) GTEST_FAIL() << "octave-cli is not installed: install the Debian package octave";
    EXPECT_EQ(Octave("mulrun", "printf ('%d %d|', size (mr)); printf ('%.13g ', mr(3,2), m_1_1_(2));"),
              "3 3|21 14.14213562373 ");
}

// The script lists the values each run of the sweep had, every one read
// back to the same double; a range (a step added up) would make others.
TEST_F(MatlabExport, SweepsWriteTheValuesTheyRanExactly)
{
    const struct {
        double lo, hi;
        int steps;
        bool linear;
        const char* list;
    } cases[] = {
        {10, 40, 4, true, "[10 20 30 40]"},
        {0.1, 0.5, 5, true, "[0.1 0.2 0.30000000000000004 0.4 0.5]"},
        {0, 1, 11, true, "[0 0.1 0.2 0.30000000000000004 0.4 0.5 0.6000000000000001 0.7000000000000001 0.8 0.9 1]"},
        {0.1, 0.5, 5, false, "[0.1 0.14953487812212204 0.22360679774997896 0.334370152488211 0.49999999999999994]"},
        {1, 1000, 4, false, "[1 10 100 1000]"},
        // One step: the nominal value.
        {0.1, 0.5, 1, true, "[0.25]"},
    };
    for (const auto& c : cases) {
        // Dropping the old parameter also drops its history, which would otherwise mix with the
        // values of this case.
        run.settings->parameters.clear();
        Add("k", c.lo, c.hi);
        run.settings->parameters[0]->SetLinear(c.linear ? 1 : 0);
        run.settings->parameters[0]->SetNominal(0.25);
        run.settings->Steps = c.steps;
        ASSERT_EQ(run.Run(), 1);
        // The old script is removed so that the text read below can only come from this export.
        fs::remove_all(Matlab());
        run.CreateMatlabPlot();
        const std::string script = Read(Matlab() / "mulrun.m");
        // The line break in the pattern ties it to the start of a line. It is five characters
        // long, which is the offset used to cut out the list.
        const auto begin = script.find("\nk = "), end = script.find(";\n", begin + 1);
        ASSERT_NE(end, std::string::npos) << script;
        const std::string list = script.substr(begin + 5, end - begin - 5);
        EXPECT_EQ(list, c.list);
        // Bit for bit the values of the runs.
        std::istringstream values(list.substr(1, list.size() - 2));
        std::vector<double> read;
        for (std::string word; values >> word;) read.push_back(std::strtod(word.c_str(), nullptr));
        EXPECT_EQ(read, run.settings->parameters[0]->history) << c.list;
        if (!HaveOctave()) GTEST_FAIL() << "octave-cli is not installed: install the Debian package octave";
        std::string printed;
        for (double v : read) {
            char text[40];
            // 17 significant digits tell any two doubles apart, so equal text means equal values
            // in Octave and here.
            std::snprintf(text, sizeof text, "%.17g ", v);
            printed += text;
        }
        EXPECT_EQ(Octave("mulrun", "printf ('%.17g ', k);"), printed) << c.list;
    }
    EXPECT_TRUE(host.errors.empty());
}

// A series the export has no plot for is said, and nothing is written.
TEST_F(MatlabExport, SeriesWithoutAPlotAreSaid)
{
    Add("k", 1, 3);
    for (int type : {SensitivityRun, SingleToleranceRun, MultipleToleranceRun, AllocationRun, ToleranceMonteCarloRun,
                     ToleranceVarianceRun}) {
        run.settings->runType = type;
        run.settings->Steps = 3;
        ASSERT_EQ(run.Run(), 1) << type;
        // Messages of the series itself are cleared, so that the list compared below holds the
        // export's line alone.
        host.errors.clear();
        run.CreateMatlabPlot();
        EXPECT_EQ(host.errors, std::vector<std::string>{std::string("The MATLAB export has no plot for a series of the "
                                                                    "type ") +
                                                        kRunTypeKeywords[type] +
                                                        ": it is made for a sweep (MultipleRun), an optimisation or "
                                                        "curve fit, a Monte Carlo series and a library's series (DLL)"});
        EXPECT_FALSE(fs::exists(Matlab())) << type;
        EXPECT_TRUE(host.matlabCommands.empty());
    }
}

// Two parameters of three steps need nine results, but the fifth run fails and four are there. The
// export must notice the gap instead of writing an incomplete surface.
TEST_F(MatlabExport, StoppedSweepWritesNothing)
{
    Add("k", 0, 2);
    Add("m", 0, 1);
    run.settings->Steps = 3;
    run.settings->JoinParameterVariation = 0;
    host.failAtRun = 5;
    run.Run();
    // The failed run's line, then the export's.
    run.CreateMatlabPlot();
    ASSERT_EQ(host.errors.size(), 2u);
    // Searching backwards from position 0 can match only at the start, so this tests for a prefix.
    EXPECT_EQ(host.errors[0].rfind("Run 5 of the multiple run", 0), 0u) << host.errors[0];
    EXPECT_EQ(host.errors[1], "Incorrect number of data, maybe the multiple run was interrupted?");
    EXPECT_FALSE(fs::exists(Matlab()));
}

// A file that cannot be written is named with the reason, and nothing is
// run: the script's name is a folder, then the data's.
TEST_F(MatlabExport, AFileThatCannotBeWrittenIsNamedWithTheReason)
{
    Add("k", 1, 3);
    run.settings->Steps = 5;
    ASSERT_EQ(run.Run(), 1);
    const struct {
        const char* blocked;
        const char* error;
    } cases[] = {
        {"mulrun.m", "Error creating matlab multiple run file: "},
        {"mr.dat", "Error creating matlab data file: "},
    };
    for (const auto& c : cases) {
        fs::remove_all(Matlab());
        // A folder in the file's place blocks writing even for a user whom file permissions do not
        // stop.
        fs::create_directories(Matlab() / c.blocked);
        host.errors.clear();
        run.CreateMatlabPlot();
        const std::string path = (Matlab() / c.blocked).string();
        EXPECT_EQ(host.errors, std::vector<std::string>{std::string(c.error) + "\"" + path +
                                                        "\" is not a regular file; it was kept as it is"});
        EXPECT_TRUE(host.matlabCommands.empty());
        EXPECT_TRUE(fs::is_directory(path));
    }
}

// Each call gets one check further than the last, and the errors pile up in the list in that
// order: no experiment, no parameters, joined variation, no result variable. No series is run, as
// these checks come before the one on the data.
TEST_F(MatlabExport, ChecksInOrder)
{
    host.experiment.clear();
    run.CreateMatlabPlot();
    EXPECT_EQ(host.errors.size(), 1u);
    host.experiment = (folder / "x.exp").string();
    run.CreateMatlabPlot();
    Add("k", 0, 2);
    Add("m", 0, 1);
    run.CreateMatlabPlot();
    run.settings->SetResultVariable("");
    // Joined variation is on by default and is checked before the result variable, so it has to be
    // off for the last message to appear.
    run.settings->JoinParameterVariation = 0;
    run.CreateMatlabPlot();
    const std::vector<std::string> expected{
        "No experiment name set: Save experiment first",
        "number of parameters incorrect for surface plot. The number must be 1 or 2 parameters/initial values",
        "Surface plot is only possible when joined parameter variations is disabled",
        "No optimization variable chosen, so no surface plot can be created for the selected parameters/initial "
        "values"};
    EXPECT_EQ(host.errors, expected);
}

TEST_F(MatlabExport, MonteCarloCloudMarksBestAndWorst)
{
    Add("k", -1, 1);
    Add("m[1,1]", 0, 1);
    run.settings->runType = MonteCarloRunType;
    run.settings->Steps = 6;
    ASSERT_EQ(run.Run(), 1);
    run.CreateMatlabPlot();
    // Indices count from 0 here and from 1 in MATLAB, hence the added 1.
    const std::string imin = std::to_string(run.IndexOfMinimumResult() + 1);
    const std::string script = Read(Matlab() / "monte.m");
    EXPECT_NE(script.find("plot3 (k(" + imin + "), m_1_1_(" + imin + "), y(" + imin + "), 'g.', 'EraseMode', 'none');"),
              std::string::npos);
    const std::string data = Read(Matlab() / "mc.dat");
    // Each of the six runs makes one line, and lines end in a tab before the line break; Octave
    // must still load them as three columns, not four.
    EXPECT_EQ(std::count(data.begin(), data.end(), '\n'), 6);
    EXPECT_NE(data.find("\t\n"), std::string::npos);
    if (!HaveOctave()) GTEST_FAIL() << "octave-cli is not installed: install the Debian package octave";
    char expected[128];
    // The draws are random, so the expected text is built from the run's own third result, in the
    // same number format as the data file.
    std::snprintf(expected, sizeof expected, "6 3|%s|%s ", MatlabNumber(run.results[2]).c_str(),
                  MatlabNumber(run.settings->parameters[0]->history[2]).c_str());
    EXPECT_EQ(Octave("monte", "printf ('%d %d|', size (mc)); printf ('%.13g|%.13g ', y(3), k(3));"), expected);
}

// The optimiser decides how many runs it makes, so the count is taken from the results. The script
// marks the point with that number, the last one, and k(end) in Octave must be the last value in
// the parameter's history.
TEST_F(MatlabExport, OptimisationTrajectory)
{
    host.model = [](FakeMultipleRunHost& h, double) { h.Cell("y") = std::pow(h.Cell("k") - 0.5, 2); };
    Add("k", -1, 1);
    run.settings->runType = OptimizationRun;
    ASSERT_EQ(run.Run(), 1);
    run.CreateMatlabPlot();
    const std::string n = std::to_string(run.results.size());
    EXPECT_NE(Read(Matlab() / "optim.m").find("plot (k(" + n + "), y(" + n + "), 'g.', 'EraseMode', 'none');"),
              std::string::npos);
    if (!HaveOctave()) GTEST_FAIL() << "octave-cli is not installed: install the Debian package octave";
    EXPECT_EQ(Octave("optim", "printf ('%d %.13g', numel (k), k(end));"),
              n + " " + MatlabNumber(run.settings->parameters[0]->history.back()));
}

}  // namespace
