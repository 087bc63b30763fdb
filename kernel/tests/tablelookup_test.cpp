// The data-file and table instructions: operands, path resolution against
// the experiment's folder, shared readers and the messages of failures.

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "kernel/instructions/tableinstructions.h"
#include "kernel/tables/tablefile.h"
#include "kerneltest.h"
#include "platform/texttable.h"

namespace {

using kerneltest::EngineTest;
using kerneltest::Output;
using kerneltest::Outputs;

class TableLookupTest : public EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        FreeTableFiles();
        directory = std::filesystem::temp_directory_path() /
                    ("kvx_tablelookup_" + std::to_string(::getpid()) + "_" +
                     ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(directory);
        // Rows (t, a, b): a = 1 + 2t, b = 10 t.
        std::ofstream(directory / "data.txt") << "0 1 0\n1 3 10\n2 5 20\n3 7 30\n4 9 40\n";
    }
    void TearDown() override
    {
        FreeTableFiles();
        for (double id : texts) platform::ReleaseText(id);
        std::filesystem::remove_all(directory);
        EngineTest::TearDown();
    }

public:
    double Text(const std::string& text)
    {
        texts.push_back(platform::StoreText(text.c_str()));
        return texts.back();
    }

    // Runs the instruction once; its result cell in *value.
    template <class T>
    int Run(double name, double r, double* value)
    {
        cells[0] = -1.0;
        cells[1] = name;
        cells[2] = r;
        T instruction(4, &cells[0], &cells[1], &cells[2], &simulator);
        int next = instruction.Execute();
        *value = cells[0];
        return next;
    }

    std::filesystem::path directory;
    std::vector<double> texts;
};

TEST_F(TableLookupTest, InpReadsAColumnAtTheTimeNextToTheExperiment)
{
    MyCString experiment((directory / "model.exp").c_str());
    simulator.SetExperimentName(experiment);
    simulator.initializing = 1;
    simulator.time = 1.5;
    double value = 0.0;
    EXPECT_EQ(Run<inpInstruction>(Text("data.txt"), 2.0, &value), 5);
    EXPECT_DOUBLE_EQ(value, 15.0);
    EXPECT_EQ(Run<inpInstruction>(Text("data.txt"), 1.9, &value), 5);  // column trunc(1.9) = 1
    EXPECT_DOUBLE_EQ(value, 4.0);
    // "tab": column 1 at x = r.
    EXPECT_EQ(Run<tabInstruction>(Text("data.txt"), 2.25, &value), 5);
    EXPECT_DOUBLE_EQ(value, 5.5);
    EXPECT_TRUE(Outputs().empty());
    EXPECT_EQ(simulator.stopRequested, 0);
}

TEST_F(TableLookupTest, InpResolvesInTheCurrentFolderWithoutAnExperiment)
{
    std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(directory);
    simulator.initializing = 1;
    simulator.time = 0.5;
    double value = 0.0;
    int next = Run<inpInstruction>(Text("data.txt"), 1.0, &value);
    std::filesystem::current_path(previous);
    EXPECT_EQ(next, 5);
    EXPECT_DOUBLE_EQ(value, 2.0);
}

TEST_F(TableLookupTest, TheKindsUseTheirOwnReaders)
{
    const std::string path = (directory / "data.txt").string();
    simulator.time = 2.0;
    double value = 0.0;
    // On a straight line every kind gives the line.
    EXPECT_EQ(Run<in2Instruction>(Text(path), 2.0, &value), 5);
    EXPECT_NEAR(value, 20.0, 1e-12);
    EXPECT_EQ(Run<in3Instruction>(Text(path), 1.0, &value), 5);
    EXPECT_NEAR(value, 5.0, 1e-12);
    EXPECT_EQ(Run<ta2Instruction>(Text(path), 1.5, &value), 5);
    EXPECT_NEAR(value, 4.0, 1e-12);
    EXPECT_EQ(Run<ta3Instruction>(Text(path), 3.5, &value), 5);
    EXPECT_NEAR(value, 8.0, 1e-12);
    EXPECT_EQ(TableFileRegistry::Instance().Count(), 2);  // kinds 2 and 3
    simulator.initializing = 1;
    EXPECT_EQ(Run<tabInstruction>(Text(path), 0.5, &value), 5);
    EXPECT_DOUBLE_EQ(value, 2.0);
    EXPECT_EQ(TableFileRegistry::Instance().Count(), 3);
    EXPECT_NE(GetTableFile(path.c_str(), 1, &simulator), GetTableFile(path.c_str(), 2, &simulator));
}

// A file that cannot be read stops the run with a message, for every kind.
TEST_F(TableLookupTest, AMissingFileStopsTheRunWithAMessage)
{
    struct Case {
        const char* mnemonic;
        int (TableLookupTest::*run)(double, double, double*);
    } cases[] = {
        {"inp", &TableLookupTest::Run<inpInstruction>}, {"tab", &TableLookupTest::Run<tabInstruction>},
        {"in2", &TableLookupTest::Run<in2Instruction>}, {"in3", &TableLookupTest::Run<in3Instruction>},
        {"ta2", &TableLookupTest::Run<ta2Instruction>}, {"ta3", &TableLookupTest::Run<ta3Instruction>},
    };
    const std::string missing = (directory / "missing.txt").string();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mnemonic);
        Outputs().clear();
        simulator.stopRequested = 0;
        simulator.initializing = 1;
        double value = 0.0;
        EXPECT_EQ((this->*c.run)(Text(missing), 1.0, &value), 0);
        EXPECT_EQ(simulator.stopRequested, 1);
        EXPECT_EQ(Outputs(), (std::vector<Output>{{'e', "Error reading datafile: " + missing}}));
        EXPECT_EQ(value, -1.0);  // the result stays as it was

        // No name at all.
        Outputs().clear();
        simulator.stopRequested = 0;
        EXPECT_EQ((this->*c.run)(0.0, 1.0, &value), 0);
        EXPECT_EQ(simulator.stopRequested, 1);
        EXPECT_EQ(Outputs(), (std::vector<Output>{{'e', "Error reading datafile (No Name)"}}));
    }
}

TEST_F(TableLookupTest, TheReadersOwnErrorComesFirst)
{
    std::ofstream(directory / "binary.txt") << "binary";
    const std::string path = (directory / "binary.txt").string();
    double value = 0.0;
    EXPECT_EQ(Run<ta2Instruction>(Text(path), 1.0, &value), 0);
    EXPECT_EQ(Outputs(),
              (std::vector<Output>{{'e', "Data File \"" + path + "\" contains binary data, this is not supported"},
                                   {'e', "Error reading datafile: " + path}}));
}

}  // namespace
