// Features that need a person at a dialog say in the log why they did
// nothing when the dialog is cancelled, and that no dialog host is installed
// when none is (a script, the command-line driver).

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "platform/ui/driver.h"
#include "platform/ui/scriptedui.h"
#include "simulator/app/messagelog.h"
#include "simulator/codegen/ccodeexports.h"
#include "simulator/external/externalexports.h"
#include "simulator/packing/zipexports.h"
#include "simulatortest.h"

namespace {

class DialogHostTest : public simtest::EulerModelTest {
protected:
    // Empties the log: past 150 lines it is cut back to its last 15, so a
    // log that earlier tests of the process filled cannot be read by offset.
    static void ClearLog() { EXPECT_TRUE(SendLogCommand(ID_LOG_CLEAR)); }
    static std::string CurrentLog()
    {
        LogSnapshot log;
        EXPECT_TRUE(GetLogSnapshot(log));
        return log.text;
    }
};

TEST_F(DialogHostTest, FeaturesThatNeedADialogSayWhyTheyDidNothing)
{
    const int zip = CreateZipInterface();
    ASSERT_GE(zip, 0);
    SetZipInterfaceModel(zip, model);
    const struct {
        const char* feature;
        std::function<int()> call;
        const char* logged;
        bool namesTheHost;  // the text says whether a dialog host is installed
    } cases[] = {
        {"MakeExternalConnection", [&] { return MakeExternalConnection(model); },
         "MakeExternalConnection: the dialog \"Client Setup\" was cancelled", true},
        {"ShowCCodeDialog", [&] { return ShowCCodeDialog(model); },
         "ShowCCodeDialog: the dialog \"C-Code Generation\" was cancelled", true},
        {"GenerateCCode", [&] { return GenerateCCode(model); }, "GenerateCCode: no target is chosen", false},
        {"ZipInterfacePack", [&] { return ZipInterfacePack(zip, "packed.kvz"); },
         "ZipInterfacePack: the dialog \"Korvex Pack\" was cancelled", true},
        {"ZipInterfacePack without a name", [&] { return ZipInterfacePack(zip, ""); },
         "ZipInterfacePack: no archive name was given and the file dialog was cancelled", false},
    };
    for (const auto& c : cases) {
        ASSERT_FALSE(ui::HasModalDriver());
        ClearLog();
        EXPECT_EQ(c.call(), 0) << c.feature;
        std::string text = CurrentLog();
        EXPECT_NE(text.find(c.logged), std::string::npos) << c.feature << ": " << text;
        if (!c.namesTheHost) continue;
        EXPECT_NE(text.find("(no dialog host answers dialogs in this program)"), std::string::npos) << text;
        // A host that leaves the dialog open: cancelled all the same, but
        // the host is there.
        ui::ScriptedUi person;
        ClearLog();
        EXPECT_EQ(c.call(), 0) << c.feature;
        text = CurrentLog();
        EXPECT_NE(text.find(c.logged), std::string::npos) << c.feature << ": " << text;
        EXPECT_EQ(text.find("no dialog host"), std::string::npos) << text;
    }
    ClearZipInterface(zip);
}

}  // namespace
