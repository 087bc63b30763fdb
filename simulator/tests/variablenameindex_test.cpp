// The name index of a model's variables: a look-up answers what a walk
// through the list would (the first variable of the name, aliases
// included), and a build stopped on request is incomplete and answers
// nothing, the stop asked for every 4096 names.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "simulator/model/variable.h"
#include "simulator/model/variablenameindex.h"

namespace {

class VariableNameIndexTest : public ::testing::Test {
protected:
    // A variable of the names given, the first being its name.
    Variable* Make(std::vector<Variable*>& list, const std::vector<std::string>& names)
    {
        owned.push_back(std::make_unique<Variable>(names[0].c_str(), static_cast<int>(owned.size()), nullptr,
                                                   Variable::Real, 'V', 0, ""));
        Variable* v = owned.back().get();
        for (std::size_t i = 1; i < names.size(); ++i) v->AddName(names[i].c_str(), 0);
        list.push_back(v);
        return v;
    }
    // The reference: the walk the index stands for.
    static Variable* Walk(const std::vector<Variable*>& list, const std::string& name)
    {
        for (Variable* v : list)
            for (const std::string& n : v->names)
                if (n == name) return v;
        return nullptr;
    }
    // count variables v0 ... in one list.
    std::vector<Variable*> Many(int count)
    {
        std::vector<Variable*> list;
        for (int i = 0; i < count; ++i) Make(list, {"v" + std::to_string(i)});
        return list;
    }
    std::vector<std::unique_ptr<Variable>> owned;
};

TEST_F(VariableNameIndexTest, AnswersAsAWalkThroughEachList)
{
    std::vector<Variable*> states, rates, other;
    Make(states, {"x", "pos"});
    Make(states, {"y"});
    Make(states, {"x"});  // a second of the name: the walk finds the first
    Make(rates, {"dx", "x"});
    Make(rates, {"pos"});
    Make(other, {"x"});
    const VariableNameIndex index({&states, &rates});
    EXPECT_TRUE(index.Complete());
    EXPECT_TRUE(index.Covers(states));
    EXPECT_TRUE(index.Covers(rates));
    EXPECT_FALSE(index.Covers(other));
    const struct {
        const std::vector<Variable*>* list;
        const char* name;
    } cases[] = {
        {&states, "x"}, {&states, "pos"}, {&states, "y"},  {&states, "dx"}, {&states, "none"},
        {&rates, "x"},  {&rates, "pos"},  {&rates, "dx"},  {&rates, "y"},   {&other, "x"},
    };
    for (const auto& c : cases) {
        const Variable* expected = c.list == &other ? nullptr : Walk(*c.list, c.name);
        EXPECT_EQ(index.First(*c.list, c.name), expected) << c.name;
    }
    // The same name asked in list after list (the index keeps the last).
    EXPECT_EQ(index.First(states, "x"), states[0]);
    EXPECT_EQ(index.First(rates, "x"), rates[0]);
    EXPECT_EQ(index.First(states, "x"), states[0]);
}

TEST_F(VariableNameIndexTest, TakesVariablesAppendedToAnIndexedList)
{
    std::vector<Variable*> states, other;
    Make(states, {"x"});
    VariableNameIndex index({&states});
    Variable* z = Make(states, {"z", "x"});
    index.Add(states, z);
    Variable* w = Make(other, {"w"});
    index.Add(other, w);
    EXPECT_EQ(index.First(states, "z"), z);
    EXPECT_EQ(index.First(states, "x"), states[0]);  // still the first of the name
    EXPECT_EQ(index.First(other, "w"), nullptr);
}

TEST_F(VariableNameIndexTest, AskedForAStopEvery4096NamesOfTheWholeBuild)
{
    // Names in two lists and an alias, around the edges of the look.
    const int cases[] = {1, 4095, 4096, 4097, 3 * 4096, 3 * 4096 + 1, 20000};
    for (int count : cases) {
        owned.clear();
        std::vector<Variable*> first = Many(count - 1), second;
        Make(second, {"last", "alias"});
        const int names = count + 1;
        int asked = 0;
        const VariableNameIndex index({&first, &second}, [&asked] {
            ++asked;
            return false;
        });
        EXPECT_TRUE(index.Complete()) << count;
        // At the first name and every 4096th after it: never more than
        // 4096 names between two looks.
        EXPECT_EQ(asked, (names + 4095) / 4096) << count;
        EXPECT_EQ(index.First(second, "alias"), second[0]) << count;
        if (count > 1) EXPECT_EQ(index.First(first, "v0"), first[0]) << count;
    }
}

TEST_F(VariableNameIndexTest, AStoppedBuildIsIncompleteAndAnswersNothing)
{
    const std::vector<Variable*> list = Many(20000);
    // Stopped at the first look, before any name, and midway.
    for (int stopAt : {1, 3}) {
        int asked = 0;
        VariableNameIndex index({&list}, [&asked, stopAt] { return ++asked == stopAt; });
        EXPECT_EQ(asked, stopAt);
        EXPECT_FALSE(index.Complete()) << stopAt;
        // No name, not even those indexed before the stop, is answered:
        // a caller falls back on its walk.
        EXPECT_FALSE(index.Covers(list)) << stopAt;
        for (const char* name : {"v0", "v4096", "v19999"}) EXPECT_EQ(index.First(list, name), nullptr) << name;
        std::vector<Variable*> appended = list;
        index.Add(appended, appended.back());
        EXPECT_FALSE(index.Complete());
    }
}

TEST_F(VariableNameIndexTest, WithoutAStopItIsComplete)
{
    const std::vector<Variable*> list = Many(5000);
    const VariableNameIndex index({&list});
    EXPECT_TRUE(index.Complete());
    EXPECT_EQ(index.First(list, "v4999"), list[4999]);
}

}  // namespace
