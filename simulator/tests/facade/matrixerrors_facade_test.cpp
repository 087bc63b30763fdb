// Errors of the matrix type reach the model's message log through the
// shared libraries, as a front end drives them: the main library and the
// kernel each carry their own copy of the matrix type, and binding a model
// routes both.

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include "platform/testhosts.h"
#include "platform/tests/waitfor.h"
#include "simulator/experiment/experimentexports.h"
#include "simulator/model/modelexports.h"
#include "simulator/simulatorexports.h"

namespace {

constexpr const char* kSingular = "zero determinant in determining inverse matrix";

std::atomic<int> finished{0};
void Finished() { ++finished; }

bool WaitForFinish()
{
    platform::WaitFor([] { return finished.load() != 0; });
    return finished.load() == 1;
}

// The log's lines on stderr, as the command-line driver asks for them.
class LogOnStderr {
public:
    LogOnStderr()
    {
        if (const char* was = std::getenv("KORVEX_LOG_STDERR")) saved_ = was, had_ = true;
        ::setenv("KORVEX_LOG_STDERR", "1", 1);
    }
    ~LogOnStderr()
    {
        if (had_)
            ::setenv("KORVEX_LOG_STDERR", saved_.c_str(), 1);
        else
            ::unsetenv("KORVEX_LOG_STDERR");
    }

private:
    std::string saved_;
    bool had_ = false;
};

class MatrixErrorsFacade : public ::testing::Test {
protected:
    void TearDown() override
    {
        if (model >= 0) ClearModel(model);
        ClearAllIntegrationMethods();
        ClearAllSimulators();
        std::filesystem::remove(experiment);
    }
    int sim = -1, model = -1;
    std::filesystem::path experiment =
        std::filesystem::temp_directory_path() / ("singular_bfgs_" + std::to_string(::getpid()) + ".exp");
};

// c = 1e-30 (p - 1)^2 changes by far less than the rounding of the BFGS
// matrix's identity, so its first update is exactly singular.
TEST_F(MatrixErrorsFacade, SingularQuasiNewtonMatrixOfAnOptimisationGoesToTheLog)
{
    sim = CreateSimulator();
    SetIntegrationMethod(sim, CreateEulerMethod(sim));
    ASSERT_EQ(InitializeSimulatorTime(sim, 0.0, 0.05), 1);
    model = CreateModelWithSimulator("plant", sim);
    ASSERT_GE(model, 0);
    ASSERT_EQ(ModelAllocateStatesAndRates(model, 1, 0, 0, 0), 1);
    static double zero = 0, one = 1, tiny = 1e-30, pCell = 0, cCell = 0, d = 0, square = 0;
    double* p = AddVariable(model, "p", 'P', 0, &pCell, 0, nullptr, nullptr);
    double* c = AddVariable(model, "c", 'V', 0, &cCell, 0, nullptr, nullptr);
    ASSERT_TRUE(p && c);
    *p = 0;
    AddVariable(model, "x", 's', 0, GetIndepStates(sim), 0, nullptr, nullptr);
    AddVariable(model, "dx", 'R', 0, GetIndepRates(sim), 0, nullptr, nullptr);
    AddDynamicInstruction(sim, "mov", GetIndepRates(sim), &zero, nullptr);
    AddOutputInstruction(sim, "sub", &d, p, &one);
    AddOutputInstruction(sim, "mul", &square, &d, &d);
    AddOutputInstruction(sim, "mul", c, &square, &tiny);
    std::ofstream(experiment) << "[Version]\nVersionNumber\t3.3\n\n"
                                 "[Multiple Run Specifications]\n"
                                 "Steps\t10\nDrawDuringSimulation\t0\nMultipleRunType\tOptimization\n"
                                 "Minimize\t1\nOptimizationVariable\t\"c\"\nResultVarUsage\t0\nTolerance\t0.001\n"
                                 "OptimizationMethod\tBroydonFletcherGoldfarbShanno\nNumberOfVariables\t1\n"
                                 "\"p\"\t-2\t2\tlinear\tuniform\t0\t1\t1\nNominalValue\t0\n\n";
    ASSERT_EQ(LoadExperiment(model, experiment.c_str()), 1);

    platform::RecordingMessageHost boxes;
    std::string echoed;
    {
        LogOnStderr log;
        ::testing::internal::CaptureStderr();
        finished = 0;
        StartMultipleRunSimulation(model, &Finished);
        const bool ended = WaitForFinish();
        echoed = ::testing::internal::GetCapturedStderr();
        ASSERT_TRUE(ended);
    }
    EXPECT_NE(echoed.find(std::string("Error: ") + kSingular + "\n"), std::string::npos) << echoed;
    for (const platform::RecordedMessage& box : boxes.Messages()) EXPECT_NE(box.text, kSingular) << box.caption;
}

}  // namespace
