// The choice of experiment sections: the flags in and out, cancel keeping
// them, and the help topic.

#include <gtest/gtest.h>

#include "platform/help.h"
#include "platform/ui/dialogimage.h"
#include "platform/ui/scriptedui.h"
#include "platform/ui/uidefs.h"
#include "simulator/dialogs/exportexperimentdialog.h"
#include "plottest.h"

namespace {

using D = CExportExperimentDialog;

// The check boxes of all eight sections, in the same order as the flags in CheckAll.
constexpr int kSectionIds[] = {D::kParametersId,       D::kInitialValuesId,         D::kPlotSpecificationsId,
                               D::kRunSpecificationsId, D::kMultipleRunSpecificationsId,
                               D::kExportDataSpecificationsId, D::kBreakPointsId, D::kFrequencyAnalysisId};

// Has to run before DoModal(), since the boxes take their state from these flags when the dialog
// opens.
void CheckAll(D& d)
{
    for (int* flag : {&d.parameters, &d.initialValues, &d.plotSpecifications, &d.runSpecifications,
                      &d.multipleRunSpecifications, &d.exportDataSpecifications, &d.breakPoints,
                      &d.frequencyAnalysis})
        *flag = 1;
}

TEST(ExportExperimentDialogTest, UncheckedSectionsAreLeftOut)
{
    ui::ScriptedUi person;
    person.OnModal("Export Experiment", [](ui::DialogDriver& d) {
        for (const int id : kSectionIds) EXPECT_EQ(d.Checked(id), 1) << id;
        // The driver returns the raw label, so the & that marks the access key is part of the
        // text.
        EXPECT_EQ(d.Text(D::kMultipleRunSpecificationsId), "&Multiple Run Specifications");
        EXPECT_EQ(d.Text(D::kExperimentGroupId), "Experiment");
        EXPECT_NE(d.Dialog().GetExStyle() & ui::WS_EX_TOPMOST, 0u);
        ASSERT_TRUE(d.Check(D::kInitialValuesId, false));
        ASSERT_TRUE(d.Check(D::kFrequencyAnalysisId, false));
        // The picture must be taken before OK, while the window is open, and so shows the two
        // boxes unticked.
        EXPECT_TRUE(ui::SaveWindowPng(d.Dialog(), plottest::PictureDir() + "/export_experiment_dialog.png"));
        ASSERT_TRUE(d.Click(ui::IDOK));
    });
    D dialog;
    CheckAll(dialog);
    ASSERT_EQ(dialog.DoModal(), ui::IDOK);
    // OK copies the boxes back into the flags: the two unticked sections read 0, and the others
    // checked here keep their 1.
    EXPECT_EQ(dialog.parameters, 1);
    EXPECT_EQ(dialog.initialValues, 0);
    EXPECT_EQ(dialog.plotSpecifications, 1);
    EXPECT_EQ(dialog.breakPoints, 1);
    EXPECT_EQ(dialog.frequencyAnalysis, 0);
}

TEST(ExportExperimentDialogTest, CancelKeepsTheFlagsAndHelpOpensTheTopic)
{
    // The requests are recorded outside the dialog, so earlier ones must go for the count below to
    // be exactly 1.
    platform::ClearHelpRequests();
    ui::ScriptedUi person;
    person.OnModal("Export Experiment", [](ui::DialogDriver& d) {
        // A new dialog starts with this flag at 0, so ticking the box makes a change that Cancel
        // has to drop.
        EXPECT_EQ(d.Checked(D::kParametersId), 0);
        ASSERT_TRUE(d.Check(D::kParametersId, true));
        // Help leaves the dialog open, which is why Cancel can still be clicked.
        ASSERT_TRUE(d.Click(D::kHelpId));
        ASSERT_TRUE(d.Click(ui::IDCANCEL));
    });
    D dialog;
    EXPECT_EQ(dialog.DoModal(), ui::IDCANCEL);
    EXPECT_EQ(dialog.parameters, 0);
    const auto help = platform::HelpRequests();
    ASSERT_EQ(help.size(), 1u);
    EXPECT_EQ(help[0].topic, "Standard_Program_Features/ExportExperimentToClipboard.htm");
    // Only the file name is looked for, so the book may carry a path in front.
    EXPECT_NE(help[0].book.find("Simulator.chm"), std::string::npos) << help[0].book;
}

}  // namespace
