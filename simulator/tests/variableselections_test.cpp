// Favourites and probes added from a known variable (with the list of new
// entries) and removed by name, also names that hold brackets; the editors'
// kind texts; the parameter editor's owned copies of a variable's bounds.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "simulator/model/boundsvariable.h"
#include "simulator/model/model.h"
#include "simulator/model/tables.h"
#include "simulator/model/variable.h"
#include "simulatortest.h"

namespace {

// Adds matrix elements and oddly named variables to a model's three selection lists and removes
// them again, then checks the kind texts and the bounds entries by themselves. The selection tests
// declare variables over the fixture's own cells, so an entry's storage can be compared by
// address. An entry is told by its variable's name and a zero-based element, while a suffix in a
// name counts from 1. The lists are reached by number: 1 holds the favourites, 2 the input probes
// and 3 the output probes.
class VariableSelectionsTest : public simtest::EulerModelTest {
protected:
    Model& M() { return *ModelFromIndex(model); }
    // A 2 × 2 plain variable m with its own cells.
    Variable* DeclareMatrix()
    {
        VariableStructure record{};
        record.name = const_cast<char*>("m");
        record.kind = 'V';
        record.rows = 2;
        record.columns = 2;
        record.storage = cells;
        M().AddVariableStructure(&record);
        int r = 0, c = 0;
        return M().FindVariable("m", r, c, 1);
    }
    static std::vector<std::pair<int, int>> Elements(const std::vector<Variable*>& list)
    {
        std::vector<std::pair<int, int>> out;
        for (const Variable* e : list) out.emplace_back(e->elementRow, e->elementCol);
        return out;
    }
    double cells[4] = {1, 2, 3, 4};
};

TEST_F(VariableSelectionsTest, WholeMatrixThenDuplicateThenRemoveFirstElement)
{
    Variable* m = DeclareMatrix();
    ASSERT_NE(m, nullptr);
    std::vector<Variable*> added;
    // Row and column -1 with a bare name ask for the whole matrix, which goes in row by row as one
    // entry per element.
    M().AddToFavorites(m, "m", -1, -1, &added);
    const std::vector<std::pair<int, int>> all{{0, 0}, {0, 1}, {1, 0}, {1, 1}};
    EXPECT_EQ(Elements(M().GetFavorites()), all);
    EXPECT_EQ(added, M().GetFavorites());
    for (const Variable* e : added) {
        EXPECT_EQ(e->GetName(), "m");
        EXPECT_EQ(e->isElementEntry, 1);
        // An entry keeps the start of the whole matrix, not the address of its own element;
        // elementRow and elementCol tell which cell is meant.
        EXPECT_EQ(e->GetStorage(), cells);
    }

    added.clear();
    // The suffix means element (1,0) and the arguments mean (0,0); both are favourites already, so
    // neither the list nor the list of new entries grows.
    M().AddToFavorites(m, "m[2,1]", 0, 0, &added);
    EXPECT_TRUE(added.empty());
    EXPECT_EQ(M().GetFavorites().size(), 4u);

    // A bare name removes element (0,0) alone, not the whole matrix.
    M().RemoveFromFavorites("m");
    const std::vector<std::pair<int, int>> rest{{0, 1}, {1, 0}, {1, 1}};
    EXPECT_EQ(Elements(M().GetFavorites()), rest);
}

TEST_F(VariableSelectionsTest, ProbesKeepTheirOwnListsAndRemoveByElement)
{
    Variable* m = DeclareMatrix();
    ASSERT_NE(m, nullptr);
    std::vector<Variable*> added;
    M().AddToInputProbes(m, "m[1,2]", -1, -1, &added);  // the suffix wins over -1
    M().AddToOutputProbes(m, "m", 1, 1, &added);
    // The list of new entries may be null. This entry is therefore not reported, and added stays
    // at two: one input and one output probe.
    M().AddToOutputProbes(m, "m", 1, 0, nullptr);
    ASSERT_EQ(added.size(), 2u);
    EXPECT_EQ(Elements(*M().SelectionList(2)), (std::vector<std::pair<int, int>>{{0, 1}}));
    // Entries stand in the order they were added, so (1,1) comes before (1,0).
    EXPECT_EQ(Elements(*M().SelectionList(3)), (std::vector<std::pair<int, int>>{{1, 1}, {1, 0}}));
    EXPECT_TRUE(M().GetFavorites().empty());

    // Counted from 1, this suffix is element (1,1); the entry for (1,0) must stay.
    M().RemoveFromOutputProbes("m[2,2]");
    EXPECT_EQ(Elements(*M().SelectionList(3)), (std::vector<std::pair<int, int>>{{1, 0}}));
    M().RemoveFromInputProbes("m");  // element (0,0) is not a probe: nothing goes
    EXPECT_EQ(M().SelectionList(2)->size(), 1u);
    M().RemoveFromInputProbes("m[1,2]");
    EXPECT_TRUE(M().SelectionList(2)->empty());
}

TEST_F(VariableSelectionsTest, ElementsOutsideTheVariableAddNothing)
{
    Variable* m = DeclareMatrix();
    ASSERT_NE(m, nullptr);
    std::vector<Variable*> added;
    // The valid suffixes of the 2 × 2 matrix run from 1 to 2, so row 3 is past the end and 0 lies
    // before the start. The plain arguments run from 0 to 1, which rules out row 2 and column 5. A
    // null variable or a null name adds nothing either.
    M().AddToFavorites(m, "m[3,1]", 0, 0, &added);
    M().AddToFavorites(m, "m[0]", 0, 0, &added);
    M().AddToFavorites(m, "m", 2, 0, &added);
    M().AddToFavorites(m, "m", 0, 5, &added);
    M().AddToFavorites(nullptr, "m", 0, 0, &added);
    M().AddToFavorites(m, nullptr, 0, 0, &added);
    EXPECT_TRUE(added.empty());
    EXPECT_TRUE(M().GetFavorites().empty());
    M().AddToFavorites(m, "m", 1, 1, &added);
    ASSERT_EQ(added.size(), 1u);
    // The refused calls used up no index: the first entry really added gets 0.
    EXPECT_EQ(added[0]->GetIndex(), 0);
}

// A name may hold brackets that give no element ("[k]", "m[2]"): it names
// its whole variable when no variable has the name before the brackets,
// and the entries keep it, whichever way they are added or removed.
TEST_F(VariableSelectionsTest, NamesThatHoldBracketsAreWholeNames)
{
    // The first name has nothing before its bracket. The second would be an element of m, but this
    // test declares no m, so the whole text has to be the name.
    const char* const names[] = {"[k]", "m[2]"};
    for (int i = 0; i < 2; ++i) {
        VariableStructure record{};
        record.name = const_cast<char*>(names[i]);
        record.kind = 'V';
        record.rows = record.columns = 1;
        record.storage = cells + i;
        M().AddVariableStructure(&record);
    }
    for (const char* name : names) {
        // Starting from -1 shows that FindVariable itself writes (0,0) for a whole name, and does
        // not take the 2 in "m[2]" as an element.
        int row = -1, col = -1;
        Variable* v = M().FindVariable(name, row, col, 1);
        ASSERT_NE(v, nullptr) << name;
        EXPECT_EQ(v->GetName(), name);
        EXPECT_EQ(std::make_pair(row, col), std::make_pair(0, 0)) << name;
        // The favourites and input probes are filled by name and the output probes from the
        // variable found, so both ways in must keep the brackets.
        M().AddFavoriteByName(name);
        M().AddInputProbeByName(name);
        M().AddToOutputProbes(v, name, -1, -1, nullptr);
    }
    for (int type = 1; type <= 3; ++type) {
        std::vector<std::string> kept;
        for (const Variable* e : *M().SelectionList(type)) kept.push_back(e->GetName());
        EXPECT_EQ(kept, (std::vector<std::string>{"[k]", "m[2]"})) << type;
        EXPECT_EQ(Elements(*M().SelectionList(type)), (std::vector<std::pair<int, int>>{{0, 0}, {0, 0}})) << type;
        // Both entries are element (0,0), so the address proves that the second belongs to the
        // variable declared over cells + 1.
        EXPECT_EQ((*M().SelectionList(type))[1]->GetStorage(), cells + 1) << type;
    }
    // Each list loses one of its two entries, and each of the two names is removed at least once.
    const struct {
        int type;
        const char* removed;
        const char* left;
    } removals[] = {{1, "m[2]", "[k]"}, {2, "[k]", "m[2]"}, {3, "m[2]", "[k]"}};
    for (const auto& r : removals) {
        if (r.type == 1) M().RemoveFromFavorites(r.removed);
        if (r.type == 2) M().RemoveFromInputProbes(r.removed);
        if (r.type == 3) M().RemoveFromOutputProbes(r.removed);
        ASSERT_EQ(M().SelectionList(r.type)->size(), 1u) << r.removed;
        EXPECT_EQ(M().SelectionList(r.type)->front()->GetName(), r.left);
    }
}

TEST(VariableKindText, EveryLetterOfTheTableAndOthers)
{
    // Case matters: 's' is an independent state and 'S' a dependent one, and 'P' is a parameter
    // while 'p' is unknown. The zero character and 'K' stand for kinds outside the table.
    const std::pair<char, const char*> table[] = {
        {'P', "Parameter"},         {'V', "Variable"},          {'I', "Initial Value"},
        {'B', "Discrete Initial Value"}, {'s', "Independent State"}, {'D', "Discrete State"},
        {'R', "Independent Rate"},  {'N', "Discrete Rate"},     {'S', "Dependent State"},
        {'r', "Dependent Rate"},    {'A', "Algebraic Loop In"}, {'a', "Algebraic Loop Out"},
        {'C', "Constraint In"},     {'c', "Constraint Out"},    {'k', "Constant"},
        {'e', "Import Variable"},   {'E', "Export Variable"},   {'p', "Unknown"},
        {'\0', "Unknown"},          {'K', "Unknown"}};
    for (const auto& [kind, text] : table) EXPECT_STREQ(VariableKindText(kind), text) << kind;
}

TEST(TBoundsVariable, OwnsCopiesOfTheThreeArraysInItsOrder)
{
    // Two values in each array, one for each cell of the 1 × 2 parameter. All differ between the
    // arrays, as do the flags 3 and 7, so a mixed-up order would show.
    double first[2] = {0.0, -1.0}, second[2] = {10.0, 1.0}, third[2] = {5.0, 0.5}, cells[2] = {};
    VariableStructure record{};
    record.name = const_cast<char*>("p");
    record.kind = 'P';
    record.rows = 1;
    record.columns = 2;
    record.storage = cells;
    record.boundsFlag = 3;
    record.bounds = first;
    record.secondBoundsFlag = 7;
    record.secondBounds = second;
    record.thirdBounds = third;
    Variable v(0, &record);
    // The last two arguments are the alias mark and the first-of-several mark; this entry sets the
    // second, and the initial value further down sets the first.
    TParameter entry("p", &v, 0, 1);
    first[0] = 99.0;  // the copies do not follow the front end's arrays
    EXPECT_EQ(entry.FirstBounds(), (std::vector<double>{0.0, -1.0}));
    EXPECT_EQ(entry.SecondBounds(), (std::vector<double>{10.0, 1.0}));
    EXPECT_EQ(entry.ThirdBounds(), (std::vector<double>{5.0, 0.5}));
    EXPECT_EQ(entry.GetFirstBoundsFlag(), 3);
    EXPECT_EQ(entry.GetSecondBoundsFlag(), 7);
    EXPECT_EQ(entry.IsFirstOfSeveral(), 1);
    // A refresh reads the variable's arrays again, so the 99 written after construction appears
    // only now.
    entry.RefreshFromModel();
    EXPECT_EQ(entry.FirstBounds()[0], 99.0);

    // The change is made in the variable, not in the record it was built from, because the entry
    // copies from the variable. A null array gives an empty copy.
    v.secondBounds = nullptr;
    TInitialValue without("p", &v, 1, 0);
    EXPECT_TRUE(without.SecondBounds().empty());
    EXPECT_EQ(without.IsAlias(), 1);
    // An entry without a variable can be built too, and its bounds are empty.
    TBoundsVariable none("x", nullptr, 0, 0);
    EXPECT_TRUE(none.FirstBounds().empty());
}

}  // namespace
