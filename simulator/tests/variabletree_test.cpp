// The editable variable tree: SI-prefix numbers read and written, entries
// in their units and their element forms, the hierarchy of names and
// aliases, collecting with relative names, writing back and the tree-control
// mirror.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "platform/texttable.h"
#include "platform/ui/dialog.h"
#include "platform/ui/treectrl.h"
#include "simulator/dialogs/variabletree.h"
#include "simulator/model/libraryunits.h"
#include "simulator/model/model.h"
#include "simulator/model/tables.h"
#include "simulator/model/variable.h"
#include "simulatortest.h"
#include "unitseditor/database/dquitems.h"
#include "unitseditor/database/unitsdatabase.h"

namespace {

// Follows a value from typed text to the model's cell and back. Numbers with SI prefix letters are
// parsed and formatted, entries hold a variable's values in its display unit, and TModel nodes
// arrange the entries by the backslash-separated parts of their names. An edit stays in the entry
// until WriteToModel carries it to the cell, and RefreshValues brings the cell's value into the
// entry. The tests build trees from variables declared by hand or let a Model build them, then
// collect, edit and remove entries and mirror the nodes in a tree control.
TEST(ParseSiNumber, ReadsWholeNumbersWithAnOptionalPrefixLetter)
{
    // An exponent and a prefix letter work together: 12e3k is 12000 * 1000 = 1.2e7. A capital E at
    // the end is the prefix exa, so 2.5E is 2.5e18, while 1e in the refused list below is an
    // exponent without digits.
    const struct {
        const char* text;
        double value;
    } good[] = {
        {" 4.7k ", 4700.0}, {"10", 10.0},     {"2.5E", 2.5e18},  {"-2.5m", -0.0025}, {"1e3", 1000.0},
        {"12e3k", 1.2e7},   {"1e3k", 1e6},    {"3u", 3e-6},      {"0.5d", 0.05},     {"7h", 700.0},
        {"1Y", 1e24},       {"1y", 1e-24},    {"+.5", 0.5},
    };
    for (const auto& c : good) {
        double v = -1.0;
        ASSERT_EQ(ParseSiNumber(c.text, v), 1) << c.text;
        // The tolerance is relative, because the values run from 1e-24 to 1e24 and one fixed limit
        // could not suit both ends.
        EXPECT_NEAR(v, c.value, std::fabs(c.value) * 1e-15) << c.text;
    }
    // Anything but a whole number (less a final prefix letter) is refused
    // and leaves the value alone, so a slip such as 4.7q3 cannot pass as 4.7.
    for (const char* bad : {"3x", "", "   ", "4.7q3", "4.7q", "1e400", "nan", "inf", "-inf", "0x10", "k", "4..7",
                            "1e", "4.7 k", "1,5", "1e400k"}) {
        // 42 is a marker: if it is still there after the call, the refused text did not touch the
        // caller's value.
        double v = 42.0;
        EXPECT_EQ(ParseSiNumber(bad, v), 0) << bad;
        EXPECT_EQ(v, 42.0) << bad;
    }
}

TEST(FormatSiNumber, PicksThePrefixByMagnitude)
{
    // Texts as Python's "%.13g" % value gives them for the scaled values.
    const struct {
        // The prefix follows the size without the sign, so -4.7e-9 becomes -4.7 with n. Values
        // beyond the prefixes on either side, such as 2e16 and 5e-19, keep their own exponent and
        // get an empty prefix.
        double in;
        const char* number;
        const char* prefix;
        double scaled;
    } cases[] = {
        {0.0025, "2.5", "m", 2.5},      {1500.0, "1.5", "k", 1.5},     {999.0, "999", "", 999.0},
        {1.0, "1", "", 1.0},            {0.0, "0", "", 0.0},           {2e16, "2e+16", "", 2e16},
        {-4.7e-9, "-4.7", "n", -4.7},   {3.3e12, "3.3", "T", 3.3},
        {2.2e-16, "220", "a", 220.0},   {5e-19, "5e-19", "", 5e-19},  {47e6, "47", "M", 47.0},
    };
    for (const auto& c : cases) {
        // A copy, because the function replaces its first argument with the scaled number: 0.0025
        // goes in and 2.5 comes out.
        double x = c.in;
        std::string number, prefix;
        EXPECT_EQ(FormatSiNumber(x, number, prefix, true), 1);
        EXPECT_EQ(number, c.number) << c.in;
        EXPECT_EQ(prefix, c.prefix) << c.in;
        EXPECT_NEAR(x, c.scaled, std::fabs(c.scaled) * 1e-12) << c.in;
    }
    // 1e15 lies on no rule's side but the ">= 1e12" one: 1000 T.
    double x = 1e15;
    // The table above gives 2e16 no prefix, so the upper limit for T lies somewhere between that
    // and the 1e15 used here.
    std::string number, prefix;
    FormatSiNumber(x, number, prefix, true);
    EXPECT_EQ(number, "1000");
    EXPECT_EQ(prefix, "T");
    // Without prefixes the value stays as it is.
    x = 1500.0;
    // The prefix string still holds T from the call before, so the empty text expected below shows
    // that it is reset and not just left alone.
    FormatSiNumber(x, number, prefix, false);
    EXPECT_EQ(number, "1500");
    EXPECT_EQ(prefix, "");
    EXPECT_EQ(x, 1500.0);
}

// A quantity "Length" with m (1) and km (1000); the tests set the units
// database's two settings and put them back.
class TreeUnitsTest : public ::testing::Test {
protected:
    TreeUnitsTest() : length("Length"), metre("metre"), kilometre("kilometre"), millimetre("millimetre")
    {
        // The metre keeps the factor it was constructed with. The other two are set relative to
        // it, so a value in kilometres times 1000 is a value in metres.
        metre.symbol = "m";
        kilometre.symbol = "km";
        kilometre.factor = 1000.0;
        millimetre.symbol = "mm";
        millimetre.factor = 0.001;
        metre.SetQuantity(&length);
        kilometre.SetQuantity(&length);
        millimetre.SetQuantity(&length);
    }
    void SetUp() override
    {
        simtest::UsePrivateProfile();
        // The settings belong to the one shared units database, so a test that left them changed
        // would alter the results of tests that run after it.
        savedSi = LibraryUnits().computeOnlyInSI;
        savedPrefixes = LibraryUnits().useNumericPrefixes;
    }
    void TearDown() override
    {
        LibraryUnits().computeOnlyInSI = savedSi;
        LibraryUnits().useNumericPrefixes = savedPrefixes;
        // The units let go of the quantity here, while all four objects still exist. Destruction
        // of the members comes only after TearDown.
        metre.SetQuantity(nullptr);
        kilometre.SetQuantity(nullptr);
        millimetre.SetQuantity(nullptr);
    }
    DquQuantity length;
    DquUnit metre, kilometre, millimetre;
    int savedSi = 1, savedPrefixes = 1;
};

TEST_F(TreeUnitsTest, DisplayUnitFactorBothWays)
{
    double cell = 2500.0;
    Variable v("p", 0, &cell, Variable::Real, 'P', 0, "a length");
    v.SetUnit(&metre);
    v.SetDisplayUnit(&kilometre);
    LibraryUnits().computeOnlyInSI = 1;
    {
        // When computing in SI the cell is in metres: 2500 / 1000 shows as 2.5 km, and an edit to
        // 3 km is written back as 3 * 1000 = 3000.
        TParameter e("p", &v, 0, 0);
        EXPECT_EQ(e.displayUnit, &kilometre);
        EXPECT_DOUBLE_EQ(e.Value(0, 0), 2.5);
        e.SetValue(0, 0, 3.0);
        e.WriteToModel();
        EXPECT_DOUBLE_EQ(cell, 3000.0);
    }
    // Computing in the declared units: a declared km shown in mm.
    LibraryUnits().computeOnlyInSI = 0;
    cell = 2.0;
    // Now the cell holds kilometres, the declared unit. Shown in millimetres, 2 becomes 2 * 1000 /
    // 0.001 = 2e6, and the edit to 5e5 mm goes back as 5e5 * 0.001 / 1000 = 0.5.
    Variable w("q", 0, &cell, Variable::Real, 'P', 0, "");
    w.SetUnit(&kilometre);
    w.SetDisplayUnit(&millimetre);
    TParameter e("q", &w, 0, 0);
    EXPECT_DOUBLE_EQ(e.Value(0, 0), 2e6);
    e.SetValue(0, 0, 5e5);
    e.WriteToModel();
    EXPECT_DOUBLE_EQ(cell, 0.5);
    // Converting the entry to km and back to the declared unit.
    e.ChangeDisplayUnit(&kilometre);
    // Choosing the declared unit leaves no display unit at all, so code that reads displayUnit
    // must take null to mean the declared unit.
    EXPECT_EQ(e.displayUnit, nullptr);
    EXPECT_DOUBLE_EQ(e.Value(0, 0), 0.5);
    e.ChangeDisplayUnit(&metre);
    // Changing the unit converts the value the entry holds: 0.5 km turns into 500 m. The length
    // itself stays the same, which is why the cell still reads 0.5 after the write below.
    EXPECT_DOUBLE_EQ(e.Value(0, 0), 500.0);
    e.WriteToModel();  // the first name gives the variable its display unit
    EXPECT_EQ(w.GetDisplayUnit(), &metre);
    EXPECT_DOUBLE_EQ(cell, 0.5);
}

TEST_F(TreeUnitsTest, ValueTextsWithPrefixUnitAndKind)
{
    LibraryUnits().computeOnlyInSI = 1;
    LibraryUnits().useNumericPrefixes = 1;
    double cell = 1500.0;
    Variable v("x", 0, &cell, Variable::Real, 's', 0, "");
    v.SetUnit(&metre);
    TVariable e("x", &v, 0, 0);
    // The km here is the prefix k put in front of the symbol m. The variable's unit is still the
    // metre, as the plain unit text {m} shows.
    EXPECT_EQ(e.FormatValueWithUnit(0, 0), "1.5 {km}");
    EXPECT_EQ(e.FormatValueWithUnit(0, 0, false), "1500 {m}");
    EXPECT_EQ(e.FormatValue(0, 0), "1500");
    std::string unitText;
    EXPECT_EQ(e.GetUnitText(unitText), 1);
    EXPECT_EQ(unitText, "{m}");
    EXPECT_EQ(e.GetKindText(), "Independent State");
    // A prefix needs three consents: the call's own argument, the unit's prefixAllowed and the
    // database's useNumericPrefixes. Each is switched off in turn, and each alone is enough to
    // bring back 1500 {m}.
    metre.prefixAllowed = 0;
    EXPECT_EQ(e.FormatValueWithUnit(0, 0), "1500 {m}");
    metre.prefixAllowed = 1;
    LibraryUnits().useNumericPrefixes = 0;
    EXPECT_EQ(e.FormatValueWithUnit(0, 0), "1500 {m}");

    // In binary this sum is slightly more than 0.3, about 0.30000000000000004. Rounding to 13
    // digits hides the difference.
    double plain = 0.1 + 0.2;
    Variable u("u", 0, &plain, Variable::Real, 'V', 0, "");
    TVariable f("u", &u, 0, 0);
    EXPECT_EQ(f.FormatValueWithUnit(0, 0), "0.3");  // 13 digits
    EXPECT_EQ(f.GetUnitText(unitText), 0);
}

TEST(TVariableStrings, OwnBlocksApartFromTheModel)
{
    double cell = platform::StoreText("data.txt");
    Variable v("file", 0, &cell, Variable::String, 'P', 0, "");
    {
        TParameter e("file", &v, 0, 0);
        // Remembered before the write, because WriteToModel puts a new id in the cell and the old
        // one is needed to check that its block is gone.
        const double modelId = cell;
        // The entry works on its own copy of the text. If it shared the model's id, editing the
        // entry would change the model before WriteToModel.
        EXPECT_NE(e.values[0], modelId);
        std::string text;
        EXPECT_EQ(e.GetStringValue(text, 0, 0), 1);
        EXPECT_EQ(text, "data.txt");
        e.SetText(0, 0, "other.txt");
        EXPECT_STREQ(platform::LookupText(cell), "data.txt");  // not yet written
        e.WriteToModel();
        EXPECT_STREQ(platform::LookupText(cell), "other.txt");
        EXPECT_EQ(platform::LookupText(modelId), nullptr);  // the old block is freed
        EXPECT_EQ(e.FormatValueWithUnit(0, 0), "other.txt");
    }
    // The cell now refers to the text stored by WriteToModel. The entry has ended with its block
    // and the model's text is still alive, so it is released here.
    platform::ReleaseText(cell);
    // An entry without model cells shows an empty text and ignores writes.
    TVariable none("n", nullptr, 0, 0);
    EXPECT_EQ(none.FormatValue(0, 0), "0");
    // There is no cell to write to, so the call only has to return without touching anything.
    none.WriteToModel();
}

// Variables declared without a model: names, kind and cells as the model
// would give them.
struct Declared {
    // The first name goes to the constructor and the others become aliases in the order given. The
    // caller gets a plain pointer while the object stays owned by this struct.
    Variable* Add(const std::vector<std::string>& names, char kind, double* cells, int rows = 1, int cols = 1)
    {
        auto v = std::make_unique<Variable>(names[0].c_str(), 0, cells, Variable::Real, kind, 0, "");
        for (std::size_t i = 1; i < names.size(); ++i) v->AddName(names[i].c_str(), 0);
        v->rows = rows;
        v->cols = cols;
        all.push_back(std::move(v));
        return all.back().get();
    }
    // Each variable has its own heap block, so pointers handed out earlier stay valid when the
    // vector grows. The tests declare this struct before their trees, so the variables outlive the
    // entries that point to them.
    std::vector<std::unique_ptr<Variable>> all;
};

TEST(TModelTree, AliasesGoUnderEachNameWithTheirFlags)
{
    Declared d;
    double x = 1.0;
    TModel root("model", '\\', nullptr, ModelTreeKind);
    // One variable with two names makes two entries, x under a\b and y under c. The nodes on the
    // way are created as the name is taken apart at the backslashes.
    root.InsertVariable(d.Add({"a\\b\\x", "c\\y"}, 'V', &x));
    ASSERT_EQ(root.ChildCount(), 2);
    TModel* a = root.FindChild("a");
    ASSERT_NE(a, nullptr);
    TModel* b = a->FindChild("b");
    ASSERT_NE(b, nullptr);
    ASSERT_EQ(b->variables.size(), 1u);
    EXPECT_EQ(b->variables[0]->name, "x");
    EXPECT_EQ(b->variables[0]->isAlias, 0);
    EXPECT_EQ(b->variables[0]->hasAliases, 1);
    TModel* c = root.FindChild("c");
    ASSERT_EQ(c->variables.size(), 1u);
    EXPECT_EQ(c->variables[0]->name, "y");
    EXPECT_EQ(c->variables[0]->isAlias, 1);
    // The path leaves out the root's own name, so it can be joined with an entry's name to give
    // the variable's name in the model.
    EXPECT_EQ(b->RelativePath(), "a\\b");
    EXPECT_EQ(root.RelativePath(), "");
    EXPECT_EQ(FullEntryName(b, "x"), "a\\b\\x");
    EXPECT_EQ(FullEntryName(&root, "q"), "q");
    // With two children the valid indices are 0 and 1. One past the end and a negative index both
    // give null.
    EXPECT_EQ(root.GetChild(2), nullptr);
    EXPECT_EQ(root.GetChild(-1), nullptr);
    // Names are matched with case counting.
    root.InsertVariable(d.Add({"A\\z"}, 'V', &x));
    EXPECT_EQ(root.ChildCount(), 3);
    EXPECT_EQ(b->TreeKindOf(), ModelTreeKind);
}

TEST(TModelTree, ElementRecordsOfFavouritesBecomeOneCellEntries)
{
    double m[12] = {}, v[5] = {};
    Declared d;
    Variable* mr = d.Add({"m"}, 'V', m, 3, 4);
    // The element fields count from 0. Row 1, column 2 of the 3 by 4 matrix is cell 1 * 4 + 2 = 6,
    // named m[2,3], and row 2 of the column vector is cell 2, named v[3].
    mr->isElementEntry = 1;
    mr->elementRow = 1;
    mr->elementCol = 2;
    Variable* vr = d.Add({"sub\\v"}, 'V', v, 5, 1);
    vr->isElementEntry = 1;
    vr->elementRow = 2;
    TModel root("favorites", '\\', nullptr, FavoritesTreeKind);
    root.InsertVariable(mr);
    root.InsertVariable(vr);
    ASSERT_EQ(root.variables.size(), 1u);
    const TVariable& em = *root.variables[0];
    EXPECT_EQ(em.name, "m[2,3]");
    EXPECT_EQ(em.cells, m + 6);
    EXPECT_EQ(em.rows, 1);
    EXPECT_EQ(em.columns, 1);
    EXPECT_EQ(em.elementRow, 1);
    EXPECT_EQ(em.elementColumn, 2);
    const TModel* sub = root.FindChild("sub");
    ASSERT_NE(sub, nullptr);
    EXPECT_EQ(sub->TreeKindOf(), FavoritesTreeKind);
    EXPECT_EQ(sub->variables[0]->name, "v[3]");
    EXPECT_EQ(sub->variables[0]->cells, v + 2);
    m[6] = 7.5;
    // The entry took its value when it was inserted, so a later change in the cell shows only
    // after a refresh.
    root.RefreshValues();
    EXPECT_EQ(em.Value(0, 0), 7.5);
}

TEST(TModelTree, CollectsEveryEntryOnceWithRelativeNames)
{
    Declared d;
    double cells[6] = {};
    TModel root("model", '\\', nullptr, ModelTreeKind);
    root.InsertVariable(d.Add({"x"}, 'V', cells));
    root.InsertVariable(d.Add({"k"}, 'P', cells + 1));
    root.InsertVariable(d.Add({"sub\\y"}, 'V', cells + 2));
    root.InsertVariable(d.Add({"sub\\p"}, 'P', cells + 3));
    root.InsertVariable(d.Add({"sub\\deep\\x0"}, 'I', cells + 4));
    root.InsertVariable(d.Add({"sub\\pi"}, 'k', cells + 5));
    std::vector<TVariable*> entries;
    std::vector<std::string> names;
    // Without parameters only the variables.
    EXPECT_EQ(root.CollectVariables(entries, names), 2);
    EXPECT_EQ(names, (std::vector<std::string>{"x", "sub\\y"}));
    root.SetWithParameters(1);
    entries.clear();
    names.clear();
    // The order goes by kind over the whole tree: first the variables of all nodes, then
    // parameters, initial values and constants. That is why sub\y comes before k, although k was
    // inserted earlier and sits at the root.
    EXPECT_EQ(root.CollectVariables(entries, names), 6);
    EXPECT_EQ(names, (std::vector<std::string>{"x", "sub\\y", "k", "sub\\p", "sub\\deep\\x0", "sub\\pi"}));
    // From the child: its own parameter once.
    TModel* sub = root.FindChild("sub");
    entries.clear();
    names.clear();
    EXPECT_EQ(sub->CollectVariables(entries, names), 4);
    EXPECT_EQ(names, (std::vector<std::string>{"y", "p", "deep\\x0", "pi"}));
    entries.clear();
    names.clear();
    // The last argument is put before each name with a backslash between them, which lets a caller
    // supply the path leading to the node.
    EXPECT_EQ(sub->CollectParameters(entries, names, "pre"), 1);
    EXPECT_EQ(names, (std::vector<std::string>{"pre\\p"}));
    // Removing an entry of a child.
    TVariable* y = sub->variables[0].get();
    // The search starts at the root and reaches the child that holds the entry. A second call
    // finds nothing and reports 0.
    EXPECT_EQ(root.RemoveEntry(y), 1);
    EXPECT_EQ(root.RemoveEntry(y), 0);
    EXPECT_TRUE(sub->variables.empty());
}

TEST(TModelTree, WritesEachVariableFromTheNameThatWasEdited)
{
    Declared d;
    double p = 1.0, k = 9.0;
    TModel root("model", '\\', nullptr, ModelTreeKind);
    Variable* v = d.Add({"first\\p", "second\\q"}, 'P', &p);
    root.InsertVariable(v);
    root.InsertVariable(d.Add({"k"}, 'k', &k));
    // The kind letter decides the list: P puts the variable among the parameters and k among the
    // constants, under each of its names.
    TVariable* alias = root.FindChild("second")->parameters[0].get();
    ASSERT_EQ(alias->isAlias, 1);
    // Typed under the alias, which is written after the first name: the
    // untouched first name must not undo it.
    alias->SetValue(0, 0, 5.0);
    root.constants[0]->SetValue(0, 0, 1.0);
    root.WriteToModel();
    EXPECT_EQ(p, 5.0);
    EXPECT_EQ(k, 9.0);  // constants are never written
    // Without edits the first in tree order is written (same values).
    root.RefreshValues();
    // After the refresh both entries hold the 5 from the cell, so it makes no difference which of
    // them is written.
    root.WriteToModel();
    EXPECT_EQ(p, 5.0);
}

TEST(TreeControlFiller, MirrorsSortsAndFindsByPath)
{
    Declared d;
    double cells[4] = {};
    TModel root("model", '\\', nullptr, ModelTreeKind);
    root.InsertVariable(d.Add({"zeta\\x"}, 'V', cells));
    root.InsertVariable(d.Add({"alpha\\inner\\y"}, 'V', cells + 1));
    TModel favourites("favorites", '\\', nullptr, FavoritesTreeKind);
    favourites.InsertVariable(d.Add({"alpha\\f"}, 'V', cells + 2));

    ui::CDialog host;
    host.Declare(ui::ControlKind::Tree, 1031, "", {0, 0, 100, 100});
    ASSERT_TRUE(host.Create());
    auto* tree = host.Control<ui::CTreeCtrl>(1031);
    ASSERT_NE(tree, nullptr);
    TreeControlFiller filler;
    filler.Attach(tree);
    filler.InsertSubtree(&root, 0, 1, nullptr);
    filler.InsertSubtree(&favourites, 2, 3, nullptr);
    // Only nodes become items, not their variables: model, zeta, alpha and inner are four, and
    // favorites with its own alpha makes six.
    EXPECT_EQ(tree->GetCount(), 6);
    // Inserting again adds nothing.
    filler.InsertSubtree(&root, 0, 1, nullptr);
    EXPECT_EQ(tree->GetCount(), 6);
    // zeta was inserted first, so finding alpha in front proves the sort. The top level keeps its
    // insertion order, since model is still the first root although favorites would sort before
    // it.
    filler.SortChildren(false);
    const ui::HTREEITEM first = tree->GetChildItem(root.treeItem);
    EXPECT_EQ(tree->GetItemText(first), "alpha");
    EXPECT_EQ(tree->GetItemText(tree->GetRootItem()), "model");

    std::uintptr_t item = 0;
    // The result is the number of path parts that matched, counted from the top. All three match
    // here, so the item is the one for inner.
    EXPECT_EQ(filler.FindItemByPath({"model", "alpha", "inner"}, item, 1), 3);
    EXPECT_EQ(filler.FindNode(item), root.FindChild("alpha")->FindChild("inner"));
    // The last argument decides what a partial match leaves in item. With 0 it is the deepest item
    // reached, here the root, and with 1 it is 0 unless the whole path was found.
    EXPECT_EQ(filler.FindItemByPath({"model", "nothing", "inner"}, item, 0), 1);
    EXPECT_EQ(item, root.treeItem);
    EXPECT_EQ(filler.FindItemByPath({"model", "nothing"}, item, 1), 1);
    EXPECT_EQ(item, 0u);
    EXPECT_EQ(filler.FindItemByPath({"favorites", "alpha"}, item, 1), 2);
    EXPECT_EQ(filler.FindNode(item), favourites.FindChild("alpha"));
    EXPECT_EQ(filler.FindItemByPath({"Model"}, item, 0), 0);  // case counts
    EXPECT_EQ(item, 0u);

    // zeta holds the variable x but has no child node, and that is enough to count as a leaf.
    tree->SelectItem(root.FindChild("zeta")->treeItem);
    EXPECT_EQ(filler.IsSelectedLeaf(), 1);
    tree->SelectItem(root.treeItem);
    EXPECT_EQ(filler.IsSelectedLeaf(), 0);

    // Clearing also resets the item handles stored in the nodes, at every depth checked here, so
    // no node keeps the handle of an item that is gone.
    filler.Clear();
    EXPECT_EQ(tree->GetCount(), 0);
    EXPECT_EQ(root.treeItem, 0u);
    EXPECT_EQ(root.FindChild("alpha")->FindChild("inner")->treeItem, 0u);
    EXPECT_EQ(filler.FindNode(item), nullptr);
    host.DestroyWindow();
}

// The model's builders: the lists in their order, parameters only when
// asked, the selection trees and their absence when empty.
class ModelTreesTest : public simtest::EulerModelTest {
protected:
    Model& M() { return *ModelFromIndex(model); }
};

TEST_F(ModelTreesTest, BuildersFollowTheListsAndTheParametersFlag)
{
    Model& m = M();
    double cells[4] = {1, 2, 3, 4};
    m.AddVariable("sub\\v", 'V', 0, 0, cells, "", "");
    m.AddVariable("sub\\gain", 'P', 0, 0, cells + 1, "", "");
    m.AddVariable("x0", 'I', 0, 0, cells + 2, "", "");
    m.AddVariable("pi", 'k', 0, 0, cells + 3, "", "");
    auto tree = m.BuildVariableTree(1, 0);
    ASSERT_TRUE(tree);
    EXPECT_EQ(tree->GetName(), "m");
    std::vector<TVariable*> entries;
    std::vector<std::string> names;
    tree->CollectVariables(entries, names);
    // Counting a single name keeps the check independent of other entries the model may hold.
    EXPECT_EQ(std::count(names.begin(), names.end(), "sub\\v"), 1);
    EXPECT_EQ(std::count(names.begin(), names.end(), "sub\\gain"), 0);
    auto withPars = m.BuildVariableTree(1, 1);
    entries.clear();
    names.clear();
    withPars->CollectVariables(entries, names);
    EXPECT_EQ(std::count(names.begin(), names.end(), "sub\\gain"), 1);
    EXPECT_EQ(std::count(names.begin(), names.end(), "pi"), 1);
    // With both flags 0 the root has no variables, but parameters, initial values and constants
    // can still be collected through their own calls.
    auto pars = m.BuildVariableTree(0, 0);
    ASSERT_TRUE(pars);
    EXPECT_TRUE(pars->variables.empty());
    entries.clear();
    names.clear();
    EXPECT_EQ(pars->CollectParameters(entries, names), 1);
    entries.clear();
    names.clear();
    EXPECT_EQ(pars->CollectInitialValues(entries, names), 1);
    EXPECT_EQ(pars->CollectConstants(entries, names), 2);

    // A selection without entries gives no tree at all, so callers have to test the result before
    // using it. The input probes below stay empty in the same way when only an output probe is
    // added.
    EXPECT_FALSE(m.BuildFavoritesTree());
    m.AddFavoriteByName("sub\\v");
    auto favourites = m.BuildFavoritesTree();
    ASSERT_TRUE(favourites);
    EXPECT_EQ(favourites->GetName(), "favorites");
    EXPECT_EQ(favourites->FindChild("sub")->TreeKindOf(), FavoritesTreeKind);
    EXPECT_FALSE(m.BuildInputProbesTree());
    m.AddOutputProbeByName("x0");
    auto probes = m.BuildOutputProbesTree();
    ASSERT_TRUE(probes);
    EXPECT_EQ(probes->GetName(), "output probes");
    EXPECT_EQ(probes->TreeKindOf(), OutputProbesTreeKind);

    // While another thread holds the lock nothing is built.
    simtest::WhileAnotherThreadHoldsTheLock([&] { EXPECT_FALSE(m.BuildVariableTree(1, 0)); });
}

}  // namespace
