// The data file of an experiment whose model is loaded again (LoadModel on
// the same handle) after the experiment was read: it is written beside the
// experiment that named it, and a column the new model lacks is refused
// with a line naming it instead of written as zeros. And the file of a run
// that InitializeModel began.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include <unistd.h>

#include "simulator/app/messagelog.h"
#include "simulator/model/runend.h"
#include "multirunfilestest.h"
#include "simulatortest.h"

namespace {

namespace fs = std::filesystem;

std::atomic<int> ended{0};
void Ended() { ++ended; }

std::string ModelText(const std::string& state)
{
    return "Model cooling version 1\n#DParam 2\n#real k\n#real Ta\n#DIncond 1\n#real T0\n#DVariable 1\n"
           "#real excess\n#Dstate_ind 1\n#real " + state + "\n#DRate_ind 1\n#real dT\n#DUnnamed 1\n#real\n"
           "#Edynamic 3\nsub U0 s0 P1\nmul U0 U0 P0\nmul R0 U0 -1\n#Eoutputs 1\nsub V0 s0 P1\n";
}

class DataFileAfterReload : public simtest::MultipleRunFilesTest {
protected:
    void SetUp() override
    {
        MultipleRunFilesTest::SetUp();
        dataName = "reload_" + std::to_string(::getpid()) + ".n";
        besideExperiment = fs::path(ExperimentFile()).parent_path() / dataName;
        inWorkingFolder = fs::current_path() / dataName;
        fs::remove(besideExperiment);
        fs::remove(inWorkingFolder);
        ASSERT_NE(besideExperiment, inWorkingFolder) << "the test needs a working folder apart from its files";
        const std::string experiment =
            "[Parameters]\n\"k\"\t0.5\n\"Ta\"\t20\n\n[Initial Values]\n\"T0\"\t90\n\n[Run Specifications]\n"
            "StartTime\t0\nFinishTime\t1\n1\nRungeKutta4\n\t0.05\n0\n\n[Export Data]\nWriteAsText\t1\nWriteHeader\t1\n"
            "WriteFilename\t\"" + dataName + "\"\nDoWrite\t1\n2\n\"time\"\n\"T\"\n0\n";
        ASSERT_TRUE(LoadFiles("cooling", ModelText("T"), experiment));
    }
    void TearDown() override
    {
        fs::remove(besideExperiment);
        fs::remove(inWorkingFolder);
        MultipleRunFilesTest::TearDown();
    }
    // Loads the model file again, with the state named so, and runs.
    void ReloadAndRun(const std::string& state)
    {
        std::ofstream(ModelFile()) << ModelText(state);
        ASSERT_EQ(LoadModel(model, ModelFile().c_str()), 1);
        // The values of the experiment stay with the old model's cells.
        for (const auto& [name, value] : {std::pair{"k", 0.5}, std::pair{"Ta", 20.0}, std::pair{"T0", 90.0}}) {
            double* cell = GetMemorySpace(model, name);
            ASSERT_NE(cell, nullptr) << name;
            *cell = value;
        }
        ended = 0;
        ASSERT_EQ(StartSimulation(model, &Ended), 1);
        ASSERT_TRUE(simtest::WaitFor([] { return ended.load() == 1; }));
    }

    std::string dataName;
    fs::path besideExperiment, inWorkingFolder;
};

TEST_F(DataFileAfterReload, IsWrittenBesideTheExperiment)
{
    ASSERT_NO_FATAL_FAILURE(ReloadAndRun("T"));
    EXPECT_EQ(GetModelRunEnd(model), RunEndFinished);
    EXPECT_TRUE(fs::exists(besideExperiment));
    EXPECT_FALSE(fs::exists(inWorkingFolder));
    // The last row holds T(1) = 20 + 70 exp(-0.5), not 0.
    std::ifstream in(besideExperiment);
    std::string line, last;
    while (std::getline(in, line))
        if (!line.empty()) last = line;
    const double t = std::stod(last.substr(last.find('\t') + 1));
    EXPECT_NEAR(t, 20.0 + 70.0 * std::exp(-0.5), 1e-5) << last;
}

// A run made by InitializeModel and then started writes its file as a
// run does: the start's row once, every row once, no rows of the file
// before.
TEST_F(DataFileAfterReload, ARunInitializedFirstWritesItsRowsOnce)
{
    for (int round = 0; round < 2; ++round) {
        if (round == 1) InitializeModel(model);
        EXPECT_EQ(StopSimulation(model), 0);
        ended = 0;
        ASSERT_EQ(StartSimulation(model, &Ended), 1);
        ASSERT_TRUE(simtest::WaitFor([] { return ended.load() == 1; }));
        EXPECT_EQ(GetModelRunEnd(model), RunEndFinished);
        std::ifstream in(besideExperiment);
        std::string line;
        std::vector<double> times;
        while (std::getline(in, line))
            if (line.find('\t') != std::string::npos) times.push_back(std::stod(line));
        // Rows at 0, 0.05, ..., 1.
        ASSERT_EQ(times.size(), 21u) << "round " << round;
        for (std::size_t i = 0; i < times.size(); ++i) EXPECT_NEAR(times[i], 0.05 * i, 1e-9) << round;
    }
}

TEST_F(DataFileAfterReload, AColumnTheModelLacksIsRefusedWithALine)
{
    LogSnapshot before;
    ASSERT_TRUE(GetLogSnapshot(before));
    ASSERT_NO_FATAL_FAILURE(ReloadAndRun("Temp"));
    EXPECT_EQ(GetModelRunEnd(model), RunEndFailed);
    EXPECT_FALSE(fs::exists(besideExperiment));
    EXPECT_FALSE(fs::exists(inWorkingFolder));
    EXPECT_EQ(GetMemorySpace(model, "T"), nullptr) << "the column made a variable of its own";
    LogSnapshot after;
    ASSERT_TRUE(GetLogSnapshot(after));
    const std::string added =
        after.text.size() > before.text.size() ? after.text.substr(before.text.size()) : after.text;
    EXPECT_NE(added.find("Cannot write the data file \"" + besideExperiment.string() +
                         "\": the output variable \"T\" of the experiment's export data is no variable of the model"),
              std::string::npos)
        << added;
    // The refused run says it ran no time to speak of, not the time since
    // some earlier tick.
    std::smatch took;
    if (std::regex_search(added, took, std::regex("after ([0-9.e+]+) seconds"))) {
        EXPECT_LT(std::stod(took[1].str()), 60.0) << added;
    }
}

}  // namespace
