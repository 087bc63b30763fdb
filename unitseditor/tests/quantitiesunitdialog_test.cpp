// The units editor driven as a person would: the tree, the pages, adding,
// renaming and removing, the File menu, the layout, and files that the
// database's reader reads back.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/messagebox.h"
#include "platform/tests/testpictures.h"
#include "platform/ui/controls.h"
#include "platform/ui/bitmaps.h"
#include "platform/ui/dialogimage.h"
#include "platform/ui/drawcontext.h"
#include "platform/ui/imagelist.h"
#include "platform/ui/scriptedui.h"
#include "unitseditor/database/tests/unitstestfiles.h"
#include "unitseditor/database/unitsdatabase.h"
#include "unitseditor/quantitiesunitdialog.h"
#include "unitseditor/unitseditor.h"

namespace {

// The scripted turns are registered under this caption, both in Run and where a test goes through
// the library's export, so it has to stay equal to the title the dialog shows.
constexpr char kTitle[] = "Korvex Domains, Quantities and Units Editor";
// Two of these show unit symbols: kSymbol is the selected unit's own symbol on the unit page,
// while kUnitSymbol on the quantity page follows the unit chosen in kUnitList. kAdd and kRemove
// act on the tree entry, kAddUnit and kRemoveUnit on that list.
constexpr int kTree = 1000, kFindText = 1008, kAdd = 1021, kRemove = 1022, kDescription = 1003, kEffort = 1005,
              kFlow = 1010, kColour = 1020, kMechanical = 1009, kUnitList = 1024, kAddUnit = 1025, kEditUnit = 1026,
              kRemoveUnit = 1034, kSiSymbol = 1031, kUnitSymbol = 1032, kQuantity = 1035, kSymbol = 1039,
              kFactor = 1040, kFactorLabel = 1041, kPrefixes = 1042, kFind = 1030;

// Many expected counts come from here: 2 domains, 3 quantities with 2 aliases, 5 units. Voltage
// has no SIsymbol, which the fallback test needs, and Angle's section is empty, so everything
// known of it comes from the units and the domain that name it. Changing an entry means recounting
// in the tests below.
constexpr char kFixture[] =
    "[Domains]\nElectric\nRotation\n"
    "[Quantities]\nVoltage\nCurrent\nAngle\n"
    "[Units]\nvolt\nmillivolt\nampere\nradian\ndegree\n"
    "[Electric]\ncolor=0 0 255\neffort=Voltage\nflow=Current\ndescription=Electric circuits\n"
    "[Rotation]\nintflow=Angle\n"
    "[Voltage]\nalias=Potential\nalias=Tension\nvarName=u\ndomain=Electric\n"
    "[Current]\nvarName=i\nSIsymbol=A\n"
    "[Angle]\n"
    "[volt]\nquantity=Voltage\nsymbol=V\n"
    "[millivolt]\nquantity=Voltage\nsymbol=mV\nmultiplication=0.001\n"
    "[ampere]\nquantity=Current\nsymbol=A\n"
    "[radian]\nquantity=Angle\nsymbol=rad\n"
    "[degree]\nquantity=Angle\nsymbol=deg\nmultiplication=0.0174532925199433\n";

using Body = std::function<void(CQuantitiesUnitDialog&, ui::DialogDriver&)>;

// Each test runs a real dialog against a units file of its own, with every answer to a message,
// file or colour box scripted beforehand. A body works through the DialogDriver, looks at the
// dialog's database directly, and where the file matters the test reads it back into a second
// UnitsDatabase after Run.
class UnitsEditorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(folder.Path().empty());
        fixture = folder.At("units.ini");
        // GoogleTest makes a new fixture object for every test, so the file is written afresh each
        // time and a test may overwrite it without touching the others.
        unitstest::WriteFile(fixture, kFixture);
    }

    // Runs the editor with the body as the person's turn; the result of
    // DoModal.
    int Run(const Body& body)
    {
        // The dialog and its database live only as long as this call. Pointers to items taken in a
        // body are therefore of no use after Run; tests look the items up again in a reloaded
        // database.
        CQuantitiesUnitDialog dialog;
        // This must come before DoModal, which returns only once the dialog has ended, so a body
        // finishes by leaving the dialog. An ASSERT_ that fails inside a body returns from the
        // body alone: the rest of the test after Run still executes.
        person.OnModal(kTitle, [&](ui::DialogDriver& d) { body(dialog, d); });
        return dialog.DoModal();
    }

    // The person picks a command of the menu bar by its text.
    static void Menu(CQuantitiesUnitDialog& dialog, const std::string& text)
    {
        // The text is compared as it stands in the menu, with the ampersand of its access key, so
        // callers pass "&Open" and not "Open". The first match in any popup wins.
        for (const auto& [title, menu] : dialog.MenuBar())
            for (const ui::CMenu::Item& item : menu.Items())
                if (item.text == text) {
                    // The command is carried out before SendMessage returns. Callers queue the
                    // answers to its questions first and can check the outcome right after.
                    dialog.SendMessage(ui::WM_COMMAND, static_cast<ui::WPARAM>(item.id), 0);
                    return;
                }
        // This failure does not stop the test, so a misspelt item shows up here and then again in
        // the checks that relied on the command.
        ADD_FAILURE() << "no menu item " << text;
    }

    // File > Open of the fixture, declining to save first.
    void OpenFixture(CQuantitiesUnitDialog& dialog)
    {
        // The editor asks whether to save before it asks for a file, and both answers must be
        // waiting when the command is sent.
        person.AnswerNextMessage(platform::IDNO);
        person.AnswerNextFile({fixture});
        Menu(dialog, "&Open");
        // The conversion makes this a comparison of texts. A failure here leaves only this helper,
        // and the calling body goes on with whatever database is loaded.
        ASSERT_EQ(std::string(dialog.Database().fileName), fixture);
    }

    // File > Save under the path (no file there yet).
    void SaveAs(CQuantitiesUnitDialog& dialog, const std::string& path)
    {
        // Only a file name is queued. For a path that already exists the editor asks once more
        // before overwriting, and the test has to queue that answer itself, as the File menu test
        // does.
        person.AnswerNextFile({path});
        Menu(dialog, "&Save");
    }

    // File > Exit without saving.
    void Exit(CQuantitiesUnitDialog& dialog)
    {
        // The No answers the question about saving first. Changes that a test wants in a file must
        // have gone through SaveAs by now.
        person.AnswerNextMessage(platform::IDNO);
        Menu(dialog, "&Exit");
    }

    // Selects the entry at a path of labels joined by slashes, such as "Units/volt", and returns
    // false when there is none. Selecting is also how the tests commit a page: leaving an entry
    // puts its changed fields into the item.
    static bool Select(ui::DialogDriver& d, const std::string& path)
    {
        const std::uintptr_t entry = d.FindTreeItem(kTree, path);
        return entry && d.SelectTreeItem(kTree, entry);
    }

    // Gives the bare label, not the path, so it cannot tell a root from an item of the same text.
    static std::string Selected(CQuantitiesUnitDialog& dialog)
    {
        return dialog.Tree().GetItemText(dialog.Tree().GetSelectedItem());
    }

    // The result tells that the label could be edited, not that the new name was accepted: the
    // rename test gets true for refused names too. The text goes by pointer because a null pointer
    // stands for a cancelled edit.
    static bool Rename(ui::DialogDriver& d, const std::string& path, const std::string& text)
    {
        return d.EditTreeLabel(kTree, d.FindTreeItem(kTree, path), &text);
    }

    unitstest::TempFolder folder;
    std::string fixture;
    // Holds the queued answers and records the messages and requests shown. The records pile up
    // over a test, so checks look at the last one or clear the list first.
    ui::ScriptedUi person;
};

