// The matrix editor driven as a person would: the element fields, their
// texts by type, reading them back on OK, the refusals that keep the
// dialog open, and the layout of the buttons.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ui/controls.h"
#include "platform/ui/dialogimage.h"
#include "platform/ui/scriptedui.h"
#include "platform/ui/uidefs.h"
#include "simulator/dialogs/matrixeditor.h"
#include "simulator/matlab/textexchange.h"
#include "plottest.h"

namespace {

using D = CMatrixEditor;

// Elements are numbered row by row, so k is row * columns + column. In a 2 x 3 matrix element
// [1,2] is k = 5.
int FieldId(int k) { return D::kFirstElementId + D::kIdStep * k; }

TEST(MatrixEditorTest, RealMatrixShowsOneFieldPerElementInRowOrder)
{
    double values[6] = {0.1, 1.0 / 3.0, -2.0, 1e-20, 12345678.5, 0.0};
    ui::ScriptedUi person;
    // The handler is only registered here; it runs inside DoModal below and plays the user. An
    // ASSERT that fails in it leaves the handler, not the test.
    person.OnModal("Matrix Editor", [](ui::DialogDriver& d) {
        // Reals are shown with up to 13 significant digits and no trailing zeros, so 1/3 is cut to
        // thirteen threes while 12345678.5 is shown in full.
        const std::vector<std::string> texts = {"0.1", "0.3333333333333", "-2", "1e-20", "12345678.5", "0"};
        for (int k = 0; k < 6; ++k) {
            ASSERT_TRUE(d.Exists(FieldId(k))) << k;
            EXPECT_EQ(d.Text(FieldId(k)), texts[k]);
        }
        EXPECT_EQ(FieldId(5), 143);
        EXPECT_FALSE(d.Exists(FieldId(6)));
        // Element [1,2]: x = 10 + 125 * 2, y = 10 + 30.
        auto* last = d.Control(FieldId(5));
        // The field is 120 wide and 25 high. With steps of 125 and 30 between elements, that
        // leaves a gap of 5 in both directions.
        EXPECT_EQ(last->GetWindowRect(), (ui::Rect{260, 40, 380, 65}));
        EXPECT_NE(last->GetExStyle() & ui::WS_EX_CLIENTEDGE, 0u);
        EXPECT_EQ(ui::CWnd::GetFocus(), d.Control(FieldId(0)));
        EXPECT_EQ(d.Dialog().GetWindowRect().Width(), 10 + 125 * 3 + 5);
        const ui::Rect cancel = d.Control(ui::IDCANCEL)->GetWindowRect();
        const ui::Rect ok = d.Control(ui::IDOK)->GetWindowRect();
        // This is 380, the right edge of the last column, so Cancel lines up with the fields. OK
        // sits 5 to its left, and both start below the second row.
        EXPECT_EQ(cancel.right, 10 + 125 * 3 - 5);
        EXPECT_EQ(cancel.top, 10 + 30 * 2);
        EXPECT_EQ(ok.right, cancel.left - 5);
        EXPECT_EQ(ok.Width(), cancel.Width());
        EXPECT_EQ(d.Dialog().GetExStyle() & ui::WS_EX_TOPMOST, 0u);
        EXPECT_TRUE(ui::SaveWindowPng(d.Dialog(), plottest::PictureDir() + "/matrix_editor.png"));
        ASSERT_TRUE(d.Enter(FieldId(0), "2.5"));
        // A leading space and exponent notation are accepted when the text is read back.
        ASSERT_TRUE(d.Enter(FieldId(4), " -7e3"));
        ASSERT_TRUE(d.Click(ui::IDOK));
    });
    D editor;
    editor.SetSize(2, 3);
    // The editor works on the caller's array: OK writes the results straight into it, so the array
    // must stay alive until DoModal has returned.
    editor.SetValues(values);
    ASSERT_EQ(editor.DoModal(), ui::IDOK);
    EXPECT_EQ(values[0], 2.5);
    EXPECT_EQ(values[1], 0.3333333333333);  // the text shown is what is read back
    EXPECT_EQ(values[4], -7000.0);
    EXPECT_TRUE(person.Messages().empty());
}

TEST(MatrixEditorTest, UnreadableRealKeepsTheDialogOpenAfterStoringTheFieldsBefore)
{
    double values[4] = {1, 2, 3, 4};
    ui::ScriptedUi person;
    person.OnModal("Matrix Editor", [&](ui::DialogDriver& d) {
        ASSERT_TRUE(d.Enter(FieldId(0), "10"));
        ASSERT_TRUE(d.Enter(FieldId(1), "20"));
        ASSERT_TRUE(d.Enter(FieldId(2), "abc"));
        ASSERT_TRUE(d.Click(ui::IDOK));
        // The message box is answered while Click runs, so its text can already be checked on the
        // next line.
        ASSERT_EQ(person.Messages().size(), 1u);
        // Positions in messages count from zero, row first: element 2 of a 2 x 2 matrix is [1,0].
        EXPECT_EQ(person.Messages()[0].text, "Error in element [1,0]");
        EXPECT_EQ(person.Messages()[0].caption, "Error");
        EXPECT_FALSE(d.Dialog().HasEnded());
        // Fields are read and stored one after another, without checking them all first. The two
        // before the bad one are already in the caller's array although the dialog is still open;
        // the bad one keeps its old 3.
        EXPECT_EQ(values[0], 10.0);
        EXPECT_EQ(values[1], 20.0);
        EXPECT_EQ(values[2], 3.0);
        ASSERT_TRUE(d.Enter(FieldId(2), "30"));
        ASSERT_TRUE(d.Click(ui::IDOK));
    });
    D editor;
    editor.SetSize(2, 2);
    editor.SetValues(values);
    ASSERT_EQ(editor.DoModal(), ui::IDOK);
    EXPECT_EQ(values[2], 30.0);
}

TEST(MatrixEditorTest, BooleanAndIntegerElements)
{
    // Any value other than zero shows as True. OK writes back exactly 1.0 or 0.0, so a 2.0 would
    // not survive a confirmed dialog.
    double flags[2] = {0.0, 2.0};
    ui::ScriptedUi person;
    person.OnModal("Matrix Editor", [&](ui::DialogDriver& d) {
        EXPECT_EQ(d.Text(FieldId(0)), "False");
        EXPECT_EQ(d.Text(FieldId(1)), "True");
        // Blanks around the word and its case don't matter, but other words such as "yes" are
        // refused.
        ASSERT_TRUE(d.Enter(FieldId(0), "  TRUE \t"));
        ASSERT_TRUE(d.Enter(FieldId(1), "yes"));
        ASSERT_TRUE(d.Click(ui::IDOK));
        EXPECT_EQ(person.MessageTexts(),
                  std::vector<std::string>{"Error in element [0,1], should be True or False"});
        EXPECT_FALSE(d.Dialog().HasEnded());
        ASSERT_TRUE(d.Enter(FieldId(1), "false"));
        ASSERT_TRUE(d.Click(ui::IDOK));
    });
    D booleans;
    booleans.SetSize(1, 2);
    booleans.SetValues(flags);
    booleans.SetType(D::Boolean);
    ASSERT_EQ(booleans.DoModal(), ui::IDOK);
    EXPECT_EQ(flags[0], 1.0);
    EXPECT_EQ(flags[1], 0.0);

    // Integers are cut towards zero, so 2.9 shows as 2 and -2.9 as -2. The second field is not
    // edited and still ends as -2.0, because OK reads the shown text back.
    double counts[3] = {2.9, -2.9, 5.0};
    // The same scripted person serves both dialogs. Without this the message from the boolean part
    // would be counted in the checks below.
    person.ClearMessages();
    person.OnModal("Matrix Editor", [&](ui::DialogDriver& d) {
        EXPECT_EQ(d.Text(FieldId(0)), "2");
        EXPECT_EQ(d.Text(FieldId(1)), "-2");
        ASSERT_TRUE(d.Enter(FieldId(0), "7"));
        // The largest 32-bit int is 2147483647. A number beyond it is refused with the same
        // message as text that is no number, instead of being wrapped or clipped.
        ASSERT_TRUE(d.Enter(FieldId(2), "99999999999"));  // beyond an int
        ASSERT_TRUE(d.Click(ui::IDOK));
        EXPECT_EQ(person.MessageTexts(), std::vector<std::string>{"Error in element [2,0]"});
        ASSERT_TRUE(d.Enter(FieldId(2), "x"));
        ASSERT_TRUE(d.Click(ui::IDOK));
        ASSERT_TRUE(d.Enter(FieldId(2), "-4"));
        ASSERT_TRUE(d.Click(ui::IDOK));
    });
    D integers;
    integers.SetSize(3, 1);
    integers.SetValues(counts);
    integers.SetType(D::Integer);
    ASSERT_EQ(integers.DoModal(), ui::IDOK);
    EXPECT_EQ(counts[0], 7.0);
    EXPECT_EQ(counts[1], -2.0);
    EXPECT_EQ(counts[2], -4.0);
    // One refusal for the number that is too large and one for "x".
    EXPECT_EQ(person.MessageTexts().size(), 2u);
}

TEST(MatrixEditorTest, TextElementsAreReplacedByCopies)
{
    // The elements hold text ids, not numbers; 0.0 is the id for no text and shows as an empty
    // field.
    double texts[2] = {AllocateCharPointer("alpha"), 0.0};
    // OK overwrites the array, so the old id is kept aside to check afterwards that it was
    // released.
    const double old = texts[0];
    ui::ScriptedUi person;
    person.OnModal("Names", [](ui::DialogDriver& d) {
        EXPECT_EQ(d.Text(FieldId(0)), "alpha");
        EXPECT_EQ(d.Text(FieldId(1)), "");
        ASSERT_TRUE(d.Enter(FieldId(0), "beta"));
        ASSERT_TRUE(d.Enter(FieldId(1), "gamma"));
        ASSERT_TRUE(d.Click(ui::IDOK));
    });
    D editor;
    editor.title = "Names";
    editor.SetSize(1, 2);
    editor.SetValues(texts);
    editor.SetType(D::Text);
    // OK releases the old text of an element and stores the id of a new copy. Any other copy of
    // the old id held elsewhere is dead from here on.
    ASSERT_EQ(editor.DoModal(), ui::IDOK);
    EXPECT_EQ(DoubleToCharPointer(old), nullptr);  // the old text was released
    EXPECT_STREQ(DoubleToCharPointer(texts[0]), "beta");
    EXPECT_STREQ(DoubleToCharPointer(texts[1]), "gamma");
    // The new texts belong to whoever owns the array, so the test has to release them.
    for (double t : texts) ReleaseCharPointerFromDouble(t);
}

TEST(MatrixEditorTest, OneColumnWidensTheWindowAndTheViewerShowsOnlyClose)
{
    double column[2] = {1.5, 2.5};
    // The first handler fills these and the second compares with them, so the editor must run
    // before the viewer.
    int width = 0;
    ui::Rect cancelPlace;
    ui::ScriptedUi person;
    person.OnModal("Matrix Editor", [&](ui::DialogDriver& d) {
        const ui::Rect ok = d.Control(ui::IDOK)->GetWindowRect();
        cancelPlace = d.Control(ui::IDCANCEL)->GetWindowRect();
        // With one column, Cancel would end at 130 and OK would start at 125 less two button
        // widths. When that falls left of the margin of 10, the buttons move right and the window
        // grows by the same distance. Buttons 75 wide, for example, would start at -25, so
        // everything shifts by 35 and the window is 175 wide instead of 140.
        EXPECT_EQ(ok.left, 10);
        EXPECT_EQ(cancelPlace.left, ok.right + 5);
        EXPECT_TRUE(d.Visible(ui::IDCANCEL));
        width = d.Dialog().GetWindowRect().Width();
        // The plain width less the distance "OK" would have started left of 10.
        EXPECT_EQ(width, 140 + (10 - (125 - 2 * ok.Width())));
        d.PressEscape();
    });
    person.OnModal("Matrix Viewer", [&](ui::DialogDriver& d) {
        EXPECT_FALSE(d.Visible(ui::IDCANCEL));
        EXPECT_EQ(d.Text(ui::IDOK), "Close");
        // The remaining button takes the place of the hidden Cancel, and the window keeps the
        // editor's width although one button would need less.
        EXPECT_EQ(d.Control(ui::IDOK)->GetWindowRect(), cancelPlace);
        EXPECT_EQ(d.Dialog().GetWindowRect().Width(), width);
        EXPECT_TRUE(d.Dialog().Control<ui::CEdit>(FieldId(0))->IsReadOnly());
        // A read-only field refuses typed text, so the viewer has nothing to write back and the
        // column keeps its values after OK.
        EXPECT_FALSE(d.SetText(FieldId(0), "9"));
        EXPECT_TRUE(ui::SaveWindowPng(d.Dialog(), plottest::PictureDir() + "/matrix_viewer.png"));
        ASSERT_TRUE(d.Click(ui::IDOK));
    });
    D editor;
    editor.SetSize(2, 1);
    editor.SetValues(column);
    EXPECT_EQ(editor.DoModal(), ui::IDCANCEL);
    D viewer;
    viewer.SetSize(2, 1);
    viewer.SetValues(column);
    viewer.SetViewer();
    EXPECT_EQ(viewer.DoModal(), ui::IDOK);
    EXPECT_EQ(column[0], 1.5);
    EXPECT_EQ(person.UnansweredCaptions().size(), 0u);
}

TEST(MatrixEditorTest, EmptyOrUnsetMatrixHasNoFields)
{
    ui::ScriptedUi person;
    person.OnModal("Matrix Editor", [](ui::DialogDriver& d) {
        EXPECT_FALSE(d.Exists(FieldId(0)));
        ASSERT_TRUE(d.Click(ui::IDOK));
    });
    D editor;
    // SetValues is not called here, so the editor has no array at all. The dialog must still open
    // and close with OK, just without fields.
    editor.SetSize(-3, 4);  // no storage and no rows
    EXPECT_EQ(editor.DoModal(), ui::IDOK);

    double one = 1.0;
    person.OnModal("Matrix Editor", [](ui::DialogDriver& d) {
        EXPECT_FALSE(d.Exists(FieldId(0)));
        ASSERT_TRUE(d.Click(ui::IDOK));
    });
    D huge;
    // 70000 * 70000 is 4900000000, more than the 2147483647 a 32-bit int can hold. Such a size is
    // treated as an empty matrix.
    huge.SetSize(70000, 70000);  // more elements than an int counts
    huge.SetValues(&one);
    EXPECT_EQ(huge.DoModal(), ui::IDOK);
    // The array behind this matrix has a single element; the unchanged value shows that OK did not
    // write to it.
    EXPECT_EQ(one, 1.0);
}

}  // namespace
