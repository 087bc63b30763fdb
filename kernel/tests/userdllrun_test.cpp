// A user library called by a model through whole runs of the engine: the
// run protocol binds the "dll" instruction, tells the library when runs
// start and end, unloads it after a single run and loads it again for the
// next one.

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "enginemodel.h"
#include "platform/texttable.h"

namespace {

using enginetest::Cells;
using enginetest::MakeMethod;
using enginetest::Method;

class UserDllRun : public kerneltest::EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        log = (std::filesystem::temp_directory_path() / ("kvx_userdllrun_" + std::to_string(::getpid()) + ".log")).string();
        std::filesystem::remove(log);
        ::setenv("KVX_USERDLL_LOG", log.c_str(), 1);
        library = platform::StoreText(KVX_PLAIN_DLL);
    }
    void TearDown() override
    {
        ::unsetenv("KVX_USERDLL_LOG");
        platform::ReleaseText(library);
        platform::ReleaseText(function);
        std::filesystem::remove(log);
        EngineTest::TearDown();
    }

    // The calls the library logged since the last look, with the model
    // function's calls counted instead of listed.
    std::vector<std::string> LifeCycle(int& modelCalls)
    {
        std::vector<std::string> lines;
        modelCalls = 0;
        std::ifstream in(log);
        for (std::string line; std::getline(in, line);) {
            if (line.rfind("plain Twice", 0) == 0)
                ++modelCalls;
            else
                lines.push_back(line);
        }
        std::filesystem::remove(log);
        return lines;
    }

    // y = 2 t through the library: "tim" feeds the input, "hlg" and "flk"
    // name the arrays, "dll" calls Twice.
    void BuildModel(const char* functionName)
    {
        function = platform::StoreText(functionName);
        simulator.AllocateStatesAndRates(1, 0, 0, 0);
        simulator.GetKorvexInitialStates()[0] = 0.0;
        simulator.AddDynamicInstruction("mov", simulator.GetKorvexIndepRates(), &cells.one, nullptr);
        simulator.AddOutputInstruction("tim", &in[0], nullptr, nullptr);
        simulator.AddOutputInstruction("hlg", &unused, in, &inputCount);
        simulator.AddOutputInstruction("flk", out, &outputCount, &unused);
        simulator.AddOutputInstruction("dll", &result, &library, &function);
    }

    std::string log;
    Cells cells;
    double library = 0.0;
    double function = 0.0;
    double in[2] = {0.0, 3.0};
    double out[2] = {0.0, 0.0};
    double inputCount = 2.0;
    double outputCount = 2.0;
    double unused = 0.0;
    double result = 0.0;
};

TEST_F(UserDllRun, TheLibraryFollowsEachRunFromStartToFinish)
{
    BuildModel("Twice");
    auto method = MakeMethod(Method::Euler, &simulator, 0.25);
    simulator.SetIntegrationMethod(method.get());

    for (int run = 0; run < 2; ++run) {
        ASSERT_EQ(simulator.Initialize(0.0, 1.0), 1) << run;
        while (simulator.OneSimulationStep()) {
        }
        EXPECT_EQ(simulator.everythingOk, 1) << run;
        EXPECT_DOUBLE_EQ(out[0], 2.0 * simulator.time) << run;
        EXPECT_DOUBLE_EQ(out[1], 6.0) << run;
        int modelCalls = 0;
        // Outside a multiple run the library is unloaded after each run, so
        // the second run loads and initialises it again.
        EXPECT_EQ(LifeCycle(modelCalls), (std::vector<std::string>{"plain RegisterResourceHandle set",
                                                                   "plain Initialize", "plain InitializeRun",
                                                                   "plain TerminateRun", "plain Terminate"}))
            << run;
        EXPECT_GE(modelCalls, 5) << run;
    }
    EXPECT_TRUE(kerneltest::Outputs().empty());
}

TEST_F(UserDllRun, AFailingModelFunctionStopsTheRun)
{
    BuildModel("Fails");
    auto method = MakeMethod(Method::Euler, &simulator, 0.25);
    simulator.SetIntegrationMethod(method.get());
    simulator.Initialize(0.0, 1.0);
    int steps = 0;
    while (simulator.OneSimulationStep() && steps < 100) ++steps;
    EXPECT_LT(simulator.time, 1.0);
    EXPECT_FALSE(kerneltest::Outputs().empty());
    int modelCalls = 0;
    std::vector<std::string> calls = LifeCycle(modelCalls);
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.back(), "plain Terminate");
}

}  // namespace
