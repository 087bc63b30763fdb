// The Variable Chooser driven as a person would, through the model's
// members: choosing a variable or a vector element, the filters and the
// interesting flag, the list limit, display units applied only on OK,
// sorting, favourites, copying, the modeless window refreshed by the model,
// and the axis page's "Choose" opening it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/clipboard.h"
#include "platform/profile.h"
#include "platform/ui/dialogimage.h"
#include "platform/ui/listctrl.h"
#include "platform/ui/scriptedui.h"
#include "platform/ui/treectrl.h"
#include "platform/ui/uidefs.h"
#include "simulator/dialogs/copyvariablesattributes.h"
#include "simulator/dialogs/modeldlg.h"
#include "simulator/model/libraryunits.h"
#include "simulator/model/model.h"
#include "simulator/model/modelcommandexports.h"
#include "simulator/model/modeleditor.h"
#include "simulator/model/tables.h"
#include "simulator/plots/axiscurvepage.h"
#include "simulator/plots/curve.h"
#include "simulator/plots/curvedata.h"
#include "simulator/plots/graphplot.h"
#include "simulator/plots/plotmanager.h"
#include "simulator/plots/plotpropertiessheet.h"
#include "simulator/plots/samplearray.h"
#include "simulator/plots/variabledata.h"
#include "simulator/plots/plottables.h"
#include "unitseditor/database/unitsdatabase.h"
#include "imagelisttest.h"
#include "plottest.h"
#include "simulatortest.h"

