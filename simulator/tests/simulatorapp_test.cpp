// Library start-up and shut-down, and the help books.

#include <atomic>
#include <string>
#include <vector>

#include "platform/help.h"
#include "simulator/app/messagelog.h"
#include "simulator/app/simulatorapp.h"
#include "simulator/app/simulatorthread.h"
#include "simulatortest.h"

namespace {

// 12 is one past the last book and -1 one before the first; both get the same book as number 0.
TEST(HelpBooks, NumbersChooseTheirBookAndOthersTheGeneralOne)
{
    const struct {
        int book;
        const char* name;
    } cases[] = {{0, "Korvex.chm"},          {1, "Simulator.chm"},          {2, "Animation.chm"},
                 {3, "LinearSystemEditor.chm"}, {4, "Bond_Graph.chm"},     {5, "Demo.chm"},
                 {6, "Editor.chm"},          {7, "GettingStarted.chm"},     {8, "LanguageReference.chm"},
                 {9, "ModelingTutorial.chm"}, {10, "Signal.chm"},           {11, "System.chm"},
                 {12, "Korvex.chm"},         {-1, "Korvex.chm"}};
    for (const auto& c : cases) EXPECT_STREQ(HelpBookName(c.book), c.name) << c.book;
}

TEST(HelpBooks, ShowHelpTopicAsksForTheTopicInTheInstallationsHelpFolder)
{
    // Requests add up in a list, so it is emptied first for the count of one below to mean this
    // call alone.
    platform::ClearHelpRequests();
    EXPECT_EQ(ShowHelpTopic(MyCString("Standard_Program_Features/RunProperties.htm"), 1), 1);
    const auto requests = platform::HelpRequests();
    ASSERT_EQ(requests.size(), 1u);
    const std::string& book = requests[0].book;
    // Only the end of the path is compared, as the folder before it depends on the installation.
    EXPECT_EQ(book.substr(book.size() - std::string("/Help/Simulator.chm").size()), "/Help/Simulator.chm");
    EXPECT_EQ(requests[0].argument, book + "::/Standard_Program_Features/RunProperties.htm");
}

// The steps are plain functions without arguments, so they share this list to record the order in
// which they ran.
std::vector<int> order;
void StepMask() { order.push_back(0); }
void StepNumerical() { order.push_back(1); }
void StepScrambler() { order.push_back(2); }
// A log already gone is recorded as -3, so the single comparison of the list checks both the order
// and the log.
void StepUnits()
{
    // The log is still there while the library's records are freed.
    order.push_back(LogWindowsExist() ? 3 : -3);
}

// Overrides nothing; it only gives the shut-down a live thread to end.
class IdleModelThread : public CSimulatorThread {};

TEST(LibraryLifetime, StopFreesInOrderEndsModelThreadsAndStartComesBack)
{
    simtest::UsePrivateProfile();
    ASSERT_TRUE(SimulatorLibraryInitialised());
    EXPECT_EQ(SimulatorApp().RegistryKey(), "Korvex");
    EXPECT_EQ(SimulatorApp().ProfileName(), "version 3.3");

    // Registered in another order than they run.
    SetShutdownStep(ShutdownStep::UnitsRecords, StepUnits);
    SetShutdownStep(ShutdownStep::MaskDllEntries, StepMask);
    SetShutdownStep(ShutdownStep::ScramblerBuffer, StepScrambler);
    SetShutdownStep(ShutdownStep::NumericalValuesDialog, StepNumerical);

    // ExitInstance ends the thread but leaves the object, which the test still asks for HasEnded,
    // then joins and deletes.
    auto* model = new IdleModelThread;
    ASSERT_TRUE(model->Start());
    ASSERT_EQ(LiveSimulatorThreads(), 1);

    PostLogInfo("before stop");
    order.clear();
    EXPECT_EQ(SimulatorApp().ExitInstance(), 0);
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3}));
    EXPECT_FALSE(LogWindowsExist());
    EXPECT_FALSE(SimulatorLibraryInitialised());
    EXPECT_TRUE(model->HasEnded());
    EXPECT_EQ(LiveSimulatorThreads(), 0);
    model->Join();
    delete model;

    // Lines posted while the log is gone are lost, without harm.
    PostLogError("lost");
    // With no log there is no window to show, hence 0.
    EXPECT_EQ(ShowLogWindow(), 0);

    // The steps are taken out again so that a later shut-down in this process does not run them.
    for (ShutdownStep step : {ShutdownStep::UnitsRecords, ShutdownStep::MaskDllEntries,
                              ShutdownStep::ScramblerBuffer, ShutdownStep::NumericalValuesDialog})
        SetShutdownStep(step, nullptr);
    // Starting again also leaves the library running for tests that follow.
    ASSERT_TRUE(SimulatorApp().InitInstance());
    EXPECT_TRUE(LogWindowsExist());
    PostLogInfo("after start");
    LogSnapshot s;
    ASSERT_TRUE(GetLogSnapshot(s));
    // The new log starts empty: neither "before stop" nor "lost" may turn up in it.
    EXPECT_EQ(s.text, "after start\r\n");
    EXPECT_FALSE(s.visible);
}

}  // namespace
