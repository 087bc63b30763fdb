/*
 * Checks a table that keeps texts under ids held in doubles: StoreText gives a whole number from 1
 * up, LookupText turns it back into a pointer or null, and ReleaseText ends its life. The table is
 * shared by all tests and threads of the program, so the tests compare ids with one another
 * instead of expecting fixed values, and release what they store.
 */
#include <cmath>
#include <limits>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/texttable.h"

namespace platform {
namespace {

TEST(TextTableTest, StoresLooksUpAndReleasesTexts)
{
    double a = StoreText("alpha");
    double b = StoreText("");
    ASSERT_GE(a, 1.0);
    EXPECT_EQ(a, std::trunc(a));
    // Holds only because no other thread stores a text between the two calls.
    EXPECT_EQ(b, a + 1.0);  // ids are handed out in order
    EXPECT_STREQ(LookupText(a), "alpha");
    EXPECT_STREQ(LookupText(b), "");

    ReleaseText(a);
    EXPECT_EQ(LookupText(a), nullptr);
    ReleaseText(a);  // twice is harmless
    EXPECT_STREQ(LookupText(b), "");

    // A released id is never handed out again.
    double c = StoreText("gamma");
    EXPECT_GT(c, b);
    EXPECT_EQ(LookupText(a), nullptr);
    ReleaseText(b);
    ReleaseText(c);
}

TEST(TextTableTest, CellsThatHoldNoIdGiveNull)
{
    double id = StoreText("x");
    EXPECT_EQ(StoreText(nullptr), 0.0);
    // Each value misses a live id in another way: the 0 that means no text, a negative, a fraction
    // just above or below, not finite, huge, or whole but not handed out yet. With id 8 the near
    // misses are 8.5 and 7.999999999, so rounding or truncating to an id would wrongly find the
    // text.
    const double cells[] = {0.0,
                            -id,
                            id + 0.5,
                            id - 1e-9,
                            std::numeric_limits<double>::quiet_NaN(),
                            std::numeric_limits<double>::infinity(),
                            -std::numeric_limits<double>::infinity(),
                            1e300,
                            id + 1e6};
    for (double cell : cells) EXPECT_EQ(LookupText(cell), nullptr) << cell;
    // Releasing a cell without an id must do nothing; the lookup below shows that the live text
    // survived.
    ReleaseText(0.0);
    ReleaseText(std::numeric_limits<double>::quiet_NaN());
    EXPECT_STREQ(LookupText(id), "x");
    ReleaseText(id);
}

TEST(TextTableTest, TextPointersStayValidWhileTheTableGrows)
{
    double first = StoreText("first");
    const char* pointer = LookupText(first);
    std::vector<double> more;
    // Enough further texts to make the table grow while the first pointer is kept.
    for (int i = 0; i < 5000; ++i) more.push_back(StoreText(std::to_string(i).c_str()));
    EXPECT_EQ(LookupText(first), pointer);
    EXPECT_STREQ(pointer, "first");
    for (double id : more) ReleaseText(id);
    EXPECT_STREQ(pointer, "first");
    ReleaseText(first);
}

TEST(TextTableTest, ThreadsGetDistinctIdsAndTheirOwnTexts)
{
    const int threads = 4;
    const int perThread = 2000;
    // Sized before the threads start. Each thread then appends only to its own inner vector, so no
    // lock is needed.
    std::vector<std::vector<double>> ids(threads);
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
        workers.emplace_back([&ids, t] {
            for (int i = 0; i < perThread; ++i) {
                std::string text = std::to_string(t) + ":" + std::to_string(i);
                double id = StoreText(text.c_str());
                ids[t].push_back(id);
                const char* back = LookupText(id);
                if (!back || text != back) ADD_FAILURE() << "wrong text for " << text;
                // Release every other one while the others keep storing.
                if (i % 2) ReleaseText(ids[t][i - 1]);
            }
        });
    }
    for (std::thread& w : workers) w.join();

    std::set<double> all;
    for (int t = 0; t < threads; ++t) {
        for (int i = 0; i < perThread; ++i) {
            all.insert(ids[t][i]);
            const char* text = LookupText(ids[t][i]);
            // An odd i released the entry before it, so ids[t][0] is gone and ids[t][1] still
            // holds "t:1" with the thread's number. The second condition covers an even last
            // entry, which has no successor to release it; with 2000 entries the last is 1999 and
            // the case does not arise.
            if (i % 2 == 0 && i + 1 < perThread) {
                EXPECT_EQ(text, nullptr);
            } else {
                ASSERT_NE(text, nullptr);
                EXPECT_EQ(std::string(text), std::to_string(t) + ":" + std::to_string(i));
            }
        }
    }
    // Released ids are in the set too, so a reused id would also bring the size below 4 * 2000 =
    // 8000.
    EXPECT_EQ(all.size(), static_cast<size_t>(threads * perThread));
    for (int t = 0; t < threads; ++t)
        for (double id : ids[t]) ReleaseText(id);
}

}  // namespace
}  // namespace platform