// The state right after a file is opened: a root is selected, Add works on it, and Remove is
// disabled because a root is not an item of the database.
TEST_F(UnitsEditorTest, OpensOnTheFirstRootWithTheStartPage)
{
    const int result = Run([&](CQuantitiesUnitDialog& dialog, ui::DialogDriver& d) {
        OpenFixture(dialog);
        EXPECT_EQ(Selected(dialog), "Domains");
        // Control 1045 holds the start text, which the next test measures.
        EXPECT_TRUE(d.Visible(1045));
        EXPECT_FALSE(d.Visible(kDescription));
        EXPECT_TRUE(d.Enabled(kAdd));
        EXPECT_FALSE(d.Enabled(kRemove));
        // Roots, then the items in file order; aliases under their quantity.
        EXPECT_NE(d.FindTreeItem(kTree, "Quantities/Voltage/Potential"), 0u);
        EXPECT_NE(d.FindTreeItem(kTree, "Quantities/Voltage/Tension"), 0u);
        EXPECT_NE(d.FindTreeItem(kTree, "Units/degree"), 0u);
        // Each quantity list: the empty entry first, then every name sorted.
        EXPECT_EQ(d.Count(kEffort), 6);
        // The six entries are the empty one, three quantity names and two aliases: Angle, Current,
        // Potential, Tension and Voltage at 1 to 5. Aliases are sorted in among the names, not
        // placed after their quantity.
        EXPECT_EQ(d.ItemText(kEffort, 0), "");
        EXPECT_EQ(d.ItemText(kEffort, 1), "Angle");
        EXPECT_EQ(d.ItemText(kEffort, 5), "Voltage");
        Exit(dialog);
    });
    EXPECT_EQ(result, ui::IDOK);
}

// The start text runs on as one paragraph, broken only where its box ends:
// no line ends before a word that would still fit on it, and every line
// shows in the box.
TEST_F(UnitsEditorTest, TheStartTextWrapsWhereItsBoxEnds)
{
    const int result = Run([&](CQuantitiesUnitDialog& dialog, ui::DialogDriver&) {
        ui::CWnd* start = dialog.GetDlgItem(1045);
        ASSERT_NE(start, nullptr);
        const std::string text = start->GetWindowText();
        EXPECT_EQ(text, "This Korvex editor allows you to edit domains, quantities and units that are used in Korvex.");
        const ui::Rect box = start->GetWindowRect();
        std::vector<std::string> lines;
        // The one pixel picture is thrown away; it is made only to get a DrawContext that can
        // measure text. The lines are kept outside the callback for the checks that follow.
        ui::PictureOfDrawing(1, 1, 0, [&](ui::DrawContext& dc) {
            lines = ui::LayOutText(dc, text, box.Width(), true);
            // The last line has no successor and is left out. Writing the bound as i + 1 also
            // keeps an empty list from wrapping the unsigned size around.
            for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
                // When the next line is a single word, find gives npos and substr returns the
                // whole line, which is the word wanted.
                const std::string next = lines[i + 1].substr(0, lines[i + 1].find(' '));
                // The line, a space and the next line's first word must together be wider than the
                // box. If they would fit, the break came too soon, as a line break inside the text
                // would cause.
                EXPECT_GT(dc.TextWidth(lines[i] + " " + next), box.Width()) << "\"" << lines[i] << "\" ends early";
            }
        });
        // With a single line the loop above would have checked nothing, so at least one wrap is
        // required.
        EXPECT_GE(lines.size(), 2u);
        EXPECT_LE(static_cast<int>(lines.size()) * ui::kTextLineHeight, box.Height());
        Exit(dialog);
    });
    EXPECT_EQ(result, ui::IDOK);
}

