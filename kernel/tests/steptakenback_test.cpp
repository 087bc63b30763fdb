// A step whose table look-up gives up for a waiting stop is taken back: the
// time and the states are the step's start again, the step is marked
// (ContinuousSystem::stepTakenBack) so that its point makes no row, and no
// output of it is made; a whole step clears the mark.

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "kernel/methods/methodfactory.h"
#include "kernel/systems/continuoussystem.h"
#include "kernel/tables/tablefile.h"
#include "kerneltest.h"
#include "platform/texttable.h"
#include "runcases.h"

namespace {

using runcases::Method;

class StepTakenBack : public kerneltest::EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        FreeTableFiles();
        file = std::filesystem::temp_directory_path() / ("kvx_steptakenback_" + std::to_string(::getpid()) + ".txt");
        // y = x for x = 0, 1, ..., kRows - 1: a step of kStep reads kStep
        // rows (twice as many values) ahead, far more than the 16384 values
        // after which a read-ahead looks for a waiting stop.
        std::ofstream out(file);
        for (int i = 0; i < kRows; ++i) out << i << ' ' << i << '\n';
    }
    void TearDown() override
    {
        FreeTableFiles();
        platform::ReleaseText(name);
        std::filesystem::remove(file);
        EngineTest::TearDown();
    }

    static constexpr int kRows = 500000;
    static constexpr double kStep = 100000.0;
    std::filesystem::path file;
    double name = 0.0;
};

// x' = looked, looked = inp(file, time) (column 1): the model's value at a
// point is that point's time; "shown" is the output made at each point.
TEST_F(StepTakenBack, AStepGivenUpForAStopIsMarkedAndMakesNoOutput)
{
    // Methods that evaluate the model ahead of the step's start.
    for (const char* methodName : {"RungeKutta2", "RungeKutta4"}) {
        SCOPED_TRACE(methodName);
        FreeTableFiles();
        name = platform::StoreText(file.c_str());
        Simulator s;
        double looked = -1.0, column = 1.0, shown = -1.0;
        s.AllocateStatesAndRates(1, 0, 0, 0);
        s.AddDynamicInstruction("inp", &looked, &name, &column);
        s.AddDynamicInstruction("mov", s.GetKorvexIndepRates(), &looked, nullptr);
        s.AddOutputInstruction("tim", &shown, nullptr, nullptr);
        Method m(MethodFactory::Create(methodName, &s));
        MethodFactory::SetStep(*m, kStep);
        s.SetIntegrationMethod(m.get());
        ASSERT_EQ(s.Initialize(0.0, 1e9), 1);
        ContinuousSystem& system = *s.continuousSystem;
        // Two whole steps: each a point of the outputs; a step clears the
        // mark of one taken back before it.
        system.stepTakenBack = 1;
        for (int k = 1; k <= 2; ++k) {
            ASSERT_EQ(s.OneSimulationStep(), 1);
            EXPECT_EQ(s.time, k * kStep);
            EXPECT_EQ(shown, s.time);
            EXPECT_EQ(system.stepTakenBack, 0);
        }
        const double state = s.GetKorvexIndepStates()[0];
        // A stop waits: the third step's read-ahead gives up.
        ++s.stopWaiters;
        EXPECT_EQ(s.OneSimulationStep(), 0);
        --s.stopWaiters;
        EXPECT_EQ(system.stepTakenBack, 1);
        EXPECT_EQ(s.stopRequested, 1);
        EXPECT_EQ(s.time, 2 * kStep);
        EXPECT_EQ(s.GetKorvexIndepStates()[0], state);
        EXPECT_EQ(shown, 2 * kStep);  // no output of the point given up
        EXPECT_TRUE(kerneltest::Outputs().empty());
        s.SetIntegrationMethod(nullptr);
        platform::ReleaseText(name);
        name = 0.0;
    }
}

}  // namespace
