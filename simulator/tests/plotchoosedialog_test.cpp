// The plot chooser on a model with plots: titles in the model's order, the
// chosen place as the result, -1 for no choice or a cancel.

#include <gtest/gtest.h>

#include "platform/ui/dialogimage.h"
#include "platform/ui/scriptedui.h"
#include "platform/ui/uidefs.h"
#include "simulator/dialogs/plotchoosedialog.h"
#include "simulator/model/model.h"
#include "simulator/model/modelexports.h"
#include "simulator/model/tables.h"
#include "simulator/plots/plottables.h"
#include "plottest.h"
#include "simulatortest.h"

namespace {

using D = CPlotChooseDialog;

class PlotChooseDialogTest : public simtest::EulerModelTest {
protected:
    // Set in the constructor because that runs before SetUp, so the base class's SetUp already
    // finds the value.
    PlotChooseDialogTest() { timed = false; }
    void SetUp() override
    {
        simtest::EulerModelTest::SetUp();
        for (const char* title : {"Speed", "Torque", "Angle"}) {
            // The index returned here is what GetGraphPlot takes; the dialog's result is a row in
            // its list instead, so the two must not be mixed up.
            const int plot = M().CreateGraphPlot();
            ASSERT_GE(plot, 0);
            GetGraphPlot(plot)->SetTitle(title);
        }
    }
    Model& M() { return *ModelFromIndex(model); }
};

TEST_F(PlotChooseDialogTest, ListsTheTitlesAndGivesThePlaceChosen)
{
    ui::ScriptedUi person;
    // The handler has to be registered before DoModal, which runs it. A failed ASSERT inside
    // leaves only the handler, not the test.
    person.OnModal("Choose Plot", [](ui::DialogDriver& d) {
        ASSERT_EQ(d.Count(D::kPlotListId), 3);
        EXPECT_EQ(d.ItemText(D::kPlotListId, 0), "Speed");
        EXPECT_EQ(d.ItemText(D::kPlotListId, 2), "Angle");
        EXPECT_EQ(d.Dialog().GetExStyle() & ui::WS_EX_TOPMOST, 0u);
        ASSERT_TRUE(d.Choose(D::kPlotListId, 1));
        // The picture and the check for cut texts need the open dialog, so they come before the
        // click on OK.
        EXPECT_TRUE(ui::SaveWindowPng(d.Dialog(), plottest::PictureDir() + "/plot_choose_dialog.png"));
        EXPECT_EQ(ui::CutListTexts(d.Dialog()), std::vector<std::string>{});
        ASSERT_TRUE(d.Click(ui::IDOK));
    });
    D dialog;
    dialog.SetModel(&M());
    ASSERT_EQ(dialog.DoModal(), ui::IDOK);
    EXPECT_EQ(dialog.GetSelectedPlot(), 1);
}

TEST_F(PlotChooseDialogTest, NoChoiceOrCancelGivesNone)
{
    ui::ScriptedUi person;
    // The two handlers share a title and are used up in the order given: this one for the first
    // dialog, the next for the cancelled one.
    person.OnModal("Choose Plot", [](ui::DialogDriver& d) { ASSERT_TRUE(d.Click(ui::IDOK)); });
    person.OnModal("Choose Plot", [](ui::DialogDriver& d) {
        ASSERT_TRUE(d.Choose(D::kPlotListId, 2));
        ASSERT_TRUE(d.Click(ui::IDCANCEL));
    });
    D nothing;
    nothing.SetModel(&M());
    ASSERT_EQ(nothing.DoModal(), ui::IDOK);
    // OK without a choice still returns IDOK, so a caller must check the place as well as the
    // dialog's result.
    EXPECT_EQ(nothing.GetSelectedPlot(), -1);
    D cancelled;
    cancelled.SetModel(&M());
    ASSERT_EQ(cancelled.DoModal(), ui::IDCANCEL);
    // Row 2 was chosen before the cancel, and that choice must not come through.
    EXPECT_EQ(cancelled.GetSelectedPlot(), -1);
    // Without a model the list is empty.
    person.OnModal("Choose Plot", [](ui::DialogDriver& d) { EXPECT_EQ(d.Count(D::kPlotListId), 0); });
    D empty;
    empty.DoModal();
    EXPECT_EQ(empty.GetSelectedPlot(), -1);
}

}  // namespace