namespace {

using D = CModelDlg;

// The cast is not checked, so this and TreeOf may be used only on a driver of the variable
// chooser.
ui::CListCtrl& ListOf(ui::DialogDriver& d) { return *dynamic_cast<ui::CListCtrl*>(d.Control(D::kListId)); }
ui::CTreeCtrl& TreeOf(ui::DialogDriver& d) { return *dynamic_cast<ui::CTreeCtrl*>(d.Control(D::kTreeId)); }

// Reads the rows in the order shown, which lets the tests compare sorting and filtering with a
// plain list of names.
std::vector<std::string> Column(ui::DialogDriver& d, int column)
{
    std::vector<std::string> out;
    ui::CListCtrl& list = ListOf(d);
    for (int i = 0; i < list.GetItemCount(); ++i) out.push_back(list.GetItemText(i, column));
    return out;
}

// Gives -1 for a name not listed. Names are relative to the selected node: the same variable is
// "x" under node a and "a\x" under the root.
int RowNamed(ui::DialogDriver& d, const std::string& name)
{
    return ListOf(d).FindItem(name);
}

std::string SelectedNodeText(ui::DialogDriver& d)
{
    ui::CTreeCtrl& tree = TreeOf(d);
    return tree.GetItemText(tree.GetSelectedItem());
}

// The clipboard is closed again after each read, so the dialog under test can open it for its next
// copy.
std::string ClipboardText()
{
    std::string text;
    platform::OpenClipboard(nullptr);
    platform::GetClipboardData(platform::CF_TEXT, text);
    platform::CloseClipboard();
    return text;
}

// The members below are the storage of the registered variables, so a test can change a value
// behind the dialog's back and see whether the dialog reads it again.
class ModelDlgTest : public simtest::EulerModelTest {
protected:
    ModelDlgTest() { timed = false; }
    void SetUp() override
    {
        simtest::EulerModelTest::SetUp();
        // The chooser keeps its options in the profile, and tests here change them. Each test
        // therefore starts by writing all of them.
        for (const char* key : {"VarChooserDialogShowVars", "VarChooserDialogShowAliasVars",
                                "VarChooserDialogShowDepsAlgs", "VarChooserDialogShowStates"})
            platform::WriteProfileInt("DialogProps", key, 1);
        platform::WriteProfileInt("DialogProps", "VarChooserDialogExpandMatrices", 0);
        // These two settings belong to the shared units library, not to the model, so they are
        // saved here and put back in TearDown.
        savedSi = LibraryUnits().computeOnlyInSI;
        savedPrefixes = LibraryUnits().useNumericPrefixes;
        LibraryUnits().computeOnlyInSI = 1;
        LibraryUnits().useNumericPrefixes = 1;
        Model& m = M();
        m.AddVariable("a\\x", 'V', 0, 0, &x, "m", "position");
        // Value-initialised, so the fields not set below are zero. The vector has 3 rows and 1
        // column and lies on v.
        VariableStructure record{};
        record.name = const_cast<char*>("a\\v");
        record.kind = 'V';
        record.rows = 3;
        record.columns = 1;
        record.storage = v;
        m.AddVariableStructure(&record);
        m.AddVariable("b\\gain", 'P', 0, 0, &gain, "", "the gain");
        m.AddVariable("b\\pi", 'k', 0, 0, &pi, "", "");
        // The fourth argument, 1 here and 0 for the others, marks the variable as interesting.
        m.AddVariable("top", 'V', 0, 1, &top, "", "interesting");
        // A second name for the same cell: whatever is chosen as "c\y" resolves to x.
        m.AddAliasName("a\\x", "c\\y", 0);
    }
    void TearDown() override
    {
        LibraryUnits().computeOnlyInSI = savedSi;
        LibraryUnits().useNumericPrefixes = savedPrefixes;
        simtest::EulerModelTest::TearDown();
    }
    Model& M() { return *ModelFromIndex(model); }
    // Opens the chooser preset on the name; the handler acts in it.
    int Popup(const std::string& preset, ui::ScriptedUi::Handler handler, std::string& chosen, double*& cell,
              int& rows, int& columns)
    {
        // The script lives for this one call, so a handler that was not used cannot answer a
        // dialog of a later one.
        ui::ScriptedUi person;
        person.OnModal("Variable Chooser", std::move(handler));
        // Returns only after the handler has ended the dialog. The outputs are the caller's, so
        // the handler's effect is checked after the call.
        return M().PopupVariablesDialog(preset, chosen, &cell, &rows, &columns, 0);
    }
    // Initial values used by the checks; 2.54 metres is exactly 100 inches.
    double x = 2.54, v[3] = {1, 2, 3}, gain = 5, pi = 3.25, top = 7;
    int savedSi = 1, savedPrefixes = 1;
};

// First with a preset that already selects the row, then from the root, where a row has to be
// clicked.
TEST_F(ModelDlgTest, ChoosesTheVariableOfTheSelectedNodeByItsFullName)
{
    std::string chosen;
    double* cell = nullptr;
    int rows = -1, columns = -1;
    ASSERT_EQ(Popup("a\\x",
                    [&](ui::DialogDriver& d) {
                        // The preset splits into its node, selected in the tree, and its last
                        // part, selected in the list.
                        EXPECT_EQ(SelectedNodeText(d), "a");
                        // The chooser stays on top only when used to choose; the lasting variable
                        // window is checked for the opposite in a later test.
                        EXPECT_NE(d.Dialog().GetExStyle() & ui::WS_EX_TOPMOST, 0u);
                        ui::CListCtrl& list = ListOf(d);
                        const int row = RowNamed(d, "x");
                        ASSERT_GE(row, 0);
                        EXPECT_EQ(list.GetNextItem(-1, ui::LVNI_SELECTED), row);
                        EXPECT_EQ(list.GetItemText(row, D::kValueColumn), "2.54 {m}");
                        EXPECT_EQ(list.GetItemText(row, D::kQuantityColumn), "Position");
                        EXPECT_EQ(list.GetItemText(row, D::kUnitColumn), "metre");
                        EXPECT_EQ(list.GetItemText(row, D::kKindColumn), "Variable");
                        EXPECT_EQ(list.GetItemText(row, D::kArithColumn), "Real");
                        // Without expansion a vector takes one row, which shows its shape in place
                        // of a value.
                        EXPECT_EQ(list.GetItemText(RowNamed(d, "v"), D::kValueColumn), "Vector (3)");
                        // The unit box and the matrix button take turns: a scalar with a unit
                        // shows the first, a whole vector the second.
                        EXPECT_TRUE(d.Visible(D::kUnitId));
                        EXPECT_FALSE(d.Visible(D::kShowMatrixId));
                        // Leaves a picture of the dialog for people to look at; only the saving
                        // itself is checked.
                        EXPECT_TRUE(ui::SaveWindowPng(d.Dialog(), plottest::PictureDir() + "/variable_chooser.png"));
                        EXPECT_EQ(ui::CutListTexts(d.Dialog()), std::vector<std::string>{});
                        ASSERT_TRUE(d.Click(ui::IDOK));
                    },
                    chosen, cell, rows, columns),
              1);
    EXPECT_EQ(chosen, "a\\x");
    EXPECT_EQ(cell, &x);
    // A scalar reports 0 by 0, not 1 by 1. Both were started at -1, so the zeros were written by
    // the call.
    EXPECT_EQ(rows, 0);
    EXPECT_EQ(columns, 0);

    // From the root: relative names below it; the alias under its own node.
    ASSERT_EQ(Popup("",
                    [&](ui::DialogDriver& d) {
                        EXPECT_EQ(SelectedNodeText(d), "m");
                        const std::vector<std::string> names = Column(d, D::kNameColumn);
                        // The chooser's tree lists no parameters.
                        EXPECT_EQ(names, (std::vector<std::string>{"time", "top", "a\\x", "a\\v", "c\\y"}));
                        EXPECT_EQ(ListOf(d).GetItemText(4, D::kKindColumn), "Alias Variable");
                        // Rows count from 0: row 4 is the last of the five names, the alias.
                        ASSERT_TRUE(d.ClickListItem(D::kListId, 4));
                        ASSERT_TRUE(d.Click(ui::IDOK));
                    },
                    chosen, cell, rows, columns),
              1);
    // The alias is returned under the name that was chosen, while the cell is the one of the
    // variable behind it.
    EXPECT_EQ(chosen, "c\\y");
    EXPECT_EQ(cell, &x);
}

TEST_F(ModelDlgTest, VectorElementsWithAndWithoutExpansion)
{
    std::string chosen;
    double* cell = nullptr;
    int rows = 0, columns = 0;
    // Expansion off: node a, its first row; OK on the vector gives its shape.
    ASSERT_EQ(Popup("a\\v[2]",
                    [&](ui::DialogDriver& d) {
                        EXPECT_EQ(SelectedNodeText(d), "a");
                        EXPECT_EQ(ListOf(d).GetNextItem(-1, ui::LVNI_SELECTED), 0);
                        // The vector has to be clicked, since the row selected at the start is x.
                        ASSERT_TRUE(d.ClickListItem(D::kListId, RowNamed(d, "v")));
                        EXPECT_TRUE(d.Visible(D::kShowMatrixId));
                        EXPECT_FALSE(d.Visible(D::kUnitId));
                        ASSERT_TRUE(d.Click(ui::IDOK));
                    },
                    chosen, cell, rows, columns),
              1);
    EXPECT_EQ(chosen, "a\\v");
    // A row count above 0 tells the caller that it received a whole vector and not a single value.
    EXPECT_EQ(rows, 3);
    EXPECT_EQ(columns, 1);
    // The export refuses a whole vector with its message.
    {
        ui::ScriptedUi person;
        person.OnModal("Variable Chooser", [](ui::DialogDriver& d) {
            ASSERT_TRUE(d.ClickListItem(D::kListId, RowNamed(d, "v")));
            ASSERT_TRUE(d.Click(ui::IDOK));
        });
        // OK was clicked, yet the result is null: this export returns only a name and could not
        // pass on the shape.
        EXPECT_EQ(PopupVariablesDialog(model, "a\\v"), nullptr);
        EXPECT_EQ(person.MessageTexts(),
                  std::vector<std::string>{"Cannot select complete matrices or vectors here for now"});
    }
    // Expansion on: the element's row is selected and chosen.
    platform::WriteProfileInt("DialogProps", "VarChooserDialogExpandMatrices", 1);
    ASSERT_EQ(Popup("a\\v[2]",
                    [&](ui::DialogDriver& d) {
                        EXPECT_EQ(d.Checked(D::kExpandId), 1);
                        const int row = RowNamed(d, "v[2]");
                        ASSERT_GE(row, 0);
                        EXPECT_EQ(ListOf(d).GetNextItem(-1, ui::LVNI_SELECTED), row);
                        // Elements are numbered from 1 in names and from 0 in storage: "a\v[2]" is
                        // v[1], which holds 2 and lies at v + 1.
                        EXPECT_EQ(ListOf(d).GetItemText(row, D::kValueColumn), "2");
                        ASSERT_TRUE(d.Click(ui::IDOK));
                    },
                    chosen, cell, rows, columns),
              1);
    EXPECT_EQ(chosen, "a\\v[2]");
    EXPECT_EQ(cell, v + 1);
    // A single element counts as a scalar. The 3 left by the whole vector above has been
    // overwritten.
    EXPECT_EQ(rows, 0);
    // Through the export, as a front end calls it.
    ui::ScriptedUi person;
    person.OnModal("Variable Chooser", [](ui::DialogDriver& d) { ASSERT_TRUE(d.Click(ui::IDOK)); });
    const char* name = PopupVariablesDialog(model, "a\\v[3]");
    ASSERT_NE(name, nullptr);
    EXPECT_STREQ(name, "a\\v[3]");
}

TEST_F(ModelDlgTest, FiltersInterestingFlagAndTheListLimit)
{
    std::string chosen;
    double* cell = nullptr;
    int rows = 0, columns = 0;
    // The limit goes by the entries below the selected node: the root has five and shows none,
    // node a has two and shows both.
    M().maxVarsToShow = 3;
    Popup("",
          [&](ui::DialogDriver& d) {
              // Five entries below the root, more than three: the list stays empty.
              EXPECT_EQ(ListOf(d).GetItemCount(), 0);
              EXPECT_FALSE(d.Visible(D::kMatlabId));
              ASSERT_TRUE(d.SelectTreeItem(D::kTreeId, d.FindTreeItem(D::kTreeId, "m/a")));
              EXPECT_EQ(Column(d, D::kNameColumn), (std::vector<std::string>{"x", "v"}));
              ASSERT_TRUE(d.SelectTreeItem(D::kTreeId, d.FindTreeItem(D::kTreeId, "m")));
              EXPECT_EQ(ListOf(d).GetItemCount(), 0);
          },
          chosen, cell, rows, columns);
    // A limit of 0 means no limit; the root's five entries would be listed now.
    M().maxVarsToShow = 0;
    Popup("",
          [&](ui::DialogDriver& d) {
              // Switching off plain variables takes the alias away as well as a\x and a\v, so the
              // interesting one is left alone.
              ASSERT_TRUE(d.Check(D::kShowVariablesId, false));
              // The interesting plain variable shows whatever the filter.
              EXPECT_EQ(Column(d, D::kNameColumn), (std::vector<std::string>{"top"}));
              EXPECT_EQ(ListOf(d).GetItemText(0, D::kKindColumn), "Interesting Variable");
              ASSERT_TRUE(d.Check(D::kShowVariablesId, true));
              ASSERT_TRUE(d.Check(D::kShowAliasId, false));
              EXPECT_EQ(RowNamed(d, "c\\y"), -1);
              ASSERT_TRUE(d.Click(ui::IDCANCEL));
          },
          chosen, cell, rows, columns);
    // The options are kept in the profile.
    EXPECT_EQ(platform::GetProfileInt("DialogProps", "VarChooserDialogShowAliasVars", 1), 0);
}

TEST_F(ModelDlgTest, DisplayUnitsReachTheModelOnlyOnOk)
{
    std::string chosen;
    double* cell = nullptr;
    int rows = 0, columns = 0;
    // Shared by the cancelled and the confirmed pass, so both make the same choice and differ only
    // in the closing button.
    auto chooseInches = [](ui::DialogDriver& d) {
        ASSERT_TRUE(d.ClickListItem(D::kListId, RowNamed(d, "x")));
        ASSERT_TRUE(d.ChooseText(D::kUnitId, "in"));
        // All names of the variable convert, here and under the alias.
        EXPECT_EQ(ListOf(d).GetItemText(RowNamed(d, "x"), D::kValueColumn), "100 {in}");
        EXPECT_EQ(ListOf(d).GetItemText(RowNamed(d, "x"), D::kUnitColumn), "inch");
    };
    EXPECT_EQ(Popup("a\\x",
                    [&](ui::DialogDriver& d) {
                        chooseInches(d);
                        ASSERT_TRUE(d.Click(ui::IDCANCEL));
                    },
                    chosen, cell, rows, columns),
              0);
    int r = 0, c = 0;
    // The pointer is kept and read again after the second chooser, to show the same variable
    // before and after OK.
    const Variable* var = M().FindVariable("a\\x", r, c, 1);
    EXPECT_EQ(var->GetDisplayUnit(), nullptr);
    EXPECT_EQ(x, 2.54);
    // The kept tree remembers the unit chosen; the model does not.
    Popup("a\\x",
          [&](ui::DialogDriver& d) {
              // The tree outlives a cancelled dialog and carries the display unit with it, so the
              // second chooser opens in inches before anything is chosen.
              EXPECT_EQ(ListOf(d).GetItemText(RowNamed(d, "x"), D::kValueColumn), "100 {in}");
              chooseInches(d);
              ASSERT_TRUE(d.Click(ui::IDOK));
          },
          chosen, cell, rows, columns);
    ASSERT_NE(var->GetDisplayUnit(), nullptr);
    EXPECT_EQ(var->GetDisplayUnitName(), "inch");
    EXPECT_EQ(x, 2.54);  // the value itself is not written
}

TEST_F(ModelDlgTest, RecordedResultsFollowADisplayUnitChosenOnOk)
{
    PlotManager* manager = M().GetBoundPlotManager();
    ASSERT_NE(manager, nullptr);
    // One run of two samples, recorded in metres: 0.0254 and 0.0508, which are 1 and 2 inches.
    plottest::RecordRun(*manager, "time", "a\\x", {0, 1}, {0.0254, 0.0508});
    VariableData* recorded = manager->GetVariableDataList().Find("a\\x");
    ASSERT_NE(recorded, nullptr);
    std::string chosen;
    double* cell = nullptr;
    int rows = 0, columns = 0;
    Popup("a\\x",
          [](ui::DialogDriver& d) {
              ASSERT_TRUE(d.ChooseText(D::kUnitId, "in"));
              ASSERT_TRUE(d.Click(ui::IDOK));
          },
          chosen, cell, rows, columns);
    // Fetched after the OK, since the conversion is applied to the recorded data and not just to
    // how it is shown.
    const SampleArray* run = recorded->GetRun(0);
    ASSERT_NE(run, nullptr);
    EXPECT_NEAR(run->GetData()[0], 1.0, 1e-12);
    EXPECT_NEAR(run->GetData()[1], 2.0, 1e-12);
    int r = 0, c = 0;
    // The mark is taken back once the results are converted. Were it still set, the next OK would
    // convert them again.
    EXPECT_EQ(M().FindVariable("a\\x", r, c, 1)->displayUnitChanged, 0);
    // A second OK without a change leaves the results alone.
    Popup("a\\x", [](ui::DialogDriver& d) { ASSERT_TRUE(d.Click(ui::IDOK)); }, chosen, cell, rows, columns);
    // A second conversion would have given 2 / 0.0254, about 78.7.
    EXPECT_NEAR(recorded->GetRun(0)->GetData()[1], 2.0, 1e-12);
}

TEST_F(ModelDlgTest, SortsFavouritesAndCopies)
{
    std::string chosen;
    double* cell = nullptr;
    int rows = 0, columns = 0;
    // Outside the handler, which refers to it to answer menus and to script the inner dialog.
    ui::ScriptedUi person;
    person.OnModal("Variable Chooser", [&](ui::DialogDriver& d) {
        ASSERT_TRUE(d.SelectTreeItem(D::kTreeId, d.FindTreeItem(D::kTreeId, "m")));
        // Clicks on the name header go round three states: ascending, descending, and back to the
        // order in which the list was filled.
        ASSERT_TRUE(d.ClickHeader(D::kListId, D::kNameColumn));
        EXPECT_EQ(Column(d, D::kNameColumn),
                  (std::vector<std::string>{"a\\v", "a\\x", "c\\y", "time", "top"}));
        ASSERT_TRUE(d.ClickHeader(D::kListId, D::kNameColumn));
        EXPECT_EQ(Column(d, D::kNameColumn),
                  (std::vector<std::string>{"top", "time", "c\\y", "a\\x", "a\\v"}));
        // This click stands between the second and the third on the name header, so it also shows
        // that other columns do not move that cycle on.
        ASSERT_TRUE(d.ClickHeader(D::kListId, D::kValueColumn));  // other columns do nothing
        ASSERT_TRUE(d.ClickHeader(D::kListId, D::kNameColumn));
        EXPECT_EQ(Column(d, D::kNameColumn),
                  (std::vector<std::string>{"time", "top", "a\\x", "a\\v", "c\\y"}));

        // Copy Value and Copy With Unit from the row's menu.
        person.AnswerNextMenu(D::kCopyValueCmd);
        // The answer is queued before the click because the menu opens and ends within it; the
        // clipboard is ready when the call returns.
        ASSERT_TRUE(d.RightClickListItem(D::kListId, RowNamed(d, "a\\x")));
        EXPECT_EQ(ClipboardText(), "2.54");
        person.AnswerNextMenu(D::kCopyWithUnitCmd);
        ASSERT_TRUE(d.RightClickListItem(D::kListId, RowNamed(d, "a\\x")));
        EXPECT_EQ(ClipboardText(), "2.54 {m}");
        // Both right clicks opened the same menu. The empty string in the list below stands for
        // the separator.
        ASSERT_EQ(person.Menus().size(), 2u);
        EXPECT_EQ(person.Menus()[0],
                  (std::vector<std::string>{"&Add To Favorites", "Add To &Input Probes", "Add To &Output Probes", "",
                                            "&Copy Value", "Copy With &Unit", "Copy &Specified"}));
        // A whole vector is refused.
        x = 99;  // the value is read again before it is copied
        person.AnswerNextMenu(D::kCopyValueCmd);
        ASSERT_TRUE(d.RightClickListItem(D::kListId, RowNamed(d, "a\\v")));
        // The refused copy leaves the clipboard as it was, with the text of the copy before.
        EXPECT_EQ(ClipboardText(), "2.54 {m}");
        EXPECT_EQ(simtest::LastLogLine(), "Error: Cannot Copy: variable is vector or matrix and not expanded");
        person.AnswerNextMenu(D::kCopyValueCmd);
        ASSERT_TRUE(d.RightClickListItem(D::kListId, RowNamed(d, "a\\x")));
        // The list was filled when x was 2.54, so the 99 proves that the copy went to the cell and
        // not to the text of the row.
        EXPECT_EQ(ClipboardText(), "99");
        // Copy Specified: name, value with unit, description, kind; commas.
        person.OnModal("Copy Variables Attributes", [](ui::DialogDriver& a) {
            // The options are set one by one, off and on, so the text copied does not depend on
            // the state in which the dialog opens.
            for (int id : {CCopyVariablesAttributes::kQuantityId, CCopyVariablesAttributes::kUnitId,
                           CCopyVariablesAttributes::kArithmeticId})
                ASSERT_TRUE(a.Check(id, false));
            for (int id : {CCopyVariablesAttributes::kNameId, CCopyVariablesAttributes::kValueId,
                           CCopyVariablesAttributes::kShowUnitWithNameId, CCopyVariablesAttributes::kDescriptionId,
                           CCopyVariablesAttributes::kKindId})
                ASSERT_TRUE(a.Check(id, true));
            ASSERT_TRUE(a.Check(CCopyVariablesAttributes::kCommaId, true));
            ASSERT_TRUE(a.Click(ui::IDOK));
        });
        person.AnswerNextMenu(D::kCopySpecifiedCmd);
        ASSERT_TRUE(d.RightClickListItem(D::kListId, RowNamed(d, "a\\x")));
        // The columns keep the order of the list whatever the order of the ticks. Each separator
        // is a comma and a tab, and the unit stays within the value's column.
        EXPECT_EQ(ClipboardText(), "a\\x,\t99 {m},\tposition,\tVariable");

        // Add x to the favourites; the favourites tree appears and gives the
        // same name.
        person.AnswerNextMenu(D::kFavoritesCmd);
        ASSERT_TRUE(d.RightClickListItem(D::kListId, RowNamed(d, "a\\x")));
        // A lookup that finds nothing gives 0, so the next check proves that the tree has come
        // into being.
        const std::uintptr_t favourites = d.FindTreeItem(D::kTreeId, "favorites");
        ASSERT_NE(favourites, 0u);
        ASSERT_TRUE(d.SelectTreeItem(D::kTreeId, favourites));
        // Names in the favourites tree are full, since its entries may come from different nodes.
        EXPECT_EQ(Column(d, D::kNameColumn), std::vector<std::string>{"a\\x"});
        // The same command adds in the model's tree and deletes in the favourites tree; only the
        // menu text differs.
        person.AnswerNextMenu(D::kFavoritesCmd);
        ASSERT_TRUE(d.RightClickListItem(D::kListId, 0));
        EXPECT_EQ(person.Menus().back()[0], "&Delete From Favorites");
        EXPECT_EQ(ListOf(d).GetItemCount(), 0);
        ASSERT_TRUE(d.Click(ui::IDCANCEL));
    });
    M().PopupVariablesDialog("", chosen, &cell, &rows, &columns, 0);
    // The entry was added and deleted while the dialog was up. Cancelling does not bring it back.
    EXPECT_TRUE(M().GetFavorites().empty());
    EXPECT_TRUE(person.UnansweredCaptions().empty());
}

TEST_F(ModelDlgTest, ShowsAVectorInTheViewerOutsideChooseMode)
{
    // Success is an empty string; a refusal gives null, as the test on bad handles shows.
    ASSERT_STREQ(ShowHierarchyOnName(model, "a\\v"), "");
    // The window is not modal, so it is found through the model's handle and driven directly,
    // without a scripted handler.
    auto* dialog = dynamic_cast<CModelDlg*>(ui::CWnd::FromHandle(M().GetVariableWindow()->GetWindow()));
    ASSERT_NE(dialog, nullptr);
    ui::DialogDriver d(*dialog);
    ui::ScriptedUi person;
    // The viewer carries the last part of the name as its caption, "v" and not "a\v".
    person.OnModal("v", [](ui::DialogDriver& viewer) {
        // Read-only: the element fields cannot be typed into.
        EXPECT_EQ(viewer.Text(123), "1");
        // The third element's field: the first has the id 123 and the ids go up by 4 per row,
        // which gives 131.
        EXPECT_EQ(viewer.Text(123 + 4 * 2), "3");
        ASSERT_TRUE(viewer.Click(ui::IDOK));
    });
    // Outside choose mode a double click opens the viewer, and the call returns once the viewer
    // has been closed.
    ASSERT_TRUE(d.DoubleClickListItem(D::kListId, RowNamed(d, "v")));
    EXPECT_EQ(person.ModalCaptions(), std::vector<std::string>{"v"});
    EXPECT_TRUE(person.UnansweredCaptions().empty());
    M().CloseModelWindows();
}

TEST_F(ModelDlgTest, OpensOnAProbeTreeAndAddsToIt)
{
    // A parameter, which the model's own tree would not list. The probe tree shows it, so a probe
    // can be chosen where the plain list offers none.
    M().AddInputProbeByName("b\\gain");
    std::string chosen;
    double* cell = nullptr;
    int rows = 0, columns = 0;
    // The name of a tree works as a preset too and selects the root item of that tree.
    ASSERT_EQ(Popup("input probes",
                    [&](ui::DialogDriver& d) {
                        EXPECT_EQ(SelectedNodeText(d), "input probes");
                        EXPECT_EQ(Column(d, D::kNameColumn), std::vector<std::string>{"b\\gain"});
                        ASSERT_TRUE(d.ClickListItem(D::kListId, 0));
                        ASSERT_TRUE(d.Click(ui::IDOK));
                    },
                    chosen, cell, rows, columns),
              1);
    // The probe gives the variable's full name and its own cell, just as a choice from the model's
    // tree would.
    EXPECT_EQ(chosen, "b\\gain");
    EXPECT_EQ(cell, &gain);
}

TEST_F(ModelDlgTest, TreeAndListShowThePicturesOfTheirKinds)
{
    // One variable of each kind the list pictures by kind.
    double k[6] = {};
    const char kinds[] = "sSRrAD";
    for (int i = 0; i < 6; ++i) {
        // The names combine letter and position: s0, S1, R2, r3, A4 and D5. The number keeps s and
        // S, and R and r, apart even where case is ignored.
        const std::string name = std::string("k\\") + kinds[i] + std::to_string(i);
        M().AddVariable(name.c_str(), kinds[i], 0, 0, &k[i], "", "");
    }
    // The three calls put one entry into each of the other trees, so that all four are there to be
    // walked.
    M().AddFavoriteByName("a\\x");
    M().AddInputProbeByName("top");
    M().AddOutputProbeByName("a\\x");
    std::string chosen;
    double* cell = nullptr;
    int rows = 0, columns = 0;
    Popup("k\\s0",
          [&](ui::DialogDriver& d) {
              ui::CTreeCtrl& tree = TreeOf(d);
              EXPECT_TRUE(imagelisttest::HoldsBitmaps(tree.GetImageList(ui::TVSIL_NORMAL),
                                                      {137, 141, 244, 245, 246, 248, 247, 249}));
              // Model, favourites, input and output probes: a pair each,
              // on every item of their trees.
              int pair = 0;
              // Goes over the root items, and pair moves on by two at each: the trees have
              // pictures 0 and 1, 2 and 3, 4 and 5, 6 and 7, the second being the one for a
              // selected item.
              for (ui::HTREEITEM top = tree.GetRootItem(); top; top = tree.GetNextSiblingItem(top), pair += 2) {
                  std::vector<ui::HTREEITEM> items{top};
                  // The vector grows while it is walked, which gathers all levels below the root.
                  // An index is used because push_back may move the elements.
                  for (std::size_t i = 0; i < items.size(); ++i)
                      for (ui::HTREEITEM c = tree.GetChildItem(items[i]); c; c = tree.GetNextSiblingItem(c))
                          items.push_back(c);
                  for (ui::HTREEITEM item : items) {
                      int image = -1, selected = -1;
                      ASSERT_TRUE(tree.GetItemImage(item, image, selected));
                      EXPECT_EQ(image, pair) << tree.GetItemText(item);
                      EXPECT_EQ(selected, pair + 1) << tree.GetItemText(item);
                  }
              }
              // Four trees were walked. If one were missing, the loop would end early without a
              // failure of its own.
              EXPECT_EQ(pair, 8);

              ui::CListCtrl& list = ListOf(d);
              EXPECT_TRUE(imagelisttest::HoldsBitmaps(list.GetImageList(ui::LVSIL_SMALL), {140}));
              const struct {
                  const char* name;
                  // Kinds s and D share picture 1; the other four have one each.
                  int image;
              } expected[] = {{"s0", 1}, {"S1", 2}, {"R2", 3}, {"r3", 4}, {"A4", 5}, {"D5", 1}};
              for (const auto& e : expected) {
                  // Names are relative to node k, which the preset "k\s0" selected.
                  const int row = RowNamed(d, e.name);
                  ASSERT_GE(row, 0) << e.name;
                  EXPECT_EQ(list.GetItemImage(row), e.image) << e.name;
              }
              EXPECT_TRUE(ui::SaveWindowPng(d.Dialog(), plottest::PictureDir() + "/variable_chooser_kinds.png"));
              EXPECT_EQ(ui::CutListTexts(d.Dialog()), std::vector<std::string>{});
              // Variables and aliases below the model.
              ASSERT_TRUE(d.SelectTreeItem(D::kTreeId, tree.GetRootItem()));
              // Both rows are the same cell, but the picture goes by the kind of name: 0 for the
              // variable and 7 for its alias.
              EXPECT_EQ(list.GetItemImage(RowNamed(d, "a\\x")), 0);
              EXPECT_EQ(list.GetItemImage(RowNamed(d, "c\\y")), 7);
              ASSERT_TRUE(d.Click(ui::IDCANCEL));
          },
          chosen, cell, rows, columns);
}

TEST_F(ModelDlgTest, VariableWindowIsRefreshedByTheModelAndClosedWithIt)
{
    ASSERT_STREQ(ShowHierarchyOnName(model, "a\\x"), "");
    ModelEditor* editor = M().GetVariableWindow();
    ASSERT_NE(editor, nullptr);
    auto* dialog = dynamic_cast<CModelDlg*>(ui::CWnd::FromHandle(editor->GetWindow()));
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->GetExStyle() & ui::WS_EX_TOPMOST, 0u);
    ui::DialogDriver d(*dialog);
    const int row = RowNamed(d, "x");
    // Written straight to the cell, which the window does not notice until RefreshEditors is
    // called.
    x = 0.005;
    M().RefreshEditors(1);
    // With numeric prefixes on, 0.005 m is shown as 5 mm. The row number taken before stays valid,
    // since a refresh renews the values and not the list.
    EXPECT_EQ(ListOf(d).GetItemText(row, D::kValueColumn), "5 {mm}");
    // A second window replaces the first; the front end's keys reach it.
    ASSERT_STREQ(ShowHierarchy(model), "");
    // Fetched anew: the first window has been replaced, so editor, dialog and d must not be used
    // from here on.
    ModelEditor* second = M().GetVariableWindow();
    ASSERT_NE(second, nullptr);
    const platform::HWND window = second->GetWindow();
    // A message is taken only if both the model and the window match: a window of 0 and an unknown
    // model are refused below.
    EXPECT_EQ(ModelCheckForDialogMessage(model, window, 0x100, 13, 0, 0, 0, 0), 1);
    EXPECT_EQ(ModelCheckForDialogMessage(model, 0, 0x100, 13, 0, 0, 0, 0), 0);
    EXPECT_EQ(ModelCheckForDialogMessage(-1, window, 0x100, 13, 0, 0, 0, 0), 0);
    // OK hides it: no longer offered messages.
    auto* shown = dynamic_cast<CModelDlg*>(ui::CWnd::FromHandle(window));
    ui::DialogDriver d2(*shown);
    ASSERT_TRUE(d2.Click(ui::IDOK));
    // The handle is the same as before; what has changed is that the window is hidden.
    EXPECT_EQ(ModelCheckForDialogMessage(model, window, 0x100, 13, 0, 0, 0, 0), 0);
    // Hiding left the window in place. This call destroys it and the tree it showed, as the three
    // checks below confirm.
    M().CloseModelWindows();
    EXPECT_EQ(M().GetVariableWindow(), nullptr);
    EXPECT_EQ(M().GetVariableTree(), nullptr);
    EXPECT_FALSE(platform::IsWindow(window));
}

