// The outermost controls of every dialog keep a margin to the window's
// edges: the zeros/poles editor's tab control once reached the right edge
// of its window while every other control kept off it.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/ui/dialog.h"
#include "simulator/dialogs/abcdeditor.h"
#include "simulator/dialogs/copyvariablesattributes.h"
#include "simulator/dialogs/exportexperimentdialog.h"
#include "simulator/dialogs/getnamedialog.h"
#include "simulator/dialogs/plotchoosedialog.h"
#include "simulator/dialogs/progresscanceldialog.h"
#include "simulator/dialogs/resampledialog.h"
#include "simulator/dialogs/transferfunctioneditor.h"
#include "simulator/dialogs/yesnotoalldialog.h"
#include "simulator/dialogs/zerospoleseditor.h"
#include "simulator/linearsystems/linearsystemexports.h"
#include "simulator/linearsystems/linearsystemmodel.h"
#include "simulator/model/modelexports.h"
#include "simulatortest.h"

namespace {

// Dialog units between the window's edge and the nearest control.
constexpr int kLeastMargin = 4;

// How far down a control reaches: a combo box by its closed height.
int Bottom(const ui::ControlDecl& d) { return d.kind == ui::ControlKind::ComboBox ? d.rect.top + 12 : d.rect.bottom; }

struct Case {
    const char* name;
    std::function<std::unique_ptr<ui::CDialog>(LinearSystemModel&)> make;
};

using DialogMarginsTest = simtest::LinearSystemModelTest;

TEST_F(DialogMarginsTest, OutermostControlsKeepOffTheWindowsEdges)
{
    const std::vector<Case> cases = {
        {"Zeros/Poles Editor", [](LinearSystemModel& m) { return std::make_unique<CZerosPolesEditorDialog>(m); }},
        {"Transfer Function Editor",
         [](LinearSystemModel& m) { return std::make_unique<CTransferFunctionEditorDialog>(m); }},
        {"ABCD Editor", [](LinearSystemModel& m) { return std::make_unique<CABCDEditorDialog>(m); }},
        {"Get Name", [](LinearSystemModel&) { return std::make_unique<CGetNameDialog>(); }},
        {"Question", [](LinearSystemModel&) { return std::make_unique<CYesNoToAllDialog>(); }},
        {"Copy Variables Attributes", [](LinearSystemModel&) { return std::make_unique<CCopyVariablesAttributes>(); }},
        {"Export Experiment", [](LinearSystemModel&) { return std::make_unique<CExportExperimentDialog>(); }},
        {"Plot Choose", [](LinearSystemModel&) { return std::make_unique<CPlotChooseDialog>(); }},
        {"Progress", [](LinearSystemModel&) { return std::make_unique<CProgressCancelDialog>(); }},
        {"Resample", [](LinearSystemModel&) { return std::make_unique<CResampleDialog>(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::unique_ptr<ui::CDialog> dialog = c.make(*LinearSystemModelFromIndex(model));
        ASSERT_TRUE(dialog->Create());
        // The window's size in pixels, and each control's place in them.
        const ui::Rect window = dialog->GetWindowRect();
        const int width = window.right - window.left, height = window.bottom - window.top;
        int controls = 0;
        for (const ui::ControlDecl& d : dialog->Declarations()) {
            if (!d.visible) continue;
            ++controls;
            // The control grown by the margin, in pixels, inside the window.
            const ui::Rect r = ui::CDialog::MapDialogRect({d.rect.left - kLeastMargin, d.rect.top - kLeastMargin,
                                                           d.rect.right + kLeastMargin, Bottom(d) + kLeastMargin});
            const std::string what = "control " + std::to_string(d.id) + " \"" + d.text + "\"";
            EXPECT_GE(r.left, 0) << what;
            EXPECT_GE(r.top, 0) << what;
            EXPECT_LE(r.right, width) << what << " of a window " << width << " wide";
            EXPECT_LE(r.bottom, height) << what << " of a window " << height << " high";
        }
        EXPECT_GT(controls, 0);
        dialog->DestroyWindow();
    }
}

}  // namespace