// Where a new domain goes depends on the selection: on the root it stands at the top, on a domain
// it becomes a child. The saved file then has to carry that relation through superDomain.
TEST_F(UnitsEditorTest, AddsDomainsAtTheTopOrUnderTheSelectedDomain)
{
    const std::string saved = folder.At("domains.ini");
    Run([&](CQuantitiesUnitDialog& dialog, ui::DialogDriver& d) {
        OpenFixture(dialog);
        ASSERT_TRUE(Select(d, "Domains"));
        ASSERT_TRUE(d.Click(kAdd));
        EXPECT_EQ(Selected(dialog), "NewDomain");
        // The new entry's label is being edited: the person names it.
        EXPECT_EQ(dialog.Tree().GetEditingItem(), dialog.Tree().GetSelectedItem());
        const std::string hydraulic = "Hydraulic";
        ASSERT_TRUE(d.EditTreeLabel(kTree, dialog.Tree().GetSelectedItem(), &hydraulic));
        EXPECT_NE(d.FindTreeItem(kTree, "Domains/Hydraulic"), 0u);

        ASSERT_TRUE(Select(d, "Domains/Electric"));
        ASSERT_TRUE(d.Click(kAdd));
        // The renamed domain keeps its identifier: the new one gets another.
        EXPECT_EQ(Selected(dialog), "NewDomain2");
        // The path proves the nesting: the new entry hangs below Electric, the domain selected
        // when Add was clicked.
        EXPECT_NE(d.FindTreeItem(kTree, "Domains/Electric/NewDomain2"), 0u);
        ASSERT_TRUE(Rename(d, "Domains/Electric/NewDomain2", "Magnetic"));
        SaveAs(dialog, saved);
        Exit(dialog);
    });
    UnitsDatabase back;
    back.fileName = saved.c_str();
    // Load gives 1 for success. Asserting it first keeps a failed read from appearing as a list of
    // missing items.
    ASSERT_EQ(back.Load(), 1);
    // FindByName returns the common item type. The cast gives null both when the name is unknown
    // and when it belongs to another kind, so the null checks below cover both.
    auto* hydraulic = dynamic_cast<DquDomain*>(back.FindByName("Hydraulic"));
    auto* magnetic = dynamic_cast<DquDomain*>(back.FindByName("Magnetic"));
    ASSERT_NE(hydraulic, nullptr);
    ASSERT_NE(magnetic, nullptr);
    EXPECT_EQ(hydraulic->superDomain, nullptr);
    ASSERT_NE(magnetic->superDomain, nullptr);
    EXPECT_STREQ(magnetic->superDomain->name, "Electric");
    // Electric and Rotation from the fixture, plus Hydraulic and Magnetic.
    EXPECT_EQ(back.domains.GetSize(), 4);
}

TEST_F(UnitsEditorTest, AliasesAreAddedToTheQuantityAndRemovedOneByOne)
{
    Run([&](CQuantitiesUnitDialog& dialog, ui::DialogDriver& d) {
        OpenFixture(dialog);
        // The pointer is kept across the edits below, so that the check after the alias is removed
        // can show that the quantity is still the same object and was not made anew.
        auto* voltage = dynamic_cast<DquQuantity*>(dialog.Database().FindByName("Voltage"));
        ASSERT_NE(voltage, nullptr);
        // On the alias entry: a further alias of the same quantity.
        ASSERT_TRUE(Select(d, "Quantities/Voltage/Tension"));
        ASSERT_TRUE(d.Click(kAdd));
        EXPECT_NE(d.FindTreeItem(kTree, "Quantities/Voltage/NewAlias"), 0u);
        // The list holds the quantity's own name as well as its aliases: Voltage, Potential,
        // Tension and NewAlias.
        EXPECT_EQ(voltage->names.GetSize(), 4);
        // On the root: a new quantity.
        ASSERT_TRUE(Select(d, "Quantities"));
        ASSERT_TRUE(d.Click(kAdd));
        EXPECT_NE(d.FindTreeItem(kTree, "Quantities/NewQuantity"), 0u);
        EXPECT_EQ(dialog.Database().quantities.GetSize(), 4);

        // Remove on an alias entry takes only that alias.
        ASSERT_TRUE(Select(d, "Quantities/Voltage/Tension"));
        // The question appears during the click, so its answer has to be queued before it.
        person.AnswerNextMessage(platform::IDYES);
        ASSERT_TRUE(d.Click(kRemove));
        // An alias is called a quantity in the question, but the name shown is that of the entry,
        // Tension, and not Voltage.
        EXPECT_EQ(person.MessageTexts().back(), "Really remove quantity Tension ?");
        EXPECT_EQ(dialog.Database().FindByName("Voltage"), voltage);
        EXPECT_FALSE(voltage->HasAlias("Tension"));
        EXPECT_TRUE(voltage->HasAlias("Potential"));
        EXPECT_EQ(Selected(dialog), "Voltage");  // the parent of the entry removed

        // No keeps it.
        ASSERT_TRUE(Select(d, "Units/radian"));
        person.AnswerNextMessage(platform::IDNO);
        ASSERT_TRUE(d.Click(kRemove));
        EXPECT_NE(dialog.Database().FindByName("radian"), nullptr);
        // Yes removes a unit, and its quantity forgets it.
        person.AnswerNextMessage(platform::IDYES);
        // The refusal above left radian selected, so the second click acts on the same unit
        // without selecting it again.
        ASSERT_TRUE(d.Click(kRemove));
        EXPECT_EQ(dialog.Database().FindByName("radian"), nullptr);
        EXPECT_EQ(Selected(dialog), "Units");
        // A domain.
        ASSERT_TRUE(Select(d, "Domains/Rotation"));
        person.AnswerNextMessage(platform::IDYES);
        ASSERT_TRUE(d.Click(kRemove));
        EXPECT_EQ(person.MessageTexts().back(), "Really remove domain Rotation ?");
        EXPECT_EQ(dialog.Database().FindByName("Rotation"), nullptr);
        Exit(dialog);
    });
}

