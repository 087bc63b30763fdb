// The flat tables of names: the table itself answers every name added as
// it grows (its slots moved on each growth, probes wrapping past its end),
// and the recorded-variable list it serves finds the first entry of a name
// as a walk through the list does, after renames, releases and nameless
// entries.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "simulator/model/nameslots.h"
#include "simulator/plots/variabledata.h"

namespace {

TEST(NameSlotsTest, FindsEveryNameAddedWhileItGrows)
{
    std::vector<std::string> names;
    for (int i = 0; i < 50000; ++i) names.push_back("v" + std::to_string(i));
    NameSlots table;
    auto nameOf = [&names](NameSlots::Ref r) -> const std::string& { return names[r - 1]; };
    for (std::size_t i = 0; i < names.size(); ++i) {
        const std::uint32_t hash = NameSlots::Hash(names[i]);
        ASSERT_EQ(table.Find(names[i], hash, nameOf), 0u) << names[i];
        table.Reserve(table.Size() + 1);  // grows now and then, moving every slot
        table.Insert(hash, static_cast<NameSlots::Ref>(i + 1));
    }
    EXPECT_EQ(table.Size(), names.size());
    for (std::size_t i = 0; i < names.size(); ++i)
        EXPECT_EQ(table.Find(names[i], NameSlots::Hash(names[i]), nameOf), i + 1) << names[i];
    for (const char* absent : {"", "v", "v50000", "v-1", "w0", "v00"})
        EXPECT_EQ(table.Find(absent, NameSlots::Hash(absent), nameOf), 0u) << absent;
    table.Clear();
    EXPECT_EQ(table.Find("v0", NameSlots::Hash("v0"), nameOf), 0u);
}

// The reference: the first entry of the name in the list's order.
VariableData* Walk(const VariableDataList& list, const std::string& name)
{
    for (int i = 0; i < list.GetSize(); ++i)
        if (name == list.GetAt(i)->GetName()) return list.GetAt(i);
    return nullptr;
}

TEST(NameSlotsTest, TheRecordedListFindsTheFirstEntryOfANameAsAWalkDoes)
{
    VariableDataList list;
    const std::vector<std::string> pool = {"", "a", "b", "c", "d", "x0", "x1", "x999", "x1000", "none"};
    auto expectAsWalk = [&](const char* step) {
        for (const std::string& name : pool)
            EXPECT_EQ(list.Find(name.c_str()), Walk(list, name)) << step << " " << name;
    };
    auto acquire = [&list](const char* name) { return list.Acquire(name, nullptr); };
    const struct {
        const char* what;
        std::function<void()> step;
    } steps[] = {
        {"many acquired one by one",
         [&] {
             for (int i = 0; i < 3000; ++i) acquire(("x" + std::to_string(i)).c_str());
         }},
        {"room made ahead", [&] { list.Reserve(list.GetSize() + 5000); }},
        {"a, b, a again",
         [&] {
             acquire("a");
             acquire("b");
             EXPECT_EQ(acquire("a"), Walk(list, "a"));
         }},
        {"nameless entries",
         [&] {
             acquire(nullptr);
             acquire(nullptr);
         }},
        {"a later entry renamed to a", [&] { acquire("c")->SetName("a"); }},
        {"the first a renamed to d", [&] { Walk(list, "a")->SetName("d"); }},
        {"x1 released", [&] { EXPECT_EQ(list.Release("x1"), 1); }},
        {"the only a left released", [&] { EXPECT_EQ(list.Release("a"), 1); }},
        {"acquired after the changes",
         [&] {
             acquire("x1");
             acquire("c");
         }},
    };
    for (const auto& s : steps) {
        s.step();
        expectAsWalk(s.what);
    }
    EXPECT_EQ(list.Release("none"), 0);
}

}  // namespace
