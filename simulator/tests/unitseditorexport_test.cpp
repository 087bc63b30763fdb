// The units editor opened through the library: its result, and a model that
// sees what the person saved.
#include <gtest/gtest.h>

#include <string>

#include "platform/messagebox.h"
#include "platform/ui/scriptedui.h"
#include "simulator/model/libraryunits.h"
#include "simulator/model/modelunitexports.h"
#include "simulator/model/unitseditorexport.h"
#include "simulatortest.h"
#include "unitseditor/database/tests/unitstestfiles.h"
#include "unitseditor/database/unitsdatabase.h"

namespace {

// Opens the units editor through ShowQuantsUnitDialog while a scripted person works in it, then
// reads the library's units back through the functions a model uses. The fixture points the shared
// library units at a temporary file holding one unit. Each test hands its script to OnModal before
// the call that opens the dialog, because the script runs inside that call. Leaving by the exit
// command after a save must give 1 and the new unit; leaving by the close box without a save must
// give 0 and the old list.
constexpr char kTitle[] = "Korvex Domains, Quantities and Units Editor";
constexpr int kTree = 1000, kAdd = 1021;
constexpr int kFileOpen = 0xE101, kFileSave = 0xE103, kFileExit = 0xE102;

class UnitsEditorExportTest : public simtest::EulerModelTest {
protected:
    void SetUp() override
    {
        simtest::EulerModelTest::SetUp();
        ASSERT_FALSE(folder.Path().empty());
        file = folder.At("units.ini");
        unitstest::WriteFile(file, "[Domains]\n[Quantities]\nVoltage\n[Units]\nvolt\n"
                                   "[Voltage]\n[volt]\nquantity=Voltage\nsymbol=V\n");
        // The library reads the test's file from now on.
        LibraryUnits().fileName = file.c_str();
        // The one unit in the file is volt; the check that follows fixes the count from which both
        // tests start.
        ReloadLibraryUnits();
        ASSERT_EQ(LibraryUnits().units.GetSize(), 1);
    }
    void TearDown() override
    {
        // The library units outlive the fixture, so the usual name goes back before the temporary
        // file and its folder are gone.
        LibraryUnits().fileName = "QuantitiesAndUnits.ini";
        ReloadLibraryUnits();
        simtest::EulerModelTest::TearDown();
    }

    static void Command(ui::DialogDriver& d, int id) { d.Dialog().SendMessage(ui::WM_COMMAND, id, 0); }

    unitstest::TempFolder folder;
    std::string file;
    ui::ScriptedUi person;
};

int UnitCount(int model)
{
    // Indices run from 0 to the first null, so volt and kilovolt give 2.
    int n = 0;
    while (GetNthUnit(model, n)) ++n;
    return n;
}

TEST_F(UnitsEditorExportTest, ModelSeesTheUnitSavedInTheEditor)
{
    person.OnModal(kTitle, [&](ui::DialogDriver& d) {
        // Answers are queued ahead of the command that asks for them, since the command is handled
        // before SendMessage returns.
        person.AnswerNextMessage(platform::IDNO);
        person.AnswerNextFile({file});
        Command(d, kFileOpen);
        ASSERT_TRUE(d.SelectTreeItem(kTree, d.FindTreeItem(kTree, "Units/volt")));
        ASSERT_TRUE(d.Click(kAdd));
        const std::string name = "kilovolt";
        ASSERT_TRUE(d.EditTreeLabel(kTree, d.FindTreeItem(kTree, "Units/newunit"), &name));
        person.AnswerNextFile({file});
        person.AnswerNextMessage(platform::IDYES);  // replace the file
        Command(d, kFileSave);
        person.AnswerNextMessage(platform::IDNO);
        Command(d, kFileExit);
    });
    EXPECT_EQ(ShowQuantsUnitDialog(), 1);
    ASSERT_EQ(UnitCount(model), 2);
    const UnitRecord* added = GetNthUnit(model, 1);
    EXPECT_STREQ(added->name, "kilovolt");
    // The script typed only a name; Voltage is the quantity of volt, the item selected when Add
    // was clicked.
    EXPECT_STREQ(added->quantity, "Voltage");
    EXPECT_NE(FindUnitForText("kilovolt"), nullptr);
}

TEST_F(UnitsEditorExportTest, CloseBoxGivesZeroAndUnsavedEditsStayOut)
{
    const DquUnit* before = FindUnitForText("volt");
    ASSERT_NE(before, nullptr);
    person.OnModal(kTitle, [&](ui::DialogDriver& d) {
        person.AnswerNextMessage(platform::IDNO);
        person.AnswerNextFile({file});
        Command(d, kFileOpen);
        ASSERT_TRUE(d.SelectTreeItem(kTree, d.FindTreeItem(kTree, "Units")));
        ASSERT_TRUE(d.Click(kAdd));
        person.AnswerNextMessage(platform::IDNO);
        d.Dialog().SendMessage(ui::WM_CLOSE);
    });
    EXPECT_EQ(ShowQuantsUnitDialog(), 0);
    EXPECT_EQ(UnitCount(model), 1);
    // A unit found before the editor ran is still there to read.
    EXPECT_STREQ(before->name, "volt");
}

}  // namespace