TEST_F(UnitsEditorTest, RenamesAreCheckedAndRefusalsKeepTheOldText)
{
    Run([&](CQuantitiesUnitDialog& dialog, ui::DialogDriver& d) {
        OpenFixture(dialog);
        // The cases run in order on one dialog and build on each other:
        // "Quantities/Voltage/voltage" exists only once the first has renamed Potential. Names are
        // unique across all kinds, so an alias may not take the name of another quantity, a unit
        // or a domain. A space and an underscore pass as valid; "Volt2" and "milli-volt" do not.
        struct Case {
            const char* entry;
            const char* text;
            const char* message;  // empty: accepted
            const char* shownAfter;
        } cases[] = {
            {"Quantities/Voltage/Potential", "voltage", "", "voltage"},  // its own quantity in another case
            {"Quantities/Voltage/voltage", "Current", "This name is already present or reserved", "voltage"},
            {"Quantities/Voltage/voltage", "volt", "This name is already present or reserved", "voltage"},
            {"Quantities/Voltage/voltage", "Electric", "This name is already present or reserved", "voltage"},
            {"Units/volt", "Volt2", "This name is invalid", "volt"},
            {"Units/volt", "milli-volt", "This name is invalid", "volt"},
            {"Units/volt", "big volt", "", "big volt"},
            {"Domains/Rotation", "Rotation_Mech", "", "Rotation_Mech"},
        };
        for (const Case& c : cases) {
            // Without this, the count of messages below would include those of the cases before.
            person.ClearMessages();
            const std::uintptr_t entry = d.FindTreeItem(kTree, c.entry);
            ASSERT_NE(entry, 0u) << c.entry;
            const std::string text = c.text;
            ASSERT_TRUE(d.EditTreeLabel(kTree, entry, &text));
            // The entry's handle was taken before the edit and is still used here, because a
            // rename changes the label and keeps the entry.
            EXPECT_EQ(dialog.Tree().GetItemText(entry), c.shownAfter) << c.text;
            if (*c.message) {
                ASSERT_EQ(person.Messages().size(), 1u) << c.text;
                EXPECT_EQ(person.Messages()[0].text, c.message);
                EXPECT_EQ(person.Messages()[0].caption, "Korvex");
                // The style also carries the button bits; the mask leaves only the icon for
                // comparison.
                EXPECT_EQ(person.Messages()[0].style & platform::MB_ICONMASK, platform::MB_ICONWARNING);
            } else {
                EXPECT_TRUE(person.Messages().empty()) << c.text;
            }
        }
        EXPECT_TRUE(dynamic_cast<DquQuantity*>(dialog.Database().FindByName("Voltage"))->HasAlias("voltage"));
        EXPECT_NE(dialog.Database().FindByName("big volt"), nullptr);
        // The quantity lists know the new alias.
        EXPECT_GE(dynamic_cast<ui::CComboBox*>(d.Control(kEffort))->FindStringExact(-1, "voltage"), 0);

        // Cancelled, empty, or on a root: nothing happens.
        const std::uintptr_t volt = d.FindTreeItem(kTree, "Units/big volt");
        // A null text is an edit that was cancelled, the next one an edit confirmed with nothing
        // typed. Both must leave the old label.
        ASSERT_TRUE(d.EditTreeLabel(kTree, volt, nullptr));
        const std::string empty;
        ASSERT_TRUE(d.EditTreeLabel(kTree, volt, &empty));
        EXPECT_EQ(dialog.Tree().GetItemText(volt), "big volt");
        const std::string other = "Other";
        ASSERT_TRUE(d.EditTreeLabel(kTree, d.FindTreeItem(kTree, "Units"), &other));
        EXPECT_NE(d.FindTreeItem(kTree, "Units"), 0u);
        Exit(dialog);
    });
}

// Edits on a page stay in the controls until another entry is selected. Only then do they reach
// the item, and only the fields that were changed, which is why flow must survive the emptying of
// effort.
TEST_F(UnitsEditorTest, DomainPageStoresWhatThePersonChanged)
{
    const std::string saved = folder.At("effort.ini");
    Run([&](CQuantitiesUnitDialog& dialog, ui::DialogDriver& d) {
        OpenFixture(dialog);
        ASSERT_TRUE(Select(d, "Domains/Electric"));
        EXPECT_EQ(d.Text(kEffort), "Voltage");
        EXPECT_EQ(d.Text(kFlow), "Current");
        EXPECT_EQ(d.Text(kDescription), "Electric circuits");
        EXPECT_EQ(d.Text(kFindText), "Electric");
        EXPECT_TRUE(d.Visible(kEffort));
        EXPECT_FALSE(d.Visible(kUnitList));
        // The empty effort entry, a flag and a colour; then moving on.
        ASSERT_TRUE(d.Choose(kEffort, 0));
        ASSERT_TRUE(d.Check(kMechanical));
        // The low byte of a colour is red, so this is red 153, green 102 and blue 51.
        person.AnswerNextColor(0x00336699);
        ASSERT_TRUE(d.Click(kColour));
        ASSERT_EQ(person.ColorRequests().size(), 1u);
        // The dialog starts from the domain's own colour. The file's "0 0 255" is pure blue, which
        // lands in the third byte as 0x00FF0000.
        EXPECT_EQ(person.ColorRequests()[0].initial, 0x00FF0000u);
        EXPECT_TRUE(person.ColorRequests()[0].flags & ui::CC_FULLOPEN);
        // Moving to another entry is what stores the three changes; checked any earlier, the
        // domain would still hold its old values.
        ASSERT_TRUE(Select(d, "Domains/Rotation"));
        auto* electric = dynamic_cast<DquDomain*>(dialog.Database().FindByName("Electric"));
        EXPECT_EQ(electric->links[LINK_EFFORT], nullptr);
        EXPECT_NE(electric->links[LINK_FLOW], nullptr);
        EXPECT_EQ(electric->isMechanical, 1);
        EXPECT_EQ(electric->colour, 0x00336699u);
        // Focus on a filled field copies its text to the find field.
        ASSERT_TRUE(Select(d, "Domains/Electric"));
        ASSERT_TRUE(d.Focus(kFlow));
        EXPECT_EQ(d.Text(kFindText), "Current");
        SaveAs(dialog, saved);
        Exit(dialog);
    });
    const std::string text = unitstest::ReadFile(saved);
    const std::size_t section = text.find("[Electric]");
    ASSERT_NE(section, std::string::npos);
    // Cuts out the Electric section alone, since other sections could hold the same keys. The
    // search for the next header starts one character on; if there is none, the length becomes so
    // large that substr simply stops at the end of the text.
    const std::string electric = text.substr(section, text.find("\n[", section + 1) - section);
    // A missing link is written by leaving the key out, not as a key with nothing after it.
    EXPECT_EQ(electric.find("effort="), std::string::npos) << electric;
    EXPECT_NE(electric.find("flow=Current"), std::string::npos) << electric;
    UnitsDatabase back;
    back.fileName = saved.c_str();
    ASSERT_EQ(back.Load(), 1);
    auto* electricBack = dynamic_cast<DquDomain*>(back.FindByName("Electric"));
    EXPECT_EQ(electricBack->links[LINK_EFFORT], nullptr);
    EXPECT_EQ(electricBack->colour, 0x00336699u);
}

