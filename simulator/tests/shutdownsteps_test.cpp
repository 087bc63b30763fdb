// The library's shut-down frees the parts that exist: the mask-editor
// entries once one was made; the steps of parts never used are skipped.

#include "simulator/app/messagelog.h"
#include "simulator/app/simulatorapp.h"
#include "simulator/maskhost/maskdlltable.h"
#include "simulatortest.h"

namespace {

TEST(ShutdownSteps, UnloadingFreesTheMaskEditorEntriesAndSkipsWhatWasNeverMade)
{
    simtest::UsePrivateProfile();
    ASSERT_TRUE(SimulatorLibraryInitialised());
    ASSERT_GE(MaskDlls().Create("shutdown mask", "no such plug-in.dll"), 0);
    ASSERT_GE(MaskDlls().IndexOf("shutdown mask"), 0);

    EXPECT_EQ(SimulatorApp().ExitInstance(), 0);
    EXPECT_EQ(MaskDlls().IndexOf("shutdown mask"), -1);
    EXPECT_FALSE(LogWindowsExist());

    // A second shut-down finds nothing left to free.
    ASSERT_TRUE(SimulatorApp().InitInstance());
    EXPECT_EQ(SimulatorApp().ExitInstance(), 0);
    ASSERT_TRUE(SimulatorApp().InitInstance());
    EXPECT_TRUE(LogWindowsExist());
}

}  // namespace
