// The shared part of the network plug-ins: the per-thread instance tables
// and their selection rule, the library name of the generated texts, the
// names allowed into model text and the SettingsBlock value readers.

#include <gtest/gtest.h>

#include <cmath>

#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "MaskDll/networkplugin/networkmodule.h"

namespace {

using network::InstanceTables;

// An instance that records when it is finished and deleted; one that
// saves nothing fails its finish.
struct Probe : network::RunNetwork {
    Probe(int tag, std::vector<std::string>& log, bool saves = true) : tag(tag), log(log), saves(saves) {}
    ~Probe() override { log.push_back("delete " + std::to_string(tag)); }
    bool Finish() override
    {
        log.push_back("finish " + std::to_string(tag));
        return saves;
    }
    int tag;
    std::vector<std::string>& log;
    bool saves;
};

TEST(InstanceTables, IdsRunInOrderOfCreationAndRestartWithEachRun)
{
    std::vector<std::string> log;
    InstanceTables t;
    for (int run = 0; run < 2; ++run) {
        t.StartRun();
        EXPECT_EQ(t.Append(std::make_unique<Probe>(10 * run, log)), 0);
        EXPECT_EQ(t.Append(std::make_unique<Probe>(10 * run + 1, log)), 1);
        const double one[] = {1.0};
        EXPECT_EQ(static_cast<Probe*>(t.Select(one, 1))->tag, 10 * run + 1);
        EXPECT_TRUE(t.EndRun());
    }
    EXPECT_EQ(log, (std::vector<std::string>{"finish 0", "finish 1", "delete 0", "delete 1", "finish 10", "finish 11",
                                             "delete 10", "delete 11"}));
    EXPECT_EQ(t.Count(), 0);
    EXPECT_TRUE(t.EndRun());  // none: nothing happens
}

// A run's end reports an instance that could not save its weights, having
// finished every instance all the same.
TEST(InstanceTables, EndRunReportsAFailedFinish)
{
    for (const int failing : {0, 1, 2}) {
        SCOPED_TRACE(failing);
        std::vector<std::string> log;
        InstanceTables t;
        t.StartRun();
        for (int tag = 0; tag < 3; ++tag) t.Append(std::make_unique<Probe>(tag, log, tag != failing));
        EXPECT_FALSE(t.EndRun());
        EXPECT_EQ(log, (std::vector<std::string>{"finish 0", "finish 1", "finish 2", "delete 0", "delete 1",
                                                 "delete 2"}));
    }
}

// With one instance the id is not looked at; with two or more an id that
// names none selects nothing, so the caller reports an error.
TEST(InstanceTables, SelectionChecksTheId)
{
    std::vector<std::string> log;
    InstanceTables t;
    EXPECT_EQ(t.Select(nullptr, 0), nullptr);
    t.Append(std::make_unique<Probe>(0, log));
    const double seven[] = {7.0};
    EXPECT_NE(t.Select(seven, 1), nullptr);
    EXPECT_NE(t.Select(nullptr, 0), nullptr);
    t.Append(std::make_unique<Probe>(1, log));
    const double ids[] = {0.0, 1.0, 1.9, 2.0, -0.5, -1.0, 1e300, std::nan(""), 1.0 / 0.0};
    const int expected[] = {0, 1, 1, -1, 0, -1, -1, -1, -1};
    for (std::size_t i = 0; i < std::size(ids); ++i) {
        auto* p = static_cast<Probe*>(t.Select(&ids[i], 1));
        EXPECT_EQ(p ? p->tag : -1, expected[i]) << ids[i];
    }
    EXPECT_EQ(t.Select(ids, 0), nullptr);
    EXPECT_EQ(t.ById(1.0), t.Select(&ids[1], 1));
    EXPECT_EQ(t.ById(2.0), nullptr);
    t.StartRun();  // a new run deletes without finishing
    EXPECT_EQ(log, (std::vector<std::string>{"delete 0", "delete 1"}));
}

// Two runs on two threads keep their own instances: the start of one does
// not delete the other's, and the ids of each begin at 0.
TEST(InstanceTables, EachThreadHasItsOwnTable)
{
    std::vector<std::string> log;
    InstanceTables t;
    t.StartRun();
    t.Append(std::make_unique<Probe>(1, log));
    t.Append(std::make_unique<Probe>(2, log));
    std::vector<std::string> other;
    int otherId = -1, otherCount = -1;
    std::thread([&] {
        t.StartRun();
        otherId = t.Append(std::make_unique<Probe>(3, other));
        otherCount = t.Count();
        t.EndRun();
    }).join();
    EXPECT_EQ(otherId, 0);
    EXPECT_EQ(otherCount, 1);
    EXPECT_EQ(other, (std::vector<std::string>{"finish 3", "delete 3"}));
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(t.Count(), 2);
    t.ReleaseAll();  // module exit: deleted, not finished
    EXPECT_EQ(log, (std::vector<std::string>{"delete 1", "delete 2"}));
}

TEST(GeneratedTexts, LibraryNameOfTheModuleFile)
{
    const std::pair<const char*, const char*> cases[] = {
        {"/opt/korvex/lib/bspline.so", "bspline.dll"},
        {"build/bin/libmlp.so", "mlp.dll"},
        {"/x/libmlp.so.3.3", "mlp.dll"},
        {"C:\\Korvex\\bin\\mlp.dll", "mlp.dll"},
        {"mlp_tests", "mlp_tests.dll"},
        {"a.b/mlp", "mlp.dll"},
    };
    for (const auto& [file, name] : cases) EXPECT_EQ(network::DllNameOfModule(file), name) << file;
}

TEST(GeneratedTexts, OnlyIdentifiersGoIntoModelText)
{
    for (const char* good : {"Input1", "x", "_a9", "learnSelect_2"}) EXPECT_TRUE(network::IsIdentifier(good)) << good;
    for (const char* bad : {"", "1a", "a b", "a;b", "a'b", "a\"", "a\nb", "a-b", "\xc3\xa4"})
        EXPECT_FALSE(network::IsIdentifier(bad)) << bad;
}

TEST(SettingsLines, ValuesAreReadAsScanfWouldAndNonNumbersLeaveThem)
{
    int i = 5;
    EXPECT_TRUE(network::ReadIntSetting("NetworkOrder\t3", i));
    EXPECT_EQ(i, 3);
    EXPECT_TRUE(network::ReadIntSetting("NetworkOrder -2x", i));
    EXPECT_EQ(i, -2);
    EXPECT_FALSE(network::ReadIntSetting("NetworkOrder", i));
    EXPECT_FALSE(network::ReadIntSetting("NetworkOrder abc", i));
    EXPECT_FALSE(network::ReadIntSetting("NetworkOrder 99999999999", i));
    EXPECT_EQ(i, -2);
    double r = 1.5;
    EXPECT_TRUE(network::ReadRealSetting("LearningRate\t0.25", r));
    EXPECT_EQ(r, 0.25);
    for (const char* bad : {"LearningRate inf", "LearningRate nan", "LearningRate", "LearningRate x1"})
        EXPECT_FALSE(network::ReadRealSetting(bad, r)) << bad;
    EXPECT_EQ(r, 0.25);

    std::istringstream in(std::string(3000, 'a') + "\nnext\n");
    std::string line;
    ASSERT_TRUE(MaskSettingReadLine(in, line));
    EXPECT_EQ(line.size(), 2047u);
    ASSERT_TRUE(MaskSettingReadLine(in, line));
    EXPECT_EQ(line.size(), 3000u - 2047u);
    ASSERT_TRUE(MaskSettingReadLine(in, line));
    EXPECT_EQ(line, "next");
    EXPECT_FALSE(MaskSettingReadLine(in, line));
}

TEST(RunArguments, CountsAreTruncatedAndBounded)
{
    int v = -7;
    EXPECT_TRUE(network::TruncatedInt(3.9, 0, 10, v));
    EXPECT_EQ(v, 3);
    EXPECT_TRUE(network::TruncatedInt(-0.5, 0, 10, v));
    EXPECT_EQ(v, 0);
    for (double bad : {-1.0, 11.0, 1e300, -1e300, std::nan("")}) EXPECT_FALSE(network::TruncatedInt(bad, 0, 10, v)) << bad;
}

}  // namespace
