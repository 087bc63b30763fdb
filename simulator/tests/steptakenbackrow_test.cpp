// A run to an output grid whose step is taken back for a stop (its table
// read-ahead gave up) ends at the last row recorded: the step's start, where
// the model's values are those of the point given up, is no row. The table
// is a pipe this test fills, so that the read-ahead gives up at a known step.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "kernel/methods/integrationmethod.h"
#include "kernel/methods/methodfactory.h"
#include "kernel/simulator.h"
#include "platform/texttable.h"
#include "simulator/model/model.h"
#include "simulator/model/modelexports.h"
#include "simulator/model/tables.h"
#include "simulator/plots/plotmanager.h"
#include "simulator/plots/variabledata.h"
#include "simulator/simulatorexports.h"
#include "simulatortest.h"

namespace {

std::atomic<int> runsEnded{0};
void RunEnded() { ++runsEnded; }

// Writes the rows "x x" for x from `from` up to (not including) `to`; false
// when the pipe takes none of them for 30 s.
bool WriteRows(int fd, long from, long to)
{
    std::string text;
    for (long x = from; x < to; ++x) text += std::to_string(x) + ' ' + std::to_string(x) + '\n';
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
            continue;
        }
        // A run that reads no more fails the test instead of holding it.
        pollfd writable{fd, POLLOUT, 0};
        if (n < 0 && errno != EAGAIN) return false;
        if (::poll(&writable, 1, 30000) <= 0) return false;
    }
    return true;
}

class StepTakenBackRow : public simtest::EulerModelTest {
protected:
    void TearDown() override
    {
        if (writer >= 0) ::close(writer);
        std::filesystem::remove(fifo);
        if (name != 0.0) platform::ReleaseText(name);
        simtest::EulerModelTest::TearDown();
    }
    std::filesystem::path fifo;
    // looked, the text id of the pipe's name, the column.
    double cells[3] = {0.0, 0.0, 0.0};
    int writer = -1;
    double name = 0.0;
};

// looked = inp(pipe, time), x' = looked, RungeKutta4 in steps of 100000 (a
// step reads 100000 rows ahead), a grid of 1e9 that the run never reaches.
TEST_F(StepTakenBackRow, AStepGivenUpForAStopMakesNoRow)
{
    constexpr long kStep = 100000;
    fifo = std::filesystem::temp_directory_path() / ("kvx_steptakenbackrow_" + std::to_string(::getpid()));
    std::filesystem::remove(fifo);
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // Read and write: the open does not wait for the run to open the pipe.
    writer = ::open(fifo.c_str(), O_RDWR | O_NONBLOCK);
    ASSERT_GE(writer, 0);
    name = platform::StoreText(fifo.c_str());

    ASSERT_EQ(ModelAllocateStatesAndRates(model, 1, 0, 0, 0), 1);
    double* looked = AddVariable(model, "looked", 'V', 0, &cells[0], 0, nullptr, nullptr);
    ASSERT_NE(looked, nullptr);
    AddVariable(model, "x", 's', 0, GetIndepStates(sim), 0, nullptr, nullptr);
    cells[1] = name;
    cells[2] = 1.0;  // the column
    AddDynamicInstruction(sim, "inp", looked, &cells[1], &cells[2]);
    AddDynamicInstruction(sim, "mov", GetIndepRates(sim), looked, nullptr);
    PlotManagerAcquireVariableData(ModelFromIndex(model)->GetPlotManager(), "looked", looked);
    const int method = CreateIntegrationMethodByName(sim, "RungeKutta4");
    ASSERT_GE(method, 0);
    ASSERT_TRUE(MethodFactory::SetStep(*GetIntegrationMethod(method), static_cast<double>(kStep)));
    SetIntegrationMethod(sim, method);
    Simulator* s = SimulatorFromIndex(sim);
    ASSERT_NE(s, nullptr);
    // Set up from 0 to 1 before the model looked anything up (the fixture);
    // the run begins there and goes on far beyond.
    s->finishTime = 1e12;
    s->outputAfterEach = 1;
    s->outputAfterEachTime = 1e9;

    // The rows of the first step and half of the second: the run's second
    // step waits in its read-ahead for the rows beyond.
    std::atomic<bool> filled{false};
    std::thread fill([&] { filled = WriteRows(writer, 0, kStep + kStep / 2 + 1); });
    runsEnded = 0;
    StartSimulation(model, &RunEnded);
    fill.join();
    ASSERT_TRUE(filled.load());
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ASSERT_EQ(runsEnded.load(), 0);
    // A stop waits for the run; the next rows take the read-ahead past the
    // point where it looks for a waiting stop, but not to the step's end.
    std::thread stop([&] { StopSimulation(model); });
    // Seen waiting (counted by the simulator), however late a busy machine
    // starts the thread.
    EXPECT_TRUE(simtest::WaitFor([s] { return s->stopWaiters.load() > 0; }));
    ASSERT_TRUE(WriteRows(writer, kStep + kStep / 2 + 1, kStep + kStep / 2 + 20000));
    stop.join();
    ASSERT_TRUE(simtest::WaitFor([] { return runsEnded.load() == 1; }));
    EXPECT_EQ(s->time, static_cast<double>(kStep));  // the second step's start
    const VariableData* v =
        GetPlotManagerVariableDataList(ModelFromIndex(model)->GetPlotManager())->Find("looked");
    ASSERT_NE(v, nullptr);
    const SampleArray* run = v->GetRun(0);
    ASSERT_NE(run, nullptr);
    // The start only: the taken-back step's start, where looked holds the
    // value of the point given up (1.5 steps on), is no row. (The first line
    // of the table is its header: the start's value is the next row's, 1.)
    ASSERT_EQ(run->GetSize(), 1);
    EXPECT_EQ((*run)[0], 1.0);
}

}  // namespace
