// The multiple-run dialogs opened through the exports on a model: the
// model's host passes the installed choosers and lookups to the wizard.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ui/scriptedui.h"
#include "simulator/dialogs/multirunwizard.h"
#include "simulator/model/model.h"
#include "simulator/model/tables.h"
#include "simulator/multirun/multiplerun.h"
#include "simulator/multirun/multirunchoosers.h"
#include "simulator/multirun/multirunexports.h"
#include "simulatortest.h"

namespace {

using ui::DialogDriver;

// The installed choosers capture this fixture, so they may stay installed only while it lives:
// SetUp keeps the ones it replaces and TearDown puts them back.
class MultipleRunModelDialogs : public simtest::EulerModelTest {
protected:
    void SetUp() override
    {
        EulerModelTest::SetUp();
        // One part name is the beginning of the other, so a plain prefix search for "plant" would
        // find both variables. The cells belong to the fixture, which lets a test compare
        // addresses with them.
        AddVariable(model, "plant\\k", 'P', 0, &cells[0], 0, nullptr, nullptr);
        AddVariable(model, "plant2\\k", 'P', 0, &cells[1], 0, nullptr, nullptr);
        cells[0] = 2.0;
        MultipleRunChoosers choosers;
        choosers.parsInits = [this](Model& m, const std::string& preset, std::string& name, int& rows, int& cols) {
            EXPECT_EQ(&m, ModelFromIndex(model));
            presets.push_back(preset);
            name = "plant\\k";
            rows = cols = 0;
            return 1;
        };
        // This chooser records nothing, so presets holds only the calls of the parameter chooser.
        choosers.modelName = [](Model&, const std::string&, std::string& name, const std::string&) {
            name = "plant";
            return 1;
        };
        previous = SetMultipleRunChoosers(choosers);
    }
    void TearDown() override
    {
        SetMultipleRunChoosers(previous);
        EulerModelTest::TearDown();
    }
    CMultipleRun& Run() { return *ModelFromIndex(model)->GetMultipleRun(); }

    double cells[2] = {};
    std::vector<std::string> presets;
    MultipleRunChoosers previous;
    ui::ScriptedUi person;
};

TEST_F(MultipleRunModelDialogs, WizardOnAModelAddsItsParametersThroughTheChoosers)
{
    ASSERT_NE(ModelFromIndex(model)->GetMultipleRun(), nullptr);
    // The handler has to be queued first, because it runs while MultipleRunDialog below is still
    // open.
    person.OnModal("Multiple Run Wizzard", [](DialogDriver& d) {
        auto& sheet = dynamic_cast<CMultipleRunWizardSheet&>(d.Dialog());
        d.Click(CMulrunParsInitsPage::kAddId);
        // The part "plant" holds plant\k only, not plant2\k.
        d.Click(CMulrunParsInitsPage::kAddGroupId);
        // Both clicks lead to plant\k, first by name and then through its part, and it must be
        // listed once. The settings of the run are checked only after Finish, as the sheet edits a
        // working copy.
        EXPECT_EQ(sheet.WorkingCopy()->parameters.size(), 1u);
        for (int i = 0; i < 3; ++i) sheet.PressButton(ui::PSBTN_NEXT);
        sheet.PressButton(ui::PSBTN_FINISH);
    });
    MultipleRunDialog(model, 1);
    EXPECT_TRUE(person.UnansweredCaptions().empty());
    ASSERT_EQ(Run().settings->parameters.size(), 1u);
    const CMultipleRunParameter& k = *Run().settings->parameters[0];
    EXPECT_EQ(k.GetName(), "plant\\k");
    EXPECT_EQ(k.Cell(), &cells[0]);
    EXPECT_DOUBLE_EQ(k.GetMaximum(), 3.0);
    EXPECT_EQ(presets, std::vector<std::string>{""});
}

TEST_F(MultipleRunModelDialogs, ResultDialogsOpenByRunType)
{
    // No handler is queued, so each window that opens leaves its caption among the unanswered
    // ones. Four calls leave three captions: of the last two, both made for a sweep, just one
    // opens a window.
    Run().settings->runType = SensitivityRun;
    ShowMulrunResultsDialog(model);
    Run().settings->runType = ToleranceVarianceRun;
    ShowMulrunResultsDialog(model);
    Run().settings->runType = SweepRun;
    ShowMulrunResultsDialog(model);
    MultipleRunResultsDialog(model);
    EXPECT_EQ(person.UnansweredCaptions(),
              (std::vector<std::string>{"Multiple Run Sensitivity Analysis Result", "Multiple Run Results Analysis",
                                        "Multiple Run Results"}));
}

}  // namespace