// The three edits made on millivolt are stored field by field: the refused factor must not hold
// back the new quantity or symbol. Each later selection of volt serves to commit what was typed.
TEST_F(UnitsEditorTest, UnitPageMovesUnitsAndRefusesAZeroFactor)
{
    const std::string saved = folder.At("units-out.ini");
    Run([&](CQuantitiesUnitDialog& dialog, ui::DialogDriver& d) {
        OpenFixture(dialog);
        UnitsDatabase& db = dialog.Database();
        // These pointers are taken after OpenFixture, because opening a file replaces the database
        // they point into.
        auto* millivolt = dynamic_cast<DquUnit*>(db.FindByName("millivolt"));
        auto* voltage = dynamic_cast<DquQuantity*>(db.FindByName("Voltage"));
        auto* current = dynamic_cast<DquQuantity*>(db.FindByName("Current"));
        ASSERT_TRUE(Select(d, "Units/millivolt"));
        EXPECT_EQ(d.Text(kQuantity), "Voltage");
        EXPECT_EQ(d.Text(kSymbol), "mV");
        EXPECT_EQ(d.Text(kFactor), "0.001");
        // The braces hold the symbol of the quantity's base unit, here volt, so the factor reads
        // as the number of V in one mV.
        EXPECT_EQ(d.Text(kFactorLabel), "Multiplication in {V} : ");
        EXPECT_EQ(d.Checked(kPrefixes), 1);
        ASSERT_TRUE(d.ChooseText(kQuantity, "Current"));
        ASSERT_TRUE(d.Enter(kFactor, "0"));
        ASSERT_TRUE(d.Enter(kSymbol, "mA"));
        ASSERT_TRUE(Select(d, "Units/volt"));
        EXPECT_EQ(d.Text(kFactorLabel), "Multiplication :");  // the base unit itself
        EXPECT_EQ(millivolt->quantity, current);
        // Moving the unit changes both lists: Voltage goes from two units to one, Current from one
        // to two.
        EXPECT_EQ(voltage->units.GetSize(), 1);
        EXPECT_EQ(current->units.GetSize(), 2);
        EXPECT_EQ(millivolt->factor, 0.001);  // 0 is refused: the reader would refuse it
        EXPECT_STREQ(millivolt->symbol, "mA");
        // Numbers the file reads back are taken; text and junk are not.
        for (const char* typed : {"abc", "2 3", "inf", "1e-3x"}) {
            // Every round selects millivolt again, which fills the page from the item and clears
            // away the text refused in the round before.
            ASSERT_TRUE(Select(d, "Units/millivolt"));
            ASSERT_TRUE(d.Enter(kFactor, typed));
            ASSERT_TRUE(Select(d, "Units/volt"));
            EXPECT_EQ(millivolt->factor, 0.001) << typed;
        }
        ASSERT_TRUE(Select(d, "Units/millivolt"));
        // Blanks around a number are accepted, unlike the blank inside "2 3" above.
        ASSERT_TRUE(d.Enter(kFactor, " 2.5e-3 "));
        ASSERT_TRUE(d.Check(kPrefixes, false));
        ASSERT_TRUE(Select(d, "Units/volt"));
        EXPECT_EQ(millivolt->factor, 2.5e-3);
        EXPECT_EQ(millivolt->prefixAllowed, 0);
        // Add on a unit: a new unit of the same quantity.
        ASSERT_TRUE(Select(d, "Units/ampere"));
        ASSERT_TRUE(d.Click(kAdd));
        auto* added = dynamic_cast<DquUnit*>(db.FindByName("newunit"));
        ASSERT_NE(added, nullptr);
        // The new unit takes the quantity of the unit that was selected, which is Current for
        // ampere.
        EXPECT_EQ(added->quantity, current);
        EXPECT_EQ(Selected(dialog), "newunit");
        SaveAs(dialog, saved);
        Exit(dialog);
    });
    UnitsDatabase back;
    back.fileName = saved.c_str();
    ASSERT_EQ(back.Load(), 1);
    auto* millivolt = dynamic_cast<DquUnit*>(back.FindByName("millivolt"));
    ASSERT_NE(millivolt, nullptr);
    ASSERT_NE(millivolt->quantity, nullptr);
    EXPECT_STREQ(millivolt->quantity->GetName(), "Current");
    // The comparison is exact on purpose: the file has to hold enough digits for the factor to
    // come back as the same double.
    EXPECT_EQ(millivolt->factor, 2.5e-3);
    EXPECT_EQ(millivolt->prefixAllowed, 0);
}

TEST_F(UnitsEditorTest, QuantityPageShowsTheFallbackSymbolWithoutStoringIt)
{
    Run([&](CQuantitiesUnitDialog& dialog, ui::DialogDriver& d) {
        OpenFixture(dialog);
        auto* voltage = dynamic_cast<DquQuantity*>(dialog.Database().FindByName("Voltage"));
        ASSERT_TRUE(Select(d, "Quantities/Voltage"));
        // The fixture gives Voltage no SI symbol, so the V shown here is borrowed from volt. The
        // field was filled by the editor and not by the person, and must not count as edited, or
        // leaving the page would write the V into the quantity.
        EXPECT_EQ(d.Text(kSiSymbol), "V");  // the base unit's symbol
        EXPECT_EQ(d.Text(kUnitSymbol), "V");
        EXPECT_EQ(d.Count(kUnitList), 2);
        ASSERT_TRUE(Select(d, "Quantities/Current"));
        EXPECT_TRUE(voltage->siSymbol.IsEmpty());  // looking changed nothing
        ASSERT_TRUE(Select(d, "Quantities/Voltage"));
        ASSERT_TRUE(d.Enter(kSiSymbol, "kg.m2.s-3.A-1"));
        ASSERT_TRUE(Select(d, "Quantities/Current"));
        EXPECT_STREQ(voltage->siSymbol, "kg.m2.s-3.A-1");
        Exit(dialog);
    });
}

