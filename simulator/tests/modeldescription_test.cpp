// The description of a loaded model file: every declared variable with its
// names, kind, type, unit and size in the order of the file, kept until the
// model is cleared, and copied out through its export.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "modelfiletest.h"
#include "simulator/model/modeldescription.h"
#include "simulator/model/modelexports.h"

namespace {

class ModelDescriptionTest : public simtest::ModelFileTest {
protected:
    // Returns a copy, so a description taken earlier does not change when the model is loaded
    // again or cleared.
    ModelDescription Described()
    {
        ModelDescription d;
        EXPECT_EQ(GetModelDescription(model, &d), 1);
        return d;
    }
};

// Every section that declares variables, with aliases and every type word.
const char kEverySection[] =
    "Model pendulum version 3\n"
    "#DParam 2\n#real k\n#int n\n"
    "#DIncond 2\n#real x0\n#real on0\n"
    "#DVariable 2\n#real position pos p\n#sampletime period\n"
    "#Dstate_ind 2\n#real x\n#bool on\n"
    "#DRate_ind 2\n#real dx\n#string label\n"
    "#DState_dept 1\n#real y\n"
    "#Drate_dept 1\n#real dy\n"
    "#DAlgloop 1\n#real z zz\n"
    "#DUnnamed 2\n#real\n#real\n"
    "#Edynamic 1\nmov R0 s0\n";

// Each section gives its variables one kind letter, and the type words map to 0 for real and
// sampletime, 1 for int, 2 for bool and 3 for string.
TEST_F(ModelDescriptionTest, NamesEveryDeclarationInTheOrderOfTheFile)
{
    ASSERT_EQ(Load(kEverySection), 1);
    const ModelDescription d = Described();
    // The name and the version are joined without a separator: "pendulum" and 3 give "pendulum3".
    EXPECT_EQ(d.modelName, "pendulum3");
    const struct {
        const char* name;
        std::vector<std::string> aliases;
        char kind;
        int type;
    } expected[] = {
        {"k", {}, 'P', 0},     {"n", {}, 'P', 1},           {"x0", {}, 'I', 0},    {"on0", {}, 'I', 0},
        {"position", {"pos", "p"}, 'V', 0},
        {"period", {}, 'V', 0}, {"x", {}, 's', 0},           {"on", {}, 's', 2},    {"dx", {}, 'R', 0},
        {"label", {}, 'R', 3}, {"y", {}, 'S', 0},           {"dy", {}, 'r', 0},    {"z", {"zz"}, 'A', 0},
    };
    // The 13 named declarations. The two in #DUnnamed have no name and are not described. An
    // ASSERT, because the loop indexes the table by this size.
    ASSERT_EQ(d.variables.size(), std::size(expected));
    for (std::size_t i = 0; i < d.variables.size(); ++i) {
        const DeclaredVariable& v = d.variables[i];
        EXPECT_EQ(v.name, expected[i].name) << i;
        EXPECT_EQ(v.aliases, expected[i].aliases) << v.name;
        EXPECT_EQ(v.kind, expected[i].kind) << v.name;
        EXPECT_EQ(v.arithmeticType, expected[i].type) << v.name;
        // The text gives neither units nor sizes, so the defaults are expected: an empty unit and
        // one row by one column.
        EXPECT_EQ(v.unit, "") << v.name;
        EXPECT_EQ(v.rows, 1) << v.name;
        EXPECT_EQ(v.columns, 1) << v.name;
    }
}

TEST_F(ModelDescriptionTest, ALoadReplacesItAndClearingTheVariablesEmptiesIt)
{
    ASSERT_EQ(Load(kEverySection), 1);
    // The second load shares no name with the first, so a leftover variable would show in the
    // count.
    ASSERT_EQ(Load("Model small version 1\n#DVariable 1\n#real only\n"), 1);
    ModelDescription d = Described();
    EXPECT_EQ(d.modelName, "small1");
    ASSERT_EQ(d.variables.size(), 1u);
    EXPECT_EQ(d.variables[0].name, "only");

    ClearModelVariables(model);
    d = Described();
    EXPECT_EQ(d.modelName, "");
    EXPECT_TRUE(d.variables.empty());
}

TEST_F(ModelDescriptionTest, AnUnknownModelOrNoPlaceToCopyToGivesNothing)
{
    ASSERT_EQ(Load(kEverySection), 1);
    ModelDescription d;
    d.modelName = "stale";
    // Filled beforehand to show that a refused call empties the caller's description and does not
    // just leave it alone.
    d.Declare('V', 0, {"stale"});
    EXPECT_EQ(GetModelDescription(model + 1000, &d), 0);
    EXPECT_EQ(d.modelName, "");
    EXPECT_TRUE(d.variables.empty());
    EXPECT_EQ(GetModelDescription(-1, &d), 0);
    EXPECT_EQ(GetModelDescription(model, nullptr), 0);
}

// The copy that a stop may end: asked at the first variable and every
// 4096th, it is whole when never told to stop and empty (-1) when told.
int asked = 0;
int stopAtLook = 0;
// Counts first and compares afterwards, so looks are numbered from 1 and a stopAtLook of 0 never
// matches. The counters are globals because the copy takes a plain function pointer.
int StopAtLook() { return ++asked == stopAtLook; }

TEST_F(ModelDescriptionTest, ACopyThatAStopEndsIsEmpty)
{
    std::string text = "Model many version 1\n#DVariable 10000\n";
    for (int i = 0; i < 10000; ++i) text += "#real v" + std::to_string(i) + "\n";
    ASSERT_EQ(Load(text), 1);
    const struct {
        int stopAt;  // the look that says stop; 0: none
        int result;
        int looks;
        // With 10000 variables the looks fall at indexes 0, 4096 and 8192, three in all; the next
        // would be 12288, past the end.
        std::size_t variables;
    } cases[] = {{0, 1, 3, 10000}, {1, -1, 1, 0}, {2, -1, 2, 0}, {3, -1, 3, 0}};
    for (const auto& c : cases) {
        asked = 0;
        stopAtLook = c.stopAt;
        ModelDescription d;
        d.Declare('V', 0, {"stale"});
        EXPECT_EQ(GetModelDescriptionUntil(model, &d, &StopAtLook), c.result) << c.stopAt;
        EXPECT_EQ(asked, c.looks) << c.stopAt;
        // The stale entry must be gone on a stopped copy too, even when the very first look says
        // stop.
        ASSERT_EQ(d.variables.size(), c.variables) << c.stopAt;
        if (c.result == 1) {
            EXPECT_EQ(d.modelName, "many1");
            EXPECT_EQ(d.variables.back().name, "v9999");
        }
    }
    ModelDescription d;
    // Without a stop function the copy runs through.
    EXPECT_EQ(GetModelDescriptionUntil(model, &d, nullptr), 1);
    EXPECT_EQ(d.variables.size(), 10000u);
    // An unknown model gives 0, distinct from the -1 of a stopped copy.
    EXPECT_EQ(GetModelDescriptionUntil(model + 1000, &d, &StopAtLook), 0);
}

}  // namespace