TEST_F(ModelDlgTest, RefusedWhileAnotherThreadHoldsTheModelAndForBadHandles)
{
    // Bad handles give null before the name is looked at, so even a null name does no harm with
    // them.
    EXPECT_EQ(PopupVariablesDialog(-1, "x"), nullptr);
    EXPECT_EQ(PopupVariablesDialog(999, nullptr), nullptr);
    EXPECT_EQ(ShowHierarchy(-1), nullptr);
    EXPECT_EQ(ShowHierarchyOnName(999, "a"), nullptr);
    ui::ScriptedUi person;
    simtest::WhileAnotherThreadHoldsTheLock([&] { EXPECT_EQ(ShowHierarchy(model), nullptr); });
    EXPECT_EQ(simtest::LastLogLine(), "Error: Simulation Still running: Stop simulation first.");
    EXPECT_TRUE(person.ModalCaptions().empty());
    // The refusal leaves no window behind, neither shown nor registered with the model.
    EXPECT_EQ(M().GetVariableWindow(), nullptr);
}

TEST_F(ModelDlgTest, TheAxisPagesChooseButtonOpensTheChooser)
{
    const int plotIndex = M().CreateGraphPlot();
    GraphPlot* plot = dynamic_cast<GraphPlot*>(GetGraphPlot(plotIndex));
    ASSERT_NE(plot, nullptr);
    const int id = plot->AddCurve();
    plot->SetXVariable(id, "time", nullptr);
    // The curve starts on the variable "top", which lies directly below the root; this decides
    // what the chooser is preset on.
    plot->SetYVariable(id, "top", &top);
    CPlotPropertiesSheet sheet;
    // The sheet gets its plot and model before DoModal, so the pages have them when the handler
    // runs.
    sheet.SetPlot(plot, model);
    ui::ScriptedUi person;
    person.OnModal("Plot Properties", [&](ui::DialogDriver& d) {
        ASSERT_EQ(d.PageTitles()[2], "Y-Axis");
        ASSERT_TRUE(d.SelectPage(2));
        // Scripted within the sheet's handler: the click on Choose runs this chooser to its end,
        // and the field is read right after it.
        person.OnModal("Variable Chooser", [](ui::DialogDriver& c) {
            // Preset on the curve's variable.
            EXPECT_EQ(SelectedNodeText(c), "m");
            ASSERT_TRUE(c.SelectTreeItem(D::kTreeId, c.FindTreeItem(D::kTreeId, "m/a")));
            ASSERT_TRUE(c.ClickListItem(D::kListId, RowNamed(c, "x")));
            ASSERT_TRUE(c.Click(ui::IDOK));
        });
        ASSERT_TRUE(d.Click(CAxisCurvePage::kChooseId));
        EXPECT_EQ(d.Text(CAxisCurvePage::kVariableId), "a\\x");
        // Cancel changes nothing.
        person.OnModal("Variable Chooser", [](ui::DialogDriver& c) { ASSERT_TRUE(c.Click(ui::IDCANCEL)); });
        ASSERT_TRUE(d.Click(CAxisCurvePage::kChooseId));
        EXPECT_EQ(d.Text(CAxisCurvePage::kVariableId), "a\\x");
        // The page has so far changed only its own field; the curve is read after the sheet has
        // closed with OK.
        ASSERT_TRUE(d.Click(ui::IDOK));
    });
    ASSERT_EQ(sheet.DoModal(), ui::IDOK);
    std::string name;
    // Checks the curve itself, which must now take its Y data from a\x and no longer from top.
    plot->GetCurves()[0]->GetYData()->GetVariableName(name);
    EXPECT_EQ(name, "a\\x");
    EXPECT_TRUE(person.UnansweredCaptions().empty());
}

}  // namespace
