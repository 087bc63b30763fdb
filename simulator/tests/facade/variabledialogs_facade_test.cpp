// The exports that open a model's variable and parameter dialogs, called
// through the shared library alone as a front end calls them: neutral
// results for bad handles, and each once on a real model with a person at
// the dialogs.

#include <gtest/gtest.h>

#include <string>

#include "platform/tests/privateprofile.h"
#include "platform/ui/driver.h"
#include "platform/ui/listctrl.h"
#include "platform/ui/scriptedui.h"
#include "platform/ui/uidefs.h"
#include "simulator/model/modelcommandexports.h"
#include "simulator/model/modelexports.h"
#include "simulator/simulatorexports.h"

namespace {

// Ids of the dialogs' controls.
constexpr int kTreeId = 1031, kChooserListId = 1036, kRealId = 1020;

// Each test gets a fresh model "plant" with two variables under the submodel "arm". The dialogs
// are then checked through the names they return and the values they leave in the fixture's cells.
class VariableDialogsFacade : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::UsePrivateProfile("variabledialogs_facade");
        sim = CreateSimulator();
        model = CreateModelWithSimulator("plant", sim);
        // A fatal failure here skips the test body, but TearDown still runs.
        ASSERT_GE(model, 0);
        AddVariable(model, "arm\\angle", 'V', 0, &angle, 0, "", "");
        AddVariable(model, "arm\\mass", 'P', 0, &mass, 0, "", "");
    }
    void TearDown() override
    {
        // The model goes first because it was created on the simulator that the last call clears.
        ClearModel(model);
        ClearAllIntegrationMethods();
        ClearAllSimulators();
    }
    int sim = -1, model = -1;
    // The model is given the addresses of these cells, so they must outlive it. As fixture members
    // they last until after TearDown.
    double angle = 0.5, mass = 2;
};

TEST_F(VariableDialogsFacade, BadHandlesGiveNeutralResults)
{
    ui::ScriptedUi person;
    // One handle is negative, the other far above the single model that SetUp creates.
    for (int bad : {-1, 1000}) {
        EXPECT_EQ(PopupVariablesDialog(bad, "x"), nullptr);
        EXPECT_EQ(ShowHierarchyOnName(bad, nullptr), nullptr);
        EXPECT_EQ(ShowHierarchy(bad), nullptr);
        EXPECT_EQ(ChooseModelName(bad, ""), nullptr);
        EXPECT_EQ(ChooseParsInitsOnName(bad, nullptr), nullptr);
        EXPECT_EQ(ShowParsInitsOnName(bad, "x"), 0);
        EXPECT_EQ(ChooseParsInits(bad), 0);
        EXPECT_EQ(ModelCheckForDialogMessage(bad, 0, 0x100, 13, 0, 0, 0, 0), 0);
    }
    // No modal dialog was recorded, so the neutral results came without asking the person
    // anything.
    EXPECT_TRUE(person.ModalCaptions().empty());
}

TEST_F(VariableDialogsFacade, EachExportOpensItsDialogOnAModel)
{
    ui::ScriptedUi person;
    // The answer must be registered before the export is called, since a modal call returns only
    // once its dialog is closed. A failed ASSERT inside the lambda leaves just the lambda, so the
    // checks after the call still run.
    person.OnModal("Variable Chooser", [](ui::DialogDriver& d) {
        auto* list = dynamic_cast<ui::CListCtrl*>(d.Control(kChooserListId));
        ASSERT_NE(list, nullptr);
        // The list shows the bare name "angle", while the export returns the full path
        // "arm\angle".
        ASSERT_TRUE(d.ClickListItem(kChooserListId, list->FindItem("angle")));
        ASSERT_TRUE(d.Click(ui::IDOK));
    });
    const char* chosen = PopupVariablesDialog(model, "arm\\angle");
    ASSERT_NE(chosen, nullptr);
    EXPECT_STREQ(chosen, "arm\\angle");

    person.OnModal("Model Chooser", [](ui::DialogDriver& d) {
        // The tree path starts at the model's root and uses slashes; the returned name, "arm",
        // leaves the root out.
        ASSERT_TRUE(d.SelectTreeItem(kTreeId, d.FindTreeItem(kTreeId, "plant/arm")));
        ASSERT_TRUE(d.Click(ui::IDOK));
    });
    const char* submodel = ChooseModelName(model, nullptr);
    ASSERT_NE(submodel, nullptr);
    EXPECT_STREQ(submodel, "arm");

    person.OnModal("Parameter/Initial Values Editor", [](ui::DialogDriver& d) {
        // The suffix k multiplies by 1000, so 2.5k arrives in the mass cell as 2500.
        ASSERT_TRUE(d.SetText(kRealId, "2.5k"));
        ASSERT_TRUE(d.Click(ui::IDOK));
    });
    const char* parameter = ChooseParsInitsOnName(model, "arm\\mass");
    ASSERT_NE(parameter, nullptr);
    EXPECT_STREQ(parameter, "arm\\mass");
    EXPECT_EQ(mass, 2500.0);

    // The modeless windows: kept by the model, offered the front end's keys.
    EXPECT_EQ(ModelCheckForDialogMessage(model, 0, 0x100, 13, 0, 0, 0, 0), 0);
    const char* shown = ShowHierarchyOnName(model, "arm");
    ASSERT_NE(shown, nullptr);
    // An empty string, unlike null, goes with a window that did open. No answer is scripted, as
    // the call does not wait for one.
    EXPECT_STREQ(shown, "");
    ui::CDialog* window = ui::FindDialog("Variable Chooser");
    ASSERT_NE(window, nullptr);
    // The same message with window handle 0 gave 0 before; addressed to the open window it is
    // taken and gives 1.
    EXPECT_EQ(ModelCheckForDialogMessage(model, window->GetSafeHwnd(), 0x100, 13, 0, 0, 0, 0), 1);
    EXPECT_NE(ShowHierarchy(model), nullptr);
    // Bad handles also give 0, so only finding the window shows that the editor opened.
    EXPECT_EQ(ShowParsInitsOnName(model, "arm\\mass"), 0);
    ui::CDialog* editor = ui::FindDialog("Parameter/Initial Values Editor");
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(ModelCheckForDialogMessage(model, editor->GetSafeHwnd(), 0x100, 9, 0, 0, 0, 0), 1);
    EXPECT_EQ(ChooseParsInits(model), 0);
    EXPECT_NE(ui::FindDialog("Parameter/Initial Values Editor"), nullptr);
    EXPECT_TRUE(person.UnansweredCaptions().empty());
}

}  // namespace
