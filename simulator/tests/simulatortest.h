#pragma once
// Shared set-up of the library's tests: a private profile file and empty
// simulator and method tables around each test.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include <unistd.h>

#include "platform/simulationlock.h"
#include "platform/tests/privateprofile.h"
#include "platform/tests/waitfor.h"
#include "simulator/app/messagelog.h"
#include "simulator/app/simulatorapp.h"
#include "simulator/linearsystems/linearsystemexports.h"
#include "simulator/linearsystems/linearsystemmodel.h"
#include "simulator/model/modelexports.h"
#include "simulator/simulatorexports.h"

namespace simtest {

// Polls a condition until it holds, for at most a minute.
using platform::WaitFor;

// Points the profile at a file of the test process's own, once per process
// (the log writes its geometry into the profile when it closes), emptied
// before every test.
inline void UsePrivateProfile() { platform::UsePrivateProfile("simulator_tests_profile"); }

class TablesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        UsePrivateProfile();
        ClearAllIntegrationMethods();
        ClearAllSimulators();
    }
    void TearDown() override
    {
        ClearAllIntegrationMethods();
        ClearAllSimulators();
    }
};

// A fresh linear-system model, for the editors and dialogs that show one.
class LinearSystemModelTest : public TablesTest {
protected:
    void SetUp() override
    {
        TablesTest::SetUp();
        model = CreateLinearSystemModel();
        ASSERT_GE(model, 0);
    }
    void TearDown() override
    {
        if (model >= 0) ClearModel(model);
        TablesTest::TearDown();
    }
    LinearSystemModel& M() { return *LinearSystemModelFromIndex(model); }
    int model = -1;
};

// A model on a fresh simulator stepping by Euler's method, from 0 to 1
// unless a test clears `timed`; set `modelName` or `timed` in the constructor.
class EulerModelTest : public TablesTest {
protected:
    void SetUp() override
    {
        TablesTest::SetUp();
        sim = CreateSimulator();
        SetIntegrationMethod(sim, CreateEulerMethod(sim));
        if (timed) InitializeSimulatorTime(sim, 0.0, 1.0);
        model = CreateModelWithSimulator(modelName, sim);
        ASSERT_GE(model, 0);
    }
    void TearDown() override
    {
        if (model >= 0) ClearModel(model);
        TablesTest::TearDown();
    }
    const char* modelName = "m";
    bool timed = true;
    int sim = -1, model = -1;
};

// Calls whileHeld while another thread holds the simulation lock, as a run
// step does, and returns once that thread has let it go.
template <class F>
void WhileAnotherThreadHoldsTheLock(F whileHeld)
{
    std::atomic<bool> held{false}, release{false};
    std::thread step([&] {
        platform::SingleLock lock(GlobalSimulationMutex(), true);
        held = true;
        while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    });
    while (!held) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    whileHeld();
    release = true;
    step.join();
}

// The last line of the message log, without its line end.
inline std::string LastLogLine()
{
    LogSnapshot log;
    EXPECT_TRUE(GetLogSnapshot(log));
    std::string text = log.lastLine;  // the last posted block
    if (text.size() >= 2 && text.compare(text.size() - 2, 2, "\r\n") == 0) text.resize(text.size() - 2);
    const std::size_t start = text.rfind("\r\n");
    return start == std::string::npos ? text : text.substr(start + 2);
}

}  // namespace simtest