// Follows the list of units on the quantity page. Its buttons work on the chosen row, so the row
// numbers below shift as units are added and removed.
TEST_F(UnitsEditorTest, UnitListAddsRemovesAndJumpsToUnits)
{
    Run([&](CQuantitiesUnitDialog& dialog, ui::DialogDriver& d) {
        OpenFixture(dialog);
        UnitsDatabase& db = dialog.Database();
        auto* angle = dynamic_cast<DquQuantity*>(db.FindByName("Angle"));
        ASSERT_TRUE(Select(d, "Quantities/Angle"));
        // No row is chosen when the page opens, so there is nothing to edit or remove yet.
        EXPECT_FALSE(d.Enabled(kRemoveUnit));
        EXPECT_FALSE(d.Enabled(kEditUnit));
        ASSERT_TRUE(d.Choose(kUnitList, 1));
        EXPECT_TRUE(d.Enabled(kRemoveUnit));
        // Angle's units keep the order of the file, radian at 0 and degree at 1. Choosing a row
        // also puts the unit's name into the find field, ready for a jump.
        EXPECT_EQ(d.Text(kFindText), "degree");
        EXPECT_EQ(d.Text(kUnitSymbol), "deg");
        ASSERT_TRUE(d.Click(kAddUnit));
        EXPECT_EQ(angle->units.GetSize(), 3);
        // Adding from the list stays on the quantity, whereas Add on a tree entry moves the
        // selection to the new item. The default names differ as well: "new_unit" here, "newunit"
        // there.
        EXPECT_EQ(Selected(dialog), "Angle");
        ASSERT_EQ(d.Selection(kUnitList), 2);
        EXPECT_EQ(d.ItemText(kUnitList, 2), "new_unit");
        EXPECT_EQ(d.Text(kFindText), "new_unit");
        EXPECT_NE(d.FindTreeItem(kTree, "Units/new_unit"), 0u);
        // Remove unit asks with the unit's name.
        ASSERT_TRUE(d.Choose(kUnitList, 0));
        person.AnswerNextMessage(platform::IDYES);
        ASSERT_TRUE(d.Click(kRemoveUnit));
        EXPECT_EQ(person.MessageTexts().back(), "Really remove unit radian ?");
        EXPECT_EQ(db.FindByName("radian"), nullptr);
        // Three units less radian leaves degree and new_unit, so row 0 is now degree, the unit the
        // jump below arrives at.
        EXPECT_EQ(angle->units.GetSize(), 2);
        // Edit jumps to the unit chosen in the list.
        ASSERT_TRUE(d.Choose(kUnitList, 0));
        ASSERT_TRUE(d.Click(kEditUnit));
        EXPECT_EQ(Selected(dialog), "degree");
        EXPECT_TRUE(d.Visible(kFactor));
        // Find takes the find field's text; an unknown name changes nothing.
        ASSERT_TRUE(d.Enter(kFindText, "Rotation"));
        ASSERT_TRUE(d.Click(kFind));
        EXPECT_EQ(Selected(dialog), "Rotation");
        // The selection is still Rotation from the search before, which makes it visible if a
        // failed search moves it.
        ASSERT_TRUE(d.Enter(kFindText, "nothing"));
        ASSERT_TRUE(d.Click(kFind));
        EXPECT_EQ(Selected(dialog), "Rotation");
        Exit(dialog);
    });
}

TEST_F(UnitsEditorTest, FileMenuAsksBeforeLeavingAndSavesUnderNewNames)
{
    const std::string fresh = folder.At("fresh.ini");
    const int result = Run([&](CQuantitiesUnitDialog& dialog, ui::DialogDriver& d) {
        OpenFixture(dialog);
        // Cancel on the question: nothing happens.
        person.AnswerNextMessage(platform::IDCANCEL);
        Menu(dialog, "&New");
        EXPECT_EQ(dialog.Database().units.GetSize(), 5);
        // A copy, so that it stays valid while further messages are recorded.
        const platform::RecordedMessage question = person.Messages().back();
        EXPECT_EQ(question.text, "Do you wish to save first?");
        EXPECT_EQ(question.style & platform::MB_TYPEMASK, platform::MB_YESNOCANCEL);
        EXPECT_EQ(question.style & platform::MB_ICONMASK, platform::MB_ICONINFORMATION);
        person.AnswerNextMessage(platform::IDNO);
        Menu(dialog, "&New");
        EXPECT_EQ(dialog.Database().units.GetSize(), 0);
        EXPECT_STREQ(dialog.Database().fileName, "NewName.ini");
        EXPECT_NE(d.FindTreeItem(kTree, "Units"), 0u);
        // A new database is saved under a name of the person's choice.
        ASSERT_TRUE(Select(d, "Units"));
        // The first of three units added to the new database: one is in it at the first save, two
        // when the fixture is overwritten, three at Exit. The counts at the end tell from this
        // which save wrote which file.
        ASSERT_TRUE(d.Click(kAdd));
        SaveAs(dialog, fresh);
        ASSERT_FALSE(person.FileRequests().empty());
        EXPECT_EQ(person.FileRequests().back().fileName, "NewName.ini");
        // Saving may name a file that does not exist yet, so the flag demanding an existing one
        // must be absent.
        EXPECT_FALSE(person.FileRequests().back().flags & ui::OFN_FILEMUSTEXIST);
        EXPECT_TRUE(person.FileRequests().back().flags & ui::OFN_OVERWRITEPROMPT);
        // Over an existing file only after Yes.
        const std::string before = unitstest::ReadFile(fixture);
        ASSERT_TRUE(d.Click(kAdd));
        person.AnswerNextFile({fixture});
        // The file name is given first and the question about overwriting follows it, so the two
        // answers are queued in that order.
        person.AnswerNextMessage(platform::IDNO);
        Menu(dialog, "&Save");
        EXPECT_EQ(unitstest::ReadFile(fixture), before);
        person.AnswerNextFile({fixture});
        person.AnswerNextMessage(platform::IDYES);
        Menu(dialog, "&Save");
        EXPECT_NE(unitstest::ReadFile(fixture), before);
        // Enter leaves the dialog open; Cancel on the close question stays.
        EXPECT_FALSE(d.PressEnter() && dialog.HasEnded());
        EXPECT_FALSE(dialog.HasEnded());
        person.AnswerNextMessage(platform::IDCANCEL);
        // The close box goes through the same question about saving as Exit, so Cancel keeps the
        // editor open on both ways out.
        dialog.SendMessage(ui::WM_CLOSE);
        EXPECT_FALSE(dialog.HasEnded());
        person.AnswerNextMessage(platform::IDCANCEL);
        Menu(dialog, "&Exit");
        EXPECT_FALSE(dialog.HasEnded());
        // Yes on Exit saves first (here under the name the person gives).
        ASSERT_TRUE(d.Click(kAdd));
        // Three answers are used in turn: Yes to saving first, the file name, and Yes to
        // overwriting, since the first save already created that file.
        person.AnswerNextMessage(platform::IDYES);
        person.AnswerNextFile({fresh});
        person.AnswerNextMessage(platform::IDYES);
        Menu(dialog, "&Exit");
    });
    EXPECT_EQ(result, ui::IDOK);
    UnitsDatabase back;
    back.fileName = fresh.c_str();
    ASSERT_EQ(back.Load(), 1);
    EXPECT_EQ(back.units.GetSize(), 3);  // newunit, newunit2, newunit3
    UnitsDatabase replaced;
    replaced.fileName = fixture.c_str();
    ASSERT_EQ(replaced.Load(), 1);
    // The fixture had five units and two domains. Finding two units and no domain shows that
    // saving replaces the whole file and merges nothing into it.
    EXPECT_EQ(replaced.units.GetSize(), 2);
    EXPECT_EQ(replaced.domains.GetSize(), 0);
}

