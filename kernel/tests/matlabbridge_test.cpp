// The kernel's bridge to the engine link, over the fake link: loading by
// path, start references, and the sizes it lets the link write.

#include <gtest/gtest.h>

#include <vector>

#include "kernel/matlab/matlabbridge.h"
#include "kernel/simulator.h"
#include "matlabtest.h"

namespace {

// The fixture holds two handles on one library: fake opens it for itself, so its counters can
// still be read after the bridge has unloaded its own handle. Members are destroyed in reverse
// order, so the bridge goes first and fake last. Each test gets a new fixture, and the constructor
// of fake empties the workspace and lets go of starts left by the test before.
class MatlabBridgeTest : public ::testing::Test {
protected:
    matlabtest::FakeLink fake;
    MatlabBridge bridge;
};

TEST_F(MatlabBridgeTest, EveryConnectStartsTheLinkAgain)
{
    ASSERT_EQ(bridge.Connect(KVX_MATLINK_FAKE), 1);
    ASSERT_EQ(bridge.Connect(KVX_MATLINK_FAKE), 1);
    // Both counts rise with each Connect, also when the library is already loaded.
    EXPECT_EQ(bridge.referenceCount, 2);
    EXPECT_EQ(fake.StartCount(), 2);
    EXPECT_NE(bridge.sendMatrix, nullptr);
    EXPECT_NE(bridge.sendABCD, nullptr);
    EXPECT_NE(bridge.request, nullptr);
    // A single Disconnect unloads whatever the reference count is, here 2, and takes back just one
    // of the two starts. The start left over is cleared by the Reset of the next FakeLink.
    bridge.Disconnect();
    EXPECT_EQ(bridge.library, nullptr);
    EXPECT_EQ(bridge.sendMatrix, nullptr);
    EXPECT_EQ(fake.StartCount(), 1);  // one stop before unloading
}

TEST_F(MatlabBridgeTest, AFailedStartUnloadsTheLibrary)
{
    // The failure has to be arranged before Connect, which starts the link itself.
    fake.Reset(true);
    EXPECT_EQ(bridge.Connect(KVX_MATLINK_FAKE), 0);
    EXPECT_EQ(bridge.library, nullptr);
    double value = 1;
    // With no library loaded the services must return 0 instead of calling through function
    // pointers into it.
    EXPECT_EQ(bridge.SendMatrix("x", &value, 1, 1), 0);
    EXPECT_EQ(bridge.Execute("x = x"), 0);
}

// Only a file in this library's folder or an absolute path is loaded.
TEST_F(MatlabBridgeTest, ALinkOutsideTheInstallationIsNotSearchedFor)
{
    EXPECT_EQ(bridge.Connect("libmatlinkfake-missing.so"), 0);
    EXPECT_EQ(bridge.Connect(""), 0);
    EXPECT_EQ(bridge.Connect(nullptr), 0);
    EXPECT_EQ(bridge.library, nullptr);
}

// The engine sizes describe the variable in the workspace, rows and cols the target. The element
// is a zero-based index for a scalar going into a larger target, and -1 stands for no element.
struct ReadCase {
    const char* label;
    int engineRows, engineCols;
    int rows, cols, element;
    int result;
    std::vector<double> expected;  // the target afterwards (it starts as -1s)
};

class MatlabBridgeReadTest : public MatlabBridgeTest, public ::testing::WithParamInterface<ReadCase> {};

TEST_P(MatlabBridgeReadTest, WritesOnlyWhatFits)
{
    const ReadCase& c = GetParam();
    std::vector<double> engine(static_cast<std::size_t>(c.engineRows * c.engineCols));
    // The values count up from 10, so they differ from the -1 fill and show the order in which
    // they arrive.
    for (std::size_t i = 0; i < engine.size(); ++i) engine[i] = 10.0 + static_cast<double>(i);
    fake.Put("v", engine.data(), c.engineRows, c.engineCols);
    ASSERT_EQ(bridge.Connect(KVX_MATLINK_FAKE), 1);
    std::vector<double> target(static_cast<std::size_t>(c.rows * c.cols) + 1, -1.0);  // one guard value behind
    EXPECT_EQ(bridge.GetMatrix("v", target.data(), c.rows, c.cols, c.element), c.result);
    EXPECT_EQ(target.back(), -1.0);
    // The guard has been checked and must go, as the expected lists hold rows * cols values only.
    target.pop_back();
    EXPECT_EQ(target, c.expected);
}

// A scalar goes to the element given, which must lie inside the target: 2 x 2 has the indexes 0 to
// 3, so 4 is refused. For other variables the count of values decides and not the shape: 2 x 1
// fits 1 x 2, but nine or two values do not fit four. VectorIntoVector passes element 3 and still
// has all four values written.
INSTANTIATE_TEST_SUITE_P(
    Sizes, MatlabBridgeReadTest,
    ::testing::Values(ReadCase{"ScalarIntoElement3", 1, 1, 1, 10, 3, 1, {-1, -1, -1, 10, -1, -1, -1, -1, -1, -1}},
                      ReadCase{"VectorIntoVector", 1, 4, 1, 4, 3, 1, {10, 11, 12, 13}},
                      ReadCase{"ScalarIntoScalar", 1, 1, 1, 1, 0, 1, {10}},
                      ReadCase{"ScalarWithoutElement", 1, 1, 2, 2, -1, 0, {-1, -1, -1, -1}},
                      ReadCase{"ScalarBeyondTheTarget", 1, 1, 2, 2, 4, 0, {-1, -1, -1, -1}},
                      ReadCase{"LargerMatrix", 3, 3, 2, 2, -1, 0, {-1, -1, -1, -1}},
                      ReadCase{"SmallerMatrix", 1, 2, 2, 2, -1, 0, {-1, -1, -1, -1}},
                      ReadCase{"SameCountOtherShape", 2, 1, 1, 2, -1, 1, {10, 11}}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(MatlabBridgeTest, AMissingVariableIsAFailure)
{
    ASSERT_EQ(bridge.Connect(KVX_MATLINK_FAKE), 1);
    double value = -1;
    EXPECT_EQ(bridge.GetMatrix("nothing", &value, 1, 1, -1), 0);
    EXPECT_EQ(value, -1);
}

TEST_F(MatlabBridgeTest, TheLastReleaseDisconnects)
{
    // CreateMatlabConnection takes no path, so the default library has to point at the fake before
    // the first connection.
    matlabtest::DefaultLinkLibrary link(KVX_MATLINK_FAKE);
    Simulator simulator;
    ASSERT_EQ(simulator.CreateMatlabConnection(), 1);
    ASSERT_EQ(simulator.CreateMatlabConnection(), 1);
    ASSERT_NE(simulator.matlabBridge, nullptr);
    // The first of two releases leaves the library loaded and both starts in place. The second one
    // disconnects with one stop, so the count falls from 2 to 1, and the bridge object itself
    // stays.
    simulator.ReleaseMatlabConnection();
    EXPECT_NE(simulator.matlabBridge->library, nullptr);
    EXPECT_EQ(fake.StartCount(), 2);
    simulator.ReleaseMatlabConnection();
    EXPECT_EQ(simulator.matlabBridge->library, nullptr);
    EXPECT_EQ(fake.StartCount(), 1);
    // The services connect again on their own.
    double value = 4;
    EXPECT_EQ(simulator.SendValueToMatlab("x", &value, 1, 1), 1);
    EXPECT_EQ(simulator.matlabBridge->referenceCount, 1);
    // Cleared so that the 4 can only have come back from the engine's workspace.
    value = 0;
    EXPECT_EQ(simulator.GetValueFromMatlab("x", &value, 1, 1, -1), 1);
    EXPECT_EQ(value, 4);
    EXPECT_EQ(simulator.MatlabExecute("y = x"), 1);
}

TEST_F(MatlabBridgeTest, AFailedConnectionLeavesNoBridge)
{
    matlabtest::DefaultLinkLibrary link(KVX_MATLINK_FAKE);
    fake.Reset(true);
    Simulator simulator;
    EXPECT_EQ(simulator.CreateMatlabConnection(), 0);
    EXPECT_EQ(simulator.matlabBridge, nullptr);
    double value = 4;
    EXPECT_EQ(simulator.SendValueToMatlab("x", &value, 1, 1), 0);
    EXPECT_EQ(simulator.MatlabExecute("y = x"), 0);
}

TEST_F(MatlabBridgeTest, DestroyingTheSimulatorStopsTheLink)
{
    matlabtest::DefaultLinkLibrary link(KVX_MATLINK_FAKE);
    {
        // The inner scope runs the Simulator's destructor before the last check. No release is
        // called, so the destructor alone has to stop the link.
        Simulator simulator;
        ASSERT_EQ(simulator.CreateMatlabConnection(), 1);
        EXPECT_EQ(fake.StartCount(), 1);
    }
    EXPECT_EQ(fake.StartCount(), 0);
}

}  // namespace
