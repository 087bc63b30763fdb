// The host side of the multiple-run library interface: a logging test
// library in three builds (plain names, underscore names, optional
// functions missing), and runseries driven by the multiple run.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cmath>

#include "simulator/tests/multiruntest.h"

namespace {

// Holds its own reference to the library. Opening the same file again gives the same loaded copy
// with the same globals, so what the host's calls log can be read here.
struct Plugin {
    explicit Plugin(const char* path) : handle(dlopen(path, RTLD_NOW | RTLD_LOCAL))
    {
        // Clears what an earlier test may have left. dlsym returns an untyped pointer, so each
        // cast must match the exported signature exactly.
        reinterpret_cast<void (*)()>(dlsym(handle, "MrTestReset"))();
    }
    ~Plugin() { dlclose(handle); }
    std::string Log() const { return reinterpret_cast<const char* (*)()>(dlsym(handle, "MrTestLog"))(); }
    void Script(std::vector<double> v) const
    {
        reinterpret_cast<void (*)(const double*, int)>(dlsym(handle, "MrTestSetScript"))(v.data(),
                                                                                      static_cast<int>(v.size()));
    }
    void InitializeResult(int r) const
    {
        reinterpret_cast<void (*)(int)>(dlsym(handle, "MrTestSetInitializeResult"))(r);
    }
    void* handle;  // keeps the library and its log alive across the host's loads
};

// Sets up a model with a scalar k, ranging from 0 to 3, and a 2 by 2 matrix m whose element [1,1]
// is the criterion.
class LibraryDrivenRun : public ::testing::Test {
protected:
    LibraryDrivenRun()
    {
        host.run = &run;
        host.Add("k", 1.0);
        host.Add("m", 0.0, false, 2, 2);
        host.model = [](FakeMultipleRunHost& h, double) {
            // Cell 3 is element [1,1], counting from zero: 1 * 2 + 1. With k = 2 it becomes 20.
            h.Cell("m", 3) = 10 * h.Cell("k");
            // A marker in another element: reading the wrong cell would give -1 as a result.
            h.Cell("m", 0) = -1;
        };
        int r, c;
        s().parameters.push_back(std::make_unique<CMultipleRunParameter>(host.FindParameter("k", r, c), "k", r, c));
        s().parameters[0]->SetRange(0, 3);
        s().SetResultVariable("m[1,1]");
        s().runType = LibraryRun;
        s().dllSettings = "alpha\nbeta";
    }
    CMultipleRunSettings& s() { return *run.settings; }
    // Declared before run, which takes its address, so the host is built first and destroyed last.
    FakeMultipleRunHost host;
    CMultipleRun run{&host};
};

TEST_F(LibraryDrivenRun, CallOrderClampingAndResults)
{
    // Both builds must give the same log, which shows that the underscore names are found as well
    // as the plain ones.
    for (const char* path : {MRTEST_PLAIN, MRTEST_UNDERSCORE}) {
        Plugin plugin(path);
        plugin.Script({2, 5});
        s().DllName = path;
        host.runs = 0;
        host.recorded = 0;
        // The first pass leaves a model result in this cell, while the expected log has 0 at
        // SetCriteriumVariable.
        host.Cell("m", 3) = 0;
        EXPECT_EQ(run.Run(), 1) << path;
        EXPECT_EQ(plugin.Log(), "Initialize\n"
                                "SetDoSimulationRunCallback\n"
                                "ClearSettings\n"
                                "ReadExperimentData alpha\nbeta\n"
                                "AddParameter k 1 0 3\n"
                                "SetCriteriumVariable m[1,1] 0\n"
                                "StartMultipleRun\n"
                                "run 2 -> 1 p0 2 crit 20\n"
                                "run 5 -> 1 p0 3 crit 30\n"
                                "Terminate\n")
            << path;
        // The written 5 was clamped to 3 before the run; one more run after.
        EXPECT_EQ(run.results, (std::vector<double>{20, 30}));
        // The history holds the clamped values, not the scripted 2 and 5.
        EXPECT_EQ(s().parameters[0]->history, (std::vector<double>{2, 3}));
        // Two scripted runs and the final one, of which only one is recorded; afterwards k is back
        // at its starting value of 1.
        EXPECT_EQ(host.runs, 3);
        EXPECT_EQ(host.recorded, 1);
        EXPECT_DOUBLE_EQ(host.Cell("k"), 1.0);
        EXPECT_TRUE(host.errors.empty());
    }
}

TEST_F(LibraryDrivenRun, MissingFunctionsAreWarnedAbout)
{
    Plugin plugin(MRTEST_MISSING);
    s().DllName = MRTEST_MISSING;
    EXPECT_EQ(run.Run(), 1);
    // This build lacks Initialize too, yet no text mentions it and the run goes on.
    EXPECT_EQ(host.texts, (std::vector<std::string>{"Loading multiple run library \"" + std::string(MRTEST_MISSING) + "\"",
                                                    "Warning : Cannot find the \"ClearSettings\" function in the DLL",
                                                    "Warning : Cannot find the \"AddParameter\" function in the DLL",
                                                    "Warning : Cannot find the \"SetCriteriumVariable\" function in "
                                                    "the DLL"}));
    // A missing StartMultipleRun is an error, not a warning, but one plain run is still made and
    // Run returns 1.
    EXPECT_EQ(host.errors, (std::vector<std::string>{"Cannot find the \"StartMultipleRun\" function in the DLL"}));
    EXPECT_EQ(host.runs, 1);
    EXPECT_EQ(plugin.Log(), "SetDoSimulationRunCallback\nReadExperimentData alpha\nbeta\nTerminate\n");
}

TEST_F(LibraryDrivenRun, FailedInitializationAndMissingLibrary)
{
    Plugin plugin(MRTEST_PLAIN);
    plugin.InitializeResult(0);
    s().DllName = MRTEST_PLAIN;
    EXPECT_EQ(run.Run(), 0);
    EXPECT_EQ(host.errors, (std::vector<std::string>{"Initialization of Dll for multiple run failed"}));
    // After a failed Initialize nothing more is called, not even Terminate.
    EXPECT_EQ(plugin.Log(), "Initialize\n");
    s().DllName = "no/such/library.dll";
    EXPECT_EQ(run.Run(), 0);
    EXPECT_EQ(host.runs, 0);
    s().DllName.clear();
    EXPECT_EQ(run.Run(), 0);
}

TEST_F(LibraryDrivenRun, CallbackOutsideARunAnswersNothing)
{
    Plugin plugin(MRTEST_PLAIN);
    s().DllName = MRTEST_PLAIN;
    plugin.Script({1});
    // Makes the first run fail, so the library's callback gets 0, as the log line checked below
    // shows.
    host.failAtRun = 1;
    // The failed run ends the series: no result, no final run.
    EXPECT_EQ(run.Run(), 0);
    EXPECT_EQ(run.GetSeriesEnd(), 3);
    EXPECT_NE(plugin.Log().find("run 1 -> 0"), std::string::npos);
    EXPECT_TRUE(run.results.empty());
    EXPECT_EQ(host.runs, 1);
}

TEST_F(LibraryDrivenRun, SetupDialogExchangesTheSettingsText)
{
    Plugin plugin(MRTEST_PLAIN);
    std::string text = "old";
    run.ShowDllSetupDialog(MRTEST_PLAIN, text);
    // The library stores "old" when it is read in and appends "+written" when asked to write it.
    EXPECT_EQ(text, "old+written");
    EXPECT_EQ(plugin.Log(), "Initialize\nReadExperimentData old\nShowSetupDialog\nWriteExperimentData\nTerminate\n");
    Plugin missing(MRTEST_MISSING);
    text = "kept";
    run.ShowDllSetupDialog(MRTEST_MISSING, text);
    // Without Initialize and ShowSetupDialog the text stays as it was, although this build does
    // have WriteExperimentData.
    EXPECT_EQ(text, "kept");
}

TEST_F(LibraryDrivenRun, RelativeNamesResolveAgainstTheExperimentFolder)
{
    const std::string path = MRTEST_PLAIN;
    const auto slash = path.rfind('/');
    Plugin plugin(MRTEST_PLAIN);
    host.experiment = path.substr(0, slash) + "/models/x.exp";
    // The experiment lies in a models folder beside the library, so one step up reaches it. The
    // backslash must work as a separator, and the message below shows the path with the step
    // resolved.
    s().DllName = "..\\" + path.substr(slash + 1);
    plugin.Script({1.5});
    EXPECT_EQ(run.Run(), 1);
    // The model gives 10 * 1.5.
    EXPECT_EQ(run.results, (std::vector<double>{15}));
    ASSERT_FALSE(host.texts.empty());
    EXPECT_EQ(host.texts[0], "Loading multiple run library \"" + path + "\"");
    // Shown once per library, not at every load.
    run.Run();
    EXPECT_EQ(host.texts.size(), 1u);
}

TEST_F(LibraryDrivenRun, RunseriesMinimisesThroughTheInterface)
{
    // (k - 2)^2 into the criterion element.
    host.model = [](FakeMultipleRunHost& h, double) { h.Cell("m", 3) = std::pow(h.Cell("k") - 2, 2); };
    s().DllName = RUNSERIES_LIBRARY;
    s().dllSettings.clear();
    EXPECT_EQ(run.Run(), 1);
    ASSERT_FALSE(run.results.empty());
    // The minimum at k = 2 lies inside the range of 0 to 3, so clamping does not decide the
    // answer; the start at k = 1 has the value 1.
    EXPECT_NEAR(s().parameters[0]->history.back(), 2, 1e-3);
    // Matches the tolerance on k: an error of 1e-3 squared is 1e-6.
    EXPECT_LT(run.results.back(), 1e-6);
    // Each counted run must have left exactly one result.
    EXPECT_EQ(run.GetRunCounter(), static_cast<int>(run.results.size()));
}

}  // namespace
