// The parameter and initial-value editor driven as a person would: values
// typed with SI prefixes and in display units, Enter moving down the list,
// refused numbers that keep the dialog open, booleans, integers and texts
// written back, constants only viewed, vectors in the matrix editor, the
// modeless editor kept by the model, Import, and the exports.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include "platform/profile.h"
#include "platform/texttable.h"
#include "platform/ui/dialogimage.h"
#include "platform/ui/listctrl.h"
#include "platform/ui/scriptedui.h"
#include "platform/ui/treectrl.h"
#include "platform/ui/uidefs.h"
#include "simulator/dialogs/matrixeditor.h"
#include "simulator/dialogs/parinitsdlg.h"
#include "simulator/experiment/experimentfile.h"
#include "simulator/model/libraryunits.h"
#include "simulator/model/model.h"
#include "simulator/model/modelcommandexports.h"
#include "simulator/model/modeleditor.h"
#include "simulator/model/tables.h"
#include "unitseditor/database/unitsdatabase.h"
#include "imagelisttest.h"
#include "plottest.h"
#include "simulatortest.h"

namespace {

using D = CParInitsDlg;

// Returns the list control of one tab of the open editor. The cast result is dereferenced
// unchecked, so the control must exist and be a list. The reference belongs to the dialog and must
// not outlive it.
ui::CListCtrl& ListOf(ui::DialogDriver& d, int tab)
{
    // The position in this array is the tab number used throughout the tests: 0 parameters, 1
    // initial values, 2 constants. There is no range check, so any other number reads past the
    // end.
    const int ids[] = {D::kParametersListId, D::kInitialValuesListId, D::kConstantsListId};
    return *dynamic_cast<ui::CListCtrl*>(d.Control(ids[tab]));
}

// Rows are found by the name within the submodel, such as "gain" for b\gain, so the right submodel
// must be showing in the tree first. Tests that go on to use the row number check that it is not
// negative.
int RowNamed(ui::DialogDriver& d, int tab, const std::string& name) { return ListOf(d, tab).FindItem(name); }

// Gives the value as the list displays it, with prefix and unit where there is one, for example
// "4.7 {km}". This is the editor's own copy, which can differ from the model's cell until OK or
// Apply.
std::string ValueOf(ui::DialogDriver& d, int tab, const std::string& name)
{
    return ListOf(d, tab).GetItemText(RowNamed(d, tab, name), D::kValueColumn);
}

// Starting from -1 makes the search include row 0. The result is the first selected row, or -1
// when nothing is selected.
int Selected(ui::DialogDriver& d, int tab) { return ListOf(d, tab).GetNextItem(-1, ui::LVNI_SELECTED); }

// The model's variables are registered with pointers to this fixture's own members. A test can
// therefore read gain, len and the rest directly to see what the dialog has written and when, and
// can set them to play the part of a running model.
class ParInitsDlgTest : public simtest::EulerModelTest {
protected:
    // Set in the constructor because it must hold before the base class's SetUp runs.
    ParInitsDlgTest() { timed = false; }
    void SetUp() override
    {
        simtest::EulerModelTest::SetUp();
        // The tests expect a matrix to take one row, such as "mat" showing "Matrix (16x8)", so the
        // stored setting is fixed here instead of depending on an earlier run.
        platform::WriteProfileInt("DialogProps", "ParInitsDialogExpandMatrices", 0);
        // The unit settings are shared by the whole process. They are saved before being changed
        // so that TearDown can put them back for the tests that follow. The expected texts depend
        // on both: without prefixes 4700 m would not show as "4.7 {km}".
        savedSi = LibraryUnits().computeOnlyInSI;
        savedPrefixes = LibraryUnits().useNumericPrefixes;
        LibraryUnits().computeOnlyInSI = 1;
        LibraryUnits().useNumericPrefixes = 1;
        Model& m = M();
        m.AddVariable("b\\gain", 'P', 0, 0, &gain, "m", "a length");
        m.AddVariable("b\\len", 'P', 0, 0, &len, "m", "");
        m.AddVariable("b\\n", 'P', 1, 0, &n, "", "");
        m.AddVariable("b\\on", 'P', 2, 0, &on, "", "");
        // A text parameter is a double holding a handle to a stored text, not the text itself.
        // StoreText gives the handle and LookupText turns it back into characters.
        file = platform::StoreText("data.txt");
        m.AddVariable("b\\file", 'P', 3, 0, &file, "", "");
        m.AddVariable("x0", 'I', 0, 0, &x0, "", "");
        m.AddVariable("y0", 'I', 0, 0, &y0, "", "");
        m.AddVariable("z0", 'I', 0, 0, &z0, "", "");
        m.AddVariable("b\\k", 'k', 0, 0, &k, "", "");
        Declare("b\\vec", 'P', vec, 20, 1);
        Declare("b\\mat", 'P', mat, 16, 8);
        // The alias gives the cell of b\gain a second name in another submodel, so the editor has
        // two rows for one value. The alias test depends on this.
        m.AddAliasName("b\\gain", "c\\g", 0);
    }
    void TearDown() override
    {
        // Undoes the two settings changed in SetUp; a test that left them altered would change the
        // texts later tests see.
        LibraryUnits().computeOnlyInSI = savedSi;
        LibraryUnits().useNumericPrefixes = savedPrefixes;
        simtest::EulerModelTest::TearDown();
        // Releases whichever text the cell refers to now. After a test that edits the text this is
        // the new one and not "data.txt".
        platform::ReleaseText(file);
    }
    // Registers an array as one variable of rows by columns. The array must hold at least rows *
    // columns doubles: 20 x 1 for vec and 16 x 8 = 128 for mat. The record starts zeroed, so the
    // fields not set here are zero.
    void Declare(const char* name, char kind, double* cells, int rows, int columns)
    {
        VariableStructure record{};
        record.name = const_cast<char*>(name);
        record.kind = kind;
        record.rows = rows;
        record.columns = columns;
        record.storage = cells;
        M().AddVariableStructure(&record);
    }
    // Looks the model up from its handle at each call, so no test keeps a reference of its own
    // across the dialog calls.
    Model& M() { return *ModelFromIndex(model); }
    // The modal editor in choose mode on the preset; 1 on OK.
    int Choose(const std::string& preset, ui::ScriptedUi::Handler handler, std::string* chosen = nullptr)
    {
        // This object lives only inside the helper. A test that must queue answers or read
        // messages from within its handler makes its own ScriptedUi instead of calling Choose.
        ui::ScriptedUi person;
        // The handler has to be registered before the dialog is opened, because the call below
        // does not return until the modal dialog has ended.
        person.OnModal("Parameter/Initial Values Editor", std::move(handler));
        std::string name;
        double* cell = nullptr;
        int rows = 0, columns = 0;
        const int result = M().ChooseParsInitsOnName(preset, name, &cell, &rows, &columns);
        if (chosen) *chosen = name;
        return result;
    }
    // These are the values each test starts from, since the test framework builds a new fixture
    // for every test. Many expected texts, such as "5" for gain, come straight from here.
    double gain = 5, len = 1, n = 3, on = 1, file = 0, x0 = 1.5, y0 = 2, z0 = 3, k = 3.25;
    double vec[20] = {}, mat[128] = {};
    int savedSi = 1, savedPrefixes = 1;
};

// Follows one value through its three places: the edit field, the list row and the model's cell.
// Enter moves it from field to row, and OK from row to cell. The k multiplies by 1000, so 4.7k in
// metres is listed as "4.7 {km}" and written as 4700.
TEST_F(ParInitsDlgTest, PrefixedValueIsStoredOnEnterAndWrittenOnOk)
{
    std::string chosen;
    ASSERT_EQ(Choose("b\\gain",
                     [&](ui::DialogDriver& d) {
                         // The modal editor has no Apply button and stays on top. The modeless one
                         // is the opposite in both, as its own test checks.
                         EXPECT_FALSE(d.Visible(D::kApplyId));
                         EXPECT_NE(d.Dialog().GetExStyle() & ui::WS_EX_TOPMOST, 0u);
                         const int row = RowNamed(d, 0, "gain");
                         ASSERT_GE(row, 0);
                         EXPECT_EQ(Selected(d, 0), row);
                         EXPECT_TRUE(d.Visible(D::kRealId));
                         EXPECT_EQ(d.Text(D::kRealId), "5");
                         // The blanks around the number are deliberate: they must be accepted, and
                         // the field later reads "4.7k" without them.
                         ASSERT_TRUE(d.SetText(D::kRealId, " 4.7k "));
                         ASSERT_TRUE(d.PressEnter());
                         EXPECT_EQ(ValueOf(d, 0, "gain"), "4.7 {km}");
                         EXPECT_EQ(Selected(d, 0), row + 1);
                         EXPECT_EQ(gain, 5.0);  // not before OK
                         // Going back to the row fills the field from the edited copy. The prefix
                         // stays with the number there, while the unit has its own control.
                         ASSERT_TRUE(d.ClickListItem(D::kParametersListId, row));
                         EXPECT_EQ(d.Text(D::kRealId), "4.7k");
                         EXPECT_TRUE(ui::SaveWindowPng(d.Dialog(), plottest::PictureDir() + "/parinits_dialog.png"));
                         EXPECT_EQ(ui::CutListTexts(d.Dialog()), std::vector<std::string>{});
                         ASSERT_TRUE(d.Click(ui::IDOK));
                     },
                     &chosen),
              1);
    EXPECT_EQ(gain, 4700.0);
    EXPECT_EQ(chosen, "b\\gain");
    // The changed flag is raised by an OK that wrote something; the test of refused numbers ends
    // with Cancel and expects 0.
    EXPECT_EQ(M().GetExperimentChanged(), 1);
}

TEST_F(ParInitsDlgTest, TreeAndListsShowTheChoosersPicturesAndTheirKinds)
{
    Choose("", [&](ui::DialogDriver& d) {
        auto& tree = *dynamic_cast<ui::CTreeCtrl*>(d.Control(D::kTreeId));
        // The tree shares the variable chooser's pictures and shows its
        // first pair on every submodel.
        EXPECT_TRUE(imagelisttest::HoldsBitmaps(tree.GetImageList(ui::TVSIL_NORMAL),
                                                {137, 141, 244, 245, 246, 248, 247, 249}));
        // A walk over the whole tree, level by level: the vector is both the result and the queue
        // of nodes whose children are still to be added.
        std::vector<ui::HTREEITEM> items{tree.GetRootItem()};
        // The loop uses an index because push_back may move the vector's storage, which would
        // invalidate an iterator. The size is read again each time, so nodes added on the way are
        // visited too.
        for (std::size_t i = 0; i < items.size(); ++i)
            for (ui::HTREEITEM c = tree.GetChildItem(items[i]); c; c = tree.GetNextSiblingItem(c)) items.push_back(c);
        EXPECT_GT(items.size(), 1u);
        for (ui::HTREEITEM item : items) {
            // Both start at -1, so a call that left them unset would fail the checks for 0 and 1.
            int image = -1, selected = -1;
            ASSERT_TRUE(tree.GetItemImage(item, image, selected));
            EXPECT_EQ(image, 0) << tree.GetItemText(item);
            EXPECT_EQ(selected, 1) << tree.GetItemText(item);
        }
        // Parameter rows show the parameter picture, initial values and
        // constants the other one.
        for (int tab = 0; tab < 3; ++tab) {
            ui::CListCtrl& list = ListOf(d, tab);
            EXPECT_TRUE(imagelisttest::HoldsBitmaps(list.GetImageList(ui::LVSIL_SMALL), {142})) << tab;
            // An empty list would let the row loop below pass without checking anything.
            EXPECT_GT(list.GetItemCount(), 0) << tab;
            for (int row = 0; row < list.GetItemCount(); ++row)
                EXPECT_EQ(list.GetItemImage(row), tab == 0 ? 0 : 1) << tab << " " << list.GetItemText(row, 0);
        }
        // The handler has to end the dialog itself, or the modal call in Choose would not come
        // back.
        ASSERT_TRUE(d.Click(ui::IDCANCEL));
    });
}

// A refused number must stop both ways of accepting it, OK and Enter. Nothing may reach the model,
// even the valid 6 that was stored in the list before Cancel.
TEST_F(ParInitsDlgTest, RefusedNumbersShowTheirMessageAndKeepTheDialog)
{
    ui::ScriptedUi person;
    person.OnModal("Parameter/Initial Values Editor", [&](ui::DialogDriver& d) {
        // Four ways to be refused: text left after the number, a letter that is not a known
        // prefix, a number beyond the range of a double (about 1.8e308), and a word that some
        // number parsers accept but that is not a finite value.
        for (const char* bad : {"4.7q3", "4.7q", "1e400", "nan"}) {
            // Cleared on every round, so the comparison below proves that this one click gave
            // exactly one message.
            person.ClearMessages();
            ASSERT_TRUE(d.SetText(D::kRealId, bad));
            ASSERT_TRUE(d.Click(ui::IDOK));
            EXPECT_FALSE(d.Dialog().HasEnded()) << bad;
            EXPECT_EQ(person.MessageTexts(), std::vector<std::string>{"Invalid Scientific Number"}) << bad;
            // Enter does not move on either.
            const int row = Selected(d, 0);
            ASSERT_TRUE(d.PressEnter());
            EXPECT_EQ(Selected(d, 0), row);
        }
        // The integer field has the framework's message.
        ASSERT_TRUE(d.SetText(D::kRealId, "6"));
        // Selecting another row stores the field of the row being left, just as Enter does, which
        // is why gain reads "6 {m}" on the next line.
        ASSERT_TRUE(d.ClickListItem(D::kParametersListId, RowNamed(d, 0, "n")));
        EXPECT_EQ(ValueOf(d, 0, "gain"), "6 {m}");
        EXPECT_TRUE(d.Visible(D::kIntegerId));
        person.ClearMessages();
        ASSERT_TRUE(d.SetText(D::kIntegerId, "7.5"));
        ASSERT_TRUE(d.Click(ui::IDOK));
        EXPECT_EQ(person.MessageTexts(), std::vector<std::string>{"Please enter an integer."});
        ASSERT_TRUE(d.Click(ui::IDCANCEL));
    });
    std::string name;
    double* cell = nullptr;
    int rows = 0, columns = 0;
    // The result is 0 for Cancel and 1 for OK. The handler above runs inside this call, so the
    // checks of the cells below see the state after the dialog has closed.
    EXPECT_EQ(M().ChooseParsInitsOnName("b\\gain", name, &cell, &rows, &columns), 0);
    EXPECT_EQ(gain, 5.0);
    EXPECT_EQ(n, 3.0);
    EXPECT_EQ(M().GetExperimentChanged(), 0);
}

// The rows are x0, y0 and z0. Editing starts at row 1, so one Enter moves to row 2 and the next
// has nowhere to go: it must still store the 30 but leave the selection on row 2 and not wrap
// round to x0.
TEST_F(ParInitsDlgTest, EnterWalksTheInitialValuesAndStopsAtTheLast)
{
    Choose("", [](ui::DialogDriver& d) {
        ASSERT_TRUE(d.Choose(D::kTabId, D::InitialValuesTab));
        EXPECT_TRUE(d.Visible(D::kInitialValuesListId));
        EXPECT_FALSE(d.Visible(D::kParametersListId));
        ASSERT_EQ(ListOf(d, 1).GetItemCount(), 3);
        ASSERT_TRUE(d.ClickListItem(D::kInitialValuesListId, 1));
        // Here m is the prefix milli and not metres, as y0 has no unit: 20m is written as 0.02.
        ASSERT_TRUE(d.SetText(D::kRealId, "20m"));
        ASSERT_TRUE(d.PressEnter());
        EXPECT_EQ(Selected(d, 1), 2);
        ASSERT_TRUE(d.SetText(D::kRealId, "30"));
        ASSERT_TRUE(d.PressEnter());
        EXPECT_EQ(Selected(d, 1), 2);
        EXPECT_EQ(ValueOf(d, 1, "z0"), "30");
        ASSERT_TRUE(d.Click(ui::IDOK));
    });
    EXPECT_EQ(y0, 0.02);
    EXPECT_EQ(z0, 30.0);
    EXPECT_EQ(x0, 1.5);
}

// Visits one row of each value type in a single dialog. Most edits are stored by selecting the
// next row, so the check of a value often comes after the click on the row that follows it.
TEST_F(ParInitsDlgTest, DisplayUnitTypesBooleansIntegersAndTexts)
{
    Choose("b\\len", [](ui::DialogDriver& d) {
        // Feet: the model keeps metres.
        ASSERT_TRUE(d.ChooseText(D::kUnitId, "ft"));
        // One metre divided by 0.3048 is 3.280839895013 feet. Choosing a unit converts the number
        // shown and leaves the length itself unchanged.
        EXPECT_EQ(d.Text(D::kRealId), "3.280839895013");
        ASSERT_TRUE(d.SetText(D::kRealId, "10"));
        ASSERT_TRUE(d.PressEnter());
        EXPECT_EQ(ValueOf(d, 0, "len"), "10 {ft}");
        // The unit is chosen by its symbol, ft, but the column and the model use its name, foot.
        EXPECT_EQ(ListOf(d, 0).GetItemText(RowNamed(d, 0, "len"), D::kUnitColumn), "foot");
        // A boolean set to False.
        ASSERT_TRUE(d.ClickListItem(D::kParametersListId, RowNamed(d, 0, "on")));
        EXPECT_EQ(d.Checked(D::kTrueId), 1);
        ASSERT_TRUE(d.Check(D::kFalseId));
        ASSERT_TRUE(d.ClickListItem(D::kParametersListId, RowNamed(d, 0, "n")));
        EXPECT_EQ(ValueOf(d, 0, "on"), "False");
        // An integer by its spin and by typing.
        EXPECT_EQ(d.Text(D::kIntegerId), "3");
        ASSERT_TRUE(d.Spin(D::kIntegerSpinId, 1));
        // The spin button stores its step at once: 3 becomes 4 in the list without leaving the
        // row.
        EXPECT_EQ(ValueOf(d, 0, "n"), "4");
        ASSERT_TRUE(d.SetText(D::kIntegerId, "-12"));
        // A text.
        ASSERT_TRUE(d.ClickListItem(D::kParametersListId, RowNamed(d, 0, "file")));
        EXPECT_EQ(ValueOf(d, 0, "n"), "-12");
        EXPECT_TRUE(d.Visible(D::kBrowseId));
        EXPECT_FALSE(d.Visible(D::kMatlabReadId));
        EXPECT_EQ(d.Text(D::kStringId), "data.txt");
        // This text is still in the field when OK is clicked, so OK has to store the current field
        // before it writes the values back.
        ASSERT_TRUE(d.SetText(D::kStringId, "other.dat"));
        ASSERT_TRUE(d.Click(ui::IDOK));
    });
    // 10 ft is 10 * 0.3048 = 3.048 m. The conversion can round in the last digits, hence the
    // tolerance.
    EXPECT_NEAR(len, 3.048, 1e-12);
    EXPECT_EQ(on, 0.0);
    EXPECT_EQ(n, -12.0);
    EXPECT_STREQ(platform::LookupText(file), "other.dat");
    int r = 0, c = 0;
    // The chosen unit is kept with the model's parameter although the value is in metres, so it
    // outlives the dialog.
    EXPECT_EQ(M().FindParameter("b\\len", r, c, 1)->GetDisplayUnitName(), "foot");
}

TEST_F(ParInitsDlgTest, SpinStepsTheRealValueAndBrowsePicksAFile)
{
    ui::ScriptedUi person;
    person.OnModal("Parameter/Initial Values Editor", [&](ui::DialogDriver& d) {
        // One unit of the leading digit of a one-digit number: 5 up is 6.
        ASSERT_TRUE(d.Spin(D::kRealSpinId, 1));
        EXPECT_EQ(d.Text(D::kRealId), "6");
        EXPECT_EQ(ValueOf(d, 0, "gain"), "6 {m}");
        EXPECT_EQ(d.Selection(D::kRealSpinId), 10);  // back at rest
        ASSERT_TRUE(d.ClickListItem(D::kParametersListId, RowNamed(d, 0, "file")));
        // The answer must be queued before the click, because the file dialog opens and is
        // answered inside Click.
        person.AnswerNextFile({"/data/run/input.dat"});
        ASSERT_TRUE(d.Click(D::kBrowseId));
        EXPECT_EQ(d.Text(D::kStringId), "/data/run/input.dat");
        ASSERT_TRUE(d.Click(ui::IDOK));
    });
    std::string name;
    double* cell = nullptr;
    int rows = 0, columns = 0;
    ASSERT_EQ(M().ChooseParsInitsOnName("b\\gain", name, &cell, &rows, &columns), 1);
    EXPECT_EQ(gain, 6.0);
    EXPECT_STREQ(platform::LookupText(file), "/data/run/input.dat");
    // Exactly one file dialog was shown, and it was one for opening a file, not for saving.
    ASSERT_EQ(person.FileRequests().size(), 1u);
    EXPECT_EQ(person.FileRequests()[0].filters.size(), 3u);
    EXPECT_TRUE(person.FileRequests()[0].open);
}

// One cell has two rows here, b\gain still showing 5 and c\g changed to 8. On OK the untouched row
// must not overwrite the edited one, whichever of them is written last.
TEST_F(ParInitsDlgTest, AValueTypedUnderAnAliasIsTheOneWritten)
{
    Choose("c\\g", [](ui::DialogDriver& d) {
        const int row = RowNamed(d, 0, "g");
        ASSERT_GE(row, 0);
        EXPECT_EQ(Selected(d, 0), row);
        ASSERT_TRUE(d.SetText(D::kRealId, "8"));
        // Another submodel selected: the parameters of the whole tree go
        // back on OK.
        ASSERT_TRUE(d.SelectTreeItem(D::kTreeId, d.FindTreeItem(D::kTreeId, "m/b")));
        ASSERT_TRUE(d.ClickListItem(D::kParametersListId, RowNamed(d, 0, "len")));
        ASSERT_TRUE(d.SetText(D::kRealId, "2"));
        ASSERT_TRUE(d.Click(ui::IDOK));
    });
    EXPECT_EQ(gain, 8.0);
    EXPECT_EQ(len, 2.0);
}

// Covers the two kinds of row without a plain edit field: matrices, which open a second modal
// editor on top of this one, and constants, which can be seen but not changed.
TEST_F(ParInitsDlgTest, ConstantsAreViewedAndVectorsEditedInTheMatrixEditor)
{
    ui::ScriptedUi person;
    person.OnModal("Parameter/Initial Values Editor", [&](ui::DialogDriver& d) {
        ASSERT_TRUE(d.SelectTreeItem(D::kTreeId, d.FindTreeItem(D::kTreeId, "m/b")));
        // A 16 x 8 matrix opens at once; the first element is changed.
        ASSERT_TRUE(d.ClickListItem(D::kParametersListId, RowNamed(d, 0, "mat")));
        EXPECT_EQ(ValueOf(d, 0, "mat"), "Matrix (16x8)");
        EXPECT_TRUE(d.Visible(D::kEditMatrixId));
        EXPECT_FALSE(d.Visible(D::kRealId));
        // The editor is titled with the row's name.
        person.OnModal("mat", [](ui::DialogDriver& m) {
            // The nested dialog is scripted from inside the outer handler. Its OK hands the matrix
            // back to the parameter editor, and the outer OK is still needed to write it to the
            // model.
            ASSERT_TRUE(m.SetText(CMatrixEditor::kFirstElementId, "9"));
            ASSERT_TRUE(m.Click(ui::IDOK));
        });
        ASSERT_TRUE(d.Click(D::kEditMatrixId));
        // A 20 x 1 vector asks first; No opens nothing.
        ASSERT_TRUE(d.ClickListItem(D::kParametersListId, RowNamed(d, 0, "vec")));
        person.ClearMessages();
        // Queued before the click for the same reason as a file answer: the question is asked and
        // answered within Click.
        person.AnswerNextMessage(platform::IDNO);
        ASSERT_TRUE(d.Click(D::kEditMatrixId));
        EXPECT_EQ(person.MessageTexts(), std::vector<std::string>{
                                             "The matrix is rather large,\n\rdo you want to edit it in a separate "
                                             "editor anyway?"});
        // A constant is shown read-only and never written.
        ASSERT_TRUE(d.Choose(D::kTabId, D::ConstantsTab));
        EXPECT_EQ(ValueOf(d, 2, "k"), "3.25");
        EXPECT_FALSE(d.Visible(D::kRealId));
        EXPECT_TRUE(d.Visible(D::kMatlabSendId));
        ASSERT_TRUE(d.Click(ui::IDOK));
    });
    std::string name;
    double* cell = nullptr;
    int rows = 0, columns = 0;
    ASSERT_EQ(M().ChooseParsInitsOnName("b\\mat", name, &cell, &rows, &columns), 1);
    EXPECT_EQ(mat[0], 9.0);
    EXPECT_EQ(k, 3.25);
    const std::vector<std::string> captions = person.ModalCaptions();
    // The captions record the dialogs that opened. One "mat" and no "vec" shows that answering No
    // really kept the second matrix editor closed.
    EXPECT_EQ(std::count(captions.begin(), captions.end(), "mat"), 1);
    EXPECT_EQ(std::count(captions.begin(), captions.end(), "vec"), 0);
}

TEST_F(ParInitsDlgTest, ChosenWholeMatrixReportsItsShape)
{
    ui::ScriptedUi person;
    person.OnModal("Parameter/Initial Values Editor", [](ui::DialogDriver& d) {
        ASSERT_TRUE(d.SelectTreeItem(D::kTreeId, d.FindTreeItem(D::kTreeId, "m/b")));
        // The double click both chooses the row and ends the dialog with OK; the handler clicks
        // nothing else.
        ASSERT_TRUE(d.DoubleClickListItem(D::kParametersListId, RowNamed(d, 0, "vec")));
    });
    std::string name;
    double* cell = nullptr;
    int rows = 0, columns = 0;
    ASSERT_EQ(M().ChooseParsInitsOnName("", name, &cell, &rows, &columns), 1);
    EXPECT_EQ(name, "b\\vec");
    // The cell is the variable's own storage and not a copy, so the caller reaches the model's
    // data through it. The shape is returned beside it, because the pointer alone does not tell
    // it.
    EXPECT_EQ(cell, vec);
    EXPECT_EQ(rows, 20);
    EXPECT_EQ(columns, 1);
}

// Takes the modeless editor through its life: opened without waiting, applied while open,
// refreshed from the model, cancelled, opened again, replaced by another opening and closed with
// the model's windows.
TEST_F(ParInitsDlgTest, TheModelessEditorIsKeptAppliedAndReplaced)
{
    EXPECT_EQ(ShowParsInitsOnName(model, "b\\gain"), 0);
    ModelEditor* first = M().GetParameterEditor();
    ASSERT_NE(first, nullptr);
    auto* dialog = dynamic_cast<CParInitsDlg*>(ui::CWnd::FromHandle(first->GetWindow()));
    ASSERT_NE(dialog, nullptr);
    // No modal handler is involved, as the opening call has already returned. The driver is put
    // directly on the dialog found through the window handle.
    ui::DialogDriver d(*dialog);
    EXPECT_TRUE(d.Visible(D::kApplyId));
    EXPECT_EQ(dialog->GetExStyle() & ui::WS_EX_TOPMOST, 0u);
    ASSERT_TRUE(d.SetText(D::kRealId, "2.5"));
    // Apply writes to the model and leaves the editor open, so the same driver is used again
    // below.
    ASSERT_TRUE(d.Click(D::kApplyId));
    EXPECT_EQ(gain, 2.5);
    EXPECT_EQ(dialog->chosenName, "b\\gain");
    // The model's thread asks it to show the current values.
    gain = 0.25;
    // The cell was changed behind the editor's back, and the row follows at this call. 0.25 m is
    // shown as "250 {mm}" because prefixes are on.
    M().RefreshEditors(1);
    EXPECT_EQ(ValueOf(d, 0, "gain"), "250 {mm}");
    // Typed, then cancelled: nothing written; the next opening shows the model.
    ASSERT_TRUE(d.SetText(D::kRealId, "77"));
    // Enter puts 77 in the editor's list, so the Cancel that follows has a stored edit to drop and
    // not just text in the field.
    ASSERT_TRUE(d.PressEnter());
    ASSERT_TRUE(d.Click(ui::IDCANCEL));
    EXPECT_EQ(gain, 0.25);
    EXPECT_EQ(ChooseParsInits(model), 0);
    // The editor is fetched from the model again after each opening, since the earlier pointers
    // may no longer be the current one.
    ModelEditor* second = M().GetParameterEditor();
    ASSERT_NE(second, nullptr);
    auto* again = dynamic_cast<CParInitsDlg*>(ui::CWnd::FromHandle(second->GetWindow()));
    ui::DialogDriver d2(*again);
    // This opening had no preset name, so the submodel must be selected before its rows can be
    // found.
    ASSERT_TRUE(d2.SelectTreeItem(D::kTreeId, d2.FindTreeItem(D::kTreeId, "m/b")));
    EXPECT_EQ(ValueOf(d2, 0, "gain"), "250 {mm}");
    // The handle is kept as a plain value because the editor behind it is replaced below, and
    // IsWindow must then report it gone.
    const platform::HWND window = second->GetWindow();
    // A message for the open editor's window is taken and gives 1; with no editor open the same
    // export gives 0.
    EXPECT_EQ(ModelCheckForDialogMessage(model, window, 0x100, 9, 0, 0, 0, 0), 1);
    // A second opening leaves one editor.
    EXPECT_EQ(ShowParsInitsOnName(model, "x0"), 0);
    EXPECT_NE(M().GetParameterEditor(), nullptr);
    EXPECT_FALSE(platform::IsWindow(window));
    M().CloseModelWindows();
    EXPECT_EQ(M().GetParameterEditor(), nullptr);
    EXPECT_EQ(M().GetParameterTree(), nullptr);
}

TEST_F(ParInitsDlgTest, WritingWaitsForTheLockAndKeepsTheEditsWhenItCannotHaveIt)
{
    EXPECT_EQ(ShowParsInitsOnName(model, "b\\gain"), 0);
    auto* dialog = dynamic_cast<CParInitsDlg*>(ui::CWnd::FromHandle(M().GetParameterEditor()->GetWindow()));
    ui::DialogDriver d(*dialog);
    ASSERT_TRUE(d.SetText(D::kRealId, "6"));
    // OK is clicked while another thread has the model's lock, so the write cannot go ahead. The
    // click must still return, with the cell untouched and the edit kept for a second try.
    simtest::WhileAnotherThreadHoldsTheLock([&] { ASSERT_TRUE(d.Click(ui::IDOK)); });
    // Not written, and the editor stays open with the value.
    EXPECT_EQ(gain, 5.0);
    EXPECT_TRUE(platform::IsWindowVisible(dialog->GetSafeHwnd()));
    EXPECT_EQ(d.Text(D::kRealId), "6");
    // The lock is free now. The same click writes the value and hides the editor.
    ASSERT_TRUE(d.Click(ui::IDOK));
    EXPECT_EQ(gain, 6.0);
    EXPECT_FALSE(platform::IsWindowVisible(dialog->GetSafeHwnd()));
}

TEST_F(ParInitsDlgTest, ImportTakesTheFilesValuesAndKeepsOtherEdits)
{
    // The process number keeps test runs at the same time from sharing the file. This local name
    // hides the fixture's text parameter of the same name within the test.
    const std::string file = std::string(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") +
                             "/parinits_import_" + std::to_string(::getpid()) + ".exp";
    // gain is 11 only while the file is written and then goes back to 5, so an 11 seen later can
    // only have come from the import.
    gain = 11;
    ASSERT_EQ(WriteExperimentFile(M(), file, kExperimentVersion), 1);
    gain = 5;
    ui::ScriptedUi person;
    person.OnModal("Parameter/Initial Values Editor", [&](ui::DialogDriver& d) {
        ASSERT_TRUE(d.ClickListItem(D::kParametersListId, RowNamed(d, 0, "len")));
        ASSERT_TRUE(d.SetText(D::kRealId, "42"));
        ASSERT_TRUE(d.PressEnter());
        person.AnswerNextFile({file});
        ASSERT_TRUE(d.Click(D::kImportId));
        // Import fills the editor's copy; the model's cell gets the value when OK is clicked.
        EXPECT_EQ(ValueOf(d, 0, "gain"), "11 {m}");
        ASSERT_TRUE(d.Click(ui::IDOK));
    });
    std::string name;
    double* cell = nullptr;
    int rows = 0, columns = 0;
    ASSERT_EQ(M().ChooseParsInitsOnName("b\\gain", name, &cell, &rows, &columns), 1);
    EXPECT_EQ(gain, 11.0);
    // len was also in the file, with the same value 1: the typed 42 stays.
    EXPECT_EQ(len, 42.0);
    // The alias's copy took the imported value too (its cell changed).
    std::filesystem::remove(file);
}

// The exported functions take a model handle from outside, so a handle that names no model must
// give null or 0 even together with a null name, and open no dialog.
TEST_F(ParInitsDlgTest, ExportsWithBadHandlesAndWithTheModel)
{
    EXPECT_EQ(ChooseParsInitsOnName(-1, "b\\gain"), nullptr);
    EXPECT_EQ(ChooseParsInitsOnName(1000, nullptr), nullptr);
    EXPECT_EQ(ShowParsInitsOnName(-1, nullptr), 0);
    EXPECT_EQ(ChooseParsInits(-3), 0);
    EXPECT_EQ(ChooseModelName(-1, nullptr), nullptr);
    EXPECT_EQ(ModelCheckForDialogMessage(-1, 0, 0, 0, 0, 0, 0, 0), 0);
    EXPECT_EQ(ModelCheckForDialogMessage(model, 0, 0, 0, 0, 0, 0, 0), 0);  // nothing open
    ui::ScriptedUi person;
    person.OnModal("Parameter/Initial Values Editor", [](ui::DialogDriver& d) { ASSERT_TRUE(d.Click(ui::IDOK)); });
    const char* chosen = ChooseParsInitsOnName(model, "x0");
    ASSERT_NE(chosen, nullptr);
    EXPECT_STREQ(chosen, "x0");
    // Registered again under the same caption so that the next opening is cancelled. The export
    // then returns null, where OK returned the chosen name.
    person.OnModal("Parameter/Initial Values Editor", [](ui::DialogDriver& d) { ASSERT_TRUE(d.Click(ui::IDCANCEL)); });
    EXPECT_EQ(ChooseParsInitsOnName(model, "x0"), nullptr);
    // The submodel chooser through its export: no text above the tree.
    person.OnModal("Model Chooser", [](ui::DialogDriver& d) {
        EXPECT_FALSE(d.Visible(1461));
        ASSERT_TRUE(d.Click(ui::IDOK));
    });
    const char* submodel = ChooseModelName(model, "b");
    ASSERT_NE(submodel, nullptr);
    // The variable tree has no node b (b holds only parameters): the root.
    EXPECT_STREQ(submodel, "");
    // Every dialog opened in this test had a handler waiting, so none came from the calls with bad
    // handles.
    EXPECT_TRUE(person.UnansweredCaptions().empty());
}

}  // namespace
