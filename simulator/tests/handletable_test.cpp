// The handle tables and the ways texts leave the library.

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "simulator/model/handletable.h"
#include "simulator/model/tables.h"
#include "simulatortest.h"

namespace {

using simtest::TablesTest;

TEST_F(TablesTest, HandlesAreFreshAfterAClearAndRestartAfterClearAll)
{
    EXPECT_EQ(CreateSimulator(), 0);
    EXPECT_EQ(CreateSimulator(), 1);
    ClearSimulator(0);
    EXPECT_EQ(CreateSimulator(), 2);
    // The cleared handle stays refused by guarded exports.
    EXPECT_EQ(CreateEulerMethod(0), -1);
    EXPECT_EQ(GetSimulationTime(0), nullptr);
    EXPECT_NE(GetSimulationTime(1), nullptr);
    ClearAllSimulators();
    EXPECT_EQ(CreateSimulator(), 0);
}

TEST(HandleTable, CountsCapacityAsTheGrowableArrayAndRefusesOutsideHandles)
{
    HandleTable<int> table;
    int objects[5] = {};
    const int expectedCapacity[] = {2, 2, 4, 4, 6};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(table.Add(&objects[i]), i);
        EXPECT_EQ(table.Capacity(), expectedCapacity[i]);
    }
    for (int bad : {-1, -1000, 5, 6, 1 << 30}) EXPECT_EQ(table.Get(bad), nullptr) << bad;
    EXPECT_EQ(table.Release(2), &objects[2]);
    EXPECT_EQ(table.Get(2), nullptr);
    EXPECT_EQ(table.Count(), 5);  // a cleared slot keeps the count
    EXPECT_EQ(table.Release(2), nullptr);
    table.Reset();
    EXPECT_EQ(table.Count(), 0);
    EXPECT_EQ(table.Get(0), nullptr);
    EXPECT_EQ(table.Add(&objects[4]), 0);
}

TEST(HandleTable, SlotsStayInPlaceWhileTheTableGrows)
{
    // A reader keeps the address of its object's slot contents valid while
    // another thread appends far past the first chunk.
    HandleTable<int> table;
    int first = 1;
    ASSERT_EQ(table.Add(&first), 0);
    std::vector<int> many(3 * HandleTable<int>::kChunkSize);
    std::thread writer([&] {
        for (int& x : many) table.Add(&x);
    });
    for (int i = 0; i < 20000; ++i) ASSERT_EQ(table.Get(0), &first);
    writer.join();
    EXPECT_EQ(table.Count(), 1 + static_cast<int>(many.size()));
    EXPECT_EQ(table.Get(table.Count() - 1), &many.back());
    EXPECT_EQ(table.IndexOf(&many[10]), 11);
}

TEST(HandleTable, FreeStorageGivesBackEveryChunkEverUsed)
{
    HandleTable<int> table;
    EXPECT_EQ(table.AllocatedChunks(), 0);
    table.FreeStorage();  // nothing allocated: nothing to do
    std::vector<int> many(2 * HandleTable<int>::kChunkSize + 1);
    for (int& x : many) table.Add(&x);
    EXPECT_EQ(table.AllocatedChunks(), 3);
    // A reset keeps the chunks, and handles that restart at 0 reuse them.
    table.Reset();
    EXPECT_EQ(table.Add(&many[0]), 0);
    EXPECT_EQ(table.AllocatedChunks(), 3);
    table.FreeStorage();
    EXPECT_EQ(table.AllocatedChunks(), 0);
    EXPECT_EQ(table.Count(), 0);
    EXPECT_EQ(table.Get(0), nullptr);
    // The table is usable again, and its destructor frees the new chunk.
    EXPECT_EQ(table.Add(&many[1]), 0);
    EXPECT_EQ(table.Get(0), &many[1]);
    EXPECT_EQ(table.AllocatedChunks(), 1);
}

TEST(ResultBuffer, KeepsTextsUpTo8191CharactersAndCutsLongerOnes)
{
    const struct {
        std::size_t length;
        std::size_t expected;
    } cases[] = {{0, 0}, {1, 1}, {8191, 8191}, {8192, 8191}, {9000, 8191}};
    for (const auto& c : cases) {
        std::string text(c.length, 'x');
        if (c.length) text[0] = 'a';
        const char* result = CopyToResultBuffer(text.c_str());
        ASSERT_EQ(result, ResultBuffer());
        EXPECT_EQ(std::strlen(result), c.expected) << c.length;
        EXPECT_EQ(std::string(result), text.substr(0, c.expected));
    }
    EXPECT_EQ(CopyToResultBuffer(nullptr), nullptr);
}

TEST(ResultBuffer, TheNextUserOverwritesTheText)
{
    const char* first = CopyToResultBuffer("first result");
    const char* second = CopyToResultBuffer("second");
    EXPECT_EQ(first, second);
    EXPECT_STREQ(first, "second");
}

TEST(CallerBuffer, CopiesAreAlwaysTerminatedAndZeroFilled)
{
    const struct {
        const char* text;
        int size;
        const char* expected;
    } cases[] = {
        {"model", 10, "model"},
        {"model", 6, "model"},
        {"model", 5, "mode"},  // as long as the buffer: cut to leave room for the terminator
        {"model", 1, ""},
        {"", 4, ""},
        {nullptr, 4, ""},
    };
    for (const auto& c : cases) {
        char buffer[16];
        std::memset(buffer, '#', sizeof buffer);
        CopyToCallerBuffer(buffer, c.size, c.text);
        EXPECT_STREQ(buffer, c.expected) << c.size;
        for (int i = static_cast<int>(std::strlen(c.expected)); i < c.size; ++i) EXPECT_EQ(buffer[i], '\0') << i;
        EXPECT_EQ(buffer[c.size], '#') << "wrote past the buffer";
    }
    char untouched = '#';
    CopyToCallerBuffer(&untouched, 0, "x");
    EXPECT_EQ(untouched, '#');
}

}  // namespace