// A save that fails says which file and why, keeps what was there, and
// leaving with "save first" then stays in the editor, so nothing is lost.
TEST_F(UnitsEditorTest, ASaveThatFailsSaysWhyAndLeavingStays)
{
    // The folder in this path is never created, so opening the file for writing fails and gives
    // the reason expected in the message below.
    const std::string missing = folder.At("missing/units.ini");
    const int result = Run([&](CQuantitiesUnitDialog& dialog, ui::DialogDriver& d) {
        OpenFixture(dialog);
        const std::string before = unitstest::ReadFile(fixture);
        ASSERT_TRUE(Select(d, "Units"));
        ASSERT_TRUE(d.Click(kAdd));
        SaveAs(dialog, missing);
        const std::string expected = "Cannot write the units file \"" + missing + "\": No such file or directory";
        EXPECT_EQ(person.Messages().back().text, expected);
        EXPECT_EQ(person.Messages().back().style & platform::MB_ICONMASK, platform::MB_ICONERROR);
        // Yes on Exit saves first; that save fails, so the editor stays.
        const std::size_t shown = person.Messages().size();
        person.AnswerNextMessage(platform::IDYES);
        person.AnswerNextFile({missing});
        Menu(dialog, "&Exit");
        EXPECT_FALSE(dialog.HasEnded());
        // Exactly two more messages: the question about saving first and the error. A save that
        // failed must not lead to a second question.
        ASSERT_EQ(person.Messages().size(), shown + 2);
        EXPECT_EQ(person.Messages().back().text, expected);
        EXPECT_EQ(unitstest::ReadFile(fixture), before);
        // The failed save must not create the folder on the way either.
        EXPECT_FALSE(std::filesystem::exists(folder.At("missing")));
        Exit(dialog);
    });
    EXPECT_EQ(result, ui::IDOK);
}

// The export makes its own dialog, so these bodies have only the driver and reach the window
// through Dialog(). The result depends on the way out alone: 0 for the close box and Escape, 1 for
// Exit.
TEST_F(UnitsEditorTest, CloseBoxGivesZeroAndExitOne)
{
    // Through the library's export, as the simulator calls it.
    person.OnModal(kTitle, [&](ui::DialogDriver& d) {
        person.AnswerNextMessage(platform::IDNO);
        d.Dialog().SendMessage(ui::WM_CLOSE);
    });
    EXPECT_EQ(ShowQuantitiesUnitDialog(), 0);
    person.OnModal(kTitle, [&](ui::DialogDriver& d) {
        person.AnswerNextMessage(platform::IDNO);
        // The Menu helper needs the dialog's own class for its menu bar; here the command behind
        // Exit is sent by its number.
        d.Dialog().SendMessage(ui::WM_COMMAND, ID_FILE_CLOSE, 0);
    });
    EXPECT_EQ(ShowQuantitiesUnitDialog(), 1);
    // Saving on the question does not change the result.
    const std::string saved = folder.At("closed.ini");
    person.OnModal(kTitle, [&](ui::DialogDriver& d) {
        person.AnswerNextMessage(platform::IDYES);
        person.AnswerNextFile({saved});
        // Escape takes the same way out as the close box, so the question appears and the result
        // is 0 even though the file was saved.
        d.PressEscape();
    });
    EXPECT_EQ(ShowQuantitiesUnitDialog(), 0);
    EXPECT_TRUE(std::filesystem::exists(saved));
}

