/*
 * Checks MyCArray<T> down to exact numbers: tests compare capacity, count, growBy and the
 * ownership flag as well as the elements. A table of small lambdas covers growth and shrinking,
 * separate tests cover contents, swapping, failed allocations and attached storage, and a random
 * run mirrors the array in a std::vector. Tests read and write the public fields directly, so they
 * depend on the layout as well as on the methods.
 */
#include "mycarray.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <random>
#include <vector>

namespace {

using IntArray = MyCArray<int>;

// The values start at 100, so filled places can't be confused with zero-filled ones. They go
// through Add, so growBy must be set before the call to affect the capacity: three adds with step
// 1 leave capacity 4, ten with step 50 leave 50.
void Fill(IntArray& a, int n)
{
    for (int i = 0; i < n; ++i) a.Add(100 + i);
}

// Copies just the live places. The count must not be negative: SetSize(-1) leaves -1, which would
// put the end pointer before the start.
std::vector<int> Contents(const IntArray& a)
{
    return std::vector<int>(a.items, a.items + a.count);
}

// Each row builds an array, runs operations, and names the exact capacity,
// count and grow step that result; `result` is what the last operation
// returned (0 for operations without a result).
struct GrowthCase {
    const char* name;
    std::function<int(IntArray&)> run;
    int result;
    int capacity;
    int count;
    int growBy;
};

// Growth works in steps of growBy: Grow(120) with step 50 goes 50, 100, 150. SetSize above the
// capacity adds one step to the size, so SetSize(7, 3) gives 10. In the SetSize shrinking rows the
// old count is weighed against the new step: 60 elements with step 50 drop to capacity 0, while 3
// elements keep their 4 places. RemoveAt looks at the unused places: 12 - 9 = 3 exceeds step 1 and
// trims to 9, but 50 - 9 = 41 stays within step 50. Step 0 forbids growth.
const GrowthCase kGrowthCases[] = {
    {"new array", [](IntArray&) { return 0; }, 0, 0, 0, 1},
    {"first Add raises capacity to 2", [](IntArray& a) { return a.Add(7); }, 0, 2, 1, 1},
    {"second Add needs no growth", [](IntArray& a) { a.Add(7); return a.Add(8); }, 1, 2, 2, 1},
    {"third Add raises capacity to 4", [](IntArray& a) { Fill(a, 2); return a.Add(9); }, 2, 4, 3, 1},
    {"grow step 50 grows by 50", [](IntArray& a) { a.growBy = 50; return a.Add(1); }, 0, 50, 1, 50},
    {"grow step 50, 51st Add", [](IntArray& a) { a.growBy = 50; Fill(a, 50); return a.Add(1); }, 50, 100, 51, 50},
    {"full array with step 0 refuses Add", [](IntArray& a) { Fill(a, 2); a.growBy = 0; return a.Add(5); }, -1, 2, 2, 0},
    {"empty array with step 0 refuses Add", [](IntArray& a) { a.growBy = 0; return a.Add(5); }, -1, 0, 0, 0},
    {"Grow(count + 120) with step 50 takes 3 steps",
     [](IntArray& a) { a.growBy = 50; return static_cast<int>(a.Grow(120)); }, 1, 150, 0, 50},
    {"Grow with step 0 fails", [](IntArray& a) { a.growBy = 0; return static_cast<int>(a.Grow(3)); }, 0, 0, 0, 0},
    {"InsertAt(0) with one free place grows first",
     [](IntArray& a) { a.SetSize(2, 1); a.InsertAt(0, 5); return 0; }, 0, 5, 3, 1},
    {"InsertAt past count inside capacity",
     [](IntArray& a) { a.SetSize(2, 8); a.InsertAt(5, 5); return 0; }, 0, 10, 6, 8},
    {"InsertAt past capacity grows to fit",
     [](IntArray& a) { Fill(a, 2); a.InsertAt(6, 5); return 0; }, 0, 8, 7, 1},
    {"InsertAt past capacity with step 0 does nothing",
     [](IntArray& a) { Fill(a, 2); a.growBy = 0; a.InsertAt(6, 5); return 0; }, 0, 2, 2, 0},
    {"InsertAt into a full array with step 0 does nothing",
     [](IntArray& a) { Fill(a, 2); a.growBy = 0; a.InsertAt(0, 5); return 0; }, 0, 2, 2, 0},
    {"InsertAt with one free place and step 0 uses it",
     [](IntArray& a) { Fill(a, 3); a.growBy = 0; a.InsertAt(0, 5); return 0; }, 0, 4, 4, 0},
    {"RemoveAt of the last of 10 with capacity 12 shrinks to 9",
     [](IntArray& a) { a.SetSize(10, 2); a.growBy = 1; a.RemoveAt(9); return 0; }, 0, 9, 9, 1},
    {"RemoveAt within the grow step keeps the capacity",
     [](IntArray& a) { a.growBy = 50; Fill(a, 10); a.RemoveAt(9); return 0; }, 0, 50, 9, 50},
    {"RemoveAt at count is ignored", [](IntArray& a) { Fill(a, 3); a.RemoveAt(3); return 0; }, 0, 4, 3, 1},
    {"RemoveAt of a negative index is ignored", [](IntArray& a) { Fill(a, 3); a.RemoveAt(-1); return 0; }, 0, 4, 3, 1},
    {"SetSize(0, 50) on an empty array", [](IntArray& a) { a.SetSize(0, 50); return 0; }, 0, 50, 0, 50},
    {"SetSize(0, 50) on 3 elements keeps the storage",
     [](IntArray& a) { Fill(a, 3); a.SetSize(0, 50); return 0; }, 0, 4, 0, 50},
    {"SetSize(0, 50) on 60 elements shrinks to one place",
     [](IntArray& a) { Fill(a, 60); a.SetSize(0, 50); return 0; }, 0, 0, 0, 50},
    {"SetSize above capacity adds one step", [](IntArray& a) { a.SetSize(7, 3); return 0; }, 0, 10, 7, 3},
    {"SetSize within capacity only sets the count",
     [](IntArray& a) { a.SetSize(7, 3); a.SetSize(9, 3); return 0; }, 0, 10, 9, 3},
    {"SetSize(-1) with count above the step releases the storage",
     [](IntArray& a) { Fill(a, 3); a.SetSize(-1, 1); return a.items == nullptr; }, 1, -1, -1, 1},
    {"SetSize(-1) with count 1 keeps the storage",
     [](IntArray& a) { Fill(a, 1); a.SetSize(-1, 1); return a.items != nullptr; }, 1, 2, -1, 1},
    {"SetSize after a release starts again",
     [](IntArray& a) { Fill(a, 1); a.SetSize(-1, 1); a.SetSize(3, 1); return a.items[0]; }, 0, 4, 3, 1},
    {"RemoveAll", [](IntArray& a) { Fill(a, 5); a.RemoveAll(); return a.ownsData; }, 1, 0, 0, 1},
};

TEST(MyCArrayTest, CapacityAndCountTable)
{
    for (const GrowthCase& c : kGrowthCases) {
        SCOPED_TRACE(c.name);
        IntArray a;
        int result = c.run(a);
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(a.capacity, c.capacity);
        EXPECT_EQ(a.count, c.count);
        EXPECT_EQ(a.growBy, c.growBy);
        EXPECT_EQ(a.GetSize(), c.count);
        EXPECT_EQ(a.GetData(), a.items);
    }
}

TEST(MyCArrayTest, SwapExchangesStorageSizesAndOwnership)
{
    IntArray a, b;
    a.SetSize(3, 4);
    a[2] = 7;
    int outside[2] = {1, 2};
    b.Attach(outside, 2, 0);  // not owned
    const int* aItems = a.items;
    const int aCapacity = a.capacity;
    const int bOwns = b.ownsData;
    // All of the fields must travel together. If the flag stayed behind, `b` would hold heap
    // storage it doesn't free and `a` would try to free the stack array `outside`.
    a.Swap(b);
    EXPECT_EQ(a.items, outside);
    EXPECT_EQ(a.count, 2);
    EXPECT_EQ(a.ownsData, bOwns);
    EXPECT_EQ(b.items, aItems);
    EXPECT_EQ(b.count, 3);
    EXPECT_EQ(b.capacity, aCapacity);
    EXPECT_EQ(b.growBy, 4);
    EXPECT_EQ(b[2], 7);
    EXPECT_EQ(b.ownsData, 1);
}

TEST(MyCArrayTest, InsertAtShiftsTheTail)
{
    IntArray a;
    a.SetSize(2, 1);
    a[0] = 1;
    a[1] = 2;
    // SetSize(2, 1) left capacity 3 with 2 in use; both old values must move one place up before 9
    // is written in front.
    a.InsertAt(0, 9);
    EXPECT_EQ(Contents(a), (std::vector<int>{9, 1, 2}));
    a.InsertAt(3, 8);  // at count: appends
    a.InsertAt(2, 7);
    EXPECT_EQ(Contents(a), (std::vector<int>{9, 1, 7, 2, 8}));
}

TEST(MyCArrayTest, GapMadeLiveIsZeroFilled)
{
    IntArray a;
    a.SetSize(2, 8);
    a[0] = 1;
    a[1] = 2;
    // Leave stale values in the free places, then make them live.
    a.items[2] = a.items[3] = a.items[4] = 55;
    // Count jumps from 2 to 6 without new storage, as the capacity is 10. Places 2 to 4 become
    // live without being written by the caller, so they must be cleared or the stale 55s would
    // show up as elements.
    a.InsertAt(5, 6);
    EXPECT_EQ(Contents(a), (std::vector<int>{1, 2, 0, 0, 0, 6}));
    a.InsertAt(20, 3);  // past the capacity
    ASSERT_EQ(a.count, 21);
    for (int i = 6; i < 20; ++i) EXPECT_EQ(a[i], 0) << i;
    EXPECT_EQ(a[20], 3);
}

TEST(MyCArrayTest, SetAtOnlyInsideTheCount)
{
    IntArray a;
    Fill(a, 3);
    a.items[3] = 42;  // the free place
    a.SetAt(3, 7);    // at count: nothing
    a.SetAt(-1, 7);
    a.SetAt(1, 7);
    EXPECT_EQ(Contents(a), (std::vector<int>{100, 7, 102}));
    EXPECT_EQ(a.items[3], 42);
}

TEST(MyCArrayTest, SetSizeKeepsStorageWhenNotShrinking)
{
    IntArray a;
    Fill(a, 3);
    int* before = a.items;
    // The old count 3 is below the new step 50, so the storage is kept; the count drops to 0 and
    // the next Add starts over at index 0.
    a.SetSize(0, 50);
    EXPECT_EQ(a.items, before);
    EXPECT_EQ(a.Add(5), 0);
    EXPECT_EQ(a.items, before);  // capacity 4 still has room
}

TEST(MyCArrayTest, FailedAllocationLeavesTheArray)
{
    IntArray a;
    Fill(a, 3);
    int* before = a.items;
    // A size of INT32_MAX plus a step of 50 doesn't fit an int. The failure has to come before any
    // field is written: growBy must still be 1 afterwards, not the 50 passed in.
    EXPECT_THROW(a.SetSize(INT32_MAX, 50), std::bad_alloc);
    EXPECT_EQ(a.items, before);
    EXPECT_EQ(a.count, 3);
    EXPECT_EQ(a.capacity, 4);
    EXPECT_EQ(a.growBy, 1);
    // Capacity 4 plus this step would overflow an int, so the first step of Grow must already
    // throw.
    a.growBy = INT32_MAX;
    EXPECT_THROW(a.Grow(5), std::bad_alloc);
    EXPECT_EQ(a.capacity, 4);
    EXPECT_EQ(Contents(a), (std::vector<int>{100, 101, 102}));
}

// Random operation sequences against std::vector; the array must hold the
// same elements after every step and keep count <= capacity.
TEST(MyCArrayTest, RandomOperationsMatchVector)
{
    std::mt19937 rng(20240611u);
    const int steps[] = {1, 2, 7, 50, 0};
    for (int round = 0; round < 40; ++round) {
        MyCArray<double> a;
        std::vector<double> v;
        a.growBy = steps[round % 5];
        for (int op = 0; op < 400; ++op) {
            int kind = static_cast<int>(rng() % 100);
            // Ends in .5, so it is never 0.0 and can't pass for a zero-filled gap.
            double x = static_cast<double>(rng() % 1000) + 0.5;
            int n = a.count;
            if (kind < 35) {
                int r = a.Add(x);
                if (r >= 0) {
                    EXPECT_EQ(r, n);
                    v.push_back(x);
                } else {
                    EXPECT_EQ(a.growBy, 0);
                    EXPECT_EQ(n, a.capacity);
                }
            } else if (kind < 55) {
                int i = static_cast<int>(rng() % static_cast<unsigned>(n + 6));
                int capacity = a.capacity;
                // Worked out before the call, because InsertAt may change both count and capacity.
                // With step 0 an index at or past the capacity is refused, and so is one up to the
                // count when the array is full. Count 2, capacity 4 and index 3 is accepted: the
                // gap fits without growing.
                bool refused = a.growBy == 0 && (i >= capacity || (i <= n && n >= capacity));
                a.InsertAt(i, x);
                if (!refused) {
                    // The vector has to get the same zeros that InsertAt puts in the gap; for i ==
                    // n + 2 that is two of them.
                    if (i > n) v.resize(static_cast<std::size_t>(i), 0.0);
                    v.insert(v.begin() + i, x);
                }
            } else if (kind < 75) {
                int i = static_cast<int>(rng() % static_cast<unsigned>(n + 2)) - 1;
                a.RemoveAt(i);
                if (i >= 0 && i < n) v.erase(v.begin() + i);
            } else if (kind < 85) {
                int i = static_cast<int>(rng() % static_cast<unsigned>(n + 2)) - 1;
                a.SetAt(i, x);
                if (i >= 0 && i < n) v[static_cast<std::size_t>(i)] = x;
            } else if (kind < 95) {
                int size = static_cast<int>(rng() % static_cast<unsigned>(n + 10));
                // Leaves out the 0 at the end of `steps`, so SetSize gets a positive step here,
                // which also becomes the array's growBy.
                int g = steps[rng() % 4];
                a.SetSize(size, g);
                v.resize(static_cast<std::size_t>(size), 0.0);
            } else {
                a.growBy = steps[rng() % 5];
            }
            ASSERT_LE(a.count, a.capacity);
            ASSERT_EQ(a.count, static_cast<int>(v.size())) << "round " << round << " op " << op;
            for (int k = 0; k < a.count; ++k) ASSERT_EQ(a[k], v[static_cast<std::size_t>(k)]);
        }
    }
}

struct Tracked {
    // Shared by all instances and not owned. It must point to a live vector whenever a Tracked
    // dies, as the destructor writes through it unchecked.
    static std::vector<int>* deleted;
    int id;
    explicit Tracked(int i) : id(i) {}
    ~Tracked() { deleted->push_back(id); }
};
std::vector<int>* Tracked::deleted = nullptr;

TEST(MyCArrayTest, DeleteAllDeletesLastToFirstAndSkipsNulls)
{
    std::vector<int> order;
    Tracked::deleted = &order;
    MyCArray<Tracked*> a;
    a.Add(new Tracked(1));
    a.Add(nullptr);
    a.Add(new Tracked(3));
    a.Add(nullptr);
    a.Add(new Tracked(5));
    a.DeleteAll();
    EXPECT_EQ(order, (std::vector<int>{5, 3, 1}));
    EXPECT_EQ(a.items, nullptr);
    EXPECT_EQ(a.capacity, 0);
    EXPECT_EQ(a.count, 0);
    EXPECT_EQ(a.ownsData, 1);
    a.DeleteAll();  // an empty array: nothing
    EXPECT_EQ(order.size(), 3u);
}

TEST(MyCArrayTest, DestructorLeavesElementsAlone)
{
    std::vector<int> order;
    Tracked::deleted = &order;
    // Declared after `order`, so it is destroyed first and its destructor still finds the vector
    // alive.
    Tracked t(1);
    {
        MyCArray<Tracked*> a;
        a.Add(&t);
    }
    EXPECT_TRUE(order.empty());
}

TEST(MyCArrayTest, AttachOwnedStorage)
{
    IntArray a;
    Fill(a, 3);
    int* block = static_cast<int*>(std::malloc(4 * sizeof(int)));
    for (int i = 0; i < 4; ++i) block[i] = i * 10;
    a.Attach(block, 4, 1);  // the old storage is freed, the block is owned
    EXPECT_EQ(a.items, block);
    EXPECT_EQ(a.count, 4);
    EXPECT_EQ(a.capacity, 4);
    EXPECT_EQ(a.ownsData, 1);
    // Freeing the old storage here would free the very block being attached, so Attach has to
    // notice that both pointers are the same.
    a.Attach(block, 2, 1);  // the same storage again is not freed
    EXPECT_EQ(a.items, block);
    EXPECT_EQ(a.count, 2);
    EXPECT_EQ(Contents(a), (std::vector<int>{0, 10}));
    EXPECT_EQ(a.Add(20), 2);  // owned storage grows in place as usual
    EXPECT_EQ(Contents(a), (std::vector<int>{0, 10, 20}));
}

TEST(MyCArrayTest, ForeignStorageIsNeverResizedOrFreed)
{
    // Shared by the blocks below: SetAt writes 9 into place 0 in the first, which is why the third
    // expects {9, 2}.
    int foreign[4] = {1, 2, 3, 4};
    {
        IntArray a;
        a.Attach(foreign, 4, 0);
        EXPECT_EQ(a.ownsData, 0);
        a.SetAt(0, 9);
        EXPECT_EQ(foreign[0], 9);  // works on the caller's storage
        a.RemoveAt(3);             // no shrinking of foreign storage
        EXPECT_EQ(a.items, foreign);
        EXPECT_EQ(a.count, 3);
    }  // the destructor leaves foreign storage alone
    {
        IntArray a;
        a.Attach(foreign, 4, 0);
        a.RemoveAll();
        EXPECT_EQ(a.items, nullptr);
        EXPECT_EQ(a.ownsData, 1);
    }
    {
        IntArray a;
        a.Attach(foreign, 4, 0);
        a.SetSize(2, 1);  // a shrink takes a copy of its own
        EXPECT_NE(a.items, foreign);
        EXPECT_EQ(a.ownsData, 1);
        EXPECT_EQ(Contents(a), (std::vector<int>{9, 2}));
    }
    {
        std::vector<int> order;
        Tracked::deleted = &order;
        Tracked* list[2] = {new Tracked(1), new Tracked(2)};
        MyCArray<Tracked*> a;
        a.Attach(list, 2, 0);
        a.DeleteAll();  // deletes the elements, not the storage
        EXPECT_EQ(order, (std::vector<int>{2, 1}));
        EXPECT_EQ(a.items, nullptr);
    }
    EXPECT_EQ(foreign[1], 2);
}

#if defined(KORVEX_DIAGNOSTICS)
// With diagnostics on, the Add must end the process. EXPECT_DEATH runs the statement in a child
// process and looks for "mycarray" in its stderr output.
TEST(MyCArrayDeathTest, GrowingForeignStorageIsADiagnosedMisuse)
{
    int foreign[2] = {1, 2};
    EXPECT_DEATH(
        {
            IntArray a;
            a.Attach(foreign, 2, 0);
            a.Add(3);
        },
        "mycarray");
}
#else
// Without diagnostics the same Add moves to storage of its own: the two old values are copied, the
// flag turns to owned and the caller's array keeps its contents.
TEST(MyCArrayTest, GrowingForeignStorageCopiesIt)
{
    int foreign[2] = {1, 2};
    IntArray a;
    a.Attach(foreign, 2, 0);
    EXPECT_EQ(a.Add(3), 2);
    EXPECT_NE(a.items, foreign);
    EXPECT_EQ(a.ownsData, 1);
    EXPECT_EQ(Contents(a), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(foreign[0], 1);
    EXPECT_EQ(foreign[1], 2);
}
#endif

}  // namespace