TEST_F(UnitsEditorTest, LayoutFollowsTheWindowAndKeepsItsMinimum)
{
    Run([&](CQuantitiesUnitDialog& dialog, ui::DialogDriver& d) {
        OpenFixture(dialog);
        // Opening places the window again: the template is lower than the minimum.
        EXPECT_EQ(dialog.GetWindowRect().Width(), CQuantitiesUnitDialog::kMinWidth);
        EXPECT_EQ(dialog.GetWindowRect().Height(), CQuantitiesUnitDialog::kMinHeight);
        // A size too small in either direction sets both back to the minimum: 300 x 600 becomes
        // 462 x 440 and not 462 x 600, and 700 x 439 loses its width as well. The last row is the
        // minimum itself, which must be accepted unchanged.
        struct Size {
            int w, h, expectW, expectH;
        } sizes[] = {{800, 600, 800, 600}, {300, 600, 462, 440}, {700, 439, 462, 440}, {462, 440, 462, 440}};
        for (const Size& s : sizes) {
            dialog.ResizeTo(s.w, s.h);
            const int w = s.expectW, h = s.expectH;
            EXPECT_EQ(dialog.GetWindowRect().Width(), w);
            EXPECT_EQ(dialog.GetWindowRect().Height(), h);
            // Looks the control up at every call, so the positions are those after the latest
            // resize.
            auto rect = [&](int id) { return d.Control(id)->GetWindowRect(); };
            // The tree takes all height but 47 pixels: 553 at a height of 600, 393 at the minimum
            // of 440.
            EXPECT_EQ(rect(kTree).Height(), h - 47);
            EXPECT_EQ(rect(kDescription).right, w - 8);
            EXPECT_EQ(rect(kEffort).right, w - 16);
            EXPECT_EQ(rect(kUnitList).right, w - 16);
            // The quantity page's fields under the units group end together.
            EXPECT_EQ(rect(kSiSymbol).right, w - 8);
            EXPECT_EQ(rect(kUnitSymbol).right, rect(kSiSymbol).right);
            EXPECT_EQ(rect(kColour).right, w - 8);
            EXPECT_EQ(rect(kFind).right, w - 8);
            EXPECT_EQ(rect(kFindText).right, w - 48);
            // The two buttons, the find field and its button form one row along the bottom edge,
            // and the checks after it make sure that they do not overlap each other or the tree.
            for (int id : {kAdd, kRemove, kFindText, kFind}) EXPECT_EQ(rect(id).bottom, h - 11) << id;
            EXPECT_LT(rect(kRemove).right, rect(kFindText).left);
            EXPECT_LT(rect(kFindText).right, rect(kFind).left);
            EXPECT_LE(rect(kTree).bottom, rect(kAdd).top);
        }
        // The colour button follows the right edge by moving, not by stretching, so its width is
        // still 60 after all the resizing.
        EXPECT_EQ(dialog.Control<ui::CWnd>(kColour)->GetWindowRect().Width(), 60);
        Exit(dialog);
    });
}

TEST_F(UnitsEditorTest, EntriesShowAClosedAndAnOpenPictureOfTheirKind)
{
    Run([&](CQuantitiesUnitDialog& dialog, ui::DialogDriver& d) {
        OpenFixture(dialog);
        // The tree's fourteen pictures are those of the units tree bitmap.
        const ui::CImageList* images = dialog.Tree().GetImageList(ui::TVSIL_NORMAL);
        ASSERT_NE(images, nullptr);
        ui::CImageList expected;
        // The reference is cut from the same bitmap into pictures 16 pixels wide, with white as
        // the mask colour, and then compared pixel by pixel with what the tree uses.
        ASSERT_TRUE(expected.Create(ui::IDB_UNITS_TREE, 16, ui::RGB(255, 255, 255)));
        ASSERT_EQ(images->GetImageCount(), 14);
        for (int image = 0; image < 14; ++image)
            for (int y = 0; y < 16; ++y)
                for (int x = 0; x < 16; ++x)
                    ASSERT_EQ(images->GetPixel(image, x, y), expected.GetPixel(image, x, y)) << image;
        // Seven kinds of entry have two pictures each, which makes the fourteen. The closed one
        // has the even number and the open one follows it: an alias, for example, uses 12 and 13.
        const struct {
            const char* path;
            int image;
        } entries[] = {{"Domains/Electric", 0},  {"Quantities/Voltage", 2}, {"Units/volt", 4},
                       {"Domains", 6},           {"Quantities", 8},         {"Units", 10},
                       {"Quantities/Voltage/Potential", 12}};
        for (const auto& e : entries) {
            // No picture has the number -1, so a call that leaves these untouched fails the checks
            // below.
            int image = -1, open = -1;
            ASSERT_TRUE(dialog.Tree().GetItemImage(d.FindTreeItem(kTree, e.path), image, open)) << e.path;
            EXPECT_EQ(image, e.image) << e.path;
            EXPECT_EQ(open, e.image + 1) << e.path;
        }
        // A rebuilt tree has its pictures again.
        ASSERT_TRUE(Select(d, "Domains/Electric"));
        // Removing an item rebuilds the tree, and the picture list is made anew with it. The new
        // list has to be attached to the tree again, or the entries would lose their pictures.
        person.AnswerNextMessage(platform::IDYES);
        ASSERT_TRUE(d.Click(kRemove));
        EXPECT_EQ(d.FindTreeItem(kTree, "Domains/Electric"), 0u);
        ASSERT_NE(dialog.Tree().GetImageList(ui::TVSIL_NORMAL), nullptr);
        EXPECT_EQ(dialog.Tree().GetImageList(ui::TVSIL_NORMAL)->GetImageCount(), 14);
        Exit(dialog);
    });
}

// Saves one picture of each page for a person to look at; the test itself only checks that the
// files could be written and that CutListTexts reports nothing on any page.
TEST_F(UnitsEditorTest, PicturesOfThePages)
{
    const std::string dir = testpictures::Folder();
    Run([&](CQuantitiesUnitDialog& dialog, ui::DialogDriver& d) {
        OpenFixture(dialog);
        EXPECT_TRUE(ui::SaveWindowPng(dialog, dir + "/units_editor_start.png"));
        EXPECT_EQ(ui::CutListTexts(dialog), std::vector<std::string>{});
        ASSERT_TRUE(Select(d, "Domains/Electric"));
        EXPECT_TRUE(ui::SaveWindowPng(dialog, dir + "/units_editor_domain.png"));
        EXPECT_EQ(ui::CutListTexts(dialog), std::vector<std::string>{});
        ASSERT_TRUE(Select(d, "Quantities/Voltage"));
        // Choosing a row fills the unit symbol and enables the buttons of the list, so the picture
        // shows the page in use.
        ASSERT_TRUE(d.Choose(kUnitList, 1));
        EXPECT_TRUE(ui::SaveWindowPng(dialog, dir + "/units_editor_quantity.png"));
        EXPECT_EQ(ui::CutListTexts(dialog), std::vector<std::string>{});
        ASSERT_TRUE(Select(d, "Units/millivolt"));
        EXPECT_TRUE(ui::SaveWindowPng(dialog, dir + "/units_editor_unit.png"));
        EXPECT_EQ(ui::CutListTexts(dialog), std::vector<std::string>{});
        Exit(dialog);
    });
}

}  // namespace
